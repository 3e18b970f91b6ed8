/*
 * Turns an MD3 file image held in memory into positions, normals, texture coordinates, indices and
 * tags for one frame. It checks the header and the tables the header points to, copies the tags of
 * the chosen frame, then walks the surfaces, which are chained: the length of one gives the start
 * of the next. The byte reads do no checking themselves, so a range check has to come before them.
 * A failure leaves the output empty but for its error text.
 */
#include "render/md3.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"

namespace {

const int header_size = 108;
const int frame_size = 56;
const int tag_size = 112;
const int surface_size = 108;
const int shader_size = 68;
const int triangle_size = 12;
const int st_size = 8;
const int xyz_size = 8;
const int name_size = 64;
// Positions are stored as 16-bit steps of 1/64 unit, so a stored 96 is 1.5 units and the reach is
// -512 to just under 512.
const float xyz_scale = 1.0f / 64.0f;

// The image with the failure message of the read under way.
struct Reader {
    const unsigned char* data;
    size_t size;
    const char* name;
    md3_model_t& out;

    bool fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out.error = text;
        debugf("MD3 %.200s: %s\n", name, text);
        return false;
    }

    // [at, at + count * record) lies within the image (divided, so no product can overflow).
    bool holds(int64_t at, int64_t count, int64_t record) const {
        // With 1000 bytes, at 900 and records of 12, (1000 - 900) / 12 = 8, so 8 records fit and 9
        // are refused. The test of at against the size comes first and keeps the difference from
        // going negative.
        return at >= 0 && count >= 0 && at <= (int64_t)size && count <= ((int64_t)size - at) / record;
    }
    int32_t i32(int64_t at) const { return (int32_t)read_le32(data + at); }
    int16_t i16(int64_t at) const { return (int16_t)read_le16(data + at); }
    float f32(int64_t at) const {
        // The bits are copied rather than the pointer cast, as the offset need not be aligned for
        // a float.
        uint32_t bits = read_le32(data + at);
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    vec3 v3(int64_t at) const { return vec3(f32(at), f32(at + 4), f32(at + 8)); }
    // A fixed name field: up to its first NUL, never past its width.
    std::string text(int64_t at) const {
        const char* p = (const char*)data + at;
        return std::string(p, strnlen(p, name_size));
    }
};

// Reads the surface that starts at byte at; its inner offsets count from there, not from the start
// of the file. length is set only on success, and the caller adds it to reach the next surface.
bool read_surface(Reader& r, int64_t at, int frame, md3_surface_t& s, int64_t& length) {
    if (!r.holds(at, 1, surface_size)) return r.fail("surface header at %lld is past the end", (long long)at);
    if (memcmp(r.data + at, "IDP3", 4) != 0) return r.fail("surface at %lld has no IDP3 magic", (long long)at);
    s.name = r.text(at + 4);
    int32_t frames = r.i32(at + 72), shaders = r.i32(at + 76), verts = r.i32(at + 80), tris = r.i32(at + 84);
    int32_t ofs_tris = r.i32(at + 88), ofs_shaders = r.i32(at + 92), ofs_st = r.i32(at + 96);
    int32_t ofs_xyz = r.i32(at + 100), ofs_end = r.i32(at + 104);
    if (frames < 1 || shaders < 0 || verts < 0 || tris < 0)
        return r.fail("surface %.64s has negative counts or no frames", s.name.c_str());
    if (frame >= frames) return r.fail("surface %.64s has %d frames, not frame %d", s.name.c_str(), frames, frame);
    // An end of at least one header also makes the caller's walk move forward with each surface.
    if (ofs_end < surface_size || !r.holds(at, 1, ofs_end))
        return r.fail("surface %.64s ends at %d, outside the file", s.name.c_str(), ofs_end);
    if (ofs_shaders < 0 || ofs_tris < 0 || ofs_st < 0 || ofs_xyz < 0)
        return r.fail("surface %.64s has a negative offset", s.name.c_str());
    // Every table of the surface must lie inside the surface itself.
    Reader inner{r.data, (size_t)(at + ofs_end), r.name, r.out};
    if (!inner.holds(at + ofs_shaders, shaders, shader_size) || !inner.holds(at + ofs_tris, tris, triangle_size) ||
        !inner.holds(at + ofs_st, verts, st_size) || !inner.holds(at + ofs_xyz, (int64_t)verts * frames, xyz_size))
        return r.fail("surface %.64s has a table outside its %d bytes", s.name.c_str(), ofs_end);

    s.shader = shaders > 0 ? r.text(at + ofs_shaders) : std::string();
    s.positions.resize(verts);
    s.normals.resize(verts);
    s.st.resize(verts);
    // Vertices are stored frame after frame: frame 2 of a surface with 100 vertices starts 2 x 100
    // x 8 = 1600 bytes into the table.
    int64_t xyz = at + ofs_xyz + (int64_t)frame * verts * xyz_size;
    for (int32_t v = 0; v < verts; v++) {
        int64_t p = xyz + (int64_t)v * xyz_size;
        s.positions[v] = vec3(r.i16(p), r.i16(p + 2), r.i16(p + 4)) * xyz_scale;
        // The packed normal is a little-endian short: longitude in its low byte, latitude high.
        s.normals[v] = md3_normal(r.data[p + 7], r.data[p + 6]);
        int64_t q = at + ofs_st + (int64_t)v * st_size;
        s.st[v] = vec2(r.f32(q), r.f32(q + 4));
    }
    s.indices.resize((size_t)tris * 3);
    for (int64_t k = 0; k < (int64_t)tris * 3; k++) {
        int32_t index = r.i32(at + ofs_tris + 4 * k);
        if (index < 0 || index >= verts)
            return r.fail("surface %.64s: index %d is outside its %d vertices", s.name.c_str(), index, verts);
        s.indices[k] = index;
    }
    length = ofs_end;
    return true;
}

}  // namespace

// A full turn is split into 255 steps, with longitude measured from the z axis and latitude around
// it. Bytes 0 and 0 give (0, 0, 1); latitude 0 with longitude 64 is about 1.58 radians, close to
// (1, 0, 0).
vec3 md3_normal(unsigned char latitude, unsigned char longitude) {
    const float step = 2.0f * 3.14159265358979f / 255.0f;
    float lat = latitude * step, lng = longitude * step;
    return vec3(cosf(lat) * sinf(lng), sinf(lat) * sinf(lng), cosf(lng));
}

bool read_md3(const unsigned char* data, size_t size, const char* name, md3_model_t& out, int frame) {
    out = md3_model_t();
    // Null data counts as zero bytes, so the header check below refuses it before anything is
    // read.
    Reader r{data, data ? size : 0, name ? name : "(unnamed)", out};
    if (r.size < (size_t)header_size) return r.fail("%lld bytes are shorter than the header", (long long)r.size);
    if (memcmp(data, "IDP3", 4) != 0) return r.fail("no IDP3 magic");
    int32_t version = r.i32(4);
    if (version != 15) return r.fail("version %d, not 15", version);
    int32_t frames = r.i32(76), tags = r.i32(80), surfaces = r.i32(84);
    int32_t ofs_frames = r.i32(92), ofs_tags = r.i32(96), ofs_surfaces = r.i32(100);
    if (frames < 1 || tags < 0 || surfaces < 0) return r.fail("bad counts: %d frames, %d tags, %d surfaces", frames, tags, surfaces);
    if (frame < 0 || frame >= frames) return r.fail("frame %d asked of %d", frame, frames);
    if (!r.holds(ofs_frames, frames, frame_size)) return r.fail("%d frames at %d run past the end", frames, ofs_frames);
    if (!r.holds(ofs_tags, (int64_t)frames * tags, tag_size))
        return r.fail("%d tags a frame at %d run past the end", tags, ofs_tags);
    // A surface is at least a header long: more surfaces than that cannot be there.
    if (!r.holds(ofs_surfaces, surfaces, surface_size))
        return r.fail("%d surfaces at %d run past the end", surfaces, ofs_surfaces);
    out.num_frames = frames;

    for (int32_t t = 0; t < tags; t++) {
        // Tags are stored as a full set for each frame: with 3 tags, tag 2 of frame 1 is record 1
        // x 3 + 2 = 5, 560 bytes into the table.
        int64_t at = ofs_tags + ((int64_t)frame * tags + t) * tag_size;
        md3_tag_t tag;
        tag.name = r.text(at);
        tag.origin = r.v3(at + 64);
        for (int k = 0; k < 3; k++) tag.axis[k] = r.v3(at + 76 + 12 * k);
        out.tags.push_back(tag);
    }
    int64_t at = ofs_surfaces;
    for (int32_t k = 0; k < surfaces; k++) {
        md3_surface_t s;
        int64_t length = 0;
        if (!read_surface(r, at, frame, s, length)) {
            // The message is copied out first because clearing the half-read model wipes it too.
            std::string why = out.error;
            out = md3_model_t();
            out.error = why;
            return false;
        }
        out.surfaces.push_back(std::move(s));
        at += length;
    }
    return true;
}

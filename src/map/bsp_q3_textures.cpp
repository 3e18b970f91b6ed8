// The map's GPU geometry (one buffer pair for all flat faces, one per tessellated patch piece),
// its textures with those of their shader stages, its lightmaps and its normal maps.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "map/bsp_q3.h"
#include "engine/common.h"
#include "files/files.h"
#include "files/text.h"

namespace {

// A texture or stage name from a map or a script that is to follow "media/": relative, without
// "..", short enough for the loaders. Archive members may hold characters a disk path may not
// ('#'): the loaders check disk paths themselves.
bool usable_name(const char* name) {
    // The null and empty tests come first, because the lines below read name[0].
    if (!name || !*name) return false;
    // strnlen stops after 1000 characters, so a name without an end in that range is refused and
    // never scanned further.
    size_t n = strnlen(name, 1000);
    if (n >= 1000) return false;
    if (name[0] == '/' || name[0] == '\\' || (n > 1 && name[1] == ':')) return false;
    // Two dots are refused anywhere, not only as a path step, so "a..b" fails as well as "../a".
    if (strstr(name, "..") || strchr(name, '\\')) return false;
    return true;
}

// "media/<name><suffix>" into out; false (after a message) for a refused or too long name.
bool media_path(char* out, size_t size, const char* name, const char* suffix) {
    // A refused name leaves out untouched, while a too long one leaves it cut short; callers must
    // go by the return value.
    if (!usable_name(name)) {
        debugf("Refusing texture name %.80s\n", name ? name : "(null)");
        return false;
    }
    int n = snprintf(out, size, "media/%s%s", name, suffix);
    // snprintf returns the length it needed, without the terminator. "media/ab" needs 8, so with
    // size 8 it would lose its last character and is refused; size 9 is enough.
    if (n < 0 || (size_t)n >= size) {
        debugf("Texture name too long: %.80s...\n", name);
        return false;
    }
    return true;
}

// Binds the arguments that stay the same over many loads. It holds references, so it must not
// outlive the call that made it.
struct loader_t {
    Bsp& bsp;
    Graphics& gfx;
    const Archives& archives;
    int anisotropy;
    // Loads "media/<name>" (a .tga falls back to .jpg); path keeps what was tried last.
    int load(const char* name, bool clamp, char* path, size_t size) {
        // media_path does not write to path when it refuses a name, so path is emptied first;
        // load_from_shader looks at its length and ending after a failure.
        path[0] = '\0';
        if (!media_path(path, size, name, "")) return 0;
        return bsp.fetch_texture(path, clamp, gfx, archives, anisotropy);
    }
};

// Placeholder ids stand far above any name GL hands out.
constexpr int first_placeholder = 0x40000000;

}  // namespace

// The images of one load_textures: read in request order, decoded on the pool, uploaded in
// request order.
struct Bsp::texture_queue_t {
    // One requested image. found.data is owned from the push in fetch_texture until upload_all
    // frees it; id stays 0 until upload_all has run.
    struct image_t {
        texture_data_t found;
        std::string rewritten;  // the path as find_texture_data left it (".tga" may become ".jpg")
        bool clamp = false;
        decoded_texture_t decoded;
        bool decoded_ok = false;
        int id = 0;
    };
    // A placeholder is an index into this vector plus first_placeholder, so entries may only be
    // appended: removing or reordering them would make placeholders already handed out name other
    // images.
    std::vector<image_t> images;
    // The clamp flag is part of the key because it is applied at upload: the same file wanted both
    // clamped and repeating needs two textures.
    std::map<std::pair<std::string, bool>, int> by_path;  // (requested path, clamp): index

    // Fills decoded and decoded_ok of each image, using the calling thread and some helpers.
    // Nothing may be added to images meanwhile, since the threads hold references into it.
    void decode_all() {
        // The test for an empty list also guards the helper count below, where 0 - 1 would wrap to
        // a huge unsigned number.
        if (!upload_decodes_textures || images.empty()) return;
        std::atomic<size_t> next{0};
        auto work = [&]() {
            // fetch_add gives each index to exactly one thread, so no two threads write the same
            // image and no lock is needed. A slow image holds up only the thread that drew it.
            for (size_t i; (i = next.fetch_add(1)) < images.size();) {
                image_t& im = images[i];
                im.decoded_ok = decode_texture(im.found.data, im.found.size, im.decoded);
            }
        };
        // hardware_concurrency may return 0 when the count is unknown; max turns that into one
        // thread.
        const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
        // One less than the number of workers, as the calling thread works too: 3 images on 8
        // cores give 2 helpers, 1 image gives none.
        const unsigned helpers = (unsigned)std::min<size_t>(cores, images.size()) - 1;
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < helpers; t++) pool.emplace_back(work);
        work();
        // The threads use next and images by reference, so all must be joined before this function
        // returns; after that the results can be read without locking.
        for (std::thread& t : pool) t.join();
    }
    // Runs on the calling thread alone, since a GL context is current on one thread at a time; the
    // pool only decodes. An image that failed to decode gets id 0, which means no texture.
    void upload_all(Graphics& gfx, int anisotropy) {
        for (image_t& im : images) {
            if (upload_decodes_textures)
                im.id = im.decoded_ok ? upload_decoded(gfx, im.decoded, im.clamp, anisotropy) : 0;
            else
                im.id = upload_texture(gfx, im.found.data, im.found.size, im.clamp, anisotropy);
            // The file's bytes are released on both paths, whether or not the upload worked.
            delete[] im.found.data;
            im.found.data = nullptr;
        }
    }
    // Turns a placeholder into the uploaded texture's id: first_placeholder + 2 gives
    // images[2].id. Smaller values, such as 0, -1 or an id from a direct upload, come back
    // unchanged, so it can be run over mixed arrays.
    int resolve(int id) const {
        if (id < first_placeholder) return id;
        const size_t k = (size_t)(id - first_placeholder);
        return k < images.size() ? images[k].id : 0;
    }
};

// Loads at once when no queue is set, otherwise only reads the file and returns a placeholder for
// load_textures to resolve; 0 means not found in both cases. path is also an output and must have
// room for texture_path_max bytes, as a repeated request writes up to that many.
int Bsp::fetch_texture(char* path, bool clamp, Graphics& gfx, const Archives& archives, int anisotropy) {
    if (!texture_queue) return load_texture_pk3(gfx, path, archives, clamp, anisotropy);
    texture_queue_t& q = *texture_queue;
    // The key is built before find_texture_data may change path, so the next request under the
    // same name finds this entry.
    const auto key = std::make_pair(std::string(path), clamp);
    auto known = q.by_path.find(key);
    if (known != q.by_path.end()) {
        const texture_queue_t::image_t& im = q.images[(size_t)known->second];
        // A repeated request must leave path as the first one did, because load_from_shader
        // inspects its ending.
        snprintf(path, texture_path_max, "%s", im.rewritten.c_str());
        return first_placeholder + known->second;
    }
    texture_queue_t::image_t im;
    // A failure is not remembered, so a later request for the same path searches again.
    if (!find_texture_data(path, archives, im.found)) {
        // As load_texture_pk3 says it; its disk fallback is the disk read find_texture_data made.
        if (strnlen(path, texture_path_max) >= 6) debugf("Unable to load texture %s from pk3\n", path);
        return 0;
    }
    im.rewritten = path;
    im.clamp = clamp;
    // Taken before the push, so it is the position the new entry will get.
    const int index = (int)q.images.size();
    q.images.push_back(std::move(im));
    q.by_path.emplace(key, index);
    return first_placeholder + index;
}

// Counts the 3x3 pieces of a patch. Neighbours share a row or column of control points, so pieces
// start every 2 points: 5x3 gives 2 * 1 = 2. Sizes below 3 or even sizes cannot be split this way
// and give 0.
int Bsp::patch_piece_count(int width, int height) {
    if (width < 3 || height < 3 || width % 2 == 0 || height % 2 == 0) return 0;
    return ((width - 3) / 2 + 1) * ((height - 3) / 2 + 1);
}

// Copies the 9 control points of one piece, row by row. piece counts from 1, along the width
// first: with width 5, piece 2 takes columns 2 to 4 of rows 0 to 2, and piece 3 takes columns 0 to
// 2 of rows 2 to 4. The caller keeps piece within patch_piece_count.
void Bsp::get_control_points(bspvertex_t* out, const bspvertex_t* v, int piece, int width) {
    const int across = (width - 3) / 2 + 1;
    const int r = (piece - 1) / across, c = (piece - 1) % across;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out[3 * i + j] = v[(2 * r + i) * width + 2 * c + j];
}

// Evaluates a quadratic Bezier surface from 9 control points on a grid of (L + 1) by (L + 1)
// vertices, with indices forming L triangle strips. L = 8 gives 81 vertices and 144 indices. The
// caller owns both arrays and frees them with delete[].
void Bsp::tessellate(int L, bspvertex_t* cp, vertex_t** vertices, int& num_vertices, int** indices,
                     int& num_indices) {
    // L is a divisor below, so a level under 1 gives null arrays and zero counts instead.
    if (L < 1) {
        *vertices = nullptr;
        *indices = nullptr;
        num_vertices = num_indices = 0;
        return;
    }
    const int side = L + 1;
    vertex_t* out = new vertex_t[side * side]();
    // The weights b*b, 2ab and a*a add up to 1. At a = 0 the result is p0 and at a = 1 it is p2,
    // so pieces that share an edge of control points also meet along it.
    auto mix3 = [](const vec3& p0, const vec3& p1, const vec3& p2, float b2, float ab2, float a2) {
        return p0 * b2 + p1 * ab2 + p2 * a2;
    };
    auto mix2 = [](const vec2& p0, const vec2& p1, const vec2& p2, float b2, float ab2, float a2) {
        return p0 * b2 + p1 * ab2 + p2 * a2;
    };
    // Row 0 runs down the first control column; every other row evaluates the three control rows
    // at its own parameter first.
    for (int j = 0; j <= L; j++) {
        float a = (float)j / (float)L, b = 1.0f - a;
        vertex_t& o = out[j];
        o.position = mix3(cp[0].position, cp[3].position, cp[6].position, b * b, 2 * a * b, a * a);
        o.texcoord = mix2(cp[0].texcoord, cp[3].texcoord, cp[6].texcoord, b * b, 2 * a * b, a * a);
        o.lightcoord = mix2(cp[0].lightcoord, cp[3].lightcoord, cp[6].lightcoord, b * b, 2 * a * b, a * a);
    }
    for (int i = 1; i <= L; i++) {
        float a = (float)i / (float)L, b = 1.0f - a;
        vec3 tp[3];
        vec2 tt[3], tl[3];
        // Each control row is reduced to one point at parameter a; the curve through those three
        // points, run by j, is grid row i.
        for (int k = 0; k < 3; k++) {
            tp[k] = mix3(cp[3 * k].position, cp[3 * k + 1].position, cp[3 * k + 2].position, b * b, 2 * a * b, a * a);
            tt[k] = mix2(cp[3 * k].texcoord, cp[3 * k + 1].texcoord, cp[3 * k + 2].texcoord, b * b, 2 * a * b, a * a);
            tl[k] = mix2(cp[3 * k].lightcoord, cp[3 * k + 1].lightcoord, cp[3 * k + 2].lightcoord, b * b, 2 * a * b,
                         a * a);
        }
        for (int j = 0; j <= L; j++) {
            float a2 = (float)j / (float)L, b2 = 1.0f - a2;
            vertex_t& o = out[i * side + j];
            o.position = mix3(tp[0], tp[1], tp[2], b2 * b2, 2 * a2 * b2, a2 * a2);
            o.texcoord = mix2(tt[0], tt[1], tt[2], b2 * b2, 2 * a2 * b2, a2 * a2);
            o.lightcoord = mix2(tl[0], tl[1], tl[2], b2 * b2, 2 * a2 * b2, a2 * a2);
        }
    }

    // Each strip takes 2 * side indices and alternates between row r + 1 and row r. With L = 8 the
    // first strip begins 9, 0, 10, 1. generate_meshes relies on this layout when it cuts the
    // strips apart.
    int* idx = new int[2 * L * side];
    for (int r = 0; r < L; r++)
        for (int c = 0; c <= L; c++) {
            idx[2 * (r * side + c)] = (r + 1) * side + c;
            idx[2 * (r * side + c) + 1] = r * side + c;
        }

    // Normals come from differences between neighbouring grid points, so this pass has to wait
    // until all positions are set.
    auto P = [&](int i, int j) -> const vec3& { return out[i * side + j].position; };
    for (int i = 0; i <= L; i++)
        for (int j = 0; j <= L; j++) {
            // The last column has no next neighbour and uses the previous one, which turns the
            // direction of u around; the last row does the same to v.
            vec3 u = j < L ? P(i, j) - P(i, j + 1) : P(i, L) - P(i, L - 1);
            vec3 v = i < L ? P(i, j) - P(i + 1, j) : P(L, j) - P(L - 1, j);
            vertex_t& o = out[i * side + j];
            o.color = -1;
            // One turned edge would flip the normal, so the factors are swapped on the last row
            // and last column. In the far corner both edges are turned, the signs cancel, and the
            // inner order applies again.
            if ((i < L && j < L) || (i == L && j == L)) {
                o.normal = vec3::crossproduct(v, u);
                o.tangent = vec4(v.x, v.y, v.z, 0.0f);
            } else {
                o.normal = vec3::crossproduct(u, v);
                o.tangent = vec4(u.x, u.y, u.z, 0.0f);
            }
            o.normal.normalize();
        }

    *vertices = out;
    *indices = idx;
    num_vertices = side * side;
    num_indices = 2 * L * side;
}

namespace {

// A strip's triangles as a list, each with the winding the strip gives it (every second one
// turned), so culling and the picture are those of the strip.
void unroll_strip(const int* strip, int count, unsigned base, std::vector<unsigned>& out) {
    // A strip of n indices holds n - 2 triangles, so fewer than 3 indices add nothing.
    for (int k = 0; k + 2 < count; k++) {
        // Strip indices count from the piece's own first vertex; base moves them to where that
        // piece lies in the world buffer.
        const unsigned a = base + (unsigned)strip[k], b = base + (unsigned)strip[k + 1], c = base + (unsigned)strip[k + 2];
        // Odd triangles have their first two corners swapped: the strip 9, 0, 10, 1 becomes 9, 0,
        // 10 and then 10, 0, 1.
        out.push_back(k % 2 ? b : a);
        out.push_back(k % 2 ? a : b);
        out.push_back(c);
    }
}

}  // namespace

// Builds the drawable geometry from the loaded map: flat faces first, then patches, each adding a
// run to world_indices, and the shared buffers last, once world is complete. It can be called
// again, as the shared buffers and arrays are replaced.
void Bsp::generate_meshes(Graphics& gfx) {
    if (!loaded) return;
    tessellation_level = 8;
    num_patches = 0;
    printf("quadratic_bezier_surface dimensions for %s: ", map_name);
    for (unsigned f = 0; f < num_faces; f++) {
        if (faces[f].type != FACE_PATCH) continue;
        printf("%dx%d, ", faces[f].patch_size[0], faces[f].patch_size[1]);
        // This sum sizes patch_pieces, and the loop that fills the array counts with the same
        // function; the two must agree or next would run past the end.
        num_patches += patch_piece_count(faces[f].patch_size[0], faces[f].patch_size[1]);
    }
    printf("\n");
    fflush(stdout);

    delete[] render_vertices;
    render_vertices = new vertex_t[num_vertices > 0 ? num_vertices : 1]();
    for (unsigned i = 0; i < num_vertices; i++) {
        vertex_t& o = render_vertices[i];
        o.position = vertices[i].position;
        o.texcoord = vertices[i].texcoord;
        o.lightcoord = vertices[i].lightcoord;
        o.normal = vertices[i].normal;
        // Copies the four colour bytes as they are, without converting them to a number.
        memcpy(&o.color, vertices[i].color, 4);
        o.tangent = vec4(0, 0, 0, 0);
    }

    // The world geometry: the map's vertices, then every patch piece's; each face's triangles a
    // run of world indices. A face whose indices leave its vertices gets none (drawn alone).
    std::vector<vertex_t> world(render_vertices, render_vertices + num_vertices);
    world_indices.clear();
    // -1 with a count of 0 marks a face that has no run in world_indices.
    face_world_first.assign(num_faces, -1);
    face_world_count.assign(num_faces, 0);
    for (unsigned f = 0; f < num_faces; f++) {
        const bspface_t& face = faces[f];
        if (face.type != FACE_POLYGON && face.type != FACE_MESH) continue;
        // Negative values are ruled out here, before the casts to unsigned below; two non-negative
        // ints then add up without wrapping.
        if (face.num_mesh_indices <= 0 || face.mesh_index < 0 || face.vertex < 0 || face.num_vertices <= 0) continue;
        if ((unsigned)face.mesh_index + (unsigned)face.num_mesh_indices > num_mesh_indices) continue;
        if ((unsigned)face.vertex + (unsigned)face.num_vertices > num_vertices) continue;
        const size_t start = world_indices.size();
        bool inside = true;
        // Mesh indices count from the face's first vertex: with face.vertex 100, index 3 becomes
        // 103. The loop stops after the first index outside the face, which has already been
        // pushed.
        for (int m = 0; m < face.num_mesh_indices && inside; m++) {
            const int v = mesh_indices[face.mesh_index + m];
            inside = v >= 0 && v < face.num_vertices;
            world_indices.push_back((unsigned)(face.vertex + v));
        }
        if (!inside) {
            // Drops the partial run, the bad index included, so the next face starts where this
            // one did.
            world_indices.resize(start);
            continue;
        }
        face_world_first[f] = (int)start;
        face_world_count[f] = (int)(world_indices.size() - start);
    }

    delete[] patch_pieces;
    patch_pieces = num_patches > 0 ? new patch_piece_t[num_patches]() : nullptr;
    face_piece.assign(num_faces, -1);
    int next = 0;
    for (unsigned f = 0; f < num_faces; f++) {
        const bspface_t& face = faces[f];
        if (face.type != FACE_PATCH) continue;
        const int n = patch_piece_count(face.patch_size[0], face.patch_size[1]);
        if (n <= 0) continue;
        // The pieces of one patch lie next to each other in patch_pieces, so the first index and
        // piece_count are enough to find them all.
        face_piece[f] = next;
        const size_t start = world_indices.size();
        for (int p = 1; p <= n; p++) {
            patch_piece_t& piece = patch_pieces[next++];
            bspvertex_t control[9];
            get_control_points(control, vertices + face.vertex, p, face.patch_size[0]);
            piece.piece_count = n;
            piece.first_vertex = face.vertex;
            tessellate(tessellation_level, control, &piece.vertices, piece.num_vertices, &piece.indices,
                       piece.num_indices);
            piece.vertex_buffer = gfx.CreateVertexBuffer(piece.vertices, piece.num_vertices, false);
            piece.index_buffer = gfx.CreateIndexBuffer(piece.indices, piece.num_indices);
            // Taken before the insert, so it is the world index of this piece's first vertex.
            const unsigned base = (unsigned)world.size();
            world.insert(world.end(), piece.vertices, piece.vertices + piece.num_vertices);
            // At level 8 a strip has 18 indices and gives 16 triangles, so a piece of 8 strips
            // adds 384 world indices. Unrolling each strip by itself keeps triangles from joining
            // the end of one row to the start of the next.
            const int strip = 2 * tessellation_level + 2;
            for (int r = 0; (r + 1) * strip <= piece.num_indices; r++)
                unroll_strip(piece.indices + r * strip, strip, base, world_indices);
            // The vertices now also lie in world and the triangles in world_indices, so the piece
            // keeps only its buffers and counts.
            delete[] piece.vertices;
            delete[] piece.indices;
            piece.vertices = nullptr;
            piece.indices = nullptr;
        }
        face_world_first[f] = (int)start;
        face_world_count[f] = (int)(world_indices.size() - start);
    }

    // The world buffer starts with the map's vertices, so a face drawn alone reads it too.
    if (index_buffer) gfx.DeleteIndexBuffer(index_buffer);
    index_buffer = gfx.CreateIndexBuffer(mesh_indices, (int)num_mesh_indices);
    if (world_vertex_buffer) gfx.DeleteVertexBuffer(world_vertex_buffer);
    if (batch_index_buffer) gfx.DeleteIndexBuffer(batch_index_buffer);
    world_num_vertices = (int)world.size();
    world_vertex_buffer = gfx.CreateVertexBuffer(world.data(), world_num_vertices, false);
    batch_index_buffer = gfx.CreateIndexBuffer(nullptr, 0);
    if (model_index_buffer) gfx.DeleteIndexBuffer(model_index_buffer);
    model_index_buffer = gfx.CreateIndexBuffer(nullptr, 0);
    // The buffers have just been replaced, so the batch state and the record of which buffers are
    // bound start afresh as well.
    batch_models_resting.clear();
    batch_state = -1;
    bound_buffers = BOUND_NONE;
}

// Gives the texture id of a face's lightmap, or 0 for none. The map's own lightmaps come first in
// lightmap_ids; when there are none, the index counts from external_lightmap_first.
int Bsp::face_lightmap(const bspface_t& face) const {
    if (face.lightmap < 0 || !lightmap_ids) return 0;
    unsigned k = (unsigned)face.lightmap;
    unsigned slot = num_lightmaps > 0 ? k : external_lightmap_first + k;
    // Keeps an index from sliding into the files' range: with 4 lightmaps of its own and 2 files,
    // index 5 is a valid slot but still gives 0.
    if (num_lightmaps > 0 && k >= num_lightmaps) return 0;
    if (slot >= num_lightmap_ids) return 0;
    int id = lightmap_ids[slot];
    return id == -1 ? 0 : id;
}

// Collects lightmaps and textures in request order while texture_queue is set, then decodes,
// uploads and resolves them together. Until that last step the id arrays may hold placeholders,
// which must not reach GL.
void Bsp::load_textures(Graphics& gfx, std::vector<surface_t*>& shaders, const Archives& archives,
                        int anisotropy) {
    if (!loaded) return;
    textures_on = true;
    loader_t loader{*this, gfx, archives, anisotropy};
    texture_queue_t queue;
    // From here fetch_texture queues instead of uploading. The queue is a local variable, so the
    // pointer has to be cleared before this function returns.
    texture_queue = &queue;

    // The map's own lightmaps first, then (version 0x2F) the files lm_0000, lm_0001, ... up to
    // the first one missing.
    std::vector<int> ids;
    for (unsigned k = 0; k < num_lightmaps; k++) {
        if (header->version != 0x2E) debugf("Unknown BSP Version %X, assuming Quake3 0x2E\n", (unsigned)header->version);
        // These are uploaded at once from the map's own data, so their ids are real and resolve
        // leaves them alone.
        ids.push_back(gfx.LoadTexture(128, 128, GL_RGB, GL_RGB, lightmaps[k].texels, false, anisotropy));
    }
    external_lightmap_first = (unsigned)ids.size();
    num_external_lightmaps = 0;
    if (header->version == 0x2F) {
        char base[64];
        size_t n = strlen(map_name);
        // Cuts the last four characters, so "abc.bsp" gives "abc"; a shorter name gives an empty
        // base.
        snprintf(base, sizeof(base), "%.*s", (int)(n >= 4 ? n - 4 : 0), map_name);
        for (int k = 0;; k++) {
            if (k >= max_lightmap_files) {
                debugf("Map %s: more than %d lightmap files, the rest are not loaded\n", map_name, max_lightmap_files);
                break;
            }
            char name[96], path[texture_path_max];
            snprintf(name, sizeof(name), "%s/lm_%04d.tga", base, k);
            int id = loader.load(name, false, path, sizeof(path));
            // With the queue set, 0 means the file was not found. One that is found but fails to
            // decode still takes its place, so the numbering of later lightmaps holds; its id
            // becomes 0 on resolving.
            if (id == 0) break;
            ids.push_back(id);
            num_external_lightmaps++;
        }
    }
    // One array holds both ranges; what an earlier call loaded is released first.
    for (unsigned k = 0; lightmap_ids && k < num_lightmap_ids; k++)
        if (lightmap_ids[k] != -1 && lightmap_ids[k] != 0) gfx.DeleteTexture(lightmap_ids[k]);
    delete[] lightmap_ids;
    // The loop that released the old textures needed the old count, so it changes only now.
    num_lightmap_ids = (unsigned)ids.size();
    lightmap_ids = new int[num_lightmap_ids > 0 ? num_lightmap_ids : 1];
    for (unsigned k = 0; k < num_lightmap_ids; k++) lightmap_ids[k] = ids[k];

    const unsigned count = wad_map && num_textures > 76 ? 76 : num_textures;
    for (unsigned k = 0; k < count; k++) {
        char* name = textures[k].name;
        // Changes the name inside the map's own record, so the shader search and the file paths
        // below see the same spelling: "*lava" becomes "#lava".
        for (char* c = name; *c; c++)
            if (*c == '*') *c = '#';
        texture_t& rec = texture_info[k];
        snprintf(rec.name, sizeof(rec.name), "%s", name);
        // The shader is tried first; the plain file is read only if the shader left the base stage
        // empty.
        load_from_shader(name, shaders, &rec, gfx, archives, anisotropy);
        // base_count is used as an index into stage_tex, so a value outside 0 to 3 must not get
        // past here.
        if (rec.base_count < 0 || rec.base_count > 3) continue;
        if (rec.stage_tex[rec.base_count] == 0) load_from_file(name, rec, gfx, archives, anisotropy);
        if (rec.stage_tex[rec.base_count] != 0) {
            rec.base_count++;
            if (normal_maps_on) {
                char path[texture_path_max];
                // Loaded without fetch_texture, so the id is never a placeholder and
                // normal_map_ids needs no resolving below.
                if (media_path(path, sizeof(path), name, "_normal.tga"))
                    normal_map_ids[k] = load_texture(gfx, path, false, anisotropy);
            }
        }
    }

    // Every image was read once, in request order: decode them on the pool, upload them in that
    // order, and put the texture names where the placeholders stand.
    texture_queue = nullptr;
    queue.decode_all();
    queue.upload_all(gfx, anisotropy);
    for (unsigned k = 0; k < num_lightmap_ids; k++) lightmap_ids[k] = queue.resolve(lightmap_ids[k]);
    // Runs over all textures, not just the first count; records that were not loaded pass through
    // resolve unchanged unless they hold a placeholder.
    for (unsigned k = 0; k < num_textures; k++) {
        texture_t& rec = texture_info[k];
        for (int& id : rec.stage_tex) id = queue.resolve(id);
        for (int& id : rec.anim_frames) id = queue.resolve(id);
    }
}

// Puts "media/<name>.tga" into the stage at base_count. A refused name leaves the record as it
// was, while a file that is not found writes 0 there.
int Bsp::load_from_file(char* name, texture_t& tex, Graphics& gfx, const Archives& archives, int anisotropy) {
    if (tex.base_count < 0 || tex.base_count > 3) return 0;
    char path[texture_path_max];
    if (!media_path(path, sizeof(path), name, ".tga")) return 0;
    int id = fetch_texture(path, false, gfx, archives, anisotropy);
    tex.stage_tex[tex.base_count] = id;
    return id;
}

// Finds the shader with the texture's exact name and loads the images of its stages into tex.
// stage_tex[k] belongs to stage k, so stages that are skipped leave gaps rather than moving later
// ones up.
void Bsp::load_from_shader(char* name, std::vector<surface_t*>& shaders, texture_t* tex, Graphics& gfx,
                           const Archives& archives, int anisotropy) {
    if (!name || !tex) return;
    surface_t* s = nullptr;
    for (size_t i = 0; i < shaders.size(); i++) {
        // The first match wins, and null entries in the list are passed over.
        if (shaders[i] && strcmp(shaders[i]->name, name) == 0) {
            s = shaders[i];
            tex->shader_index = (int)i;
            tex->portal = s->portal;
            break;
        }
    }
    // A shader without stages has still set shader_index and portal by now; its picture then comes
    // from load_from_file.
    if (!s || s->num_stage == 0) return;

    loader_t loader{*this, gfx, archives, anisotropy};
    char path[texture_path_max] = {0};
    int id = 0;
    // Stages from MAX_DRAWN_STAGE on are not loaded.
    const int stages = s->num_stage < (unsigned)MAX_DRAWN_STAGE ? (int)s->num_stage : MAX_DRAWN_STAGE;
    for (int k = 0; k < stages; k++) {
        stage_t& st = s->stage[k];
        bool loaded_now = false;
        if (st.lightmap) continue;  // drawn with the lightmap
        if (st.map) {
            id = loader.load(st.map_file, false, path, sizeof(path));
            loaded_now = true;
        } else if (st.clampmap) {
            id = loader.load(st.clampmap_file, true, path, sizeof(path));
            loaded_now = true;
        } else if (st.animmap) {
            // The period in ticks, then the frames, separated by blanks.
            char text[sizeof(st.animmap_text)];
            // The words are split in a copy, so the shader's own text stays whole for another
            // texture or a later load.
            snprintf(text, sizeof(text), "%s", st.animmap_text);
            // Room for the period, the frames and one word more; the extra one lets the loop
            // notice that there are too many frames.
            char* words[1 + max_anim_frames + 1];
            int n = split_words(text, words, (int)(sizeof(words) / sizeof(words[0])), is_plain_space);
            tex->anim_period = n > 0 ? (int)strtol(words[0], nullptr, 10) : 0;
            int frames = 0;
            for (int w = 1; w < n; w++) {
                if (frames >= max_anim_frames) {
                    debugf("Shader %s: more than %d animation frames, the rest are not loaded\n", s->name,
                           max_anim_frames);
                    break;
                }
                // A frame that fails to load is stored as 0 and still counted, so the frames after
                // it keep their places.
                tex->anim_frames[frames++] = loader.load(words[w], false, path, sizeof(path));
            }
            tex->anim_count = frames;
            tex->anim_stage = k;
            tex->anim_frame = 0;
            tex->stage_tex[k] = frames > 0 ? tex->anim_frames[0] : 0;
            bool listed = false;
            // animated holds pointers to texture records, and a repeated load may come with a
            // record already listed, so it is added only once.
            for (texture_t* a : animated) listed = listed || a == tex;
            if (!listed && frames > 0) animated.push_back(tex);
            continue;
        }
        if (id != 0) {
            tex->stage_tex[k] = id;
        } else if (loaded_now && strlen(path) >= 5 && !ends_with(path, ".jpg")) {
            // Replaces the last four characters in place, so the length stays the same:
            // "media/x.png" becomes "media/x.jpg". The length test above makes sure there are that
            // many to replace.
            memcpy(path + strlen(path) - 4, ".jpg", 4);
            int jpg = fetch_texture(path, false, gfx, archives, anisotropy);
            if (jpg != 0) {
                tex->stage_tex[k] = jpg;
                id = jpg;
            }
        }
    }
}

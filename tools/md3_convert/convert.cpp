/*
 * Builds one engine model per slot: a mesh and the image beside it. convert_model joins the
 * surfaces of one MD3 member, or of a player's three parts hung on one another's tags, and
 * collects texture names on the way, best first. When that yields no triangles, a generated shape
 * takes the mesh's place. The mesh is written before the names are tried in order through
 * TextureFinder, which looks for image members and, on a miss, in a table built from the shader
 * scripts. That table lives in the finder, so sharing one finder between calls spares parsing the
 * scripts again.
 */
#include "convert.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/common.h"
#include "files/archives.h"
#include "files/files.h"

namespace {

// Sums the part's axes weighted by the vector's components and leaves the origin out, so it serves
// directions as well as points. With axis[0] at (0, 1, 0), the vector (1, 0, 0) becomes (0, 1, 0).
vec3 rotate(const placement_t& p, const vec3& v) { return p.axis[0] * v.x + p.axis[1] * v.y + p.axis[2] * v.z; }

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// A content path from a name as modelling tools leave it: slashes forward, any drive and folders
// before the content's own top folder dropped, the extension cut off.
std::string name_stem(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    for (const char* top : {"models/", "textures/", "gfx/"}) {
        // The search ignores case but the cut keeps the name's own: "C:\base\Models\gun\gun.tga"
        // ends as "Models/gun/gun".
        size_t at = lower(name).find(top);
        if (at != std::string::npos && at > 0) {
            name = name.substr(at);
            break;
        }
    }
    size_t slash = name.rfind('/'), dot = name.rfind('.');
    // A dot counts as an extension only after the last slash, so "models/v1.2/gun" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name;
}

// Copies the member into a string and frees the buffer that the archive handed over. A missing
// member and an empty one both come back as an empty string, and the callers treat them alike.
std::string read_member(const Archives& archives, const std::string& member) {
    int size = 0;
    unsigned char* data = archives.read(member.c_str(), &size);
    if (!data) return std::string();
    std::string bytes((const char*)data, (size_t)size);
    delete[] data;
    return bytes;
}

// Tokens of a shader script: comments dropped, braces tokens of their own.
std::vector<std::string> script_tokens(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (std::isspace((unsigned char)c)) {
            i++;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') i++;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            // A block comment without its end swallows the rest of the text.
            i = end == std::string::npos ? n : end + 2;
        } else if (c == '{' || c == '}') {
            out.emplace_back(1, c);
            i++;
        } else {
            // The character here is neither space nor brace, so a token has at least one
            // character; read_scripts looks at t[at][0] on that ground. "name{" splits into "name"
            // and "{".
            size_t start = i;
            while (i < n && !std::isspace((unsigned char)text[i]) && text[i] != '{' && text[i] != '}') i++;
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

// The surface -> image lines of a player part's skin file ("surface,path").
std::map<std::string, std::string> read_skin(const Archives& archives, const std::string& member) {
    std::map<std::string, std::string> skin;
    std::string text = read_member(archives, member);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::isspace((unsigned char)line.back())) line.pop_back();
        size_t comma = line.find(',');
        // Lines with no comma, or with nothing after it, name no image and are skipped, as
        // "tag_torso," is.
        if (comma == std::string::npos || comma + 1 >= line.size()) continue;
        // Surface names are stored in lower case for the lookup in convert_model, while the path
        // keeps its case. A surface listed twice keeps its last path.
        skin[lower(line.substr(0, comma))] = line.substr(comma + 1);
    }
    return skin;
}

bool write_bytes(const std::string& path, const std::string& bytes) {
    if (write_file(path.c_str(), bytes.data(), (int)bytes.size()) != 0) {
        debugf("Unable to write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The image beside the model files; the others are removed, since the loader takes .tga before
// .jpg before .png and a stale one would win.
bool write_texture(const std::string& base, const std::string& extension, const std::string& bytes) {
    // Removal comes first, so a write that then fails leaves the slot with no image at all. A file
    // that was not there is no error.
    for (const char* e : {".tga", ".jpg", ".png"}) std::remove((base + e).c_str());
    return write_bytes(base + "." + extension, bytes);
}

}  // namespace

// The tag's offset is turned by the parent's axes before it is added, so a turned parent carries
// its child around with it. With a parent at (0, 0, 10) on the default axes, a tag at (0, 0, 5)
// lands at (0, 0, 15).
placement_t attach(const placement_t& parent, const md3_tag_t& tag) {
    placement_t p;
    p.origin = parent.origin + rotate(parent, tag.origin);
    for (int k = 0; k < 3; k++) p.axis[k] = rotate(parent, tag.axis[k]);
    return p;
}

void append_md3(mesh_t& m, const md3_model_t& md3, const placement_t& place) {
    for (const md3_surface_t& s : md3.surfaces) {
        // Taken before the surface's vertices go in: its indices count from its own first vertex,
        // so with 100 vertices already in the mesh, index 3 becomes 103.
        uint32_t first = (uint32_t)m.vertices.size();
        for (size_t v = 0; v < s.positions.size(); v++) {
            vec3 p = place.origin + rotate(place, s.positions[v]);
            // Normals are directions, so they are turned but not moved by the origin.
            vec3 n = rotate(place, s.normals[v]);
            m.vertices.push_back(mesh_vertex(md3_to_engine(p), md3_to_engine(n), s.st[v]));
        }
        for (int index : s.indices) m.indices.push_back(first + (uint32_t)index);
    }
}

// Tries the extensions in the loader's order. An empty member counts as missing. On failure bytes
// is left empty, while extension and member keep what they held.
bool TextureFinder::read_image(const std::string& stem, std::string& bytes, std::string& extension,
                               std::string& member) {
    for (const char* e : {"tga", "jpg", "png"}) {
        std::string name = stem + "." + e;
        bytes = read_member(archives, name);
        if (!bytes.empty()) {
            extension = e;
            member = name;
            return true;
        }
    }
    return false;
}

void TextureFinder::read_scripts() {
    // Set before the reading, so archives without scripts are not searched again at the next miss.
    scripts_read = true;
    for (const std::string& script : archives.members("scripts/")) {
        if (script.size() < 7 || lower(script.substr(script.size() - 7)) != ".shader") continue;
        std::vector<std::string> t = script_tokens(read_member(archives, script));
        // name { ... { map image } ... }: the first image stage of every shader, first definition kept.
        size_t i = 0;
        while (i + 1 < t.size()) {
            // A shader starts where a token is followed by an opening brace; other tokens outside
            // a body are stepped over one by one.
            if (t[i + 1] != "{") {
                i++;
                continue;
            }
            std::string name = lower(t[i]);
            int depth = 0;
            std::string image;
            // The scan starts on the opening brace itself, so depth is 1 in the shader's body and
            // 2 inside a stage. It stops on the matching closing brace, or at the end of the
            // tokens when there is none.
            for (i += 1; i < t.size(); i++) {
                if (t[i] == "{") depth++;
                else if (t[i] == "}") {
                    if (--depth == 0) break;
                } else if (depth == 2 && image.empty() && i + 1 < t.size()) {
                    std::string key = lower(t[i]);
                    // In "animMap 10 a.tga b.tga" the image is two tokens on, so a.tga is taken.
                    size_t at = key == "animmap" ? i + 2 : i + 1;  // animMap has its frequency first
                    // Names such as $lightmap stand for the engine's built-in images, not files;
                    // passing over them leaves image empty, so a later stage can still supply one.
                    if ((key == "map" || key == "clampmap" || key == "animmap") && at < t.size() && t[at][0] != '$' &&
                        t[at] != "}")
                        image = t[at];
                }
            }
            i++;
            // A shader without a usable image is not stored, which leaves its name free for a
            // later definition.
            if (!image.empty() && !script_images.count(name)) script_images[name] = image;
        }
    }
}

bool TextureFinder::find(const std::string& name, std::string& bytes, std::string& extension, std::string& member) {
    if (name.empty()) return false;
    std::string stem = name_stem(name);
    if (read_image(stem, bytes, extension, member)) return true;
    if (!scripts_read) read_scripts();
    auto it = script_images.find(lower(stem));
    // The name is tried without its extension first, then as given, for scripts that define a
    // shader with the extension in its name.
    if (it == script_images.end()) it = script_images.find(lower(name));
    // The script's image loses its extension too, so a stage that asks for "a.tga" is still met by
    // a.jpg.
    return it != script_images.end() && read_image(name_stem(it->second), bytes, extension, member);
}

bool player_stand_frames(const std::string& animation_cfg, int& legs, int& torso) {
    // Rows of "first count looping fps", in the fixed order of the player animations.
    enum { TORSO_GESTURE = 6, TORSO_STAND = 11, LEGS_WALKCR = 13, LEGS_IDLE = 22 };
    std::vector<int> first;
    size_t at = 0;
    while (at < animation_cfg.size()) {
        size_t end = animation_cfg.find('\n', at);
        if (end == std::string::npos) end = animation_cfg.size();
        std::string line = animation_cfg.substr(at, end - at);
        at = end + 1;
        int values[4];
        // Only lines that begin with four numbers count as rows, so comments and settings between
        // them do not shift the order.
        if (sscanf(line.c_str(), "%d %d %d %d", &values[0], &values[1], &values[2], &values[3]) == 4)
            first.push_back(values[0]);
    }
    // The idle legs are row 22 counting from 0, so at least 23 rows are needed.
    if (first.size() <= LEGS_IDLE) return false;
    // With the gesture listed at 90 and the crouched walk at 153, 63 torso frames are taken off,
    // and idle legs listed at 200 become frame 137.
    legs = first[LEGS_IDLE] - (first[LEGS_WALKCR] - first[TORSO_GESTURE]);
    torso = first[TORSO_STAND];
    return true;
}

bool load_md3_member(const Archives& archives, const std::string& member, md3_model_t& out, int frame) {
    std::string bytes = read_member(archives, member);
    if (bytes.empty()) {
        debugf("No archive holds %s\n", member.c_str());
        out = md3_model_t();
        // convert_model copies this error into the report's note.
        out.error = "missing";
        return false;
    }
    return read_md3((const unsigned char*)bytes.data(), bytes.size(), member.c_str(), out, frame);
}

bool convert_model(const Archives& archives, TextureFinder& textures, const model_source_t& source,
                   convert_report_t& report) {
    report = convert_report_t();
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(std::filesystem::path(source.base).parent_path(), ec);
    if (ec) {
        debugf("Unable to make the folder of %s\n", source.base);
        return false;
    }

    mesh_t mesh;
    std::vector<std::string> names;  // texture names to try, best first
    // The slot's own shader goes ahead of the names found in the content.
    if (source.shader) names.push_back(source.shader);
    bool content = false;
    if (source.origin == ORIGIN_MD3) {
        md3_model_t md3;
        content = load_md3_member(archives, source.source, md3);
        if (content) {
            append_md3(mesh, md3);
            for (const md3_surface_t& s : md3.surfaces) names.push_back(s.shader);
        } else {
            report.note = md3.error;
        }
    } else if (source.origin == ORIGIN_PLAYER) {
        // The legs stand at the origin, the torso hangs on their tag_torso, the head on its tag_head;
        // standing still when the animation list says where that pose is, else at the first frame.
        std::string folder = source.source;
        md3_model_t parts[3];
        const char* part_names[3] = {"lower", "upper", "head"};
        int frames[3] = {0, 0, 0};
        // The result can be ignored: when the list is missing or too short the frames stay 0. The
        // head has no entry in it and stays at frame 0.
        player_stand_frames(read_member(archives, folder + "animation.cfg"), frames[0], frames[1]);
        content = true;
        for (int k = 0; k < 3 && content; k++) {
            std::string member = folder + part_names[k] + ".md3";
            // A part that cannot be read at its standing frame is tried once more at frame 0. The
            // first part that fails both ends the loop, and the note names it.
            content = load_md3_member(archives, member, parts[k], frames[k]) ||
                      (frames[k] != 0 && load_md3_member(archives, member, parts[k], 0));
            if (!content) report.note = std::string(part_names[k]) + ": " + parts[k].error;
        }
        if (content) {
            placement_t place[3];
            const char* tag_names[3] = {nullptr, "tag_torso", "tag_head"};
            for (int k = 1; k < 3; k++) {
                // Without a matching tag a part stays at its parent's placement. The order
                // matters, since the head builds on the torso's finished place.
                place[k] = place[k - 1];
                for (const md3_tag_t& tag : parts[k - 1].tags)
                    if (tag.name == tag_names[k]) place[k] = attach(place[k - 1], tag);
            }
            for (int k = 0; k < 3; k++) {
                append_md3(mesh, parts[k], place[k]);
                std::map<std::string, std::string> skin =
                    read_skin(archives, folder + part_names[k] + "_default.skin");
                for (const md3_surface_t& s : parts[k].surfaces) {
                    auto it = skin.find(lower(s.name));
                    // The skin's image goes ahead of the surface's own shader. One image serves
                    // the whole mesh, so names from the legs are tried before those of the torso
                    // and head.
                    if (it != skin.end()) names.push_back(it->second);
                    names.push_back(s.shader);
                }
            }
        }
    }
    // Shape slots arrive here too, since content stays false for them; their note stays empty.
    if (!content || mesh.indices.empty()) {
        if (content) report.note = "no triangles";
        report.generated = true;
        // A shape slot names its shape, and content that failed gets a box. An unknown shape ends
        // the slot before any model file is written.
        if (!make_shape(source.origin == ORIGIN_SHAPE ? source.source : "box", mesh)) {
            debugf("No shape %s for %s\n", source.source, source.base);
            return false;
        }
    }
    report.vertices = (int)mesh.vertices.size();
    report.triangles = (int)mesh.indices.size() / 3;
    if (!write_mesh(source.base, mesh)) return false;

    std::string bytes, extension, member;
    for (const std::string& name : names)
        if (textures.find(name, bytes, extension, member)) {
            report.texture = member;
            return write_texture(source.base, extension, bytes);
        }
    // No name led to an image, so a plain one in the slot's colour is written. This can happen to
    // a content model too, whose report.generated stays false.
    report.texture = "generated";
    return write_texture(source.base, "tga", plain_tga(source.color[0], source.color[1], source.color[2]));
}

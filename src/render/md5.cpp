/*
 * Parses the text forms of MD5 meshes and animations and poses them on the CPU. A lexer holds one
 * token at a time; the parsers branch on it, fill a local model or animation, and hand it over
 * only once its counts and indices have been checked. The posing code relies on that and does no
 * range checks of its own. To pose a mesh, md5_build_frame turns one animation frame into a
 * skeleton in model space, and PrepareMesh applies a skeleton to one mesh, moves it to the
 * engine's axes and derives normals and tangents.
 */
#include "render/md5.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"

namespace {

enum token_t { TOKEN_END, TOKEN_WORD, TOKEN_STRING, TOKEN_UNCLOSED, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_LPAREN, TOKEN_RPAREN };

// The MD5 texts as tokens: words, quoted strings (on one line), braces and parentheses; white
// space (any control character, NUL included) and // comments between them.
struct Lexer {
    const char* p;
    const char* end;
    int line = 1;
    token_t kind = TOKEN_END;
    const char* text = "";  // the word, or a string's characters inside its quotes
    size_t length = 0;

    // The first token is read at once, so kind is valid before any further call to advance. Tokens
    // point into the caller's text, which has to outlive the lexer.
    Lexer(const char* data, size_t size) : p(data), end(data + size) { advance(); }

    void skip_space() {
        while (p < end) {
            if (*p == '\n') line++;
            // Without the cast, bytes from 128 up would be negative where char is signed and would
            // pass for white space.
            if ((unsigned char)*p <= ' ') {
                p++;
            } else if (*p == '/' && p + 1 < end && p[1] == '/') {
                while (p < end && *p != '\n') p++;
            } else {
                break;
            }
        }
    }

    static bool is_punct(char c) { return c == '{' || c == '}' || c == '(' || c == ')' || c == '"'; }

    // Moves to the next token, which is then the current one until the next call. A word runs to
    // white space or punctuation: numverts{ gives two tokens, while a // in the middle of a word
    // stays part of it.
    void advance() {
        skip_space();
        text = p;
        length = 0;
        if (p >= end) {
            kind = TOKEN_END;
            return;
        }
        const char c = *p;
        if (c == '"') {
            // Stops at the line's end without stepping over it, so skip_space still counts that
            // line and a missing quote costs one line, not the rest of the text.
            const char* q = p + 1;
            while (q < end && *q != '"' && *q != '\n' && *q != '\0') q++;
            text = p + 1;
            length = (size_t)(q - text);
            if (q < end && *q == '"') {
                kind = TOKEN_STRING;
                p = q + 1;
            } else {
                kind = TOKEN_UNCLOSED;
                p = q;
            }
            return;
        }
        if (is_punct(c)) {
            kind = c == '{' ? TOKEN_OPEN : c == '}' ? TOKEN_CLOSE : c == '(' ? TOKEN_LPAREN : TOKEN_RPAREN;
            length = 1;
            p++;
            return;
        }
        while (p < end && (unsigned char)*p > ' ' && !is_punct(*p)) p++;
        kind = TOKEN_WORD;
        length = (size_t)(p - text);
    }

    // The token has no NUL at its end, so lengths are compared before bytes; mesh does not match
    // meshes. A quoted string is never a keyword, whatever its characters.
    bool is(const char* word) const {
        return kind == TOKEN_WORD && strlen(word) == length && memcmp(text, word, length) == 0;
    }
};

// A reader of one text: the lexer, the file's name for the messages, and number reads that take
// only a whole, finite number.
struct Reader {
    Lexer lex;
    const char* name;

    Reader(const char* data, size_t size, const char* file) : lex(data, size), name(file ? file : "(md5)") {}

    bool fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        char message[300];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof message, format, args);
        va_end(args);
        debugf("md5 %.160s line %d: %s", name, lex.line, message);
        return false;
    }

    // Copies the word out because strtol and strtof need a terminator; a word of size characters
    // or more is refused rather than cut, since a cut number would read as another value.
    bool word_text(char* out, size_t size) {
        if (lex.kind != TOKEN_WORD || lex.length >= size) return false;
        memcpy(out, lex.text, lex.length);
        out[lex.length] = '\0';
        return true;
    }

    bool read_int(int& v) {
        char buf[32];
        if (!word_text(buf, sizeof buf)) return false;
        char* stop = nullptr;
        // strtol sets errno on overflow but does not clear it, so an older ERANGE would refuse a
        // good number.
        errno = 0;
        long n = strtol(buf, &stop, 10);
        // The whole word has to be used: 12.5 stops at the point and is refused. The bounds matter
        // where long is 64 bits wide and 3000000000 fits it but not an int.
        if (stop == buf || *stop != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
        v = (int)n;
        lex.advance();
        return true;
    }

    bool read_float(float& v) {
        char buf[64];
        if (!word_text(buf, sizeof buf)) return false;
        char* stop = nullptr;
        float f = strtof(buf, &stop);
        // isfinite refuses nan and inf as words, and 1e99, which strtof returns as infinity.
        if (stop == buf || *stop != '\0' || !std::isfinite(f)) return false;
        v = f;
        lex.advance();
        return true;
    }

    bool take(token_t kind) {
        if (lex.kind != kind) return false;
        lex.advance();
        return true;
    }

    // "( a b c )" and "( a b )".
    bool read_vec3(vec3& v) {
        // The && chain fixes the order of the reads and stops at the first failure, by when some
        // components may already be overwritten and tokens used up, so the callers give up the
        // parse.
        return take(TOKEN_LPAREN) && read_float(v.x) && read_float(v.y) && read_float(v.z) && take(TOKEN_RPAREN);
    }
    bool read_vec2(vec2& v) { return take(TOKEN_LPAREN) && read_float(v.x) && read_float(v.y) && take(TOKEN_RPAREN); }

    // A quoted name into a field of `size` bytes, with its quotes when `quotes`.
    bool read_name(char* out, size_t size, bool quotes) {
        if (lex.kind != TOKEN_STRING) return false;
        const size_t need = lex.length + (quotes ? 2 : 0);
        // The terminator needs a byte as well: with quotes, a 4-letter name takes 4 + 2 + 1 = 7
        // bytes, so a 6-byte field refuses it (need 6 >= 6).
        if (need >= size) return false;
        size_t k = 0;
        if (quotes) out[k++] = '"';
        memcpy(out + k, lex.text, lex.length);
        k += lex.length;
        if (quotes) out[k++] = '"';
        out[k] = '\0';
        lex.advance();
        return true;
    }

    // Why a name could not be read: no closing quote, too long for its field, or not a name.
    const char* name_fault(size_t size, bool quotes) const {
        // Works on the token read_name left in place when it refused, so size and quotes have to
        // be those of that call.
        if (lex.kind == TOKEN_UNCLOSED) return "a name without its closing quote";
        if (lex.kind == TOKEN_STRING && lex.length + (quotes ? 2 : 0) >= size) return "a name longer than its field";
        return "no name";
    }

    // A count of "key N" within [low, high].
    bool read_count(const char* key, int& v, int low, int high) {
        lex.advance();
        // v is -1 until the key has been seen, which is how a repeat is noticed; this works
        // because low is 0 or more in the calls here.
        if (v >= 0) return fail("Error: %s given twice\n", key);
        int n = 0;
        if (!read_int(n)) return fail("Error: %s without a number\n", key);
        if (n < low || n > high) return fail("Error: %s %d outside %d to %d\n", key, n, low, high);
        v = n;
        return true;
    }

    // A token this reader does not use (MD5Version and its number, commandline and its text...),
    // one at a time so that no keyword after it is swallowed.
    bool skip_item() {
        if (lex.kind == TOKEN_UNCLOSED) return fail("Error: %s\n", "a text without its closing quote");
        lex.advance();
        return true;
    }
};

void copy_name(char* out, size_t size, const char* name) {
    snprintf(out, size, "%s", name ? name : "");
}

// Bits 0 to 5 stand for the six animated channels: x, y, z of the position and then of the
// orientation. Flags 7 give 3, 63 give 6.
int bit_count(int flags) {
    int n = 0;
    for (int b = 0; b < 6; b++) n += (flags >> b) & 1;
    return n;
}

// Entered with the lexer still on the keyword. Joints are stored in file order, so a joint's
// number is its index, and this is the number weights and parents refer to.
bool parse_joints(Reader& r, int num_joints, std::vector<md5_joint_t>& joints) {
    r.lex.advance();
    if (!r.take(TOKEN_OPEN)) return r.fail("Error: Couldnt read joint %d\n", 0);
    joints.assign((size_t)num_joints, md5_joint_t());
    for (int j = 0; j < num_joints; j++) {
        md5_joint_t& joint = joints[(size_t)j];
        if (!r.read_name(joint.name, sizeof joint.name, true))
            return r.fail("Error: Couldnt read joint %d (%s)\n", j, r.name_fault(sizeof joint.name, true));
        vec3 q;
        if (!r.read_int(joint.parent) || !r.read_vec3(joint.pos) || !r.read_vec3(q))
            return r.fail("Error: Couldnt read joint %d\n", j);
        // With parents ahead of children, one forward pass can build the skeleton. Joint 0 can
        // only have -1, the mark of a root, and a cycle cannot occur.
        if (joint.parent < -1 || joint.parent >= j)
            return r.fail("Error: joint %d has parent %d (parents come before their children)\n", j, joint.parent);
        joint.orient = quaternion(0, q);
        joint.orient.compute_w();
    }
    if (!r.take(TOKEN_CLOSE)) return r.fail("Error: more joints than numJoints %d\n", num_joints);
    return true;
}

// One "mesh { ... }" block, its keyword already taken.
bool parse_mesh(Reader& r, int k, int num_joints, md5_mesh_t& mesh) {
    if (!r.take(TOKEN_OPEN)) return r.fail("Error: Unexpected end of mesh data\n");
    // -1 means not given yet. A vert, tri or weight ahead of its count is therefore refused, since
    // ordinal 0 >= -1.
    int numverts = -1, numtris = -1, numweights = -1;
    for (;;) {
        Lexer& lex = r.lex;
        if (lex.kind == TOKEN_END) return r.fail("Error: Unexpected end of mesh data\n");
        if (lex.kind == TOKEN_CLOSE) {
            lex.advance();
            break;
        }
        if (lex.is("shader")) {
            lex.advance();
            if (!r.read_name(mesh.shader, sizeof mesh.shader, false))
                return r.fail("Error: mesh %d shader: %s\n", k, r.name_fault(sizeof mesh.shader, false));
        } else if (lex.is("numverts")) {
            if (!r.read_count("numverts", numverts, 0, md5_max_vertices)) return false;
            mesh.verts.reserve((size_t)numverts);
        } else if (lex.is("numtris")) {
            if (!r.read_count("numtris", numtris, 0, md5_max_indices / 3)) return false;
            mesh.tris.reserve((size_t)numtris);
        } else if (lex.is("numweights")) {
            if (!r.read_count("numweights", numweights, 0, md5_max_weights)) return false;
            mesh.weights.reserve((size_t)numweights);
        } else if (lex.is("vert")) {
            lex.advance();
            const int ordinal = (int)mesh.verts.size();
            int n = 0;
            md5_vertex_t v;
            if (!r.read_int(n)) return r.fail("Error reading vertex %d\n", ordinal);
            // Triangles name vertices by position in the array, so an entry's own number has to
            // equal the count read so far.
            if (n != ordinal) return r.fail("Error: vertex not in expected order\n");
            if (ordinal >= numverts) return r.fail("Error: vertex %d past numverts %d\n", ordinal, numverts);
            if (!r.read_vec2(v.st) || !r.read_int(v.start) || !r.read_int(v.count))
                return r.fail("Error reading vertex %d\n", ordinal);
            mesh.verts.push_back(v);
        } else if (lex.is("tri")) {
            lex.advance();
            const int ordinal = (int)mesh.tris.size();
            int n = 0;
            md5_triangle_t t;
            if (!r.read_int(n)) return r.fail("Error reading triangle %d\n", ordinal);
            if (n != ordinal) return r.fail("Error: triangle not in expected order\n");
            if (ordinal >= numtris) return r.fail("Error: triangle %d past numtris %d\n", ordinal, numtris);
            if (!r.read_int(t.index[0]) || !r.read_int(t.index[1]) || !r.read_int(t.index[2]))
                return r.fail("Error reading triangle %d\n", ordinal);
            mesh.tris.push_back(t);
        } else if (lex.is("weight")) {
            lex.advance();
            const int ordinal = (int)mesh.weights.size();
            int n = 0;
            md5_weight_t w;
            if (!r.read_int(n)) return r.fail("Error reading weight %d\n", ordinal);
            if (n != ordinal) return r.fail("Error: weight not in expected order\n");
            if (ordinal >= numweights) return r.fail("Error: weight %d past numweights %d\n", ordinal, numweights);
            if (!r.read_int(w.joint) || !r.read_float(w.bias) || !r.read_vec3(w.pos))
                return r.fail("Error reading weight %d\n", ordinal);
            mesh.weights.push_back(w);
        } else if (!r.skip_item()) {
            return false;
        }
    }
    if ((int)mesh.verts.size() < numverts) return r.fail("Error: unexpected end of vert data\n");
    if ((int)mesh.tris.size() < numtris) return r.fail("Error: unexpected end of tri data\n");
    if ((int)mesh.weights.size() < numweights) return r.fail("Error: unexpected end of weight data\n");

    // References are checked only now because the entries may come in any order, and a vertex can
    // name weights that are read after it.
    const int nv = (int)mesh.verts.size(), nw = (int)mesh.weights.size();
    for (int i = 0; i < nv; i++) {
        const md5_vertex_t& v = mesh.verts[(size_t)i];
        // Widened to 64 bits, as start 2147483647 plus count 1 would overflow an int. A range may
        // end exactly at nw: start 8 and count 2 fit 10 weights.
        if (v.start < 0 || v.count < 0 || (int64_t)v.start + v.count > nw)
            return r.fail("Error: mesh %d vertex %d weights %d to %d outside the %d weights\n", k, i, v.start,
                          v.start + v.count, nw);
    }
    for (int i = 0; i < nw; i++) {
        const md5_weight_t& w = mesh.weights[(size_t)i];
        if (w.joint < 0 || w.joint >= num_joints)
            return r.fail("Error: mesh %d weight %d joint %d outside the %d joints\n", k, i, w.joint, num_joints);
    }
    for (size_t t = 0; t < mesh.tris.size(); t++)
        for (int c = 0; c < 3; c++) {
            const int index = mesh.tris[t].index[c];
            if (index < 0 || index >= nv)
                return r.fail("Error: mesh %d triangle %d index %d outside the %d vertices\n", k, (int)t, index, nv);
        }
    return true;
}

}  // namespace

// Fills a local model and moves it to out at the end, so a failed read leaves out as it was.
// numJoints has to come before the joints, and the joints and numMeshes before the first mesh,
// since weights are checked against the joint count as each mesh ends.
bool read_md5_mesh(const char* text, size_t size, const char* name, md5_model_t& out) {
    Reader r(text ? text : "", text ? size : 0, name);
    md5_model_t m;
    int num_joints = -1, num_meshes = -1;
    bool joints_read = false;
    while (r.lex.kind != TOKEN_END) {
        Lexer& lex = r.lex;
        if (lex.is("numJoints")) {
            if (!r.read_count("numJoints", num_joints, 1, md5_max_joints)) return false;
        } else if (lex.is("numMeshes")) {
            if (!r.read_count("numMeshes", num_meshes, 1, md5_max_meshes)) return false;
        } else if (lex.is("joints")) {
            if (num_joints < 0) return r.fail("Error: joints before numJoints\n");
            if (joints_read) return r.fail("Error: a second joints block\n");
            if (!parse_joints(r, num_joints, m.joints)) return false;
            joints_read = true;
        } else if (lex.is("mesh")) {
            if (num_meshes < 0 || !joints_read) return r.fail("Error: a mesh before numMeshes and the joints\n");
            if ((int)m.meshes.size() >= num_meshes) return r.fail("Error: more meshes than numMeshes %d\n", num_meshes);
            lex.advance();
            m.meshes.emplace_back();
            if (!parse_mesh(r, (int)m.meshes.size() - 1, num_joints, m.meshes.back())) return false;
        } else if (!r.skip_item()) {
            return false;
        }
    }
    if (!joints_read) return r.fail("Error: no joints\n");
    if (num_meshes < 0 || (int)m.meshes.size() < num_meshes) return r.fail("Error: Unexpected end of mesh data\n");
    copy_name(m.name, sizeof m.name, name);
    out = std::move(m);
    return true;
}

bool read_md5_anim(const char* text, size_t size, const char* name, md5_anim_t& out) {
    Reader r(text ? text : "", text ? size : 0, name);
    md5_anim_t a;
    int num_frames = -1, num_joints = -1, frame_rate = -1, num_components = -1;
    bool hierarchy = false, bounds = false, base = false;
    int frames_read = 0;
    while (r.lex.kind != TOKEN_END) {
        Lexer& lex = r.lex;
        if (lex.is("numFrames")) {
            if (!r.read_count("numFrames", num_frames, 1, md5_max_frames)) return false;
        } else if (lex.is("numJoints")) {
            if (!r.read_count("numJoints", num_joints, 1, md5_max_joints)) return false;
        } else if (lex.is("frameRate")) {
            if (!r.read_count("frameRate", frame_rate, 0, 1000)) return false;
        } else if (lex.is("numAnimatedComponents")) {
            if (!r.read_count("numAnimatedComponents", num_components, 0, md5_max_components)) return false;
        } else if (lex.is("hierarchy")) {
            if (num_joints < 0 || num_components < 0 || hierarchy)
                return r.fail("Error: a hierarchy before numJoints and numAnimatedComponents, or twice\n");
            lex.advance();
            if (!r.take(TOKEN_OPEN)) return r.fail("Error: Unexpected end of hierarchy\n");
            a.hierarchy.assign((size_t)num_joints, md5_hierarchy_t());
            for (int j = 0; j < num_joints; j++) {
                md5_hierarchy_t& h = a.hierarchy[(size_t)j];
                if (!r.read_name(h.name, sizeof h.name, true))
                    return r.fail("Error: Unexpected end of hierarchy (joint %d: %s)\n", j,
                                  r.name_fault(sizeof h.name, true));
                if (!r.read_int(h.parent) || !r.read_int(h.flags) || !r.read_int(h.start))
                    return r.fail("Error: Unexpected end of hierarchy (joint %d)\n", j);
                if (h.parent < -1 || h.parent >= j)
                    return r.fail("Error: hierarchy joint %d has parent %d (parents come before their children)\n", j,
                                  h.parent);
                if (h.flags < 0 || h.flags > 63) return r.fail("Error: hierarchy joint %d flags %d\n", j, h.flags);
                // A joint uses as many values as it has flag bits, from start on: start 6 with
                // flags 7 reads values 6, 7 and 8, so num_components must be at least 9.
                // md5_build_frame then reads without a check.
                if (h.start < 0 || (int64_t)h.start + bit_count(h.flags) > num_components)
                    return r.fail("Error: hierarchy joint %d components %d to %d outside the %d\n", j, h.start,
                                  h.start + bit_count(h.flags), num_components);
            }
            if (!r.take(TOKEN_CLOSE)) return r.fail("Error: more hierarchy entries than numJoints %d\n", num_joints);
            hierarchy = true;
        } else if (lex.is("bounds")) {
            if (num_frames < 0 || bounds) return r.fail("Error: bounds before numFrames, or twice\n");
            lex.advance();
            if (!r.take(TOKEN_OPEN)) return r.fail("Error: Unexpected end of bound\n");
            a.bounds.assign((size_t)num_frames, md5_aabb_t());
            for (int f = 0; f < num_frames; f++) {
                if (lex.kind == TOKEN_CLOSE || lex.kind == TOKEN_END) return r.fail("Error: Unexpected end of bound\n");
                if (!r.read_vec3(a.bounds[(size_t)f].min) || !r.read_vec3(a.bounds[(size_t)f].max))
                    return r.fail("Unable to read bound %d\n", f);
            }
            if (!r.take(TOKEN_CLOSE)) return r.fail("Error: more bounds than numFrames %d\n", num_frames);
            bounds = true;
        } else if (lex.is("baseframe")) {
            if (num_joints < 0 || base) return r.fail("Error: a base frame before numJoints, or twice\n");
            lex.advance();
            if (!r.take(TOKEN_OPEN)) return r.fail("Error: Unexpected end of base\n");
            a.base.assign((size_t)num_joints, md5_base_t());
            for (int j = 0; j < num_joints; j++) {
                if (lex.kind == TOKEN_CLOSE || lex.kind == TOKEN_END) return r.fail("Error: Unexpected end of base\n");
                vec3 q;
                if (!r.read_vec3(a.base[(size_t)j].pos) || !r.read_vec3(q)) return r.fail("Unable to read base %d\n", j);
                a.base[(size_t)j].orient = quaternion(0, q);
                a.base[(size_t)j].orient.compute_w();
            }
            if (!r.take(TOKEN_CLOSE)) return r.fail("Error: more base entries than numJoints %d\n", num_joints);
            base = true;
        } else if (lex.is("frame")) {
            if (num_frames < 0 || num_components < 0) return r.fail("Error: a frame before numFrames and numAnimatedComponents\n");
            lex.advance();
            int n = -1;
            if (!r.read_int(n)) return r.fail("Error: frame %d without its number\n", frames_read);
            // Frames are appended to one flat array, so they have to arrive as 0, 1, 2; a gap or a
            // repeat would shift the frames after it.
            if (n != frames_read) return r.fail("Error: frame %d where frame %d is expected\n", n, frames_read);
            if (frames_read >= num_frames) return r.fail("Error: frame %d past numFrames %d\n", n, num_frames);
            if (!r.take(TOKEN_OPEN)) return r.fail("Error: frame %d without its values\n", n);
            // The values run to the closing brace; the end of the text before it is a cut frame.
            int values = 0;
            for (;;) {
                if (lex.kind == TOKEN_CLOSE) {
                    lex.advance();
                    break;
                }
                if (lex.kind == TOKEN_END) return r.fail("Error: frame %d is cut off after %d values\n", n, values);
                float v = 0;
                if (!r.read_float(v)) return r.fail("Error: frame %d value %d is not a number\n", n, values);
                if (values >= num_components)
                    return r.fail("Error: frame %d has more than %d values\n", n, num_components);
                a.frames.push_back(v);
                values++;
            }
            // Together with the limit in the loop this makes a frame exactly num_components long,
            // which lets frame n be found at n x num_components.
            if (values < num_components)
                return r.fail("Error: frame %d has %d of its %d values\n", n, values, num_components);
            frames_read++;
        } else if (!r.skip_item()) {
            return false;
        }
    }
    if (num_frames < 0 || num_joints < 0 || frame_rate < 0 || num_components < 0)
        return r.fail("Error: numFrames, numJoints, frameRate or numAnimatedComponents missing\n");
    if (!hierarchy) return r.fail("Error: Unexpected end of hierarchy\n");
    if (!bounds) return r.fail("Error: Unexpected end of bound\n");
    if (!base) return r.fail("Error: Unexpected end of base\n");
    if (frames_read < num_frames) return r.fail("Error: missing frame %d of %d\n", frames_read, num_frames);
    a.num_frames = num_frames;
    a.num_joints = num_joints;
    a.frame_rate = frame_rate;
    a.num_components = num_components;
    copy_name(a.name, sizeof a.name, name);
    out = std::move(a);
    return true;
}

// Joints are matched by number, the way weights refer to them, so equal counts and equal parents
// are what is asked; the names are not compared.
bool md5_anim_fits(const md5_model_t& model, const md5_anim_t& anim) {
    if ((size_t)anim.num_joints != model.joints.size()) {
        debugf("md5 %.160s: Error: %d joints, the mesh %.160s has %d\n", anim.name, anim.num_joints, model.name,
               (int)model.joints.size());
        return false;
    }
    for (int j = 0; j < anim.num_joints; j++)
        if (anim.hierarchy[(size_t)j].parent != model.joints[(size_t)j].parent) {
            debugf("md5 %.160s: Error: joint %d has parent %d, in the mesh %d\n", anim.name, j,
                   anim.hierarchy[(size_t)j].parent, model.joints[(size_t)j].parent);
            return false;
        }
    return true;
}

// Rotates v as q v q*. The conjugate stands in for the inverse, which holds for unit quaternions;
// another length would scale the result as well.
vec3 md5_rotate(const quaternion& q, const vec3& v) {
    quaternion r = q * quaternion(0, v) * q.conjugate();
    return vec3(r.x, r.y, r.z);
}

// Writes num_joints joints to out, placed in model space. frame must be within 0 to num_frames -
// 1, which is not checked here.
void md5_build_frame(const md5_anim_t& anim, int frame, md5_joint_t* out) {
    const float* values = anim.frames.data() + (size_t)frame * (size_t)anim.num_components;
    for (int j = 0; j < anim.num_joints; j++) {
        const md5_hierarchy_t& h = anim.hierarchy[(size_t)j];
        md5_joint_t& joint = out[j];
        copy_name(joint.name, sizeof joint.name, h.name);
        joint.parent = h.parent;
        vec3 pos = anim.base[(size_t)j].pos;
        quaternion orient = anim.base[(size_t)j].orient;
        int n = 0;
        float* targets[6] = {&pos.x, &pos.y, &pos.z, &orient.x, &orient.y, &orient.z};
        // Values are packed with no gaps for channels that are not flagged. Flags 5 with start 10
        // set pos.x from value 10 and pos.z from value 11, and the rest keep the base frame's
        // numbers.
        for (int bit = 0; bit < 6; bit++)
            if (h.flags & (1 << bit)) *targets[bit] = values[h.start + n++];
        // Comes after the channels, as x, y or z may have just been replaced and the fourth
        // component depends on them.
        orient.compute_w();
        if (h.parent >= 0) {
            // The parent has a lower number, so out already holds it in model space; its rotation
            // and position then carry this joint there too.
            const md5_joint_t& p = out[h.parent];
            pos = p.pos + md5_rotate(p.orient, pos);
            orient = p.orient * orient;
            // Brought back to unit length because rounding would build up along a chain of joints,
            // and md5_rotate relies on unit length.
            const float m = std::sqrt(orient.s * orient.s + orient.x * orient.x + orient.y * orient.y + orient.z * orient.z);
            if (m > 0) orient = orient / m;
        }
        joint.pos = pos;
        joint.orient = orient;
    }
}

namespace {

float length_of(const vec3& v) { return std::sqrt(v * v); }

}  // namespace

// Works out normals and tangents afresh from positions and texture coordinates, which must be set
// first; the indices must lie within the vertices. A vertex shared by several triangles gathers a
// sum, which is made unit length at the end. One or two left-over indices are ignored.
void md5_generate_tangents(const int* indices, int num_index, vertex_t* vertices, int num_vertex) {
    for (int i = 0; i < num_vertex; i++) {
        vertices[i].normal = vec3(0, 0, 0);
        vertices[i].tangent = vec4(0, 0, 0, 0);
    }
    for (int t = 0; t + 2 < num_index; t += 3) {
        vertex_t& a = vertices[indices[t]];
        vertex_t& b = vertices[indices[t + 1]];
        vertex_t& c = vertices[indices[t + 2]];
        const vec3 e1 = b.position - a.position, e2 = c.position - a.position;
        // Left unnormalised: its length is twice the triangle's area, so large triangles weigh
        // more in the sum. Swapping e1 and e2 would turn the normals round.
        const vec3 n = vec3::crossproduct(e2, e1);
        const float du1 = b.texcoord.x - a.texcoord.x, dv1 = b.texcoord.y - a.texcoord.y;
        const float du2 = c.texcoord.x - a.texcoord.x, dv2 = c.texcoord.y - a.texcoord.y;
        const float det = du1 * dv2 - dv1 * du2;
        vec3 tangent(1, 0, 0);
        // Solves for the direction in which the texture's x grows. With corners at (0, 0), (1, 0)
        // and (0, 1), det is 1 and the tangent is e1. A near-zero det, from a triangle with almost
        // no texture area, keeps (1, 0, 0) instead of dividing by it.
        if (std::fabs(det) >= 0.0001f) tangent = (e1 * dv2 - e2 * dv1) / det;
        for (vertex_t* v : {&a, &b, &c}) {
            v->normal += n;
            v->tangent += vec4(tangent.x, tangent.y, tangent.z, 0);
        }
    }
    for (int i = 0; i < num_vertex; i++) {
        vertex_t& v = vertices[i];
        const float nl = length_of(v.normal);
        if (nl > 0) v.normal = v.normal / nl;
        const vec3 raw(v.tangent.x, v.tangent.y, v.tangent.z);
        // Takes out the part along the normal, so the tangent lies in the surface. If almost
        // nothing is left, the unprojected sum is used, and failing that the x axis, so the
        // division below has a length to divide by.
        vec3 t = raw - v.normal * (v.normal * raw);
        float tl = length_of(t);
        if (tl < 1e-6f) {
            t = raw;
            tl = length_of(t);
        }
        if (tl < 1e-6f) {
            t = vec3(1, 0, 0);
            tl = 1;
        }
        t = t / tl;
        v.tangent = vec4(t.x, t.y, t.z, 1.0f);
    }
}

bool MD5::load_md5(const char* path) {
    int size = 0;
    char* text = path ? get_file(path, &size) : nullptr;
    if (!text) {
        debugf("failed to load md5 file %.200s\n", path ? path : "(null)");
        return false;
    }
    md5_model_t m;
    const bool ok = read_md5_mesh(text, (size_t)size, path, m);
    // Freed on both outcomes; names were copied into the model, so nothing in m points into the
    // text.
    delete[] text;
    if (!ok) return false;
    model = std::move(m);
    anims.clear();  // they drove the mesh that was replaced
    loaded = true;
    return true;
}

// Returns 0 when the animation was added, -1 when the file could not be read and 1 when it was
// refused: bad text, no mesh loaded, or joints that differ from the mesh's. A refusal leaves anims
// as it was.
int MD5::load_md5_animation(const char* path) {
    int size = 0;
    char* text = path ? get_file(path, &size) : nullptr;
    if (!text) {
        debugf("Unable to open %.200s\n", path ? path : "(null)");
        return -1;
    }
    md5_anim_t a;
    const bool ok = read_md5_anim(text, (size_t)size, path, a);
    delete[] text;
    if (!ok) return 1;
    if (!loaded) {
        debugf("md5 %.200s: Error: an animation needs its mesh loaded first\n", path);
        return 1;
    }
    if (!md5_anim_fits(model, a)) return 1;
    anims.push_back(std::move(a));
    return 0;
}

// Poses mesh m for the given skeleton. The caller provides room for three indices a triangle and
// one entry a vertex, and a skeleton with a joint for each of the model's joints; m is not
// checked.
void MD5::PrepareMesh(int m, const md5_joint_t* skeleton, int& num_index, int* indices, vertex_t* vertices,
                      int& num_vertex) const {
    const md5_mesh_t& mesh = model.meshes[(size_t)m];
    num_index = 0;
    for (const md5_triangle_t& t : mesh.tris)
        for (int c = 0; c < 3; c++) indices[num_index++] = t.index[c];
    num_vertex = (int)mesh.verts.size();
    for (int i = 0; i < num_vertex; i++) {
        const md5_vertex_t& v = mesh.verts[(size_t)i];
        vec3 p(0, 0, 0);
        // Each weight's offset is carried by its joint and the results are blended by bias: points
        // at x = 4 and x = 8 with biases 0.75 and 0.25 give x = 5. Biases are not rescaled to sum
        // to 1, and a vertex with no weights lands at the origin.
        for (int k = 0; k < v.count; k++) {
            const md5_weight_t& w = mesh.weights[(size_t)(v.start + k)];
            const md5_joint_t& j = skeleton[w.joint];
            p += (j.pos + md5_rotate(j.orient, w.pos)) * w.bias;
        }
        vertex_t& out = vertices[i];
        out.position = vec3(p.x, p.z, -p.y);  // z up in the file, y up in the engine
        out.texcoord = vec2(v.st.x, -v.st.y);
        out.lightcoord = vec2(0, 0);
        out.color = (int)0xFFFFFFFFu;  // white: the lighting program reads it as the model's light
    }
    // Comes last, so that normals and tangents are worked out in the engine's axes and from the
    // negated texture coordinate.
    md5_generate_tangents(indices, num_index, vertices, num_vertex);
}

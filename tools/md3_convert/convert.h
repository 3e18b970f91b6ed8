// Turning content models into the engine's model files: MD3 members of the archives (one frame,
// every surface joined into one mesh in the engine's axes), players joined at their tags, and
// the generated shapes, each with a diffuse image beside the files where Model::load looks.
#pragma once

#include <map>
#include <string>

#include "mesh.h"
#include "model_sources.h"
#include "render/md3.h"

class Archives;

// Where a part sits in its parent: origin plus the part's x, y and z axes (z-up model space).
struct placement_t {
    vec3 origin;
    vec3 axis[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
};

// The placement of a part hung on `tag` of a part placed at `parent`.
placement_t attach(const placement_t& parent, const md3_tag_t& tag);

// Appends every surface of the model, moved by `place`, in the engine's y-up axes. The triangles
// keep their order: the axis change is a rotation, so the winding stays the engine's front faces'.
void append_md3(mesh_t& m, const md3_model_t& md3, const placement_t& place = placement_t());

// Finds the image the content means by a shader or skin name: the name itself as .tga, .jpg or
// .png, else the first image stage of the shader script of that name. The shader scripts are read
// once, at the first name that needs them.
class TextureFinder {
public:
    explicit TextureFinder(const Archives& archives) : archives(archives) {}
    // True with the image bytes and their extension ("tga", "jpg", "png") and the member read.
    bool find(const std::string& name, std::string& bytes, std::string& extension, std::string& member);

private:
    const Archives& archives;
    bool scripts_read = false;
    std::map<std::string, std::string> script_images;  // lower-case shader name -> first image
    bool read_image(const std::string& stem, std::string& bytes, std::string& extension, std::string& member);
    void read_scripts();
};

struct convert_report_t {
    bool generated = false;  // a stand-in shape, for lack of (or failing) content
    int vertices = 0;
    int triangles = 0;
    std::string texture;  // the member the image came from, or "generated"
    std::string note;     // why a content model gave way to a shape
};

// Writes "<base>.vbo", "<base>.ibo" and "<base>.<tga|jpg|png>" for one slot (folders made as
// needed). A content model that cannot be read gives way to a generated box. False only when
// files could not be written.
bool convert_model(const Archives& archives, TextureFinder& textures, const model_source_t& source,
                   convert_report_t& report);

// The standing pose of a player from its animation.cfg text: the first frame of the idle legs in
// lower.md3 (whose frames leave out the torso-only animations) and of the standing torso in
// upper.md3. False, leaving both alone, when the text lists too few animations.
bool player_stand_frames(const std::string& animation_cfg, int& legs, int& torso);

// Reads one MD3 member of the archives; false after a message when it is missing or malformed.
bool load_md3_member(const Archives& archives, const std::string& member, md3_model_t& out, int frame = 0);

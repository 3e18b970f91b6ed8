// The model converter: MD3 surfaces joined into one mesh in the engine's y-up axes, parts hung on
// tags, the image found for a shader and written where Model::load looks, generated stand-ins,
// and the files it writes loading through Model::load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "files/archives.h"
#include "files/files.h"
#include "fixtures/md3_writer.h"
#include "fixtures/zip_writer.h"
#include "render/model.h"
#include "support/scratch.h"

namespace {

// The comparison allows for rounding and treats -0 as equal to 0, which matters because the axis
// change negates a coordinate that is often zero.
void expect_vec(const vec3& got, const vec3& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.z, want.z);
}

// Writes the fixture to an MD3 image in memory and reads it back, so the tests start from what the
// parser delivers. A parse error is recorded with its message, but the model is still returned.
md3_model_t parsed(const Md3Fixture& fixture) {
    std::string image = md3_file(fixture);
    md3_model_t m;
    EXPECT_TRUE(read_md3((const unsigned char*)image.data(), image.size(), "fixture", m)) << m.error;
    return m;
}

// Reads by the reported size, so zero bytes within a file survive. A missing file yields a marker
// text, which makes a comparison fail with a readable message. The buffer from get_file belongs to
// the caller and is released here with delete[].
std::string disk(const std::string& path) {
    int size = 0;
    char* data = get_file(path.c_str(), &size);
    if (!data) return "(missing)";
    std::string s(data, (size_t)size);
    delete[] data;
    return s;
}

// A scratch media/ with one archive listed in an Archives object.
struct OneArchive {
    // Declared first so that the scratch directory exists before the constructor writes the
    // archive into it, and is destroyed after the other members.
    ScratchMedia scratch;
    // One line of an archive list: 32 digits, two spaces, then the path, which has to match the
    // file written in the constructor.
    std::string line = std::string(32, '0') + "  media/test.pk3";
    Archives archives;
    explicit OneArchive(const ZipWriter& zip) {
        // The archive has to be on disk before it is added to the list.
        EXPECT_TRUE(zip.write("media/test.pk3"));
        EXPECT_TRUE(archives.add(&line[0]));
    }
};

// A file position (x, y, z) becomes (x, z, -y), so (0, 4, 6) turns into (0, 6, -4); normals go
// through the same change. This is a pure rotation, so the winding survives without reordering the
// indices.
TEST(Md3Convert, JoinsSurfacesInYUpAxesKeepingTheTriangleOrder) {
    mesh_t mesh;
    append_md3(mesh, parsed(md3_two_surfaces()));
    ASSERT_EQ(mesh.vertices.size(), 7u);
    expect_vec(mesh.vertices[2].position, vec3(0, 6, -4));        // (0, 4, 6) of the file
    expect_vec(mesh.vertices[3].position, vec3(-1.5f, 0, 2.25f));  // (-1.5, -2.25, 0)
    expect_vec(mesh.vertices[3].normal, vec3(0, 1, 0));            // the file's straight-up normal
    EXPECT_FLOAT_EQ(mesh.vertices[1].texcoord.x, 1.0f);
    // The first surface has three vertices, so the second surface's own indices 0 2 1 0 3 2 are
    // each raised by 3.
    EXPECT_FLOAT_EQ(mesh.vertices[2].texcoord.y, 1.0f);
    // The second surface's indices follow the first surface's vertices.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 2, 1, 3, 5, 4, 3, 6, 5}));
}

TEST(Md3Convert, PartsHangOnTheirTagsOneAfterAnother) {
    // A tag a quarter turn about the model's up axis, 10 units up.
    md3_tag_t tag;
    // The tag is given in the file's axes, where z is up; the change to y-up comes after the
    // placement is applied.
    tag.origin = vec3(0, 0, 10);
    // Each axis entry is the direction that the part's own x, y or z takes on the parent, so the
    // part's x axis ends up along y.
    tag.axis[0] = vec3(0, 1, 0);
    tag.axis[1] = vec3(-1, 0, 0);
    tag.axis[2] = vec3(0, 0, 1);
    Md3Fixture point;
    Md3FixtureSurface s;
    s.positions = {vec3(1, 0, 0), vec3(0, 0, 1), vec3(0, 1, 0)};
    s.indices = {0, 1, 2};
    point.surfaces = {s};
    md3_model_t part = parsed(point);

    // A default placement changes nothing, so the first attach equals the tag itself. The second
    // is applied within the first, so both turns and offsets add up.
    placement_t once = attach(placement_t(), tag);
    placement_t twice = attach(once, tag);
    mesh_t mesh;
    append_md3(mesh, part, once);
    append_md3(mesh, part, twice);
    // In the file's axes (1, 0, 0) turns to (0, 1, 0) and rises to (0, 1, 10), which is (0, 10,
    // -1) with y up.
    expect_vec(mesh.vertices[0].position, vec3(0, 10, -1));   // (1,0,0) turned to (0,1,0), raised by 10
    // Vertex 3 is the first vertex of the second copy. From (0, 1, 10) the second tag gives (-1,
    // 0, 20), which is (-1, 20, 0) with y up.
    expect_vec(mesh.vertices[3].position, vec3(-1, 20, 0));   // turned twice to (-1,0,0), raised by 20
}

TEST(Md3Convert, WrittenFilesLoadWithTheirCountAndBox) {
    ScratchMedia scratch;
    mesh_t mesh;
    append_md3(mesh, parsed(md3_two_surfaces()));
    // The path carries no extension; writer and loader take the same base name.
    ASSERT_TRUE(write_mesh("media/test_model", mesh));
    Graphics gfx;
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/test_model"));
    EXPECT_EQ(m.num_vertices, 7);
    EXPECT_EQ(m.num_indices, 9);
    // Corner 0 of the box is the minimum and corner 7 the maximum. The file's y runs from -2.25 to
    // 4, and its negation makes z run from -4 to 2.25.
    expect_vec(m.aabb[0], vec3(-1.5f, 0, -4));
    expect_vec(m.aabb[7], vec3(2, 6, 2.25f));
}

// The member named in `from` serves twice: its bytes must reach the disk, and its name must appear
// in the report.
struct TextureCase {
    const char* what;
    const char* shader;  // the surface's shader name
    std::vector<std::pair<std::string, std::string>> members;  // besides the model
    const char* from;       // the member the image must come from
    const char* extension;  // of the file written beside the model
};

TEST(Md3Convert, FindsTheImageOfTheShaderAndWritesItWhereTheLoaderLooks) {
    // The script case chains two lookups: the fx/glow block, not fx/other before it, names
    // glow1.tga as the first animMap frame after the number, and the archive holds that image only
    // as a jpg. In the drive path case the backslashes become slashes and all before models is
    // dropped.
    const TextureCase cases[] = {
        {"as named", "models/test/skin.tga", {{"models/test/skin.tga", "TGA!"}}, "models/test/skin.tga", "tga"},
        {"other extension", "models/test/skin.tga", {{"models/test/skin.jpg", "JPG!"}}, "models/test/skin.jpg", "jpg"},
        {"no extension, tool's drive path", "E:\\work\\baseq3\\models\\test\\skin",
         {{"models/test/skin.png", "PNG!"}}, "models/test/skin.png", "png"},
        {"shader script",
         "fx/glow",
         {{"scripts/fx.shader", "// effects\nfx/other\n{\n{\nmap $lightmap\n}\n}\nfx/glow\n{\ncull disable\n{\n"
                                "animMap 10 models/test/glow1.tga models/test/glow2.tga\nblendfunc add\n}\n}\n"},
          {"models/test/glow1.jpg", "GLOW"}},
         "models/test/glow1.jpg",
         "jpg"},
    };
    for (const TextureCase& c : cases) {
        Md3Fixture fixture = md3_two_surfaces();
        // Only the first surface's shader is replaced, so that name has to lead to the expected
        // image.
        fixture.surfaces[0].shader = c.shader;
        ZipWriter zip;
        zip.add("models/test/thing.md3", md3_file(fixture));
        std::string image;
        for (const auto& member : c.members) {
            zip.add(member.first, member.second);
            // The contents are short marker strings that differ between members, so comparing
            // bytes later proves which member was written.
            if (member.first == c.from) image = member.second;
        }
        // The archive is built inside the loop, after all members are added, so each case starts
        // with its own scratch directory and no output from the case before.
        OneArchive content(zip);
        // A stale image of another kind would be taken first by the loader: it must go.
        ASSERT_TRUE(content.scratch.write("media/out/thing.tga", "stale"));
        TextureFinder textures(content.archives);
        const model_source_t source = {"media/out/thing", ORIGIN_MD3, "models/test/thing.md3", {1, 2, 3}};
        convert_report_t report;
        ASSERT_TRUE(convert_model(content.archives, textures, source, report)) << c.what;
        EXPECT_FALSE(report.generated) << c.what;
        EXPECT_EQ(report.texture, c.from) << c.what;
        EXPECT_EQ(disk(std::string("media/out/thing.") + c.extension), image) << c.what;
        // When the result is itself a tga, the stale file is replaced and the content check above
        // covers it; for the other kinds it has to be deleted.
        for (const char* other : {"tga", "jpg", "png"}) {
            if (std::string(other) == c.extension) continue;
            EXPECT_FALSE(std::filesystem::exists(std::string("media/out/thing.") + other)) << c.what << other;
        }
        Graphics gfx;
        Model m;
        ASSERT_TRUE(m.load(gfx, "media/out/thing")) << c.what;
        EXPECT_EQ(m.num_vertices, 7) << c.what;
        EXPECT_NE(m.texture, 0) << c.what;
    }
}

// One name is absent from the archive, the other has the right first four letters but no valid
// header after them. Neither makes convert_model return false: the failure is told by the
// generated flag and a note.
TEST(Md3Convert, AMissingOrBrokenModelGivesWayToAGeneratedBox) {
    ZipWriter zip;
    zip.add("models/test/broken.md3", "IDP3 and nothing more");
    OneArchive content(zip);
    TextureFinder textures(content.archives);
    mesh_t box;
    // A reference box built directly, so the vertex count is not written down as a number here.
    ASSERT_TRUE(make_shape("box", box));
    for (const char* member : {"models/test/none.md3", "models/test/broken.md3"}) {
        const model_source_t source = {"media/out/stand_in", ORIGIN_MD3, member, {10, 20, 30}};
        convert_report_t report;
        ASSERT_TRUE(convert_model(content.archives, textures, source, report)) << member;
        EXPECT_TRUE(report.generated) << member;
        EXPECT_FALSE(report.note.empty()) << member;
        EXPECT_EQ(report.texture, "generated");
        Graphics gfx;
        Model m;
        ASSERT_TRUE(m.load(gfx, "media/out/stand_in"));
        EXPECT_EQ(m.num_vertices, (int)box.vertices.size()) << member;
        EXPECT_NE(m.texture, 0) << member;  // the plain image beside it decodes
    }
}

TEST(Md3Convert, APlayerIsItsThreePartsJoinedAtTheirTags) {
    // Makes a part of one triangle that reaches up to the given height, with an optional tag at
    // that same height, so the next part stands exactly on top. A null tag ends the chain, as for
    // the head.
    auto part = [](const char* tag, float height) {
        Md3Fixture f;
        Md3FixtureSurface s;
        s.name = "body";
        s.shader = "";
        s.positions = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0, height)};
        s.indices = {0, 1, 2};
        f.surfaces = {s};
        if (tag) {
            Md3FixtureTag t;
            t.name = tag;
            t.origin = vec3(0, 0, height);
            f.tags = {t};
        }
        return md3_file(f);
    };
    ZipWriter zip;
    zip.add("models/players/test/lower.md3", part("tag_torso", 10));
    zip.add("models/players/test/upper.md3", part("tag_head", 5));
    zip.add("models/players/test/head.md3", part(nullptr, 2));
    // The skin file maps a surface name to its image, here body to legs.tga. The tag line has
    // nothing after its comma and gives no image, and the carriage return must not stay in the
    // path, or the reported name would differ.
    zip.add("models/players/test/lower_default.skin", "tag_torso,\nbody,models/players/test/legs.tga\r\n");
    zip.add("models/players/test/legs.tga", "LEGS");
    OneArchive content(zip);
    TextureFinder textures(content.archives);
    const model_source_t source = {"media/out/player", ORIGIN_PLAYER, "models/players/test/", {1, 2, 3}};
    convert_report_t report;
    ASSERT_TRUE(convert_model(content.archives, textures, source, report));
    EXPECT_FALSE(report.generated) << report.note;
    EXPECT_EQ(report.texture, "models/players/test/legs.tga");
    Graphics gfx;
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/out/player"));
    // Three parts of one triangle each.
    EXPECT_EQ(m.num_vertices, 9);
    EXPECT_FLOAT_EQ(m.aabb[7].y, 10 + 5 + 2);  // the head's top, on the torso, on the legs
}

TEST(Md3Convert, APlayerStandsAtTheIdleLegsAndTheStandingTorso) {
    // The rows of a player's animation list; the legs' file leaves out the seven torso-only rows
    // from TORSO_GESTURE (90) to LEGS_WALKCR (153).
    const int firsts[] = {0, 29, 30, 59, 60, 89, 90, 130, 136, 142, 147, 151, 152, 153, 161, 173, 182, 185,
                          202, 211, 219, 228, 234, 244, 254};
    // Comments, blank lines and the sex and footsteps settings come before the rows and must not
    // be counted as animations, since a row's meaning depends on its position.
    std::string cfg = "// animation config file\n\nsex\tm\nfootsteps boot\n";
    for (int first : firsts) cfg += std::to_string(first) + "\t10\t0\t15\t\t// an animation\n";
    int legs = -1, torso = -1;
    ASSERT_TRUE(player_stand_frames(cfg, legs, torso));
    // The legs' frames skip the torso-only stretch of 153 - 90 = 63, so the listed frame 234 is
    // frame 171 in the legs' file. The torso's 151 comes before that stretch ends and needs no
    // shift.
    EXPECT_EQ(legs, 234 - (153 - 90));
    EXPECT_EQ(torso, 151);
    // Cut before LEGS_IDLE: nothing to say, and nothing changed.
    std::string short_cfg = cfg.substr(0, cfg.find("234"));
    legs = torso = -1;
    EXPECT_FALSE(player_stand_frames(short_cfg, legs, torso));
    EXPECT_EQ(legs, -1);
    EXPECT_EQ(torso, -1);
}

TEST(Md3Convert, GeneratedShapesFaceOutwardAndTheSentryStagesGrow) {
    // Carries the vertex count from one stage to the next, so sentry1, sentry2 and sentry3 must
    // stay in this order in the list.
    int sentry_vertices = 0;
    for (const char* name : {"box", "ball", "sentry_base", "sentry1", "sentry2", "sentry3", "terrain"}) {
        mesh_t m;
        ASSERT_TRUE(make_shape(name, m)) << name;
        ASSERT_FALSE(m.indices.empty()) << name;
        ASSERT_EQ(m.indices.size() % 3, 0u) << name;
        for (size_t k = 0; k < m.indices.size(); k += 3) {
            // The indices are checked with assertions that stop the test, because the lines below
            // use them to read the vertex array.
            ASSERT_LT(m.indices[k + 2], m.vertices.size()) << name;
            ASSERT_LT(std::max(m.indices[k], m.indices[k + 1]), m.vertices.size()) << name;
            // Clockwise seen from the side the normals face: the engine's front faces.
            const vertex_t& a = m.vertices[m.indices[k]];
            vec3 cross = vec3::crossproduct(m.vertices[m.indices[k + 1]].position - a.position,
                                            m.vertices[m.indices[k + 2]].position - a.position);
            // The product of two vectors is their dot product. A negative value means the
            // triangle's winding runs clockwise about its normal; a triangle without area gives 0
            // and fails too.
            EXPECT_LT(cross * a.normal, 0.0f) << name << " triangle " << k / 3;
        }
        // Character 6 follows the word sentry: a digit for the stages, an underscore for
        // sentry_base, which is left out of the growth check.
        if (std::string(name).rfind("sentry", 0) == 0 && name[6] != '_') {
            EXPECT_GT((int)m.vertices.size(), sentry_vertices) << name << " has fewer parts than the stage before";
            sentry_vertices = (int)m.vertices.size();
        }
    }
    mesh_t box;
    ASSERT_TRUE(make_shape("box", box));
    ScratchMedia scratch;
    ASSERT_TRUE(write_mesh("media/box", box));
    Graphics gfx;
    Model m;
    ASSERT_TRUE(m.load(gfx, "media/box"));
    // The box is centred on the origin and 24 units wide along each axis.
    expect_vec(m.aabb[0], vec3(-12, -12, -12));
    expect_vec(m.aabb[7], vec3(12, 12, 12));
    mesh_t none;
    // An unknown shape name is refused with false.
    EXPECT_FALSE(make_shape("teapot", none));
}

}  // namespace

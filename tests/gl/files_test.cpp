// The client's texture loaders against a real context: the id's sign follows the alpha channel,
// the texture holds the picture at its size and format, and the clamp flag reaches the texture.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/archives.h"
#include "files/files.h"
#include "fixtures/zip_writer.h"
#include "support/gl_fixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Encodes small pictures in memory with the stb writers, stores them in the fixture's scratch
// directory or in a zip archive, loads them through load_texture or load_texture_pk3, and then
// asks GL what arrived. append_bytes is the callback the writers hand their output to; its context
// is the std::string that grows. The PNG pixels come from pixel_byte, so the read-back recomputes
// each expected byte from its index. info leaves the inspected texture bound, and the
// glGetTexImage in the first test depends on that binding.
void append_bytes(void* context, void* data, int size) { ((std::string*)context)->append((const char*)data, size); }

const int W = 3, H = 2;

// The cast wraps modulo 256: index 7 gives 270, stored as 14. Neighbouring bytes differ, so a
// shifted row or a swapped channel shows.
unsigned char pixel_byte(int i) { return (unsigned char)(i * 37 + 11); }

std::string png(int channels) {
    unsigned char pixels[W * H * 4];
    for (int i = 0; i < W * H * channels; i++) pixels[i] = pixel_byte(i);
    std::string out;
    stbi_write_png_to_func(append_bytes, &out, W, H, channels, pixels, W * channels);
    return out;
}

struct texture_info_t {
    int width = 0, height = 0, internal_format = 0, wrap_s = 0, wrap_t = 0;
};

// Takes the loader's signed id: a picture without alpha has a negative one, while the GL name is
// its magnitude.
texture_info_t info(int id) {
    texture_info_t t;
    glBindTexture(GL_TEXTURE_2D, (GLuint)std::abs(id));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.internal_format);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &t.wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t.wrap_t);
    return t;
}

class TextureGL : public GLFixture {};

TEST_F(TextureGL, SignFollowsAlphaAndPicturesArrive) {
    struct {
        int channels;
        bool positive;
        int internal_format;
        GLenum read_format;
    } cases[] = {{4, true, GL_RGBA8, GL_RGBA}, {3, false, GL_RGB8, GL_RGB}, {1, false, GL_RED, GL_RED}};
    for (auto& c : cases) {
        std::string name = "media/t" + std::to_string(c.channels) + ".png";
        ASSERT_TRUE(scratch->write(name, png(c.channels)));
        int id = load_texture(gfx, name.c_str(), false, 0);
        // Zero means nothing was loaded and must be ruled out first, since the id > 0 below would
        // take it for a picture without alpha.
        ASSERT_NE(id, 0) << c.channels;
        EXPECT_EQ(id > 0, c.positive) << c.channels << " channels";
        texture_info_t t = info(id);
        EXPECT_EQ(t.width, W);
        EXPECT_EQ(t.height, H);
        EXPECT_EQ(t.internal_format, c.internal_format) << c.channels;
        std::vector<unsigned char> back(W * H * 4, 0);
        // Three RGB pixels make a 9-byte row, which the default alignment of 4 would pad to 12,
        // moving the second row away from byte 9.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, c.read_format, GL_UNSIGNED_BYTE, back.data());
        for (int i = 0; i < W * H * c.channels; i++) ASSERT_EQ(back[i], pixel_byte(i)) << "byte " << i;
        gfx.DeleteTexture(std::abs(id));
    }
    ASSERT_TRUE(scratch->write("media/t2.png", png(2)));
    EXPECT_EQ(load_texture(gfx, "media/t2.png", false, 0), 0) << "grey and alpha is not uploaded";
    EXPECT_EQ(load_texture(gfx, "media/none.png", false, 0), 0);
}

TEST_F(TextureGL, ClampReachesTheTexture) {
    ASSERT_TRUE(scratch->write("media/t.png", png(4)));
    int clamped = load_texture(gfx, "media/t.png", true, 0);
    int repeated = load_texture(gfx, "media/t.png", false, 0);
    EXPECT_EQ(info(clamped).wrap_s, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(info(clamped).wrap_t, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(info(repeated).wrap_s, GL_REPEAT);
    // Both ids come from a four-channel picture and are positive, so they need no std::abs.
    gfx.DeleteTexture(clamped);
    gfx.DeleteTexture(repeated);
}

TEST_F(TextureGL, ArchiveJpgForATgaName) {
    ZipWriter zip;
    std::string jpg;
    unsigned char pixels[W * H * 3];
    for (int i = 0; i < W * H * 3; i++) pixels[i] = 128;
    stbi_write_jpg_to_func(append_bytes, &jpg, W, H, 3, pixels, 90);
    zip.add("textures/base/wall.jpg", jpg);
    ASSERT_TRUE(zip.write(scratch->dir + "/media/a.pk3"));
    std::string line = "0123456789abcdef0123456789abcdef  media/a.pk3";
    Archives archives;
    archives.add(&line[0]);
    // The name carries the media/ prefix and a .tga ending, while the archive's entry has neither.
    char path[] = "media/textures/base/wall.tga";
    int id = load_texture_pk3(gfx, path, archives, false, 0);
    EXPECT_LT(id, 0) << "found as a JPEG: no alpha";
    EXPECT_EQ(info(id).width, W);
    gfx.DeleteTexture(-id);
}

}  // namespace

// Whole-file reads and writes, text line lists and texture loading from disk or the archives.
#pragma once

#include <cstdint>

class Archives;
class Graphics;

// Little-endian reads of file data; the caller has checked that the bytes are there.
inline uint16_t read_le16(const void* p) {
    const unsigned char* u = (const unsigned char*)p;
    return (uint16_t)(u[0] | u[1] << 8);
}
inline uint32_t read_le32(const void* p) {
    const unsigned char* u = (const unsigned char*)p;
    return (uint32_t)u[0] | (uint32_t)u[1] << 8 | (uint32_t)u[2] << 16 | (uint32_t)u[3] << 24;
}

// Reads the file whole into a new[] buffer with a NUL after the last byte; writes the length to
// *size when size is not null. Null when the file cannot be opened, measured or read, or is too
// long for an int length.
char* get_file(const char* path, int* size);

// Reads a regular file of at most `cap` bytes whole (new[], NUL after the end); null for anything
// else, e.g. a directory, a FIFO or a device.
char* read_regular_file(const char* path, int cap, int* size);

// Creates or truncates the file and writes the bytes: 0 on success, -1 on failure.
int write_file(const char* path, const char* data, int length);

// Splits a text file into lines, in place: `*file` receives the file buffer (null when the file
// is missing), which the caller keeps while it uses the lines and frees with delete[]. Lines of
// fewer than two characters and lines with '/' as first or second character are dropped, a
// trailing CR is removed. At most `capacity` lines are stored; `count` is 0 when nothing was read.
void newlinelist(const char* path, char** lines, unsigned capacity, unsigned& count, char** file);

// Longest texture path + 1: "media/" and a member name that fits a 1,024-byte buffer.
const int texture_path_max = 6 + 1024;

// An image decoded by stb_image at its own channel count, 8 bits a channel, with the formats
// its upload takes.
struct decoded_texture_t {
    unsigned char* pixels = nullptr;  // free with free_decoded_texture
    int width = 0, height = 0, channels = 0;
    int internal_format = 0, format = 0;  // GL_RED/GL_RED, GL_RGB8/GL_RGB or GL_RGBA8/GL_RGBA
};

// Decodes an encoded image (any stb_image format). False for a failed decode and for channel
// counts other than 1, 3 and 4 (nothing is left to free then).
bool decode_texture(const unsigned char* data, int size, decoded_texture_t& out);
void free_decoded_texture(decoded_texture_t& texture);

// Decodes and uploads through Graphics::LoadTexture: the texture name, negated unless the image
// has four channels; 0 when nothing was decoded.
int decode_and_upload(Graphics& gfx, const unsigned char* data, int size, bool clamp, int anisotropy);

// The upload step of both texture loaders, one body per program: the client decodes and uploads
// (decode_and_upload, files_client.cpp); the server build decodes nothing and answers -1 for
// any data found (win32/null_files.cpp).
int upload_texture(Graphics& gfx, const unsigned char* data, int size, bool clamp, int anisotropy);
// Whether this program's upload_texture decodes what it is given: loaders that decode ahead of
// the upload (the map's textures, on a pool of threads) do so only then, and otherwise hand the
// bytes to upload_texture.
extern const bool upload_decodes_textures;
// The upload half of decode_and_upload, for an image decoded beforehand (which it frees).
int upload_decoded(Graphics& gfx, decoded_texture_t& texture, bool clamp, int anisotropy);

// Reads the image file at path (a safe relative path) and uploads it; 0 when the file is missing.
int load_texture(Graphics& gfx, const char* path, bool clamp, int anisotropy);

// Where find_texture_data found an image.
enum texture_source_t { TEXTURE_NOT_FOUND = 0, TEXTURE_ARCHIVE, TEXTURE_DISK };

struct texture_data_t {
    unsigned char* data = nullptr;  // new[] buffer, NUL-terminated; the caller deletes it
    int size = 0;
    texture_source_t source = TEXTURE_NOT_FOUND;
    int archive = -1;       // index into Archives::lines when found in an archive
    char name[texture_path_max] = {0};  // the member name or disk path it was read from
};

// The search of load_texture_pk3 without the upload: for "media/x.tga" the member x.tga in the
// first archive that holds it, the disk file, then x.jpg in the first archive that holds it, then
// the disk file media/x.jpg. When the last step is reached the
// caller's path is rewritten to ".jpg". Paths shorter than six characters or not shorter than
// texture_path_max are refused with a message; disk reads take only safe relative paths.
bool find_texture_data(char* path, const Archives& archives, texture_data_t& out);

// Finds the image as find_texture_data does and uploads it; when nothing is found, prints
// "Unable to load texture %s from pk3\n" and falls back to load_texture of the (rewritten) path.
int load_texture_pk3(Graphics& gfx, char* path, const Archives& archives, bool clamp, int anisotropy);

// Widens 3-byte pixels to 4 (fourth byte 0), reversing the three bytes when swap is set. The
// result is a new[] buffer of width * height * 4 bytes; null for a non-positive or too large size.
unsigned char* tga_24to32(int width, int height, const unsigned char* pixels, bool swap);

// True for a name that may reach a disk path: relative, only [A-Za-z0-9_./-], no "..", and
// shorter than max_length.
bool safe_relative_path(const char* path, int max_length = 256);

// True for a name a sound may be looked up by: the path rule above with blanks allowed inside
// the name (the archives hold such members), though not at either end.
bool safe_sound_name(const char* name, int max_length);
// The sound the content means by a name from a map or the game, written to out (size bytes):
// leading slashes and blanks and trailing blanks dropped, as the names are relative to the
// game's root with or without a slash; with first_only (map music, which may name an intro and
// its loop) only the first of the blank-separated names. False, with out empty, when what is
// left does not pass safe_sound_name or does not fit.
bool sound_name(const char* value, bool first_only, char* out, int size);

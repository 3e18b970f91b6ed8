// Writers of interchange files: 32-bit BMP images (screenshots) and Wavefront OBJ meshes.
#pragma once

struct vertex_t;

// Writes a 32-bit uncompressed BMP (54-byte header, rows as supplied, the first one the bottom
// row, 4 bytes a pixel as supplied). Never replaces a file: an existing path is refused. True
// when every byte reached the file; false after a message otherwise (a partial file is removed).
bool write_bitmap(const char* path, int width, int height, const int* pixels);

// Writes the image to "<prefix><n>.bmp" with the first n from 0 whose file does not exist yet
// (created exclusively, so an earlier screenshot is never overwritten), and stores that name in
// `name` (capacity name_size). False after a message when nothing could be written.
bool write_screenshot(const char* prefix, int width, int height, const int* pixels, char* name, int name_size);

// Writes the mesh as an OBJ text file (positions, first texture coordinates, normals, one face a
// triangle). False after a message when the file cannot be written or an index is out of range.
bool write_obj(const char* path, const vertex_t* vertices, unsigned num_vertices, const unsigned* indices,
              unsigned num_indices);

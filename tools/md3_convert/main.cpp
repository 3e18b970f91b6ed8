// Makes the engine's model files from the content: run from the project root after the content
// archives are linked into media/ and listed in media/pk3list.txt.
#include <cstdio>
#include <cstring>

#include "convert.h"
#include "files/archives.h"

// The first argument is either --version or the path of the archive list; without one the default
// list is used. The exit code is 1 when no archive is listed or a slot fails.
int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--version") == 0) {
        printf("%s\n", md3_convert_version);
        return 0;
    }
    const char* list = argc > 1 ? argv[1] : "media/pk3list.txt";
    Archives archives;
    archives.load_list(list);
    if (archives.count == 0) {
        fprintf(stderr, "md3_convert: no archives listed in %s\n", list);
        return 1;
    }
    archives.drop_unreadable();
    // One finder serves the whole run, so the shader scripts are parsed at most once.
    TextureFinder textures(archives);
    int converted = 0, generated = 0, failed = 0;
    for (size_t k = 0; k < num_model_sources; k++) {
        const model_source_t& s = model_sources[k];
        convert_report_t r;
        if (!convert_model(archives, textures, s, r)) {
            // A failed slot does not stop the others; it shows in the totals and the exit code.
            failed++;
            continue;
        }
        if (r.generated) {
            generated++;
            printf("%-48s generated %s%s%s (%d vertices)\n", s.base, s.origin == ORIGIN_SHAPE ? s.source : "box",
                   r.note.empty() ? "" : ", content model unusable: ", r.note.c_str(), r.vertices);
        } else {
            converted++;
            printf("%-48s <- %s (%d vertices, %d triangles, texture %s)\n", s.base, s.source, r.vertices,
                   r.triangles, r.texture.c_str());
        }
    }
    printf("md3_convert: %d converted, %d generated, %d failed\n", converted, generated, failed);
    return failed ? 1 : 0;
}

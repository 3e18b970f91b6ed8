// A fresh working directory per test with its own media/, so tests never touch each other's files
// or the source tree's content links.
#pragma once

#include <string>

struct ScratchMedia {
    std::string dir;       // the scratch directory, the working directory while this lives
    std::string previous;  // the working directory before

    // Makes build/scratch/<test suite>.<test name>/ with an empty media/ and enters it.
    ScratchMedia();
    ~ScratchMedia();

    // Links a file or directory of the source tree's media/ into this media/ under the same name;
    // into a directory already made here, its entries that are not there yet. Returns false when
    // the source does not exist.
    bool link(const std::string& name);
    // Links every content archive of media/pk3list.txt and writes that list here too.
    bool link_content();
    // Writes a file below the scratch directory (e.g. "media/config.cfg").
    bool write(const std::string& path, const std::string& text);
    // The source tree's media/ directory (absolute).
    static std::string source_media();
    // True when the OpenArena content is laid out in the source tree's media/.
    static bool content_available();
};

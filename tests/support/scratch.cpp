/*
 * Gives each test a private directory and makes it the process's working directory, so relative
 * paths such as media/... resolve inside it. The constructor enters it and the destructor goes
 * back and deletes it. In between, content is brought in as symlinks, while write() creates real
 * files. The working directory is shared by the whole process, so two live instances must be
 * nested.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string ScratchMedia::source_media() { return std::string(VARNOK_SOURCE_DIR) + "/media"; }

bool ScratchMedia::content_available() {
    return fs::exists(source_media() + "/pk3list.txt") && fs::exists(source_media() + "/pak0.pk3");
}

ScratchMedia::ScratchMedia() {
    previous = fs::current_path().string();
    std::string name = "unnamed";
    if (const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info()) {
        name = std::string(info->test_suite_name()) + "." + info->name();
        // Parameterised tests have slashes in their names: "Maps/Load.Runs/0" becomes
        // "Maps_Load.Runs_0", one directory level.
        for (char& c : name)
            if (c == '/') c = '_';
    }
    dir = std::string(VARNOK_BINARY_DIR) + "/scratch/" + name + "." + std::to_string(getpid());
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir + "/media");
    fs::current_path(dir);
}

ScratchMedia::~ScratchMedia() {
    std::error_code ec;
    // Leaves the directory before deleting it. remove_all deletes symlinks without following them,
    // so the linked content survives.
    fs::current_path(previous, ec);
    fs::remove_all(dir, ec);
}

bool ScratchMedia::link(const std::string& name) {
    std::string from = source_media() + "/" + name;
    if (!fs::exists(from)) return false;
    std::string to = dir + "/media/" + name;
    fs::create_directories(fs::path(to).parent_path());
    std::error_code ec;
    // A folder the test made here keeps its own files; the source's others are linked in beside
    // them, so that nothing written here reaches the source tree.
    if (fs::is_directory(to) && !fs::is_symlink(to) && fs::is_directory(from)) {
        bool ok = true;
        for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
            const std::string leaf = entry.path().filename().string();
            // exists() follows links and is false for a dangling one, hence the second test.
            // link() stands before ok so that one failure does not stop the remaining entries.
            if (!fs::exists(to + "/" + leaf) && !fs::is_symlink(to + "/" + leaf)) ok = link(name + "/" + leaf) && ok;
        }
        return ok && !ec;
    }
    // Clears an earlier link of that name, as create_symlink fails on an existing path.
    fs::remove(to, ec);
    fs::create_symlink(fs::canonical(from), to, ec);
    return !ec;
}

bool ScratchMedia::link_content() {
    std::ifstream list(source_media() + "/pk3list.txt");
    if (!list) return false;
    std::string line;
    bool ok = true;
    while (std::getline(list, line)) {
        if (line.size() < 35) continue;
        std::string path = line.substr(34);  // "media/NAME"
        // With "media/pak0.pk3" at column 34, substr(6) leaves "pak0.pk3", the name link()
        // expects.
        ok = link(path.substr(6)) && ok;
    }
    // The models the content set-up converted, when it has run: they are content too.
    for (const char* made : {"models", "terrain"})
        if (fs::exists(source_media() + "/" + made)) ok = link(made) && ok;
    return link("pk3list.txt") && ok;
}

bool ScratchMedia::write(const std::string& path, const std::string& text) {
    std::string full = dir + "/" + path;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream out(full, std::ios::binary);
    out << text;
    return bool(out);
}

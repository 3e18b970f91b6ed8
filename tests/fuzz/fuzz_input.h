// Helpers of the fuzz targets: byte patches on a valid base file, and inputs handed as files to
// the readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// An input starting with a zero byte is a list of patches (two offset bytes, little-endian, and a
// value) on the base file, so the fuzzer starts from a file the reader takes; any other input is
// the whole file.
inline std::string patched(const std::string& base, const uint8_t* data, size_t size) {
    if (size == 0 || data[0] != 0 || base.empty()) return std::string(reinterpret_cast<const char*>(data), size);
    std::string image = base;
    for (size_t i = 1; i + 2 < size; i += 3) image[(data[i] | data[i + 1] << 8) % image.size()] = char(data[i + 2]);
    return image;
}

// A directory of this process's own, removed with the files written into it at exit.
struct FuzzDir {
    std::string path;
    std::vector<std::string> files;

    FuzzDir() {
        const char* tmp = getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/varnok-fuzz-XXXXXX";
        if (!mkdtemp(&path[0])) __builtin_trap();
    }
    ~FuzzDir() {
        for (const std::string& f : files) unlink(f.c_str());
        rmdir(path.c_str());
    }
};

// Writes the bytes to `name` in the process's fuzz directory; returns the file's path.
inline std::string fuzz_file(const std::string& name, const std::string& bytes) {
    static FuzzDir dir;
    std::string file = dir.path + "/" + name;
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) __builtin_trap();
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0 || !ok) __builtin_trap();
    bool known = false;
    for (const std::string& k : dir.files) known = known || k == file;
    if (!known) dir.files.push_back(file);
    return file;
}

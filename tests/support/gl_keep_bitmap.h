// A picture read back from a gl test (RGBA, rows from the bottom) kept as a bitmap under
// build/artifacts/DIR/NAME.bmp for whoever looks at the run; an older file of that name goes first.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/bitmap.h"

inline void keep_bitmap(const std::vector<unsigned char>& rgba, int w, int h, const std::string& dir_name,
                        const std::string& name) {
    const std::string dir = std::string(VARNOK_BINARY_DIR) + "/artifacts/" + dir_name;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = dir + "/" + name + ".bmp";
    std::filesystem::remove(path, ec);
    std::vector<int> bgra(rgba.size() / 4);
    for (size_t i = 0; i < bgra.size(); i++) bgra[i] = rgba[i * 4 + 2] | rgba[i * 4 + 1] << 8 | rgba[i * 4] << 16;
    EXPECT_TRUE(write_bitmap(path.c_str(), w, h, bgra.data())) << path;
}

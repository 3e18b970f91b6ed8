// The file OpenAL-soft's wave backend mixes into, for a test program that listens: chosen as the
// program's output before the first test (and so before the first OpenAL call), read back after a
// test has closed the device, and removed with its settings file when the program ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/openal_backend.h"
#include "sound/wave.h"

class WaveOutputFile : public ::testing::Environment {
public:
    const std::string path;
    const int rate;
    bool chosen = false;

    // build/scratch/<stem>.<pid>.wav at `rate` frames a second.
    WaveOutputFile(const std::string& stem, int rate_in)
        : path(scratch_dir() + "/" + stem + "." + std::to_string(getpid()) + ".wav"), rate(rate_in) {}

    void SetUp() override { chosen = use_openal_wave_backend(path, rate); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + ".conf", ec);
    }

    // The 16-bit stereo samples the device wrote, left and right interleaved; empty when there is
    // no file (a format other than the one asked for fails the test).
    std::vector<int16_t> samples() const {
        std::vector<int16_t> out;
        int size = 0;
        char* file = get_file(path.c_str(), &size);
        if (!file || size < 12) {
            delete[] file;
            return out;
        }
        int fmt_size = 0, data_size = 0;
        char* fmt = find_chunk(file + 12, "fmt ", &fmt_size, file + size);
        char* data = find_chunk(file + 12, "data", &data_size, file + size);
        if (fmt && data && fmt_size >= 16) {
            wave_format_t* f = (wave_format_t*)fmt;
            EXPECT_EQ(f->channels, 2);
            EXPECT_EQ(f->bits_per_sample, 16);
            EXPECT_EQ(f->sample_rate, (uint32_t)rate);
            long long bytes = std::min<long long>(data_size, file + size - data);
            const unsigned char* u = (const unsigned char*)data;
            for (long long i = 0; i + 1 < bytes - bytes % 4; i += 2) out.push_back((int16_t)(u[i] | u[i + 1] << 8));
        }
        delete[] file;
        return out;
    }

private:
    static std::string scratch_dir() {
        std::string dir = std::string(VARNOK_BINARY_DIR) + "/scratch";
        std::filesystem::create_directories(dir);
        return dir;
    }
};

// Chooses OpenAL-soft's output for a test program. OpenAL-soft reads its settings once, at the
// first call of the process, so a program calls one of these from a static initialiser.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The null backend: a working device and context that play into nothing.
inline bool use_openal_null_backend() {
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    return true;
}

// The wave-file backend: everything mixed goes into `wav_path` (16-bit stereo at `rate`), which
// is complete once the device is closed. The settings file is written beside it.
inline bool use_openal_wave_backend(const std::string& wav_path, int rate) {
    std::string conf = wav_path + ".conf";
    FILE* f = fopen(conf.c_str(), "w");
    if (!f) return false;
    fprintf(f, "[general]\nchannels = stereo\nsample-type = int16\nfrequency = %d\nhrtf = false\n"
               "stereo-mode = speakers\n[wave]\nfile = %s\n", rate, wav_path.c_str());
    fclose(f);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    return true;
}

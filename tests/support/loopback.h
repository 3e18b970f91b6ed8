// Tests talk to this machine only: every address a test gives a socket goes through loopback(),
// which stops the test program at once for anything but 127.0.0.1.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline const char* loopback(const char* address) {
    static const char host[] = "127.0.0.1";
    const size_t n = sizeof(host) - 1;
    if (!address || strncmp(address, host, n) != 0 || (address[n] != '\0' && address[n] != ':')) {
        fprintf(stderr, "test refused a non-loopback address: %s\n", address ? address : "(null)");
        abort();
    }
    return address;
}

// Open descriptors of this process, from /proc/self/fd (the directory's own one included).
inline int open_descriptors() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

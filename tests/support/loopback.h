// Tests talk to this machine only: every address a test gives a socket goes through loopback(),
// which stops the test program at once for anything but 127.0.0.1.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "net/udp_socket.h"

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

// recvfrom polls without waiting: loopback delivery is quick but not instant, so look again every
// 2 ms for up to `wait_ms`. The bytes received, or 0 when nothing came; the sender goes to `from`
// when one is given.
inline int poll_from(Socket& s, void* buffer, int size, char* from = nullptr, int from_size = 0, int wait_ms = 2000) {
    char sender[64];
    if (!from) from = sender, from_size = sizeof(sender);
    for (int waited = 0; waited <= wait_ms; waited += 2) {
        int n = s.recvfrom((char*)buffer, size, from, from_size);
        if (n > 0) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// The socket's system calls on Linux. Waits use poll, which has no descriptor-number limit.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "net/udp_socket.h"

namespace {

sockaddr_in to_sockaddr(const net_address_t& a) {
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl((uint32_t)a.octet[0] << 24 | (uint32_t)a.octet[1] << 16 | (uint32_t)a.octet[2] << 8 |
                              (uint32_t)a.octet[3]);
    return s;
}

net_address_t from_sockaddr(const sockaddr_in& s) {
    uint32_t h = ntohl(s.sin_addr.s_addr);
    net_address_t a = {{(uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h}, ntohs(s.sin_port)};
    return a;
}

void buffer_size(int fd, int option, const char* name) {
    int value = 0;
    socklen_t len = sizeof(value);
    getsockopt(fd, SOL_SOCKET, option, &value, &len);
    printf("%s = %d\n", name, value);
    value = Socket::buffer_size;
    printf("Setting %s to %d\n", name, value);
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
    len = sizeof(value);
    getsockopt(fd, SOL_SOCKET, option, &value, &len);
    printf("%s = %d\n", name, value);
}

// A fresh non-blocking descriptor in place of any old one; false after a message.
bool create(Socket& s) {
    s.closesock();
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        debugf("socket error\n");
        return false;
    }
    buffer_size(fd, SO_SNDBUF, "SO_SNDBUF");
    buffer_size(fd, SO_RCVBUF, "SO_RCVBUF");
    s.fd = fd;
    return true;
}

// One datagram; the bytes stored, with truncation noted, or -1.
long receive(Socket& s, char* buffer, int size, sockaddr_in* from) {
    if (s.fd < 0 || !buffer || size <= 0) return -1;
    socklen_t len = sizeof(sockaddr_in);
    ssize_t n = recvfrom((int)s.fd, buffer, (size_t)size, MSG_TRUNC, (sockaddr*)from, from ? &len : nullptr);
    if (n < 0) return -1;
    s.truncated = n > size;
    return n > size ? size : (long)n;
}

bool wait_readable(const Socket& s, int milliseconds) {
    if (s.fd < 0) return false;
    pollfd p = {(int)s.fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, milliseconds);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}

}  // namespace

int Socket::bind(const char* host, int port) {
    net_address_t a = {};
    if ((host && !parse_host(host, strlen(host), a.octet)) || port < 0 || port > 65535) {
        debugf("bind error: invalid address %s:%d\n", host ? host : "", port);
        return -1;
    }
    a.port = (uint16_t)port;
    if (!create(*this)) return -1;
    sockaddr_in sa = to_sockaddr(a);
    if (::bind((int)fd, (sockaddr*)&sa, sizeof(sa)) < 0) {
        debugf("bind error\n");
        closesock();
        return -1;
    }
    socklen_t len = sizeof(sa);
    if (getsockname((int)fd, (sockaddr*)&sa, &len) == 0) a = from_sockaddr(sa);
    address = a;
    printf("bound on: %u.%u.%u.%u:%u\n", a.octet[0], a.octet[1], a.octet[2], a.octet[3], a.port);
    return 0;
}

int Socket::connect(const char* host, int port) {
    net_address_t a = {};
    if (!host || !parse_host(host, strlen(host), a.octet) || port <= 0 || port > 65535) {
        debugf("inet_pton invalid server\n");
        return -1;
    }
    a.port = (uint16_t)port;
    if (!create(*this)) return -1;
    sockaddr_in sa = to_sockaddr(a);
    if (::connect((int)fd, (sockaddr*)&sa, sizeof(sa)) < 0) {
        debugf("connect error\n");
        closesock();
        return -1;
    }
    address = a;
    return 0;
}

long Socket::send(const char* buffer, int length) {
    if (fd < 0 || !buffer || length < 0) return -1;
    return (long)::send((int)fd, buffer, (size_t)length, 0);
}

long Socket::recv(char* buffer, int size) { return receive(*this, buffer, size, nullptr); }

int Socket::recv(char* buffer, int size, int seconds) {
    if (seconds < 0) seconds = 0;
    if (!wait_readable(*this, seconds > 2000000 ? 2000000000 : seconds * 1000)) return 0;
    long n = receive(*this, buffer, size, nullptr);
    return n > 0 ? (int)n : 0;
}

int Socket::recvfrom(char* buffer, int size, char* from, int from_size) {
    if (!wait_readable(*this, 0)) return 0;
    sockaddr_in sa = {};
    long n = receive(*this, buffer, size, &sa);
    if (n < 0) return 0;
    if (from && from_size > 0) format_address(from_sockaddr(sa), from, (size_t)from_size);
    return (int)n;
}

long Socket::sendto(const char* buffer, int length, const char* to) {
    net_address_t a;
    if (strtoaddr(to, a) < 0 || fd < 0 || !buffer || length < 0) return -1;
    sockaddr_in sa = to_sockaddr(a);
    return (long)::sendto((int)fd, buffer, (size_t)length, 0, (sockaddr*)&sa, sizeof(sa));
}

void Socket::closesock() {
    if (fd >= 0) close((int)fd);
    fd = -1;
}

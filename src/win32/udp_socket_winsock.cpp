// The socket's system calls on Windows (Winsock 2). The shell starts Winsock; the first socket
// starts it too, so a socket works before the shell or without it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "net/udp_socket.h"

namespace {

bool winsock_started() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

sockaddr_in to_sockaddr(const net_address_t& a) {
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl((u_long)a.octet[0] << 24 | (u_long)a.octet[1] << 16 | (u_long)a.octet[2] << 8 |
                              (u_long)a.octet[3]);
    return s;
}

net_address_t from_sockaddr(const sockaddr_in& s) {
    u_long h = ntohl(s.sin_addr.s_addr);
    net_address_t a = {{(uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h}, ntohs(s.sin_port)};
    return a;
}

void buffer_size(SOCKET fd, int option, const char* name) {
    int value = 0;
    int len = sizeof(value);
    getsockopt(fd, SOL_SOCKET, option, (char*)&value, &len);
    printf("%s = %d\n", name, value);
    value = Socket::buffer_size;
    printf("Setting %s to %d\n", name, value);
    setsockopt(fd, SOL_SOCKET, option, (const char*)&value, sizeof(value));
    len = sizeof(value);
    getsockopt(fd, SOL_SOCKET, option, (char*)&value, &len);
    printf("%s = %d\n", name, value);
}

bool create(Socket& s) {
    s.closesock();
    SOCKET fd = winsock_started() ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
    if (fd == INVALID_SOCKET) {
        debugf("socket error\n");
        return false;
    }
    buffer_size(fd, SO_SNDBUF, "SO_SNDBUF");
    buffer_size(fd, SO_RCVBUF, "SO_RCVBUF");
    u_long nonblocking = 1;
    ioctlsocket(fd, FIONBIO, &nonblocking);
    s.fd = (intptr_t)fd;
    return true;
}

// A datagram longer than the buffer is reported as an error whose buffer is filled: it is kept,
// cut, and noted.
long receive(Socket& s, char* buffer, int size, sockaddr_in* from) {
    if (s.fd < 0 || !buffer || size <= 0) return -1;
    int len = sizeof(sockaddr_in);
    int n = ::recvfrom((SOCKET)s.fd, buffer, size, 0, (sockaddr*)from, from ? &len : nullptr);
    s.truncated = false;
    if (n == SOCKET_ERROR) {
        if (WSAGetLastError() != WSAEMSGSIZE) return -1;
        s.truncated = true;
        return size;
    }
    return n;
}

bool wait_readable(const Socket& s, long seconds) {
    if (s.fd < 0) return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET((SOCKET)s.fd, &set);
    timeval tv = {seconds, 0};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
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
    if (::bind((SOCKET)fd, (sockaddr*)&sa, sizeof(sa)) == SOCKET_ERROR) {
        debugf("bind error\n");
        closesock();
        return -1;
    }
    int len = sizeof(sa);
    if (getsockname((SOCKET)fd, (sockaddr*)&sa, &len) == 0) a = from_sockaddr(sa);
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
    if (::connect((SOCKET)fd, (sockaddr*)&sa, sizeof(sa)) == SOCKET_ERROR) {
        debugf("connect error\n");
        closesock();
        return -1;
    }
    address = a;
    return 0;
}

long Socket::send(const char* buffer, int length) {
    if (fd < 0 || !buffer || length < 0) return -1;
    return ::send((SOCKET)fd, buffer, length, 0);
}

long Socket::recv(char* buffer, int size) { return receive(*this, buffer, size, nullptr); }

int Socket::recv(char* buffer, int size, int seconds) {
    if (!wait_readable(*this, seconds < 0 ? 0 : seconds)) return 0;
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
    return ::sendto((SOCKET)fd, buffer, length, 0, (sockaddr*)&sa, sizeof(sa));
}

void Socket::closesock() {
    if (fd >= 0) closesocket((SOCKET)fd);
    fd = -1;
}

// The socket's system calls on Linux. Waits use poll, which has no descriptor-number limit.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/udp_platform.h"

namespace {

// The address and port are in host order in net_address_t and in network order in sockaddr_in;
// port 258 (0x0102) is stored as bytes 01 02.
sockaddr_in to_sockaddr(const net_address_t& a) {
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl(address_word(a));
    return s;
}

net_address_t from_sockaddr(const sockaddr_in& s) { return address_from_word(ntohl(s.sin_addr.s_addr), ntohs(s.sin_port)); }

int option_of(udp_buffer_t which) { return which == UDP_SEND_BUFFER ? SO_SNDBUF : SO_RCVBUF; }

}  // namespace

// Non-blocking, so a receive with nothing waiting returns -1 at once; udp_wait_readable does the
// waiting. Also -1 when no socket can be made.
intptr_t udp_open() { return socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

// Returns 0 if the query fails. Linux doubles the size it is given, so a granted request for 65536
// reads back as 131072.
int udp_get_buffer(intptr_t fd, udp_buffer_t which) {
    int value = 0;
    socklen_t len = sizeof(value);
    getsockopt((int)fd, SOL_SOCKET, option_of(which), &value, &len);
    return value;
}

void udp_set_buffer(intptr_t fd, udp_buffer_t which, int value) {
    setsockopt((int)fd, SOL_SOCKET, option_of(which), &value, sizeof(value));
}

bool udp_bind(intptr_t fd, const net_address_t& a) {
    sockaddr_in sa = to_sockaddr(a);
    return ::bind((int)fd, (sockaddr*)&sa, sizeof(sa)) == 0;
}

// After a bind to port 0 this tells which port the system chose; out is written only on success.
bool udp_local_address(intptr_t fd, net_address_t& out) {
    sockaddr_in sa = {};
    socklen_t len = sizeof(sa);
    if (getsockname((int)fd, (sockaddr*)&sa, &len) != 0) return false;
    out = from_sockaddr(sa);
    return true;
}

// Sends nothing: it fixes the peer, which udp_send relies on, and the kernel then drops datagrams
// from other addresses.
bool udp_connect(intptr_t fd, const net_address_t& a) {
    sockaddr_in sa = to_sockaddr(a);
    return ::connect((int)fd, (sockaddr*)&sa, sizeof(sa)) == 0;
}

long udp_send(intptr_t fd, const char* buffer, int length) { return (long)::send((int)fd, buffer, (size_t)length, 0); }

long udp_sendto(intptr_t fd, const char* buffer, int length, const net_address_t& to) {
    sockaddr_in sa = to_sockaddr(to);
    return (long)::sendto((int)fd, buffer, (size_t)length, 0, (sockaddr*)&sa, sizeof(sa));
}

// MSG_TRUNC makes the call report the datagram's whole length, so a cut one is seen.
long udp_recv(intptr_t fd, char* buffer, int size, bool& truncated, net_address_t* from) {
    sockaddr_in sa = {};
    socklen_t len = sizeof(sa);
    ssize_t n = recvfrom((int)fd, buffer, (size_t)size, MSG_TRUNC, from ? (sockaddr*)&sa : nullptr, from ? &len : nullptr);
    if (n < 0) return -1;
    if (from) *from = from_sockaddr(sa);
    // With size 1000, a 1200-byte datagram gives n = 1200: truncated is true and 1000 is returned,
    // the bytes really in buffer.
    truncated = n > size;
    return n > size ? size : (long)n;
}

bool udp_wait_readable(intptr_t fd, int milliseconds) {
    pollfd p = {(int)fd, POLLIN, 0};
    int r;
    // A signal can interrupt poll; each retry waits the full time again.
    do r = poll(&p, 1, milliseconds);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & POLLIN);
}

void udp_close(intptr_t fd) { close((int)fd); }

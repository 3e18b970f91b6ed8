// The socket's system calls on Windows (Winsock 2). The shell starts Winsock; the first socket
// starts it too, so a socket works before the shell or without it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/udp_platform.h"

namespace {

// The function-local static runs WSAStartup on the first call only, and its result is kept. After
// a failure every later call returns false without trying again.
bool winsock_started() {
    static bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Winsock wants the port and address in network byte order, so both are swapped here and swapped
// back in from_sockaddr. Port 80 (0x0050) is stored as the bytes 00 50.
sockaddr_in to_sockaddr(const net_address_t& a) {
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    s.sin_addr.s_addr = htonl((u_long)address_word(a));
    return s;
}

net_address_t from_sockaddr(const sockaddr_in& s) {
    return address_from_word((uint32_t)ntohl(s.sin_addr.s_addr), ntohs(s.sin_port));
}

int option_of(udp_buffer_t which) { return which == UDP_SEND_BUFFER ? SO_SNDBUF : SO_RCVBUF; }

}  // namespace

intptr_t udp_open() {
    SOCKET fd = winsock_started() ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : INVALID_SOCKET;
    if (fd == INVALID_SOCKET) return -1;
    u_long nonblocking = 1;
    // Non-blocking mode makes udp_recv return -1 at once when nothing is queued; waiting is left
    // to udp_wait_readable.
    ioctlsocket(fd, FIONBIO, &nonblocking);
    return (intptr_t)fd;
}

int udp_get_buffer(intptr_t fd, udp_buffer_t which) {
    // Stays 0 when getsockopt fails, so 0 is the caller's only sign of an error.
    int value = 0;
    int len = sizeof(value);
    getsockopt((SOCKET)fd, SOL_SOCKET, option_of(which), (char*)&value, &len);
    return value;
}

void udp_set_buffer(intptr_t fd, udp_buffer_t which, int value) {
    setsockopt((SOCKET)fd, SOL_SOCKET, option_of(which), (const char*)&value, sizeof(value));
}

bool udp_bind(intptr_t fd, const net_address_t& a) {
    sockaddr_in sa = to_sockaddr(a);
    return ::bind((SOCKET)fd, (sockaddr*)&sa, sizeof(sa)) != SOCKET_ERROR;
}

bool udp_local_address(intptr_t fd, net_address_t& out) {
    sockaddr_in sa = {};
    int len = sizeof(sa);
    // On failure out keeps its former value.
    if (getsockname((SOCKET)fd, (sockaddr*)&sa, &len) != 0) return false;
    out = from_sockaddr(sa);
    return true;
}

bool udp_connect(intptr_t fd, const net_address_t& a) {
    sockaddr_in sa = to_sockaddr(a);
    return ::connect((SOCKET)fd, (sockaddr*)&sa, sizeof(sa)) != SOCKET_ERROR;
}

// There is no destination argument, so the socket must have been given its peer by udp_connect
// first.
long udp_send(intptr_t fd, const char* buffer, int length) { return ::send((SOCKET)fd, buffer, length, 0); }

long udp_sendto(intptr_t fd, const char* buffer, int length, const net_address_t& to) {
    sockaddr_in sa = to_sockaddr(to);
    return ::sendto((SOCKET)fd, buffer, length, 0, (sockaddr*)&sa, sizeof(sa));
}

// A datagram longer than the buffer is reported as an error whose buffer is filled: it is kept,
// cut, and noted.
long udp_recv(intptr_t fd, char* buffer, int size, bool& truncated, net_address_t* from) {
    sockaddr_in sa = {};
    int len = sizeof(sa);
    int n = ::recvfrom((SOCKET)fd, buffer, size, 0, from ? (sockaddr*)&sa : nullptr, from ? &len : nullptr);
    truncated = false;
    if (n == SOCKET_ERROR) {
        // An empty queue also ends here with -1, and from is then left unwritten.
        if (WSAGetLastError() != WSAEMSGSIZE) return -1;
        truncated = true;
        n = size;
    }
    if (from) *from = from_sockaddr(sa);
    return n;
}

bool udp_wait_readable(intptr_t fd, int milliseconds) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET((SOCKET)fd, &set);
    // timeval splits the wait into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval tv = {milliseconds / 1000, (milliseconds % 1000) * 1000};
    // Winsock ignores the first argument. A timeout gives 0 and an error a negative value, so both
    // read as not readable.
    return select(0, &set, nullptr, nullptr, &tv) > 0;
}

void udp_close(intptr_t fd) { closesocket((SOCKET)fd); }

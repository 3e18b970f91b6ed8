// The one datagram endpoint of the program: a non-blocking IPv4 UDP descriptor with fixed buffer
// sizes, and the text addresses ("a.b.c.d:port") the protocol uses everywhere.
//
// Address handling is here; the system calls have one body per platform (src/x11 for Linux,
// src/win32 for Winsock).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// An IPv4 address and port, in host order.
struct net_address_t {
    uint8_t octet[4];
    uint16_t port;
};

// The same machine (the four octets), and the same machine and port.
inline bool same_host(const net_address_t& a, const net_address_t& b) {
    return a.octet[0] == b.octet[0] && a.octet[1] == b.octet[1] && a.octet[2] == b.octet[2] && a.octet[3] == b.octet[3];
}
inline bool same_address(const net_address_t& a, const net_address_t& b) { return same_host(a, b) && a.port == b.port; }

// A strict dotted quad: four decimal octets of 0 to 255 (one to three digits each), nothing else.
bool parse_host(const char* text, size_t length, uint8_t octet[4]);
// "a.b.c.d:port" with a port of 1 to 65535; nothing may follow. False for anything else.
bool parse_address(const char* text, net_address_t& out);
// "a.b.c.d:port", cut to the size given and always terminated.
void format_address(const net_address_t& address, char* out, size_t size);

class Socket {
public:
    static constexpr int buffer_size = 65507;  // the largest UDP payload over IPv4

    net_address_t address = {};  // filled by bind or connect
    intptr_t fd = -1;            // -1 while closed
    bool truncated = false;      // the last datagram received was longer than the buffer

    Socket() = default;
    // A socket is closed with its owner.
    ~Socket() { closesock(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Server side: binds to the dotted quad (any address for null) and port (0 lets the system
    // choose; `address` then holds the port it chose). Any descriptor held before is closed first,
    // and a failed bind closes the new one. 0 on success, -1 after a message.
    int bind(const char* host, int port);
    // Client side: connects the datagram socket to host:port (port 1 to 65535) so that send and
    // recv work. The old descriptor is closed first. 0 or -1 after a message.
    int connect(const char* host, int port);
    // The connected peer: bytes sent, or -1.
    long send(const char* buffer, int length);
    // One waiting datagram into buffer: the bytes stored (at most size; a longer datagram is cut
    // and marks `truncated`), or -1 when none waits.
    long recv(char* buffer, int size);
    // Waits up to `seconds` whole seconds for a datagram, then receives it; 0 when none came.
    int recv(char* buffer, int size, int seconds);
    // Polls without waiting; 0 when nothing waits, else the bytes stored, with the sender written
    // as "a.b.c.d:port" (cut to from_size, terminated).
    int recvfrom(char* buffer, int size, char* from, int from_size);
    // One datagram to a text address; -1 after a message when the address is refused.
    long sendto(const char* buffer, int length, const char* to);
    // parse_address with the message "strtoaddr() invalid address %s"; 0 or -1.
    static int strtoaddr(const char* text, net_address_t& out);
    void closesock();
    bool is_open() const { return fd >= 0; }
};

// Polls the socket for one datagram until `deadline`, calling pump (when given) and sleeping 2 ms
// between polls: the bytes stored, with the sender as for recvfrom, or 0 once the deadline passed.
int receive_until(Socket& socket, char* buffer, int size, char* from, int from_size,
                  std::chrono::steady_clock::time_point deadline, void (*pump)(void* data) = nullptr,
                  void* pump_data = nullptr);

// Text addresses, parsed strictly so that a bad octet or port is an error rather than a broadcast
// address or port 0 that a lenient conversion would give; and the socket's operations over the
// platform's system calls (net/udp_platform.h).
#include "net/udp_socket.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/common.h"
#include "net/udp_platform.h"

// Digits from text[*pos] up to `end`, at most max_digits of them, as a value no larger than max.
static bool parse_number(const char* text, size_t end, size_t& pos, int max_digits, long max, long& value) {
    // start stays at the first digit, so pos - start is the number of digits read so far.
    size_t start = pos;
    value = 0;
    while (pos < end && text[pos] >= '0' && text[pos] <= '9') {
        // The limit is tested before another digit is added, so value stays below 1000 for an
        // octet and below 100000 for a port and cannot overflow a long. With max_digits 3, "0255"
        // fails at its fourth digit although its value would fit.
        if ((int)(pos - start) == max_digits) return false;
        value = value * 10 + (text[pos] - '0');
        pos++;
    }
    // No digits at all is a failure, so "1..2.3" is refused at its second octet. Leading zeros
    // within the digit limit pass and are read as decimal: "010" is 10. What follows the digits is
    // left for the caller to check through pos.
    return pos > start && value <= max;
}

// Octets are stored as they are parsed, so a failure can leave the array partly written: "1.2.x.4"
// has already set the first two.
bool parse_host(const char* text, size_t length, uint8_t octet[4]) {
    if (!text) return false;
    size_t pos = 0;
    for (int k = 0; k < 4; k++) {
        if (k > 0) {
            if (pos >= length || text[pos] != '.') return false;
            pos++;
        }
        long v;
        if (!parse_number(text, length, pos, 3, 255, v)) return false;
        octet[k] = (uint8_t)v;
    }
    // Anything left over, such as a space or a fifth octet, makes the text invalid.
    return pos == length;
}

bool parse_address(const char* text, net_address_t& out) {
    out = net_address_t{};
    if (!text) return false;
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    net_address_t a = {};
    if (!parse_host(text, (size_t)(colon - text), a.octet)) return false;
    size_t len = strlen(colon + 1);
    size_t pos = 0;
    long port;
    if (!parse_number(colon + 1, len, pos, 5, 65535, port) || pos != len || port == 0) return false;
    a.port = (uint16_t)port;
    out = a;
    return true;
}

void format_address(const net_address_t& a, char* out, size_t size) {
    if (!out || size == 0) return;
    snprintf(out, size, "%u.%u.%u.%u:%u", a.octet[0], a.octet[1], a.octet[2], a.octet[3], a.port);
}

int Socket::strtoaddr(const char* text, net_address_t& out) {
    if (parse_address(text, out)) return 0;
    debugf("strtoaddr() invalid address %s\n", text ? text : "(null)");
    return -1;
}

uint32_t address_word(const net_address_t& a) {
    return (uint32_t)a.octet[0] << 24 | (uint32_t)a.octet[1] << 16 | (uint32_t)a.octet[2] << 8 | (uint32_t)a.octet[3];
}

net_address_t address_from_word(uint32_t h, uint16_t port) {
    net_address_t a = {{(uint8_t)(h >> 24), (uint8_t)(h >> 16), (uint8_t)(h >> 8), (uint8_t)h}, port};
    return a;
}

namespace {

void buffer_size(intptr_t fd, udp_buffer_t which, const char* name) {
    // The size is printed before and after the request, because the system may grant a different
    // size from the one asked for.
    printf("%s = %d\n", name, udp_get_buffer(fd, which));
    const int value = Socket::buffer_size;
    printf("Setting %s to %d\n", name, value);
    udp_set_buffer(fd, which, value);
    printf("%s = %d\n", name, udp_get_buffer(fd, which));
}

// A fresh non-blocking descriptor in place of any old one, bound or connected to `a` by `attach`;
// false after a message (`failure` when the attach fails, which closes the new descriptor).
bool create(Socket& s, bool (*attach)(intptr_t fd, const net_address_t& a), const net_address_t& a,
            const char* failure) {
    // The old descriptor goes first, so a failure further down leaves the socket closed, not on
    // its former address.
    s.closesock();
    intptr_t fd = udp_open();
    if (fd < 0) {
        debugf("socket error\n");
        return false;
    }
    buffer_size(fd, UDP_SEND_BUFFER, "SO_SNDBUF");
    buffer_size(fd, UDP_RECEIVE_BUFFER, "SO_RCVBUF");
    // The descriptor is stored before the attach so that closesock can find and close it when the
    // attach fails.
    s.fd = fd;
    if (attach(fd, a)) return true;
    debugf("%s\n", failure);
    s.closesock();
    return false;
}

// One datagram; the bytes stored, with truncation noted, or -1.
long receive(Socket& s, char* buffer, int size, net_address_t* from) {
    // These early returns leave truncated as the previous receive set it.
    if (s.fd < 0 || !buffer || size <= 0) return -1;
    return udp_recv(s.fd, buffer, size, s.truncated, from);
}

bool wait_readable(const Socket& s, int milliseconds) { return s.fd >= 0 && udp_wait_readable(s.fd, milliseconds); }

}  // namespace

int Socket::bind(const char* host, int port) {
    net_address_t a = {};
    // The arguments are checked before create runs, so a refused address or port leaves the
    // present descriptor open. The range test must come before the cast below, which would turn
    // 65536 into port 0. A null host keeps the zeroed octets, 0.0.0.0.
    if ((host && !parse_host(host, strlen(host), a.octet)) || port < 0 || port > 65535) {
        debugf("bind error: invalid address %s:%d\n", host ? host : "", port);
        return -1;
    }
    a.port = (uint16_t)port;
    if (!create(*this, udp_bind, a, "bind error")) return -1;
    net_address_t bound;
    // After a bind to port 0, only the system knows the port it picked. If the query fails, the
    // requested address is kept.
    if (udp_local_address(fd, bound)) a = bound;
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
    if (!create(*this, udp_connect, a, "connect error")) return -1;
    address = a;
    return 0;
}

long Socket::send(const char* buffer, int length) {
    if (fd < 0 || !buffer || length < 0) return -1;
    return udp_send(fd, buffer, length);
}

long Socket::recv(char* buffer, int size) { return receive(*this, buffer, size, nullptr); }

// A timeout, a failed receive and an empty datagram all come back as 0 here, unlike the overload
// without a wait, which returns -1 on failure.
int Socket::recv(char* buffer, int size, int seconds) {
    if (seconds < 0) seconds = 0;
    // Clamped so the milliseconds fit an int.
    if (!wait_readable(*this, seconds > 2000000 ? 2000000000 : seconds * 1000)) return 0;
    long n = receive(*this, buffer, size, nullptr);
    return n > 0 ? (int)n : 0;
}

int Socket::recvfrom(char* buffer, int size, char* from, int from_size) {
    if (!wait_readable(*this, 0)) return 0;
    net_address_t sender = {};
    long n = receive(*this, buffer, size, &sender);
    if (n < 0) return 0;
    // An empty datagram also returns 0, but its sender has been written; when nothing was
    // received, from is left untouched.
    if (from && from_size > 0) format_address(sender, from, (size_t)from_size);
    return (int)n;
}

long Socket::sendto(const char* buffer, int length, const char* to) {
    net_address_t a;
    // The address is parsed first, so a bad one is reported even on a closed socket.
    if (strtoaddr(to, a) < 0 || fd < 0 || !buffer || length < 0) return -1;
    return udp_sendto(fd, buffer, length, a);
}

void Socket::closesock() {
    if (fd >= 0) udp_close(fd);
    // Resetting fd makes a second call harmless, which create and the destructor rely on.
    fd = -1;
}

int receive_until(Socket& socket, char* buffer, int size, char* from, int from_size,
                  std::chrono::steady_clock::time_point deadline, void (*pump)(void* data), void* pump_data) {
    // A deadline already past returns 0 without a single poll.
    while (std::chrono::steady_clock::now() < deadline) {
        const int n = socket.recvfrom(buffer, size, from, from_size);
        // An empty datagram is consumed and counts as nothing received, so polling goes on.
        if (n > 0) return n;
        if (pump) pump(pump_data);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

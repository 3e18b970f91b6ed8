// The few system calls the socket is made of, one body per platform (src/x11 for Linux, src/win32
// for Winsock); everything above them, messages included, is shared in net/udp_socket.cpp.
// Descriptors are -1 when there is none; addresses are in host order.
#pragma once

#include <cstdint>

#include "net/udp_socket.h"

enum udp_buffer_t { UDP_SEND_BUFFER, UDP_RECEIVE_BUFFER };

// A fresh non-blocking IPv4 datagram descriptor, or -1.
intptr_t udp_open();
int udp_get_buffer(intptr_t fd, udp_buffer_t which);
void udp_set_buffer(intptr_t fd, udp_buffer_t which, int value);
bool udp_bind(intptr_t fd, const net_address_t& address);
bool udp_local_address(intptr_t fd, net_address_t& out);
bool udp_connect(intptr_t fd, const net_address_t& address);
long udp_send(intptr_t fd, const char* buffer, int length);
long udp_sendto(intptr_t fd, const char* buffer, int length, const net_address_t& to);
// One waiting datagram: the bytes stored (at most size, a longer one cut with `truncated` set),
// or -1 when none waits; the sender into *from when from is not null.
long udp_recv(intptr_t fd, char* buffer, int size, bool& truncated, net_address_t* from);
bool udp_wait_readable(intptr_t fd, int milliseconds);
void udp_close(intptr_t fd);

// The address as the 32-bit host-order word the system's structures hold, and back.
uint32_t address_word(const net_address_t& address);
net_address_t address_from_word(uint32_t word, uint16_t port);

/*
 * Sends one name question to the configured resolver from a temporary socket and returns the text
 * of the first readable answer from that address, or an empty string when a step fails or the wait
 * runs out.
 */
#include <chrono>
#include <cstring>

#include "engine/common.h"
#include "net/name_query.h"
#include "net/netcode.h"

std::string Netcode::name_query() {
    if (!name_query_on) return "";
    net_address_t to;
    if (Socket::strtoaddr(resolver, to) != 0) return "";
    uint8_t question[300];
    const size_t length = build_name_query(name_query_host, question, sizeof(question));
    if (length == 0) {
        debugf("name query: not a host name: %s\n", name_query_host);
        return "";
    }
    Socket s;
    if (s.bind(nullptr, 0) != 0) return "";
    if (s.sendto((const char*)question, (int)length, resolver) < 0) {
        debugf("dns request send failed\n");
        return "";
    }
    static uint8_t answer[NAME_ANSWER_SIZE];
    // Fixed once before the loop, so skipped datagrams do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(name_query_wait_ms);
    for (;;) {
        char from[64];
        memset(answer, 0, sizeof(answer));
        const int n = receive_until(s, (char*)answer, (int)sizeof(answer), from, (int)sizeof(from), deadline);
        if (n <= 0) return "";
        net_address_t sender;
        // A datagram from another sender is dropped before its content is looked at.
        if (!parse_address(from, sender) || !same_address(sender, to)) continue;
        std::string text;
        if (!read_name_answer(answer, (size_t)n, text)) continue;
        debugf("%s\n", text.c_str());
        return text;
    }
}

// The network layer's side of the master servers: the report a server sends after a map load and
// the query a client's server-list command makes.
#include <chrono>
#include <cstring>
#include <string>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "game/basegame.h"
#include "map/bsp_q3.h"
#include "net/net_host.h"
#include "sound/voice.h"
#include "game/basegame.h"
#include "net/master.h"
#include "net/netcode.h"

namespace {

// The index of the listed master that `from` is, or -1.
int listed_master(char* const* list, unsigned count, const char* from) {
    net_address_t sender;
    if (!parse_address(from, sender)) return -1;
    for (unsigned i = 0; i < count; i++) {
        net_address_t master;
        if (list[i] && parse_address(list[i], master) && same_address(master, sender)) return (int)i;
    }
    return -1;
}

// The record's text fields are cut on purpose.
void cut_copy(char* out, size_t size, const char* text) {
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace

int Netcode::report_master() {
    if (!server || master_count == 0) return 0;
    master_record_t r;
    r.type = MASTER_REPORT;
    r.server_id = qport;
    cut_copy(r.host, sizeof(r.host), sv_hostname);
    if (host) cut_copy(r.map, sizeof(r.map), host->net_map().map_name);
    // What a player deciding where to join needs: the clients there now and the room left.
    r.players = (int32_t)clients.size();
    r.max_players = sv_maxclients < max_clients ? sv_maxclients : max_clients;
    if (host && host->net_game()) {
        r.gametype = (int32_t)host->net_game()->gametype;
        r.fraglimit = host->net_game()->fraglimit;
        r.timelimit = host->net_game()->timelimit;
        r.capturelimit = host->net_game()->capturelimit;
    }
    uint8_t record[MASTER_RECORD_SIZE];
    write_master_record(r, record);
    int reached = 0;
    for (unsigned i = 0; i < master_count && i < (unsigned)max_master; i++) {
        if (!master_list[i]) continue;
        if (socket.sendto((const char*)record, (int)sizeof(record), master_list[i]) == (long)sizeof(record)) {
            debugf("sent master report to %s\n", master_list[i]);
            reached++;
        } else {
            debugf("Failed to send master report to %s\n", master_list[i]);
        }
    }
    return reached;
}

int Netcode::query_master() {
    if (master_count == 0) {
        debugf("No master servers are listed in media/sv_master.txt\n");
        return 0;
    }
    // A socket of its own, so the answers are not taken by the game's receive path.
    Socket query;
    if (query.bind(nullptr, 0) != 0) return 0;
    const uint8_t word[4] = {MASTER_QUERY, 0, 0, 0};
    unsigned asked = 0;
    bool answered[max_master] = {false};
    for (unsigned i = 0; i < master_count && i < (unsigned)max_master; i++) {
        if (!master_list[i]) continue;
        debugf("Sending request to master server %s\n", master_list[i]);
        if (query.sendto((const char*)word, (int)sizeof(word), master_list[i]) == (long)sizeof(word)) asked++;
        else answered[i] = true;  // nothing will come from it
    }
    int listed = 0;
    unsigned heard = 0;
    static uint8_t answer[MASTER_MAX_RECORDS * MASTER_RECORD_SIZE + 1];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(master_wait_ms);
    while (heard < asked) {
        char from[64];
        const int n = receive_until(query, (char*)answer, (int)sizeof(answer), from, (int)sizeof(from), deadline);
        if (n <= 0) break;
        const int master = listed_master(master_list, master_count, from);
        if (master < 0) {
            debugf("Ignored a master answer from %s: not a listed master\n", from);
            continue;
        }
        std::string lines;
        int entries = 0;
        if (query.truncated || read_master_reply(answer, (size_t)n, lines, entries) == MASTER_REPLY_IGNORED) {
            debugf("Ignored a malformed answer from master server %s\n", from);
        }
        // One row of the log at a time: the log cuts a single message at 510 characters.
        size_t at = 0;
        while (at < lines.size()) {
            size_t end = lines.find('\n', at);
            if (end == std::string::npos) end = lines.size();
            debugf("%s\n", lines.substr(at, end - at).c_str());
            at = end + 1;
        }
        listed += entries;
        if (!answered[master]) {
            answered[master] = true;
            heard++;
        }
    }
    query.closesock();
    return listed;
}

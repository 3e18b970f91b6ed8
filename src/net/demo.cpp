// Demos: every tick of a recording is a full state packet behind a small frame record, so a
// playback needs nothing from the ticks before it and reads exactly what the recorder wrote.
#include <cstdio>
#include <cstring>

#include "engine/common.h"
#include "engine/entity.h"
#include "engine/frame.h"
#include "files/files.h"
#include "game/basegame.h"
#include "map/bsp_q3.h"
#include "net/net_host.h"
#include "sound/voice.h"
#include "net/netcode.h"

namespace {

constexpr size_t frame_record_size = 16;
uint8_t demo_records[max_records_size];
uint8_t demo_packet[max_server_packet];
client_t everything;  // acknowledged nothing, so it is sent every record
std::string demo_list;
uint16_t demo_list_stamp = 0;

}  // namespace

bool Netcode::record_frame(FILE* file) {
    update_baselines();
    everything.acked = false;
    everything.entity = host->net_find_type(ENT_LOCAL_PLAYER, 0);
    unsigned count = 0;
    bool complete = true;
    size_t size = serialize_for(everything, demo_records, sizeof(demo_records), count, complete);
    // The player list rides in every frame; a new stamp only when it changed.
    std::string list = player_string(everything);
    if (list != demo_list) {
        demo_list = list;
        demo_list_stamp = (uint16_t)sequence;
    }
    reliablemsg_t block;
    set_reliable(block, demo_list_stamp, list.c_str());
    servermsg_t h = {};
    h.sequence = (uint16_t)sequence;
    h.count = (uint16_t)count;
    size_t n = size ? write_state_packet(h, demo_records, size, &block, demo_packet, sizeof(demo_packet), &huffbuf)
                    : write_server_text(h, &block, demo_packet, sizeof(demo_packet));
    uint8_t head[frame_record_size] = {'f', 'r', 'a', 'm', 'e'};
    ByteWriter w(head + 8, 4);
    w.u32((uint32_t)n);
    return fwrite(head, 1, sizeof(head), file) == sizeof(head) && fwrite(demo_packet, 1, n, file) == n;
}

bool Netcode::play_frame(FILE* file) {
    char head[frame_record_size];
    if (fread(head, 1, sizeof(head), file) != sizeof(head) || strncmp(head, "frame", sizeof(head)) != 0)
        return false;
    ByteReader r((const uint8_t*)head + 8, 4);
    const uint32_t n = r.u32();
    if (n == 0) return true;
    if (n > max_server_packet || fread(demo_packet, 1, n, file) != n) return false;
    if (!replaying && n >= server_header_size) {
        // The recording's own sequence starts the playback.
        replaying = true;
        server_text_seen = false;
        known.assign(host->net_entities().size(), 0);
        last_server_sequence = read_le16(demo_packet + 4);
    }
    return client_handle(demo_packet, n);
}

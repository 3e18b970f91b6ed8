// The server's record of one client: who it is on the wire, what it last sent and acknowledged,
// and the input its last packet carried.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/frame.h"
#include "math/vector.h"
#include "net/packet.h"

// A reliable text queue of one direction: the slot on the wire and the texts waiting behind it.
struct reliable_queue_t {
    static constexpr size_t max_waiting = 32;  // texts queued behind the slot
    reliablemsg_t slot = {};                   // size 0: nothing in flight
    std::deque<std::string> waiting;
    // Queues a text (bytes, may hold NULs); false, after a message, when it does not fit a block
    // or the queue is full.
    bool push(const std::string& text);
    // Clears the slot once the peer acknowledged its stamp, then loads the next text with `stamp`.
    void acknowledge(uint16_t ack);
    void load(uint16_t stamp);
    bool empty() const { return slot.size == 0 && waiting.empty(); }
    bool holds(const char* text) const;  // the slot or a waiting text is exactly this
    void reset() {
        slot = reliablemsg_t{};
        slot.size = 0;
        waiting.clear();
    }
};

struct client_t {
    char address[32] = "";       // "a.b.c.d:port" of the sender
    int qport = 0;               // with the address, names the client
    int entity = -1;             // its player's entity index
    uint16_t last_sequence = 0;  // the last client sequence accepted (accept_sequence)
    uint16_t last_ack = 0;       // the last server sequence it acknowledged
    uint32_t last_heard = 0;     // seconds of the system clock
    input_t input = {};          // from its last key word
    int bytes_sent = 0;          // the size of the last state packet sent to it
    uint8_t new_client = 1;      // cleared once its game-state record was queued
    vec3 prediction_error;       // the server's position of its entity minus the camera it reported
    reliable_queue_t texts;      // the server's texts to it
    bool text_seen = false;      // a text of its own was acted on
    uint16_t text_stamp = 0;     // the stamp of that text
    bool acked = false;          // it acknowledged a state packet since it joined
    int acked_tick = 0;          // the server tick of that packet, widened from 16 bits
    uint32_t rcon_last = 0;      // when its last remote command was tried
    bool rcon_tried = false;
    // What each recent state packet was built against, so an acknowledgement says what the
    // client holds: the tick it was sent, the tick it was a delta from (-1: everything), and
    // whether every record it needed fitted.
    static constexpr int history = 64;
    int sent_tick[history];
    int sent_base[history];
    bool sent_complete[history];
    client_t() {
        for (int k = 0; k < history; k++) {
            sent_tick[k] = -1;
            sent_base[k] = -1;
            sent_complete[k] = false;
        }
        texts.reset();
    }
};

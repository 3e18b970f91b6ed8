// The server's record of one client: who it is on the wire, what it last sent and acknowledged,
// and the input its last packet carried.
#pragma once

#include <cstdint>

#include "engine/frame.h"
#include "math/vector.h"

struct client_t {
    char address[32] = "";       // "a.b.c.d:port" of the sender
    int qport = 0;               // with the address, names the client
    int entity = -1;             // its player's entity index
    uint16_t last_sequence = 0;  // the last client sequence accepted (accept_sequence)
    uint16_t last_ack = 0;       // the last server sequence it acknowledged
    uint32_t last_heard = 0;     // seconds of the system clock
    input_t input = {};          // from its last key word
    // statistics of the last packet sent to it and of what arrives
    int records_sent = 0;
    int bytes_sent = 0;
    int sequence_gap = 0;
    int loss = 0;
    int old_packets = 0;
    uint8_t new_client = 1;      // cleared once its game-state record was queued
    vec3 prediction_error;       // the server's position of its entity minus the camera it reported
};

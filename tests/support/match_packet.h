// A state packet's records as a server sends them in a match on a real map: every map entity with
// something to send, 16 players spread over the spawn points, and a few rockets in the air.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/quake3.h"
#include "support/map_session.h"

class MatchPacket : public MapSession {
public:
    Quake3 world;
    std::vector<uint8_t> records;  // the uncompressed entity records, in entity-list order
    unsigned count = 0;            // records in it

    // Loads maps/<map>.bsp from the content; ready() is false when it is not there.
    explicit MatchPacket(const std::string& map);
    ~MatchPacket();
    bool ready() const { return !records.empty(); }
};

// Opus voice chat on its own UDP socket.
#pragma once

class Audio;

class Voice {
public:
    char peer[64] = {0};  // "address:port" of the voice peer
    unsigned short sender_id = 0;
    bool enabled = false;

    void init(Audio& audio, unsigned short sender_id);
    void destroy();
};

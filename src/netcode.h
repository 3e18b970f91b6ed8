// The network layer: client and server sides of the UDP game protocol.
#pragma once

class Engine;

class Netcode {
public:
    static const int max_master = 32;
    Engine* engine;
    bool server = false;
    bool client = false;
    unsigned short port = 65535;       // the server's game port
    unsigned short voice_port = 65530;
    char* master_list[max_master] = {nullptr};  // "a.b.c.d:port" texts from media/sv_master.txt
    unsigned master_count = 0;

    explicit Netcode(Engine* e) : engine(e) {}
};

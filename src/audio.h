// The sound system: playback device, sources, buffers, listener, and microphone capture.
// The client's bodies are in audio.cpp (OpenAL), the server build's empty ones in
// win32/null_audio.cpp.
#pragma once

struct wave_t;

class Audio {
public:
    void* device = nullptr;
    void* context = nullptr;
    void* capture_device = nullptr;

    void init();
    void destroy();
    int create_source(bool loop, bool global);
    void delete_source(int source);
    void load_doom(wave_t& wave, int& buffer);
    void capture_start();
    void capture_stop();
};

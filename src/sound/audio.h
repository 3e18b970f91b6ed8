// The sound system: playback device, sources, buffers, listener, and microphone capture.
// The client's bodies are in audio.cpp (OpenAL), the server build's empty ones in
// win32/null_audio.cpp. Sources and buffers are plain OpenAL names; -1 is "no source".
#pragma once

class Archives;
struct wave_t;

// The per-source float settings the engine and the entities change.
enum source_param_t { SOURCE_GAIN, SOURCE_REFERENCE_DISTANCE, SOURCE_MAX_DISTANCE, SOURCE_ROLLOFF_FACTOR };

// The distance in world units within which a positional sound is heard at its full gain; beyond
// it the sound fades with distance (the one-shot pools and the map's speakers).
const float sound_reference_distance = 100.0f;

// Samples one capture_sample call hands out (40 ms at 48 kHz).
const int capture_block = 1920;

class Audio {
public:
    void* device = nullptr;          // playback
    void* capture_device = nullptr;  // the microphone, open only while capturing
    void* context = nullptr;
    // Capture runs only while voice chat is on; voice chat sets this before capture_start.
    bool voice_enabled = false;

    // Opens the default playback device and its context. Without a device the program runs
    // silent and every later call returns quietly.
    void init();
    void destroy();
    // 0 inverse, 1 inverse clamped, 2 linear, 3 linear clamped, 4 exponent, 5 exponent clamped.
    void set_audio_model(int m);
    void effects(int);

    // Loads the sound named by w.name, a RIFF WAVE or an Ogg Vorbis file, into a new buffer. An
    // Ogg record keeps only its format block (data is null; length and duration describe the
    // buffer). A failure leaves the record zero but for its name, so it is found again instead
    // of loaded again.
    void load(wave_t& w, const Archives& archives);
    // Decodes a whole Ogg Vorbis file into a new buffer; writes the format into *w.fmt when the
    // caller supplied one. The buffer name, 0 after a message on failure.
    unsigned load_ogg(const char* path, wave_t& w);
    // A buffer from the 8-bit mono samples a Doom lump record describes; the name goes to buffer.
    void load_doom(wave_t& w, int& buffer);
    // The OpenAL format of a record: 16-bit exactly when bits is 16, stereo exactly when channels is 2.
    int al_format(wave_t* w);
    // 0 when the 4 bytes at offset 8 of a RIFF image equal tag.
    int check_format(char* riff, const char* tag);
    // The body of the first chunk with that tag between p and end (see find_chunk in wave.h).
    char* find_chunk(char* p, const char* tag, int* size, char* end);

    // Returns the new source's name, or -1 when none could be made.
    int create_source(bool loop, bool relative);
    void delete_source(int source);
    void delete_buffer(int buffer);
    // Stops the source and attaches the buffer (0 detaches); false after a message on failure.
    bool select_buffer(int source, int buffer);
    void play(int source);
    void stop(int source);
    void source_position(int source, float* xyz);
    void source_velocity(int source, float* xyz);
    // Whether the source's position is taken relative to the listener.
    void source_relative(int source, bool relative);
    void source_param(int source, source_param_t param, float value);
    void listener_position(float* xyz);
    void listener_velocity(float* xyz);
    // Six floats: "at" then "up".
    void listener_orientation(float* at_up);

    // Opens the microphone (48 kHz, 8-bit mono) and starts it; nothing while voice is off. A
    // missing microphone only leaves capture_sample empty.
    void capture_start();
    // Stops and closes the microphone.
    void capture_stop();
    // With at least capture_block samples waiting, takes exactly that many into out and sets n
    // to it; otherwise n = 0 and nothing is taken.
    void capture_sample(unsigned short* out, int& n);
};

// "AL_NO_ERROR", "AL_INVALID_NAME", "AL_INVALID_ENUM", "AL_INVALID_VALUE",
// "AL_INVALID_OPERATION", "AL_OUT_OF_MEMORY", or "?".
const char* get_al_error_string(int error);

/*
 * Plays sounds through OpenAL and records the microphone through its capture interface, handing
 * out AL names as plain integers. A sound is first loaded into an AL buffer, then a source is
 * created, given that buffer and played. The context pointer is the switch for playback: it is set
 * only once a context is current, and while it is null the source and listener calls do nothing,
 * yet sound records can still be loaded, with buffer 0. Capture depends on its own device pointer
 * instead. AL errors are mostly logged rather than passed on, and reading one clears it, so checks
 * sit right after the calls they cover.
 */
#include "sound/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <cstring>

#include "engine/common.h"
#include "files/files.h"
#include "sound/wave.h"

const char* get_al_error_string(int error) {
    switch (error) {
        case AL_NO_ERROR: return "AL_NO_ERROR";
        case AL_INVALID_NAME: return "AL_INVALID_NAME";
        case AL_INVALID_ENUM: return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE: return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION: return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY: return "AL_OUT_OF_MEMORY";
        default: return "?";
    }
}

// Prints the pending error with the message, if there is one; true when there was.
static bool al_failed(const char* message) {
    // alGetError returns the recorded error and clears it, so an error left unread by an earlier
    // call would be reported here under the wrong message. The message must hold exactly one %s,
    // for the error name.
    ALenum error = alGetError();
    if (error == AL_NO_ERROR) return false;
    debugf(message, get_al_error_string(error));
    return true;
}

void Audio::init() {
    const ALCchar* name = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    debugf("Using default audio device: %s\n", name ? name : "");
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        debugf("No sound device/driver has been found.\n");
        return;
    }
    // Stored before the context exists, so destroy can close the device even when one of the later
    // steps fails.
    device = dev;
    // The microphone is not opened here: it belongs to voice chat (capture_start).
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx) {
        debugf("alcCreateContext failed.\n");
        return;
    }
    if (alcMakeContextCurrent(ctx)) {
        // Set only after the context became current; a non-null context therefore tells the other
        // methods that AL calls can be made.
        context = ctx;
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(1.0f);
        // Drops any error from the two settings above, so the first later check does not report it
        // as its own.
        alGetError();
        return;
    }
    switch (alcGetError(dev)) {
        case ALC_NO_ERROR: debugf("alcMakeContextCurrent failed: No error.\n"); break;
        case ALC_INVALID_DEVICE: debugf("alcMakeContextCurrent failed: Invalid device.\n"); break;
        case ALC_INVALID_CONTEXT: debugf("alcMakeContextCurrent failed: Invalid context.\n"); break;
        case ALC_INVALID_ENUM: debugf("alcMakeContextCurrent failed: Invalid enum.\n"); break;
        case ALC_INVALID_VALUE: debugf("alcMakeContextCurrent failed: Invalid value.\n"); break;
        case ALC_OUT_OF_MEMORY: debugf("alcMakeContextCurrent failed: Out of memory.\n"); break;
        default: break;
    }
    alcDestroyContext(ctx);
}

// Tears down in dependency order: the context is released from being current before it is
// destroyed, and the device is closed last because OpenAL refuses to close one that still has
// contexts. Each part is skipped if it was never opened, so this also works after a failed init.
void Audio::destroy() {
    capture_stop();
    if (context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext((ALCcontext*)context);
    }
    if (device) alcCloseDevice((ALCdevice*)device);
    device = nullptr;
    capture_device = nullptr;
    context = nullptr;
}

// m indexes the table, 0 to 5; other values leave the current model in place. Index 1 is the model
// that init selects.
void Audio::set_audio_model(int m) {
    static const ALenum models[6] = {AL_INVERSE_DISTANCE, AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
                                     AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE,
                                     AL_EXPONENT_DISTANCE_CLAMPED};
    if (!context || m < 0 || m > 5) return;
    alDistanceModel(models[m]);
}

void Audio::effects(int) {}

int Audio::al_format(wave_t* w) {
    // A missing record or format block leaves both flags false, which gives 8-bit mono.
    bool sixteen = w && w->fmt && w->fmt->bits_per_sample == 16;
    bool stereo = w && w->fmt && w->fmt->channels == 2;
    if (stereo) return sixteen ? AL_FORMAT_STEREO16 : AL_FORMAT_STEREO8;
    return sixteen ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8;
}

// Returns 0 for a match and 1 otherwise, like memcmp rather than like a truth value. The tag sits
// after the 4-byte RIFF mark and the 4-byte size, so riff must have at least 12 readable bytes.
int Audio::check_format(char* riff, const char* tag) {
    if (!riff || !tag) return 1;
    return memcmp(riff + 8, tag, 4) == 0 ? 0 : 1;
}

// The leading :: picks the free function; without it the method would call itself.
char* Audio::find_chunk(char* p, const char* tag, int* size, char* end) { return ::find_chunk(p, tag, size, end); }

// A new buffer holding the bytes, 0 after a message.
static unsigned make_buffer(const char* name, ALenum format, const void* data, int length, unsigned rate) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (al_failed("Unable to generate buffer: %s\n")) return 0;
    alBufferData(buffer, format, data, length, (ALsizei)rate);
    if (al_failed("Unable to fill buffer: %s\n")) {
        debugf("(sound %s)\n", name);
        // The buffer exists although filling it failed, so it is deleted here, and any error from
        // that deletion is cleared before it can reach the next check.
        alDeleteBuffers(1, &buffer);
        alGetError();
        return 0;
    }
    return buffer;
}

// Fills the record from a decoded Ogg image. The samples live on only in the buffer, so the
// record keeps no sample bytes: its file image is the format block alone.
static bool load_ogg_record(const char* name, char* image, int size, bool device, wave_t& w) {
    wave_format_t format = {};
    short* samples = nullptr;
    int bytes = 0;
    if (!decode_ogg(name, image, size, format, samples, bytes)) return false;
    unsigned buffer = 0;
    // Without a device the record is still filled in, with buffer 0, so format and duration stay
    // available.
    if (device) {
        buffer = make_buffer(name, format.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples, bytes,
                             format.sample_rate);
        if (!buffer) {
            free(samples);
            return false;
        }
    }
    // The decoder's samples are released with free, whereas the record's own block comes from
    // new[] and needs delete[]. AL has copied the samples by now.
    free(samples);
    char* block = new char[sizeof(wave_format_t)];
    memcpy(block, &format, sizeof(format));
    // file and fmt point at the same block, so releasing file also ends the life of fmt.
    w.file = block;
    w.fmt = (wave_format_t*)block;
    w.data = nullptr;
    w.length = bytes;
    // Integer division gives whole seconds, rounded down: 500000 bytes at a byte rate of 192000
    // give 2.
    w.duration = (int)(bytes / format.byte_rate);
    w.buffer = buffer;
    return true;
}

// Only the name is read from the record; everything else is overwritten, and nothing it pointed to
// is released. On failure the record stays zeroed apart from its name.
void Audio::load(wave_t& w, const Archives& archives) {
    char name[sizeof(w.name)];
    memcpy(name, w.name, sizeof(name));
    // Guarantees a terminator even when the name fills its whole field.
    name[sizeof(name) - 1] = '\0';
    memset(&w, 0, sizeof(w));
    memcpy(w.name, name, sizeof(name));

    int size = 0;
    char* image = find_wave_image(name, archives, &size);
    if (!image) return;
    // Map music and some effects are Ogg Vorbis files under the same kind of name.
    if (is_ogg_image(image, size)) {
        load_ogg_record(name, image, size, context != nullptr, w);
        delete[] image;
        return;
    }
    // Parsing works on a copy, so a rejected file leaves no half-filled fields in w.
    wave_t parsed = w;
    if (!parse_wave(name, image, size, parsed)) {
        delete[] image;
        return;
    }
    unsigned buffer = 0;
    if (context) {
        buffer = make_buffer(name, al_format(&parsed), parsed.data, parsed.length, parsed.fmt->sample_rate);
        if (!buffer) {
            delete[] image;
            return;
        }
    }
    w = parsed;
    // The record takes over the image here, unlike the Ogg branch, which deletes it once decoded.
    w.file = image;
    w.buffer = buffer;
}

unsigned Audio::load_ogg(const char* path, wave_t& w) {
    // Cleared before any check, so the record holds no samples whatever the outcome. The caller's
    // fmt pointer is left alone and, if set, receives the format.
    w.data = nullptr;
    w.file = nullptr;
    if (!path || !wave_disk_name(path)) {
        debugf("Unable to load ogg %s\n", path ? path : "(null)");
        return 0;
    }
    int size = 0;
    char* image = read_regular_file(path, wave_file_cap, &size);
    if (!image) {
        debugf("Unable to load ogg %s\n", path);
        return 0;
    }
    wave_t decoded;
    memset(&decoded, 0, sizeof(decoded));
    bool ok = load_ogg_record(path, image, size, context != nullptr, decoded);
    delete[] image;
    if (!ok) return 0;
    // Must come before the delete below, because decoded.fmt points into decoded.file.
    if (w.fmt) *w.fmt = *decoded.fmt;
    delete[] decoded.file;
    // 0 is returned after a failure and also after a successful decode without a context, so
    // callers cannot tell the two apart by this value.
    return decoded.buffer;
}

// The samples are taken as 8-bit mono whatever the format block says; only the rate is read from
// it. buffer changes only on success, so the caller's earlier value survives a failure.
void Audio::load_doom(wave_t& w, int& buffer) {
    if (!w.fmt || !w.data || w.length <= 0 || w.fmt->sample_rate == 0) {
        debugf("Unable to load an empty Doom sound\n");
        return;
    }
    if (!context) return;
    unsigned name = make_buffer("doom lump", AL_FORMAT_MONO8, w.data, w.length, w.fmt->sample_rate);
    if (name) buffer = (int)name;
}

// Failure is -1, which the other source methods ignore, so a caller can pass the result on
// unchecked. A flag that cannot be set is only logged and the source is still returned.
int Audio::create_source(bool loop, bool relative) {
    if (!context) return -1;
    ALuint source = 0;
    alGenSources(1, &source);
    if (al_failed("Unable to generate audio source: %s\n")) return -1;
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    al_failed("Unable to set audio source flags: %s\n");
    return (int)source;
}

void Audio::delete_source(int source) {
    if (!context || source < 0) return;
    ALuint s = (ALuint)source;
    alDeleteSources(1, &s);
    al_failed("Unable to delete audio source: %s\n");
}

void Audio::delete_buffer(int buffer) {
    // 0 means no buffer here, as in records loaded without a context, so it is skipped along with
    // negative values.
    if (!context || buffer <= 0) return;
    ALuint b = (ALuint)buffer;
    alDeleteBuffers(1, &b);
    al_failed("Unable to delete buffer: %s\n");
}

bool Audio::select_buffer(int source, int buffer) {
    if (!context || source < 0) return false;
    // OpenAL rejects a buffer change on a playing or paused source, so it is stopped first. Buffer
    // 0 detaches the current one.
    alSourceStop((ALuint)source);
    alSourcei((ALuint)source, AL_BUFFER, buffer);
    return !al_failed("Unable to add buffer to source: %s\n");
}

void Audio::play(int source) {
    if (!context || source < 0) return;
    alSourcePlay((ALuint)source);
    al_failed("Unable to play audio source: %s\n");
}

void Audio::stop(int source) {
    if (!context || source < 0) return;
    alSourceStop((ALuint)source);
    al_failed("Unable to stop audio source: %s\n");
}

void Audio::source_position(int source, float* xyz) {
    if (!context || source < 0 || !xyz) return;
    alSourcefv((ALuint)source, AL_POSITION, xyz);
    al_failed("Error alSourcefv position : %s\n");
}

void Audio::source_velocity(int source, float* xyz) {
    if (!context || source < 0 || !xyz) return;
    alSourcefv((ALuint)source, AL_VELOCITY, xyz);
    al_failed("Error alSourcefv velocity : %s\n");
}

void Audio::source_relative(int source, bool relative) {
    if (!context || source < 0) return;
    alSourcei((ALuint)source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    al_failed("Error alSourcei relative : %s\n");
}

void Audio::source_param(int source, source_param_t param, float value) {
    // Indexed directly by param, so the order must match source_param_t, whose values have to run
    // from 0 to 3. The range check below keeps other values from reading past the table.
    static const ALenum names[4] = {AL_GAIN, AL_REFERENCE_DISTANCE, AL_MAX_DISTANCE, AL_ROLLOFF_FACTOR};
    if (!context || source < 0 || param < SOURCE_GAIN || param > SOURCE_ROLLOFF_FACTOR) return;
    alSourcef((ALuint)source, names[param], value);
    al_failed("Error alSourcef : %s\n");
}

void Audio::listener_position(float* xyz) {
    if (!context || !xyz) return;
    alListenerfv(AL_POSITION, xyz);
    al_failed("Error alListenerfv : %s\n");
}

void Audio::listener_velocity(float* xyz) {
    if (!context || !xyz) return;
    alListenerfv(AL_VELOCITY, xyz);
    al_failed("Error alListenerfv velocity: %s\n");
}

void Audio::listener_orientation(float* at_up) {
    if (!context || !at_up) return;
    alListenerfv(AL_ORIENTATION, at_up);
    al_failed("Error alListenerfv orientation: %s\n");
}

void Audio::capture_start() {
    if (!voice_enabled) return;
    // A device that is already open is reused, so repeated starts do not open a second one. Its
    // buffer has room for two capture blocks.
    if (!capture_device) {
        capture_device = alcCaptureOpenDevice(nullptr, 48000, AL_FORMAT_MONO8, 2 * capture_block);
        if (!capture_device) {
            debugf("No microphone has been found.\n");
            return;
        }
    }
    alcCaptureStart((ALCdevice*)capture_device);
}

void Audio::capture_stop() {
    if (!capture_device) return;
    alcCaptureStop((ALCdevice*)capture_device);
    alcCaptureCloseDevice((ALCdevice*)capture_device);
    // Makes a second stop return at once and lets the next start open the device again.
    capture_device = nullptr;
}

void Audio::capture_sample(unsigned short* out, int& n) {
    n = 0;
    if (!capture_device || !out) return;
    ALCint waiting = 0;
    alcGetIntegerv((ALCdevice*)capture_device, ALC_CAPTURE_SAMPLES, 1, &waiting);
    // Delivers whole blocks only: with fewer samples waiting, n stays 0 and they remain in the
    // device for a later call. out must have room for capture_block samples.
    if (waiting < capture_block) return;
    alcCaptureSamples((ALCdevice*)capture_device, out, capture_block);
    n = capture_block;
}

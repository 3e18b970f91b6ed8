// Voice coding cost: Opus encode and decode of one 20 ms frame (48 kHz mono, VoIP, complexity 0 as
// the voice chat sets it), and the voice bytes a second one talker sends in 40 ms packets.
#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <cmath>
#include <vector>

#include "sound/voice.h"

namespace {

std::vector<int16_t> speech_like(int n) {
    std::vector<int16_t> pcm((size_t)n);
    for (int i = 0; i < n; i++)
        pcm[(size_t)i] = (int16_t)(8000 * sin(i * 0.057) + 3000 * sin(i * 0.31) + 1000 * sin(i * 1.3));
    return pcm;
}

OpusEncoder* voice_encoder() {
    int error = 0;
    OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(e, OPUS_SET_COMPLEXITY(0));
    return e;
}

void BM_OpusEncode20ms(benchmark::State& state) {
    OpusEncoder* e = voice_encoder();
    const std::vector<int16_t> pcm = speech_like(960);
    unsigned char out[VOICE_MAX_OPUS];
    for (auto _ : state) benchmark::DoNotOptimize(opus_encode(e, pcm.data(), 960, out, sizeof(out)));
    opus_encoder_destroy(e);
}
BENCHMARK(BM_OpusEncode20ms);

void BM_OpusDecode20ms(benchmark::State& state) {
    OpusEncoder* e = voice_encoder();
    int error = 0;
    OpusDecoder* d = opus_decoder_create(48000, 1, &error);
    const std::vector<int16_t> pcm = speech_like(960);
    unsigned char coded[VOICE_MAX_OPUS];
    const int n = opus_encode(e, pcm.data(), 960, coded, sizeof(coded));
    int16_t out[960];
    for (auto _ : state) benchmark::DoNotOptimize(opus_decode(d, coded, n, out, 960, 0));
    opus_decoder_destroy(d);
    opus_encoder_destroy(e);
}
BENCHMARK(BM_OpusDecode20ms);

// One talker's packets (40 ms each, with the 4-byte header): bytes a second as a counter.
void BM_VoiceBytesPerSecondPerTalker(benchmark::State& state) {
    OpusEncoder* e = voice_encoder();
    const std::vector<int16_t> pcm = speech_like(VOICE_FRAME * 25);
    unsigned char out[VOICE_MAX_OPUS];
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int k = 0; k < 25; k++)  // one second
            bytes += (double)(VOICE_HEADER + (size_t)opus_encode(e, pcm.data() + k * VOICE_FRAME, VOICE_FRAME, out, sizeof(out)));
    }
    state.counters["voice_bytes_per_second"] = bytes;
    opus_encoder_destroy(e);
}
BENCHMARK(BM_VoiceBytesPerSecondPerTalker);

}  // namespace

BENCHMARK_MAIN();

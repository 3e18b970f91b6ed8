// What the voice tests hear: every decoded block kept per sender id, and the measure of a heard
// stream against what a microphone sent.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "sound/voice.h"

struct Heard {
    std::map<uint16_t, std::vector<int16_t>> by_sender;
    static void take(void* data, uint16_t sender, const int16_t* samples, int n) {
        auto& v = ((Heard*)data)->by_sender[sender];
        v.insert(v.end(), samples, samples + n);
    }
};

// The best normalised correlation of `heard` against `sent` over the coder's delays (0 to 20 ms).
inline double correlation(const std::vector<int16_t>& sent, const std::vector<int16_t>& heard) {
    double best = 0;
    const size_t skip = 2 * VOICE_FRAME;  // the coder settles over the first packets
    for (size_t lag = 0; lag < 960; lag++) {
        double sh = 0, ss = 0, hh = 0;
        for (size_t i = skip; i + lag < heard.size() && i < sent.size(); i++) {
            const double a = sent[i], b = heard[i + lag];
            sh += a * b, ss += a * a, hh += b * b;
        }
        if (ss > 0 && hh > 0) best = std::max(best, sh / sqrt(ss * hh));
    }
    return best;
}

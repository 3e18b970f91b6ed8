// The packet coder on a typical state packet: a 16-player match on oa_dm1 (every map entity that
// sends a record, 16 players, six rockets), compressed and expanded with the static Huffman coder
// beside zlib's deflate at level 1 on the same bytes. Reports MB/s of record bytes and the ratio
// (compressed / uncompressed).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

#include "net/huffman.h"
#include "support/match_packet.h"

namespace {

const std::vector<uint8_t>& packet() {
    // The match is built once, on the first call, and only its record bytes are kept. That cost
    // falls before the timed loop of whichever benchmark runs first.
    static std::vector<uint8_t> records = [] {
        MatchPacket match("oa_dm1");
        return match.records;
    }();
    return records;
}

// Shared by compression and expansion and kept outside the timed loops. Running these benchmarks
// on several threads would need one scratch per thread.
huffman_scratch_t scratch;

void BM_HuffmanCompress(benchmark::State& state) {
    const std::vector<uint8_t>& in = packet();
    // Leaving here also keeps the ratio below from dividing by zero.
    if (in.empty()) return state.SkipWithError("no OpenArena content");
    std::vector<uint8_t> out(huffman_bound(in.size()));
    size_t n = 0;
    for (auto _ : state) {
        // The input never changes, so the n left by the last pass stands for all of them when the
        // ratio is computed.
        n = huffman_compress(in.data(), in.size(), out.data(), out.size(), &scratch);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
    state.counters["bytes"] = (double)in.size();
    state.counters["ratio"] = (double)n / (double)in.size();
}

void BM_HuffmanExpand(benchmark::State& state) {
    const std::vector<uint8_t>& in = packet();
    if (in.empty()) return state.SkipWithError("no OpenArena content");
    std::vector<uint8_t> stream(huffman_bound(in.size()));
    // The arguments are evaluated before resize runs, so the coder sees the full bound as its
    // capacity and the vector is then cut to the length it returned.
    stream.resize(huffman_compress(in.data(), in.size(), stream.data(), stream.size(), &scratch));
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        long n = huffman_decompress(stream.data(), stream.size(), out.data(), out.size(), &scratch);
        benchmark::DoNotOptimize(n);
    }
    // Counts expanded bytes, not stream bytes, so the rate compares directly with the compression
    // benchmark.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

void BM_DeflateLevel1(benchmark::State& state) {
    const std::vector<uint8_t>& in = packet();
    if (in.empty()) return state.SkipWithError("no OpenArena content");
    std::vector<uint8_t> out(compressBound((uLong)in.size()));
    uLongf n = 0;
    for (auto _ : state) {
        // compress2 takes the capacity in n and overwrites it with the compressed length, so it
        // must be reset before each pass.
        n = (uLongf)out.size();
        compress2(out.data(), &n, in.data(), (uLong)in.size(), 1);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
    state.counters["ratio"] = (double)n / (double)in.size();
}

void BM_InflateLevel1(benchmark::State& state) {
    const std::vector<uint8_t>& in = packet();
    if (in.empty()) return state.SkipWithError("no OpenArena content");
    std::vector<uint8_t> stream(compressBound((uLong)in.size()));
    uLongf c = (uLongf)stream.size();
    // Afterwards c holds the real stream length; the vector itself stays at its larger bound,
    // which is why c and not stream.size() goes to uncompress.
    compress2(stream.data(), &c, in.data(), (uLong)in.size(), 1);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        // In and out like the length in compression: capacity going in, expanded length coming
        // back.
        uLongf n = (uLongf)out.size();
        uncompress(out.data(), &n, stream.data(), c);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)in.size());
}

}  // namespace

BENCHMARK(BM_HuffmanCompress);
BENCHMARK(BM_HuffmanExpand);
BENCHMARK(BM_DeflateLevel1);
BENCHMARK(BM_InflateLevel1);
BENCHMARK_MAIN();

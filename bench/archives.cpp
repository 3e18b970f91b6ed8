// Archive reading and hashing speed on the real content: every member of pak0.pk3 through
// get_zipfile against the same members inflated straight with zlib, and the start-up hashing of
// the listed archives against coreutils' md5sum of the same files.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/junzip.h"
#include "files/md5sum.h"
#include "raw_zip.h"

namespace {

const std::string media = std::string(VARNOK_SOURCE_DIR) + "/media/";
const std::string pak0 = media + "pak0.pk3";

std::vector<std::string> member_names() {
    std::vector<char> names(1 << 20, '\0');
    std::vector<std::string> out;
    if (list_zipfile(pak0.c_str(), names.data(), (int)names.size()) != 0) return out;
    std::string all(names.data());
    for (size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1) out.push_back(all.substr(a, b - a));
    return out;
}

void BM_GetZipfileAllMembers(benchmark::State& state) {
    std::vector<std::string> names = member_names();
    if (names.empty()) return state.SkipWithError("no media/pak0.pk3");
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& n : names) {
            unsigned char* data = nullptr;
            int size = 0;
            get_zipfile(pak0.c_str(), n.c_str(), &data, &size);
            benchmark::DoNotOptimize(data);
            bytes += size;
            delete[] data;
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["members"] = (double)names.size();
}
BENCHMARK(BM_GetZipfileAllMembers)->Unit(benchmark::kMillisecond);

// The baseline: the directory parsed once, then every member read and inflated with zlib from
// one open stream.
void BM_ZlibAllMembers(benchmark::State& state) {
    FILE* fp = fopen(pak0.c_str(), "rb");
    if (!fp) return state.SkipWithError("no media/pak0.pk3");
    std::vector<raw_member_t> members = raw_directory(fp);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const raw_member_t& m : members) {
            std::vector<unsigned char> out;
            if (!read_raw_member(fp, m, out)) continue;
            benchmark::DoNotOptimize(crc32(0L, out.data(), m.uncompressed));
            bytes += m.uncompressed;
        }
    }
    fclose(fp);
    state.SetBytesProcessed(bytes);
    state.counters["members"] = (double)members.size();
}
BENCHMARK(BM_ZlibAllMembers)->Unit(benchmark::kMillisecond);

std::vector<std::string> listed_archives() {
    std::vector<std::string> out;
    std::ifstream list(media + "pk3list.txt");
    std::string line;
    while (std::getline(list, line))
        if (line.size() > 34) out.push_back(media + line.substr(34 + 6));  // past the digest and "media/"
    return out;
}

// As start-up does it: one thread an archive, all joined.
void BM_HashListedArchives(benchmark::State& state) {
    std::vector<std::string> paths = listed_archives();
    if (paths.empty()) return state.SkipWithError("no media/pk3list.txt");
    std::vector<std::array<char, 33>> slots(paths.size());
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < paths.size(); i++) threads.emplace_back(calc_hash, paths[i].c_str(), slots[i].data());
        for (std::thread& t : threads) t.join();
        benchmark::DoNotOptimize(slots.data());
    }
}
BENCHMARK(BM_HashListedArchives)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on one thread, byte for byte what coreutils does.
void BM_HashListedArchivesOneThread(benchmark::State& state) {
    std::vector<std::string> paths = listed_archives();
    if (paths.empty()) return state.SkipWithError("no media/pk3list.txt");
    char slot[33];
    for (auto _ : state)
        for (const std::string& p : paths) {
            calc_hash(p.c_str(), slot);
            benchmark::DoNotOptimize(slot);
        }
}
BENCHMARK(BM_HashListedArchivesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreutilsMd5sum(benchmark::State& state) {
    std::vector<std::string> paths = listed_archives();
    if (paths.empty()) return state.SkipWithError("no media/pk3list.txt");
    std::string command = "md5sum";
    for (const std::string& p : paths) command += " '" + p + "'";
    command += " > /dev/null";
    for (auto _ : state)
        if (system(command.c_str()) != 0) return state.SkipWithError("md5sum failed");
}
BENCHMARK(BM_CoreutilsMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the start-up check: one md5sum a file, all at once.
void BM_CoreutilsMd5sumParallel(benchmark::State& state) {
    std::vector<std::string> paths = listed_archives();
    if (paths.empty()) return state.SkipWithError("no media/pk3list.txt");
    std::string command = "(";
    for (const std::string& p : paths) command += " md5sum '" + p + "' > /dev/null &";
    command += " wait)";
    for (auto _ : state)
        if (system(command.c_str()) != 0) return state.SkipWithError("md5sum failed");
}
BENCHMARK(BM_CoreutilsMd5sumParallel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

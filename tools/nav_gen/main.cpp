// Writes the navigation side file of every map in the content that has spawn points, or of the
// maps named: run from the project root after the content is laid out in media/. Maps are worked
// on in parallel, one a core; the report lines come out in map order.
//   nav_gen [media/pk3list.txt] [maps/NAME.bsp ...]
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/archives.h"
#include "map/bsp_q3.h"
#include "map/parse.h"
#include "navgen.h"

namespace {

struct job_t {
    std::string name;
    std::string line;  // the report, or the error
    bool failed = false;
    bool written = false;
};

// The archive reader and the log are shared by every map: maps are read one at a time, and only
// the search for points and edges, which reads its own map, runs in parallel.
std::mutex reading;

void run(const Archives& archives, job_t& job) {
    char line[512];
    if (!safe_map_name(job.name.c_str())) {
        job.line = "nav_gen: " + job.name + " is not a map name";
        job.failed = true;
        return;
    }
    Bsp bsp;
    bool loaded = false;
    {
        std::lock_guard<std::mutex> hold(reading);
        loaded = bsp.load(job.name.c_str(), archives);
    }
    if (!loaded) {
        job.line = "nav_gen: " + job.name + " does not load";
        job.failed = true;
        return;
    }
    nav_report_t r;
    const std::vector<nav_point_t> points = nav_generate(bsp, bsp.get_entities(), r);
    if (r.spawns_total == 0) return;  // not a map a match is played on
    const std::string path = "media/" + job.name + ".nav";
    const std::string text = nav_text(points);
    FILE* out = fopen(path.c_str(), "wb");
    const bool ok = out && fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out && fclose(out) != 0) out = nullptr;
    if (!ok || !out) {
        job.line = "nav_gen: cannot write " + path;
        job.failed = true;
        return;
    }
    snprintf(line, sizeof(line),
             "%-26s %6d points %7d edges %3d links; from the first spawn point %3d of %3d spawns and %3d of %3d "
             "items reached",
             job.name.c_str(), r.points, r.edges, r.links, r.spawns_reached, r.spawns_total, r.items_reached,
             r.items_total);
    job.line = line;
    job.written = true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* list = argc > 1 ? argv[1] : "media/pk3list.txt";
    Archives archives;
    archives.load_list(list);
    if (archives.count == 0) {
        fprintf(stderr, "nav_gen: no archives listed in %s\n", list);
        return 1;
    }
    archives.drop_unreadable();
    std::vector<job_t> jobs;
    for (int i = 2; i < argc; i++) {
        job_t j;
        j.name = argv[i];
        jobs.push_back(j);
    }
    if (jobs.empty()) {
        std::set<std::string> seen;
        for (const std::string& m : archives.members(".bsp"))
            if (m.rfind("maps/", 0) == 0 && m.find('/', 5) == std::string::npos && seen.insert(m).second) {
                job_t j;
                j.name = m;
                jobs.push_back(j);
            }
    }
    mkdir("media/maps", 0755);

    std::atomic<size_t> next(0);
    unsigned workers = std::thread::hardware_concurrency();
    if (workers == 0) workers = 4;
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < workers && w < jobs.size(); w++)
        pool.emplace_back([&] {
            for (size_t k = next++; k < jobs.size(); k = next++) run(archives, jobs[k]);
        });
    for (std::thread& t : pool) t.join();

    int written = 0, failed = 0;
    for (const job_t& j : jobs) {
        if (!j.line.empty()) fprintf(j.failed ? stderr : stdout, "%s\n", j.line.c_str());
        written += j.written;
        failed += j.failed;
    }
    printf("nav_gen: %d navigation files written, %d maps failed\n", written, failed);
    return failed ? 1 : 0;
}

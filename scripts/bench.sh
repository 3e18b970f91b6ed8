#!/bin/sh
# Builds Release in its own build directory, runs the benchmark programs of bench/ and prints one
# table: each measure beside its floor (what the same work costs done the plainest way), all
# measured in this one run on this machine. Speed is measured here only, never in the tests.
#   scripts/bench.sh                 the whole table
#   BENCH_MAPS="oa_dm1" scripts/bench.sh   fewer maps (the first stands for oa_dm1's rows)
#   BENCH_BUILD=dir                  another build directory (default build-bench)
#   BENCH_KEEP=dir                   keep the benchmarks' JSON output there
#   BENCH_REPETITIONS=n              runs of each frame and load benchmark (default 3, best counts)
set -eu
cd "$(dirname "$0")/.."
build=${BENCH_BUILD:-build-bench}
jobs=${BENCH_JOBS:-4}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C "$build" -j"$jobs" bench_map_render bench_archives bench_bsp bench_dynamics >/dev/null
# The other programs (bots, network coding, voice, md5 models, the physics library's step) where
# this build has them: each benchmark of theirs gets a row of its own.
extra=""
for name in bench_bots bench_net bench_voice bench_md5 bench_physlib_step; do
    if ninja -C "$build" -t query "$name" >/dev/null 2>&1; then extra="$extra $name"; fi
done
[ -z "$extra" ] || ninja -C "$build" -j"$jobs" $extra >/dev/null

out=${BENCH_KEEP:-$(mktemp -d)}
mkdir -p "$out"
run() {
    name=$1
    shift
    echo "running $name ..." >&2
    # The programs print their own messages on standard output: the results go to a file.
    "$build/bench/$name" --benchmark_out="$out/$name.json" --benchmark_out_format=json "$@" \
        >"$out/$name.log" 2>&1 || {
        echo "$name failed: see $out/$name.log" >&2
        exit 1
    }
}
run bench_archives --benchmark_filter='Hash|Md5sum'
run bench_bsp --benchmark_filter='^(trace|find_leaf)'
run bench_dynamics
# Frames are drawn by llvmpipe's threads, which other work on the machine delays: each is run
# three times and the least disturbed run counts.
run bench_map_render --benchmark_repetitions="${BENCH_REPETITIONS:-3}"
for name in $extra; do
    if [ -x "$build/bench/$name" ]; then run "$name"; fi
done

python3 - "$out" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)" $extra <<'EOF'
import json, os, sys

out, cores, load, extra = sys.argv[1], int(sys.argv[2]), sys.argv[3], set(sys.argv[4:])
rows = {}
program = {}  # benchmark name -> the program that ran it
for f in os.listdir(out):
    if f.endswith(".json"):
        with open(os.path.join(out, f)) as fp:
            for b in json.load(fp).get("benchmarks", []):
                if b.get("error_occurred") or b.get("run_type") == "aggregate":
                    continue
                name = b["name"].split("/real_time")[0].split("/min_time")[0].split("/iterations")[0]
                if name not in rows or b["real_time"] < rows[name]["real_time"]:
                    rows[name] = b
                    program[name] = f[:-len(".json")]

def ms(name):
    b = rows.get(name)
    if not b:
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale

def counter(name, key):
    b = rows.get(name)
    return b.get(key) if b else None

table = []
def row(what, value, floor, ratio, goal=""):
    table.append((what, value, floor, ratio, goal))

def fmt(v, unit=""):
    if v is None:
        return "n/a"
    if isinstance(v, float):
        v = ("%.0f" % v) if abs(v) >= 100 else ("%.2f" % v) if abs(v) < 10 else ("%.1f" % v)
    return "%s%s" % (v, unit)

def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b

maps = []
for name in rows:
    if name.startswith("load/"):
        maps.append(name[5:])
dm1 = maps[0] if maps else "oa_dm1"

for m in maps:
    t, f = ms("load/" + m), ms("load_floor/" + m)
    r = ratio(t, f)
    row("map load %s (%s members)" % (m, fmt(counter("load/" + m, "members"))), fmt(t, " ms"),
        fmt(f, " ms read+inflate"), fmt(r, "x"), "<= 2x" if m == dm1 else "")

t, f = ms("BM_HashListedArchives"), ms("BM_CoreutilsMd5sumParallel")
row("archive check (a thread an archive)", fmt(t, " ms"), fmt(f, " ms parallel md5sum"), fmt(ratio(t, f), "x"))
for arg in ("0", "256"):
    b = rows.get("trace/" + arg)
    leaf = rows.get("find_leaf")
    tps = b.get("items_per_second") if b else None
    lps = leaf.get("items_per_second") if leaf else None
    row("traces per second per core (%s)" % ("point" if arg == "0" else "256 units"), fmt(tps and tps / 1e6, " M/s"),
        fmt(lps and lps / 1e6, " M/s leaf lookups"), fmt(ratio(lps, tps), "x"))
t = ms("BM_DynamicsTick")
row("dynamics tick (%s bodies)" % fmt(counter("BM_DynamicsTick", "bodies")), fmt(t, " ms"), "8 ms step",
    fmt(t and 100 * t / 8.0, "% of step"))

for m in maps:
    for size in ("640x480", "1280x720"):
        base = "frame/%s/%s" % (m, size)
        floor = counter("floor/%s/%s" % (m, size), "fps")
        for bloom in ("bloom_off", "bloom_on"):
            fps = counter(base + "/" + bloom, "fps")
            row("fps %s %s %s" % (m, size, bloom.replace("_", " ")), fmt(fps), fmt(floor, " one-call floor"),
                fmt(ratio(floor, fps), "x floor"), "<= 2x" if m == dm1 and bloom == "bloom_off" else "")
        on, off = counter(base + "/bloom_on", "fps"), counter(base + "/bloom_off", "fps")
        cost = ratio(off, on)
        row("bloom cost %s %s" % (m, size), fmt(cost and 100 * (cost - 1), "%"), "", "", "<= 25%")
        b = rows.get(base + "/bloom_off")
        if b:
            calls, pairs, others = b.get("drawcalls"), b.get("pairs"), b.get("other_calls")
            stages = b.get("pair_stages")
            row("draw calls %s %s (triangles %s, blended entries %s)" % (m, size, fmt(b.get("triangles")), fmt(b.get("blended"))),
                fmt(calls), "%s pairs%s + %s other" % (fmt(pairs), " (%s with stages apart)" % fmt(stages) if stages else "", fmt(others)),
                fmt(ratio(calls, (pairs or 0) + (others or 0)), "x"), "<= 1x" if m == dm1 else "")
    for size in ("640x480", "1280x720"):
        un = counter("frame/%s/%s/bloom_off/unbatched" % (m, size), "fps")
        if un is not None:
            b = counter("frame/%s/%s/bloom_off" % (m, size), "fps")
            row("batched over unbatched %s %s (bloom off)" % (m, size), fmt(b), fmt(un, " unbatched"),
                fmt(ratio(b, un), "x"), ">= 3x")

# The other programs' benchmarks as they are: the time of one run and the figures it counted.
PLAIN = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
         "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
         "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "bytes_per_second",
         "items_per_second"}
for name in sorted(n for n in rows if program.get(n) in extra):
    b = rows[name]
    figures = ", ".join("%s %s" % (k, fmt(float(v))) for k, v in sorted(b.items())
                        if k not in PLAIN and isinstance(v, (int, float)))
    row("%s %s" % (program[name][len("bench_"):], name), fmt(ms(name), " ms"), figures, "")
# The shadow passes on their own (bloom off) beside the bloom-only frame, oa_dm1 at 640x480.
bloom_only = counter("frame/%s/640x480/bloom_on" % dm1, "fps")
for p in ("shadowmaps", "stencil"):
    b = rows.get("frame/%s/640x480/pass_%s" % (dm1, p))
    if b:
        fps = b.get("fps")
        row("pass %s %s 640x480 (draw calls %s, triangles %s)" % (p, dm1, fmt(b.get("drawcalls")), fmt(b.get("triangles"))),
            fmt(fps and 1000.0 / fps, " ms"), fmt(bloom_only and 1000.0 / bloom_only, " ms bloom only"),
            fmt(ratio(bloom_only, fps), "x"))
for m in maps[:1]:
    base = "frame/%s/640x480" % m
    b = rows.get(base + "/particles")
    if b:
        fps, bloom = counter(base + "/particles", "fps"), counter(base + "/bloom_on", "fps")
        row("fps %s 640x480 particles (%s of them; %s draw calls, %s triangles)" % (m, fmt(b.get("particles")),
            fmt(b.get("drawcalls")), fmt(b.get("triangles"))), fmt(fps), fmt(bloom, " bloom only"),
            fmt(ratio(bloom, fps), "x bloom only"))
bloom_frame = "frame/%s/640x480/bloom_on" % dm1
for p in ("ssao", "skyray", "wave", "postprocess", "blur", "emboss"):
    name = "frame/%s/640x480/pass/%s" % (dm1, p)
    if name not in rows:
        continue
    b = rows[name]
    row("frame %s 640x480 %s alone (calls %s, triangles %s)" % (dm1, p, fmt(b.get("drawcalls")), fmt(b.get("triangles"))),
        fmt(ms(name), " ms"), fmt(ms(bloom_frame), " ms bloom only"), fmt(ratio(ms(name), ms(bloom_frame)), "x"))

w = [max(len(str(r[i])) for r in table + [("measure", "value", "floor", "ratio", "goal")]) for i in range(5)]
print("%d cores, load average %s (other work shares this machine)" % (cores, load))
for r in [("measure", "value", "floor", "ratio", "goal")] + table:
    print("  ".join(str(c).ljust(w[i]) for i, c in enumerate(r)).rstrip())
EOF

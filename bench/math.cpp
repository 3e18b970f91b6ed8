// The table trigonometry and bit-trick roots exist for speed: each is measured beside the C
// library call it stands in for, over the same inputs, plus the vector and matrix operations
// that every body and vertex goes through.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/sin_table.h"

namespace {

// Number of inputs in every generated set. The vector and matrix benchmarks also use it to turn
// iterations into items, so their loops must keep covering the whole set.
const int count = 4096;

// Angles of a few turns either way, as the callers pass them.
const std::vector<double>& angles() {
    // Built once, on the first call, and shared from then on, so fsin, fcos and their library
    // counterparts all see the same numbers. The fixed seed repeats the sequence from run to run.
    static std::vector<double> v = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> u(-12.0, 12.0);
        std::vector<double> a(count);
        for (double& x : a) x = u(rng);
        return a;
    }();
    return v;
}

const std::vector<double>& cosines() {
    static std::vector<double> v = [] {
        std::mt19937 rng(2);
        // Stays inside the domain of acos; outside -1 to 1 std::acos returns NaN, and one NaN
        // would turn the whole sum into NaN.
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::vector<double> a(count);
        for (double& x : a) x = u(rng);
        return a;
    }();
    return v;
}

const std::vector<float>& lengths() {
    static std::vector<float> v = [] {
        std::mt19937 rng(3);
        // The lower bound stays above zero so that 1 / sqrt(x) remains finite; at 0.001 it is
        // about 31.6.
        std::uniform_real_distribution<float> u(0.001f, 1000.0f);
        std::vector<float> a(count);
        for (float& x : a) x = u(rng);
        return a;
    }();
    return v;
}

// The callable is a template parameter, not a function pointer, so the compiler can inline it and
// the loop times the function itself. The input set is built while the arguments are evaluated,
// before timing starts.
template <typename T, typename F>
void run(benchmark::State& state, const std::vector<T>& in, F f) {
    for (auto _ : state) {
        T sum = 0;
        for (T x : in) sum += f(x);
        // Without a use of the sum the compiler could drop the whole inner loop.
        benchmark::DoNotOptimize(sum);
    }
    // One iteration covers the whole set, so 10 iterations over 4096 inputs count as 40960 items.
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}

void BM_fsin(benchmark::State& s) { run(s, angles(), [](double x) { return fsin(x); }); }
void BM_std_sin(benchmark::State& s) { run(s, angles(), [](double x) { return std::sin(x); }); }
void BM_fcos(benchmark::State& s) { run(s, angles(), [](double x) { return fcos(x); }); }
void BM_std_cos(benchmark::State& s) { run(s, angles(), [](double x) { return std::cos(x); }); }
void BM_facos(benchmark::State& s) { run(s, cosines(), [](double x) { return facos(x); }); }
void BM_std_acos(benchmark::State& s) { run(s, cosines(), [](double x) { return std::acos(x); }); }
void BM_InvSqrt(benchmark::State& s) { run(s, lengths(), [](float x) { return inv_sqrt(x); }); }
void BM_std_inv_sqrt(benchmark::State& s) {
    // x is a float, so this picks the single-precision overload of std::sqrt, the same width that
    // inv_sqrt is given.
    run(s, lengths(), [](float x) { return 1.0f / std::sqrt(x); });
}
void BM_newtonSqrt(benchmark::State& s) { run(s, lengths(), [](float x) { return newton_sqrt(x); }); }
void BM_std_sqrt(benchmark::State& s) { run(s, lengths(), [](float x) { return std::sqrt(x); }); }

BENCHMARK(BM_fsin);
BENCHMARK(BM_std_sin);
BENCHMARK(BM_fcos);
BENCHMARK(BM_std_cos);
BENCHMARK(BM_facos);
BENCHMARK(BM_std_acos);
BENCHMARK(BM_InvSqrt);
BENCHMARK(BM_std_inv_sqrt);
BENCHMARK(BM_newtonSqrt);
BENCHMARK(BM_std_sqrt);

std::vector<vec3> points() {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<vec3> p(count);
    for (vec3& v : p) v = vec3(u(rng), u(rng), u(rng));
    return p;
}

void BM_vec3_normalize(benchmark::State& state) {
    std::vector<vec3> p = points();
    for (auto _ : state) {
        for (vec3& v : p) {
            // Works on a copy so that p keeps its original lengths; normalizing in place would
            // feed unit vectors to every pass after the first. The copy is part of the measured
            // time.
            vec3 n = v;
            n.normalize();
            benchmark::DoNotOptimize(n);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_vec3_normalize);

void BM_vec3_cross_dot(benchmark::State& state) {
    std::vector<vec3> p = points();
    for (auto _ : state) {
        float sum = 0;
        // Starts at 1 because each step pairs a point with the one before it: 4096 points give
        // 4095 steps, hence count - 1 items below.
        for (int i = 1; i < count; i++) sum += vec3::crossproduct(p[i - 1], p[i]) * p[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (count - 1));
}
BENCHMARK(BM_vec3_cross_dot);

void BM_matrix4_product(benchmark::State& state) {
    matrix4 view, proj;
    matrix4::mat_left(view, vec3(1, 2, 3));
    proj.perspective(90, 1.333f, 1, 2001, false);
    for (auto _ : state) {
        // One iteration is one product, so the reported time is already the cost per product and
        // no item count is set.
        matrix4 m = view * proj;
        benchmark::DoNotOptimize(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_matrix4_product);

void BM_matrix4_transform(benchmark::State& state) {
    std::vector<vec3> p = points();
    matrix4 m;
    m.perspective(90, 1.333f, 1, 2001, false);
    for (auto _ : state) {
        for (const vec3& v : p) {
            vec4 r = m * vec4(v.x, v.y, v.z, 1);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_matrix4_transform);

void BM_matrix4_inverse(benchmark::State& state) {
    matrix4 m;
    matrix4::mat_top(m, vec3(4, 5, 6));
    for (auto _ : state) {
        matrix4 i = m.inverse();
        benchmark::DoNotOptimize(i);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_matrix4_inverse);

void BM_quaternion_slerp(benchmark::State& state) {
    // Both inputs have unit length: 0.64 + 0.36 = 1 and 0.01 + 0.09 + 0.81 + 0.09 = 1.
    quaternion a(0.8f, 0.6f, 0, 0), b(0.1f, 0.3f, 0.9f, 0.3f), out;
    float t = 0;
    for (auto _ : state) {
        // Walks t from about 0.01 to 0.99 and wraps back to 0.01, so the work varies between
        // iterations and t never reaches either end point.
        t = t > 0.98f ? 0.01f : t + 0.01f;
        quaternion::slerp(a, b, t, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_quaternion_slerp);

}  // namespace

BENCHMARK_MAIN();

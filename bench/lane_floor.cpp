// The band-pass recursion alone in vector lanes: the floor of many series
// at once. One, two or four vectors of lanes side by side (one series a lane, each with
// its own coefficients), the two previous values of each lane in registers,
// the inputs already laid out index by index and lane by lane, each value
// rounded straight into the output block in the same layout. No gathering
// from the callers' series, no scattering back, no working memory: what the
// lanes' arithmetic alone can reach on each path, beside which the engine's
// figures are read. The same double operations per lane as the floor of one
// series, in the same order.
#include <cstddef>
#include <cstdint>

#include "baselines.hpp"

namespace baseline {
namespace {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LANE_FLOOR_X86 1
#else
#define LANE_FLOOR_X86 0
#endif

template <int W>
struct Vectors {
    typedef double Doubles __attribute__((vector_size(8 * W)));
    typedef float Floats __attribute__((vector_size(4 * W)));
};

// x and out: count rows of W * V floats; gain, feedback1, alpha: W * V
// doubles, lane by lane.
template <int W, int V>
inline __attribute__((always_inline)) void Run(const float* x, std::ptrdiff_t count, const double* gain,
                                               const double* feedback1, const double* alpha, float* out) {
    using D = typename Vectors<W>::Doubles;
    using F = typename Vectors<W>::Floats;
    constexpr int L = W * V;
    D a[V], b[V], c[V], y1[V], y2[V], x1[V], x2[V];
    for (int v = 0; v < V; ++v) {
        __builtin_memcpy(&a[v], gain + v * W, sizeof(D));
        __builtin_memcpy(&b[v], feedback1 + v * W, sizeof(D));
        __builtin_memcpy(&c[v], alpha + v * W, sizeof(D));
        y1[v] = y2[v] = D{};
        F f0, f1;
        __builtin_memcpy(&f0, x + v * W, sizeof(F));
        __builtin_memcpy(&f1, x + L + v * W, sizeof(F));
        x2[v] = __builtin_convertvector(f0, D);
        x1[v] = __builtin_convertvector(f1, D);
    }
    for (std::ptrdiff_t i = 2; i < count; ++i) {
        for (int v = 0; v < V; ++v) {
            F f;
            __builtin_memcpy(&f, x + i * L + v * W, sizeof(F));
            const D xi = __builtin_convertvector(f, D);
            const D difference = xi - x2[v];
            const D y = (a[v] * difference + b[v] * y1[v]) - c[v] * y2[v];
            const F r = __builtin_convertvector(y, F);
            __builtin_memcpy(out + i * L + v * W, &r, sizeof(F));
            y2[v] = y1[v];
            y1[v] = y;
            x2[v] = x1[v];
            x1[v] = xi;
        }
    }
}

#if LANE_FLOOR_X86
template <int V>
__attribute__((noinline)) void RunSse2(const float* x, std::ptrdiff_t n, const double* a, const double* b,
                                       const double* c, float* out) {
    Run<2, V>(x, n, a, b, c, out);
}
template <int V>
__attribute__((target("avx"), noinline)) void RunAvx(const float* x, std::ptrdiff_t n, const double* a,
                                                     const double* b, const double* c, float* out) {
    Run<4, V>(x, n, a, b, c, out);
}
template <int V>
__attribute__((target("avx512f"), noinline)) void RunAvx512(const float* x, std::ptrdiff_t n, const double* a,
                                                            const double* b, const double* c, float* out) {
    Run<8, V>(x, n, a, b, c, out);
}

template <int V>
bool RunWidth(int width, const float* x, std::int32_t count, const double* gain, const double* feedback1,
              const double* alpha, float* out) {
    switch (width) {
        case 2: RunSse2<V>(x, count, gain, feedback1, alpha, out); return true;
        case 4:
            if (!__builtin_cpu_supports("avx")) return false;
            RunAvx<V>(x, count, gain, feedback1, alpha, out);
            return true;
        case 8:
            if (!__builtin_cpu_supports("avx512f")) return false;
            RunAvx512<V>(x, count, gain, feedback1, alpha, out);
            return true;
        default: return false;
    }
}
#endif

}  // namespace

bool LaneFloorBandPass(int width, int vectors, const float* x, std::int32_t count, const double* gain,
                       const double* feedback1, const double* alpha, float* out) {
#if LANE_FLOOR_X86
    switch (vectors) {
        case 1: return RunWidth<1>(width, x, count, gain, feedback1, alpha, out);
        case 2: return RunWidth<2>(width, x, count, gain, feedback1, alpha, out);
        case 4: return RunWidth<4>(width, x, count, gain, feedback1, alpha, out);
        default: return false;
    }
#else
    (void)width, (void)vectors, (void)x, (void)count, (void)gain, (void)feedback1, (void)alpha, (void)out;
    return false;
#endif
}

}  // namespace baseline

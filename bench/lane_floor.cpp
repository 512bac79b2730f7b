// The lane floors: the band-pass recursion, and the predict 1 step on it,
// alone in vector lanes, one series a lane, on inputs already laid out
// index by index and lane by lane, each value rounded straight into an
// output block of the same layout. No gathering from the callers' series,
// no scattering back, no window in memory: what the lanes' arithmetic alone
// reaches on each path, beside which the engine's figures are read. The same
// double operations per lane as one series does, in the same order.
//
// Each path's kernels are lane_floor_kernels.inc compiled for that path's
// registers, with that path's own instructions for widening and rounding
// (cvtps2pd / cvtpd2ps on xmm, ymm or zmm; f64x2.promote_low_f32x4 and
// f32x4.demote_f64x2_zero in WebAssembly), so that no conversion is split
// into narrower ones and put back together. Each kernel comes in two forms:
// reading and widening both inputs of each difference at every index, and
// carrying them, each input widened once and kept in a register for the
// index two on; the floor is the faster. bench/check_floor_code.sh reads
// the compiled loops back and reports any stack access or split conversion.
#include <cstddef>
#include <cstdint>

#include "baselines.hpp"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LANE_FLOOR_X86 1
#include <immintrin.h>
#else
#define LANE_FLOOR_X86 0
#endif
#if defined(__wasm_simd128__)
#define LANE_FLOOR_WASM 1
#include <wasm_simd128.h>
#else
#define LANE_FLOOR_WASM 0
#endif

namespace baseline {
namespace {

using Kernel = void (*)(const float*, std::ptrdiff_t, const LaneCoefficients*, float*);

// The compiler may no longer assume that p holds what it held: loads through
// it are made again, from memory, at each index.
template <typename T>
inline __attribute__((always_inline)) void Opaque(T*& p) {
    __asm__ volatile("" : "+r"(p));
}

#if LANE_FLOOR_X86

#pragma GCC push_options
#pragma GCC target("sse2")
namespace sse2 {
constexpr int kWidth = 2;
using D = __m128d;
inline D Widen(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}
inline void Narrow(float* p, D v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(_mm_cvtpd_ps(v))); }
inline D Load(const double* p) { return _mm_load_pd(p); }
inline D Add(D a, D b) { return _mm_add_pd(a, b); }
inline D Sub(D a, D b) { return _mm_sub_pd(a, b); }
inline D Mul(D a, D b) { return _mm_mul_pd(a, b); }
inline D Zero() { return _mm_setzero_pd(); }
inline void Keep(D& v) { __asm__("" : "+x"(v)); }
#include "lane_floor_kernels.inc"
}  // namespace sse2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx")
namespace avx {
constexpr int kWidth = 4;
using D = __m256d;
inline D Widen(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
inline void Narrow(float* p, D v) { _mm_storeu_ps(p, _mm256_cvtpd_ps(v)); }
inline D Load(const double* p) { return _mm256_load_pd(p); }
inline D Add(D a, D b) { return _mm256_add_pd(a, b); }
inline D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
inline D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
inline D Zero() { return _mm256_setzero_pd(); }
inline void Keep(D& v) { __asm__("" : "+x"(v)); }
#include "lane_floor_kernels.inc"
}  // namespace avx
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
// GCC 12's _mm512_cvtps_pd and _mm512_cvtpd_ps start from an undefined
// vector that it then warns of where they are inlined; their zero-masked
// forms with every lane kept are the same unmasked vcvtps2pd and vcvtpd2ps.
namespace avx512 {
constexpr int kWidth = 8;
using D = __m512d;
inline D Widen(const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); }
inline void Narrow(float* p, D v) { _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(0xFF, v)); }
inline D Load(const double* p) { return _mm512_load_pd(p); }
inline D Add(D a, D b) { return _mm512_add_pd(a, b); }
inline D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
inline D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
inline D Zero() { return _mm512_setzero_pd(); }
inline void Keep(D& v) { __asm__("" : "+v"(v)); }
#include "lane_floor_kernels.inc"
}  // namespace avx512
#pragma GCC pop_options

#endif  // LANE_FLOOR_X86

#if LANE_FLOOR_WASM
namespace wasm {
constexpr int kWidth = 2;
using D = v128_t;
inline D Widen(const float* p) { return wasm_f64x2_promote_low_f32x4(wasm_v128_load64_zero(p)); }
// The empty asm keeps Clang from seeing that the high half of the rounded
// vector is unused, which it takes to round each lane through a scalar.
inline void Narrow(float* p, D v) {
    v128_t pair = wasm_f32x4_demote_f64x2_zero(v);
    __asm__("" : "+r"(pair));
    wasm_v128_store64_lane(p, pair, 0);
}
inline D Load(const double* p) { return wasm_v128_load(p); }
inline D Add(D a, D b) { return wasm_f64x2_add(a, b); }
inline D Sub(D a, D b) { return wasm_f64x2_sub(a, b); }
inline D Mul(D a, D b) { return wasm_f64x2_mul(a, b); }
inline D Zero() { return wasm_f64x2_splat(0.0); }
inline void Keep(D& v) { __asm__("" : "+r"(v)); }
#include "lane_floor_kernels.inc"
}  // namespace wasm
#endif

// The kernels of a path, null where the build or the processor has none.
const Kernel* Kernels(LaneFloorKind kind, int width) {
    const int form = static_cast<int>(kind);
    switch (width) {
#if LANE_FLOOR_X86
        case 2: return sse2::kKinds[form];
        case 4:
            if (!__builtin_cpu_supports("avx")) return nullptr;
            return avx::kKinds[form];
        case 8:
            if (!__builtin_cpu_supports("avx512f")) return nullptr;
            return avx512::kKinds[form];
#elif LANE_FLOOR_WASM
        case 2: return wasm::kKinds[form];
#endif
        default: (void)form; return nullptr;
    }
}

}  // namespace

bool LaneFloorRuns(int width) { return Kernels(LaneFloorKind::kBandPass, width) != nullptr; }

bool LaneFloor(LaneFloorKind kind, int width, int vectors, const float* x, std::int32_t count,
               const LaneCoefficients& c, float* out) {
    const Kernel* kernels = Kernels(kind, width);
    if (!kernels || vectors < 1 || vectors > kMaxVectors || width * vectors > LaneCoefficients::kLanes) return false;
    kernels[vectors - 1](x, count, &c, out);
    return true;
}

void FillLaneCoefficients(std::int32_t period, LaneCoefficients& c) {
    const BandPassCoefficients b = Coefficients(period);
    for (int l = 0; l < LaneCoefficients::kLanes; ++l) {
        c.gain[l] = b.inputGain;
        c.feedback1[l] = b.feedback1;
        c.alpha[l] = b.alpha;
        c.weight0[l] = 1.0 / 3.0;
        c.weight1[l] = 2.0 / 3.0;
        c.vossGain[l] = 3.0;
    }
}

}  // namespace baseline

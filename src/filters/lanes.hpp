// Vectors of doubles with one series per lane, for the kernels of many series
// at once: Pack<W, M> is M vectors of W doubles (the compiler's generic
// vectors, lowered to SSE2, AVX or AVX-512 registers, or WebAssembly SIMD,
// by the target of the function they are inlined into). Its operators do
// lane by lane exactly the double operation of their name, on their operands
// in the order written, so a kernel written for a lane type V gives in each
// lane of a Pack the bits it gives for one series with V = double. Nothing
// here fuses a multiply and an add (-ffp-contract=off, and the operators
// round each product before the sum is formed, as double code does).
#ifndef VOSSFILTERS_FILTERS_LANES_HPP
#define VOSSFILTERS_FILTERS_LANES_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define VOSSFILTERS_LANES 1
#else
#define VOSSFILTERS_LANES 0
#endif

#if VOSSFILTERS_LANES

// GCC: the wider paths' own instructions where its generic vector code
// would be lowered for the baseline's registers (Widen, Splat). Clang lowers
// after inlining, and refuses wide vectors passed to a function of another
// target, so it takes the generic code.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(VOSSFILTERS_NO_AVX) && !defined(__clang__)
#define VOSSFILTERS_LANES_X86 1
#include <immintrin.h>
#else
#define VOSSFILTERS_LANES_X86 0
#endif
// GCC on x86: SSE2's own widening of a pair of floats (the baseline's).
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && !defined(__clang__)
#define VOSSFILTERS_LANES_SSE2_X86 1
#include <emmintrin.h>
#else
#define VOSSFILTERS_LANES_SSE2_X86 0
#endif
// WebAssembly SIMD: its own rounding of a pair, and widening of the rounded
// pair (Clang rounds a generic pair, and widens the rounded one, a lane at a
// time through scalars).
#if defined(__wasm_simd128__)
#define VOSSFILTERS_LANES_WASM 1
#include <wasm_simd128.h>
#else
#define VOSSFILTERS_LANES_WASM 0
#endif

// Clang notes (-Wpsabi) that a function returning or taking a wide vector,
// built without AVX, passes it in memory where code built with AVX passes
// it in registers. That matters only between code built for the two:
// these functions are inline, defined here alone and built with the same
// flags in every file of the library, which passes no vector out of it; in
// the kernels, built for their path, they are inlined. The note is silenced
// for this header only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpsabi"
#endif

namespace vossfilters {
namespace lanes {

// W doubles, W floats and W 64-bit masks.
template <int W>
struct NativeOf;
template <>
struct NativeOf<2> {
    typedef double Doubles __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(8)));
    typedef std::int64_t Masks __attribute__((vector_size(16)));
    // The same at any address of their elements.
    typedef double LooseDoubles __attribute__((vector_size(16), aligned(8), may_alias));
    typedef float LooseFloats __attribute__((vector_size(8), aligned(4), may_alias));
    typedef std::int64_t LooseMasks __attribute__((vector_size(16), aligned(8), may_alias));
    static Doubles Splat(double s) noexcept { return Doubles{s, s}; }
};
template <>
struct NativeOf<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
    typedef std::int64_t Masks __attribute__((vector_size(32)));
    // The same at any address of their elements.
    typedef double LooseDoubles __attribute__((vector_size(32), aligned(8), may_alias));
    typedef float LooseFloats __attribute__((vector_size(16), aligned(4), may_alias));
    typedef std::int64_t LooseMasks __attribute__((vector_size(32), aligned(8), may_alias));
    static Doubles Splat(double s) noexcept;
};
template <>
struct NativeOf<8> {
    typedef double Doubles __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(32)));
    typedef std::int64_t Masks __attribute__((vector_size(64)));
    // The same at any address of their elements.
    typedef double LooseDoubles __attribute__((vector_size(64), aligned(8), may_alias));
    typedef float LooseFloats __attribute__((vector_size(32), aligned(4), may_alias));
    typedef std::int64_t LooseMasks __attribute__((vector_size(64), aligned(8), may_alias));
    static Doubles Splat(double s) noexcept;
};

template <int W, int M>
struct Pack {
    using Doubles = typename NativeOf<W>::Doubles;
    using Floats = typename NativeOf<W>::Floats;
    using Masks = typename NativeOf<W>::Masks;
    using LooseDoubles = typename NativeOf<W>::LooseDoubles;
    using LooseFloats = typename NativeOf<W>::LooseFloats;
    using LooseMasks = typename NativeOf<W>::LooseMasks;
    static constexpr int kWidth = W;
    static constexpr int kLanes = W * M;

    Doubles v[static_cast<std::size_t>(M)];

    Pack() noexcept = default;
    // Copies vector by vector (GCC copies the aggregate into the window of a
    // wider path's kernel in pieces of the baseline's registers, through
    // the stack).
    Pack(const Pack& o) noexcept {
        for (int m = 0; m < M; ++m) v[m] = o.v[m];
    }
    Pack& operator=(const Pack& o) noexcept {
        for (int m = 0; m < M; ++m) v[m] = o.v[m];
        return *this;
    }
    // Every lane s.
    explicit Pack(double s) noexcept {
        // (Each path's own broadcast: GCC lowers a generic one for the
        // baseline's registers, building a wide vector in memory.)
        const Doubles n = NativeOf<W>::Splat(s);
        for (int m = 0; m < M; ++m) v[m] = n;
    }
};

template <int W, int M>
inline Pack<W, M> operator+(const Pack<W, M>& a, const Pack<W, M>& b) noexcept {
    Pack<W, M> r;
    for (int m = 0; m < M; ++m) r.v[m] = a.v[m] + b.v[m];
    return r;
}
template <int W, int M>
inline Pack<W, M> operator-(const Pack<W, M>& a, const Pack<W, M>& b) noexcept {
    Pack<W, M> r;
    for (int m = 0; m < M; ++m) r.v[m] = a.v[m] - b.v[m];
    return r;
}
template <int W, int M>
inline Pack<W, M> operator*(const Pack<W, M>& a, const Pack<W, M>& b) noexcept {
    Pack<W, M> r;
    for (int m = 0; m < M; ++m) r.v[m] = a.v[m] * b.v[m];
    return r;
}
// A shared factor (a weight, the gain) times every lane.
template <int W, int M>
inline Pack<W, M> operator*(double a, const Pack<W, M>& b) noexcept {
    return Pack<W, M>(a) * b;
}

// W floats widened exactly. GCC lowers a generic conversion for the
// baseline's registers before it is inlined into a kernel built for wider
// ones, so the wider paths widen with their own instructions (inlined into
// their kernels, which are built for them).
#if VOSSFILTERS_LANES_SSE2_X86
// (GCC widens a generic pair one float at a time, each into a register it
// clears first: SSE2's own widening of a pair takes one instruction.)
inline NativeOf<2>::Doubles Widen(NativeOf<2>::Floats f) noexcept {
    const __m128 pair = _mm_castpd_ps(_mm_set_sd(__builtin_bit_cast(double, f)));
    return (NativeOf<2>::Doubles)_mm_cvtps_pd(pair);
}
#else
inline NativeOf<2>::Doubles Widen(NativeOf<2>::Floats f) noexcept {
    return __builtin_convertvector(f, NativeOf<2>::Doubles);
}
#endif
#if VOSSFILTERS_LANES_X86
__attribute__((target("avx"))) inline NativeOf<4>::Doubles Widen(NativeOf<4>::Floats f) noexcept {
    return (NativeOf<4>::Doubles)_mm256_cvtps_pd((__m128)f);
}
__attribute__((target("avx512f"))) inline NativeOf<8>::Doubles Widen(NativeOf<8>::Floats f) noexcept {
    // (The zero-masked form: GCC 12 warns about the undefined merge operand of
    // the plain one.)
    return (NativeOf<8>::Doubles)_mm512_maskz_cvtps_pd(0xFF, (__m256)f);
}
#else
inline NativeOf<4>::Doubles Widen(NativeOf<4>::Floats f) noexcept {
    return __builtin_convertvector(f, NativeOf<4>::Doubles);
}
inline NativeOf<8>::Doubles Widen(NativeOf<8>::Floats f) noexcept {
    return __builtin_convertvector(f, NativeOf<8>::Doubles);
}
#endif

// s in every lane, likewise with each wider path's own instruction.
#if VOSSFILTERS_LANES_X86
__attribute__((target("avx"))) inline NativeOf<4>::Doubles NativeOf<4>::Splat(double s) noexcept {
    return (Doubles)_mm256_set1_pd(s);
}
__attribute__((target("avx512f"))) inline NativeOf<8>::Doubles NativeOf<8>::Splat(double s) noexcept {
    return (Doubles)_mm512_set1_pd(s);
}
#else
inline NativeOf<4>::Doubles NativeOf<4>::Splat(double s) noexcept { return Doubles{s, s, s, s}; }
inline NativeOf<8>::Doubles NativeOf<8>::Splat(double s) noexcept { return Doubles{s, s, s, s, s, s, s, s}; }
#endif

// kLanes doubles from p, lane k from p[k].
template <typename P>
inline P LoadPack(const double* p) noexcept {
    P r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        r.v[m] = *reinterpret_cast<const typename P::LooseDoubles*>(p + m * P::kWidth);
    }
    return r;
}
template <typename P>
inline void StorePack(double* p, const P& x) noexcept {
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        *reinterpret_cast<typename P::LooseDoubles*>(p + m * P::kWidth) = x.v[m];
    }
}
// x, unchanged, with how it was made hidden from the compiler: a widened
// input a kernel keeps for a later step stays in its register, where GCC
// would otherwise keep the floats and widen them again at the later use.
template <typename P>
inline void Keep(P& x) noexcept {
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) __asm__("" : "+v"(x.v[m]));
#else
    (void)x;
#endif
}
// kLanes floats from p, each widened exactly.
template <typename P>
inline P LoadFloats(const float* p) noexcept {
    P r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        const typename P::Floats f = *reinterpret_cast<const typename P::LooseFloats*>(p + m * P::kWidth);
        r.v[m] = Widen(f);
    }
    return r;
}
// Vector m of x, each lane rounded to a float (the rounding of the generic
// conversion: the current mode's, round to nearest under the library's
// guard). GCC on x86 clears the upper half of a generic pair's register
// first: SSE2's own rounding of a pair does without.
#if VOSSFILTERS_LANES_SSE2_X86
inline NativeOf<2>::Floats NarrowPair(NativeOf<2>::Doubles x) noexcept {
    return __builtin_bit_cast(NativeOf<2>::Floats, _mm_cvtsd_f64(_mm_castps_pd(_mm_cvtpd_ps((__m128d)x))));
}
#elif VOSSFILTERS_LANES_WASM
// WebAssembly: a pair rounded (to nearest, its only mode) into the low half
// of a vector. The empty asm keeps Clang from seeing that the high half is
// unused, which it would take to round each lane through a scalar.
inline v128_t NarrowPair(NativeOf<2>::Doubles x) noexcept {
    v128_t pair = wasm_f32x4_demote_f64x2_zero((v128_t)x);
    __asm__("" : "+r"(pair));
    return pair;
}
#endif
// (f by reference: Clang would warn of a wide vector returned from a
// function of the baseline's target.)
template <typename P>
inline void NarrowVector(const typename P::Doubles& d, typename P::Floats& f) noexcept {
#if VOSSFILTERS_LANES_SSE2_X86
    if constexpr (P::kWidth == 2) {
        f = NarrowPair(d);
        return;
    }
#endif
    f = __builtin_convertvector(d, typename P::Floats);
}
template <typename P>
inline void Narrow(const P& x, int m, typename P::Floats& f) noexcept {
    NarrowVector<P>(x.v[m], f);
}

// Each lane rounded to the nearest float, to p[k]; the rounded values,
// widened again, in `back`.
template <typename P>
inline void StoreFloats(float* p, const P& x, P& back) noexcept {
#if VOSSFILTERS_LANES_WASM
    if constexpr (P::kWidth == 2) {
        for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
            const v128_t pair = NarrowPair(x.v[m]);
            wasm_v128_store64_lane(p + m * P::kWidth, pair, 0);
            back.v[m] = (typename P::Doubles)wasm_f64x2_promote_low_f32x4(pair);
        }
        return;
    }
#endif
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        Narrow(x, m, f);
        *reinterpret_cast<typename P::LooseFloats*>(p + m * P::kWidth) = f;
        back.v[m] = Widen(f);
    }
}
template <typename P>
inline void StoreFloats(float* p, const P& x) noexcept {
#if VOSSFILTERS_LANES_WASM
    if constexpr (P::kWidth == 2) {
        for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
            wasm_v128_store64_lane(p + m * P::kWidth, NarrowPair(x.v[m]), 0);
        }
        return;
    }
#endif
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        Narrow(x, m, f);
        *reinterpret_cast<typename P::LooseFloats*>(p + m * P::kWidth) = f;
    }
}

// A row of kLanes values of the caller's, p[k] for lane k, as the kernels
// read them: floats widened exactly, doubles first rounded to floats (as a
// cast rounds them: the vector conversion rounds each lane as the scalar
// one does, NaN included) and widened. And a row of results to p: each lane
// rounded to a float, widened again for doubles.
template <typename P>
inline P LoadRow(const float* p) noexcept {
    return LoadFloats<P>(p);
}
template <typename P>
inline P LoadRow(const double* p) noexcept {
    P r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        // (A value first: a reference would claim the vector's alignment.)
        const typename P::Doubles d = *reinterpret_cast<const typename P::LooseDoubles*>(p + m * P::kWidth);
        typename P::Floats f;
        NarrowVector<P>(d, f);
        r.v[m] = Widen(f);
    }
    return r;
}
template <typename P>
inline void StoreRow(float* p, const P& x) noexcept {
    StoreFloats(p, x);
}
template <typename P>
inline void StoreRow(double* p, const P& x) noexcept {
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        Narrow(x, m, f);
        *reinterpret_cast<typename P::LooseDoubles*>(p + m * P::kWidth) = Widen(f);
    }
}
// StoreRow with non-temporal stores, which write the row to memory without
// reading its lines into the cache first (for an output too large for the
// cache that nothing reads again); p 16-byte aligned. The rounded values
// are StoreRow's. Only rows of doubles are streamed (GroupRun::StreamOutput).
#if VOSSFILTERS_LANES_SSE2_X86
inline constexpr bool kStreamRows = true;
typedef double StreamDoubles __attribute__((vector_size(16)));
// Part k of a vector, 16 bytes, taken in its registers.
template <int K, typename V>
inline StreamDoubles DoublesPart(const V& v) noexcept {
    return __builtin_shufflevector(v, v, 2 * K, 2 * K + 1);
}
template <typename V, int... K>
inline void StreamDoublesParts(double* p, const V& v, std::integer_sequence<int, K...>) noexcept {
    (_mm_stream_pd(p + 2 * K, static_cast<__m128d>(DoublesPart<K>(v))), ...);
}
template <typename P>
inline void StreamRow(double* p, const P& x) noexcept {
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        Narrow(x, m, f);
        StreamDoublesParts(p + m * P::kWidth, Widen(f), std::make_integer_sequence<int, P::kWidth / 2>{});
    }
}
// After a run of non-temporal stores: they are ordered before what follows.
inline void StreamFence() noexcept { _mm_sfence(); }
#else
inline constexpr bool kStreamRows = false;
template <typename P>
inline void StreamRow(double* p, const P& x) noexcept {
    StoreRow(p, x);
}
inline void StreamFence() noexcept {}
#endif
// The same, with the row as the array now holds it, read as LoadRow reads
// it, in `back`.
template <typename P>
inline void StoreRow(float* p, const P& x, P& back) noexcept {
    StoreFloats(p, x, back);
}
template <typename P>
inline void StoreRow(double* p, const P& x, P& back) noexcept {
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        Narrow(x, m, f);
        back.v[m] = Widen(f);
        *reinterpret_cast<typename P::LooseDoubles*>(p + m * P::kWidth) = back.v[m];
    }
}

// Lane k of `yes` where mask[k] has every bit set, else lane k of `no`.
template <typename P>
struct LaneMask {
    typename P::Masks v[static_cast<std::size_t>(P::kLanes / P::kWidth)];
};
template <typename P>
inline LaneMask<P> LoadMask(const std::int64_t* p) noexcept {
    LaneMask<P> r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        r.v[m] = *reinterpret_cast<const typename P::LooseMasks*>(p + m * P::kWidth);
    }
    return r;
}
template <typename P>
inline P Select(const LaneMask<P>& mask, const P& yes, const P& no) noexcept {
    using Masks = typename P::Masks;
    P r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        const Masks bits = ((Masks)yes.v[m] & mask.v[m]) | ((Masks)no.v[m] & ~mask.v[m]);
        r.v[m] = (typename P::Doubles)bits;
    }
    return r;
}

}  // namespace lanes
}  // namespace vossfilters

#if defined(__clang__)
#pragma clang diagnostic pop
#endif


#endif  // VOSSFILTERS_LANES

#endif

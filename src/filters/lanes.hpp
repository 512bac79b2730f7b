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

#if defined(__GNUC__) || defined(__clang__)
#define VOSSFILTERS_LANES 1
#else
#define VOSSFILTERS_LANES 0
#endif

#if VOSSFILTERS_LANES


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
};
template <>
struct NativeOf<4> {
    typedef double Doubles __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
    typedef std::int64_t Masks __attribute__((vector_size(32)));
};
template <>
struct NativeOf<8> {
    typedef double Doubles __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(32)));
    typedef std::int64_t Masks __attribute__((vector_size(64)));
};

template <int W, int M>
struct Pack {
    using Doubles = typename NativeOf<W>::Doubles;
    using Floats = typename NativeOf<W>::Floats;
    using Masks = typename NativeOf<W>::Masks;
    static constexpr int kWidth = W;
    static constexpr int kLanes = W * M;

    Doubles v[static_cast<std::size_t>(M)];

    Pack() noexcept = default;
    // Every lane s.
    explicit Pack(double s) noexcept {
        Doubles n;
        for (int w = 0; w < W; ++w) n[w] = s;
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

// kLanes doubles from p, lane k from p[k].
template <typename P>
inline P LoadPack(const double* p) noexcept {
    P r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
template <typename P>
inline void StorePack(double* p, const P& x) noexcept {
    std::memcpy(p, &x, sizeof x);
}
// kLanes floats from p, each widened exactly.
template <typename P>
inline P LoadFloats(const float* p) noexcept {
    P r;
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        typename P::Floats f;
        std::memcpy(&f, p + m * P::kWidth, sizeof f);
        r.v[m] = __builtin_convertvector(f, typename P::Doubles);
    }
    return r;
}
// Each lane rounded to the nearest float, to p[k]; the rounded values,
// widened again, in `back`.
template <typename P>
inline void StoreFloats(float* p, const P& x, P& back) noexcept {
    for (int m = 0; m < P::kLanes / P::kWidth; ++m) {
        const typename P::Floats f = __builtin_convertvector(x.v[m], typename P::Floats);
        std::memcpy(p + m * P::kWidth, &f, sizeof f);
        back.v[m] = __builtin_convertvector(f, typename P::Doubles);
    }
}
template <typename P>
inline void StoreFloats(float* p, const P& x) noexcept {
    P back;
    StoreFloats(p, x, back);
}

// Lane k of `yes` where mask[k] has every bit set, else lane k of `no`.
template <typename P>
struct LaneMask {
    typename P::Masks v[static_cast<std::size_t>(P::kLanes / P::kWidth)];
};
template <typename P>
inline LaneMask<P> LoadMask(const std::int64_t* p) noexcept {
    LaneMask<P> r;
    std::memcpy(&r, p, sizeof r);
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


#endif  // VOSSFILTERS_LANES

#endif

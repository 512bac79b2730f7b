// Moves between the callers' series and a chunk's block of floats, index by
// index and lane by lane (x[t * lanes + r] is value t of lane r): four or
// eight series of contiguous values through in-register transposes, rows of
// adjacent series as they are, any others one value at a time. Doubles are
// rounded to floats on the way in and floats widened on the way out, as a
// cast does, element by element.
#ifndef VOSSFILTERS_FILTERS_LANE_MOVES_HPP
#define VOSSFILTERS_FILTERS_LANE_MOVES_HPP

#include <cstddef>

#include "lane_paths.hpp"

#if VOSSFILTERS_LANES

#if defined(__SSE__) || defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace vossfilters {
namespace lanes {

// Four series' values to and from the chunk's rows: x[t * lanes + r] is
// value t of series r. Four series of contiguous values move four by four
// through a 4 x 4 transpose; four adjacent series of a (time, series) array
// are a row already; any others move one value at a time. T is the type of
// the caller's values: a double is rounded to a float on the way in as a
// cast rounds it, a float widened exactly on the way out (the vector
// conversions round each element as the scalar one does, NaN included: a
// signalling NaN comes out quiet, with the top bits of its payload).
#if defined(__SSE__) || defined(__SSE2__) || defined(_M_X64)
#define VOSSFILTERS_LANES_TRANSPOSE 1
#else
#define VOSSFILTERS_LANES_TRANSPOSE 0
#endif

#if VOSSFILTERS_LANES_TRANSPOSE
// Four values from p, as floats, and four floats to p.
inline __m128 LoadFour(const float* p) noexcept { return _mm_loadu_ps(p); }
inline __m128 LoadFour(const double* p) noexcept {
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(p)), _mm_cvtpd_ps(_mm_loadu_pd(p + 2)));
}
inline void StoreFour(float* p, __m128 v) noexcept { _mm_storeu_ps(p, v); }
inline void StoreFour(double* p, __m128 v) noexcept {
    _mm_storeu_pd(p, _mm_cvtps_pd(v));
    _mm_storeu_pd(p + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
}
#endif

template <typename T>
inline void GatherFour(const T* const* from, std::ptrdiff_t stride, float* x, std::ptrdiff_t lanes,
                       std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    if (stride == 1) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t + 4 <= n; t += 4) {
            __m128 r0 = LoadFour(from[0] + t), r1 = LoadFour(from[1] + t);
            __m128 r2 = LoadFour(from[2] + t), r3 = LoadFour(from[3] + t);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(x + t * lanes, r0);
            _mm_storeu_ps(x + (t + 1) * lanes, r1);
            _mm_storeu_ps(x + (t + 2) * lanes, r2);
            _mm_storeu_ps(x + (t + 3) * lanes, r3);
        }
#endif
    } else if (from[1] == from[0] + 1 && from[2] == from[0] + 2 && from[3] == from[0] + 3) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t < n; ++t) _mm_storeu_ps(x + t * lanes, LoadFour(from[0] + t * stride));
#else
        for (; t < n; ++t) {
            for (int r = 0; r < 4; ++r) x[t * lanes + r] = static_cast<float>(from[0][t * stride + r]);
        }
#endif
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 4; ++r) x[t * lanes + r] = static_cast<float>(from[r][t * stride]);
    }
}

template <typename T>
inline void ScatterFour(const float* x, std::ptrdiff_t lanes, T* const* to, std::ptrdiff_t stride,
                        std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    if (stride == 1) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t + 4 <= n; t += 4) {
            __m128 r0 = _mm_loadu_ps(x + t * lanes), r1 = _mm_loadu_ps(x + (t + 1) * lanes);
            __m128 r2 = _mm_loadu_ps(x + (t + 2) * lanes), r3 = _mm_loadu_ps(x + (t + 3) * lanes);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            StoreFour(to[0] + t, r0);
            StoreFour(to[1] + t, r1);
            StoreFour(to[2] + t, r2);
            StoreFour(to[3] + t, r3);
        }
#endif
    } else if (to[1] == to[0] + 1 && to[2] == to[0] + 2 && to[3] == to[0] + 3) {
#if VOSSFILTERS_LANES_TRANSPOSE
        for (; t < n; ++t) StoreFour(to[0] + t * stride, _mm_loadu_ps(x + t * lanes));
#else
        for (; t < n; ++t) {
            for (int r = 0; r < 4; ++r) to[0][t * stride + r] = static_cast<T>(x[t * lanes + r]);
        }
#endif
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 4; ++r) to[r][t * stride] = static_cast<T>(x[t * lanes + r]);
    }
}

#if VOSSFILTERS_AVX
// The wider paths: eight series of contiguous values move eight by eight
// through an 8 x 8 transpose of AVX registers (half the loads, stores and
// shuffles a value of two 4 x 4 ones). r[j] holds value j of each series in
// and series j's values out, or the other way round.
__attribute__((target("avx"))) inline void Transpose8(__m256 (&r)[8]) noexcept {
    __m256 t[8], u[8];
    for (int h = 0; h < 8; h += 4) {
        t[h] = _mm256_unpacklo_ps(r[h], r[h + 1]);
        t[h + 1] = _mm256_unpackhi_ps(r[h], r[h + 1]);
        t[h + 2] = _mm256_unpacklo_ps(r[h + 2], r[h + 3]);
        t[h + 3] = _mm256_unpackhi_ps(r[h + 2], r[h + 3]);
        u[h] = _mm256_shuffle_ps(t[h], t[h + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[h + 1] = _mm256_shuffle_ps(t[h], t[h + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[h + 2] = _mm256_shuffle_ps(t[h + 1], t[h + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[h + 3] = _mm256_shuffle_ps(t[h + 1], t[h + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int j = 0; j < 4; ++j) {
        r[j] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x20);
        r[j + 4] = _mm256_permute2f128_ps(u[j], u[j + 4], 0x31);
    }
}

// Eight values from p, as floats, and eight floats to p.
__attribute__((target("avx"))) inline __m256 LoadEight(const float* p) noexcept { return _mm256_loadu_ps(p); }
__attribute__((target("avx"))) inline __m256 LoadEight(const double* p) noexcept {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(_mm256_loadu_pd(p))),
                                _mm256_cvtpd_ps(_mm256_loadu_pd(p + 4)), 1);
}
__attribute__((target("avx"))) inline void StoreEight(float* p, __m256 v) noexcept { _mm256_storeu_ps(p, v); }
__attribute__((target("avx"))) inline void StoreEight(double* p, __m256 v) noexcept {
    _mm256_storeu_pd(p, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
    _mm256_storeu_pd(p + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
}

// Values t .. n - 1 of eight series of stride 1, from[r][t], to x[t * lanes
// + r], and back.
template <typename T>
__attribute__((target("avx"))) VOSSFILTERS_NOINLINE void GatherEight(const T* const* from, float* x,
                                                                      std::ptrdiff_t lanes,
                                                                      std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    for (; t + 8 <= n; t += 8) {
        __m256 r[8];
        for (int j = 0; j < 8; ++j) r[j] = LoadEight(from[j] + t);
        Transpose8(r);
        for (int j = 0; j < 8; ++j) _mm256_storeu_ps(x + (t + j) * lanes, r[j]);
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 8; ++r) x[t * lanes + r] = static_cast<float>(from[r][t]);
    }
}

template <typename T>
__attribute__((target("avx"))) VOSSFILTERS_NOINLINE void ScatterEight(const float* x, std::ptrdiff_t lanes,
                                                                       T* const* to,
                                                                       std::ptrdiff_t n) noexcept {
    std::ptrdiff_t t = 0;
    for (; t + 8 <= n; t += 8) {
        __m256 r[8];
        for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(x + (t + j) * lanes);
        Transpose8(r);
        for (int j = 0; j < 8; ++j) StoreEight(to[j] + t, r[j]);
    }
    for (; t < n; ++t) {
        for (int r = 0; r < 8; ++r) to[r][t] = static_cast<T>(x[t * lanes + r]);
    }
}
#endif

}  // namespace lanes
}  // namespace vossfilters

#endif  // VOSSFILTERS_LANES

#endif  // VOSSFILTERS_FILTERS_LANE_MOVES_HPP

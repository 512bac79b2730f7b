/*
 * vossfilters: a wide band-pass filter and the Voss predictor for series of
 * 32-bit floats.
 *
 * Both entry points take a host-owned input series, one or two integer
 * parameters and a preallocated host-owned output series of the same length.
 * They return nothing, check nothing and report nothing: what each edge of the
 * arguments gives is documented below.
 *
 * Common contract
 * - input:  `count` floats, only read. Index 0 is the earliest sample.
 * - output: room for at least `count` floats. Exactly output[0 .. count) is
 *           written, each element once, in increasing index order; nothing at
 *           or beyond output[count] is touched.
 * - count <= 0: nothing is read or written.
 * - All arithmetic is IEEE-754 double precision in a fixed order; each output
 *   value is the double result rounded to the nearest float. The same
 *   arguments and input always give the same bits, on every build and
 *   processor (which NaN comes out where a NaN is the result is not fixed).
 * - The library keeps no state between calls. Calls may come from any number
 *   of threads at once, provided each concurrent call has its own `output`.
 * - Working memory: WideBandPassFilter takes none. Voss keeps the
 *   3 * predict weights and a window of the predictor values its sums read
 *   back: on the stack (3 KiB) up to predict 53, above that in one heap
 *   block of at most (3 * predict + count) doubles, released before the call
 *   returns. If that block cannot be had, `output` is left untouched.
 * - In place: `input` and `output` may be the same array. Step i then reads
 *   input[i - 2] after step i - 2 has replaced it with output[i - 2], so the
 *   result differs from the one with two separate arrays. This is not
 *   detected.
 * - NaN and infinity follow IEEE arithmetic, without traps. Step i reads
 *   input[i] and input[i - 2] from index L on, L being the number of leading
 *   zeros (5, or 3 * predict + 5 for Voss). A NaN at input[k] makes every
 *   output from index k on NaN when k >= L, from index k + 2 on when k is
 *   L - 2 or L - 1, and changes nothing when k < L - 2 (never read). The
 *   filters are recursive, so it never washes out.
 * - The caller's floating-point state does not matter: whatever its rounding
 *   direction, exception masks, flush-to-zero or denormals-are-zero, a call
 *   computes in the default state (round to nearest, exceptions masked),
 *   gives the same bits, never traps, and hands back the caller's state
 *   exactly as it found it, status flags included.
 */
#ifndef VOSSFILTERS_H
#define VOSSFILTERS_H

#include <stdint.h>

/* The library's version, also in the DLL's version resource; the SONAME
 * carries the major number, which changes only when the exported functions
 * or their results change. */
#define VOSSFILTERS_VERSION_MAJOR 1
#define VOSSFILTERS_VERSION_MINOR 1
#define VOSSFILTERS_VERSION_PATCH 0
#define VOSSFILTERS_VERSION_STRING "1.1.0"

/* VOSSFILTERS_LIBRARY_NAME: the file a host loads at run time (LoadLibrary,
 * dlopen). On Linux it is the SONAME, present where only the run-time is
 * installed; libvossfilters.so comes with the development files. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define VOSSFILTERS_LIBRARY_NAME "vossfilters.dll"
#elif defined(__APPLE__)
#  define VOSSFILTERS_LIBRARY_NAME "libvossfilters.dylib"
#else
#  define VOSSFILTERS_LIBRARY_NAME "libvossfilters.so.1"
#endif

/* VOSSFILTERS_CALL: the calling convention of the entry points. On 32-bit
 * Windows it is cdecl: the caller removes the arguments from the stack. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define VOSSFILTERS_CALL __cdecl
#else
#  define VOSSFILTERS_CALL
#endif

/* VOSSFILTERS_API: marks the exported entry points. The library is built with
 * VOSSFILTERS_BUILDING defined and hidden visibility for everything else.
 * VOSSFILTERS_STATIC: the static library is used (the CMake target defines
 * it for its users), so nothing is imported from a DLL. */
#if defined(VOSSFILTERS_STATIC)
#  define VOSSFILTERS_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(VOSSFILTERS_BUILDING)
#    define VOSSFILTERS_API __declspec(dllexport)
#  else
#    define VOSSFILTERS_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(VOSSFILTERS_BUILDING)
#  define VOSSFILTERS_API __attribute__((visibility("default")))
#else
#  define VOSSFILTERS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * WideBandPassFilter: two-pole band-pass filter of relative bandwidth 0.25
 * centred on cycles of `period` samples.
 *
 * input   `count` floats owned by the caller, only read.
 * period  the cycle length, in samples, at the centre of the pass band.
 * count   number of samples in input and output.
 * output  caller-owned room for at least `count` floats; exactly
 *         output[0 .. count) is written.
 *
 * - output[0 .. 4] are +0.0 (warm-up); from index 5 on, the filter value.
 *   With count <= 5 every element is +0.0; with count <= 0 nothing is touched.
 * - A constant input gives 0 everywhere.
 * - period 0: NaN from index 5 on. A negative period gives exactly the output
 *   of its absolute value (INT32_MIN included). Periods of 2 and more are
 *   the meaningful range; 1 is computed by the same formulas.
 * - In place (input == output): input[i - 2] is already output[i - 2] when
 *   step i reads it; see the common contract above.
 * - Safe to call from many threads at once, each call with its own output.
 */
VOSSFILTERS_API void VOSSFILTERS_CALL WideBandPassFilter(const float *input,
                                                         int32_t period,
                                                         int32_t count,
                                                         float *output);

/*
 * Voss: the Voss predictor of order 3 * predict applied to the band-pass
 * filter above, with its own warm-up. On a cycle near `period` the output
 * leads the band-pass by about `predict` samples.
 *
 * input    `count` floats owned by the caller, only read.
 * period   as for WideBandPassFilter.
 * predict  the lead in samples; the predictor's order is 3 * predict.
 * count    number of samples in input and output.
 * output   caller-owned room for at least `count` floats; exactly
 *          output[0 .. count) is written.
 *
 * - predict >= 1: output[0 .. 3*predict + 4] are +0.0, then the predictor.
 *   With count <= 3*predict + 5 every element is +0.0 (no working memory is
 *   taken then). Any int32 predict is safe: 3 * predict does not overflow.
 * - predict 0: 1.5 times the band-pass series of WideBandPassFilter, rounded
 *   to float; the first 5 elements are +0.0.
 * - predict <= -1: every element of output[0 .. count) is +0.0; input is not
 *   read.
 * - period 0 gives NaN after the leading zeros, a negative period the output
 *   of its absolute value. count <= 0: nothing is touched.
 * - In place (input == output): as for WideBandPassFilter.
 * - Safe to call from many threads at once, each call with its own output.
 */
VOSSFILTERS_API void VOSSFILTERS_CALL Voss(const float *input, int32_t period,
                                           int32_t predict, int32_t count,
                                           float *output);

/* Pointer types of the two entry points, for hosts that load the library at
 * run time and look the functions up by name (GetProcAddress, dlsym). */
typedef void(VOSSFILTERS_CALL *VossFiltersWideBandPassFilterFn)(const float *input, int32_t period,
                                                                int32_t count, float *output);
typedef void(VOSSFILTERS_CALL *VossFiltersVossFn)(const float *input, int32_t period,
                                                  int32_t predict, int32_t count, float *output);

#ifdef __cplusplus
}
#endif

#endif /* VOSSFILTERS_H */

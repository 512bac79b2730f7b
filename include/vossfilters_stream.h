/*
 * vossfilters_stream: the two filters of vossfilters, fed one value (or one
 * block of values) at a time.
 *
 * A stream holds what a filter carries from one index to the next. Fed the
 * values of a series in order, in any split into single values and blocks,
 * it gives exactly the floats that WideBandPassFilter or Voss (vossfilters.h)
 * write for that series, bit for bit: the batch calls are themselves a stream
 * fed once. A live chart or an event-driven backtest then pays for each new
 * bar once, instead of filtering the whole history again.
 *
 * Common contract
 * - Every function returns a VossFiltersStreamStatus; VOSSFILTERS_STREAM_OK
 *   is 0. A function that fails changes nothing: no stream is half made, no
 *   result or output is written, the stream is as it was.
 * - Results come back through pointers, never as a returned float (on 32-bit
 *   x86 that would travel on the x87 stack).
 * - Any NULL pointer argument gives VOSSFILTERS_STREAM_ERROR_NULL and does
 *   nothing.
 * - A stream is used by one thread at a time; different streams may be used
 *   from any number of threads at once. The library keeps no global state.
 * - The arithmetic, the leading zeros, period 0, negative periods, predict 0
 *   and predict -1, NaN and infinity are exactly those of the batch calls.
 * - The caller's floating-point state does not matter and comes back exactly
 *   as it was, as for the batch calls. Nothing throws; nothing is logged.
 *
 * Opening
 * - In memory the caller owns: ...StreamSize gives the bytes a stream needs,
 *   ...StreamInit builds the stream in a block of at least that many bytes
 *   aligned to 8 bytes (malloc, new double[], Marshal.AllocHGlobal and
 *   GetMem all give that). The block is the stream: it holds no pointer into
 *   itself and nothing outside it; the caller releases it when done, after
 *   VossFiltersStreamDestroy or without it.
 * - In memory the library takes: ...StreamCreate, released by
 *   VossFiltersStreamDestroy.
 * - predict <= -2 gives VOSSFILTERS_STREAM_ERROR_ARGUMENT. A state whose size
 *   cannot be represented gives VOSSFILTERS_STREAM_ERROR_TOO_LARGE; a heap
 *   that refuses it, VOSSFILTERS_STREAM_ERROR_NO_MEMORY.
 * - A Voss stream of order 3 * predict holds its order weights and a window
 *   of the predictor values: 2 * order + 128 doubles up to predict 21, 4 *
 *   order above, beside a header of 112 bytes (104 on 32-bit Windows): 1.2
 *   KiB at predict 1 and 2.9 KiB at predict 30 on 64 bits. A band-pass
 *   stream is the header alone.
 *
 * Saving
 * - VossFiltersStreamSave writes the stream as bytes that are the same on
 *   every build: little-endian, starting with "VFST", a format version, the
 *   kind and the parameters, ending with a CRC-32. A stream restored from
 *   them, on this or any other build, goes on exactly as the saved one.
 * - Restoring checks everything it reads and reads nothing past `length`:
 *   bytes too short or of the wrong length, altered, or inconsistent give
 *   VOSSFILTERS_STREAM_ERROR_CORRUPT; bytes that are not a saved stream,
 *   VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM; another format version,
 *   VOSSFILTERS_STREAM_ERROR_VERSION.
 */
#ifndef VOSSFILTERS_STREAM_H
#define VOSSFILTERS_STREAM_H

#include <stddef.h>
#include <stdint.h>

/* VOSSFILTERS_STREAM_LIBRARY_NAME: the file a host loads at run time. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define VOSSFILTERS_STREAM_LIBRARY_NAME "vossfilters_stream.dll"
#elif defined(__APPLE__)
#  define VOSSFILTERS_STREAM_LIBRARY_NAME "libvossfilters_stream.dylib"
#else
#  define VOSSFILTERS_STREAM_LIBRARY_NAME "libvossfilters_stream.so.1"
#endif

/* VOSSFILTERS_STREAM_CALL: the calling convention of every function here. On
 * 32-bit Windows it is cdecl: the caller removes the arguments. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define VOSSFILTERS_STREAM_CALL __cdecl
#else
#  define VOSSFILTERS_STREAM_CALL
#endif

/* VOSSFILTERS_STREAM_API: marks the exported functions. The library is built
 * with VOSSFILTERS_STREAM_BUILDING and hidden visibility for everything else;
 * VOSSFILTERS_STREAM_STATIC when the static library is used. */
#if defined(VOSSFILTERS_STREAM_STATIC)
#  define VOSSFILTERS_STREAM_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(VOSSFILTERS_STREAM_BUILDING)
#    define VOSSFILTERS_STREAM_API __declspec(dllexport)
#  else
#    define VOSSFILTERS_STREAM_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) && defined(VOSSFILTERS_STREAM_BUILDING)
#  define VOSSFILTERS_STREAM_API __attribute__((visibility("default")))
#else
#  define VOSSFILTERS_STREAM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What a function did. */
typedef int32_t VossFiltersStreamStatus;
#define VOSSFILTERS_STREAM_OK 0
#define VOSSFILTERS_STREAM_ERROR_NULL 1         /* a pointer argument is NULL */
#define VOSSFILTERS_STREAM_ERROR_ARGUMENT 2     /* predict <= -2, count < 0, or not an open stream */
#define VOSSFILTERS_STREAM_ERROR_TOO_LARGE 3    /* the state's size cannot be represented */
#define VOSSFILTERS_STREAM_ERROR_NO_MEMORY 4    /* the heap refused the state */
#define VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER 5 /* the memory or byte buffer given is too small */
#define VOSSFILTERS_STREAM_ERROR_ALIGNMENT 6    /* the memory given is not aligned to 8 bytes */
#define VOSSFILTERS_STREAM_ERROR_MISMATCH 7     /* copy between streams of other kinds or parameters */
#define VOSSFILTERS_STREAM_ERROR_NOT_A_STREAM 8 /* restore: the bytes are not a saved stream */
#define VOSSFILTERS_STREAM_ERROR_VERSION 9      /* restore: saved in another format version */
#define VOSSFILTERS_STREAM_ERROR_CORRUPT 10     /* restore: short, altered or inconsistent bytes */
#define VOSSFILTERS_STREAM_ERROR_GROUP_CODE 11  /* grouped runs: a group code below -1 or >= groups */

/* The kinds of stream (VossFiltersStreamParameters). */
#define VOSSFILTERS_STREAM_WIDE_BAND_PASS 1
#define VOSSFILTERS_STREAM_VOSS 2

/* The version of the saved bytes' format this library writes and reads. */
#define VOSSFILTERS_STREAM_FORMAT_VERSION 1

/* An open stream; its layout is the library's own. */
typedef struct VossFiltersStream VossFiltersStream;

/* ---- Opening and closing ------------------------------------------------ */

/* The band-pass of WideBandPassFilter(input, period, ...). */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersWideBandPassStreamSize(int32_t period, size_t *size);
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersWideBandPassStreamInit(int32_t period, void *memory, size_t size, VossFiltersStream **stream);
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersWideBandPassStreamCreate(int32_t period, VossFiltersStream **stream);

/* The predictor of Voss(input, period, predict, ...); predict >= -1. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersVossStreamSize(int32_t period, int32_t predict, size_t *size);
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersVossStreamInit(int32_t period, int32_t predict, void *memory, size_t size, VossFiltersStream **stream);
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersVossStreamCreate(int32_t period, int32_t predict, VossFiltersStream **stream);

/* Closes a stream. One from ...Create, Clone or Restore is released; one in
 * the caller's memory is only marked closed, the memory stays the caller's.
 * A closed stream gives VOSSFILTERS_STREAM_ERROR_ARGUMENT wherever it is
 * passed again (as far as its memory still says so). */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamDestroy(VossFiltersStream *stream);

/* ---- Feeding -------------------------------------------------------------- */

/* Feeds one value; *result is the float the batch call writes at this index. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamUpdate(VossFiltersStream *stream, float value, float *result);

/* Feeds input[0 .. count) and writes output[0 .. count), at the batch calls'
 * speed. count 0 does nothing; count < 0 gives
 * VOSSFILTERS_STREAM_ERROR_ARGUMENT. input and output may be one array, with
 * the batch calls' rule: each step reads input[i - 2] after output[i - 2]
 * has replaced it, across the blocks too (the two values a stream keeps for
 * the next block are read from input after the block is done). */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamUpdateMany(VossFiltersStream *stream, const float *input, int32_t count, float *output);

/* *result is what VossFiltersStreamUpdate(stream, value, ...) would give,
 * and the stream goes on as if peek had not been called: for a bar that is
 * still forming. (It may use room inside the stream, so it is not const.) */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamPeek(VossFiltersStream *stream, float value, float *result);

/* Back to the state of a stream just opened with the same arguments. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamReset(VossFiltersStream *stream);

/* target becomes a copy of source; both open, of the same kind and
 * parameters (else VOSSFILTERS_STREAM_ERROR_MISMATCH). For a copy in the
 * caller's memory, open target with source's arguments first. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamCopy(const VossFiltersStream *source, VossFiltersStream *target);
/* *copy: a new stream in memory the library takes, equal to source. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamClone(const VossFiltersStream *source, VossFiltersStream **copy);

/* ---- Asking --------------------------------------------------------------- */

/* The number of values fed so far. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamCount(const VossFiltersStream *stream, int64_t *count);
/* *ready = 1 once the warm-up is over, that is once the values fed are more
 * than the leading zeros (5, or 3 * predict + 5 for Voss with predict >= 0),
 * else 0. A predict -1 stream, all zeros, is never ready. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamReady(const VossFiltersStream *stream, int32_t *ready);
/* The kind (VOSSFILTERS_STREAM_WIDE_BAND_PASS or _VOSS), period and predict
 * (0 for a band-pass stream) the stream was opened with. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamParameters(const VossFiltersStream *stream, int32_t *kind, int32_t *period, int32_t *predict);

/* ---- Saving and restoring ------------------------------------------------ */

/* The bytes VossFiltersStreamSave writes for this stream. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamSavedSize(const VossFiltersStream *stream, size_t *size);
/* Writes the saved stream into bytes[0 .. capacity) and *written = its size;
 * VOSSFILTERS_STREAM_ERROR_SMALL_BUFFER, writing nothing, when it does not
 * fit. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamSave(const VossFiltersStream *stream, void *bytes, size_t capacity, size_t *written);
/* Checks saved bytes and gives the memory the restored stream needs. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamRestoredSize(const void *bytes, size_t length, size_t *size);
/* Restores saved bytes into memory the caller owns, as ...StreamInit does. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamRestoreInit(const void *bytes, size_t length, void *memory, size_t size, VossFiltersStream **stream);
/* Restores saved bytes into memory the library takes. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamRestore(const void *bytes, size_t length, VossFiltersStream **stream);

/* ---- Many series at once ------------------------------------------------ */

/*
 * A universe of symbols, a wide table or a sweep of periods: independent
 * calls run together, one series per vector lane (2 lanes with SSE2 and
 * WebAssembly SIMD, 4 with AVX, 8 with AVX-512, chosen at run time), so
 * that one series' wait on its recursion is another's work. Each output is
 * exactly the floats that the batch call alone writes for that call, bit for
 * bit: WideBandPassFilter(input, period, count, output) or Voss(input,
 * period, predict, count, output), edges included (period 0 and negative,
 * predict 0 and every predict <= -1, count <= 0, NaN and infinity), and in
 * place with the batch call's rule when a call's input is its output. The
 * calls may differ in kind, period, predict and count, and run in any order.
 * Outputs of different calls must not overlap one another; an input may be
 * the input of several calls, and a call's own output (in place), but not
 * another call's output.
 * Safe from many threads at once, each thread with calls of its own.
 *
 * Doubles in and out, for data kept as float64 (numpy, pandas, polars): a
 * call's input, its output or both may be arrays of double instead
 * (VossFiltersCall.values, VossFiltersRunStridedTyped), read and written
 * where they are, with no copy of the caller's. Each double input is first
 * rounded to a float exactly as the C cast (float)x rounds it, whatever the
 * caller's rounding mode, flush-to-zero or exception masks:
 * - to nearest, ties to even; a magnitude of 2^128 - 2^103 (halfway between
 *   FLT_MAX and 2^128) or more becomes an infinity of its sign, one that
 *   lies below a float subnormal rounds to a subnormal or a zero of its sign;
 * - infinities and signed zeros stay as they are;
 * - a NaN stays a NaN of its sign with the top 22 bits of its payload, made
 *   quiet: a signalling NaN comes in as the quiet NaN of the same payload
 *   (what x86 SSE2 and AVX, ARM and the cast on both give).
 * The call then gives exactly what the float call gives for those floats,
 * and each float result is widened exactly to a double: the doubles written
 * are, bit for bit, those of converting the input with the cast, calling
 * with floats and widening the output (a NaN result is a NaN there too;
 * which of two NaNs an operation passes on, sign and payload, may differ
 * between the library's paths, as it may for the float calls). In place (input == output, both
 * doubles, the same strides) is the float call in place: step i reads the
 * double that replaced input[i - 2], which rounds back to that float. An
 * input and an output of different types must not overlap. A double call
 * that does not run in lanes (Voss above predict 128, and every one in a
 * WebAssembly build) takes 8 bytes a value of working memory, which may
 * fail with VOSSFILTERS_STREAM_ERROR_TOO_LARGE or _NO_MEMORY.
 */

/* The value types of a many-series call's input and output: floats unless
 * a flag says doubles. */
#define VOSSFILTERS_FLOAT32 0
#define VOSSFILTERS_INPUT_FLOAT64 1  /* input points to doubles */
#define VOSSFILTERS_OUTPUT_FLOAT64 2 /* output points to doubles */
#define VOSSFILTERS_FLOAT64 (VOSSFILTERS_INPUT_FLOAT64 | VOSSFILTERS_OUTPUT_FLOAT64)

/* One call of a batch. The library reads every field but status, and writes
 * status and output only. */
typedef struct VossFiltersCall {
    const float *input;   /* count values, only read; may be output */
    float *output;        /* room for count values */
    int32_t kind;         /* VOSSFILTERS_STREAM_WIDE_BAND_PASS or VOSSFILTERS_STREAM_VOSS */
    int32_t period;
    int32_t predict;      /* Voss only; not read for the band-pass */
    int32_t count;        /* <= 0: nothing read or written, status ok */
    VossFiltersStreamStatus status; /* written: what happened to this call */
    int32_t values;       /* VOSSFILTERS_FLOAT32 (0, floats in and out) or
                             VOSSFILTERS_INPUT_FLOAT64 and/or _OUTPUT_FLOAT64:
                             that pointer, cast to the field's type, points
                             to doubles ((const float *)doubles) */
} VossFiltersCall;

/* Runs calls[0 .. callCount). Each call's status is VOSSFILTERS_STREAM_OK
 * when its output holds the batch call's floats. A call that fails leaves
 * its output untouched and the other calls still run: NULL input or output
 * with count > 0 gives VOSSFILTERS_STREAM_ERROR_NULL, an unknown kind or
 * value type VOSSFILTERS_STREAM_ERROR_ARGUMENT, and a Voss window that cannot be had
 * (above predict 53 it is a heap block, as in the batch call)
 * VOSSFILTERS_STREAM_ERROR_TOO_LARGE or _NO_MEMORY. Returns
 * VOSSFILTERS_STREAM_OK when every call succeeded, else the status of the
 * first call that failed. calls NULL with callCount > 0 gives
 * VOSSFILTERS_STREAM_ERROR_NULL and callCount < 0
 * VOSSFILTERS_STREAM_ERROR_ARGUMENT, running nothing; callCount 0 does
 * nothing. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersRunCalls(VossFiltersCall *calls, int32_t callCount);

/* A time x series array, in either memory order: `series` series of `count`
 * values each, all filtered with one kind, period and predict. Value i of
 * series s is input[i * inputTimeStride + s * inputSeriesStride] and goes to
 * output[i * outputTimeStride + s * outputSeriesStride]; strides count
 * floats, not bytes, and may be negative. A row-major (time, series) array
 * of float has time stride `series` and series stride 1. In place: input ==
 * output with the same strides, each series by the batch call's rule; any
 * other overlap, or output elements that coincide, are not allowed. Every
 * series gives exactly the floats of its own batch call. count <= 0 or
 * series 0 does nothing. Errors, writing nothing: NULL input or output
 * (with work to do) VOSSFILTERS_STREAM_ERROR_NULL; an unknown kind or
 * series < 0 VOSSFILTERS_STREAM_ERROR_ARGUMENT; working memory that cannot
 * be had VOSSFILTERS_STREAM_ERROR_TOO_LARGE or _NO_MEMORY. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersRunStrided(int32_t kind, int32_t period, int32_t predict, int32_t count, int32_t series,
                      const float *input, ptrdiff_t inputTimeStride, ptrdiff_t inputSeriesStride,
                      float *output, ptrdiff_t outputTimeStride, ptrdiff_t outputSeriesStride);

/* VossFiltersRunStrided with input and output of the types `values` says
 * (VOSSFILTERS_FLOAT32, _INPUT_FLOAT64, _OUTPUT_FLOAT64 or _FLOAT64; another
 * value gives VOSSFILTERS_STREAM_ERROR_ARGUMENT): a row-major (time, series)
 * array of double, read in place, has time stride `series` and series
 * stride 1, counted in doubles. VossFiltersRunStridedTyped(0, ...) is
 * VossFiltersRunStrided(...). */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersRunStridedTyped(int32_t values, int32_t kind, int32_t period, int32_t predict, int32_t count,
                           int32_t series, const void *input, ptrdiff_t inputTimeStride,
                           ptrdiff_t inputSeriesStride, void *output, ptrdiff_t outputTimeStride,
                           ptrdiff_t outputSeriesStride);

/* ---- A long table, by group ------------------------------------------ */

/*
 * One row per (group, time), as a table comes from a database or a file:
 * each group's rows, in their order in the table, are one series, filtered
 * as its own batch call. A table sorted by group (each group's rows
 * contiguous) is read and written where it is, one strided series per group;
 * any other order goes through a stable counting sort by code into working
 * memory and back. Either way the groups are found in one pass over the
 * codes, and the series run together in vector lanes as for
 * VossFiltersRunCalls.
 */

/* Flags of VossFiltersGroups.flags. */
#define VOSSFILTERS_GROUPS_FROM_FIRST_VALID 1 /* each group's series starts at its first value that is
                                                 not NaN; its rows before that are written NaN */
#define VOSSFILTERS_GROUPS_WARM_UP_NAN 2      /* each series' leading warm-up values (the zeros its own
                                                 call writes before the filter is ready: 5 for the
                                                 band-pass, 3 * predict + 5 for Voss, every value for
                                                 predict <= -1) are written NaN */

/* The table. Strides count elements (floats or doubles, as `values` says),
 * not bytes, and may be negative. The library only reads it. */
typedef struct VossFiltersGroups {
    int64_t rows;               /* rows of the table */
    const int32_t *codes;       /* one per row: its group, 0 .. groups - 1, or -1 for a row of
                                   no group (its outputs are NaN) */
    int32_t groups;             /* how many groups the codes name (>= 0) */
    int32_t firstGroup;         /* the call filters groups firstGroup .. endGroup - 1, and */
    int32_t endGroup;           /* writes no row of another group; rows of code -1 are written
                                   by the call whose range holds group 0 (firstGroup 0,
                                   endGroup > 0), or, with groups 0, by the call */
    int32_t values;             /* VOSSFILTERS_FLOAT32, _INPUT_FLOAT64, _OUTPUT_FLOAT64 or
                                   _FLOAT64, with the doubles' contract of the many-series calls */
    int32_t flags;              /* VOSSFILTERS_GROUPS_*, or 0 */
    int32_t columns;            /* value columns, each filtered by the same groups */
    const void *input;          /* value of row r, column c: input[r * inputRowStride +
                                   c * inputColumnStride] */
    ptrdiff_t inputRowStride;
    ptrdiff_t inputColumnStride;
    void *output;               /* result of row r, column c, setting k: output[r * outputRowStride
                                   + c * outputColumnStride + k * outputSettingStride] */
    ptrdiff_t outputRowStride;
    ptrdiff_t outputColumnStride;
    ptrdiff_t outputSettingStride;
} VossFiltersGroups;

/* Filters every group of the range firstGroup .. endGroup - 1, column by
 * column, with each setting k < settings: `kind` with periods[k] and, for
 * Voss, predicts[k] (predicts is not read for the band-pass and may be NULL).
 * Each group's outputs are exactly the floats (or the widened doubles) of
 * the batch call on that group's values in table order; with the flags,
 * what that call gives from the group's first valid value on, and NaN over
 * the warm-up: the NaN written is the quiet NaN of positive sign (0x7FC00000
 * as a float).
 * - Workers: calls on disjoint group ranges of one table may run at once on
 *   other threads; the results do not depend on how the groups are split.
 *   Each call reads every code (a code out of range fails every call). Empty
 *   ranges write nothing; a table of no groups is one call's work.
 * - In place: input == output, of one type (VOSSFILTERS_FLOAT32 or
 *   _FLOAT64), the same strides and one setting; each group's series is then
 *   in place by the batch call's rule. Any other overlap of input and
 *   output, or outputs that coincide, are not allowed.
 * - Order: a table whose groups are runs (each group's rows contiguous), or
 *   one that repeats itself (every group once every p rows, as a table sorted
 *   by time with every group at every time), is read and written where it
 *   is; any other order goes through a stable counting sort.
 * - Working memory: 16 bytes a group of the range, about 100 KiB for the
 *   calls of a batch of series (1,024 series, or a group's columns times
 *   settings when more), and, when the table goes through the sort, 4 bytes
 *   a value of the range's rows and columns, and 4 more for every setting
 *   (none in place).
 * rows, columns or settings 0 does nothing. Errors, writing nothing: table
 * NULL, or codes, input, output, periods or (Voss) predicts NULL with work
 * to do, VOSSFILTERS_STREAM_ERROR_NULL; an unknown kind, value type or flag,
 * negative rows, groups, columns or settings, a range not within 0 ..
 * groups, input == output otherwise than in place above,
 * VOSSFILTERS_STREAM_ERROR_ARGUMENT; a code below -1 or >= groups
 * VOSSFILTERS_STREAM_ERROR_GROUP_CODE; a group of more than INT32_MAX rows,
 * strides that reach beyond what an array can span, or working memory whose
 * size cannot be represented VOSSFILTERS_STREAM_ERROR_TOO_LARGE; a heap that
 * refuses the working memory VOSSFILTERS_STREAM_ERROR_NO_MEMORY. A Voss
 * window that cannot be had while the groups run (above predict 53, as in
 * the batch call) gives _TOO_LARGE or _NO_MEMORY too; then the rows of the
 * series that failed are left as they were (the rest may be written), or,
 * for a table not sorted by group, nothing is written. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersRunGrouped(const VossFiltersGroups *table, int32_t kind, const int32_t *periods,
                      const int32_t *predicts, int32_t settings);

/* One bar of a live universe: streams[k] is fed values[k] and results[k] is
 * what VossFiltersStreamUpdate(streams[k], values[k], ...) gives, for k <
 * streamCount. Every stream is checked first: a NULL pointer (the array or
 * any stream) gives VOSSFILTERS_STREAM_ERROR_NULL, a stream that is not open
 * VOSSFILTERS_STREAM_ERROR_ARGUMENT, and nothing is fed. A stream named
 * twice is fed twice, in order.
 * streamCount < 0 gives VOSSFILTERS_STREAM_ERROR_ARGUMENT; 0 does nothing. */
VOSSFILTERS_STREAM_API VossFiltersStreamStatus VOSSFILTERS_STREAM_CALL
VossFiltersStreamUpdateEach(VossFiltersStream *const *streams, int32_t streamCount, const float *values,
                            float *results);

/* A short English text for a status ("ok", "null pointer", ...); unknown
 * values give "unknown status". The text is static; never NULL. */
VOSSFILTERS_STREAM_API const char *VOSSFILTERS_STREAM_CALL VossFiltersStreamStatusText(VossFiltersStreamStatus status);

/* Pointer types, for hosts that look the functions up at run time. */
typedef VossFiltersStreamStatus(VOSSFILTERS_STREAM_CALL *VossFiltersStreamUpdateFn)(VossFiltersStream *stream,
                                                                                     float value, float *result);
typedef VossFiltersStreamStatus(VOSSFILTERS_STREAM_CALL *VossFiltersStreamUpdateManyFn)(
    VossFiltersStream *stream, const float *input, int32_t count, float *output);

#ifdef __cplusplus
}
#endif

#endif /* VOSSFILTERS_STREAM_H */

/**
 * vossfilters: the library's two filters in WebAssembly, giving the same
 * floats, bit for bit, as its native builds (DLL, .so, Python package).
 *
 * Contract of the batch functions (wideBandPass, voss):
 * - period and predict come as arguments, `voss(series, 20, 1)`, then an
 *   optional options object of warmUp and dtype; or all in one options
 *   object, `voss(series, { period: 20, predict: 1 })`. The streams take
 *   theirs the same two ways.
 * - The series is copied into the module's memory, each value rounded to the
 *   nearest float; null and undefined are NaN. The caller's array is only read.
 * - Missing values (NaN, null, undefined) before the first valid value are
 *   skipped: the filter starts there, and the result is NaN before it.
 *   Later NaN go to the library and come out as the library makes them.
 * - The `lookback` results from the first valid value are the warm-up: NaN,
 *   or with warmUp "zero" the library's zeros.
 * - The result has the series' length: a Float64Array holding exactly the
 *   library's floats, or a Float32Array with dtype "float32".
 * - period: an integer, 2 or more; predict: an integer, 0 or more; both fit
 *   32 bits. A bad value is a RangeError (out of range) or a TypeError (not
 *   an integer, a boolean, an unknown option, a series or element that is
 *   not a number). A series the module's memory cannot hold (about 250
 *   million values) is a RangeError.
 * - Every call frees what it took before it returns or throws.
 *
 * Many series at once: `series` may be an array of series, and `period` and
 * `predict` arrays (sweeps). Every series and every value of a sweep is
 * checked, and each result is exactly the one-series call's, policies
 * included, all run in one batch of calls in the module. The result nests
 * an array for each sweep and one for many series, outer to inner: period,
 * predict, series. A scalar period and predict and one series give one
 * result, as ever. A sweep holds at least one value: an empty one is a
 * RangeError.
 *
 * Streams follow the batch functions' policies: values missing before the
 * first valid one are skipped (NaN out, not fed), the warm-up is NaN unless
 * `warmUp: "zero"`, so `updateMany` over any split of a series gives the
 * batch function's values. Their errors are Errors whose `status` is the C
 * status code (vossfilters_stream.h), RangeError for arguments and memory.
 */

/** A series: typed arrays of real numbers, or an array in which null and
 * undefined stand for missing values (NaN). */
export type Series = ArrayLike<number | null | undefined> | Float32Array | Float64Array;

/** Many series: a non-empty array of series (an empty array is one empty series). */
export type ManySeries = readonly Series[];

/** A sweep of a parameter: an array or a typed array of integers, at least one (an empty sweep is a RangeError). */
export type Sweep = readonly number[] | Int32Array | Int16Array | Uint16Array | Int8Array | Uint8Array | Float64Array;

/** `T` for a number, an array of `T` for a sweep. */
export type Swept<P, T> = P extends number ? T : T[];

/** `T` for one series, an array of `T` for many. */
export type PerSeries<S, T> = S extends readonly (infer E)[] ? ([E] extends [number | null | undefined] ? T : T[]) : T;

export interface ResultOptions<D extends "float64" | "float32"> {
    /** "float64" (the default): a Float64Array, each value exactly the
     * library's float; "float32": a Float32Array. */
    dtype?: D;
}

/** The options after period (and predict) given as arguments. */
export interface PolicyOptions<D extends "float64" | "float32"> extends ResultOptions<D> {
    /** "nan" (the default): the warm-up values are NaN; "zero": the library's zeros. */
    warmUp?: "nan" | "zero";
}

export interface FilterOptions<D extends "float64" | "float32", P extends number | Sweep = number> extends PolicyOptions<D> {
    /** The cycle length, in bars, at the centre of the pass band: an integer, 2 or more; or a sweep of them. */
    period: P;
}

export interface VossOptions<D extends "float64" | "float32", P extends number | Sweep = number, Q extends number | Sweep = number>
    extends FilterOptions<D, P> {
    /** Bars of lead, an integer 0 or more, or a sweep of them; the predictor's order is 3 * predict. */
    predict: Q;
}

type ResultOf<D> = D extends "float32" ? Float32Array : Float64Array;

/** A filter fed one value or one block of values at a time. */
export interface Stream {
    readonly period: number;
    /** Values from the first valid one that are warm-up. */
    readonly lookback: number;
    /** The number of values given so far, leading missing ones included. */
    readonly count: number;
    /** True once more values than the lookback have been fed from the first valid one. */
    readonly ready: boolean;
    /** Feeds one value (null and undefined are missing, NaN); what the batch function gives at this position. */
    update(value: number | null | undefined): number;
    /** Feeds a block of values; their results. */
    updateMany<D extends "float64" | "float32" = "float64">(values: Series, options?: ResultOptions<D>): ResultOf<D>;
    /** What update(value) would give, the stream left as it is. */
    peek(value: number | null | undefined): number;
    /** Back to the state of a stream just opened. */
    reset(): void;
    /** A new stream equal to this one. */
    copy(): this;
    /** The library's stream as bytes, the same on every build of the library (the policies' state is not in them). */
    save(): Uint8Array;
    /** Releases the stream's memory; it cannot be used after. */
    close(): void;
}

export interface WideBandPassStream extends Stream {}
export interface VossStream extends Stream {
    readonly predict: number;
}

export interface VossFilters {
    /** The wide band-pass filter of `series` (or of each of many, for each period of a sweep). */
    wideBandPass<S extends Series | ManySeries, P extends number | Sweep, D extends "float64" | "float32" = "float64">(
        series: S, period: P, options?: PolicyOptions<D>): Swept<P, PerSeries<S, ResultOf<D>>>;
    wideBandPass<S extends Series | ManySeries, P extends number | Sweep, D extends "float64" | "float32" = "float64">(
        series: S, options: FilterOptions<D, P>): Swept<P, PerSeries<S, ResultOf<D>>>;
    /** The Voss predictor of `series` (or of each of many, for each period and predict of a sweep). */
    voss<S extends Series | ManySeries, P extends number | Sweep, Q extends number | Sweep, D extends "float64" | "float32" = "float64">(
        series: S, period: P, predict: Q, options?: PolicyOptions<D>): Swept<P, Swept<Q, PerSeries<S, ResultOf<D>>>>;
    voss<S extends Series | ManySeries, P extends number | Sweep, Q extends number | Sweep, D extends "float64" | "float32" = "float64">(
        series: S, options: VossOptions<D, P, Q>): Swept<P, Swept<Q, PerSeries<S, ResultOf<D>>>>;
    /** Values the band-pass needs before its first valid output: 5. */
    wideBandPassLookback(period: number): number;
    /** Values the predictor needs before its first valid output: 3 * predict + 5. */
    vossLookback(period: number, predict: number): number;
    /** The C functions' own results for any 32-bit arguments, no policy applied; many series and sweeps as above. */
    readonly raw: {
        wideBandPass<S extends Series | ManySeries, P extends number | Sweep>(series: S, period: P): Swept<P, PerSeries<S, Float32Array>>;
        voss<S extends Series | ManySeries, P extends number | Sweep, Q extends number | Sweep>(
            series: S, period: P, predict: Q): Swept<P, Swept<Q, PerSeries<S, Float32Array>>>;
    };
    readonly WideBandPassStream: {
        new (period: number, options?: { warmUp?: "nan" | "zero" }): WideBandPassStream;
        new (options: { period: number; warmUp?: "nan" | "zero" }): WideBandPassStream;
        restore(bytes: Uint8Array, options?: { warmUp?: "nan" | "zero" }): WideBandPassStream | VossStream;
    };
    readonly VossStream: {
        new (period: number, predict: number, options?: { warmUp?: "nan" | "zero" }): VossStream;
        new (options: { period: number; predict: number; warmUp?: "nan" | "zero" }): VossStream;
        restore(bytes: Uint8Array, options?: { warmUp?: "nan" | "zero" }): WideBandPassStream | VossStream;
    };
    /** A stream from the bytes of save(), of the kind they hold. */
    restoreStream(bytes: Uint8Array, options?: { warmUp?: "nan" | "zero" }): WideBandPassStream | VossStream;
    /** The size of the module's memory in bytes (for tests of memory use). */
    memoryBytes(): number;
}

/** Instantiates the module (once); every function of the result is synchronous. */
export function load(): Promise<VossFilters>;
export default load;

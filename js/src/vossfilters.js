// vossfilters in JavaScript: the library's WebAssembly module (embedded below
// by scripts/bundle.mjs, no separate file to serve) and the functions around
// it. The module does all the arithmetic; this file checks arguments, copies
// series into the module's memory and results out, and frees what it took
// before each call returns.
//
// scripts/bundle.mjs makes dist/vossfilters.mjs of this file, the module's
// bytes in place of the marker below and an export line at the end.

const WASM_BASE64 = "@WASM_BASE64@";

const BAND_PASS_WARM_UP = 5;
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;
const RAW_CALLS = "raw.wideBandPass and raw.voss give the C functions' own results";
// The largest block the module's 32-bit memory could hold.
const MEMORY_LIMIT = 4294967295;

// The stream library's status codes (vossfilters_stream.h).
const STREAM_OK = 0;
const STREAM_ERROR_ARGUMENT = 2;
const STREAM_ERROR_TOO_LARGE = 3;
const STREAM_ERROR_NO_MEMORY = 4;
const STREAM_WIDE_BAND_PASS = 1;
const STREAM_VOSS = 2;

// One call of a batch (VossFiltersCall): input, output, kind, period,
// predict, count, status, values (0: floats in and out), 4 bytes each in
// the module.
const CALL_BYTES = 32;

function decodeBase64(text) {
    if (typeof atob === "function") {
        const chars = atob(text);
        const bytes = new Uint8Array(chars.length);
        for (let i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
        return bytes;
    }
    return new Uint8Array(Buffer.from(text, "base64"));  // Node before 16
}

// ---- Argument checks, as the Python package makes them --------------------

function describe(value) {
    if (value === null) return "null";
    if (Array.isArray(value)) return "Array";
    if (typeof value === "object") return value.constructor ? value.constructor.name : "object";
    if (typeof value === "number") return `number ${value}`;
    return typeof value;
}

function int32(value, name) {
    if (typeof value === "boolean") throw new TypeError(`${name} must be an integer, not a boolean`);
    if (typeof value !== "number" || !Number.isInteger(value)) {
        throw new TypeError(`${name} must be an integer, got ${describe(value)}`);
    }
    if (value < INT32_MIN || value > INT32_MAX) {
        throw new RangeError(`${name} must fit in a 32-bit signed integer, got ${value}`);
    }
    return value;
}

// `hint` ends the message of a value out of range: where to go instead.
function atLeast(value, name, minimum, meaning, hint) {
    const checked = int32(value, name);
    if (checked < minimum) {
        throw new RangeError(`${name} must be ${minimum} or more (${meaning}), got ${checked}${hint}`);
    }
    return checked;
}

// The batch functions point to the raw calls, which take any period; a
// stream or a lookback has no such way round.
const batchHint = (name) => `; ${RAW_CALLS} for any ${name}`;

function checkPeriod(value, name = "period", hint = "") {
    return atLeast(value, name, 2, "the cycle length, in bars, at the centre of the pass band", hint);
}

function checkPredict(value, name = "predict", hint = "") {
    return atLeast(value, name, 0, "bars of lead; the predictor's order is 3 * predict", hint);
}

// A sweep: an Array or a typed array of values, each checked as `name[i]`.
function isSweep(value) {
    return Array.isArray(value) || (ArrayBuffer.isView(value) && !(value instanceof DataView));
}

// The values of a parameter that may be a sweep: { values, sweep }. A sweep
// holds at least one value: an empty one would give a result of no results,
// which no caller means (the Python package refuses it too).
function parameterOf(value, name, check) {
    if (!isSweep(value)) return { values: [check(value, name)], sweep: false };
    if (value.length === 0) {
        throw new RangeError(`${name} must hold at least one value, got an empty ${describe(value)}`);
    }
    return { values: Array.from(value, (v, i) => check(v, `${name}[${i}]`)), sweep: true };
}

function optionsOf(options, names) {
    if (options === undefined) options = {};
    if (options === null || typeof options !== "object") {
        throw new TypeError(`options must be an object, got ${describe(options)}`);
    }
    for (const key of Object.keys(options)) {
        if (!names.includes(key)) throw new TypeError(`unknown option ${JSON.stringify(key)}; the options are ${names.join(", ")}`);
    }
    return options;
}

// A plain object of options: not a sweep, which is an array too.
function isOptions(value) {
    return value !== null && typeof value === "object" && !isSweep(value);
}

// The parameters of a call that takes them in either of two forms, as
// `{ name: value }`: all of `positional` in order as arguments, then an
// optional options object of the rest of `names`; or one options object of
// every name. `args` are the arguments after the series.
function parametersOf(args, positional, names) {
    const given = {};
    let at = 0;
    while (at < args.length && at < positional.length && !isOptions(args[at])) {
        given[positional[at]] = args[at];
        ++at;
    }
    if (at > 0 && at < positional.length) {
        const missing = positional.slice(at).join(" and ");
        throw new TypeError(`${missing} ${positional.length - at > 1 ? "are" : "is"} missing: give ${positional.join(" and ")} as arguments, or all in one options object`);
    }
    if (args.length > at + 1) {
        throw new TypeError(`too many arguments: ${positional.join(", ")}, then at most an options object`);
    }
    if (at > 0 && isOptions(args[at])) {
        for (const name of positional) {
            if (Object.hasOwn(args[at], name)) throw new TypeError(`${name} given twice: as an argument and as an option`);
        }
    }
    const options = optionsOf(args[at], at === 0 ? names : names.filter((name) => !positional.includes(name)));
    return { ...given, ...options };
}

function checkWarmUp(value) {
    if (value === undefined || value === "nan") return false;
    if (value === "zero") return true;
    throw new RangeError(`warmUp must be 'nan' or 'zero', got ${JSON.stringify(value) ?? String(value)}`);
}

function checkDtype(value) {
    if (value === undefined || value === "float64") return Float64Array;
    if (value === "float32") return Float32Array;
    throw new RangeError(`dtype must be 'float64' or 'float32', got ${JSON.stringify(value) ?? String(value)}`);
}

const TYPED_KINDS = [Float32Array, Float64Array, Int8Array, Uint8Array, Uint8ClampedArray, Int16Array,
                     Uint16Array, Int32Array, Uint32Array];

// "typed" for a typed array of real numbers, "array" for an Array (each
// element checked as it is copied), else a TypeError.
function seriesKind(series, name = "series") {
    if (Array.isArray(series)) return "array";
    for (const kind of TYPED_KINDS) if (series instanceof kind) return "typed";
    throw new TypeError(`${name} must be a Float32Array, a Float64Array or an array of numbers, got ${describe(series)}`);
}

function notReal(value, index, name = "series") {
    return new TypeError(`${name} must hold real numbers, null or undefined, got ${describe(value)} at index ${index}`);
}

// Many series: a non-empty Array whose first element is an object (a typed
// array or an Array); an Array of numbers, null and undefined, and the
// empty Array, are one series.
function isMany(series) {
    return Array.isArray(series) && series.length > 0 && series[0] !== null && typeof series[0] === "object";
}

// ---- The module -----------------------------------------------------------

class Module {
    constructor(instance) {
        this.exports = instance.exports;
        this.memory = instance.exports.memory;
        this.buffer = null;
        this.views();
        // Room for the results the stream functions return through pointers.
        this.scratch = this.malloc(64);
        if (this.scratch === 0) throw new RangeError("the module's memory is full");
    }

    // The views of the module's memory, made again after it has grown.
    views() {
        if (this.buffer !== this.memory.buffer) {
            this.buffer = this.memory.buffer;
            this.f32 = new Float32Array(this.buffer);
            this.u8 = new Uint8Array(this.buffer);
            this.i32 = new Int32Array(this.buffer);
            this.u32 = new Uint32Array(this.buffer);
        }
    }

    malloc(bytes) {
        const address = this.exports.malloc(bytes) >>> 0;
        this.views();
        return address;
    }

    free(address) {
        this.exports.free(address);
    }

    // `bytes` bytes, or a RangeError saying that `what` does not fit when
    // the memory cannot grow to them.
    block(bytes, what) {
        if (bytes === 0) return 0;
        const address = bytes <= MEMORY_LIMIT ? this.malloc(bytes) : 0;
        if (address === 0) throw new RangeError(`${what} does not fit the module's memory`);
        return address;
    }

    text(address) {
        let end = address;
        while (this.u8[end] !== 0) ++end;
        return String.fromCharCode(...this.u8.subarray(address, end));
    }
}

// Copies series[start ..] to floats at `address`, each value rounded to the
// nearest float as the library's inputs are; null and undefined become NaN.
function copyIn(module, series, kind, start, address, name) {
    const count = series.length - start;
    const first = address >>> 2;
    if (kind === "typed") {
        module.f32.set(start === 0 ? series : series.subarray(start), first);
        return;
    }
    const f32 = module.f32;
    for (let i = 0; i < count; ++i) {
        const value = series[start + i];
        if (typeof value === "number") f32[first + i] = value;
        else if (value === null || value === undefined) f32[first + i] = NaN;
        else throw notReal(value, start + i, name);
    }
}

// The index of the first value that is not NaN, null or undefined (the
// length when there is none); checks the element types of an Array up to it.
function firstValid(series, kind, name) {
    const length = series.length;
    let i = 0;
    if (kind === "typed") {
        while (i < length && series[i] !== series[i]) ++i;
        return i;
    }
    for (; i < length; ++i) {
        const value = series[i];
        if (typeof value === "number") {
            if (value === value) break;
        } else if (value !== null && value !== undefined) {
            throw notReal(value, i, name);
        }
    }
    return i;
}

function lengthOf(series, name = "series") {
    if (series.length > INT32_MAX) {
        throw new RangeError(`${name} has ${series.length} values; at most ${INT32_MAX} fit one call of the library`);
    }
    return series.length;
}

// A result of `count` floats at float index `first` of the module's memory,
// as `Result` of `length` values with the floats from `start` on: a copy
// straight out of the memory where the floats are the whole result (no
// array zeroed first and written again), else a new array they are set into.
function resultOf(module, Result, length, start, first, count) {
    if (Result === Float32Array && start === 0) return module.f32.slice(first, first + count);
    const result = new Result(length);
    if (count > 0) result.set(module.f32.subarray(first, first + count), start);
    return result;
}

// The filter `call(input, count, output)` over `series`, with the package's
// policies: leading missing values skipped, the warm-up NaN or the library's
// zeros, the result as Float64Array or Float32Array. With `mayFail`, the
// output starts as NaN: a Voss call whose working memory cannot be had
// leaves it untouched.
function runFilter(module, series, lookback, keepZeros, Result, mayFail, call) {
    const kind = seriesKind(series);
    const length = lengthOf(series);
    const start = firstValid(series, kind);
    const count = length - start;
    // Input and output in one block, taken before the result so that a
    // series too large fails before the caller's memory is spent on it.
    const address = module.block(8 * count, `a series of ${count} values`);
    let result;
    try {
        if (count > 0) {
            const output = address + 4 * count;
            copyIn(module, series, kind, start, address);
            if (mayFail) module.f32.fill(NaN, output >>> 2, (output >>> 2) + count);
            call(address, count, output);
            module.views();
            result = resultOf(module, Result, length, start, output >>> 2, count);
        } else {
            result = new Result(length);
        }
    } finally {
        if (address !== 0) module.free(address);
    }
    result.fill(NaN, 0, Math.min(length, start + (keepZeros ? 0 : lookback)));
    return result;
}

// The C functions' own results for any int32 arguments: a Float32Array of the
// same length as `series`, with no policy applied (NaN where a Voss call that
// cannot have its working memory leaves the output untouched).
function runRaw(module, series, call) {
    const kind = seriesKind(series);
    const length = lengthOf(series);
    if (length === 0) return new Float32Array(0);
    const address = module.block(8 * length, `a series of ${length} values`);
    const output = address + 4 * length;
    try {
        copyIn(module, series, kind, 0, address);
        module.f32.fill(NaN, output >>> 2, (output >>> 2) + length);
        call(address, length, output);
        module.views();
        return module.f32.slice(output >>> 2, (output >>> 2) + length);
    } finally {
        module.free(address);
    }
}

// ---- Many series at once -------------------------------------------------

// The series of a call of the many-series form, each with its own start (the
// raw calls start at 0, the filter functions at the first valid value).
function seriesOf(list, raw) {
    return list.map((series, i) => {
        const name = `series[${i}]`;
        const kind = seriesKind(series, name);
        const length = lengthOf(series, name);
        const start = raw ? 0 : firstValid(series, kind, name);
        return { series, kind, name, length, start, count: length - start };
    });
}

// Runs `calls` (each { input, kind, period, predict, lookback }, input an
// index into `inputs`) in one VossFiltersRunCalls, each series copied in
// once whatever the number of calls that read it: one block of the module's
// memory for the calls, the inputs and the outputs. A call whose working
// memory cannot be had gives NaN everywhere, as the single call does (whose
// output starts as NaN and stays so). A call's `lookback` null: the raw
// calls' floats; else the filter functions' policies for that call.
function runCalls(module, inputs, calls, Result, keepZeros) {
    let inFloats = 0;
    for (const input of inputs) {
        input.offset = inFloats;
        inFloats += input.count;
    }
    let outFloats = 0;
    for (const call of calls) {
        call.offset = outFloats;
        outFloats += inputs[call.input].count;
    }
    const callBytes = CALL_BYTES * calls.length;
    const address = module.block(callBytes + 4 * (inFloats + outFloats),
                                 `a batch of ${calls.length} calls on ${inputs.length} series (${inFloats} values in, ${outFloats} out)`);
    const results = new Array(calls.length);
    try {
        const inAt = address + callBytes;
        const outAt = inAt + 4 * inFloats;
        for (const input of inputs) copyIn(module, input.series, input.kind, input.start, inAt + 4 * input.offset, input.name);
        const i32 = module.i32;
        for (let k = 0; k < calls.length; ++k) {
            const call = calls[k];
            const input = inputs[call.input];
            const slot = (address >>> 2) + 8 * k;
            i32[slot] = inAt + 4 * input.offset;
            i32[slot + 1] = outAt + 4 * call.offset;
            i32[slot + 2] = call.kind;
            i32[slot + 3] = call.period;
            i32[slot + 4] = call.predict;
            i32[slot + 5] = input.count;
            i32[slot + 6] = 0;
            i32[slot + 7] = 0;
        }
        module.exports.VossFiltersRunCalls(address, calls.length);
        module.views();
        for (let k = 0; k < calls.length; ++k) {
            const call = calls[k];
            const { length, start, count } = inputs[call.input];
            const status = module.i32[(address >>> 2) + 8 * k + 6];
            let result;
            if (status === STREAM_OK) {
                result = resultOf(module, Result, length, start, (outAt >>> 2) + call.offset, count);
                if (call.lookback !== null) {
                    result.fill(NaN, 0, Math.min(length, start + (keepZeros ? 0 : call.lookback)));
                }
            } else if (status === STREAM_ERROR_TOO_LARGE || status === STREAM_ERROR_NO_MEMORY) {
                result = new Result(length).fill(NaN);
            } else {
                // Anything else would be this file's fault.
                throw streamError(module, status, "many series");
            }
            results[k] = result;
        }
    } finally {
        if (address !== 0) module.free(address);
    }
    return results;
}

// A flat list of results, in the order of `shape`'s levels (the last
// varying fastest), as nested arrays; no level: the one result itself.
function nest(flat, shape) {
    if (shape.length === 0) return flat[0];
    const [size, ...rest] = shape;
    const step = flat.length / size;
    return Array.from({ length: size }, (_, i) => nest(flat.slice(i * step, (i + 1) * step), rest));
}

// The calls of a request: every period (outer), every predict, every series
// (inner); the result nests them in that order, a level for each sweep and
// one for many series.
function runMany(module, series, kind, period, predict, Result, keepZeros, raw) {
    const many = isMany(series);
    const inputs = seriesOf(many ? series : [series], raw);
    const calls = [];
    for (const p of period.values) {
        for (const q of predict.values) {
            inputs.forEach((_, input) => {
                const lookback = raw ? null : kind === STREAM_VOSS ? 3 * q + BAND_PASS_WARM_UP : BAND_PASS_WARM_UP;
                calls.push({ input, kind, period: p, predict: q, lookback });
            });
        }
    }
    const shape = [];
    if (period.sweep) shape.push(period.values.length);
    if (predict.sweep) shape.push(predict.values.length);
    if (many) shape.push(inputs.length);
    return nest(runCalls(module, inputs, calls, Result, keepZeros), shape);
}

// ---- Streams --------------------------------------------------------------

function streamError(module, status, what) {
    const text = module.text(module.exports.VossFiltersStreamStatusText(status) >>> 0);
    const message = `${what}: ${text}`;
    if (status === STREAM_ERROR_ARGUMENT || status === STREAM_ERROR_TOO_LARGE || status === STREAM_ERROR_NO_MEMORY) {
        return new RangeError(message);
    }
    const error = new Error(message);
    error.status = status;
    return error;
}

function makeStreamClasses(module) {
    const e = module.exports;
    const scratch = module.scratch;
    const registry = typeof FinalizationRegistry === "function"
        ? new FinalizationRegistry((address) => e.VossFiltersStreamDestroy(address))
        : null;

    function check(status, what) {
        if (status !== STREAM_OK) throw streamError(module, status, what);
    }

    // A stream object around `address`, of the class its parameters name.
    function adopt(address, Kind, warmUp) {
        check(e.VossFiltersStreamParameters(address, scratch, scratch + 4, scratch + 8), "stream parameters");
        module.views();
        const kind = module.i32[scratch >>> 2];
        const stream = Object.create((Kind ?? (kind === STREAM_WIDE_BAND_PASS ? WideBandPassStream : VossStream)).prototype);
        stream._address = address;
        stream._period = module.i32[(scratch + 4) >>> 2];
        stream._predict = module.i32[(scratch + 8) >>> 2];
        if (registry) registry.register(stream, address, stream);
        // A restored stream that has been fed has started.
        stream._policy(warmUp, false, 0);
        stream._started = stream._fed() > 0;
        stream._live = stream.ready;
        return stream;
    }

    // One input value: a number, or null and undefined as NaN.
    function valueOf(value) {
        if (typeof value === "number") return value;
        if (value === null || value === undefined) return NaN;
        throw new TypeError(`value must be a number, null or undefined, got ${describe(value)}`);
    }

    // The batch functions' policies over a stream of the library: values
    // missing before the first valid one are skipped (NaN out, not fed), and
    // the warm-up is NaN unless warmUp is "zero". So updateMany over any
    // split of a series gives exactly the batch function's values.
    class Stream {
        _open(what) {
            if (this._address === 0) throw new Error(`${what}: the stream is closed`);
            return this._address;
        }

        _policy(warmUp, started, skipped) {
            this._keepZeros = checkWarmUp(warmUp);
            this._started = started;
            this._skipped = skipped;  // leading missing values, given but not fed
            this._live = false;       // past the warm-up: results as they come
        }

        // Values fed to the library's stream.
        _fed() {
            check(e.VossFiltersStreamCount(this._open("count"), scratch), "count");
            module.views();
            return module.u32[scratch >>> 2] + 4294967296 * module.u32[(scratch + 4) >>> 2];
        }

        get period() { return this._period; }

        // One value in; what the batch function gives at this position.
        update(value) {
            const x = valueOf(value);
            if (!this._started) {
                if (x !== x) {
                    ++this._skipped;
                    return NaN;
                }
                this._started = true;
            }
            check(e.VossFiltersStreamUpdate(this._open("update"), x, scratch), "update");
            module.views();
            const result = module.f32[scratch >>> 2];
            if (this._live) return result;
            if (this._fed() > this.lookback) {
                this._live = true;
                return result;
            }
            return this._keepZeros ? result : NaN;
        }

        // What update(value) would give, leaving the stream as it is.
        peek(value) {
            const x = valueOf(value);
            if (!this._started && x !== x) return NaN;
            check(e.VossFiltersStreamPeek(this._open("peek"), x, scratch), "peek");
            module.views();
            const result = module.f32[scratch >>> 2];
            if (this._live || this._keepZeros || this._fed() + 1 > this.lookback) return result;
            return NaN;
        }

        // A block of values in; their results, Float64Array or Float32Array.
        updateMany(values, options) {
            const { dtype } = optionsOf(options, ["dtype"]);
            const Result = checkDtype(dtype);
            const address = this._open("updateMany");
            const kind = seriesKind(values);
            const count = lengthOf(values);
            const result = new Result(count);
            if (count === 0) return result;
            let start = 0;
            if (!this._started) {
                start = firstValid(values, kind);
                result.fill(NaN, 0, start);
                this._skipped += start;
                this._started = start < count;
            }
            const fed = count - start;
            if (fed === 0) return result;
            const before = this._live ? 0 : this._fed();
            // Separate input and output: in place, the next steps would read
            // results where the series' values were.
            const block = module.block(8 * fed, `a block of ${fed} values`);
            const output = block + 4 * fed;
            try {
                copyIn(module, values, kind, start, block);
                check(e.VossFiltersStreamUpdateMany(address, block, fed, output), "updateMany");
                module.views();
                result.set(module.f32.subarray(output >>> 2, (output >>> 2) + fed), start);
            } finally {
                module.free(block);
            }
            if (!this._live) {
                if (!this._keepZeros && before < this.lookback) {
                    result.fill(NaN, start, start + Math.min(fed, this.lookback - before));
                }
                this._live = before + fed > this.lookback;
            }
            return result;
        }

        reset() {
            check(e.VossFiltersStreamReset(this._open("reset")), "reset");
            this._policy(this._keepZeros ? "zero" : "nan", false, 0);
        }

        // A new stream, equal to this one, that goes on on its own.
        copy() {
            check(e.VossFiltersStreamClone(this._open("copy"), scratch), "copy");
            module.views();
            const other = adopt(module.u32[scratch >>> 2], this.constructor, this._keepZeros ? "zero" : "nan");
            other._started = this._started;
            other._skipped = this._skipped;
            other._live = this._live;
            return other;
        }

        // The values given, leading missing values included.
        get count() {
            return this._skipped + this._fed();
        }

        // True once the values returned are filter values: more than
        // lookback values fed from the first valid one.
        get ready() {
            check(e.VossFiltersStreamReady(this._open("ready"), scratch), "ready");
            module.views();
            return module.i32[scratch >>> 2] !== 0;
        }

        // The library's stream as bytes, the same on every build of the
        // library (the policies' state is not in them).
        save() {
            const address = this._open("save");
            check(e.VossFiltersStreamSavedSize(address, scratch), "save");
            module.views();
            const size = module.u32[scratch >>> 2];
            const bytes = module.malloc(size);
            if (bytes === 0) throw new RangeError("save: the module's memory is full");
            try {
                check(e.VossFiltersStreamSave(address, bytes, size, scratch), "save");
                return module.u8.slice(bytes, bytes + size);
            } finally {
                module.free(bytes);
            }
        }

        // Releases the stream's memory; the stream cannot be used after.
        close() {
            if (this._address !== 0) {
                if (registry) registry.unregister(this);
                e.VossFiltersStreamDestroy(this._address);
                this._address = 0;
            }
        }
    }

    // A stream's argument errors name the stream, as its other errors do,
    // and point nowhere else: no other call takes what a stream refuses.
    function argumentsOf(what, check) {
        try {
            return check();
        } catch (error) {
            error.message = `${what}: ${error.message}`;
            throw error;
        }
    }

    function open(stream, status, what) {
        check(status, what);
        module.views();
        stream._address = module.u32[scratch >>> 2];
        if (registry) registry.register(stream, stream._address, stream);
    }

    class WideBandPassStream extends Stream {
        // (period, { warmUp }) or ({ period, warmUp }).
        constructor(...args) {
            super();
            const { period, warmUp } = argumentsOf("WideBandPassStream", () => {
                const checked = parametersOf(args, ["period"], ["period", "warmUp"]);
                checkPeriod(checked.period);
                checkWarmUp(checked.warmUp);
                return checked;
            });
            this._period = period;
            this._predict = 0;
            this._address = 0;
            this._policy(warmUp, false, 0);
            open(this, e.VossFiltersWideBandPassStreamCreate(this._period, scratch), "WideBandPassStream");
        }

        get lookback() { return BAND_PASS_WARM_UP; }
    }

    class VossStream extends Stream {
        // (period, predict, { warmUp }) or ({ period, predict, warmUp }).
        constructor(...args) {
            super();
            const { period, predict, warmUp } = argumentsOf("VossStream", () => {
                const checked = parametersOf(args, ["period", "predict"], ["period", "predict", "warmUp"]);
                checkPeriod(checked.period);
                checkPredict(checked.predict);
                checkWarmUp(checked.warmUp);
                return checked;
            });
            this._period = period;
            this._predict = predict;
            this._address = 0;
            this._policy(warmUp, false, 0);
            open(this, e.VossFiltersVossStreamCreate(this._period, this._predict, scratch), "VossStream");
        }

        get predict() { return this._predict; }
        get lookback() { return 3 * this._predict + BAND_PASS_WARM_UP; }
    }

    // A stream from the bytes of save(), of the kind they hold.
    function restoreStream(bytes, options) {
        const { warmUp } = argumentsOf("restore", () => {
            const checked = optionsOf(options, ["warmUp"]);
            checkWarmUp(checked.warmUp);
            if (!(bytes instanceof Uint8Array)) throw new TypeError(`bytes must be a Uint8Array, got ${describe(bytes)}`);
            return checked;
        });
        const address = module.malloc(Math.max(1, bytes.length));
        if (address === 0) throw new RangeError("restore: the module's memory is full");
        try {
            module.u8.set(bytes, address);
            check(e.VossFiltersStreamRestore(address, bytes.length, scratch), "restore");
            module.views();
            return adopt(module.u32[scratch >>> 2], undefined, warmUp);
        } finally {
            module.free(address);
        }
    }

    WideBandPassStream.restore = restoreStream;
    VossStream.restore = restoreStream;
    return { WideBandPassStream, VossStream, restoreStream };
}

// ---- The package ----------------------------------------------------------

function makeFilters(instance) {
    const module = new Module(instance);
    const e = module.exports;
    const streams = makeStreamClasses(module);

    function wideBandPassLookback(period) {
        checkPeriod(period);
        return BAND_PASS_WARM_UP;
    }

    function vossLookback(period, predict) {
        checkPeriod(period);
        return 3 * checkPredict(predict) + BAND_PASS_WARM_UP;
    }

    const periodOf = (value) => parameterOf(value, "period", (v, name) => checkPeriod(v, name, batchHint("period")));
    const predictOf = (value) => parameterOf(value, "predict", (v, name) => checkPredict(v, name, batchHint("predict")));
    const anyInt32 = (value, name) => parameterOf(value, name, int32);
    const NO_PREDICT = { values: [0], sweep: false };

    // Many series, or a sweep of period (or predict), go through one batch
    // of calls; one series with numbers through the batch call itself.
    // wideBandPass(series, period, { warmUp, dtype }) or
    // wideBandPass(series, { period, warmUp, dtype }).
    function wideBandPass(series, ...args) {
        const { period, warmUp, dtype } = parametersOf(args, ["period"], ["period", "warmUp", "dtype"]);
        const periods = periodOf(period);
        const keepZeros = checkWarmUp(warmUp);
        const Result = checkDtype(dtype);
        if (periods.sweep || isMany(series)) {
            return runMany(module, series, STREAM_WIDE_BAND_PASS, periods, NO_PREDICT, Result, keepZeros, false);
        }
        return runFilter(module, series, BAND_PASS_WARM_UP, keepZeros, Result, false,
                         (input, count, output) => e.WideBandPassFilter(input, period, count, output));
    }

    // voss(series, period, predict, { warmUp, dtype }) or
    // voss(series, { period, predict, warmUp, dtype }).
    function voss(series, ...args) {
        const { period, predict, warmUp, dtype } =
            parametersOf(args, ["period", "predict"], ["period", "predict", "warmUp", "dtype"]);
        const periods = periodOf(period);
        const predicts = predictOf(predict);
        const keepZeros = checkWarmUp(warmUp);
        const Result = checkDtype(dtype);
        if (periods.sweep || predicts.sweep || isMany(series)) {
            return runMany(module, series, STREAM_VOSS, periods, predicts, Result, keepZeros, false);
        }
        return runFilter(module, series, 3 * predict + BAND_PASS_WARM_UP, keepZeros, Result, true,
                         (input, count, output) => e.Voss(input, period, predict, count, output));
    }

    const raw = Object.freeze({
        wideBandPass(series, period) {
            const periods = anyInt32(period, "period");
            if (periods.sweep || isMany(series)) {
                return runMany(module, series, STREAM_WIDE_BAND_PASS, periods, NO_PREDICT, Float32Array, true, true);
            }
            return runRaw(module, series, (input, count, output) => e.WideBandPassFilter(input, period, count, output));
        },
        voss(series, period, predict) {
            const periods = anyInt32(period, "period");
            const predicts = anyInt32(predict, "predict");
            if (periods.sweep || predicts.sweep || isMany(series)) {
                return runMany(module, series, STREAM_VOSS, periods, predicts, Float32Array, true, true);
            }
            return runRaw(module, series, (input, count, output) => e.Voss(input, period, predict, count, output));
        },
    });

    return Object.freeze({
        wideBandPass,
        voss,
        wideBandPassLookback,
        vossLookback,
        raw,
        WideBandPassStream: streams.WideBandPassStream,
        VossStream: streams.VossStream,
        restoreStream: streams.restoreStream,
        // The bytes a test or a benchmark may look at; not for computing.
        memoryBytes: () => module.memory.buffer.byteLength,
    });
}

let loading = null;

// Instantiates the module once; every later call gives the same object, and
// every function of it is synchronous.
function load() {
    if (loading === null) {
        const imports = { env: { emscripten_notify_memory_growth: () => {} } };
        loading = WebAssembly.instantiate(decodeBase64(WASM_BASE64), imports).then(({ instance }) => {
            instance.exports._initialize();
            return makeFilters(instance);
        });
        loading.catch(() => { loading = null; });
    }
    return loading;
}

// Property tests (fast-check): random series of every input kind, many or
// one, random scalars and sweeps of period and predict in every container a
// sweep may be, and every option, against the one-series calls value by
// value, with the nesting of the result checked level by level. One property
// per face: the filter functions, the raw calls, the streams.
//
// The filter functions are also held to a model of their policies built on
// the raw one-series call (leading missing values skipped, the warm-up NaN
// unless warmUp "zero", the result type), and the streams to the batch
// function over any split of a series, with peek, copy, save and restore,
// and reset on the way.
//
// Each run draws its own seed, 300 cases a property by default. A failure
// prints its seed and path, and the shrunk case, to replay and keep as a
// plain test:
//   VOSSFILTERS_PROPERTY_RUNS=5000 npm test      (a longer run)
//   VOSSFILTERS_TEST_SEED=123 npm test           (a run replayed)
import assert from "node:assert/strict";
import { test } from "node:test";

import fc from "fast-check";

import { load } from "./package_under_test.mjs";
import { testSeed } from "./support.mjs";

const vf = await load();

const RUNS = Number(process.env.VOSSFILTERS_PROPERTY_RUNS ?? 300);
const SEED = testSeed();
assert.ok(Number.isInteger(RUNS) && RUNS > 0, `VOSSFILTERS_PROPERTY_RUNS=${process.env.VOSSFILTERS_PROPERTY_RUNS}`);
// A failure's message: fast-check's (seed, path, shrunk case), the
// assertion that failed on the shrunk case, and how to run it again.
function check(property) {
    try {
        fc.assert(property, { seed: SEED, numRuns: RUNS });
    } catch (error) {
        if (error.cause) error.message += `\nThe shrunk case failed with: ${error.cause.message ?? error.cause}`;
        error.message += `\nReplay: VOSSFILTERS_TEST_SEED=${SEED} npm test`;
        throw error;
    }
}

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;
const BAND_PASS_LOOKBACK = 5;

// ---- Series ----------------------------------------------------------------

// A random walk about 100, now and then a value from `odd` in its place:
// missing values (NaN, null, undefined), infinities, denormals, zeros of
// both signs, the largest floats.
const odd = [NaN, null, undefined, Infinity, -Infinity, 1e-40, -1e-42, 1.4e-45, 0, -0, 3.4e38, -3.4e38];
const step = fc.oneof(
    { weight: 40, arbitrary: fc.double({ min: -1, max: 1, noNaN: true }) },
    { weight: 1, arbitrary: fc.constantFrom(...odd).map((value) => ({ odd: value })) },
);
// Lengths below, about and past the warm-ups (5 to 3 * predict + 5), and
// long: every length up to each maximum (size "max"), not fast-check's
// default of short arrays.
const walk = fc.oneof(
    { weight: 4, arbitrary: fc.array(step, { maxLength: 60, size: "max" }) },
    { weight: 1, arbitrary: fc.array(step, { minLength: 100, maxLength: 400, size: "max" }) },
).map((steps) => {
    let value = 100;
    return steps.map((s) => (typeof s === "number" ? (value += s) : s.odd));
});
const missing = fc.constantFrom(NaN, null, undefined);
const lead = fc.oneof({ weight: 3, arbitrary: fc.constant([]) }, { weight: 1, arbitrary: fc.array(missing, { maxLength: 8, size: "max" }) });

const NAN_BITS_32 = [0xffc00000, 0x7fc00001, 0xff800001, 0x7fa00000, 0xffffffff];
const NAN_BITS_64 = [0xfff8000000000000n, 0x7ff8000000000001n, 0x7ff0000000000001n, 0xfff4000000000123n, 0xffffffffffffffffn];
function withNaNBits(array, Bits, patterns) {
    const bits = new Bits(array.buffer, array.byteOffset, array.length);
    array.forEach((v, i) => { if (v !== v) bits[i] = patterns[i % patterns.length]; });
    return array;
}

// The containers a series may come in. The library sees what the container
// holds: each model reads the container back, never the values it was
// made of.
const asNumber = (v) => (v === null || v === undefined ? NaN : v);
const containers = {
    Array: (values) => values,
    // null and undefined as holes of a sparse Array.
    "sparse Array": (values) => {
        const out = new Array(values.length);
        values.forEach((v, i) => { if (v !== null && v !== undefined) out[i] = v; });
        return out;
    },
    Float32Array: (values) => Float32Array.from(values, asNumber),
    Float64Array: (values) => Float64Array.from(values, asNumber),
    // A view into the middle of a larger buffer.
    "Float64Array view": (values) => {
        const all = new Float64Array(values.length + 7).fill(-5);
        all.set(values.map(asNumber), 3);
        return all.subarray(3, 3 + values.length);
    },
    "Float32Array view": (values) => {
        const all = new Float32Array(values.length + 2).fill(-5);
        all.set(values.map(asNumber), 1);
        return all.subarray(1, 1 + values.length);
    },
    // Missing values as NaNs of either sign, quiet and signalling, with
    // payloads: the library reads them as NaN like any other.
    "Float32Array, NaN bits": (values) => withNaNBits(Float32Array.from(values, asNumber), Uint32Array, NAN_BITS_32),
    "Float64Array, NaN bits": (values) => withNaNBits(Float64Array.from(values, asNumber), BigUint64Array, NAN_BITS_64),
    Int32Array: (values) => Int32Array.from(values, asNumber),
    Int16Array: (values) => Int16Array.from(values, asNumber),
    Uint8ClampedArray: (values) => Uint8ClampedArray.from(values, asNumber),
};
const series = fc.record({ lead, body: walk, container: fc.constantFrom(...Object.keys(containers)) })
    .map(({ lead, body, container }) => containers[container]([...lead, ...body]));

// One series or many (an Array of 1 to 5 series, of mixed kinds).
const input = fc.oneof(
    series.map((one) => ({ many: false, list: [one], series: one })),
    fc.array(series, { minLength: 1, maxLength: 5, size: "max" }).map((list) => ({ many: true, list, series: list })),
);

// What the library reads of a series: its values as floats.
const floatsOf = (s) => Float32Array.from({ length: s.length }, (_, i) => asNumber(s[i]));

// ---- Parameters: a scalar, or a sweep in any container -------------------

const SWEEP_KINDS = [Array, Int32Array, Int16Array, Uint16Array, Int8Array, Uint8Array, Float64Array];
// A sweep of 1 to 4 values; when a typed array cannot hold them all, an Array.
const sweepOf = (value) => fc.tuple(fc.array(value, { minLength: 1, maxLength: 4, size: "max" }), fc.constantFrom(...SWEEP_KINDS))
    .map(([values, Kind]) => {
        const sweep = Kind === Array ? values : Kind.from(values);
        return Array.from(sweep).every((v, i) => v === values[i]) ? sweep : values;
    });
const parameter = (value) => fc.oneof(
    value.map((v) => ({ sweep: false, value: v, values: [v] })),
    sweepOf(value).map((v) => ({ sweep: true, value: v, values: Array.from(v) })),
);

const period = fc.oneof({ weight: 5, arbitrary: fc.integer({ min: 2, max: 64 }) }, { weight: 1, arbitrary: fc.constantFrom(2, 3, 1000, INT32_MAX) });
const predict = fc.oneof({ weight: 5, arbitrary: fc.integer({ min: 0, max: 14 }) }, { weight: 1, arbitrary: fc.constantFrom(30, 60) });
const rawPeriod = fc.oneof(fc.integer({ min: -40, max: 100 }), fc.constantFrom(0, -1, 2, INT32_MIN, INT32_MAX));
const rawPredict = fc.oneof(fc.integer({ min: -12, max: 14 }), fc.constantFrom(-1, -2, 0, 30, 54, 80, INT32_MIN));
const warmUp = fc.constantFrom(undefined, "nan", "zero");
const dtype = fc.constantFrom(undefined, "float64", "float32");

// The options object of a call: a key left out when its value is undefined.
const optionsOf = (entries) => Object.fromEntries(Object.entries(entries).filter(([, v]) => v !== undefined));

// ---- Checks ----------------------------------------------------------------

// What a caller's series holds: a typed array's bytes (its NaNs' bits
// included, which no call may change), an Array's values.
const contentOf = (s) => (ArrayBuffer.isView(s) ? new Uint8Array(s.buffer, s.byteOffset, s.byteLength).slice()
    : Array.from({ length: s.length }, (_, i) => s[i]));

// The same class, length and values: every value's bits, but any NaN for
// any NaN, the library fixing no NaN's sign or payload (nor does
// WebAssembly, whose compiled code may change as the engine optimises it).
function same(actual, expected, what) {
    assert.equal(actual?.constructor, expected.constructor, what);
    assert.equal(actual.length, expected.length, what);
    for (let i = 0; i < expected.length; ++i) {
        if (!Object.is(actual[i], expected[i])) assert.fail(`${what}: index ${i} is ${actual[i]}, expected ${expected[i]}`);
    }
}

// Walks `result` down the levels of `shape` (an Array of the given length
// at each) and gives its leaves in order, each checked by `leaf`.
function leavesOf(result, shape, what) {
    if (shape.length === 0) return [result];
    assert.ok(Array.isArray(result), `${what}: an Array at this level, got ${result?.constructor?.name}`);
    assert.equal(result.length, shape[0], what);
    return result.flatMap((inner, i) => leavesOf(inner, shape.slice(1), `${what}[${i}]`));
}

// The calls a request stands for, in the order of its result's leaves:
// period outermost, then predict, then series.
function callsOf(periods, predicts, list) {
    const calls = [];
    for (const p of periods.values) for (const q of predicts.values) list.forEach((s, k) => calls.push({ p, q, s, k }));
    return calls;
}
const shapeOf = (periods, predicts, { many, list }) =>
    [periods.sweep && periods.values.length, predicts.sweep && predicts.values.length, many && list.length].filter((n) => n !== false);

// The filter functions' policies over the raw one-series call: the result
// NaN before the first valid value, the filter started there, its warm-up
// NaN unless warmUp "zero", the values as the result type holds them.
function modelOf(s, name, period, predict, warmUp, Result) {
    const floats = floatsOf(s);
    let first = floats.findIndex((v) => v === v);
    if (first < 0) first = floats.length;
    const rest = floats.subarray(first);
    const raw = name === "voss" ? vf.raw.voss(rest, period, predict) : vf.raw.wideBandPass(rest, period);
    const out = new Result(s.length).fill(NaN);
    out.set(raw, first);
    const lookback = name === "voss" ? 3 * predict + BAND_PASS_LOOKBACK : BAND_PASS_LOOKBACK;
    if (warmUp !== "zero") out.fill(NaN, first, first + lookback);
    return out;
}

// ---- The properties --------------------------------------------------------

// The two forms of a call: one options object, or period (and predict) as
// arguments, then the options: an object, or left out when it would be empty.
const form = fc.constantFrom("options", "arguments", "arguments, no empty options");
function call(name, series, form, { period, predict, ...rest }) {
    if (form === "options") return vf[name](series, optionsOf({ period, predict, ...rest }));
    const options = optionsOf(rest);
    const last = form === "arguments" || Object.keys(options).length > 0 ? [options] : [];
    return name === "voss" ? vf.voss(series, period, predict, ...last) : vf.wideBandPass(series, period, ...last);
}

test("filter functions: every series of every sweep is its one-series call, and the policies' model", () => {
    check(fc.property(fc.constantFrom("wideBandPass", "voss"), input, parameter(period), parameter(predict), warmUp, dtype, form,
        (name, given, periods, predicts, warmUp, dtype, form) => {
            const voss = name === "voss";
            if (!voss) predicts = { sweep: false, values: [0] };
            const Result = dtype === "float32" ? Float32Array : Float64Array;
            const copies = given.list.map(contentOf);
            const result = call(name, given.series, form, { period: periods.value, predict: voss ? predicts.value : undefined, warmUp, dtype });
            const leaves = leavesOf(result, shapeOf(periods, predicts, given), name);
            const calls = callsOf(periods, predicts, given.list);
            assert.equal(leaves.length, calls.length);
            calls.forEach(({ p, q, s, k }, i) => {
                const what = `${name} period ${p}${voss ? ` predict ${q}` : ""}, series ${k} (${s.constructor.name} of ${s.length})`;
                const single = vf[name](s, optionsOf({ period: p, predict: voss ? q : undefined, warmUp, dtype }));
                same(leaves[i], single, what);
                same(single, modelOf(s, name, p, q, warmUp, Result), `${what}, against the model`);
            });
            // The caller's series are only read.
            given.list.forEach((s, k) => assert.deepEqual(contentOf(s), copies[k], `series ${k} changed`));
            for (const p of periods.values) {
                assert.equal(vf.wideBandPassLookback(p), BAND_PASS_LOOKBACK);
                for (const q of predicts.values) assert.equal(vf.vossLookback(p, q), 3 * q + BAND_PASS_LOOKBACK);
            }
        }));
});

test("raw calls: every series of every sweep of any 32-bit arguments is its one-series call", () => {
    check(fc.property(fc.constantFrom("wideBandPass", "voss"), input, parameter(rawPeriod), parameter(rawPredict),
        (name, given, periods, predicts) => {
            const voss = name === "voss";
            if (!voss) predicts = { sweep: false, values: [0] };
            const result = voss ? vf.raw.voss(given.series, periods.value, predicts.value) : vf.raw.wideBandPass(given.series, periods.value);
            const leaves = leavesOf(result, shapeOf(periods, predicts, given), `raw.${name}`);
            const calls = callsOf(periods, predicts, given.list);
            assert.equal(leaves.length, calls.length);
            calls.forEach(({ p, q, s, k }, i) => {
                const single = voss ? vf.raw.voss(s, p, q) : vf.raw.wideBandPass(s, p);
                same(leaves[i], single, `raw.${name} period ${p}${voss ? ` predict ${q}` : ""}, series ${k} (${s.constructor.name} of ${s.length})`);
                // The raw calls skip nothing: the floats of the series as they are.
                same(single, voss ? vf.raw.voss(floatsOf(s), p, q) : vf.raw.wideBandPass(floatsOf(s), p), "raw of the floats");
            });
        }));
});

// A stream's life: values given in chunks, each chunk one value at a time
// (update, or peek then update) or as one block (updateMany, as an Array or
// a Float64Array, either result type); after a chunk, maybe a copy (going on
// with the copy), saved bytes restored into a new stream, or a reset.
const chunk = fc.record({
    size: fc.oneof(fc.integer({ min: 0, max: 6 }), fc.integer({ min: 7, max: 60 })),
    how: fc.constantFrom("update", "peek", "updateMany", "updateMany Float64Array"),
    dtype,
    then: fc.constantFrom("none", "none", "none", "copy", "save", "reset"),
    restore: fc.constantFrom("restoreStream", "VossStream.restore", "WideBandPassStream.restore"),
});
const life = fc.record({
    name: fc.constantFrom("wideBandPass", "voss"),
    period: fc.oneof(fc.integer({ min: 2, max: 40 }), fc.constant(INT32_MAX)),
    predict,
    warmUp,
    lead,
    body: walk,
    chunks: fc.array(chunk, { maxLength: 10, size: "max" }),
    form,
});

test("streams: any split of a series, with peek, copy, save, restore and reset, gives the batch function's values", () => {
    check(fc.property(life, ({ name, period, predict, warmUp, lead, body, chunks, form }) => {
        const voss = name === "voss";
        const values = [...lead, ...body];
        const Kind = voss ? vf.VossStream : vf.WideBandPassStream;
        const lookback = voss ? 3 * predict + BAND_PASS_LOOKBACK : BAND_PASS_LOOKBACK;
        const open = optionsOf({ period, predict: voss ? predict : undefined, warmUp });
        const streamOptions = optionsOf({ warmUp });
        // The batch function over the values from `origin` (the last reset).
        const batch = (origin) => vf[name](values.slice(origin), open);
        let origin = 0;
        let restored = 0;   // the last restore since origin: its stream forgot the missing values skipped before it
        let expected = batch(0);
        const leading = (o) => { let i = o; while (i < values.length && asNumber(values[i]) !== asNumber(values[i])) ++i; return i - o; };
        let skipped = leading(0);
        // Opened with one options object, or period (and predict) as arguments.
        const positional = [period, ...(voss ? [predict] : [])];
        const rest = form === "arguments" || warmUp !== undefined ? [streamOptions] : [];
        let stream = form === "options" ? new Kind(open) : new Kind(...positional, ...rest);
        try {
            let at = 0;
            // The count and readiness the stream should show at `at`.
            const state = (what) => {
                const given = at - origin;
                const fed = Math.max(0, given - skipped);
                const remembered = Math.max(0, Math.min(at, origin + skipped) - Math.max(origin, restored));
                assert.equal(stream.count, fed + remembered, `${what}: count`);
                assert.equal(stream.ready, fed > lookback, `${what}: ready`);
                assert.equal(stream.lookback, lookback, `${what}: lookback`);
                assert.equal(stream.period, period);
                if (voss) assert.equal(stream.predict, predict);
            };
            const plan = [...chunks, { size: values.length, how: "updateMany", then: "none" }];
            for (const [c, { size, how, dtype, then, restore }] of plan.entries()) {
                const part = values.slice(at, at + size);
                const what = `chunk ${c} (${how} of ${part.length} at ${at})`;
                const want = expected.subarray(at - origin, at - origin + part.length);
                if (how === "updateMany" || how === "updateMany Float64Array") {
                    const block = how === "updateMany" ? part : Float64Array.from(part, asNumber);
                    const out = stream.updateMany(block, optionsOf({ dtype }));
                    const Result = dtype === "float32" ? Float32Array : Float64Array;
                    assert.ok(out instanceof Result, what);
                    same(out, Result.from(want), what);
                } else {
                    part.forEach((v, i) => {
                        if (how === "peek") assert.ok(Object.is(stream.peek(v), want[i]), `${what}: peek ${i}`);
                        const got = stream.update(v);
                        if (!Object.is(got, want[i])) assert.fail(`${what}: update ${i} is ${got}, expected ${want[i]}`);
                    });
                }
                at += part.length;
                state(what);
                if (then === "copy") {
                    const copy = stream.copy();
                    assert.ok(copy instanceof Kind);
                    stream.close();
                    stream = copy;
                } else if (then === "save") {
                    const bytes = stream.save();
                    const next = restore === "restoreStream" ? vf.restoreStream(bytes, streamOptions) : vf[restore.split(".")[0]].restore(bytes, streamOptions);
                    assert.ok(next instanceof Kind, `${what}: restored as ${next.constructor.name}`);
                    stream.close();
                    stream = next;
                    restored = at;
                } else if (then === "reset") {
                    stream.reset();
                    origin = restored = at;
                    expected = batch(origin);
                    skipped = leading(origin);
                }
                state(`${what}, then ${then}`);
            }
        } finally {
            stream.close();
        }
    }));
});

// Many series and sweeps at once, against the single calls bit for bit:
// random batches through the package's functions (the raw calls for every
// int32 argument, the filter functions with their policies), and random
// batches of calls straight through the module's exports (kinds mixed, in
// place and not, the strided form in both memory orders), with the
// reference vectors as one batch.
//
// Each run draws its own seed, which every random test names in its title;
// VOSSFILTERS_TEST_SEED=<n> replays a run, one test alone too.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load, moduleExports } from "./package_under_test.mjs";
import { mismatch, referenceCases, sameFloats, testSeed } from "./support.mjs";

const vf = await load();

const SEED = testSeed();
// mulberry32, started again by each test from the run's seed and the test's
// own number, so that a test replays alone as in the whole run.
let state = 0;
const random = () => {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};
const pick = (values) => values[Math.floor(random() * values.length)];
const seeded = (number, name, body) => test(`${name} (seed ${SEED})`, () => {
    state = (SEED ^ Math.imul(number, 0x9e3779b9)) | 0;
    body();
});

// A random walk with now and then a value from `odd`: NaN, infinities,
// denormals, zeros of both signs, the largest floats. A NaN of the series
// has any of NAN_BITS: either sign, quiet or signalling, with payloads.
const odd = [NaN, Infinity, -Infinity, 1e-40, -1e-42, 1.4e-45, 0, -0, 3.4e38, -3.4e38];
const NAN_BITS = [0x7fc00000, 0xffc00000, 0x7fc00001, 0xffe12345, 0x7f800001, 0xffa00000, 0x7fffffff];
function series(count, oddRate) {
    const out = new Float32Array(count);
    const bits = new Uint32Array(out.buffer);
    let value = 100 * random();
    for (let i = 0; i < count; ++i) {
        value += random() - 0.5;
        out[i] = random() < oddRate ? pick(odd) : value;
        if (out[i] !== out[i]) bits[i] = pick(NAN_BITS);
    }
    return out;
}

// Counts: none, one, below the warm-ups, about them, long.
const counts = [0, 1, 2, 4, 6, 11, 17, 40, 200, 3000];
const randomSeries = () => series(pick(counts), pick([0, 0, 0.02, 0.2]));

// The first index whose value is a number, not NaN: where the filter
// functions start a series.
function firstValid(s) {
    for (let i = 0; i < s.length; ++i) if (typeof s[i] === "number" && s[i] === s[i]) return i;
    return s.length;
}

// Every index of a raw call's output is the library's arithmetic: any NaN
// for a NaN.
seeded(1, "raw calls: many series, period and predict sweeps give each single call's floats", () => {
    const periods = [0, -1, -20, 2, 3, 20, 61, 1000, -2147483648, 2147483647];
    const predicts = [0, -1, -2, -7, -2147483648, 1, 2, 3, 10, 30, 54, 80];
    for (let round = 0; round < 12; ++round) {
        const list = Array.from({ length: 1 + Math.floor(random() * 6) }, randomSeries);
        const p = Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick(periods));
        const q = Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick(predicts));
        const band = vf.raw.wideBandPass(list, p);
        const voss = vf.raw.voss(list, p, q);
        assert.equal(band.length, p.length);
        assert.equal(voss.length, p.length);
        p.forEach((period, i) => {
            assert.equal(voss[i].length, q.length);
            list.forEach((s, k) => {
                sameFloats(band[i][k], vf.raw.wideBandPass(s, period), `band-pass ${period}, series ${k} of ${s.length}`);
                q.forEach((predict, j) => {
                    sameFloats(voss[i][j][k], vf.raw.voss(s, period, predict), `voss ${period} ${predict}, series ${k} of ${s.length}`);
                });
            });
        });
    }
});

// The NaN before the first valid value and of the warm-up are the package's,
// of fixed bits; after them, the library's arithmetic.
seeded(2, "filter functions: each series with its own leading gaps and warm-up, both result types", () => {
    for (let round = 0; round < 12; ++round) {
        // Typed arrays and Arrays, some with leading NaN, null or undefined.
        const list = Array.from({ length: 1 + Math.floor(random() * 5) }, () => {
            const s = randomSeries();
            const lead = Array.from({ length: pick([0, 0, 1, 3, 30]) }, () => pick([NaN, null, undefined]));
            if (lead.length === 0 && random() < 0.5) return s;
            return [...lead, ...s];
        });
        const period = Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick([2, 5, 20, 48]));
        const predict = Array.from({ length: 1 + Math.floor(random() * 3) }, () => pick([0, 1, 2, 3, 10, 30, 60]));
        const warmUp = pick(["nan", "zero"]);
        const dtype = pick(["float64", "float32"]);
        const options = { warmUp, dtype };
        const band = vf.wideBandPass(list, { period, ...options });
        const voss = vf.voss(list, { period, predict, ...options });
        period.forEach((p, i) => {
            list.forEach((s, k) => {
                const what = `period ${p}, series ${k} of ${s.length}, ${warmUp}, ${dtype}`;
                const policy = (lookback) => firstValid(s) + (warmUp === "zero" ? 0 : lookback);
                const after = (lookback) => (i) => i >= policy(lookback);
                sameFloats(band[i][k], vf.wideBandPass(s, { period: p, ...options }), `band-pass ${what}`, after(5));
                predict.forEach((q, j) => sameFloats(voss[i][j][k], vf.voss(s, { period: p, predict: q, ...options }), `voss ${q} ${what}`, after(3 * q + 5)));
            });
        });
    }
});

seeded(3, "the shapes: a level for each sweep, outer to inner period, predict, series", () => {
    const a = series(50, 0);
    const b = [null, ...series(30, 0)];
    const same = (got, want) => sameFloats(got, want, "");
    // [call, check]
    const cases = [
        [() => vf.voss(a, { period: 20, predict: 2 }), (r) => same(r, vf.voss(a, { period: 20, predict: 2 }))],
        [() => vf.voss([a, b], { period: 20, predict: 2 }), (r) => {
            assert.equal(r.length, 2);
            same(r[1], vf.voss(b, { period: 20, predict: 2 }));
        }],
        [() => vf.voss(a, { period: [10, 20, 30], predict: 1 }), (r) => {
            assert.equal(r.length, 3);
            same(r[2], vf.voss(a, { period: 30, predict: 1 }));
        }],
        [() => vf.voss(a, { period: 20, predict: Int32Array.of(1, 3) }), (r) => {
            assert.equal(r.length, 2);
            same(r[1], vf.voss(a, { period: 20, predict: 3 }));
        }],
        [() => vf.voss([a, b, a], { period: [14], predict: [0, 2] }), (r) => {
            assert.deepEqual([r.length, r[0].length, r[0][1].length], [1, 2, 3]);
            same(r[0][1][1], vf.voss(b, { period: 14, predict: 2 }));
        }],
        [() => vf.wideBandPass([b], { period: [8, 9], dtype: "float32" }), (r) => {
            assert.deepEqual([r.length, r[1].length], [2, 1]);
            same(r[1][0], vf.wideBandPass(b, { period: 9, dtype: "float32" }));
        }],
        [() => vf.raw.voss([a], 20, [0, -1]), (r) => same(r[1][0], vf.raw.voss(a, 20, -1))],
        // A warm-up longer than the series: all NaN, as the single call.
        [() => vf.voss([a, b], { period: 20, predict: [1, 1e8] }), (r) => {
            assert.ok(r[1][0].every(Number.isNaN));
            same(r[1][1], vf.voss(b, { period: 20, predict: 1e8 }));
        }],
        // An empty Array is one empty series.
        [() => vf.wideBandPass([], { period: [20] }), (r) => same(r[0], new Float64Array(0))],
        [() => vf.raw.wideBandPass([new Float32Array(0), []], 20), (r) => assert.deepEqual(r, [new Float32Array(0), new Float32Array(0)])],
    ];
    for (const [call, check] of cases) check(call());
    // The caller's arrays are only read.
    const copy = a.slice();
    vf.voss([a, a], { period: [20, 30], predict: 2 });
    assert.deepEqual(a, copy);
});

test("many series and sweeps are checked value by value, with the index named", () => {
    const ok = new Float32Array(30);
    const cases = [
        // [call, error class, message part]
        [() => vf.voss([ok, "1,2"], { period: 20, predict: 1 }), TypeError, "series[1] must be a Float32Array, a Float64Array or an array of numbers, got string"],
        [() => vf.voss([ok, null], { period: 20, predict: 1 }), TypeError, "series[1] must be a Float32Array"],
        [() => vf.wideBandPass([[1, 2], [3, "4"]], { period: 20 }), TypeError, "series[1] must hold real numbers, null or undefined, got string at index 1"],
        [() => vf.raw.voss([ok, [null, {}]], 20, 1), TypeError, "series[1] must hold real numbers, null or undefined, got Object at index 1"],
        [() => vf.wideBandPass([1, ok], { period: 20 }), TypeError, "series must hold real numbers, null or undefined, got Float32Array at index 1"],
        [() => vf.voss(ok, { period: [20, 1], predict: 1 }), RangeError, "period[1] must be 2 or more (the cycle length, in bars, at the centre of the pass band), got 1; raw.wideBandPass and raw.voss give the C functions' own results for any period"],
        [() => vf.voss([ok], { period: 20, predict: [2, -1] }), RangeError, "predict[1] must be 0 or more"],
        [() => vf.wideBandPass(ok, { period: [20.5] }), TypeError, "period[0] must be an integer, got number 20.5"],
        [() => vf.wideBandPass(ok, { period: [20, "30"] }), TypeError, "period[1] must be an integer, got string"],
        [() => vf.raw.voss(ok, [0, 2 ** 31], 1), RangeError, "period[1] must fit in a 32-bit signed integer"],
        [() => vf.raw.voss([ok], 20, [true]), TypeError, "predict[0] must be an integer, not a boolean"],
        // An empty sweep is refused, as in the Python package, on every face.
        [() => vf.voss([ok, ok], { period: [], predict: 1 }), RangeError, "period must hold at least one value, got an empty Array"],
        [() => vf.voss(ok, { period: [20, 30], predict: new Int32Array(0) }), RangeError, "predict must hold at least one value, got an empty Int32Array"],
        [() => vf.wideBandPass([], { period: [] }), RangeError, "period must hold at least one value"],
        [() => vf.raw.voss(ok, 20, []), RangeError, "predict must hold at least one value"],
        [() => vf.raw.wideBandPass([ok], []), RangeError, "period must hold at least one value"],
    ];
    for (const [call, kind, message] of cases) {
        assert.throws(call, (error) => {
            assert.ok(error instanceof kind, `${error.constructor.name} for ${message}`);
            assert.ok(error.message.includes(message), `${error.message} lacks ${message}`);
            return true;
        });
    }
});

// ---- The module's exports -------------------------------------------------

const e = await moduleExports();
const memory = () => e.memory.buffer;
const KIND_BAND_PASS = 1;
const KIND_VOSS = 2;

function floatsAt(values) {
    const address = e.malloc(Math.max(4, 4 * values.length));
    new Float32Array(memory(), address, values.length).set(values);
    return address;
}
const read = (address, count) => new Float32Array(memory(), address, count).slice();

// What the batch call alone writes, over `initial` in the output (the input
// itself in place).
function single(call) {
    const input = floatsAt(call.values);
    const output = call.inPlace ? input : floatsAt(call.initial);
    if (call.kind === KIND_BAND_PASS) e.WideBandPassFilter(input, call.period, call.count, output);
    else if (call.kind === KIND_VOSS) e.Voss(input, call.period, call.predict, call.count, output);
    const out = read(output, call.values.length);
    e.free(input);
    if (!call.inPlace) e.free(output);
    return out;
}

// The calls through VossFiltersRunCalls: the outputs and each status.
function batch(calls) {
    const table = e.malloc(32 * calls.length);
    const blocks = calls.map((call) => {
        const input = floatsAt(call.values);
        return { input, output: call.inPlace ? input : floatsAt(call.initial) };
    });
    const slots = new Int32Array(memory(), table, 8 * calls.length);
    calls.forEach((call, k) => slots.set([blocks[k].input, blocks[k].output, call.kind, call.period, call.predict, call.count, -1, 0], 8 * k));
    const status = e.VossFiltersRunCalls(table, calls.length);
    const statuses = Array.from(new Int32Array(memory(), table, 8 * calls.length).filter((_, i) => i % 8 === 6));
    const outputs = calls.map((call, k) => read(blocks[k].output, call.values.length));
    for (const block of blocks) {
        e.free(block.input);
        if (block.output !== block.input) e.free(block.output);
    }
    e.free(table);
    return { status, statuses, outputs };
}

// A call writes output[0 .. count) by its arithmetic and leaves the rest as
// it was: the initial 7.5, or in place the input, its NaNs' bits included.
seeded(4, "random batches of calls through the module's exports: each output is its batch call's", () => {
    for (let round = 0; round < 20; ++round) {
        const calls = Array.from({ length: 1 + Math.floor(random() * 40) }, () => {
            const values = randomSeries();
            const kind = random() < 0.3 ? KIND_BAND_PASS : KIND_VOSS;
            // count may be below the values there are, or not positive.
            const count = pick([values.length, values.length, Math.floor(values.length / 2), 0, -5]);
            return {
                values, kind, count,
                period: pick([0, -3, 2, 7, 20, 20, 20, 33, 500]),
                predict: pick([0, -1, -2, -9, 1, 1, 2, 3, 4, 10, 30, 54, 70]),
                inPlace: random() < 0.3,
                initial: Float32Array.from(values, () => 7.5),
            };
        });
        const { status, statuses, outputs } = batch(calls);
        assert.equal(status, 0);
        assert.deepEqual(statuses, calls.map(() => 0));
        calls.forEach((call, k) => sameFloats(outputs[k], single(call), `round ${round}, call ${k}: kind ${call.kind}, period ${call.period}, predict ${call.predict}, count ${call.count}${call.inPlace ? ", in place" : ""}`,
            (i) => i < call.count));
    }
});

seeded(5, "a call that fails leaves its output and the others run; the strided form in both orders", () => {
    const values = series(300, 0.01);
    const initial = new Float32Array(300).fill(7.5);
    const good = { values, initial, kind: KIND_VOSS, period: 20, predict: 3, count: 300 };
    const { status, statuses, outputs } = batch([good, { ...good, kind: 9 }, { ...good, kind: KIND_BAND_PASS }]);
    assert.equal(status, 2);  // the first failure's: an unknown kind is an argument error
    assert.deepEqual(statuses, [0, 2, 0]);
    sameFloats(outputs[0], single(good), "before");
    sameFloats(outputs[1], initial, "untouched", () => false);
    sameFloats(outputs[2], single({ ...good, kind: KIND_BAND_PASS }), "after");

    // 5 series of 300 values, as (time, series) and as (series, time).
    const list = Array.from({ length: 5 }, () => series(300, 0.01));
    for (const [kind, predict] of [[KIND_BAND_PASS, 0], [KIND_VOSS, 1], [KIND_VOSS, 10]]) {
        for (const [timeStride, seriesStride] of [[5, 1], [1, 300]]) {
            const flat = new Float32Array(1500);
            list.forEach((s, k) => s.forEach((v, i) => { flat[i * timeStride + k * seriesStride] = v; }));
            const input = floatsAt(flat);
            const output = floatsAt(new Float32Array(1500));
            assert.equal(e.VossFiltersRunStrided(kind, 20, predict, 300, 5, input, timeStride, seriesStride, output, timeStride, seriesStride), 0);
            const out = read(output, 1500);
            e.free(input);
            e.free(output);
            list.forEach((s, k) => {
                const got = Float32Array.from({ length: 300 }, (_, i) => out[i * timeStride + k * seriesStride]);
                sameFloats(got, single({ values: s, initial: s, kind, period: 20, predict, count: 300 }), `kind ${kind} predict ${predict} strides ${timeStride}, ${seriesStride}, series ${k}`);
            });
        }
    }
});

test("the reference vectors as one batch of calls", () => {
    const cases = referenceCases();
    const { statuses, outputs } = batch(cases.map((c) => ({
        values: c.input, initial: new Float32Array(c.count).fill(NaN), count: c.count,
        kind: c.voss ? KIND_VOSS : KIND_BAND_PASS, period: c.period, predict: c.predict,
    })));
    assert.deepEqual(statuses, cases.map(() => 0));
    cases.forEach((c, k) => assert.equal(mismatch(c, outputs[k]), ""));
});

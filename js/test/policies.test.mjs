// The package's policies, as the Python package has them: missing values
// before the first valid one, the warm-up, result types, input kinds and the
// argument checks with their errors. Expected values come from the raw calls,
// which the reference vectors hold to the library.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load, requireBuild, where } from "./package_under_test.mjs";

const vf = await load();
const prices = Float32Array.from({ length: 120 }, (_, i) => 100 + 5 * Math.sin((2 * Math.PI * i) / 20) + 0.01 * i * i);

// An Array of `length` holes but a value at `at`: a long series that costs
// no memory until it is copied.
const sparse = (length, at = 0) => Object.assign(new Array(length), { [at]: 1 });

const sameBits = (actual, expected, what) => {
    assert.equal(actual.length, expected.length, what);
    for (let i = 0; i < expected.length; ++i) {
        assert.ok(Object.is(actual[i], expected[i]), `${what}: index ${i} is ${actual[i]}, expected ${expected[i]}`);
    }
};

test(`load gives one instance, in both builds (${where})`, async () => {
    assert.equal(await load(), vf);
    const cjs = await requireBuild().load();
    sameBits(cjs.voss(prices, { period: 20, predict: 2 }), vf.voss(prices, { period: 20, predict: 2 }), "CommonJS build");
});

test("warm-up: NaN by default, the library's zeros with warmUp zero", () => {
    for (const [name, run, lookback] of [
        ["wideBandPass", (o) => vf.wideBandPass(prices, { period: 20, ...o }), 5],
        ["voss predict 0", (o) => vf.voss(prices, { period: 20, predict: 0, ...o }), 5],
        ["voss predict 3", (o) => vf.voss(prices, { period: 20, predict: 3, ...o }), 14],
    ]) {
        const zeros = run({ warmUp: "zero" });
        const nan = run({});
        assert.deepEqual(run({ warmUp: "nan" }), nan, name);
        for (let i = 0; i < lookback; ++i) {
            assert.ok(Number.isNaN(nan[i]), `${name}: ${i}`);
            assert.ok(Object.is(zeros[i], 0), `${name}: ${i} is the library's +0`);
        }
        assert.ok(!Number.isNaN(nan[lookback]), name);
        sameBits(nan.subarray(lookback), zeros.subarray(lookback), name);
    }
    assert.equal(vf.wideBandPassLookback(20), 5);
    assert.equal(vf.vossLookback(20, 3), 14);
    assert.equal(vf.vossLookback(20, 0), 5);
});

test("leading NaN, null and undefined are skipped; later ones are not coerced", () => {
    const raw = vf.raw.voss(prices.subarray(3), 20, 1);
    for (const lead of [[NaN, NaN, NaN], [null, undefined, NaN], [undefined, null, null]]) {
        const series = [...lead, ...prices.subarray(3)];
        for (const warmUp of ["nan", "zero"]) {
            const out = vf.voss(series, { period: 20, predict: 1, warmUp });
            const skip = warmUp === "nan" ? 8 : 0;
            for (let i = 0; i < 3 + skip; ++i) assert.ok(Number.isNaN(out[i]), `${lead} ${warmUp}: ${i}`);
            sameBits(out.subarray(3 + skip), Float64Array.from(raw.subarray(skip)), `${lead} ${warmUp}`);
        }
    }
    // All missing: all NaN. Empty: empty.
    assert.ok(vf.wideBandPass([null, NaN, undefined], { period: 20 }).every(Number.isNaN));
    assert.equal(vf.voss([], { period: 20, predict: 1 }).length, 0);
    assert.equal(vf.voss(new Float32Array(0), { period: 20, predict: 1, dtype: "float32" }).length, 0);

    // A NaN inside the series reaches the library, and its NaN comes out.
    const holed = Array.from(prices);
    holed[60] = null;
    const out = vf.wideBandPass(holed, { period: 20 });
    assert.ok(Number.isNaN(out[60]) && Number.isNaN(out[119]));
    sameBits(out.subarray(5, 60), vf.wideBandPass(prices, { period: 20 }).subarray(5, 60), "before the hole");
    // Zero stays zero: a flat series gives the library's zeros, not NaN.
    assert.ok(vf.wideBandPass(new Float64Array(30), { period: 10 }).subarray(5).every((v) => Object.is(v, 0)));
});

test("input kinds: typed arrays and arrays give the float series' results", () => {
    const expected = vf.voss(prices, { period: 14, predict: 2 });
    const doubles = Float64Array.from(prices);
    const kinds = [["Float32Array", prices], ["Float64Array", doubles], ["Array", Array.from(prices)]];
    for (const [name, series] of kinds) {
        sameBits(vf.voss(series, { period: 14, predict: 2 }), expected, name);
        const floats = vf.voss(series, { period: 14, predict: 2, dtype: "float32" });
        assert.ok(floats instanceof Float32Array, name);
        sameBits(Float64Array.from(floats), expected, `${name} float32`);
    }
    // Doubles are rounded to the nearest float, as the library's input is.
    const near = Float64Array.from(prices, (v) => v + 1e-12);
    sameBits(vf.voss(near, { period: 14, predict: 2 }), expected, "rounded doubles");
    // Integer typed arrays hold real numbers too.
    const ints = Int32Array.from(prices, Math.round);
    sameBits(vf.wideBandPass(ints, { period: 20 }), vf.wideBandPass(Float32Array.from(ints), { period: 20 }), "Int32Array");
    // The caller's array is only read.
    const copy = doubles.slice();
    vf.voss(doubles, { period: 14, predict: 2 });
    assert.deepEqual(doubles, copy);
});

test("arguments are checked as in the Python package", () => {
    const cases = [
        // [call, error class, message part]
        [() => vf.wideBandPass(prices, { period: 1 }), RangeError, "period must be 2 or more (the cycle length, in bars, at the centre of the pass band), got 1; raw.wideBandPass and raw.voss give the C functions' own results for any period"],
        [() => vf.wideBandPass(prices, { period: -20 }), RangeError, "period must be 2 or more"],
        [() => vf.voss(prices, { period: 20, predict: -1 }), RangeError, "predict must be 0 or more (bars of lead; the predictor's order is 3 * predict), got -1"],
        [() => vf.voss(prices, { period: 2 ** 31, predict: 1 }), RangeError, "period must fit in a 32-bit signed integer, got 2147483648"],
        [() => vf.voss(prices, { period: 20, predict: 2 ** 31 }), RangeError, "predict must fit in a 32-bit signed integer"],
        [() => vf.voss(prices, { period: 20.5, predict: 1 }), TypeError, "period must be an integer, got number 20.5"],
        [() => vf.voss(prices, { period: 20, predict: NaN }), TypeError, "predict must be an integer"],
        [() => vf.voss(prices, { period: "20", predict: 1 }), TypeError, "period must be an integer, got string"],
        [() => vf.voss(prices, { period: true, predict: 1 }), TypeError, "period must be an integer, not a boolean"],
        [() => vf.voss(prices, { period: 20 }), TypeError, "predict must be an integer, got undefined"],
        [() => vf.wideBandPass(prices), TypeError, "period must be an integer, got undefined"],
        [() => vf.wideBandPass(prices, { period: 20, warmUp: "none" }), RangeError, "warmUp must be 'nan' or 'zero', got \"none\""],
        [() => vf.wideBandPass(prices, { period: 20, dtype: "float16" }), RangeError, "dtype must be 'float64' or 'float32'"],
        [() => vf.wideBandPass(prices, { period: 20, warm_up: "zero" }), TypeError, "unknown option \"warm_up\""],
        [() => vf.wideBandPass(prices, 20, 1), TypeError, "options must be an object, got number 1"],
        // period and predict as arguments: all of them, then only options.
        [() => vf.voss(prices, 20), TypeError, "predict is missing: give period and predict as arguments, or all in one options object"],
        [() => vf.voss(prices, 20, { predict: 1 }), TypeError, "predict is missing: give period and predict as arguments, or all in one options object"],
        [() => vf.voss(prices, 20, 1, { period: 20 }), TypeError, "period given twice: as an argument and as an option"],
        [() => vf.voss(prices, 20, 1, { warm_up: "zero" }), TypeError, "unknown option \"warm_up\"; the options are warmUp, dtype"],
        [() => vf.voss(prices, 20, 1, {}, {}), TypeError, "too many arguments: period, predict, then at most an options object"],
        [() => vf.wideBandPass(prices, { period: 20 }, {}), TypeError, "too many arguments"],
        [() => vf.voss(prices, 1, 1), RangeError, "period must be 2 or more (the cycle length, in bars, at the centre of the pass band), got 1; raw.wideBandPass"],
        [() => vf.voss(prices, 20, "1"), TypeError, "predict must be an integer, got string"],
        [() => vf.voss(prices, 20, null), TypeError, "predict must be an integer, got null"],
        [() => vf.wideBandPass(prices, 20, { warmUp: "none" }), RangeError, "warmUp must be 'nan' or 'zero'"],
        [() => new vf.VossStream(20), TypeError, "VossStream: predict is missing", true],
        [() => new vf.WideBandPassStream(20, { dtype: "float32" }), TypeError, "WideBandPassStream: unknown option \"dtype\"; the options are warmUp", true],
        [() => vf.wideBandPass("1,2,3", { period: 20 }), TypeError, "series must be a Float32Array, a Float64Array or an array of numbers, got string"],
        [() => vf.wideBandPass(new BigInt64Array(3), { period: 20 }), TypeError, "got BigInt64Array"],
        [() => vf.wideBandPass([1, 2, "3"], { period: 20 }), TypeError, "series must hold real numbers, null or undefined, got string at index 2"],
        [() => vf.wideBandPass([null, true], { period: 20 }), TypeError, "got boolean at index 1"],
        [() => vf.wideBandPassLookback(1), RangeError, "period must be 2 or more"],
        [() => vf.vossLookback(20, -1), RangeError, "predict must be 0 or more"],
        [() => vf.raw.voss(prices, 20.5, 1), TypeError, "period must be an integer"],
        // A stream's errors name it, and no batch function's raw calls.
        [() => new vf.VossStream({ period: 20, predict: -1 }), RangeError, "VossStream: predict must be 0 or more (bars of lead; the predictor's order is 3 * predict), got -1", true],
        [() => new vf.WideBandPassStream({ period: 0 }), RangeError, "WideBandPassStream: period must be 2 or more (the cycle length, in bars, at the centre of the pass band), got 0", true],
        [() => new vf.VossStream({ period: 1.5, predict: 1 }), TypeError, "VossStream: period must be an integer", true],
        [() => new vf.VossStream({ period: 20, predict: 1, warmUp: "none" }), RangeError, "VossStream: warmUp must be 'nan' or 'zero'", true],
        [() => new vf.WideBandPassStream({ period: 20, predict: 1 }), TypeError, "WideBandPassStream: unknown option \"predict\"", true],
        [() => vf.restoreStream([1, 2]), TypeError, "restore: bytes must be a Uint8Array, got Array", true],
        // Too large for the module's memory: the count of the series itself.
        [() => vf.wideBandPass(sparse(3e8), { period: 20 }), RangeError, "a series of 300000000 values does not fit the module's memory"],
        [() => vf.voss(sparse(3e8 + 2, 2), { period: 20, predict: 1 }), RangeError, "a series of 300000000 values does not fit"],
        [() => vf.raw.voss(sparse(6e8), 20, 1), RangeError, "a series of 600000000 values does not fit"],
        [() => vf.voss([sparse(1e8), sparse(1e8)], { period: 20, predict: [1, 2] }), RangeError, "a batch of 4 calls on 2 series (200000000 values in, 400000000 out) does not fit"],
    ];
    for (const [call, kind, message, stream] of cases) {
        assert.throws(call, (error) => {
            assert.ok(error instanceof kind, `${error.constructor.name} for ${message}`);
            assert.ok(error.message.includes(message), `${error.message} lacks ${message}`);
            if (stream) assert.ok(!error.message.includes("raw"), error.message);
            return true;
        });
    }
});

test("period and predict as arguments give what the options object gives", () => {
    const many = [prices, Array.from(prices.subarray(7)), [null, ...prices.subarray(50)]];
    // [positional call, the same call with one options object]
    const cases = [
        [() => vf.wideBandPass(prices, 20), () => vf.wideBandPass(prices, { period: 20 })],
        [() => vf.voss(prices, 20, 1), () => vf.voss(prices, { period: 20, predict: 1 })],
        [() => vf.voss(prices, 14, 0, undefined), () => vf.voss(prices, { period: 14, predict: 0 })],
        [() => vf.voss(prices, 20, 2, { warmUp: "zero", dtype: "float32" }), () => vf.voss(prices, { period: 20, predict: 2, warmUp: "zero", dtype: "float32" })],
        [() => vf.wideBandPass(prices, 10, { warmUp: "zero" }), () => vf.wideBandPass(prices, { period: 10, warmUp: "zero" })],
        [() => vf.voss(many, [10, 20], Int32Array.of(1, 3), { dtype: "float32" }), () => vf.voss(many, { period: [10, 20], predict: Int32Array.of(1, 3), dtype: "float32" })],
        [() => vf.wideBandPass(many, 20), () => vf.wideBandPass(many, { period: 20 })],
        [() => new vf.VossStream(20, 2).updateMany(prices), () => new vf.VossStream({ period: 20, predict: 2 }).updateMany(prices)],
        [() => new vf.WideBandPassStream(20, { warmUp: "zero" }).updateMany(prices), () => new vf.WideBandPassStream({ period: 20, warmUp: "zero" }).updateMany(prices)],
    ];
    const leaves = (r) => (Array.isArray(r) ? r.flatMap(leaves) : [r]);
    cases.forEach(([positional, options], k) => {
        const [got, want] = [leaves(positional()), leaves(options())];
        assert.equal(got.length, want.length, `case ${k}`);
        want.forEach((w, i) => {
            assert.equal(got[i].constructor, w.constructor, `case ${k}, result ${i}`);
            sameBits(got[i], w, `case ${k}, result ${i}`);
        });
    });
    const stream = new vf.VossStream(20, 2, { warmUp: "zero" });
    assert.deepEqual([stream.period, stream.predict, stream.lookback], [20, 2, 11]);
    assert.ok(Object.is(stream.update(prices[0]), 0));
});

test("raw calls take every int32 argument and give the library's floats", () => {
    // Period 0 and predict -1 are the library's own cases; no NaN is made up.
    const out = vf.raw.voss(prices, 0, -1);
    assert.ok(out instanceof Float32Array && out.every((v) => Object.is(v, 0)));
    assert.equal(vf.raw.wideBandPass(prices, -2147483648).length, prices.length);
});

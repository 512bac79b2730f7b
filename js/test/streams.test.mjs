// The streams' own behaviour: count and ready, peek, copy, reset, saving and
// restoring, closing, and the errors of bad bytes. That they give the batch
// floats is in reference_vectors.test.mjs and kernel_doubles.test.mjs.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "./package_under_test.mjs";

const vf = await load();
const prices = Float32Array.from({ length: 200 }, (_, i) => 100 + 3 * Math.cos(i / 3) + Math.sin(i / 7));

test("count, ready and lookback follow the values fed", () => {
    for (const [stream, lookback] of [[new vf.VossStream({ period: 20, predict: 2 }), 11], [new vf.WideBandPassStream({ period: 20 }), 5]]) {
        assert.equal(stream.lookback, lookback);
        assert.equal(stream.period, 20);
        for (let i = 0; i < 20; ++i) {
            assert.equal(stream.count, i);
            assert.equal(stream.ready, i > lookback);
            stream.update(prices[i]);
        }
        stream.reset();
        assert.equal(stream.count, 0);
        assert.equal(stream.ready, false);
        stream.close();
    }
    assert.equal(new vf.VossStream({ period: 20, predict: 2 }).predict, 2);
});

test("peek, copy, reset and save leave the stream going on as the batch does", () => {
    const expected = vf.voss(prices, { period: 16, predict: 3, warmUp: "zero" });
    const stream = new vf.VossStream({ period: 16, predict: 3, warmUp: "zero" });
    const got = stream.updateMany(prices.subarray(0, 100));
    const copy = stream.copy();
    assert.ok(copy instanceof vf.VossStream);
    const saved = stream.save();
    assert.ok(saved instanceof Uint8Array);
    assert.deepEqual([...saved.subarray(0, 4)], [..."VFST"].map((c) => c.charCodeAt(0)));
    assert.equal(stream.peek(123.5), stream.peek(123.5));
    const rest = [];
    for (let i = 100; i < 200; ++i) rest.push(stream.update(prices[i]));
    assert.deepEqual([...got, ...rest], [...expected]);
    // The copy and the restored stream go on from index 100 on their own.
    assert.deepEqual([...copy.updateMany(prices.subarray(100), { dtype: "float32" })].map(Number), [...expected.subarray(100)]);
    const restored = vf.VossStream.restore(saved, { warmUp: "zero" });
    assert.equal(restored.count, 100);
    assert.deepEqual([...restored.updateMany(prices.subarray(100))], [...expected.subarray(100)]);
    assert.deepEqual(restored.save(), stream.save());
    stream.reset();
    assert.deepEqual([...stream.updateMany(prices)], [...expected]);
    for (const s of [stream, copy, restored]) s.close();
});

test("a band-pass stream restores as one, NaN goes through", () => {
    const stream = new vf.WideBandPassStream({ period: 10 });
    stream.updateMany([1, 2, 3, 4, 5, 6, 7]);
    assert.ok(Number.isNaN(stream.update(NaN)));
    const back = vf.restoreStream(stream.save());
    assert.ok(back instanceof vf.WideBandPassStream);
    assert.equal(back.count, 8);
    assert.ok(Number.isNaN(back.update(9)));  // the NaN is two steps back
    stream.close();
    back.close();
});

test("bad bytes and closed streams are errors", () => {
    const stream = new vf.VossStream({ period: 20, predict: 1 });
    stream.updateMany(prices.subarray(0, 30));
    const saved = stream.save();
    const altered = saved.slice();
    altered[saved.length - 10] ^= 1;
    const wrongMagic = saved.slice();
    wrongMagic[0] = 0x58;
    for (const [bytes, text] of [[altered, "altered"], [saved.subarray(0, 20), ""], [wrongMagic, ""], [new Uint8Array(0), ""]]) {
        assert.throws(() => vf.restoreStream(bytes), (error) => error instanceof Error && error.message.startsWith("restore: ") && error.message.includes(text));
    }
    assert.throws(() => vf.restoreStream([1, 2, 3]), TypeError);
    assert.throws(() => stream.update("1"), TypeError);
    stream.close();
    stream.close();  // twice is harmless
    for (const call of [() => stream.update(1), () => stream.count, () => stream.save(), () => stream.copy()]) {
        assert.throws(call, /the stream is closed/);
    }
});

test("any split of a series gives the batch function's values, policies included", () => {
    // Leading missing values of each kind, a NaN later on, both warm-ups.
    const series = [NaN, null, undefined, ...Array.from(prices.subarray(0, 150)), NaN, ...Array.from(prices.subarray(150))];
    let seed = 7;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (const [make, batch] of [
        [(o) => new vf.VossStream({ period: 20, predict: 1, ...o }), (o) => vf.voss(series, { period: 20, predict: 1, ...o })],
        [(o) => new vf.VossStream({ period: 14, predict: 3, ...o }), (o) => vf.voss(series, { period: 14, predict: 3, ...o })],
        [(o) => new vf.VossStream({ period: 30, predict: 10, ...o }), (o) => vf.voss(series, { period: 30, predict: 10, ...o })],
        [(o) => new vf.WideBandPassStream({ period: 20, ...o }), (o) => vf.wideBandPass(series, { period: 20, ...o })],
    ]) {
        for (const warmUp of ["nan", "zero"]) {
            const expected = batch({ warmUp });
            const stream = make({ warmUp });
            const got = [];
            for (let at = 0; at < series.length;) {
                if (random() < 0.5) {
                    const forming = stream.peek(series[at]);
                    const value = stream.update(series[at++]);
                    assert.ok(Object.is(forming, value) || (Number.isNaN(forming) && Number.isNaN(value)), `peek at ${at - 1}`);
                    got.push(value);
                } else {
                    const n = Math.floor(random() * 30);
                    got.push(...stream.updateMany(series.slice(at, at + n)));
                    at += n;
                }
            }
            assert.equal(got.length, expected.length);
            for (let i = 0; i < got.length; ++i) {
                assert.ok(Object.is(got[i], expected[i]) || (Number.isNaN(got[i]) && Number.isNaN(expected[i])),
                          `${warmUp}: index ${i}: ${got[i]} for ${expected[i]}`);
            }
            assert.equal(stream.count, series.length);
            assert.equal(stream.ready, true);
            stream.close();
        }
    }
});

// Every double of the kernel cases (tests/data/kernel_doubles.inc) through the
// WebAssembly module. A float output hides most last-bit changes of the
// doubles; the stream's saved bytes do not: they hold the last two band-pass
// doubles (bytes 32 and 40) and the predictor's window, oldest first (from
// byte 56). Two feeds reach every index:
// - blocks of 1 to 5 values, a save after each;
// - whole prefixes in one call (the long-block kernels), a save after each,
//   the prefixes a window apart so that every index is in one of the saves.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "./package_under_test.mjs";
import { bitsOfDouble, bitsOfFloat, kernelCases } from "./support.mjs";

const vf = await load();
const { walk, cases } = kernelCases();

function doubleAt(bytes, at) {
    return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getFloat64(at, true);
}

function open(c) {
    return c.voss ? new vf.VossStream({ period: c.period, predict: c.predict }) : new vf.WideBandPassStream({ period: c.period });
}

// The doubles a save after `done` values holds, checked against the case.
function checkSave(c, bytes, done) {
    const order = c.voss && c.predict > 0 ? 3 * c.predict : 0;
    const same = (actual, expected, what) =>
        assert.equal(bitsOfDouble(actual), bitsOfDouble(expected), `${c.what}: ${what} (${actual} for ${expected})`);
    same(doubleAt(bytes, 32), c.bandPass[done - 1], `band-pass at ${done - 1}`);
    if (done >= 2) same(doubleAt(bytes, 40), c.bandPass[done - 2], `band-pass at ${done - 2}`);
    for (let j = 0; j < order && j < done; ++j) {
        const i = done - 1 - j;
        same(doubleAt(bytes, 56 + 8 * (order - 1 - j)), c.value[i], `predictor at ${i}`);
    }
}

// Each series is fed as separate arrays; the in-place cases' feeds read the
// results back as input, which the package never does.
const separate = cases.filter((c) => !c.inPlace);

test("the kernel cases: every double, fed in blocks of 1 to 5", () => {
    assert.ok(separate.length >= 10);
    for (const c of separate) {
        const input = walk.subarray(0, c.count);
        const stream = open(c);
        const output = new Float64Array(c.count);
        for (let at = 0, block = 0; at < c.count; ++block) {
            const size = Math.min(1 + (block % 5), c.count - at);
            output.set(stream.updateMany(input.subarray(at, at + size)), at);
            at += size;
            checkSave(c, stream.save(), at);
        }
        for (let i = 0; i < c.count; ++i) {
            assert.equal(bitsOfFloat(output[i]), bitsOfFloat(c.value[i]), `${c.what}: output ${i}`);
        }
        stream.close();
    }
});

test("the kernel cases: every double, whole prefixes in one call", () => {
    for (const c of separate) {
        const input = walk.subarray(0, c.count);
        // A window of the predictor holds 3 * predict values; the band-pass two.
        const step = c.voss && c.predict > 0 ? 3 * c.predict : 2;
        for (let done = c.count; done > 0; done -= step) {
            const stream = open(c);
            const output = stream.updateMany(input.subarray(0, done));
            checkSave(c, stream.save(), done);
            assert.equal(bitsOfFloat(output[done - 1]), bitsOfFloat(c.value[done - 1]), `${c.what}: output ${done - 1}`);
            stream.close();
        }
        // And the batch function on the whole series, float for float.
        const whole = c.voss ? vf.raw.voss(input, c.period, c.predict) : vf.raw.wideBandPass(input, c.period);
        for (let i = 0; i < c.count; ++i) {
            assert.equal(bitsOfFloat(whole[i]), bitsOfFloat(c.value[i]), `${c.what}: batch output ${i}`);
        }
    }
});

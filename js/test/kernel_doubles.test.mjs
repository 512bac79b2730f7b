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

import { load, moduleExports } from "./package_under_test.mjs";
import { bitsOfDouble, bitsOfFloat, kernelCases } from "./support.mjs";

const vf = await load();
const { walk, cases } = kernelCases();

function doubleAt(bytes, at) {
    return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getFloat64(at, true);
}

function open(c) {
    return c.voss ? new vf.VossStream({ period: c.period, predict: c.predict, warmUp: "zero" }) : new vf.WideBandPassStream({ period: c.period, warmUp: "zero" });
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

// The package gives the library separate arrays; the in-place cases, whose
// steps read results back as input, go through the module's exports below.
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

// The in-place cases, through the exports of the module the package embeds
// (the package itself always gives the library separate arrays): Voss and
// WideBandPassFilter with one array for input and output, and a stream fed
// blocks of 1 to 5 values in place, its doubles read after each block.
test("the kernel cases in place, through the module's exports", async () => {
    const e = await moduleExports();
    const inPlace = cases.filter((c) => c.inPlace);
    assert.ok(inPlace.length >= 2);
    for (const c of inPlace) {
        const array = e.malloc(4 * c.count);
        const handle = e.malloc(8);
        // Views made again after each call: the memory may have grown.
        const memory = () => ({ f32: new Float32Array(e.memory.buffer), u32: new Uint32Array(e.memory.buffer) });
        memory().f32.set(walk.subarray(0, c.count), array >>> 2);
        if (c.voss) e.Voss(array, c.period, c.predict, c.count, array);
        else e.WideBandPassFilter(array, c.period, c.count, array);
        let { f32 } = memory();
        for (let i = 0; i < c.count; ++i) {
            assert.equal(bitsOfFloat(f32[(array >>> 2) + i]), bitsOfFloat(c.value[i]), `${c.what}: output ${i}`);
        }

        memory().f32.set(walk.subarray(0, c.count), array >>> 2);
        const status = c.voss ? e.VossFiltersVossStreamCreate(c.period, c.predict, handle) : e.VossFiltersWideBandPassStreamCreate(c.period, handle);
        assert.equal(status, 0);
        const stream = memory().u32[handle >>> 2];
        for (let at = 0, block = 0; at < c.count; ++block) {
            const size = Math.min(1 + (block % 5), c.count - at);
            assert.equal(e.VossFiltersStreamUpdateMany(stream, array + 4 * at, size, array + 4 * at), 0);
            at += size;
            assert.equal(e.VossFiltersStreamSavedSize(stream, handle), 0);
            const length = memory().u32[handle >>> 2];
            const bytes = e.malloc(length);
            assert.equal(e.VossFiltersStreamSave(stream, bytes, length, handle), 0);
            checkSave(c, new Uint8Array(e.memory.buffer).slice(bytes, bytes + length), at);
            e.free(bytes);
        }
        ({ f32 } = memory());
        for (let i = 0; i < c.count; ++i) {
            assert.equal(bitsOfFloat(f32[(array >>> 2) + i]), bitsOfFloat(c.value[i]), `${c.what}: stream output ${i}`);
        }
        assert.equal(e.VossFiltersStreamDestroy(stream), 0);
        e.free(handle);
        e.free(array);
    }
});

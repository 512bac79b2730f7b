// Nothing stays in the module's memory after a call: a large series filtered
// many times, and many streams opened, fed and closed, leave the memory the
// size the first round made it. (A WebAssembly memory never shrinks, so a
// leak shows as growth.)
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "./package_under_test.mjs";

const vf = await load();

test("a large series many times: the memory does not grow", () => {
    const series = Float64Array.from({ length: 1_000_000 }, (_, i) => 100 + Math.sin(i / 9) + (i % 7) * 0.01);
    const round = () => {
        vf.voss(series, { period: 20, predict: 10 });
        vf.voss(series, { period: 20, predict: 30, dtype: "float32" });
        vf.wideBandPass(series, { period: 20 });
        vf.raw.voss(series, 20, 1);
        vf.voss([series.subarray(0, 100_000), series.subarray(5, 200_000)], { period: [20, 30], predict: 3 });
    };
    round();
    const after = vf.memoryBytes();
    for (let k = 0; k < 40; ++k) round();
    assert.equal(vf.memoryBytes(), after);
    // Twice the series of input and output, in floats, fit what there is.
    assert.ok(after < 16 * 1024 * 1024, `${after} bytes`);
});

test("streams opened, fed, saved, copied and closed: the memory does not grow", () => {
    const values = Float32Array.from({ length: 50_000 }, (_, i) => Math.cos(i / 5));
    const round = () => {
        for (let k = 0; k < 50; ++k) {
            const stream = new vf.VossStream({ period: 20, predict: 30 });
            stream.updateMany(values);
            const copy = stream.copy();
            const restored = vf.restoreStream(stream.save());
            for (const s of [stream, copy, restored]) s.close();
        }
        // Errors free what they took too.
        assert.throws(() => vf.restoreStream(new Uint8Array(5000)));
        assert.throws(() => vf.voss([1, 2, "x"], { period: 20, predict: 1 }));
        assert.throws(() => vf.wideBandPass([values, [1, "x"]], { period: 20 }));
    };
    round();
    const after = vf.memoryBytes();
    for (let k = 0; k < 20; ++k) round();
    assert.equal(vf.memoryBytes(), after);
});

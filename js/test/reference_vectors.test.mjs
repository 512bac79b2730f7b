// The committed reference vectors through the WebAssembly module, bit for
// bit: every case through the raw calls (any arguments), and each case the
// package's checks accept through the filter functions and the streams.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "./package_under_test.mjs";
import { mismatch, referenceCases } from "./support.mjs";

const vf = await load();
const cases = referenceCases();
// The package's own functions take period >= 2, predict >= 0.
const checked = cases.filter((c) => c.period >= 2 && (!c.voss || c.predict >= 0));

test("raw calls give every reference vector", () => {
    for (const c of cases) {
        const output = c.voss ? vf.raw.voss(c.input, c.period, c.predict) : vf.raw.wideBandPass(c.input, c.period);
        assert.equal(mismatch(c, output), "");
    }
});

test("filter functions give every reference vector, in both result types", () => {
    assert.ok(checked.length >= 25, `only ${checked.length} cases the checks accept`);
    for (const c of checked) {
        // Leading NaN would be skipped by policy; the cases start with a number.
        assert.ok(!Number.isNaN(c.input[0]), c.name);
        const options = { period: c.period, predict: c.voss ? c.predict : undefined, warmUp: "zero" };
        if (!c.voss) delete options.predict;
        const run = (extra) => (c.voss ? vf.voss(c.input, { ...options, ...extra }) : vf.wideBandPass(c.input, { ...options, ...extra }));
        const doubles = run({});
        assert.ok(doubles instanceof Float64Array);
        assert.equal(mismatch(c, doubles), "");
        const floats = run({ dtype: "float32" });
        assert.ok(floats instanceof Float32Array);
        assert.equal(mismatch(c, floats), "");
        // The same inputs as doubles and as plain numbers give the same bits.
        const fromDoubles = c.voss ? vf.voss(Float64Array.from(c.input), options) : vf.wideBandPass(Float64Array.from(c.input), options);
        assert.equal(mismatch(c, fromDoubles), "");
        const fromArray = c.voss ? vf.voss(Array.from(c.input), options) : vf.wideBandPass(Array.from(c.input), options);
        assert.equal(mismatch(c, fromArray), "");
    }
});

test("streams give every reference vector, value by value and in blocks", () => {
    for (const c of checked) {
        const open = () => (c.voss ? new vf.VossStream({ period: c.period, predict: c.predict, warmUp: "zero" })
                                   : new vf.WideBandPassStream({ period: c.period, warmUp: "zero" }));
        if (c.voss && c.predict > 1e8) {
            // Its window, 48 bytes per unit of predict, is more than a 32-bit
            // module's memory.
            assert.throws(open, RangeError, c.name);
            continue;
        }
        const single = open();
        const one = Float32Array.from(c.input, (value) => single.update(value));
        assert.equal(mismatch(c, one), "");
        assert.equal(single.count, c.count);
        single.close();

        // Blocks of 1 to 7 values, a peek before each and a save and restore
        // half way.
        let stream = open();
        const blocks = new Float64Array(c.count);
        for (let at = 0, size = 1; at < c.count; at += size, size = size % 7 + 1) {
            const block = c.input.subarray(at, Math.min(c.count, at + size));
            const peeked = stream.peek(block[0]);
            const out = stream.updateMany(block);
            assert.ok(Object.is(peeked, out[0]) || (Number.isNaN(peeked) && Number.isNaN(out[0])), `${c.name}: peek at ${at}`);
            blocks.set(out, at);
            if (at <= c.count / 2 && at + size > c.count / 2) {
                const restored = vf.restoreStream(stream.save(), { warmUp: "zero" });
                stream.close();
                stream = restored;
            }
        }
        assert.equal(mismatch(c, blocks), "");
        stream.close();
    }
});

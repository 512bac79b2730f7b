// Every double the kernels carry, against a straightforward reading of the
// filters written here: the band-pass step term by term, the predictor's
// weighted sum from 0, oldest term first, with the coefficients the
// reference vectors carry. The doubles come from a stream's saved bytes after
// whole prefixes of a series fed in one call, so the block kernels of every
// order run (the WebAssembly build has block widths of its own), and a save
// a window apart reaches every index.
import assert from "node:assert/strict";
import { test } from "node:test";

import { load } from "./package_under_test.mjs";
import { bitsOfDouble, referenceCases } from "./support.mjs";

const vf = await load();

// The band-pass and predictor doubles of the literal reading, separate arrays.
function literal(input, [centreCos, , alpha], order) {
    const n = input.length;
    const bandPass = new Float64Array(n), voss = new Float64Array(n);
    const gain = (order + 3) / 2;
    for (let i = 0; i < n; ++i) {
        if (i < order + 5) continue;  // both held at zero
        const first = ((1 - alpha) * 0.5) * (input[i] - input[i - 2]);
        const second = ((1 + alpha) * centreCos) * bandPass[i - 1];
        bandPass[i] = (first + second) - alpha * bandPass[i - 2];
        let weightedSum = 0;
        for (let j = 0; j < order; ++j) weightedSum = ((j + 1) / order) * voss[i - (order - j)] + weightedSum;
        voss[i] = gain * bandPass[i] - weightedSum;
    }
    return { bandPass, voss };
}

test("the doubles of every block width against the literal reading", () => {
    const periods = new Map();
    for (const c of referenceCases()) {
        if (c.period >= 2 && c.period <= 100 && c.series.length >= 300 && !c.name.includes("nan")) {
            periods.set(c.period, { coefficients: c.coefficients, input: c.series.subarray(0, 300) });
        }
    }
    assert.ok(periods.size >= 8, [...periods.keys()].join(" "));
    let compared = 0;
    for (const [period, { coefficients, input }] of periods) {
        for (const predict of [0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 14, 16, 30]) {
            const order = 3 * predict;
            const { bandPass, voss } = literal(input, coefficients, order);
            const step = Math.max(order, 2);
            for (let done = input.length; done > 0; done -= step) {
                const stream = new vf.VossStream({ period, predict, warmUp: "zero" });
                const out = stream.updateMany(input.subarray(0, done));
                const bytes = stream.save();
                stream.close();
                const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
                const same = (actual, expected, what) => {
                    ++compared;
                    if (bitsOfDouble(actual) !== bitsOfDouble(expected)) {
                        assert.fail(`period ${period} predict ${predict}, ${done} values: ${what} is ${actual}, literally ${expected}`);
                    }
                };
                same(view.getFloat64(32, true), bandPass[done - 1], `band-pass ${done - 1}`);
                if (done >= 2) same(view.getFloat64(40, true), bandPass[done - 2], `band-pass ${done - 2}`);
                for (let j = 0; j < order && j < done; ++j) {
                    same(view.getFloat64(56 + 8 * (order - 1 - j), true), voss[done - 1 - j], `predictor ${done - 1 - j}`);
                }
                same(out[done - 1], Math.fround(voss[done - 1]), `output ${done - 1}`);
            }
        }
    }
    assert.ok(compared > 10000, `${compared} doubles`);
});

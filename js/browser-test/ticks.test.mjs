// The page's axis ticks (web/ticks.mjs), in Node: round steps (1, 2 or 5
// times a power of ten), ticks that fall within the range and cover it, and
// labels with the decimals the step needs, no more and no fewer; the bar
// axis in whole numbers.
import assert from "node:assert/strict";
import { test } from "node:test";

import { niceTicks } from "../../web/ticks.mjs";

// What every result must be, for any finite range.
function checkTicks(lo, hi, options = {}) {
    const count = options.count ?? 5;
    const what = `[${lo}, ${hi}] ${JSON.stringify(options)}`;
    const { step, decimals, ticks } = niceTicks(lo, hi, options);
    const exponent = Math.floor(Math.log10(step) + 1e-9);
    const mantissa = step / 10 ** exponent;
    assert.ok([1, 2, 5].some((m) => Math.abs(mantissa - m) < 1e-9), `${what}: step ${step}`);
    assert.equal(decimals, Math.max(0, -exponent), `${what}: decimals`);
    if (options.integer) assert.ok(Number.isInteger(step) && ticks.every((t) => Number.isInteger(t.value)), what);
    // Within the range, a step apart, and covering it: less than a step
    // left at either end.
    assert.ok(ticks.length >= 2 && ticks.length <= 2.5 * count + 1, `${what}: ${ticks.length} ticks`);
    assert.ok(ticks[0].value >= lo && ticks.at(-1).value <= hi, what);
    assert.ok(ticks[0].value - lo < step && hi - ticks.at(-1).value < step, what);
    // (A step apart as the doubles nearest the decimals are.)
    ticks.slice(1).forEach((t, i) => assert.ok(Math.abs(t.value - ticks[i].value - step) <= 1e-9 * step + 1e-15 * Math.abs(t.value), `${what}: ${t.value}`));
    // Each label reads back as its value, with exactly `decimals` decimals,
    // and without a sign on zero.
    for (const { value, label } of ticks) {
        assert.equal(Number(label), value, what);
        assert.equal(label.split(".")[1]?.length ?? 0, decimals, `${what}: ${label}`);
        assert.ok(!/^-0(\.0*)?$/.test(label), `${what}: ${label}`);
    }
    // No decimal a tick does not need: some label ends in another digit.
    if (decimals > 0) assert.ok(ticks.some((t) => !t.label.endsWith("0")), `${what}: ${ticks.map((t) => t.label)}`);
    return ticks.map((t) => t.label);
}

test("round steps with the decimals they need", () => {
    const cases = [
        // [lo, hi, options, labels]
        [85.4, 109.0, {}, ["90", "95", "100", "105"]],
        [-0.02, 4.54, {}, ["0", "1", "2", "3", "4"]],
        [-4.59, 4.54, {}, ["-4", "-2", "0", "2", "4"]],
        [-3.88, 3.88, { count: 4 }, ["-2", "0", "2"]],
        [-250, -10, {}, ["-250", "-200", "-150", "-100", "-50"]],
        [0.00123, 0.00456, {}, ["0.0015", "0.0020", "0.0025", "0.0030", "0.0035", "0.0040", "0.0045"]],
        [0.1, 0.75, {}, ["0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"]],
        [-0.31, 0.29, {}, ["-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2"]],
        [1e6, 1e6 + 3, {}, ["1000000.0", "1000000.5", "1000001.0", "1000001.5", "1000002.0", "1000002.5", "1000003.0"]],
        [-2e-7, 3e-7, {}, ["-0.0000002", "-0.0000001", "0.0000000", "0.0000001", "0.0000002", "0.0000003"]],
        [41000, 58000, {}, ["45000", "50000", "55000"]],
        // Reversed ends are the same range.
        [109.0, 85.4, {}, ["90", "95", "100", "105"]],
        // The bar axis: whole bars, however few.
        [0, 299, { count: 10, integer: true }, ["0", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200", "220", "240", "260", "280"]],
        [0, 4999, { count: 10, integer: true }, ["0", "500", "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500"]],
        [0, 3, { count: 10, integer: true }, ["0", "1", "2", "3"]],
        [0, 1, { count: 10, integer: true }, ["0", "1"]],
    ];
    for (const [lo, hi, options, labels] of cases) {
        assert.deepEqual(checkTicks(Math.min(lo, hi), Math.max(lo, hi), options), labels, `[${lo}, ${hi}]`);
        assert.deepEqual(niceTicks(lo, hi, options).ticks.map((t) => t.label), labels);
    }
});

test("random ranges, wide and narrow, anywhere", () => {
    let seed = 20270101;
    const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    for (let k = 0; k < 2000; ++k) {
        const width = 10 ** (16 * random() - 8);
        const centre = (random() - 0.5) * 10 ** (12 * random() - 4);
        const lo = centre - width * random();
        const hi = lo + width;
        // Ranges a double can tell apart in steps: wider than a billionth of
        // where they are.
        if (width > 1e-9 * Math.abs(centre)) checkTicks(lo, hi, { count: 2 + Math.floor(8 * random()) });
        const bars = 1 + Math.floor(10 ** (5 * random()));
        if (bars > 1) checkTicks(0, bars - 1, { count: 10, integer: true });
    }
});

test("one value, ranges past the doubles', and no finite range", () => {
    assert.deepEqual(niceTicks(0, 0, { integer: true }).ticks, [{ value: 0, label: "0" }]);
    assert.deepEqual(niceTicks(101.25, 101.25).ticks, [{ value: 101.25, label: "101.25" }]);
    // Too narrow to step through (this one looped for ever once): one tick.
    assert.deepEqual(niceTicks(1, 1 + 2 ** -52).ticks, [{ value: 1, label: "1" }]);
    // Steps of more than 20 decimals: labels in exponent form.
    assert.deepEqual(niceTicks(1e-41, 3e-41).ticks.map((t) => t.label), ["1.0e-41", "1.5e-41", "2.0e-41", "2.5e-41"]);
    for (const [lo, hi] of [[NaN, 1], [0, Infinity], [-Infinity, Infinity], [-1e308, 1e308], [0, 5e-324]]) {
        assert.deepEqual(niceTicks(lo, hi).ticks, [], `[${lo}, ${hi}]`);
    }
});

// The committed reference data, read from tests/data/ for the Node tests.
import { randomInt } from "node:crypto";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import * as data from "./reference_data.mjs";

export { bitsOfDouble, bitsOfFloat, floatOfBits, mismatch } from "./reference_data.mjs";

export const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const dataFolder = join(repo, "tests", "data");

export function referenceText() {
    return readFileSync(join(dataFolder, "reference_vectors.txt"), "utf8");
}

export function referenceCases() {
    return data.referenceCases(referenceText());
}

export function kernelCases() {
    return data.kernelCases(readFileSync(join(dataFolder, "kernel_doubles.inc"), "utf8"));
}

// The seed of a run's random tests: VOSSFILTERS_TEST_SEED=<n> replays a run,
// else each run draws its own. The tests name it where a failure shows it.
export function testSeed() {
    const given = process.env.VOSSFILTERS_TEST_SEED;
    if (given === undefined) return randomInt(2147483648);
    const seed = Number(given);
    if (!Number.isInteger(seed) || seed < 0 || seed > 2147483647) {
        throw new RangeError(`VOSSFILTERS_TEST_SEED must be an integer from 0 to 2^31 - 1, got ${given}`);
    }
    return seed;
}

// The same floats, array against array: every value's bits, but where
// `expected` holds a NaN the library's arithmetic made, any NaN, for the
// library fixes no NaN's sign or payload there (WebAssembly gives either
// sign from the same operation, as the engine compiles it one way or
// another). `arithmetic(i)` says which indices those are; every other index
// (a value the call did not write, a NaN of the caller's or of a policy)
// must keep its bytes, NaNs included.
export function sameFloats(actual, expected, what, arithmetic = () => true) {
    if (actual?.constructor !== expected.constructor) {
        throw new Error(`${what}: a ${actual?.constructor?.name}, expected a ${expected.constructor.name}`);
    }
    if (actual.length !== expected.length) throw new Error(`${what}: ${actual.length} values, expected ${expected.length}`);
    const size = expected.BYTES_PER_ELEMENT;
    const a = new Uint8Array(actual.buffer, actual.byteOffset, actual.byteLength);
    const b = new Uint8Array(expected.buffer, expected.byteOffset, expected.byteLength);
    const hex = (bytes, i) => Array.from(bytes.subarray(i * size, (i + 1) * size)).reverse()
        .map((x) => x.toString(16).padStart(2, "0")).join("");
    for (let i = 0; i < expected.length; ++i) {
        if (expected[i] !== expected[i] && arithmetic(i)) {
            if (actual[i] === actual[i]) throw new Error(`${what}: index ${i} is ${actual[i]}, expected a NaN`);
            continue;
        }
        for (let k = i * size; k < (i + 1) * size; ++k) {
            if (a[k] !== b[k]) {
                throw new Error(`${what}: index ${i} is ${actual[i]} (bits ${hex(a, i)}), expected ${expected[i]} (bits ${hex(b, i)})`);
            }
        }
    }
}

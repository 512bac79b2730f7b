// The committed reference data, read from tests/data/ for the Node tests.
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

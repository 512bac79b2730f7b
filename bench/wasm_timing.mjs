// The WebAssembly side of bench/wasm_vs_native.py: a Node process that times
// calls on request. Reads the input series (little-endian float32) from the
// file given, then lines "band-pass PERIOD REPS" or "voss PERIOD PREDICT
// REPS" from stdin, and answers each with two numbers, nanoseconds per call:
// the module's entry point alone (input already in the module's memory) and
// the package's function on a Float32Array (copies and checks included).
//   node bench/wasm_timing.mjs series.f32 [build/wasm/bin/vossfilters.wasm] [js/dist/vossfilters.mjs]
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const [seriesPath, wasmPath = join(repo, "build/wasm/bin/vossfilters.wasm"), packagePath = join(repo, "js/dist/vossfilters.mjs")] = process.argv.slice(2);
const bytes = readFileSync(seriesPath);
const series = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4).slice();
const count = series.length;

const { instance } = await WebAssembly.instantiate(readFileSync(wasmPath), { env: { emscripten_notify_memory_growth() {} } });
const e = instance.exports;
e._initialize();
const input = e.malloc(8 * count);
const output = input + 4 * count;
new Float32Array(e.memory.buffer, input, count).set(series);
const vf = await (await import(pathToFileURL(resolve(packagePath)).href)).load();

function perCall(reps, call) {
    call();  // warm
    const start = process.hrtime.bigint();
    for (let r = 0; r < reps; ++r) call();
    return Number(process.hrtime.bigint() - start) / reps;
}

for await (const line of createInterface({ input: process.stdin })) {
    const words = line.trim().split(/\s+/);
    let module, pkg;
    if (words[0] === "band-pass") {
        const [period, reps] = words.slice(1).map(Number);
        module = perCall(reps, () => e.WideBandPassFilter(input, period, count, output));
        pkg = perCall(reps, () => vf.wideBandPass(series, { period, dtype: "float32" }));
    } else if (words[0] === "voss") {
        const [period, predict, reps] = words.slice(1).map(Number);
        module = perCall(reps, () => e.Voss(input, period, predict, count, output));
        pkg = perCall(reps, () => vf.voss(series, { period, predict, dtype: "float32" }));
    } else {
        break;
    }
    process.stdout.write(`${module} ${pkg}\n`);
}

// The WebAssembly side of bench/wasm_vs_native.py: a process that times calls
// on request, in Node or (with --chromium) inside a page of Debian's
// chromium driven by puppeteer-core. Reads the input series (little-endian
// float32) from the file given, then lines "band-pass PERIOD REPS" or "voss
// PERIOD PREDICT REPS" from stdin, and answers each with two numbers,
// nanoseconds per call: the module's entry point alone (input already in the
// module's memory) and the package's function on a Float32Array (copies and
// checks included). Lines "many band-pass|voss PREDICT REPS universe|sweep"
// time many calls at once in the module, VossFiltersRunCalls against the same
// calls one by one through the entry points, everything in the module's
// memory: a universe of 64 series of 10^4 (windows of the input 1,000 apart,
// period 20) or a sweep of periods 5 to 100 on the whole input. The answer is
// two numbers, nanoseconds per batch, the calls one by one first; "nan nan"
// where the module does not export VossFiltersRunCalls. Lines "package
// band-pass|voss PREDICT REPS" time the package's function on an array of
// the universe's 64 Float32Arrays against the same calls one by one through
// the module's entry points: two numbers, nanoseconds per batch, the calls
// one by one first. Lines "floor band-pass|voss VECTORS REPS" time a lane
// floor of build/wasm/bin/vossfilters_lane_floor.wasm (bench/lane_floor.cpp
// in WebAssembly SIMD: the band-pass, or predict 1, alone in VECTORS vectors
// of two lanes) on the universe laid out lane by lane, against the calls one
// by one: two numbers, nanoseconds per series-sample, the calls one by one
// first; "nan nan" where that module was not built.
//   node bench/wasm_timing.mjs series.f32 [--chromium]
// It needs build/wasm/bin/vossfilters.wasm and js/dist (bash js/scripts/build.sh),
// for the floors build/wasm/bin/vossfilters_lane_floor.wasm (cmake --build
// --preset wasm --target vossfilters_lane_floor); --chromium also
// js/node_modules (npm ci in js/).
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const [seriesPath, where = "--node"] = process.argv.slice(2);
const bytes = readFileSync(seriesPath);
const wasm = readFileSync(join(repo, "build/wasm/bin/vossfilters.wasm"));
const floorPath = join(repo, "build/wasm/bin/vossfilters_lane_floor.wasm");
const floorWasm = existsSync(floorPath) ? readFileSync(floorPath) : new Uint8Array(0);

// The timer, the same code in Node and in the page: `now` in milliseconds.
async function makeTimer(wasmBytes, seriesBytes, load, now, floorBytes) {
    const series = new Float32Array(seriesBytes.buffer, seriesBytes.byteOffset, seriesBytes.byteLength / 4).slice();
    const count = series.length;
    const { instance } = await WebAssembly.instantiate(wasmBytes, { env: { emscripten_notify_memory_growth() {} } });
    const e = instance.exports;
    e._initialize();
    const input = e.malloc(8 * count);
    const output = input + 4 * count;
    new Float32Array(e.memory.buffer, input, count).set(series);
    const vf = await load();
    const perCall = (reps, call) => {
        call();
        const start = now();
        for (let r = 0; r < reps; ++r) call();
        return ((now() - start) * 1e6) / reps;
    };
    // The batches of calls, made once per (kind, predict, layout): each call
    // is 8 words (input, output, kind, period, predict, count, status,
    // reserved) in the module's memory.
    const batches = new Map();
    const batch = (kind, predict, layout) => {
        const key = `${kind} ${predict} ${layout}`;
        if (!batches.has(key)) {
            const sweep = layout === "sweep";
            const n = sweep ? 96 : 64, length = sweep ? count : 10000;
            const outputs = e.malloc(4 * n * length), calls = e.malloc(32 * n);
            const words = new Int32Array(e.memory.buffer, calls, 8 * n);
            for (let k = 0; k < n; ++k) {
                words.set([sweep ? input : input + 4 * 1000 * k, outputs + 4 * length * k, kind === "band-pass" ? 1 : 2,
                           sweep ? 5 + k : 20, kind === "band-pass" ? 0 : predict, length, 0, 0], 8 * k);
            }
            batches.set(key, { calls, n, words: Array.from(words) });
        }
        return batches.get(key);
    };
    const many = (kind, predict, reps, layout) => {
        if (typeof e.VossFiltersRunCalls !== "function") return [NaN, NaN];
        const b = batch(kind, predict, layout);
        const one = () => {
            for (let k = 0; k < b.n; ++k) {
                const [input, output, , period, p, length] = b.words.slice(8 * k, 8 * k + 6);
                if (kind === "band-pass") e.WideBandPassFilter(input, period, length, output);
                else e.Voss(input, period, p, length, output);
            }
        };
        return [perCall(reps, one), perCall(reps, () => e.VossFiltersRunCalls(b.calls, b.n))];
    };
    // The package on an array of the universe's 64 series.
    const list = Array.from({ length: 64 }, (_, k) => series.slice(1000 * k, 1000 * k + 10000));
    const packageMany = (kind, predict, reps) => {
        const b = batch(kind, predict, "universe");
        const one = () => {
            for (let k = 0; k < b.n; ++k) {
                const [input, output, , period, p, length] = b.words.slice(8 * k, 8 * k + 6);
                if (kind === "band-pass") e.WideBandPassFilter(input, period, length, output);
                else e.Voss(input, period, p, length, output);
            }
        };
        const call = kind === "band-pass" ? () => vf.wideBandPass(list, { period: 20, dtype: "float32" })
            : () => vf.voss(list, { period: 20, predict, dtype: "float32" });
        return [perCall(reps, one), perCall(reps, call)];
    };
    // The lane floors, in a module of their own, on the universe laid out
    // in groups of 2 * vectors lanes (the last group filled up with the
    // first series again).
    let f = null;
    if (floorBytes.length > 0) {
        const { instance: floorInstance } = await WebAssembly.instantiate(floorBytes,
            { env: { emscripten_notify_memory_growth() {} } });
        f = floorInstance.exports;
        f._initialize();
    }
    const layouts = new Map();
    const floor = (kind, vectors, reps) => {
        if (!f) return [NaN, NaN];
        const lanes = 2 * vectors, n = 10000, m = 64, groups = Math.ceil(m / lanes);
        if (!layouts.has(lanes)) {
            const values = groups * lanes * n;
            const x = f.malloc(4 * values), out = f.malloc(4 * values), coefficients = f.LaneFloorCoefficients(20);
            const view = new Float32Array(f.memory.buffer, x, values);
            for (let s = 0; s < groups * lanes; ++s) {
                const from = 1000 * (s % m), base = Math.floor(s / lanes) * n * lanes + (s % lanes);
                for (let i = 0; i < n; ++i) view[base + i * lanes] = series[from + i];
            }
            layouts.set(lanes, { x, out, coefficients });
        }
        const { x, out, coefficients } = layouts.get(lanes);
        // Each kind in both forms (LaneFloorRun's codes: read again, then
        // carried); the floor is the faster.
        const code = kind === "band-pass" ? 0 : 1;
        const form = (c) => () => {
            for (let g = 0; g < groups; ++g) {
                const at = 4 * g * n * lanes;
                f.LaneFloorRun(c, vectors, x + at, n, coefficients, out + at);
            }
        };
        const b = batch(kind, 1, "universe");
        const single = () => {
            for (let k = 0; k < b.n; ++k) {
                const [input, output, , period, p, length] = b.words.slice(8 * k, 8 * k + 6);
                if (kind === "band-pass") e.WideBandPassFilter(input, period, length, output);
                else e.Voss(input, period, p, length, output);
            }
        };
        const fastest = Math.min(perCall(reps, form(code)), perCall(reps, form(code + 2)));
        return [perCall(reps, single) / (m * n), fastest / (groups * lanes * n)];
    };
    return (kind, period, predict, reps, layout) => layout === "package" ? packageMany(kind, predict, reps)
        : layout === "floor" ? floor(kind, predict, reps)
        : layout ? many(kind, predict, reps, layout) : kind === "band-pass"
        ? [perCall(reps, () => e.WideBandPassFilter(input, period, count, output)),
           perCall(reps, () => vf.wideBandPass(series, { period, dtype: "float32" }))]
        : [perCall(reps, () => e.Voss(input, period, predict, count, output)),
           perCall(reps, () => vf.voss(series, { period, predict, dtype: "float32" }))];
}

let run, close = async () => {};
if (where === "--chromium") {
    const require = createRequire(join(repo, "js", "package.json"));
    const puppeteer = require("puppeteer-core");
    const { startServer } = await import(pathToFileURL(join(repo, "web", "serve.mjs")).href);
    const server = await startServer(0);
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
    });
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.vossfiltersPage?.ready === true);
    await page.evaluate(async (source, wasmBase64, seriesBase64, floorBase64) => {
        const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const makeTimer = (0, eval)(`(${source})`);
        const { load } = await import("/vossfilters.mjs");
        window.benchTimer = await makeTimer(decode(wasmBase64), decode(seriesBase64), load, () => performance.now(),
                                            decode(floorBase64));
    }, makeTimer.toString(), wasm.toString("base64"), bytes.toString("base64"), Buffer.from(floorWasm).toString("base64"));
    run = (...args) => page.evaluate((...a) => window.benchTimer(...a), ...args);
    close = async () => { await browser.close(); server.close(); };
} else {
    const { load } = await import(pathToFileURL(join(repo, "js", "dist", "vossfilters.mjs")).href);
    const timer = await makeTimer(wasm, bytes, load, () => performance.now(), floorWasm);
    run = async (...args) => timer(...args);
}

for await (const line of createInterface({ input: process.stdin })) {
    const words = line.trim().split(/\s+/);
    if (words[0] === "many") {
        const [kind, predict, reps, layout] = words.slice(1);
        const [one, many] = await run(kind, 20, Number(predict), Number(reps), layout);
        process.stdout.write(`${one} ${many}\n`);
        continue;
    }
    if (words[0] === "package" || words[0] === "floor") {
        // package KIND PREDICT REPS; floor KIND VECTORS REPS
        const [kind, number, reps] = words.slice(1);
        const [one, other] = await run(kind, 20, Number(number), Number(reps), words[0]);
        process.stdout.write(`${one} ${other}\n`);
        continue;
    }
    if (words[0] !== "band-pass" && words[0] !== "voss") break;
    const numbers = words.slice(1).map(Number);
    const [period, predict, reps] = words[0] === "band-pass" ? [numbers[0], 0, numbers[1]] : numbers;
    const [module, pkg] = await run(words[0], period, predict, reps);
    process.stdout.write(`${module} ${pkg}\n`);
}
await close();

// The WebAssembly timing driver: the npm package's module in Node (and with
// --chromium inside a page of Debian's chromium), each case against a
// reference in the same rounds, as vossfilters_host_timing does natively:
//   WideBandPassFilter/100000, Voss/P/100000   the module's entry points, the
//        series in its memory, against the floor (the band-pass recursion
//        alone, bench/floors.cpp built for WebAssembly): a time ratio
//   Package/KIND/100000   the package's function on a Float32Array (checks and
//        copies included) against the same floor
//   Many/KIND/64x10000, Sweep/KIND/96x100000   the module's VossFiltersRunCalls
//        against the same calls one by one: a speed-up (x_single)
//   LaneFloor/KIND/V/64x10000   the lane floors (bench/lane_floor.cpp) in V
//        vectors of two lanes, against the calls one by one
//   Package/KIND/64x10000   the package's function on 64 Float32Arrays,
//        against the calls one by one
// A figure comes from each side's fastest batch of all rounds; the goals are
// bench/goals.txt's (suite wasm).
//   bash js/scripts/build.sh && cmake --build --preset wasm --target vossfilters_lane_floor
//   node bench/wasm_timing.mjs [--rounds N] [--quick] [--filter REGEX] [--chromium] [--json PATH]
// --chromium needs js/node_modules (npm ci in js/).
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const options = { rounds: 9, batchMs: 5, filter: "", chromium: false, json: null, quick: false };
const argv = process.argv.slice(2);
for (let k = 0; k < argv.length; ++k) {
    const arg = argv[k];
    if (arg === "--rounds") options.rounds = Math.max(1, Number(argv[++k]));
    else if (arg === "--quick") Object.assign(options, { rounds: 2, batchMs: 0.5, quick: true });
    else if (arg === "--filter") options.filter = argv[++k];
    else if (arg === "--chromium") options.chromium = true;
    else if (arg === "--json") options.json = argv[++k];
    else {
        console.error("usage: node bench/wasm_timing.mjs [--rounds N] [--quick] [--filter REGEX] [--chromium] [--json PATH]");
        process.exit(2);
    }
}
const wasm = readFileSync(join(repo, "build/wasm/bin/vossfilters.wasm"));
const floorPath = join(repo, "build/wasm/bin/vossfilters_lane_floor.wasm");
if (!existsSync(floorPath)) {
    console.error(`${floorPath} missing: cmake --build --preset wasm --target vossfilters_lane_floor`);
    process.exit(1);
}
const floorWasm = readFileSync(floorPath);

// The cases, built where they run (Node, or the page): the same code in both.
async function makeTimer(wasmBytes, floorBytes, load, now) {
    const count = 100000;
    let seed = 20;
    const uniform = () => (seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0) / 4294967296;
    const walk = new Float32Array(count);
    for (let i = 0, x = 100; i < count; ++i) {
        x += Math.sqrt(-2 * Math.log(uniform() || 1e-12)) * Math.cos(2 * Math.PI * uniform());
        walk[i] = x;
    }
    const env = { env: { emscripten_notify_memory_growth() {} } };
    const e = (await WebAssembly.instantiate(wasmBytes, env)).instance.exports;
    const f = (await WebAssembly.instantiate(floorBytes, env)).instance.exports;
    e._initialize();
    f._initialize();
    const vf = await load();
    const place = (m, values) => {
        const at = m.malloc(4 * values.length);
        new Float32Array(m.memory.buffer, at, values.length).set(values);
        return at;
    };
    const input = place(e, walk), output = e.malloc(4 * count);
    const floorIn = place(f, walk), floorOut = f.malloc(4 * count);
    const floor = { run: () => f.FloorRun(floorIn, 20, count, floorOut), samples: count, key: "floor" };
    const cases = new Map();
    const add = (name, measure, own, against) => cases.set(name, { measure, sides: [own, against] });
    const kindName = (p) => (p < 0 ? "WideBandPassFilter" : `Voss/${p}`);
    const call = (p, options) => (series) =>
        p < 0 ? vf.wideBandPass(series, { period: 20, dtype: "float32", ...options })
            : vf.voss(series, { period: 20, predict: p, dtype: "float32", ...options });
    // A batch for VossFiltersRunCalls, 8 words a call (input, output, kind,
    // period, predict, count, status, reserved): 64 windows of the walk 1,000
    // apart, or a sweep of periods 5 to 100 on the whole walk.
    const batch = (p, sweep) => {
        const n = sweep ? 96 : 64, length = sweep ? count : 10000;
        const outputs = e.malloc(4 * n * length), calls = e.malloc(32 * n);
        const words = new Int32Array(e.memory.buffer, calls, 8 * n);
        for (let k = 0; k < n; ++k) {
            words.set([sweep ? input : input + 4000 * k, outputs + 4 * length * k, p < 0 ? 1 : 2, sweep ? 5 + k : 20,
                       Math.max(p, 0), length, 0, 0], 8 * k);
        }
        return { calls, n, words: Array.from(words), samples: n * length };
    };
    const singly = (b, key) => ({
        run: () => {
            for (let o = 0; o < 8 * b.n; o += 8) {
                const w = b.words;
                if (w[o + 2] === 1) e.WideBandPassFilter(w[o], w[o + 3], w[o + 5], w[o + 1]);
                else e.Voss(w[o], w[o + 3], w[o + 4], w[o + 5], w[o + 1]);
            }
        },
        samples: b.samples,
        key,
    });
    const universes = new Map();
    const list = Array.from({ length: 64 }, (_, k) => walk.slice(1000 * k, 1000 * k + 10000));
    for (const p of [-1, 1, 3, 10, 30]) {
        const kind = kindName(p);
        const one = p < 0 ? () => e.WideBandPassFilter(input, 20, count, output) : () => e.Voss(input, 20, p, count, output);
        add(`${kind}/100000`, "ratio", { run: one, samples: count }, floor);
        add(`Package/${kind}/100000`, "ratio", { run: () => call(p)(walk), samples: count }, floor);
        const u = batch(p, false), s = batch(p, true);
        universes.set(p, u);
        add(`Many/${kind}/64x10000`, "x", { run: () => e.VossFiltersRunCalls(u.calls, u.n), samples: u.samples },
            singly(u, `singly/${kind}`));
        add(`Sweep/${kind}/96x100000`, "x", { run: () => e.VossFiltersRunCalls(s.calls, s.n), samples: s.samples },
            singly(s, ""));
    }
    // The lane floors on the 64 windows laid out in groups of 2 * V lanes
    // (the last group filled up with the first windows again).
    const coefficients = f.LaneFloorCoefficients(20);
    for (const p of [-1, 1]) {
        const kind = kindName(p);
        add(`Package/${kind}/64x10000`, "x", { run: () => call(p)(list), samples: 640000 },
            singly(universes.get(p), `singly/${kind}`));
        // Each in both forms (LaneFloorRun's codes: read again, carried).
        for (const carried of [false, true])
        for (let v = 1; v <= 8; ++v) {
            const lanes = 2 * v, groups = Math.ceil(64 / lanes), values = groups * lanes * 10000;
            const x = f.malloc(4 * values), out = f.malloc(4 * values);
            const view = new Float32Array(f.memory.buffer, x, values);
            for (let s = 0; s < groups * lanes; ++s) {
                const base = Math.floor(s / lanes) * 10000 * lanes + (s % lanes);
                for (let i = 0; i < 10000; ++i) view[base + i * lanes] = walk[1000 * (s % 64) + i];
            }
            const run = () => {
                for (let g = 0; g < groups; ++g) f.LaneFloorRun((p < 0 ? 0 : 1) + (carried ? 2 : 0), v, x + 40000 * g * lanes, 10000, coefficients, out + 40000 * g * lanes);
            };
            add(`LaneFloor/${kind}/${carried ? "carried/" : ""}${v}/64x10000`, "x", { run, samples: values }, singly(universes.get(p), `singly/${kind}`));
        }
    }
    return (request, name, side, reps) => {
        if (request === "cases") {
            return [...cases].map(([n, c]) => ({ name: n, measure: c.measure, sides: c.sides.map((s) => ({ samples: s.samples, key: s.key })) }));
        }
        const s = cases.get(name).sides[side];
        s.run();
        const start = now();
        for (let r = 0; r < reps; ++r) s.run();
        return (now() - start) / 1e3 / reps;  // seconds a run
    };
}

let timer, close = async () => {}, engine = `Node ${process.version}`;
if (options.chromium) {
    const require = createRequire(join(repo, "js", "package.json"));
    const puppeteer = require("puppeteer-core");
    const { startServer } = await import(pathToFileURL(join(repo, "web", "serve.mjs")).href);
    const server = await startServer(0);
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
    });
    engine = `Chromium ${await browser.version()}`;
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.vossfiltersPage?.ready === true);
    await page.evaluate(async (source, wasmBase64, floorBase64) => {
        const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const make = (0, eval)(`(${source})`);
        const { load } = await import("/vossfilters.mjs");
        window.benchTimer = await make(decode(wasmBase64), decode(floorBase64), load, () => performance.now());
    }, makeTimer.toString(), wasm.toString("base64"), floorWasm.toString("base64"));
    timer = (...args) => page.evaluate((...a) => window.benchTimer(...a), ...args);
    close = async () => { await browser.close(); server.close(); };
    options.batchMs = Math.max(options.batchMs, 20);  // performance.now() ticks in 100 us steps there
} else {
    const { load } = await import(pathToFileURL(join(repo, "js", "dist", "vossfilters.mjs")).href);
    const make = await makeTimer(wasm, floorWasm, load, () => performance.now());
    timer = async (...args) => make(...args);
}

const filter = new RegExp(options.filter);
const cases = (await timer("cases")).filter((c) => filter.test(c.name));
for (const c of cases) {
    c.best = [Infinity, Infinity];
    c.reps = [1, 1];
    for (const s of [0, 1]) c.reps[s] = Math.ceil((options.batchMs * 1e-3) / Math.max(await timer("time", c.name, s, 1), 1e-7));
}
for (let round = 0; round < options.rounds; ++round) {
    for (const [k, c] of cases.entries()) {
        for (const step of [0, 1]) {
            const s = (round + k + step) % 2;
            c.best[s] = Math.min(c.best[s], await timer("time", c.name, s, c.reps[s]));
        }
    }
}
await close();
// Sides that do the same work take the best time of them all.
const fastest = new Map();
for (const c of cases) c.sides.forEach((s, i) => s.key && fastest.set(s.key, Math.min(fastest.get(s.key) ?? Infinity, c.best[i])));
for (const c of cases) c.sides.forEach((s, i) => { if (s.key) c.best[i] = fastest.get(s.key); });
const perSample = (c, s) => c.best[s] / c.sides[s].samples;
for (const c of cases) c.figure = c.measure === "ratio" ? perSample(c, 0) / perSample(c, 1) : perSample(c, 1) / perSample(c, 0);

// The goals of bench/goals.txt for this suite: SUITE CASES OP OVER WHERE:LIMIT...
const goals = readFileSync(join(repo, "bench", "goals.txt"), "utf8").split("\n")
    .map((line) => line.trim().split(/\s+/)).filter((w) => w[0] === "wasm");
const judge = (c) => {
    const row = goals.find((w) => new RegExp(`^(?:${w[1]})$`).test(c.name));
    const limit = row?.slice(4).find((w) => w.startsWith("any:"));
    if (!limit) return "";
    let figure = c.figure, of = "";
    if (row[3] !== "-") {
        const over = new RegExp(`^(?:${row[3]})$`);
        const best = Math.max(...cases.filter((o) => over.test(o.name)).map((o) => o.figure));
        if (!(best > 0)) return `${row[2]} ${limit.slice(4)} of ${row[3]}: not judged, none timed`;
        figure /= best;
        of = " of the best";
    }
    const goal = Number(limit.slice(4)), met = row[2] === "<=" ? figure <= goal : figure >= goal;
    c.goal = { limit: goal, figure, met };
    return `${row[2]} ${goal.toFixed(2)}${of}: ${met ? "met" : "NOT met"} (${figure.toFixed(2)})`;
};
const smoke = options.quick ? "QUICK PASS, A SMOKE RUN, NOT A MEASUREMENT: " : "";
console.log(`# ${smoke}vossfilters WebAssembly timing, ${engine}; ${options.rounds} rounds`);
console.log("# figure: time over the floor's (ratio) or speed-up over the calls one by one (x_single)");
console.log(`${"case".padEnd(40)} ${"ns/sample".padStart(10)} ${"ref ns".padStart(10)} ${"figure".padStart(8)}  goal`);
for (const c of cases) {
    const ns = (s) => (perSample(c, s) * 1e9).toFixed(4).padStart(10);
    console.log(`${c.name.padEnd(40)} ${ns(0)} ${ns(1)} ${c.figure.toFixed(3).padStart(8)}  ${judge(c)}`);
}
const judged = cases.filter((c) => c.goal);
console.log(`# ${smoke}${judged.filter((c) => c.goal.met).length} of ${judged.length} goals met`);
if (options.json) {
    writeFileSync(options.json, JSON.stringify({ engine, rounds: options.rounds, quick: options.quick,
        cases: cases.map((c) => ({ name: c.name, measure: c.measure, ns_per_sample: perSample(c, 0) * 1e9,
                                   reference_ns_per_sample: perSample(c, 1) * 1e9, figure: c.figure, goal: c.goal })) }, null, 1));
}

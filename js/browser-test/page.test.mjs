// The page in a real browser (Debian's chromium, driven by puppeteer-core):
// it loads, runs the reference vectors and the kernel doubles inside the page
// bit for bit, and many series and sweeps against the one-series calls,
// redraws when period changes, loads a CSV through the file
// picker, and saves a screenshot (build/javascript/page.png; docs/web_page.png
// is one of these), whose axes it checks: value ticks at round steps, an
// axis of bars, and the labels' ink where the ticks are; the legend's marks.
// Again at a phone's width (375 px, 2 pixels a CSS pixel; page-375px.png)
// and in a window made narrower: the chart drawn at its size, its labels
// still 12 px, every control inside the window.
//   CHROMIUM=/path/to/chrome to use another browser.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import puppeteer from "puppeteer-core";

import { startServer } from "../../web/serve.mjs";
import { dataFolder, repo } from "../test/support.mjs";

let server, browser, page, origin;
const requests = [];

before(async () => {
    server = await startServer(0);
    origin = `http://127.0.0.1:${server.address().port}`;
    browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
        headless: true,
        // Root in a container has no user namespace for the sandbox.
        args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
    });
    page = await browser.newPage();
    await page.setViewport({ width: 1240, height: 880 });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    page.on("request", (request) => requests.push(request.url()));
    await page.goto(`${origin}/`, { waitUntil: "load" });
    await page.waitForFunction(() => window.vossfiltersPage?.ready === true, { timeout: 20000 });
    assert.deepEqual(errors, []);
});

after(async () => {
    await browser?.close();
    server?.close();
});

test("the page shows the sample prices with both filters", async () => {
    const state = await page.evaluate(() => {
        const p = window.vossfiltersPage;
        return { n: p.prices.length, source: p.source, draws: p.draws, period: p.period, predict: p.predict,
                 lead: p.peaks.lead, pairs: p.peaks.pairs.length, text: document.getElementById("lead").textContent };
    });
    assert.equal(state.n, 300);
    assert.equal(state.source, "sample_prices.txt");
    assert.ok(state.draws >= 1);
    // The sample's 20-bar cycle: predict 2 leads by about 2 bars.
    assert.ok(state.pairs >= 8 && state.lead > 1 && state.lead < 3.5, JSON.stringify(state));
    assert.match(state.text, /bars before the band-pass/);
});

test("the page asks nothing of any other server", () => {
    assert.ok(requests.length >= 4, requests.join(" "));
    for (const url of requests) assert.ok(url.startsWith(`${origin}/`), url);
    assert.ok(!requests.some((url) => url.endsWith(".wasm")), "no .wasm file is fetched");
});

test("the reference vectors and the kernel doubles, bit for bit, inside the page", async () => {
    const reference = readFileSync(join(dataFolder, "reference_vectors.txt"), "utf8");
    const kernel = readFileSync(join(dataFolder, "kernel_doubles.inc"), "utf8");
    const result = await page.evaluate(async (reference, kernel) => {
        const data = await import("/test/reference_data.mjs");
        const vf = window.vossfiltersPage.vf;
        const faults = [];
        const cases = data.referenceCases(reference);
        for (const c of cases) {
            const raw = c.voss ? vf.raw.voss(c.input, c.period, c.predict) : vf.raw.wideBandPass(c.input, c.period);
            const fault = data.mismatch(c, raw);
            if (fault) faults.push(`raw ${fault}`);
            if (c.period >= 2 && (!c.voss || c.predict >= 0) && c.predict < 1e8) {
                const options = c.voss ? { period: c.period, predict: c.predict, warmUp: "zero" } : { period: c.period, warmUp: "zero" };
                const out = c.voss ? vf.voss(c.input, options) : vf.wideBandPass(c.input, options);
                const f = data.mismatch(c, out);
                if (f) faults.push(`filter ${f}`);
                const stream = c.voss ? new vf.VossStream(options) : new vf.WideBandPassStream(options);
                const s = data.mismatch(c, Float32Array.from(c.input, (v) => stream.update(v)));
                if (s) faults.push(`stream ${s}`);
                stream.close();
            }
        }
        // The kernel doubles from a stream's saved bytes after each prefix.
        const { walk, cases: kernelCases } = data.kernelCases(kernel);
        let doubles = 0;
        for (const c of kernelCases.filter((k) => !k.inPlace)) {
            const order = c.voss && c.predict > 0 ? 3 * c.predict : 0;
            for (let done = c.count; done > 0; done -= Math.max(order, 2)) {
                const stream = c.voss ? new vf.VossStream({ period: c.period, predict: c.predict }) : new vf.WideBandPassStream({ period: c.period });
                stream.updateMany(walk.subarray(0, done));
                const bytes = stream.save();
                stream.close();
                const view = new DataView(bytes.buffer);
                const check = (at, expected, what) => {
                    ++doubles;
                    if (data.bitsOfDouble(view.getFloat64(at, true)) !== data.bitsOfDouble(expected)) faults.push(`${c.what}: ${what}`);
                };
                check(32, c.bandPass[done - 1], `band-pass ${done - 1}`);
                if (done >= 2) check(40, c.bandPass[done - 2], `band-pass ${done - 2}`);
                for (let j = 0; j < order && j < done; ++j) check(56 + 8 * (order - 1 - j), c.value[done - 1 - j], `predictor ${done - 1 - j}`);
            }
        }
        return { cases: cases.length, doubles, faults: faults.slice(0, 10), userAgent: navigator.userAgent };
    }, reference, kernel);
    assert.deepEqual(result.faults, []);
    assert.equal(result.cases, 41);
    assert.ok(result.doubles > 1000, `${result.doubles} doubles`);
});

test("many series and sweeps give the one-series calls' floats, inside the page", async () => {
    const faults = await page.evaluate(() => {
        const { vf, prices } = window.vossfiltersPage;
        const holed = Float32Array.from(prices, (v, i) => (i % 37 === 5 ? NaN : v));
        const list = [prices, [null, NaN, ...Array.from(prices).slice(0, 40)], new Float32Array(3), holed];
        const bytes = (a) => Array.from(new Uint8Array(a.buffer, a.byteOffset, a.byteLength)).join();
        const faults = [];
        const same = (got, want, what) => { if (bytes(got) !== bytes(want)) faults.push(what); };
        const periods = [10, 20, 48];
        const predicts = [0, 1, 3, 10];
        const grid = vf.voss(list, { period: periods, predict: predicts });
        const band = vf.raw.wideBandPass(list, [0, -20, 20]);
        list.forEach((s, k) => {
            periods.forEach((p, i) => predicts.forEach((q, j) => same(grid[i][j][k], vf.voss(s, { period: p, predict: q }), `voss ${p} ${q} ${k}`)));
            [0, -20, 20].forEach((p, i) => same(band[i][k], vf.raw.wideBandPass(s, p), `band-pass ${p} ${k}`));
        });
        return faults;
    });
    assert.deepEqual(faults, []);
});

test("changing period redraws the chart with the new filters", async () => {
    const before = await page.evaluate(() => ({ draws: window.vossfiltersPage.draws, bp: Array.from(window.vossfiltersPage.bandPass) }));
    await page.$eval("#period", (input) => { input.value = "30"; input.dispatchEvent(new Event("input", { bubbles: true })); });
    const now = await page.evaluate(() => {
        const p = window.vossfiltersPage;
        const expected = p.vf.wideBandPass(p.prices, { period: 30 });
        const expectedVoss = p.vf.voss(p.prices, { period: 30, predict: p.predict });
        const same = (a, b) => a.length === b.length && a.every((v, i) => Object.is(v, b[i]));
        return { draws: p.draws, period: p.period, bp: Array.from(p.bandPass),
                 matches: same(p.bandPass, expected) && same(p.voss, expectedVoss) };
    });
    assert.equal(now.period, 30);
    assert.equal(now.draws, before.draws + 1);
    assert.ok(now.matches);
    assert.notDeepEqual(now.bp, before.bp);
    await page.$eval("#predict", (input) => { input.value = "3"; input.dispatchEvent(new Event("input", { bubbles: true })); });
    assert.equal(await page.evaluate(() => window.vossfiltersPage.predict), 3);
});

test("a CSV of closing prices through the file picker", async () => {
    const folder = mkdtempSync(join(tmpdir(), "vossfilters-page-"));
    const csv = join(folder, "prices.csv");
    const rows = ["Date,Open,High,Low,Close,Volume"];
    for (let i = 0; i < 250; ++i) {
        const close = 50 + 4 * Math.sin((2 * Math.PI * i) / 25) + i * 0.02;
        rows.push(`2026-01-${String(i).padStart(3, "0")},${close - 0.5},${close + 1},${close - 1},${close.toFixed(4)},${1000 + i}`);
    }
    writeFileSync(csv, rows.join("\n") + "\n");
    const picker = await page.$("#file");
    await picker.uploadFile(csv);
    await page.waitForFunction(() => window.vossfiltersPage.source === "prices.csv", { timeout: 10000 });
    const state = await page.evaluate(() => {
        const p = window.vossfiltersPage;
        return { n: p.prices.length, first: p.prices[0], last: p.prices[p.prices.length - 1], finite: p.voss.slice(50).every(Number.isFinite) };
    });
    assert.equal(state.n, 250);
    assert.equal(state.first, 50);
    assert.ok(Math.abs(state.last - Number((50 + 4 * Math.sin((2 * Math.PI * 249) / 25) + 249 * 0.02).toFixed(4))) < 1e-9);
    assert.ok(state.finite);
});

// What the chart drew, read back from its pixels: its axes' ticks, and the
// ink of the labels and the bar axis's marks where those ticks are (a pixel
// darker than the grid lines: the labels' and marks' grey, or a line's
// colour); the height of a label's ink in CSS pixels; and the legend's
// marks with the colours they hold. Regions are in CSS pixels, `scale`
// canvas pixels each.
function chartDrawn(page) {
    return page.evaluate(() => {
        const { axes, prices, scale, colours } = window.vossfiltersPage;
        const canvas = document.getElementById("chart");
        const ctx = canvas.getContext("2d");
        const pixels = (g, x, y, w, h) => g.getImageData(Math.round(x * scale), Math.round(y * scale),
                                                         Math.max(1, Math.round(w * scale)), Math.max(1, Math.round(h * scale)));
        const dark = (d, i) => d[i] < 200 || d[i + 1] < 200 || d[i + 2] < 200;
        const ink = (x, y, w, h) => {
            const { data } = pixels(ctx, x, y, w, h);
            let n = 0;
            for (let i = 0; i < data.length; i += 4) if (dark(data, i)) ++n;
            return n;
        };
        // The rows of ink of a region, in CSS pixels.
        const inkHeight = (x, y, w, h) => {
            const { data, width, height } = pixels(ctx, x, y, w, h);
            let rows = 0;
            for (let r = 0; r < height; ++r) {
                let any = false;
                for (let c = 0; c < width && !any; ++c) any = dark(data, 4 * (r * width + c));
                if (any) ++rows;
            }
            return rows / scale;
        };
        const column = { x: 2, w: axes.left - 6 };
        const values = ["price", "bandPass", "voss"].map((name) => ({
            name, step: axes[name].step,
            ticks: axes[name].ticks.map(({ value, label, at }) => ({ value, label, at, ink: ink(column.x, at - 9, column.w, 12) })),
            // Half way between two ticks, the labels' column is blank.
            between: ink(column.x, (axes[name].ticks[0].at + axes[name].ticks[1].at) / 2 - 2, column.w, 4),
            labelHeight: inkHeight(column.x, axes[name].ticks[0].at - 10, column.w, 14),
        }));
        const { top } = axes.bars;
        const bars = axes.bars.ticks.map(({ value, label, at }) => ({
            value, label, at, mark: ink(at - 1, top + 2, 3, 3), text: ink(at - 12, top + 8, 24, 12),
        }));
        const gap = (axes.bars.ticks[0].at + axes.bars.ticks[1].at) / 2;
        // The legend: each mark's pixels of its colour (alpha above zero, the
        // colour's own red, green and blue within a step of rounding).
        const rgb = (colour) => {
            const probe = document.createElement("canvas").getContext("2d");
            probe.fillStyle = colour;
            probe.fillRect(0, 0, 1, 1);
            return Array.from(probe.getImageData(0, 0, 1, 1).data.subarray(0, 3));
        };
        const legend = Array.from(document.querySelectorAll("#legend li"), (item) => {
            const mark = item.querySelector("canvas");
            const box = item.getBoundingClientRect();
            const coloured = (colour) => {
                const want = rgb(colour);
                const { data } = mark.getContext("2d").getImageData(0, 0, mark.width, mark.height);
                let n = 0;
                for (let i = 0; i < data.length; i += 4) {
                    if (data[i + 3] > 0 && want.every((v, k) => Math.abs(data[i + k] - v) <= 2)) ++n;
                }
                return n;
            };
            return { kind: mark.dataset.mark, text: item.textContent.trim(), left: box.left, right: box.right, height: box.height,
                     ink: Object.fromEntries(Object.entries(colours).map(([name, colour]) => [name, coloured(colour)])) };
        });
        return { values, bars, step: axes.bars.step, n: prices.length, betweenBars: ink(gap - 2, top + 2, 4, 3), legend,
                 canvas: { width: canvas.width, height: canvas.height, shown: canvas.getBoundingClientRect().width - 2,
                           shownHeight: canvas.getBoundingClientRect().height - 2 }, scale };
    });
}

// What holds at every width: the canvas drawn at the size it is shown (so
// its 12 px labels stay 12 px), ticks at round steps with their labels and
// marks drawn and apart, a legend for every mark in its colour.
function checkChart(drawn, what) {
    const { canvas, scale } = drawn;
    assert.ok(Math.abs(canvas.width - canvas.shown * scale) <= 1 && Math.abs(canvas.height - canvas.shownHeight * scale) <= 1,
              `${what}: a canvas of ${canvas.width} x ${canvas.height} pixels shown at ${canvas.shown} x ${canvas.shownHeight} CSS pixels, ${scale} a pixel`);
    const round = (step) => [1, 2, 5].some((m) => {
        const power = 10 ** Math.floor(Math.log10(step / m) + 1e-9);
        return Math.abs(step - m * power) < 1e-9 * step;
    });
    for (const axis of drawn.values) {
        assert.ok(round(axis.step), `${what}, ${axis.name}: step ${axis.step}`);
        assert.ok(axis.ticks.length >= 3, `${what}, ${axis.name}: ${axis.ticks.length} ticks`);
        for (const tick of axis.ticks) {
            assert.equal(Number(tick.label), tick.value, axis.name);
            assert.ok(Number.isInteger(Math.round(tick.value / axis.step * 1e6) / 1e6), `${what}, ${axis.name}: ${tick.value}`);
            assert.ok(tick.ink > 0, `${what}, ${axis.name}: no label drawn at ${tick.label}`);
        }
        assert.ok(Math.abs(axis.ticks[1].at - axis.ticks[0].at) >= 18, `${what}, ${axis.name}: labels ${axis.ticks[1].at - axis.ticks[0].at} px apart`);
        assert.equal(axis.between, 0, `${what}, ${axis.name}: ink between two labels`);
        // A 12 px label's digits are 8 to 10 px tall on the screen.
        assert.ok(axis.labelHeight >= 7 && axis.labelHeight <= 14, `${what}, ${axis.name}: labels ${axis.labelHeight} CSS px tall`);
    }
    for (const bar of drawn.bars) assert.ok(bar.mark > 0 && bar.text > 0, `${what}, bar ${bar.label}: mark ${bar.mark}, text ${bar.text}`);
    for (let i = 1; i < drawn.bars.length; ++i) assert.ok(drawn.bars[i].at - drawn.bars[i - 1].at >= 50, `${what}: bar labels crowded`);
    assert.equal(drawn.betweenBars, 0);
    // Every mark of the chart in the legend, drawn in the chart's colour.
    const colourOf = { price: "price", bandPass: "bandPass", voss: "voss", vossPeak: "voss", bandPassPeak: "bandPass", lead: "lead" };
    assert.deepEqual(drawn.legend.map((item) => item.kind), Object.keys(colourOf), what);
    for (const item of drawn.legend) {
        assert.ok(item.ink[colourOf[item.kind]] > 0, `${what}: the legend's ${item.kind} mark holds no ${colourOf[item.kind]} colour`);
        assert.ok(item.text.length > 0 && item.height > 0, `${what}: legend ${item.kind}`);
    }
    assert.ok(drawn.legend.find((item) => item.kind === "voss").ink.bandPass > 0, `${what}: the predictor's mark shows the band-pass dashed under it`);
}

// The page fits the window: nothing wider than it, every control and legend
// item inside it, and the two sources of prices (the sample, a CSV file)
// side by side, or one above the other.
async function checkLayout(page, what) {
    const boxes = await page.evaluate(() => {
        const box = (element) => {
            const { left, right, top, bottom } = element.getBoundingClientRect();
            return { left, right, top, bottom };
        };
        return {
            width: window.innerWidth, scrolled: document.documentElement.scrollWidth,
            controls: Object.fromEntries(["period", "predict", "sample", "file", "chart", "legend", "lead"].map((id) => [id, box(document.getElementById(id))])),
            fileLabel: box(document.querySelector("label.file")),
        };
    });
    assert.ok(boxes.scrolled <= boxes.width, `${what}: the page is ${boxes.scrolled} px wide in a window of ${boxes.width}`);
    for (const [id, box] of Object.entries(boxes.controls)) {
        assert.ok(box.left >= 0 && box.right <= boxes.width, `${what}: #${id} from ${box.left} to ${box.right} px`);
    }
    const { sample } = boxes.controls;
    const file = boxes.fileLabel;
    const sameRow = Math.abs(sample.top - file.top) < 12;
    if (sameRow) assert.ok(file.left - sample.right <= 16, `${what}: the sample button ${file.left - sample.right} px from the file picker`);
    else assert.ok(Math.abs(file.left - sample.left) <= 1 && file.top >= sample.bottom, `${what}: the sample button and the file picker apart`);
}

test("a screenshot of the page on the sample prices", async () => {
    await page.click("#sample");
    await page.$eval("#period", (input) => { input.value = "20"; input.dispatchEvent(new Event("input", { bubbles: true })); });
    await page.$eval("#predict", (input) => { input.value = "2"; input.dispatchEvent(new Event("input", { bubbles: true })); });
    await page.waitForFunction(() => window.vossfiltersPage.source === "sample_prices.txt" && window.vossfiltersPage.period === 20);
    const folder = join(repo, "build", "javascript");
    mkdirSync(folder, { recursive: true });
    const file = join(folder, "page.png");
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(readFileSync(file).length > 10000);

    const drawn = await chartDrawn(page);
    checkChart(drawn, "1240 px");
    await checkLayout(page, "1240 px");
    // The sample's 300 bars: a tick every 20 bars from 0, each marked and numbered.
    assert.equal(drawn.n, 300);
    assert.equal(drawn.step, 20);
    assert.deepEqual(drawn.bars.map((b) => b.value), Array.from({ length: 15 }, (_, i) => 20 * i));
    // The sample's prices from 86 to 108: a tick every 5.
    assert.deepEqual(drawn.values[0].ticks.map((t) => t.label), ["90", "95", "100", "105"]);
});

test("at a phone's width, and the window made narrower: the chart drawn again at its new size", async () => {
    // A phone: 375 CSS pixels, 2 device pixels each.
    const phone = await browser.newPage();
    try {
        await phone.setViewport({ width: 375, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
        await phone.goto(`${origin}/`, { waitUntil: "load" });
        await phone.waitForFunction(() => window.vossfiltersPage?.ready === true, { timeout: 20000 });
        const drawn = await chartDrawn(phone);
        assert.equal(drawn.scale, 2);
        checkChart(drawn, "375 px");
        await checkLayout(phone, "375 px");
        await phone.screenshot({ path: join(repo, "build", "javascript", "page-375px.png"), fullPage: true });
    } finally {
        await phone.close();
    }
    // The first page, its window from 1240 to 600 pixels: drawn again to fit.
    const draws = await page.evaluate(() => window.vossfiltersPage.draws);
    await page.setViewport({ width: 600, height: 880 });
    await page.waitForFunction((before) => window.vossfiltersPage.draws > before, { timeout: 5000 }, draws);
    checkChart(await chartDrawn(page), "600 px");
    await checkLayout(page, "600 px");
    await page.setViewport({ width: 1240, height: 880 });
});

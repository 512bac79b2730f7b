// The page: the sample prices (or the user's CSV) with the band-pass and the
// Voss predictor in panes under the price, computed here with the package.
// window.vossfiltersPage holds the state, for the browser test and for
// anyone curious in the console.
import { niceTicks } from "./ticks.mjs";
import { load } from "./vossfilters.mjs";

const $ = (id) => document.getElementById(id);
const canvas = $("chart");
const ctx = canvas.getContext("2d");
const colours = { price: "#111", bandPass: "#1f77b4", voss: "#d62728", lead: "rgba(214, 39, 40, 0.35)", grid: "#e4e4e4", axis: "#888" };

const page = {
    ready: false,
    vf: null,
    source: "",
    prices: new Float64Array(0),
    period: 20,
    predict: 2,
    bandPass: new Float64Array(0),
    voss: new Float64Array(0),
    peaks: { bandPass: [], voss: [], lead: NaN },
    // The ticks drawn: { price, bandPass, voss } on the value axes, bars
    // on the axis of bars; each from niceTicks, every tick with `at`, its
    // line's pixel row (value axes) or column (bars) on the canvas, and
    // bars with `top`, the row of the axis line; `left`, the column where
    // the panes start. All in CSS pixels: the canvas's pixels are `scale`
    // times as many (the device's pixel ratio).
    axes: {},
    scale: 1,
    layout: null,
    colours,
    draws: 0,
};
window.vossfiltersPage = page;

function status(text, error = false) {
    $("status").textContent = text;
    $("status").className = error ? "error" : "";
}

// Closing prices from CSV text: a column named close (or adj close, price),
// else the last column that holds numbers; one value per line works too.
// Lines that are not numbers become null, which the filters skip at the
// start and carry as NaN later.
export function parseCsv(text) {
    const rows = text.split(/\r?\n/).map((line) => line.trim()).filter((line) => line !== "");
    if (rows.length === 0) throw new Error("the file is empty");
    const split = (line) => line.split(/[,;\t]/).map((cell) => cell.trim().replace(/^"(.*)"$/, "$1"));
    let cells = rows.map(split);
    let column = -1;
    const header = cells[0].map((name) => name.toLowerCase());
    if (header.some((name) => name !== "" && Number.isNaN(Number(name)))) {
        column = ["close", "adj close", "adj_close", "closing price", "price", "last"].map((name) => header.indexOf(name)).find((i) => i >= 0) ?? -1;
        cells = cells.slice(1);
    }
    if (column < 0) {
        const width = Math.max(...cells.map((row) => row.length));
        for (let c = width - 1; c >= 0 && column < 0; --c) {
            if (cells.some((row) => row[c] !== undefined && row[c] !== "" && Number.isFinite(Number(row[c])))) column = c;
        }
    }
    if (column < 0) throw new Error("no column of numbers found");
    const values = cells.map((row) => {
        const cell = row[column];
        const value = cell === undefined || cell === "" ? NaN : Number(cell);
        return Number.isNaN(value) ? null : value;
    });
    if (!values.some((v) => v !== null)) throw new Error("no prices found");
    return values;
}

// Peaks of a series after its warm-up: local maxima above zero.
function peaksOf(series, from) {
    const peaks = [];
    for (let i = Math.max(from, 1); i < series.length - 1; ++i) {
        if (series[i] > 0 && series[i] > series[i - 1] && series[i] >= series[i + 1]) peaks.push(i);
    }
    return peaks;
}

// Each predictor peak paired with the first band-pass peak at or after it,
// within half a period: the lead is the bars between them.
function leadOf(vossPeaks, bandPassPeaks, period) {
    const leads = [];
    for (const v of vossPeaks) {
        const b = bandPassPeaks.find((p) => p >= v);
        if (b !== undefined && b - v <= period / 2) leads.push([v, b]);
    }
    const mean = leads.length ? leads.reduce((sum, [v, b]) => sum + (b - v), 0) / leads.length : NaN;
    return { pairs: leads, mean };
}

function compute() {
    const { vf, prices, period, predict } = page;
    page.bandPass = vf.wideBandPass(prices, { period });
    page.voss = vf.voss(prices, { period, predict });
    const from = vf.vossLookback(period, predict);
    const bandPassPeaks = peaksOf(page.bandPass, from);
    const vossPeaks = peaksOf(page.voss, from);
    const lead = leadOf(vossPeaks, bandPassPeaks, period);
    page.peaks = { bandPass: bandPassPeaks, voss: vossPeaks, pairs: lead.pairs, lead: lead.mean };
}

function range(series, from = 0, to = series.length) {
    let lo = Infinity, hi = -Infinity;
    for (let i = from; i < to; ++i) {
        const v = series[i];
        if (v === v) { if (v < lo) lo = v; if (v > hi) hi = v; }
    }
    if (lo === Infinity) return [-1, 1];
    if (lo === hi) return [lo - 1, hi + 1];
    const pad = (hi - lo) * 0.06;
    return [lo - pad, hi + pad];
}

// The chart's layout at a width in CSS pixels. The chart is drawn in CSS
// pixels at the device's resolution, so its text is 12 and 13 px at every
// width; a narrow screen gets a narrower label column, shorter panes and
// fewer bar ticks instead.
function layoutFor(width) {
    const narrow = width < 600;
    const left = narrow ? 48 : 64;
    const right = width - (narrow ? 10 : 16);
    const k = Math.min(1, Math.max(0.6, width / 1000));
    const [priceHeight, bandPassHeight, vossHeight] = [200, 170, 220].map((h) => Math.round(h * k));
    const price = 28;
    const bandPass = price + priceHeight + 40;
    const voss = bandPass + bandPassHeight + 40;
    const bottom = voss + vossHeight;
    return {
        width, narrow, left, right, titleAt: narrow ? 8 : left,
        panes: { price: [price, priceHeight], bandPass: [bandPass, bandPassHeight], voss: [voss, vossHeight] },
        bottom, height: bottom + 30, barTicks: Math.max(2, Math.round((right - left) / 110)),
    };
}

// Sizes the canvas to the width it is shown at and the layout's height, in
// the device's pixels, and scales its context to CSS pixels.
function fitCanvas() {
    const scale = window.devicePixelRatio || 1;
    const width = Math.max(200, canvas.getBoundingClientRect().width - 2);  // within its 1 px border
    const layout = layoutFor(width);
    canvas.style.height = `${layout.height + 2}px`;
    const [w, h] = [Math.round(width * scale), Math.round(layout.height * scale)];
    if (canvas.width !== w || canvas.height !== h) [canvas.width, canvas.height] = [w, h];
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    page.scale = scale;
    page.layout = layout;
    return layout;
}

// Typographic minus signs in the labels.
const shown = (label) => label.replace("-", "\u2212");

// `text`, cut with an ellipsis to fit `width` pixels in the current font.
function fitted(g, text, width) {
    if (g.measureText(text).width <= width) return text;
    let cut = text.length;
    while (cut > 1 && g.measureText(`${text.slice(0, cut)}…`).width > width) --cut;
    return `${text.slice(0, cut)}…`;
}

// A pane: its title, value ticks at round steps on the left (about one per
// 36 pixels, four at least) with their grid lines, and the bar ticks' grid lines.
function pane(layout, [top, height], title, [lo, hi], n, bars) {
    const { left, right } = layout;
    const x = (i) => left + ((right - left) * i) / Math.max(1, n - 1);
    const y = (v) => top + height - ((v - lo) / (hi - lo)) * height;
    const axis = niceTicks(lo, hi, { count: Math.max(4, Math.round(height / 36)) });
    ctx.strokeStyle = colours.grid;
    ctx.fillStyle = colours.axis;
    ctx.lineWidth = 1;
    ctx.font = "12px system-ui, sans-serif";
    ctx.textAlign = "right";
    for (const tick of axis.ticks) {
        const { value, label } = tick;
        const py = Math.round(y(value)) + 0.5;
        tick.at = py;
        ctx.beginPath(); ctx.moveTo(left, py); ctx.lineTo(right, py); ctx.stroke();
        ctx.fillText(shown(label), left - 8, py + 4);
    }
    ctx.textAlign = "left";
    for (const { value } of bars.ticks) {
        const px = Math.round(x(value)) + 0.5;
        ctx.beginPath(); ctx.moveTo(px, top); ctx.lineTo(px, top + height); ctx.stroke();
    }
    ctx.fillStyle = "#222";
    ctx.font = "13px system-ui, sans-serif";
    ctx.fillText(fitted(ctx, title, right - layout.titleAt), layout.titleAt, top - 6);
    return { x, y, left, right, axis };
}

// The axis of bars under the last pane: a tick and the bar's number (its
// index in the series, from 0) at each round step.
function barAxis(layout, top, x, bars) {
    const { left, right } = layout;
    ctx.strokeStyle = colours.axis;
    ctx.fillStyle = colours.axis;
    ctx.lineWidth = 1;
    ctx.font = "12px system-ui, sans-serif";
    ctx.beginPath(); ctx.moveTo(left, top + 0.5); ctx.lineTo(right, top + 0.5); ctx.stroke();
    ctx.textAlign = "center";
    for (const tick of bars.ticks) {
        const { value, label } = tick;
        const px = Math.round(x(value)) + 0.5;
        tick.at = px;
        ctx.beginPath(); ctx.moveTo(px, top); ctx.lineTo(px, top + 5); ctx.stroke();
        ctx.fillText(label, px, top + 18);
    }
    ctx.textAlign = "right";
    ctx.fillText("bar", left - 8, top + 18);
    ctx.textAlign = "left";
}

// How each series is drawn: its colour, width and dash. The legend draws
// its marks with these and the functions below.
const styles = {
    price: { colour: colours.price, width: 1.3, dash: [] },
    bandPass: { colour: colours.bandPass, width: 1.6, dash: [] },
    bandPassUnder: { colour: colours.bandPass, width: 1.2, dash: [4, 3] },
    voss: { colour: colours.voss, width: 1.6, dash: [] },
};
const leadStyle = { colour: colours.lead, width: 3 };

function line(g, series, { x, y }, { colour, width, dash }) {
    g.strokeStyle = colour;
    g.lineWidth = width;
    g.setLineDash(dash);
    g.beginPath();
    let drawing = false;
    for (let i = 0; i < series.length; ++i) {
        const v = series[i];
        if (v !== v) { drawing = false; continue; }
        if (drawing) g.lineTo(x(i), y(v)); else g.moveTo(x(i), y(v));
        drawing = true;
    }
    g.stroke();
    g.setLineDash([]);
}

// A peak's mark: a triangle pointing down at (px, py).
function marker(g, px, py, colour) {
    g.fillStyle = colour;
    g.beginPath();
    g.moveTo(px - 5, py - 9); g.lineTo(px + 5, py - 9); g.lineTo(px, py - 1);
    g.closePath();
    g.fill();
}

// The lead of a pair of peaks: a bar from x0 to x1 at row py.
function leadBar(g, x0, x1, py) {
    g.strokeStyle = leadStyle.colour;
    g.lineWidth = leadStyle.width;
    g.beginPath(); g.moveTo(x0, py); g.lineTo(x1, py); g.stroke();
}

// The legend's marks, each on its own small canvas, drawn as the chart
// draws them.
function drawLegend() {
    const scale = window.devicePixelRatio || 1;
    for (const mark of document.querySelectorAll("#legend canvas")) {
        const [w, h] = [28, 14];
        [mark.width, mark.height] = [Math.round(w * scale), Math.round(h * scale)];
        const g = mark.getContext("2d");
        g.setTransform(scale, 0, 0, scale, 0, 0);
        g.clearRect(0, 0, w, h);
        const kind = mark.dataset.mark;
        const flat = { x: (i) => 2 + 24 * i, y: () => h / 2 };
        if (kind === "voss") {
            line(g, [0, 0], { x: flat.x, y: () => h / 2 + 3 }, styles.bandPassUnder);
            line(g, [0, 0], { x: flat.x, y: () => h / 2 - 2 }, styles.voss);
        } else if (styles[kind]) {
            line(g, [0, 0], flat, styles[kind]);
        } else if (kind === "vossPeak" || kind === "bandPassPeak") {
            marker(g, w / 2, 11.5, kind === "vossPeak" ? colours.voss : colours.bandPass);
        } else if (kind === "lead") {
            leadBar(g, 4, 24, h / 2);
        }
    }
}

function draw() {
    const layout = fitCanvas();
    const n = page.prices.length;
    const { period, predict } = page;
    ctx.clearRect(0, 0, layout.width, layout.height);
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, layout.width, layout.height);
    const bars = niceTicks(0, Math.max(0, n - 1), { count: layout.barTicks, integer: true });
    const price = pane(layout, layout.panes.price, `price (${page.source}, ${n} bars)`, range(page.prices), n, bars);
    line(ctx, page.prices, price, styles.price);
    const bp = pane(layout, layout.panes.bandPass, `wideBandPass(period ${period})`, range(page.bandPass), n, bars);
    line(ctx, page.bandPass, bp, styles.bandPass);
    const both = range(page.voss);
    const bpRange = range(page.bandPass);
    // Room above the highest peak for its mark and its lead's bar.
    const [lo, hi] = [Math.min(both[0], bpRange[0]), Math.max(both[1], bpRange[1])];
    const height = layout.panes.voss[1];
    const limits = [lo, hi + ((hi - lo) * 18) / (height - 18)];
    const vp = pane(layout, layout.panes.voss, `voss(period ${period}, predict ${predict}) and the band-pass`, limits, n, bars);
    barAxis(layout, layout.bottom, vp.x, bars);
    bars.top = layout.bottom;
    page.axes = { price: price.axis, bandPass: bp.axis, voss: vp.axis, bars, left: layout.left };
    line(ctx, page.bandPass, vp, styles.bandPassUnder);
    line(ctx, page.voss, vp, styles.voss);
    for (const i of page.peaks.voss) marker(ctx, vp.x(i), vp.y(page.voss[i]), colours.voss);
    for (const i of page.peaks.bandPass) marker(ctx, vp.x(i), vp.y(page.bandPass[i]), colours.bandPass);
    // The lead: a bar from each predictor peak to the band-pass peak it announces.
    for (const [v, b] of page.peaks.pairs) {
        leadBar(ctx, vp.x(v), vp.x(b), vp.y(Math.max(page.voss[v], page.bandPass[b])) - 13);
    }
    page.draws += 1;
    const lead = page.peaks.lead;
    $("lead").textContent = Number.isNaN(lead)
        ? "No peaks to pair yet."
        : `The predictor's peaks come ${lead.toFixed(1)} bars before the band-pass's on average (${page.peaks.pairs.length} peaks; predict ${predict}).`;
}

function redraw() {
    const period = Number($("period").value);
    const predict = Number($("predict").value);
    try {
        page.period = period;
        page.predict = predict;
        compute();
        draw();
        status(`${page.prices.length} prices from ${page.source}; computed in ${page.vf ? "WebAssembly" : "?"}.`);
    } catch (error) {
        status(error.message, true);
    }
}

async function useText(text, source) {
    page.prices = Float64Array.from(parseCsv(text), (v) => (v === null ? NaN : v));
    page.source = source;
    redraw();
}

async function main() {
    try {
        page.vf = await load();
        const response = await fetch("sample_prices.txt");
        await useText(await response.text(), "sample_prices.txt");
        for (const id of ["period", "predict"]) $(id).addEventListener("input", redraw);
        $("sample").addEventListener("click", async () => {
            $("file").value = "";
            await useText(await (await fetch("sample_prices.txt")).text(), "sample_prices.txt");
        });
        $("file").addEventListener("change", async () => {
            const file = $("file").files[0];
            if (!file) return;
            try {
                await useText(await file.text(), file.name);
            } catch (error) {
                status(`${file.name}: ${error.message}`, true);
            }
        });
        // Drawn again at a new width (a window resized, a phone turned).
        let width = canvas.getBoundingClientRect().width;
        new ResizeObserver(() => {
            const now = canvas.getBoundingClientRect().width;
            if (now !== width && page.prices.length > 0) {
                width = now;
                draw();
            }
        }).observe(canvas);
        drawLegend();
        page.ready = true;
    } catch (error) {
        status(error.message, true);
    }
}

main();

// The page: the sample prices (or the user's CSV) with the band-pass and the
// Voss predictor in panes under the price, computed here with the package.
// window.vossfiltersPage holds the state, for the browser test and for
// anyone curious in the console.
import { niceTicks } from "./ticks.mjs";
import { load } from "./vossfilters.mjs";

const $ = (id) => document.getElementById(id);
const canvas = $("chart");
const ctx = canvas.getContext("2d");
const colours = { price: "#111", bandPass: "#1f77b4", voss: "#d62728", grid: "#e4e4e4", axis: "#888" };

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
    // bars with `top`, the row of the axis line.
    axes: {},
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

const chartLeft = 64;
const chartRight = () => canvas.width - 16;
const barX = (i, n) => chartLeft + ((chartRight() - chartLeft) * i) / Math.max(1, n - 1);
// Typographic minus signs in the labels.
const shown = (label) => label.replace("-", "\u2212");

// A pane: its title, value ticks at round steps on the left (about one per
// 40 pixels) with their grid lines, and the bar ticks' grid lines.
function pane(top, height, title, [lo, hi], n, bars) {
    const left = chartLeft, right = chartRight();
    const x = (i) => barX(i, n);
    const y = (v) => top + height - ((v - lo) / (hi - lo)) * height;
    const axis = niceTicks(lo, hi, { count: Math.max(2, Math.round(height / 40)) });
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
    ctx.fillText(title, left, top - 6);
    return { x, y, left, right, axis };
}

// The axis of bars under the last pane: a tick and the bar's number (its
// index in the series, from 0) at each round step.
function barAxis(top, n, bars) {
    ctx.strokeStyle = colours.axis;
    ctx.fillStyle = colours.axis;
    ctx.lineWidth = 1;
    ctx.font = "12px system-ui, sans-serif";
    ctx.beginPath(); ctx.moveTo(chartLeft, top + 0.5); ctx.lineTo(chartRight(), top + 0.5); ctx.stroke();
    ctx.textAlign = "center";
    for (const tick of bars.ticks) {
        const { value, label } = tick;
        const px = Math.round(barX(value, n)) + 0.5;
        tick.at = px;
        ctx.beginPath(); ctx.moveTo(px, top); ctx.lineTo(px, top + 5); ctx.stroke();
        ctx.fillText(label, px, top + 18);
    }
    ctx.textAlign = "right";
    ctx.fillText("bar", chartLeft - 8, top + 18);
    ctx.textAlign = "left";
}

function line(series, { x, y }, colour, width = 1.6, dash = []) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.setLineDash(dash);
    ctx.beginPath();
    let drawing = false;
    for (let i = 0; i < series.length; ++i) {
        const v = series[i];
        if (v !== v) { drawing = false; continue; }
        if (drawing) ctx.lineTo(x(i), y(v)); else ctx.moveTo(x(i), y(v));
        drawing = true;
    }
    ctx.stroke();
    ctx.setLineDash([]);
}

function marker(px, py, colour) {
    ctx.fillStyle = colour;
    ctx.beginPath();
    ctx.moveTo(px - 5, py - 9); ctx.lineTo(px + 5, py - 9); ctx.lineTo(px, py - 1);
    ctx.closePath();
    ctx.fill();
}

function draw() {
    const n = page.prices.length;
    const { period, predict } = page;
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const bars = niceTicks(0, Math.max(0, n - 1), { count: 10, integer: true });
    const price = pane(28, 200, `price (${page.source}, ${n} bars)`, range(page.prices), n, bars);
    line(page.prices, price, colours.price, 1.3);
    const bp = pane(268, 170, `wideBandPass(period ${period})`, range(page.bandPass), n, bars);
    line(page.bandPass, bp, colours.bandPass);
    const both = range(page.voss);
    const bpRange = range(page.bandPass);
    const limits = [Math.min(both[0], bpRange[0]), Math.max(both[1], bpRange[1])];
    const vp = pane(478, 220, `voss(period ${period}, predict ${predict}) in red, the band-pass in blue: peaks marked, the predictor's come first`, limits, n, bars);
    barAxis(478 + 220, n, bars);
    bars.top = 478 + 220;
    page.axes = { price: price.axis, bandPass: bp.axis, voss: vp.axis, bars };
    line(page.bandPass, vp, colours.bandPass, 1.2, [4, 3]);
    line(page.voss, vp, colours.voss);
    for (const i of page.peaks.voss) marker(vp.x(i), vp.y(page.voss[i]), colours.voss);
    for (const i of page.peaks.bandPass) marker(vp.x(i), vp.y(page.bandPass[i]), colours.bandPass);
    // The lead: a bar from each predictor peak to the band-pass peak it announces.
    ctx.strokeStyle = "rgba(214, 39, 40, 0.35)";
    ctx.lineWidth = 3;
    for (const [v, b] of page.peaks.pairs) {
        const py = vp.y(Math.max(page.voss[v], page.bandPass[b])) - 13;
        ctx.beginPath(); ctx.moveTo(vp.x(v), py); ctx.lineTo(vp.x(b), py); ctx.stroke();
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
        page.ready = true;
    } catch (error) {
        status(error.message, true);
    }
}

main();

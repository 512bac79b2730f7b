// Compiled (never run) by `npm run test:types`: the declarations accept the
// package's documented uses and give the documented result types.
import { load, type VossFilters, type VossStream } from "vossfilters";

async function main(): Promise<void> {
    const vf: VossFilters = await load();
    const closes = new Float64Array([1, 2, 3]);
    const doubles: Float64Array = vf.voss(closes, { period: 20, predict: 2 });
    const floats: Float32Array = vf.wideBandPass([1, null, undefined, 4], { period: 20, dtype: "float32", warmUp: "zero" });
    const lookback: number = vf.vossLookback(20, 2) + vf.wideBandPassLookback(20);
    const raw: Float32Array = vf.raw.voss(new Float32Array(3), 0, -1);
    const stream: VossStream = new vf.VossStream({ period: 20, predict: 2 });
    const one: number = stream.update(1.5) + stream.peek(2);
    const many: Float32Array = stream.updateMany(closes, { dtype: "float32" });
    const copy: VossStream = stream.copy();
    const bytes: Uint8Array = stream.save();
    const back = vf.restoreStream(bytes);
    const ready: boolean = stream.ready && back.count > 0;
    stream.reset();
    stream.close();
    // Many series and sweeps: a level for each, period, predict, series.
    const perSeries: Float64Array[] = vf.voss([closes, [1, null, 3]], { period: 20, predict: 2 });
    const perPeriod: Float32Array[] = vf.wideBandPass(closes, { period: [10, 20], dtype: "float32" });
    const grid: Float64Array[][][] = vf.voss([closes], { period: Int32Array.of(10, 20), predict: [1, 2] });
    const rawGrid: Float32Array[][] = vf.raw.voss(closes, [0, -1], [-2, 3]);
    const rawMany: Float32Array[] = vf.raw.wideBandPass([closes, closes], 20);
    const empty: Float64Array = vf.wideBandPass([], { period: 20 });
    // period and predict as arguments, then the options.
    const positional: Float64Array = vf.voss(closes, 20, 2);
    const positionalFloats: Float32Array = vf.wideBandPass(closes, 20, { dtype: "float32", warmUp: "zero" });
    const positionalGrid: Float64Array[][][] = vf.voss([closes], [10, 20], Int32Array.of(1, 2), { warmUp: "nan" });
    const positionalStreams = [new vf.VossStream(20, 2), new vf.WideBandPassStream(20, { warmUp: "zero" })];
    // @ts-expect-error: predict is required as an argument too
    vf.voss(closes, 20);
    // @ts-expect-error: after the arguments, the options hold no period
    vf.wideBandPass(closes, 20, { period: 20 });
    // @ts-expect-error: many series give an array of results
    const notOne: Float64Array = vf.voss([closes], { period: 20, predict: 2 });
    // @ts-expect-error: a sweep gives an array of results
    const notOne2: Float64Array = vf.wideBandPass(closes, { period: [20] });
    // @ts-expect-error: predict is required
    vf.voss(closes, { period: 20 });
    // @ts-expect-error: no such dtype
    vf.voss(closes, { period: 20, predict: 1, dtype: "float16" });
    void [doubles, floats, lookback, raw, one, many, copy, ready, perSeries, perPeriod, grid, rawGrid, rawMany, empty, notOne, notOne2, positional, positionalFloats,
          positionalGrid, positionalStreams];
}
void main;

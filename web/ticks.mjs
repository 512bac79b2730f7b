// Axis ticks at round steps, for the page's chart: a step of 1, 2 or 5
// times a power of ten, about `count` ticks between lo and hi, each with a
// label of as many decimals as the step needs (step 0.5: "1.5", step 20:
// "40"). With `integer`, the step is a whole number (the bar axis).
//
// niceTicks(lo, hi, { count, integer }) -> { step, decimals, ticks }, ticks
// [{ value, label }] in increasing order, every one within [lo, hi], at
// least two of them (one when lo and hi are equal or all but; none when
// either is not finite or the range is past the doubles').
export function niceTicks(lo, hi, { count = 5, integer = false } = {}) {
    if (!Number.isFinite(lo) || !Number.isFinite(hi)) return { step: NaN, decimals: 0, ticks: [] };
    if (hi < lo) [lo, hi] = [hi, lo];
    // One value, or a range too narrow for round steps in doubles (under a
    // billionth of where it is): one tick.
    if (hi - lo <= 1e-9 * Math.max(Math.abs(lo), Math.abs(hi))) {
        return { step: 0, decimals: 0, ticks: [{ value: lo, label: String(Number(lo.toPrecision(6))) }] };
    }
    const raw = (hi - lo) / Math.max(1, count);
    let exponent = Math.floor(Math.log10(raw));
    const fraction = raw / 10 ** exponent;
    // Past the doubles' range (a range wider than the largest double, or
    // steps among the denormals): no ticks.
    if (!Number.isFinite(fraction) || Math.abs(exponent) > 300) return { step: NaN, decimals: 0, ticks: [] };
    let mantissa = fraction < 1.5 ? 1 : fraction < 3 ? 2 : fraction < 7 ? 5 : 10;
    if (mantissa === 10) {
        mantissa = 1;
        exponent += 1;
    }
    if (integer && exponent < 0) {
        mantissa = 1;
        exponent = 0;
    }
    // At least two ticks: a smaller step when one or none fell within. The
    // first step is under 1.7 times the range / count, so three smaller
    // steps (a tenth of it) give two ticks for any count.
    let result = ticksAt(lo, hi, mantissa, exponent);
    for (let tries = 0; tries < 3 && result.ticks.length < 2 && !(integer && mantissa === 1 && exponent === 0); ++tries) {
        [mantissa, exponent] = mantissa === 5 ? [2, exponent] : mantissa === 2 ? [1, exponent] : [5, exponent - 1];
        result = ticksAt(lo, hi, mantissa, exponent);
    }
    return result;
}

// The ticks k * mantissa * 10^exponent within [lo, hi], each computed from
// the integer k * mantissa, so that 0.1 * 3 comes out as 0.3, not
// 0.30000000000000004.
function ticksAt(lo, hi, mantissa, exponent) {
    const decimals = Math.max(0, -exponent);
    const valueOf = exponent >= 0 ? (k) => k * mantissa * 10 ** exponent : (k) => (k * mantissa) / 10 ** decimals;
    const step = valueOf(1);
    const ticks = [];
    for (let k = Math.ceil(lo / step); k <= Math.floor(hi / step); ++k) {
        const value = valueOf(k) + 0;  // no -0
        // (Past 20 decimals, in exponent form.)
        const label = decimals <= 20 ? value.toFixed(decimals) : value.toExponential(1);
        if (value >= lo && value <= hi) ticks.push({ value, label });
    }
    return { step, decimals, ticks };
}

// Readers of the committed reference data, for the Node tests and the page
// in a browser alike (no Node modules here): tests/data/reference_vectors.txt
// (input series and every float each call must give) and
// tests/data/kernel_doubles.inc (every double of a few calls).
const word32 = new Uint32Array(1);
const float32 = new Float32Array(word32.buffer);

export function floatOfBits(bits) {
    word32[0] = bits;
    return float32[0];
}

export function bitsOfFloat(value) {
    float32[0] = value;
    return word32[0];
}

const word64 = new BigUint64Array(1);
const float64 = new Float64Array(word64.buffer);

export function doubleOfBits(hex) {
    word64[0] = BigInt(`0x${hex}`);
    return float64[0];
}

export function bitsOfDouble(value) {
    float64[0] = value;
    return word64[0];
}

// The cases of reference_vectors.txt: { name, voss, period, predict, count,
// input (Float32Array), series (the whole input series), coefficients
// (centreCos, edgeCos, alpha), expected (Uint32Array of bits), expectedNaN }.
export function referenceCases(text) {
    const series = new Map();
    const cases = [];
    const lines = text.split("\n");
    let i = 0;
    const words = (count) => {
        const out = [];
        while (out.length < count) {
            const line = lines[i++];
            if (line === undefined) throw new Error("reference_vectors.txt ends early");
            out.push(...line.trim().split(/\s+/).filter(Boolean));
        }
        return out;
    };
    while (i < lines.length) {
        const fields = lines[i++].trim().split(/\s+/);
        if (fields[0] === "series") {
            const count = Number(fields[2]);
            series.set(fields[1], Float32Array.from(words(count), (w) => floatOfBits(parseInt(w, 16))));
        } else if (fields[0] === "case") {
            const [, filter, input, period, predict, count, centre, edge, alpha] = fields;
            const expectedWords = words(Number(count));
            cases.push({
                name: `${filter} ${input} ${period} ${predict} ${count}`,
                voss: filter === "Voss",
                period: Number(period),
                predict: filter === "Voss" ? Number(predict) : 0,
                count: Number(count),
                input: series.get(input).slice(0, Number(count)),
                series: series.get(input),
                // The band-pass coefficients, as the bits of three doubles.
                coefficients: [centre, edge, alpha].map(doubleOfBits),
                expected: Uint32Array.from(expectedWords, (w) => (w === "nan" ? 0 : parseInt(w, 16))),
                expectedNaN: expectedWords.map((w) => w === "nan"),
            });
        }
    }
    if (cases.length === 0) throw new Error("no cases in reference_vectors.txt");
    return cases;
}

// Empty if `output` (floats) is what the case expects, else the first fault.
// An expected NaN matches any NaN.
export function mismatch(c, output) {
    if (output.length !== c.count) return `${c.name}: ${output.length} values, expected ${c.count}`;
    for (let i = 0; i < c.count; ++i) {
        const ok = c.expectedNaN[i] ? Number.isNaN(output[i])
            : !Number.isNaN(output[i]) && bitsOfFloat(output[i]) === c.expected[i];
        if (!ok) {
            return `${c.name}: index ${i} gives ${output[i]} (bits ${bitsOfFloat(output[i]).toString(16)}), expected ${
                c.expectedNaN[i] ? "NaN" : floatOfBits(c.expected[i])}`;
        }
    }
    return "";
}

// A C hexadecimal floating literal (0x1.8cfbacp+6, with an optional f).
function hexFloat(literal) {
    const m = /^(-?)0x([0-9a-f]+)(?:\.([0-9a-f]*))?p([+-]?\d+)f?$/i.exec(literal);
    if (!m) throw new Error(`not a hexadecimal float: ${literal}`);
    const fraction = m[3] ?? "";
    let value = parseInt(m[2] + fraction, 16);  // at most 53 bits: exact
    let exponent = Number(m[4]) - 4 * fraction.length;
    // Scaled in steps, each exact, so that no partial product over- or underflows.
    while (exponent > 0) { const step = Math.min(exponent, 1000); value *= 2 ** step; exponent -= step; }
    while (exponent < 0) { const step = Math.max(exponent, -1000); value *= 2 ** step; exponent -= step; }
    return m[1] ? -value : value;
}

// The cases of kernel_doubles.inc: { what, voss, period, predict, count,
// inPlace, bandPass, value } with the doubles as Float64Arrays, and the
// input series `walk` (Float32Array).
export function kernelCases(text) {
    const arrays = new Map();
    for (const m of text.matchAll(/constexpr (?:float|double) (\w+)\[\] = \{([^}]*)\};/g)) {
        arrays.set(m[1], m[2].split(",").map((w) => w.trim()).filter(Boolean).map(hexFloat));
    }
    const table = /kCases\[\] = \{([\s\S]*)\};/.exec(text)[1];
    const cases = [];
    const row = /\{"([^"]*)", (true|false), (-?\d+), (-?\d+), (\d+), (true|false), \{([^}]*)\}, (\w+), (\w+)\}/g;
    for (const m of table.matchAll(row)) {
        cases.push({
            what: m[1], voss: m[2] === "true", period: Number(m[3]), predict: Number(m[4]), count: Number(m[5]),
            inPlace: m[6] === "true", bandPass: Float64Array.from(arrays.get(m[8])), value: Float64Array.from(arrays.get(m[9])),
        });
    }
    if (cases.length === 0) throw new Error("no cases in kernel_doubles.inc");
    return { walk: Float32Array.from(arrays.get("kWalk")), cases };
}

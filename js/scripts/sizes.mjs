// The package's sizes that the docs quote (the WebAssembly module, the ES
// module that embeds it, the packed tarball), against the built files:
//   node js/scripts/sizes.mjs path/to/vossfilters-x.y.z.tgz            checks them
//   node js/scripts/sizes.mjs path/to/vossfilters-x.y.z.tgz --write    rewrites them
// A figure is in KB of 1,000 bytes with one decimal, and passes within 3%
// of the file's size, so that a change of a few bytes passes and a change
// that moves the figure does not. .ci/steps/35-javascript.sh checks them
// after packing; a check that fails names each figure and the size to write
// (or run it with --write).
import { readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const TOLERANCE = 0.03;
const repo = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const [tarball, mode] = process.argv.slice(2);
if (!tarball || (mode !== undefined && mode !== "--write")) {
    console.error("usage: node js/scripts/sizes.mjs path/to/vossfilters-x.y.z.tgz [--write]");
    process.exit(2);
}

const sizes = {
    module: statSync(join(repo, "build", "wasm", "bin", "vossfilters.wasm")).size,
    "ES module": statSync(join(repo, "js", "dist", "vossfilters.mjs")).size,
    tarball: statSync(tarball).size,
};

// Where the docs quote them: each pattern's groups, in order, are the
// figures named beside it.
const quotes = [
    ["docs/javascript.md", /The module \(([\d.]+) KB\)/, ["module"]],
    ["docs/javascript.md", /the ES module that embeds it is ([\d.]+) KB/, ["ES module"]],
    ["docs/javascript.md", /packs\s+into a ([\d.]+) KB tarball/, ["tarball"]],
    ["docs/performance.md", /the module is ([\d.]+) KB, the ES module that embeds it ([\d.]+) KB, the\s+packed tarball ([\d.]+) KB/,
     ["module", "ES module", "tarball"]],
    ["CHANGELOG.md", /the tarball \(([\d.]+) KB\)/, ["tarball"]],
];

const figure = (bytes) => (bytes / 1000).toFixed(1);
const faults = [];
for (const [file, pattern, names] of quotes) {
    const path = join(repo, file);
    const text = readFileSync(path, "utf8");
    const match = pattern.exec(text);
    if (!match) {
        faults.push(`${file}: no ${pattern}`);
        continue;
    }
    if (mode === "--write") {
        // The figures replaced in place, the text around them kept.
        let at = 0;
        const quote = match[0].replace(/[\d.]+(?= KB)/g, (number) => (at < names.length ? figure(sizes[names[at++]]) : number));
        writeFileSync(path, text.replace(match[0], quote));
        continue;
    }
    names.forEach((name, i) => {
        const quoted = 1000 * Number(match[i + 1]);
        const actual = sizes[name];
        const state = Math.abs(quoted - actual) <= TOLERANCE * actual ? "ok" : "stale";
        console.log(`${file}: ${name} ${match[i + 1]} KB, built ${actual} bytes (${figure(actual)} KB): ${state}`);
        if (state !== "ok") faults.push(`${file}: the ${name} is ${figure(actual)} KB, not ${match[i + 1]} KB`);
    });
}
if (faults.length > 0) {
    console.error(`${faults.join("\n")}\n(node js/scripts/sizes.mjs ${tarball} --write rewrites them)`);
    process.exit(1);
}
if (mode === "--write") console.log(`written: ${Object.entries(sizes).map(([name, bytes]) => `${name} ${figure(bytes)} KB`).join(", ")}`);

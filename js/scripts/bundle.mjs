// Writes the package's dist/: the ES module (the source with the WebAssembly
// module's bytes embedded as base64), the CommonJS entry, the TypeScript
// declarations and the license.
//   node scripts/bundle.mjs path/to/vossfilters.wasm
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const wasmPath = process.argv[2];
if (!wasmPath) {
    console.error("usage: node scripts/bundle.mjs path/to/vossfilters.wasm");
    process.exit(2);
}
const wasm = readFileSync(wasmPath);
// Refuse anything that is not a module rather than embed it.
new WebAssembly.Module(wasm);
const source = readFileSync(join(root, "src", "vossfilters.js"), "utf8");
const marker = "@WASM_BASE64@";
if (source.split(marker).length !== 2) throw new Error(`${marker} must appear once in src/vossfilters.js`);
const body = source.replace(marker, wasm.toString("base64"));

const dist = join(root, "dist");
mkdirSync(dist, { recursive: true });
writeFileSync(join(dist, "vossfilters.mjs"), `${body}\nexport { load };\nexport default load;\n`);
// CommonJS: load() is asynchronous anyway, so require("vossfilters") gives a
// load that imports the ES module: one copy of the module's bytes in the
// package, and one instance for the ES module and CommonJS users of a program.
writeFileSync(join(dist, "vossfilters.cjs"), `"use strict";
// The CommonJS entry of vossfilters: load() imports the ES module build.
function load() {
    return import("./vossfilters.mjs").then((module) => module.load());
}
module.exports = { load, default: load };
`);
copyFileSync(join(root, "src", "vossfilters.d.ts"), join(dist, "vossfilters.d.ts"));
copyFileSync(join(root, "src", "vossfilters.d.ts"), join(dist, "vossfilters.d.cts"));
copyFileSync(join(root, "..", "LICENSE"), join(dist, "LICENSE"));
console.log(`dist/: module of ${wasm.length} bytes embedded`);

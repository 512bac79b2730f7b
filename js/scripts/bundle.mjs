// Writes the package's two builds into dist/: the ES module and the CommonJS
// module, each the source with the WebAssembly module's bytes embedded as
// base64, and the TypeScript declarations beside them.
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
writeFileSync(join(dist, "vossfilters.cjs"), `"use strict";\n${body}\nmodule.exports = { load, default: load };\n`);
copyFileSync(join(root, "src", "vossfilters.d.ts"), join(dist, "vossfilters.d.ts"));
copyFileSync(join(root, "src", "vossfilters.d.ts"), join(dist, "vossfilters.d.cts"));
console.log(`dist/: module of ${wasm.length} bytes embedded`);

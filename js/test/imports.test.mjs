// What the WebAssembly module takes from its host: exactly the imports that
// tests/system_imports.txt gives the wasm build (the one list for every
// shipped binary), read from the module the package embeds, as shipped.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

import { modulePath } from "./package_under_test.mjs";

function listed() {
    const text = readFileSync(new URL("../../tests/system_imports.txt", import.meta.url), "utf8");
    const entries = [];
    for (const line of text.split("\n")) {
        const fields = /^wasm\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S.*)$/.exec(line);
        if (fields) entries.push(`${fields[1]}.${fields[2]}`);
        else assert.doesNotMatch(line, /^wasm\b/, `not BUILDS FROM NAME LIBRARIES WHY: ${line}`);
    }
    return entries.sort();
}

test("the module imports what tests/system_imports.txt gives it, and nothing else", () => {
    const base64 = /const WASM_BASE64 = "([A-Za-z0-9+/=]+)";/.exec(readFileSync(modulePath, "utf8"))[1];
    const module = new WebAssembly.Module(Buffer.from(base64, "base64"));
    const imports = WebAssembly.Module.imports(module).map((entry) => {
        assert.equal(entry.kind, "function", `${entry.module}.${entry.name} is a ${entry.kind}`);
        return `${entry.module}.${entry.name}`;
    });
    const expected = listed();
    assert.ok(expected.length > 0, "no wasm lines in tests/system_imports.txt");
    assert.deepEqual(imports.sort(), expected);
});

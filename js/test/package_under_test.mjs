// The build the tests load: dist/ of this folder, or the installed package
// the environment variable VOSSFILTERS_PACKAGE names (a folder holding
// node_modules/vossfilters, as .ci/steps/35-javascript.sh makes from the
// packed tarball), loaded by its name as a user's code does.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const project = process.env.VOSSFILTERS_PACKAGE;
const require = project ? createRequire(join(project, "package.json")) : createRequire(import.meta.url);

// The ES module build: the package's "import" condition, found by name.
function esmPath() {
    if (!project) return fileURLToPath(new URL("../dist/vossfilters.mjs", import.meta.url));
    const manifest = require("vossfilters/package.json");
    return join(project, "node_modules", "vossfilters", manifest.exports["."].import.default);
}

export const modulePath = esmPath();
export const { load } = await import(pathToFileURL(modulePath).href);

// The WebAssembly module the ES module embeds, instantiated on its own, for
// the tests that call its exports directly.
export async function moduleExports() {
    const base64 = /const WASM_BASE64 = "([A-Za-z0-9+/=]+)";/.exec(readFileSync(modulePath, "utf8"))[1];
    const { instance } = await WebAssembly.instantiate(Buffer.from(base64, "base64"), {
        env: { emscripten_notify_memory_growth() {} },
    });
    instance.exports._initialize();
    return instance.exports;
}
// The CommonJS build, through require("vossfilters").
export const requireBuild = () => (project ? require("vossfilters") : require("../dist/vossfilters.cjs"));
export const where = project ? `installed in ${project}` : "js/dist";

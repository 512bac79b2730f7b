// The build the tests load: dist/ of this folder, or the installed package
// the environment variable VOSSFILTERS_PACKAGE names (a folder holding
// node_modules/vossfilters, as .ci/steps/35-javascript.sh makes from the
// packed tarball), loaded by its name as a user's code does.
import { createRequire } from "node:module";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const project = process.env.VOSSFILTERS_PACKAGE;
const require = project ? createRequire(join(project, "package.json")) : createRequire(import.meta.url);

// The ES module build: the package's "import" condition, found by name.
async function esm() {
    if (!project) return import("../dist/vossfilters.mjs");
    const folder = join(project, "node_modules", "vossfilters");
    const manifest = require("vossfilters/package.json");
    return import(pathToFileURL(join(folder, manifest.exports["."].import.default)).href);
}

export const { load } = await esm();
// The CommonJS build, through require("vossfilters").
export const requireBuild = () => (project ? require("vossfilters") : require("../dist/vossfilters.cjs"));
export const where = project ? `installed in ${project}` : "js/dist";

#!/usr/bin/env bash
# The WebAssembly build and the npm package (js/), and the page (web/):
# builds the module with Emscripten (CMake preset wasm), runs the Node tests
# on js/dist and again on the packed tarball installed into a fresh project,
# checks the sizes the docs quote, runs the page's test in Debian's
# chromium, and puts the tarball into build/packages/. Installs emscripten
# and chromium (and nodejs) with apt-get when they are missing; npm comes
# with nodejs (Debian's npm package would conflict with it).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

missing=()
command -v emcc >/dev/null || missing+=(emscripten)
command -v chromium >/dev/null || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    apt_update
    apt_install --no-install-recommends "${missing[@]}"
fi
echo "node $(node --version), npm $(npm --version), $(emcc --version | head -n 1), $(chromium --version 2>/dev/null)"

cd js
# The build needs no npm package (a fresh clone has no node_modules yet);
# the tests need puppeteer-core (the browser test) and typescript (the
# declarations' check), from the committed lockfile.
bash scripts/build.sh
npm ci --no-audit --no-fund

echo "== Node tests on js/dist"
npm test
echo "== the TypeScript declarations (compiled, ES module and CommonJS)"
npm run --silent test:types

echo "== the packed tarball"
out="${repo}/build/packages"
mkdir -p "${out}"
rm -f "${out}"/vossfilters-*.tgz
tarball="${out}/$(npm pack --silent --pack-destination "${out}" | tail -n 1)"
size=$(stat -c %s "${tarball}")
echo "${tarball}: ${size} bytes"
tar tzf "${tarball}"
if ((size > 65536)); then
    echo "the tarball is over 64 KB" >&2
    exit 1
fi
echo "== the sizes the docs quote, against the built files"
node scripts/sizes.mjs "${tarball}"

echo "== Node tests on the tarball installed into a fresh project"
project="$(mktemp -d)"
trap 'rm -rf "${project}"' EXIT
echo '{ "name": "vossfilters-user", "private": true }' > "${project}/package.json"
(cd "${project}" && npm install --no-audit --no-fund --offline "${tarball}" >/dev/null)
VOSSFILTERS_PACKAGE="${project}" npm test

echo "== the page in chromium"
npm run --silent test:browser

#!/usr/bin/env bash
# Builds the WebAssembly module from the repository's sources (CMake preset
# wasm, with Emscripten) and writes the package's dist/ around it.
#   bash js/scripts/build.sh      (from anywhere)
set -euo pipefail
js="$(cd "$(dirname "$0")/.." && pwd)"
repo="$(dirname "$js")"
# Debian's emscripten finds its optimiser's JavaScript packages there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
cd "$repo"
emcmake cmake --preset wasm >/dev/null
cmake --build --preset wasm
node "$js/scripts/bundle.mjs" "$repo/build/wasm/bin/vossfilters.wasm"

#!/usr/bin/env bash
# The timing kit's checks that need no Windows build (45-host-timing.sh runs
# the native program on all three): the lane floors' loops read back in the
# Linux build, and one short pass of the WebAssembly driver (the module of
# 35-javascript.sh, built here when missing) and of the Python program. These
# are smoke runs, not measurements: so short a pass on a shared machine may
# read any goal "met" or "not met", and no figure is checked.
# docs/performance.md gives the commands for measurements.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

[[ -f build/default/CMakeCache.txt ]] || cmake --preset default
cmake --build --preset default --target vossfilters_host_timing

# The lane floors' loops: no spill and no split conversion where the chains
# fit the registers (docs/performance.md, the lane floors).
bash bench/check_floor_code.sh build/default/bin/vossfilters_host_timing

echo "== SMOKE RUNS, NOT MEASUREMENTS: the figures and goals below only show that the programs run"
if [[ ! -f build/wasm/bin/vossfilters.wasm || ! -f js/dist/vossfilters.mjs ]]; then
    if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
        apt_update
        apt_install --no-install-recommends emscripten nodejs
    fi
    bash js/scripts/build.sh
fi
cmake --build --preset wasm --target vossfilters_lane_floor
json=build/wasm/wasm_timing_quick.json
node bench/wasm_timing.mjs --quick --json "${json}"
# Every case with a positive figure, at least these cases, the goals' cases
# judged.
python3 - "${json}" <<'PY'
import json, math, sys
cases = json.load(open(sys.argv[1]))["cases"]
kinds = ["WideBandPassFilter"] + ["Voss/%d" % p for p in (1, 3, 10, 30)]
expected = {n for k in kinds for n in ("%s/100000" % k, "Package/%s/100000" % k, "Many/%s/64x10000" % k,
                                       "Sweep/%s/96x100000" % k)}
expected |= {"Package/%s/64x10000" % k for k in kinds[:2]}
expected |= {"LaneFloor/%s/%d/64x10000" % (k, v) for k in kinds[:2] for v in range(1, 9)}
names = {c["name"] for c in cases}
assert expected <= names, sorted(expected - names)
for c in cases:
    for key in ("ns_per_sample", "reference_ns_per_sample", "figure"):
        assert math.isfinite(c[key]) and c[key] > 0, (c["name"], key)
judged = [c["name"] for c in cases if c.get("goal")]
assert len(judged) >= 6 and all(isinstance(c["goal"]["met"], bool) for c in cases if c.get("goal")), judged
print("WebAssembly timing smoke run (not a measurement): %d cases, %d goals judged" % (len(cases), len(judged)))
PY

# The Python program, one short pass (docs/performance.md gives the command
# for figures).
/usr/bin/python3 bench/bench_python.py --quick --library build/default/bin/libvossfilters.so

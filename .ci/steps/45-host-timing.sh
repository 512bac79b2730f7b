#!/usr/bin/env bash
# The host timing program on all three builds: the Linux .so (build/default,
# left by tests/run.sh) and both DLLs under Wine (build/win32 and build/win64,
# left by 20-windows.sh; configured here if missing). One quick pass each, which
# must report a positive ratio for every case. The figures of so short a pass
# are not measurements; docs/performance.md gives the command for those.
set -euo pipefail
cd "$(dirname "$0")/../.."

for preset in default win32 win64; do
    echo "== host timing, ${preset}"
    build=build/${preset}
    [[ -f ${build}/CMakeCache.txt ]] || cmake --preset "${preset}"
    cmake --build --preset "${preset}" --target vossfilters_host_timing
    json=host_timing_quick.json
    rm -f "${build}/bin/${json}"
    if [[ ${preset} == default ]]; then
        (cd "${build}/bin" && ./vossfilters_host_timing --quick --json "${json}")
    else
        # The Wine prefix and environment of cmake/VossfiltersWine.cmake, which
        # the configure step created; the arch is named as the preset.
        prefix=${PWD}/${build}/wine-${preset}
        [[ -f ${prefix}/system.reg ]] || cmake --preset "${preset}"
        (cd "${build}/bin" && WINEPREFIX=${prefix} WINEARCH=${preset} WINEDEBUG=-all \
            wine ./vossfilters_host_timing.exe --quick --json "${json}" | tr -d '\r')
    fi
    python3 - "${build}/bin/${json}" <<'PY'
import json, math, sys
report = json.load(open(sys.argv[1]))
results = report["results"]
names = [r["name"] for r in results]
expected = [("WideBandPassFilter/%d" % n, *("Voss/%d/%d" % (p, n) for p in (1, 3, 10, 30)))
            for n in (1000, 10000, 100000, 1000000)]
assert names == [name for row in expected for name in row], names
for r in results:
    for key in ("floor_ns_per_sample", "entry_ns_per_sample", "ratio", "median_round_ratio"):
        assert math.isfinite(r[key]) and r[key] > 0, (r["name"], key, r[key])
print("host timing, %s: %d cases, each with positive ratios" % (report["build"], len(results)))
PY
done

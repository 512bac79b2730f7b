#!/usr/bin/env bash
# The host timing program on all three builds: the Linux .so (build/default,
# left by tests/run.sh) and both DLLs under Wine (build/win32 and build/win64,
# left by 20-windows.sh; configured here if missing). One quick pass each, with
# the weighted sums' terms alone (--terms), which must report a positive ratio
# for every case. The figures of so short a pass
# are not measurements; docs/performance.md gives the commands for those.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=()
for preset in default win32 win64; do
    echo "== host timing, ${preset}"
    [[ -f build/${preset}/CMakeCache.txt ]] || cmake --preset "${preset}"
    cmake --build --preset "${preset}" --target vossfilters_host_timing
    json=${PWD}/build/${preset}/host_timing_quick.json
    rm -f "${json}"
    bash bench/host_timing.sh "${preset}" --quick --terms --json "${json}"
    runs+=("${json}")
done

python3 - "${runs[@]}" <<'PY'
import json, math, sys
counts = (1000, 10000, 100000, 1000000)
expected = [name for n in counts
            for name in ["WideBandPassFilter/%d" % n] + ["Voss/%d/%d" % (p, n) for p in (1, 3, 10, 30)]]
for path in sys.argv[1:]:
    report = json.load(open(path))
    results = report["results"]
    names = [r["name"] for r in results]
    assert [n for n in names if not n.startswith("Terms/")] == expected, (path, names)
    # The SSE2 terms everywhere; the AVX ones where the processor has AVX.
    for predict in (10, 30):
        assert "Terms/%d/sse2/100000" % predict in names, (path, names)
    assert isinstance(report["avx_path"], bool), path
    for r in results:
        for key in ("floor_ns_per_sample", "entry_ns_per_sample", "ratio", "median_round_ratio"):
            assert math.isfinite(r[key]) and r[key] > 0, (report["build"], r["name"], key, r[key])
        # Every entry point's case names its goal and whether it was met.
        if not r["name"].startswith("Terms/"):
            assert r["goal"] > 0 and isinstance(r["goal_met"], bool), (report["build"], r["name"])
    print("host timing, %s: %d cases, each with positive ratios" % (report["build"], len(results)))
PY

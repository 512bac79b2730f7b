#!/usr/bin/env bash
# The native timing program on all three builds: the Linux .so (build/default,
# left by tests/run.sh) and both DLLs under Wine (build/win32 and build/win64,
# left by 20-windows.sh; configured here if missing). One quick pass each,
# which must report a positive figure for every case of its table and judge
# every goal whose cases it times. These are smoke runs, not measurements: so
# short a pass on a shared machine may read any goal "met" or "not met", and
# no figure is checked; docs/performance.md gives the commands for
# measurements.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=()
for preset in default win32 win64; do
    echo "== host timing, ${preset}: A SMOKE RUN, NOT A MEASUREMENT"
    [[ -f build/${preset}/CMakeCache.txt ]] || cmake --preset "${preset}"
    cmake --build --preset "${preset}" --target vossfilters_host_timing
    json=${PWD}/build/${preset}/host_timing_quick.json
    rm -f "${json}"
    bash bench/host_timing.sh "${preset}" --quick --json "${json}"
    runs+=("${json}")
done

python3 - "${runs[@]}" <<'PY'
import json, math, sys
kinds = ["WideBandPassFilter"] + ["Voss/%d" % p for p in (1, 3, 10, 30)]
for path in sys.argv[1:]:
    report = json.load(open(path))
    names = [c["name"] for c in report["cases"]]
    expected = ["%s/%d" % (k, n) for n in (1000, 10000, 100000, 1000000) for k in kinds]
    expected += ["Terms/%d/beside-band-pass/100000" % p for p in (1, 3)]
    expected += ["Terms/%d/sse2/100000" % p for p in (10, 30)]
    for k in kinds:
        expected += ["Many/%s/64x10000" % k, "Sweep/%s/96x100000" % k, "Spread/%s/64" % k, "One/%s/10000" % k]
        expected += ["Strided/%s/64x10000/%s%s" % (k, o, d) for d in ("", "/float64")
                     for o in ("time-major", "series-major")]
    expected += ["LaneFloor/sse2/%s/%d/64x10000" % (k, v) for k in kinds[:2] for v in range(1, 9)]
    expected += ["Stream/%s/%s/100000" % (k, f) for k in kinds[:2] + ["Voss/2"] + kinds[2:]
                 for f in ("blocks-of-1000", "blocks-of-10000", "update")]
    expected += ["Cosine/%s/1024" % f for f in ("pair", "two-calls", "slow", "C-library")]
    expected += ["Grouped/%s/%s/%s" % (k, shape, order) for k in kinds[:2]
                 for shape in ("200x5000", "2000x500", "20000x50") for order in ("sorted", "by-time", "by-time-gaps")]
    missing = sorted(set(expected) - set(names))
    assert not missing, (path, missing)
    for c in report["cases"]:
        for key in ("ns_per_sample", "figure", "median_round_figure"):
            assert math.isfinite(c[key]) and c[key] > 0, (report["build"], c["name"], key, c[key])
    # The goals whose cases are all timed here are judged: one series, the
    # fractions of the lane floor, the streams.
    judged = {c["name"] for c in report["cases"] if "goal_met" in c}
    for name in ["%s/1000" % k for k in kinds] + ["Many/WideBandPassFilter/64x10000", "Spread/Voss/30/64",
                                                 "Stream/Voss/30/blocks-of-1000/100000"]:
        assert name in judged, (report["build"], name)
    print("host timing smoke run (not a measurement), %s (%s): %d cases, %d goals judged"
          % (report["build"], report["context"], len(names), len(judged)))
PY

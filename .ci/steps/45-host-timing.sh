#!/usr/bin/env bash
# The host timing program on all three builds: the Linux .so (build/default,
# left by tests/run.sh) and both DLLs under Wine (build/win32 and build/win64,
# left by 20-windows.sh; configured here if missing). One quick pass each, with
# the weighted sums' terms alone (--terms) and many calls at once (from the
# stream library beside each: the batches, the strided arrays and the lane
# floors), which must report a positive figure for every case and their
# goals, the short orders' as fractions of the band-pass lane floor. These are smoke runs, not measurements: so short a pass on a shared
# machine may read any goal "met" or "not met", and no figure is checked;
# docs/performance.md gives the commands for measurements.
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=()
for preset in default win32 win64; do
    echo "== host timing, ${preset}: A SMOKE RUN, NOT A MEASUREMENT"
    [[ -f build/${preset}/CMakeCache.txt ]] || cmake --preset "${preset}"
    cmake --build --preset "${preset}" --target vossfilters_host_timing vossfilters_stream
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
    # The many-call cases: every table and kind, each with a positive figure
    # and its goal: its own, or (64 series at the short orders, the strided
    # arrays) a fraction of the run's band-pass lane floor. The lane floors:
    # SSE2 everywhere, 1 to 8 vectors, the band-pass and predict 1.
    many = report["many"]
    kinds = ["WideBandPassFilter"] + ["Voss/%d" % p for p in (1, 3, 10, 30)]
    floors = ["LaneFloor/%s/%s/%d/64x10000" % (path_, k, v) for path_ in ("sse2", "avx", "avx512")
              for k in ("WideBandPassFilter", "Voss/1") for v in range(1, 9)]
    expected_many = (["Many/%s/64x10000" % k for k in kinds] + ["Sweep/%s/96x100000" % k for k in kinds]
                + ["Spread/%s/64" % k for k in kinds] + ["One/%s/10000" % k for k in kinds]
                + ["Strided/%s/64x10000/%s" % (k, o) for k in kinds for o in ("time-major", "series-major")]
                + ["Strided/%s/64x10000/%s/float64" % (k, o) for k in kinds for o in ("time-major", "series-major")])
    names = [r["name"] for r in many]
    assert names[:len(expected_many)] == expected_many, (path, names)
    assert all(n in floors for n in names[len(expected_many):]), (path, names)
    assert floors[:16] == names[len(expected_many):len(expected_many) + 16], (path, names)
    assert report["lane_floor_x_single"] > 0, path
    for r in many:
        for key in ("against_ns_per_sample", "many_ns_per_sample", "figure", "median_round_figure"):
            assert math.isfinite(r[key]) and r[key] > 0, (report["build"], r["name"], key, r[key])
        short = r["predict"] in (-1, 1, 3) and r["table"] in ("Many", "Strided/time-major", "Strided/series-major")
        if short:
            assert r["floor_goal"] > 0 and r["floor_fraction"] > 0 and isinstance(r["floor_goal_met"], bool), r
        elif not r["table"].startswith(("LaneFloor/", "Strided/")):
            assert r["goal"] > 0 and isinstance(r["goal_met"], bool), (report["build"], r["name"])
    print("host timing smoke run (not a measurement), %s, %s: %d cases and %d many-call cases, each with a positive figure"
          % (report["build"], report["lane_path"], len(results), len(many)))
PY

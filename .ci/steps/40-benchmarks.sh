#!/usr/bin/env bash
# The speed suites: built by the default preset (tests/run.sh) whenever Google
# Benchmark is found. This step makes sure they are built and that one short
# pass of each runs and reports its ratios and goals. These are smoke runs,
# not measurements: the passes are far too short, on a shared machine, and
# Debian's Google Benchmark is a debug build (it says so in a warning), so
# every goal reported here may read "met" or "not met" either way and no
# figure is checked. docs/performance.md gives the commands for measurements.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

if ! dpkg -s libbenchmark-dev >/dev/null 2>&1; then
    apt_update -qq
    apt_install -qq libbenchmark-dev
fi

cmake --preset default -DVOSSFILTERS_BUILD_BENCHMARKS=ON
cmake --build --preset default --target vossfilters_bench vossfilters_bench_many

echo "== SMOKE RUNS, NOT MEASUREMENTS: the figures and goals below only show that the programs run"
out=build/default/bench_smoke.json
build/default/bin/vossfilters_bench --smoke --benchmark_filter='/1000(/manual_time)?$' --benchmark_min_time=0.01 \
    --benchmark_out="${out}"
many=build/default/bench_many_smoke.json
build/default/bin/vossfilters_bench_many --smoke --benchmark_min_time=0.01 \
    --benchmark_filter='^(Many|Spread|One|Strided)/|^Sweep/WideBandPassFilter/|^Lanes/[a-z0-9]+/Many/Voss/1/|^LaneFloor/sse2/2/' \
    --benchmark_out="${many}"
# Every entry point's run carries both ratios, each a positive number, and its
# goal with whether it was met; every many-call run its figure, and its goal
# where the case has one.
python3 - "${out}" "${many}" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
entry = [r for r in runs if r["name"].split("/")[0] in ("WideBandPassFilter", "Voss")]
assert len(entry) == 5, [r["name"] for r in entry]
for r in entry:
    for key in ("ns_per_sample", "x_floor", "x_literal", "goal"):
        assert r.get(key, 0) > 0, (r["name"], key)
    assert r.get("goal_met") in (0, 1), (r["name"], "goal_met")
    if r["name"].startswith(("Voss/1/", "Voss/3/")):
        assert r.get("x_terms", 0) > 0, (r["name"], "x_terms")
many = json.load(open(sys.argv[2]))["benchmarks"]
figures = {"Many": "x_single", "Sweep": "x_single", "Spread": "x_equal", "One": "x_call", "Strided": "x_single",
           "Lanes": "x_single", "LaneFloor": "x_floor"}
tables = {}
for r in many:
    table = r["name"].split("/")[0]
    tables[table] = tables.get(table, 0) + 1
    assert r.get("ns_per_series_sample", 0) > 0 and r.get(figures[table], 0) > 0, r["name"]
    if table not in ("Strided", "LaneFloor"):
        assert r.get("goal", 0) > 0 and r.get("goal_met") in (0, 1), (r["name"], "goal")
# Lanes/PATH/...: one run for each lane path the processor runs, where the
# tree has the lane engine's own entry.
lanes = tables.pop("Lanes", 0)
assert tables.pop("LaneFloor", 0) == 1, tables
assert tables == {"Many": 5, "Sweep": 1, "Spread": 5, "One": 5, "Strided": 10}, tables
print("benchmark smoke runs (not measurements): %d entry-point runs with ratios and goals, %d many-call runs"
      " (%d of them on a lane path of their own)" % (len(entry), len(many), lanes))
PY

# The Python package's speed script, one short pass (its figures are not
# measurements either; docs/python.md gives the command for those).
/usr/bin/python3 bench/bench_python.py --quick --library build/default/bin/libvossfilters.so

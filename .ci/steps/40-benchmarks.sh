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
cmake --build --preset default --target vossfilters_bench vossfilters_bench_many vossfilters_host_timing

# The lane floors' loops read back: no spill and no split conversion where
# the chains fit the registers (docs/performance.md, the lane floors).
bash bench/check_floor_code.sh build/default/bin/vossfilters_host_timing

echo "== SMOKE RUNS, NOT MEASUREMENTS: the figures and goals below only show that the programs run"
out=build/default/bench_smoke.json
build/default/bin/vossfilters_bench --smoke --benchmark_filter='/1000(/manual_time)?$' --benchmark_min_time=0.01 \
    --benchmark_out="${out}"
many=build/default/bench_many_smoke.json
build/default/bin/vossfilters_bench_many --smoke --benchmark_min_time=0.01 \
    --benchmark_filter='^Lanes/[a-z0-9]+/Many/|^Lanes/[a-z0-9]+/Sweep/WideBandPassFilter/' \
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
# Lanes/PATH/...: 5 kinds of 64 series and the band-pass sweep for each lane
# path the processor runs, where the tree has the lane engine's own entry
# (the many-call cases of the exported calls are the host timing step's).
many = json.load(open(sys.argv[2]))["benchmarks"]
for r in many:
    assert r["name"].startswith("Lanes/"), r["name"]
    assert r.get("ns_per_series_sample", 0) > 0 and r.get("x_single", 0) > 0, r["name"]
    assert r.get("goal", 0) > 0 and r.get("goal_met") in (0, 1), (r["name"], "goal")
assert len(many) % 6 == 0, [r["name"] for r in many]
print("benchmark smoke runs (not measurements): %d entry-point runs with ratios and goals, %d runs on %d lane"
      " paths of their own" % (len(entry), len(many), len(many) // 6))
PY

# The Python package's speed script, one short pass (its figures are not
# measurements either; docs/python.md gives the command for those).
/usr/bin/python3 bench/bench_python.py --quick --library build/default/bin/libvossfilters.so

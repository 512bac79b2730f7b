#!/usr/bin/env bash
# The speed suite: built by the default preset (tests/run.sh) whenever Google
# Benchmark is found. This step makes sure it is built and that one short
# pass runs and reports its ratios. The figures of so short a pass are not
# measurements; docs/performance.md gives the commands for those.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! dpkg -s libbenchmark-dev >/dev/null 2>&1; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libbenchmark-dev
fi

cmake --preset default -DVOSSFILTERS_BUILD_BENCHMARKS=ON
cmake --build --preset default --target vossfilters_bench

out=build/default/bench_smoke.json
build/default/bin/vossfilters_bench --benchmark_filter='/1000(/manual_time)?$' --benchmark_min_time=0.01 \
    --benchmark_out="${out}"
# Every entry point's run carries both ratios, each a positive number, and its
# goal with whether it was met.
python3 - "${out}" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
entry = [r for r in runs if r["name"].split("/")[0] in ("WideBandPassFilter", "Voss")]
assert len(entry) == 5, [r["name"] for r in entry]
for r in entry:
    for key in ("ns_per_sample", "x_floor", "x_literal", "goal"):
        assert r.get(key, 0) > 0, (r["name"], key)
    assert r.get("goal_met") in (0, 1), (r["name"], "goal_met")
print("benchmark smoke run: %d entry-point runs with ratios and goals" % len(entry))
PY

# The Python package's speed script, one short pass (its figures are not
# measurements either; docs/python.md gives the command for those).
/usr/bin/python3 bench/bench_python.py --quick --library build/default/bin/libvossfilters.so

#!/usr/bin/env python3
"""Merges runs of vossfilters_host_timing (the files of its --json option) into
one table of ratios to the floor, one row per build and count, as Markdown.

For each build and case the figure is the fastest entry point batch of all the
runs over the fastest floor batch of all the runs, as the program itself does
across its rounds. With --spread, each case's lowest and highest single-run
ratio follow: far apart, the machine was too noisy for the figures. Runs
made with --terms add a second table: the weighted sums' terms alone, in SSE2
and in AVX registers, at predict 10 and 30, and at predict 1 and 3 index by
index beside the band-pass chain. Then each build's goals (the
limits the program wrote beside each case, for the path its library takes),
met or not by the highest merged figure over the counts: the ratio to the
floor, or for predict 1 and 3 that ratio over the merged ratio of their terms
beside the band-pass (runs with --terms). Last, many calls at once: for each
build and many-call case, the fastest batch of each side over all runs, the
figure from those, and its goal met or not; a lane floor's figure is the
best of its vector counts, and the cases judged against the band-pass lane
floor are given as the fraction of the best such floor of all the runs.

    python3 bench/host_timing_table.py [--spread] RUN.json...
"""
import argparse
import json
import sys
from collections import defaultdict

COLUMNS = [(-1, "`WideBandPassFilter`"), (1, "`Voss` predict 1"), (3, "predict 3"), (10, "predict 10"),
           (30, "predict 30")]
TERM_COLUMNS = [("TermsSse2", 10, "SSE2, predict 10"), ("TermsSse2", 30, "SSE2, predict 30"),
                ("TermsAvx", 10, "AVX, predict 10"), ("TermsAvx", 30, "AVX, predict 30"),
                ("TermsBesideBandPass", 1, "beside the band-pass, predict 1"),
                ("TermsBesideBandPass", 3, "beside the band-pass, predict 3")]
BUILD_NAMES = {"linux-x86_64": "Linux `.so`"}
MANY_TABLES = {"Many": "64 × 10⁴, x_single", "Strided/time-major": "strided, series stride 1, x_single",
               "Strided/series-major": "strided, series-major, x_single",
               "Strided/time-major/float64": "strided, series stride 1, doubles in and out, x_single",
               "Strided/series-major/float64": "strided, series-major, doubles in and out, x_single", "Sweep": "96 periods × 10⁵, x_single",
               "Spread": "counts 10³–10⁵, x_equal", "One": "one series, x_call",
               "LaneFloor/sse2": "lane floor, SSE2, x_single", "LaneFloor/avx": "lane floor, AVX, x_single",
               "LaneFloor/avx512": "lane floor, AVX-512, x_single"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--spread", action="store_true", help="add each case's range of single-run ratios")
    parser.add_argument("runs", nargs="+", help="JSON files written by vossfilters_host_timing --json")
    args = parser.parse_args()

    best = {}  # (build, count, predict) -> [floor ns, entry ns]
    ratios = defaultdict(list)
    terms = {}  # (build, call, predict) -> best single-run ratio
    terms_best = {}  # (build, call, predict) -> [floor ns, entry ns], each the best of all runs
    runs = defaultdict(int)
    limits = {}  # (build, predict) -> the goal the runs name
    against = {}  # (build, predict) -> what the goal's figure is measured against
    paths = {}  # build -> "with the AVX path" or "SSE2 alone"
    many = {}  # (build, table, predict) -> [against ns, many ns, figure name, goal or None, floor goal or None]
    floor_tables = set()  # (build, table): lane floors the goals against the floor are judged by
    lane_paths = {}  # build -> the lanes' path
    for path in args.runs:
        with open(path) as f:
            report = json.load(f)
        build = report["build"]
        runs[build] += 1
        if "avx_path" in report:
            paths[build] = "with the AVX path" if report["avx_path"] else "SSE2 alone"
        if "lane_path" in report:
            lane_paths[build] = report["lane_path"]
        for r in report.get("many", []):
            old = many.setdefault((build, r["table"], r["predict"]),
                                  [r["against_ns_per_sample"], r["many_ns_per_sample"], r["figure_name"], r.get("goal"),
                                   r.get("floor_goal")])
            old[0], old[1] = min(old[0], r["against_ns_per_sample"]), min(old[1], r["many_ns_per_sample"])
            if r.get("floor_candidate"):
                floor_tables.add((build, r["table"]))
        for r in report["results"]:
            if r["call"] not in ("Voss", "WideBandPassFilter"):
                old = terms_best.setdefault((build, r["call"], r["predict"]),
                                            [r["floor_ns_per_sample"], r["entry_ns_per_sample"]])
                old[0], old[1] = min(old[0], r["floor_ns_per_sample"]), min(old[1], r["entry_ns_per_sample"])
                terms[(build, r["call"], r["predict"])] = min(terms.get((build, r["call"], r["predict"]), 1e9),
                                                              r["entry_ns_per_sample"] / r["floor_ns_per_sample"]
                                                              if r["floor_ns_per_sample"] else 1e9)
                continue
            key = (build, r["count"], r["predict"])
            if "goal" in r:
                limits[(build, r["predict"])] = r["goal"]
                against[(build, r["predict"])] = r.get("goal_against", "floor")
            floor, entry = r["floor_ns_per_sample"], r["entry_ns_per_sample"]
            old = best.setdefault(key, [floor, entry])
            old[0], old[1] = min(old[0], floor), min(old[1], entry)
            ratios[key].append(r["ratio"])

    builds = sorted(runs, key=lambda b: (not b.startswith("win32"), not b.startswith("win64"), b))
    print("| build | count | floor ns/sample | " + " | ".join(title for _, title in COLUMNS) + " |")
    print("|---|---:|---:|" + "---:|" * len(COLUMNS))
    for build in builds:
        counts = sorted({count for (b, count, _) in best if b == build})
        for count in counts:
            cells = []
            for predict, _ in COLUMNS:
                key = (build, count, predict)
                if key not in best:
                    cells.append("")
                    continue
                floor, entry = best[key]
                cell = "%.2f" % (entry / floor)
                if args.spread:
                    cell += " (%.2f–%.2f)" % (min(ratios[key]), max(ratios[key]))
                cells.append(cell)
            floors = [best[k][0] for k in best if k[0] == build and k[1] == count]
            print("| %s | %d | %.2f | %s |" % (BUILD_NAMES.get(build, build), count, min(floors), " | ".join(cells)))
    term_builds = [b for b in builds if any(k[0] == b for k in terms)]
    if term_builds:
        print("\n| build | " + " | ".join(title for _, _, title in TERM_COLUMNS) + " |")
        print("|---|" + "---:|" * len(TERM_COLUMNS))
        for build in term_builds:
            cells = ["%.2f" % terms[(build, call, predict)] if (build, call, predict) in terms else "–"
                     for call, predict, _ in TERM_COLUMNS]
            print("| %s | %s |" % (BUILD_NAMES.get(build, build), " | ".join(cells)))
    goal_builds = [b for b in builds if any(k[0] == b for k in limits)]
    if goal_builds:
        print("\n| build | path | " + " | ".join(title for _, title in COLUMNS) + " |")
        print("|---|---|" + "---|" * len(COLUMNS))
        for build in goal_builds:
            cells = []
            for predict, _ in COLUMNS:
                keys = [k for k in best if k[0] == build and k[2] == predict]
                if (build, predict) not in limits or not keys:
                    cells.append("")
                    continue
                limit = limits[(build, predict)]
                worst = max(best[k][1] / best[k][0] for k in keys)
                unit = ""
                if against.get((build, predict), "floor") != "floor":
                    # Against the same predict's terms beside the band-pass,
                    # merged the same way (best batches of all runs).
                    own = terms_best.get((build, "TermsBesideBandPass", predict))
                    if own is None:
                        cells.append("≤ %.2f × its terms: not judged (no --terms)" % limit)
                        continue
                    worst, unit = worst / (own[1] / own[0]), " × its terms"
                cells.append("≤ %.2f%s: %s (%.2f)" % (limit, unit, "met" if worst <= limit else "**not met**", worst))
            print("| %s | %s | %s |" % (BUILD_NAMES.get(build, build), paths.get(build, ""), " | ".join(cells)))
    many_builds = [b for b in builds if any(k[0] == b for k in many)]
    if many_builds:
        print("\n| build | lanes | case | " + " | ".join(title for _, title in COLUMNS) + " |")
        print("|---|---|---|" + "---|" * len(COLUMNS))
        for build in many_builds:
            floors = [many[(b, t, -1)][0] / many[(b, t, -1)][1] for (b, t) in floor_tables
                      if b == build and (b, t, -1) in many]
            floor = max(floors) if floors else None
            for table in MANY_TABLES:
                cells = []
                for predict, _ in COLUMNS:
                    if (build, table, predict) not in many:
                        cells.append("")
                        continue
                    against_ns, many_ns, name, goal, floor_goal = many[(build, table, predict)]
                    # Each side's ns per series-sample: the speed-up of rates
                    # is the inverse ratio of times, except x_call's.
                    figure = many_ns / against_ns if name == "x_call" else against_ns / many_ns
                    cell = "%.2f" % figure
                    if goal:
                        met = figure <= goal if name == "x_call" else figure >= goal
                        cell += " (%s %.2f: %s)" % ("≤" if name == "x_call" else "≥", goal,
                                                    "met" if met else "**not met**")
                    if floor_goal and floor:
                        fraction = figure / floor
                        cell += " = %.2f of the floor (≥ %.2f: %s)" % (fraction, floor_goal,
                                                                       "met" if fraction >= floor_goal else "**not met**")
                    cells.append(cell)
                if any(cells):
                    print("| %s | %s | %s | %s |" % (BUILD_NAMES.get(build, build), lane_paths.get(build, ""),
                                                     MANY_TABLES[table], " | ".join(cells)))
    print("\nruns: " + ", ".join("%s %d" % (b, runs[b]) for b in builds), file=sys.stderr)


if __name__ == "__main__":
    main()

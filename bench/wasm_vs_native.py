#!/usr/bin/env python3
"""Speed of the WebAssembly build in Node against the native shared library
of the sse2 preset (SSE2 kernels alone, as the WebAssembly build has them),
at 100,000 bars. One run, the cases and the two sides interleaved round by
round, the best round of each kept (the machine may be shared).

    bash js/scripts/build.sh && cmake --preset sse2 && cmake --build build/sse2 --target vossfilters
    /usr/bin/python3 bench/wasm_vs_native.py [--rounds N] [--count N] [--library PATH] [--node PATH] [--chromium]

Per call: native is the entry point through ctypes with its arguments ready;
"module" is the WebAssembly entry point called from JavaScript with the
series already in the module's memory; "package" is the npm package's
function on a Float32Array, with its copies in and out and its checks.
--chromium adds both inside a page of Debian's chromium (puppeteer-core from
js/node_modules). Ratios are to native. No numpy needed.

Many calls at once, in the module alone: VossFiltersRunCalls against the same
calls one by one through the module's entry points, in the same rounds, for
64 series of 10^4 (windows of the input) and a sweep of 96 periods on the
whole input; the speed-up in series-samples per second, and its goal on the
WebAssembly path (bench/goals.hpp).

The lane floors in WebAssembly SIMD (bench/lane_floor.cpp, built as
build/wasm/bin/vossfilters_lane_floor.wasm by cmake --build --preset wasm
--target vossfilters_lane_floor): the band-pass and predict 1 alone in 1 to 8
vectors of two lanes on the 64 series laid out lane by lane, against the
module's calls one by one, in the same rounds; and the package's functions on
an array of the 64 series (Float32Arrays), whose speed-up is judged as a
fraction of the band-pass lane floor's, the best of its vector counts
(kWasmFloorShare in bench/goals.hpp).
"""
import argparse
import ctypes
import math
import os
import random
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = [("band-pass", 20, None), ("voss", 20, 1), ("voss", 20, 3), ("voss", 20, 10), ("voss", 20, 30)]
LAYOUTS = {"universe": "64 series of 10^4", "sweep": "96 periods"}


def wasm_goals():
    """predict (-1: the band-pass) -> the WebAssembly goal of many calls at
    once, from bench/goals.hpp's kManyGoals (its last column; 0: none)."""
    text = open(os.path.join(ROOT, "bench", "goals.hpp")).read()
    rows = re.findall(r'\{(-?\d+), "[^"]+", [\d.]+, [\d.]+, [\d.]+, [\d.]+, ([\d.]+)\}', text)
    return {int(p): float(g) for p, g in rows}


def wasm_floor_share():
    """The lowest fraction of the WebAssembly band-pass lane floor for the
    package's many-series calls (bench/goals.hpp, kWasmFloorShare)."""
    text = open(os.path.join(ROOT, "bench", "goals.hpp")).read()
    return float(re.search(r"kWasmFloorShare = ([\d.]+);", text).group(1))


FLOOR_KINDS = [("band-pass", None), ("voss", 1)]
VECTORS = range(1, 9)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--library", default=os.path.join(ROOT, "build/sse2/bin/libvossfilters.so"))
    parser.add_argument("--node", default="node")
    parser.add_argument("--count", type=int, default=100_000)
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--reps", type=int, default=20, help="calls per timing")
    parser.add_argument("--chromium", action="store_true", help="time in chromium too")
    args = parser.parse_args()

    library = ctypes.CDLL(args.library)
    floats = ctypes.POINTER(ctypes.c_float)
    library.WideBandPassFilter.argtypes = [floats, ctypes.c_int32, ctypes.c_int32, floats]
    library.Voss.argtypes = [floats, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, floats]
    rng = random.Random(20)
    values, price = [], 100.0
    for i in range(args.count):
        price += rng.gauss(0, 0.5)
        values.append(price + 3.0 * math.sin(2 * 3.141592653589793 * i / 20))
    series = (ctypes.c_float * args.count)(*values)
    output = (ctypes.c_float * args.count)()

    with tempfile.NamedTemporaryFile(suffix=".f32", delete=False) as file:
        file.write(bytes(series))
        path = file.name
    sides = {"Node": "--node", "Chromium": "--chromium"} if args.chromium else {"Node": "--node"}
    timers = {name: subprocess.Popen([args.node, os.path.join(ROOT, "bench/wasm_timing.mjs"), path, flag],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
              for name, flag in sides.items()}

    def native(kind, period, predict):
        call = (lambda: library.WideBandPassFilter(series, period, args.count, output)) if kind == "band-pass" \
            else (lambda: library.Voss(series, period, predict, args.count, output))
        call()
        start = time.perf_counter_ns()
        for _ in range(args.reps):
            call()
        return (time.perf_counter_ns() - start) / args.reps

    def wasm(timer, kind, period, predict):
        request = f"{kind} {period} {args.reps}" if kind == "band-pass" else f"{kind} {period} {predict} {args.reps}"
        timer.stdin.write(request + "\n")
        module, package = timer.stdout.readline().split()
        return float(module), float(package)

    def wasm_floor(timer, kind, vectors):
        timer.stdin.write(f"floor {kind} {vectors} 3\n")
        one, floor = timer.stdout.readline().split()
        return float(one), float(floor)

    def wasm_package(timer, kind, predict):
        timer.stdin.write(f"package {kind} {predict or 0} 3\n")
        one, package = timer.stdout.readline().split()
        return float(one), float(package)

    def wasm_many(timer, kind, predict, layout):
        reps = 1 if layout == "sweep" else 3
        timer.stdin.write(f"many {kind} {predict or 0} {reps} {layout}\n")
        one, many = timer.stdout.readline().split()
        return float(one), float(many)

    columns = 1 + 2 * len(timers)
    best = {case: [float("inf")] * columns for case in CASES}
    # Many calls need windows 1,000 apart of 10^4 values each: 73,000 values.
    layouts = list(LAYOUTS) if args.count >= 73_000 else []
    best_many = {(case, layout): [float("inf")] * (2 * len(timers)) for case in CASES for layout in layouts}
    best_floor = {(kind, v): [float("inf")] * (2 * len(timers)) for kind in FLOOR_KINDS for v in VECTORS} \
        if layouts else {}
    best_package = {kind: [float("inf")] * (2 * len(timers)) for kind in FLOOR_KINDS} if layouts else {}
    try:
        for _ in range(args.rounds):
            for case in CASES:
                times = [native(*case)]
                for timer in timers.values():
                    times.extend(wasm(timer, *case))
                best[case] = [min(a, b) for a, b in zip(best[case], times)]
                for layout in layouts:
                    times = []
                    for timer in timers.values():
                        times.extend(wasm_many(timer, case[0], case[2], layout))
                    key = (case, layout)
                    best_many[key] = [min(a, b) for a, b in zip(best_many[key], times)]
            for key in best_floor:
                times = []
                for timer in timers.values():
                    times.extend(wasm_floor(timer, key[0][0], key[1]))
                best_floor[key] = [min(a, b) for a, b in zip(best_floor[key], times)]
            for kind in best_package:
                times = []
                for timer in timers.values():
                    times.extend(wasm_package(timer, *kind))
                best_package[kind] = [min(a, b) for a, b in zip(best_package[kind], times)]
    finally:
        for timer in timers.values():
            timer.stdin.close()
            timer.wait()
        os.unlink(path)

    version = subprocess.run([args.node, "--version"], capture_output=True, text=True).stdout.strip()
    print(f"{args.count} bars, best of {args.rounds} rounds of {args.reps} calls; Node {version}; microseconds per call")
    header = f"{'call':<22}{'native':>8}"
    for name in timers:
        header += f"{name + ' module':>17}{name + ' package':>18}"
    print(header)
    for (kind, period, predict), times in best.items():
        name = f"wideBandPass {period}" if kind == "band-pass" else f"voss {period} predict {predict}"
        line = f"{name:<22}{times[0] / 1e3:>8.1f}"
        for k in range(len(timers)):
            m, p = times[1 + 2 * k], times[2 + 2 * k]
            line += f"{m / 1e3:>9.1f} ({m / times[0]:.2f}x){p / 1e3:>10.1f} ({p / times[0]:.2f}x)"
        print(line)

    if not layouts:
        return 0
    goals = wasm_goals()
    print("\nmany calls at once in the module (VossFiltersRunCalls) against the same calls one by one;"
          " ms per batch, x_single = the speed-up")
    header = f"{'call':<22}{'batch':<19}"
    for name in timers:
        header += f"{name + ' one by one':>20}{name + ' many':>14}{'x_single':>10}"
    print(header + "  goal")
    for (case, layout), times in best_many.items():
        kind, period, predict = case
        name = f"wideBandPass {period}" if kind == "band-pass" else f"voss {period} predict {predict}"
        line = f"{name:<22}{LAYOUTS[layout]:<19}"
        speedups = []
        for k in range(len(timers)):
            one, many = times[2 * k], times[2 * k + 1]
            if math.isnan(many):
                line += f"{'(the module has no VossFiltersRunCalls)':>44}"
                continue
            speedups.append(one / many)
            line += f"{one / 1e6:>20.2f}{many / 1e6:>14.2f}{one / many:>10.2f}"
        goal = goals.get(-1 if predict is None else predict, 0.0)
        if goal and speedups:
            line += f"  >= {goal:.1f}: " + ", ".join("met" if x >= goal else "not met" for x in speedups)
        print(line)

    # The lane floors, and the package's many-series calls against them.
    print("\nlane floors in WebAssembly SIMD (x_single over the calls one by one, ns per series-sample),"
          " and the package on an array of the 64 series")
    floors = {}  # (timer index, kind) -> (x_single, vectors)
    for (kind, vectors), times in best_floor.items():
        for k, name in enumerate(timers):
            one, floor = times[2 * k], times[2 * k + 1]
            if math.isnan(floor):
                continue
            old = floors.get((k, kind))
            if old is None or one / floor > old[0]:
                floors[(k, kind)] = (one / floor, vectors, floor)
    if not floors:
        print("  (no lane floors: build/wasm/bin/vossfilters_lane_floor.wasm was not built)")
        return 0
    share = wasm_floor_share()
    for k, name in enumerate(timers):
        for kind in FLOOR_KINDS:
            if (k, kind) in floors:
                x, vectors, floor = floors[(k, kind)]
                label = "wideBandPass 20" if kind[0] == "band-pass" else "voss 20 predict 1"
                print(f"  {name:<9}{label:<20} lane floor x_single {x:6.2f} ({vectors} vectors, {floor:.3f} ns)")
        band_pass = floors.get((k, FLOOR_KINDS[0]))
        for kind, times in best_package.items():
            one, package = times[2 * k], times[2 * k + 1]
            x = one / package
            label = "wideBandPass 20" if kind[0] == "band-pass" else "voss 20 predict 1"
            line = f"  {name:<9}{label:<20} package, 64 series  x_single {x:6.2f}"
            if band_pass:
                fraction = x / band_pass[0]
                line += f" = {fraction:.2f} of the band-pass lane floor (>= {share:.2f}: " \
                        f"{'met' if fraction >= share else 'not met'})"
            print(line)
    return 0

if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# check_floor_code.sh PROGRAM [OBJDUMP]
# Reads back the compiled loops of the lane floors (bench/lane_floor.cpp) in
# PROGRAM (vossfilters_host_timing of any x86 build: ELF or PE, 32 or 64-bit)
# and prints, for each path, kind and vector count, the loop's length and
# what must not be in it:
#   stack   vector loads and stores relative to the stack or frame pointer:
#           values spilled from registers and read back
#   gpr     the same for general registers (on 32-bit x86, the pointers and
#           the count read again from the arguments: listed, not judged)
#   split   conversions or vectors split and put back together (vinsertf128,
#           vextractf128 and their AVX-512 kin, scalar cvtss2sd / cvtsd2ss)
# A floor whose chains fit the registers with room for its work (2 values a
# vector and 2 registers of work for the band-pass; 5 values a vector and 8
# of work for predict 1; two values a vector more in the carried forms, the
# inputs widened at an index and kept for the index two on; whose sums and products are in flight at once;
# against 8 vector registers on 32-bit x86, 16 on x86-64 and 32 for AVX-512
# there) must have neither: the script fails if one has. Floors with more vectors than that are listed with
# what they spill, to read, not judged. OBJDUMP defaults to objdump (for the
# Windows builds, x86_64-w64-mingw32-objdump or i686-w64-mingw32-objdump also
# work; Debian's objdump reads PE files too).
set -euo pipefail
program=${1:?usage: check_floor_code.sh PROGRAM [OBJDUMP]}
objdump=${2:-objdump}
listing=$(mktemp)
trap 'rm -f "${listing}"' EXIT
"${objdump}" -d --no-show-raw-insn -C "${program}" >"${listing}"
python3 - "${program}" "${listing}" <<'PY'
import re, sys

lines = open(sys.argv[2]).read().splitlines()
fmt = next((l.split("file format")[1].strip() for l in lines if "file format" in l), "")
bits64 = "64" in fmt
# One function: "ADDRESS <NAME>:"; its instructions "  ADDRESS:<tab>MNEMONIC OPERANDS".
head = re.compile(r"^([0-9a-f]+) <(.*)>:$")
insn = re.compile(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$")
floor = re.compile(r"baseline::\(anonymous namespace\)::(sse2|avx|avx512)::(BandPass|Voss1|BandPassCarried|Voss1Carried)<(\d)>\(")
functions, current = {}, None
for line in lines:
    m = head.match(line)
    if m:
        f = floor.search(m.group(2))
        current = (f.group(1), f.group(2), int(f.group(3))) if f else None
        if current:
            functions[current] = []
        continue
    m = insn.match(line)
    if m and current:
        functions[current].append((int(m.group(1), 16), m.group(2), m.group(3)))
    elif not line.strip():
        current = None
if not functions:
    sys.exit("no lane floor found in %s (built without bench/lane_floor.cpp?)" % sys.argv[1])

stack = re.compile(r"\(%[er](sp|bp)\)|\[(e|r)(sp|bp)[^\]]*\]")
splits = ("vinsertf128", "vextractf128", "vinsertf64x4", "vextractf64x4", "vinsertf32x4", "vextractf32x4",
          "vperm2f128", "cvtss2sd", "cvtsd2ss", "vcvtss2sd", "vcvtsd2ss")
jump = re.compile(r"^j[a-z]+$")

def registers(path):
    return 8 if not bits64 else 32 if path == "avx512" else 16

failed = False
print("%-8s %-15s %2s %6s %6s %6s %6s  %s" % ("path", "kind", "V", "insns", "stack", "split", "gpr", "verdict"))
order = {"sse2": 0, "avx": 1, "avx512": 2}
kinds = {"BandPass": 0, "BandPassCarried": 1, "Voss1": 2, "Voss1Carried": 3}
for key in sorted(functions, key=lambda k: (order[k[0]], kinds[k[1]], k[2])):
    path, kind, vectors = key
    code = functions[key]
    # The loop: from the target of the function's last backward jump to that jump.
    loop = None
    for at, mnemonic, operands in code:
        if jump.match(mnemonic):
            t = re.match(r"([0-9a-f]+)", operands)
            if t and int(t.group(1), 16) <= at:
                target = int(t.group(1), 16)
                if loop is None or target < loop[0]:
                    loop = (target, at)
    if loop is None:
        print("%-8s %-15s %2d  no loop found" % (path, kind, vectors))
        failed = True
        continue
    body = [(m, o) for at, m, o in code if loop[0] <= at <= loop[1]]
    vector = re.compile(r"%[xyz]mm")
    spills = sum(1 for m, o in body if stack.search(o) and vector.search(o))
    gprs = sum(1 for m, o in body if stack.search(o) and not vector.search(o))
    split = sum(1 for m, o in body if m in splits)
    # The carried forms keep two inputs a vector more.
    state, work = {"BandPass": (2, 2), "Voss1": (5, 8), "BandPassCarried": (4, 2), "Voss1Carried": (7, 8)}[kind]
    fits = state * vectors + work <= registers(path)
    if spills or split:
        verdict = "FAULT: its chains fit the registers" if fits else "more than the registers hold"
        failed = failed or fits
    else:
        verdict = "clean"
    print("%-8s %-15s %2d %6d %6d %6d %6d  %s" % (path, kind, vectors, len(body), spills, split, gprs, verdict))
if failed:
    sys.exit("a lane floor whose chains fit the registers spills or splits its vectors")
PY

#!/usr/bin/env bash
# Rebuilds the committed seed corpus fuzz/corpus/<target>, minimized by libFuzzer's merge:
#   compile    the shipped programs (examples/, tests/programs/), programs of the differential
#              generator, and the source and op texts quoted in the unit tests;
#   codegen    the "va" texts of those programs (in pieces) and the op texts quoted in the unit tests;
#   asm,       the "na" texts of all those programs (in pieces) and the asm lines quoted in the
#              unit tests;
#   peephole
# Inputs a campaign kept in $FUZZ_BUILD/corpus/<target> are folded in too, and the inputs of
# past findings (fuzz/corpus/<target>/finding-*) are always kept.
#   fuzz/seed.sh LINEJIT        (a plain build of linejit, for the "na" texts)
set -euo pipefail
cd "$(dirname "$0")/.."
linejit=${1:?usage: fuzz/seed.sh path/to/linejit}
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DLINEJIT_FUZZ=ON -DLINEJIT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target fuzz_compile fuzz_codegen fuzz_asm fuzz_peephole >/dev/null

raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT
mkdir -p "$raw/compile" "$raw/codegen" "$raw/asm" "$raw/keep"
cp examples/*.src tests/programs/*.src "$raw/compile/"
python3 - "$raw" <<'PY'
import glob, random, re, sys
sys.path.insert(0, "tests/diff")
import difftest
raw = sys.argv[1]
for i in range(40):
    src, _ = difftest.Gen(random.Random(7000 + i)).program()
    open("%s/compile/gen%d.src" % (raw, i), "w").write(src)
literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
k = 0
for folder, target in (("front", "compile"), ("typing", "compile"), ("driver", "compile"),
                       ("codegen", "codegen"), ("typing", "codegen"), ("asm", "asm")):
    for f in sorted(glob.glob("tests/unit/%s/*.cpp" % folder)):
        for m in literal.finditer(open(f, encoding="latin-1").read()):
            try:
                b = m.group(1).encode("latin-1").decode("unicode_escape").encode("latin-1")
            except (UnicodeError, ValueError):
                continue
            if len(b) >= 4:
                k += 1
                open("%s/%s/u%d.txt" % (raw, target, k), "wb").write(b)
PY
# Asm texts in pieces of 60 lines, op texts of 40: small inputs run faster and mutate better than whole programs.
for f in "$raw"/compile/*.src; do
  n=$(basename "$f" .src)
  if "$linejit" "$f" na >"$raw/$n.asm" 2>/dev/null; then split -l 60 "$raw/$n.asm" "$raw/asm/$n."; fi
  if "$linejit" "$f" va >"$raw/$n.op" 2>/dev/null; then split -l 40 "$raw/$n.op" "$raw/codegen/$n."; fi
  rm -f "$raw/$n.asm" "$raw/$n.op"
done

export ASAN_OPTIONS=detect_leaks=0
for t in compile codegen asm peephole; do
  from="$raw/$t"
  [ "$t" = peephole ] && from="$raw/asm"
  mkdir -p "fuzz/corpus/$t" "$raw/keep/$t"
  cp fuzz/corpus/$t/finding-* "$raw/keep/$t/" 2>/dev/null || true
  extra=()
  [ -d "$build/corpus/$t" ] && extra=("$build/corpus/$t")
  rm -rf "$raw/new"
  mkdir "$raw/new"
  "$build/fuzz_$t" -merge=1 -close_fd_mask=1 -timeout=10 -rss_limit_mb=2048 \
    "$raw/new" "fuzz/corpus/$t" "$from" "${extra[@]}" >"$build/seed_$t.log" 2>&1
  rm -rf "fuzz/corpus/$t"
  mv "$raw/new" "fuzz/corpus/$t"
  cp "$raw/keep/$t"/* "fuzz/corpus/$t/" 2>/dev/null || true
  echo "$t: $(ls "fuzz/corpus/$t" | wc -l) inputs, $(du -sk --apparent-size "fuzz/corpus/$t" | cut -f1) KiB"
done

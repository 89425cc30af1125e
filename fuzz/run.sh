#!/usr/bin/env bash
# Fuzz campaign: builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
#   fuzz/run.sh [SECONDS] [JOBS]
# Corpora live in fuzz/corpus/<target>; new inputs found are kept there. A crash, timeout or
# sanitizer report stops that target with a non-zero status and leaves the input in fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-1}
build=${FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DLINEJIT_FUZZ=ON -DLINEJIT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target fuzz_compile fuzz_asm fuzz_peephole >/dev/null

mkdir -p fuzz/findings fuzz/corpus/compile fuzz/corpus/asm fuzz/corpus/peephole
# Seeds: the programs we ship; asm seeds are their "na" texts when a linejit build is at hand.
for f in examples/*.src tests/programs/*.src; do
  [ -e "$f" ] && cp -n "$f" fuzz/corpus/compile/ 2>/dev/null || true
done
if [ -x build/linejit ]; then
  for f in examples/*.src tests/programs/*.src; do
    [ -e "$f" ] || continue
    n=$(basename "$f" .src)
    build/linejit "$f" na > "fuzz/corpus/asm/$n.asm" 2>/dev/null || rm -f "fuzz/corpus/asm/$n.asm"
    [ -e "fuzz/corpus/asm/$n.asm" ] && cp -n "fuzz/corpus/asm/$n.asm" fuzz/corpus/peephole/ || true
  done
fi

export ASAN_OPTIONS=detect_leaks=0
status=0
for t in compile asm peephole; do
  echo "== fuzz_$t for ${secs}s"
  log="$build/fuzz_$t.log"
  rc=0
  "$build/fuzz_$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -jobs="$jobs" -workers="$jobs" \
    -artifact_prefix=fuzz/findings/ -print_final_stats=1 "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  grep -E '(DONE|INITED)|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|deadly signal|Test unit written' "$log" | tail -8 || true
  [ "$rc" -eq 0 ] || { echo "fuzz_$t failed (exit $rc); see $log"; status=1; }
done
exit $status

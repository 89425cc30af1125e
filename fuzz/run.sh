#!/usr/bin/env bash
# Fuzz campaign: builds the libFuzzer targets with clang and runs each for SECONDS.
#   fuzz/run.sh [SECONDS] [JOBS] [TARGET...]        (defaults: 60 s, 1 job, compile codegen asm peephole)
# Each target runs in libFuzzer's fork mode with JOBS processes. The committed seed corpus
# fuzz/corpus/<target> is only read; what the campaign finds is kept in $FUZZ_BUILD/corpus/<target>
# (fuzz/seed.sh folds it back, minimized). A crash, timeout, out-of-memory or sanitizer report
# is written to fuzz/findings and makes the exit status 1; with FUZZ_KEEP_GOING=1 the campaign
# goes on after it until the time is up.
# Environment: FUZZ_BUILD (build folder, default build-fuzz), CXX (default clang++).
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
jobs=${2:-1}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(compile codegen asm peephole)
build=${FUZZ_BUILD:-build-fuzz}
# The structural passes take time quadratic in the nesting depth of loops and if blocks: a
# 4.5 KB input of 450 nested loops runs 7 s under the sanitizers. Only a hang should count.
timeout=${FUZZ_TIMEOUT:-25}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DLINEJIT_FUZZ=ON -DLINEJIT_TESTS=OFF >/dev/null
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}" >/dev/null

mkdir -p fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
keep=()
[ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep=(-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
status=0
for t in "${targets[@]}"; do
  case "$t" in
    compile) dict=fuzz/compile.dict ;;
    codegen) dict=fuzz/op.dict ;;
    *) dict=fuzz/asm.dict ;;
  esac
  work="$build/corpus/$t"
  mkdir -p "$work"
  log="$build/fuzz_$t.log"
  echo "== fuzz_$t for ${secs}s with $jobs job(s); log $log"
  before=$(ls fuzz/findings | wc -l)
  rc=0
  # Fatal messages print to standard output: closed (-close_fd_mask=1), as the reports go to
  # standard error.
  "$build/fuzz_$t" -fork="$jobs" "${keep[@]}" -max_total_time="$secs" -timeout=$timeout -rss_limit_mb=2048 \
    -dict="$dict" -close_fd_mask=1 -artifact_prefix=fuzz/findings/ -print_final_stats=1 \
    "$work" "fuzz/corpus/$t" >"$log" 2>&1 || rc=$?
  grep -E '^#[0-9]+: cov: ' "$log" | tail -1 || true
  grep -E 'SUMMARY|deadly signal|Test unit written' "$log" | sort | uniq -c | head -10 || true
  after=$(ls fuzz/findings | wc -l)
  if [ "$rc" -ne 0 ] || [ "$after" -ne "$before" ]; then
    echo "fuzz_$t: findings (exit $rc); see $log and fuzz/findings"
    status=1
  fi
done
exit $status

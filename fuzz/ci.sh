#!/usr/bin/env bash
# CI fuzzing: builds the fuzz targets, replays the committed corpus through each of them, then
# fuzzes each target for SECONDS (default 60). Exits 1 on any crash, timeout, out-of-memory or
# sanitizer report; skips with status 0 and a message when clang or its i386 sanitizer and
# libFuzzer runtimes are missing (Debian: clang and libclang-rt-14-dev).
#   fuzz/ci.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
export FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
cxx=${CXX:-clang++}
timeout=${FUZZ_TIMEOUT:-25}   # see run.sh

skip() {
  echo "fuzz: skipped: $1"
  exit 0
}
command -v "$cxx" >/dev/null 2>&1 || skip "$cxx not found (install clang)"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '%s\n' '#include <cstdint>' '#include <cstddef>' \
  'extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }' > "$probe/p.cpp"
"$cxx" -m32 -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1 ||
  skip "$cxx cannot build 32-bit libFuzzer targets (install libclang-rt-14-dev)"

export ASAN_OPTIONS=detect_leaks=0
cmake -S . -B "$FUZZ_BUILD" -DCMAKE_CXX_COMPILER="$cxx" -DLINEJIT_FUZZ=ON -DLINEJIT_TESTS=OFF >/dev/null ||
  { echo "fuzz: cmake failed"; exit 1; }
cmake --build "$FUZZ_BUILD" -j4 --target fuzz_compile fuzz_codegen fuzz_asm fuzz_peephole >/dev/null ||
  { echo "fuzz: build failed"; exit 1; }

status=0
mkdir -p fuzz/findings
for t in compile codegen asm peephole; do
  log="$FUZZ_BUILD/replay_$t.log"
  if "$FUZZ_BUILD/fuzz_$t" -runs=0 -timeout=$timeout -rss_limit_mb=2048 -close_fd_mask=1 \
       -artifact_prefix=fuzz/findings/ "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz: replayed $(ls "fuzz/corpus/$t" | wc -l) inputs through fuzz_$t"
  else
    echo "fuzz: replaying fuzz/corpus/$t failed; see $log"
    grep -E 'SUMMARY|ERROR|Test unit written' "$log" | head -5
    status=1
  fi
done
fuzz/run.sh "$secs" 1 || status=1
[ "$status" -eq 0 ] && echo "fuzz: passed" || echo "fuzz: FAILED"
exit $status

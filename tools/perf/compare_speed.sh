#!/bin/sh
# Compile cost of two builds side by side: the compiler's instructions (callgrind, inside
# compileOnce of bench/compile_bench) and the in-process compile time (the least of three
# medians, in microseconds).
#
#   tools/perf/compare_speed.sh OLD_BUILD_DIR NEW_BUILD_DIR FILE...
#
# Both build dirs need the compile_bench target built (make compile_bench). Prints a Markdown
# table, one row per file.
set -eu
old=$1
new=$2
shift 2
work=$(mktemp -d /tmp/compare-speed.XXXXXX)
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --toggle-collect='*compileOnce*' \
    "$1/bench/compile_bench" --once "$2" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}
# The machine is shared: the least of three medians is the steadiest figure.
micros() {
  for run in 1 2 3; do
    "$1/bench/compile_bench" --min-ms 400 "$2" | sed -n 's/.* total_us=\([0-9.]*\).*/\1/p'
  done | sort -n | head -1
}
echo "| program | bytes | old instructions | new instructions | ratio | old us | new us |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for f in "$@"; do
  oi=$(count "$old" "$f")
  ni=$(count "$new" "$f")
  ot=$(micros "$old" "$f")
  nt=$(micros "$new" "$f")
  echo "| $(basename "$f") | $(wc -c <"$f") | $oi | $ni | $(echo "scale=2; $oi / $ni" | bc) | $ot | $nt |"
done
rm -rf "$work"

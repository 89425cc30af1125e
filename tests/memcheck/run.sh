#!/bin/sh
# Runs the compiler over every program of the tree (tests/programs, examples) under valgrind's
# memcheck, in the "va" and "na" modes: every pass runs, the generated code never does
# (valgrind cannot follow code written at run time into a block that is then sealed).
#
#   tests/memcheck/run.sh BUILD_DIR [JOBS]
#
# Fails when memcheck reports an error for any program; leaks are not checked, since nothing
# is freed by design.
set -eu
build=$1
jobs=${2:-$(nproc)}
here=$(cd "$(dirname "$0")/../.." && pwd)
log=$(mktemp -d /tmp/memcheck.XXXXXX)
for f in "$here"/tests/programs/*.src "$here"/examples/*.src; do
  for mode in va na; do echo "$f $mode"; done
done | xargs -P "$jobs" -L 1 sh -c '
  # $0 the log folder, $1 the build, $2 the program, $3 the mode
  out="$0/$(basename "$2" .src).$3.log"
  valgrind -q --error-exitcode=99 --leak-check=no "$1/linejit" "$2" "$3" >/dev/null 2>"$out"
  [ $? -ne 99 ] || { echo "memcheck: $2 $3"; cat "$out"; }
' "$log" "$build" 2>&1 | tee "$log/report"
count=$(($(ls "$here"/tests/programs/*.src "$here"/examples/*.src | wc -l) * 2))
if [ -s "$log/report" ]; then
  echo "memcheck: errors (logs in $log)"
  exit 1
fi
echo "memcheck: $count compilations clean"
rm -rf "$log"

#!/bin/sh
# Checks that two builds of linejit write the same bytes: op text ("va"), asm text ("na"),
# machine code, error lines and program output, over the test and example programs, the
# benchmark kernels, random programs of the differential test, large generated programs and
# cut-off copies of them (which fail at many different places).
#
#   tools/perf/same_output.sh OLD_BUILD_DIR NEW_BUILD_DIR [RANDOM_COUNT [NEW_TIER_SWITCH]]
#
# With a fourth argument (-O) the new build's optimizing tier is checked against the old
# build's default tier (same_output.py, --new-tier); with BOTH_TIERS=1 in the environment as
# well, the old build runs that tier too and the usual checks apply (code_dump given the
# switch): the check of a change inside that tier. With STRICT=1 in the environment every
# message counts, located ones too, and programs that fail in the old build are compared as
# well: the check for a change that must leave every byte as it was. SEED=N draws other random
# programs than the usual seed 1.
#
# Each build dir is a configured and built CMake tree; code_dump (tools/perf/code_dump.cpp) is
# built against each one's headers and library, so built-in addresses are compared by name.
set -eu
old=$1
new=$2
count=${3:-300}
tier=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/same-output.XXXXXX)
for side in old new; do
  eval dir=\$$side
  srcdir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$dir/CMakeCache.txt")
  g++ -m32 -std=c++20 -O1 -no-pie -fno-pie -I"$srcdir/src" "$here/code_dump.cpp" \
    "$dir/liblinejit_core.a" -lX11 -lpthread -o "$work/code_dump.$side"
done
python3 "$here/same_output.py" --old "$old/linejit" --new "$new/linejit" \
  --old-dump "$work/code_dump.old" --new-dump "$work/code_dump.new" --count "$count" --work "$work" \
  ${tier:+"--new-tier=$tier"} ${BOTH_TIERS:+--both-tiers} ${STRICT:+--strict} ${SEED:+--seed=$SEED}

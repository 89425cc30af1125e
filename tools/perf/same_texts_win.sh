#!/bin/sh
# Checks that the Windows build prints the same "va" and "na" texts as the Linux build, built-in
# addresses (c0x........) aside: the data addresses in them depend on the run memory's fixed
# address, which both builds must get.
#
#   tools/perf/same_texts_win.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR
#
# The Windows build runs through its linejit-wine (a cross build with tests configured).
set -eu
linux=$1
windows=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/same-texts.XXXXXX)
# Line ends and a ^Z byte: the Windows build reads sources as bytes, as Linux does.
printf 'x = 1\r\nprinti ( x )\r\n\032 printi ( 2 )\r\n' >"$work/crlf.src"
programs=0
differ=0
for src in "$here"/tests/programs/*.src "$here"/examples/*.src "$here"/bench/kernels/*.src "$work/crlf.src"; do
  [ -f "$src" ] || continue
  programs=$((programs + 1))
  for mode in va na; do
    "$linux/linejit" "$src" $mode | sed -E 's/c0x[0-9a-f]{8}/c0x########/g' >"$work/linux.txt" || true
    "$windows/linejit-wine" "$src" $mode | sed -E 's/c0x[0-9a-f]{8}/c0x########/g' >"$work/windows.txt" || true
    if ! cmp -s "$work/linux.txt" "$work/windows.txt"; then
      differ=$((differ + 1))
      echo "differs: $src $mode"
      diff "$work/linux.txt" "$work/windows.txt" | head -5
    fi
  done
done
rm -rf "$work"
echo "same texts: $programs programs in both modes, $differ texts differ"
[ "$differ" -eq 0 ]

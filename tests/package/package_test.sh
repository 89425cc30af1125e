#!/usr/bin/env bash
# What is installed: `cmake --install` puts a stripped linejit, its docs, the LICENSE and the
# editor files under the prefix, and `cpack -G DEB` makes a package with them whose binary runs
# and whose dependencies this system satisfies.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
check() {  # check WHAT COMMAND...: runs the command, says what failed
  local what=$1
  shift
  if ! "$@" >"$tmp/out" 2>&1; then
    echo "FAILED: $what"
    sed 's/^/  /' "$tmp/out" | head -20
    fail=1
  fi
}

DESTDIR="$tmp/dest" cmake --install "$build" --prefix /usr >"$tmp/install.log"
exe="$tmp/dest/usr/bin/linejit"
for f in usr/bin/linejit usr/share/man/man1/linejit.1 usr/share/doc/linejit/language.md \
         usr/share/doc/linejit/LICENSE usr/share/vim/vimfiles/syntax/linejit.vim \
         usr/share/vim/vimfiles/ftdetect/linejit.vim usr/share/linejit/editors/linejit.tmLanguage.json; do
  check "installed $f" test -f "$tmp/dest/$f"
done
# A stripped binary has no symbol table and no debug sections.
check "the installed binary is stripped" bash -c "! readelf -S '$exe' | grep -Eq '\\.(symtab|debug_)'"
check "the installed binary runs" bash -c "'$exe' '$src/examples/hello.src' | grep -q ."

if command -v dpkg-deb >/dev/null; then
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) ||
    { echo "FAILED: cpack -G DEB"; tail -20 "$tmp/cpack.log"; exit 1; }
  deb=$(ls "$tmp"/pkg/linejit_*_i386.deb)
  check "the package names its architecture" bash -c "dpkg-deb -f '$deb' Architecture | grep -qx i386"
  dpkg-deb -x "$deb" "$tmp/root"
  check "the packaged binary runs" bash -c "'$tmp/root/usr/bin/linejit' '$src/examples/hello.src' | grep -q ."
  check "the package carries the manual page" test -f "$tmp/root/usr/share/man/man1/linejit.1"
  # --help names the docs under the prefix the binary is installed in, not the build's.
  check "--help names the package's docs" bash -c "'$tmp/root/usr/bin/linejit' --help | grep -qF '$tmp/root/usr/share/doc/linejit;'"
  if [ "$(id -u)" -eq 0 ]; then
    check "dpkg would install the package here" dpkg --dry-run -i "$deb"
  fi
else
  echo "dpkg-deb not found: the package is not built"
fi
if [ $fail -eq 0 ]; then echo "package: all checks passed"; fi
exit $fail

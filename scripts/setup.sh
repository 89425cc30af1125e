#!/usr/bin/env bash
# Installs what building and testing linejit needs on Debian 12 amd64; safe to run again.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  updated=""
else
  updated="yes"
fi

# clang and its i386 sanitizer runtimes build the fuzz targets; valgrind needs the symbols of
# the 32-bit C library; mingw-w64 builds linejit.exe, and Wine (its 32-bit part) runs it for the
# tests of the Windows build; vim checks its syntax file for .src programs; headless chromium
# loads the explorer page (--html) in its test.
for p in g++-multilib cmake make binutils python3 xvfb x11-utils googletest vim libx11-dev:i386 libxext-dev:i386 \
         clang libclang-rt-14-dev valgrind libc6-dbg:i386 g++-mingw-w64-i686 wine wine32:i386 chromium; do
  have "$p" || need+=("$p")
done

if [ "${#need[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq || [ -n "$updated" ]
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

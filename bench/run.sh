#!/usr/bin/env bash
# Benchmarks linejit against tcc, gcc, lua5.4 and luajit, side by side in one run, and writes
# a Markdown table (bench/results.md by default). See bench/README.md.
#
#   bench/run.sh [--runs N] [--kernels "sum primes"] [--sections kernels,compile]
#                [--linejit PATH] [--build DIR] [--out FILE] [--no-install]
#                [--no-perf] [--no-valgrind]
#
# Steps: install the peers that are missing (Debian 12 packages: tcc, its i386 build when the
# i386 architecture is enabled, lua5.4, luajit, hyperfine), build linejit and compile_bench
# (Release, into --build unless --linejit names an executable), then bench/bench.py checks every
# output and times. The default of 5 runs takes about three minutes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs=5
kernels=""
sections="kernels,compile"
linejit=""
build="/tmp/linejit-bench-build"
out="$here/results.md"
install=1
extra=()

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --kernels) kernels="$2"; shift 2 ;;
    --sections) sections="$2"; shift 2 ;;
    --linejit) linejit="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    --no-install) install=0; shift ;;
    --no-perf|--no-valgrind) extra+=("$1"); shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

# ---- peers ----
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
candidate() { apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }'; }

if [ "$install" = 1 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  need=()
  # tcc: the i386 build compiles and runs 32-bit code like linejit's; it needs the i386 C
  # library headers. The amd64 build is the fallback (64-bit code, SSE doubles).
  if ! command -v tcc >/dev/null; then
    if dpkg --print-foreign-architectures | grep -qx i386 &&
       [ -n "$(candidate tcc:i386)" ] && [ "$(candidate tcc:i386)" != "(none)" ]; then
      need+=(tcc:i386 libc6-dev:i386)
    else
      need+=(tcc)
    fi
  fi
  command -v lua5.4 >/dev/null || need+=(lua5.4)
  command -v luajit >/dev/null || need+=(luajit)
  command -v hyperfine >/dev/null || need+=(hyperfine)
  have_pkg gcc-multilib || need+=(gcc-multilib)
  if [ "${#need[@]}" -gt 0 ]; then
    echo "run.sh: installing ${need[*]}"
    $sudo apt-get update -qq || true
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${need[@]}" || echo "run.sh: some packages could not be installed; those peers are left out"
  fi
fi

# ---- linejit and compile_bench ----
compile_bench=""
if [ -z "$linejit" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLINEJIT_TESTS=OFF >/dev/null
  make -C "$build" -j8 linejit compile_bench >/dev/null
  linejit="$build/linejit"
  compile_bench="$build/bench/compile_bench"
else
  # A given linejit: use the compile_bench that was built beside it, if any.
  cand="$(dirname "$linejit")/bench/compile_bench"
  if [ -x "$cand" ]; then compile_bench="$cand"; fi
fi

args=(--linejit "$linejit" --runs "$runs" --sections "$sections" --out "$out")
if [ -n "$compile_bench" ]; then args+=(--compile-bench "$compile_bench"); fi
# shellcheck disable=SC2206
if [ -n "$kernels" ]; then args+=(--kernels $kernels); fi
args+=("${extra[@]+"${extra[@]}"}")

echo "run.sh: measuring (report: $out)"
status=0
python3 "$here/bench.py" "${args[@]}" || status=$?
exit "$status"

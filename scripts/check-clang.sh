#!/usr/bin/env bash
# Checks that the whole project (every library, program, test binary, tool
# and benchmark) compiles and links with clang as well as with GCC: each
# compiler refuses things the other lets pass. Nothing is run.
#
#   scripts/check-clang.sh [build-dir]   (default build-clang)
#
# CLANG_CXX and CLANG_CC set the compilers (default clang++-16 and clang-16,
# which scripts/setup.sh installs); JOBS sets the build's jobs (default 3:
# the client's largest units take about 3 GB each); CMAKE_FLAGS adds
# configure options (default -DCMAKE_BUILD_TYPE=CI); CLANG_SETUP=0 skips
# scripts/setup.sh. Exits non-zero when the configure or any target fails;
# the build keeps going past a failure (-k 0), so one run names every unit
# clang refuses.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-clang}
jobs=${JOBS:-3}
# Like `make test`, it first installs what is missing (clang-16 among it).
if [ "${CLANG_SETUP:-1}" != 0 ]; then bash "$root/scripts/setup.sh"; fi
cxx=${CLANG_CXX:-$(command -v clang++-16 || true)}
cc=${CLANG_CC:-$(command -v clang-16 || true)}
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "check-clang: clang-16 is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
echo "configuring a clang build in $out"
# shellcheck disable=SC2086
cmake -S "$root" -B "$out" -G Ninja ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=CI} \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
# The benchmarks are outside the default target (`make bench` builds them).
targets=(all)
if cmake --build "$out" --target help | grep -q '^benches:'; then targets+=(benches); fi
echo "building ${targets[*]} with $("$cxx" --version | head -n 1) ($jobs jobs)"
if ! cmake --build "$out" -j "$jobs" --target "${targets[@]}" -- -k 0; then
  echo "check-clang: the build with clang failed (see above)" >&2
  exit 1
fi
echo "check-clang: every target builds with clang"

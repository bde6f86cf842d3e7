#!/usr/bin/env bash
# Checks that every test file compiles on its own, outside the unity unit it
# shares with the other files of its test binary: a test file that names
# something only another file of its unit declares or includes fails here,
# though the ordinary build passes. CI runs it after `make test`.
#
#   scripts/check-unity-off.sh [--record|--all] [unity-build-dir]   (default build-ci)
#   scripts/check-unity-off.sh --build [build-dir]                  (default build-ci-unity-off)
#
# By default each test file of the unity build (which must be current: a
# stale one would vouch for old code) is compiled alone for its syntax
# (-fsyntax-only: every name looked up and every template instantiated, no
# code made) with its unit's own command line, its precompiled and generated
# headers. Left out are the first file of each unit and the files kept out
# of the units, which the build compiled alone, and every file whose exact
# input (the file preprocessed, the command, the compiler) is listed in
# scripts/unity-off-verified.txt as seen to compile alone: see
# scripts/unity_off_check.py. --record rewrites that list after a run that
# passed (commit it with a change that touches test files or the headers
# they include, so that CI compiles only what changed); --all compiles every
# file whatever the list says.
#
# --build builds every test binary file by file instead, in a configure
# with -DTAVRIN_UNITY_TESTS=OFF (the libraries stay in their unity units).
#
# JOBS sets the jobs (all cores unless set); CMAKE_FLAGS adds options to the
# --build configure (CI passes the build type it tests).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
mode=check
extra=()
case "${1:-}" in
  --build) mode=build; shift ;;
  --record | --all) extra+=("$1"); shift ;;
esac

if [ "$mode" = build ]; then
  out=${1:-$root/build-ci-unity-off}
  bash "$root/scripts/setup.sh"
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$out" -G Ninja ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=CI} -DTAVRIN_UNITY_TESTS=OFF \
    -DTAVRIN_BUILD_BENCH=OFF >/dev/null
  mapfile -t targets < <(cmake --build "$out" --target help | sed -n 's/^\([A-Za-z0-9_.+-]*_tests\): .*/\1/p')
  if [ "${#targets[@]}" -eq 0 ]; then
    echo "check-unity-off: no test targets found in $out" >&2
    exit 1
  fi
  echo "building ${#targets[@]} test binaries file by file in $out"
  cmake --build "$out" -j "$jobs" --target "${targets[@]}"
  echo "check-unity-off: every test binary builds without unity units"
  exit 0
fi

out=${1:-$root/build-ci}
if [ ! -f "$out/compile_commands.json" ]; then
  echo "check-unity-off: $out is not a configured build (build it first: make test BUILD=$out)" >&2
  exit 1
fi
# The generated headers and precompiled headers the files need: current
# after the build, and cheap to confirm.
cmake --build "$out" -j "$jobs" >/dev/null
echo "compiling the test files alone for their syntax ($jobs at a time)"
python3 "$root/scripts/unity_off_check.py" "$out" "$jobs" "$root/scripts/unity-off-verified.txt" "${extra[@]}"

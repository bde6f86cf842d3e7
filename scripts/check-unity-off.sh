#!/usr/bin/env bash
# Builds every test binary with its files compiled one by one
# (-DTAVRIN_UNITY_TESTS=OFF; the libraries stay in their unity units, so
# ccache gives them back from the ordinary build of the same type): a test
# file that names something only another file of its unity unit declares or
# includes fails here. CI runs it after `make test`.
#
#   scripts/check-unity-off.sh [build-dir]   (default build-ci-unity-off)
#
# JOBS sets the build's jobs (all cores unless set); CMAKE_FLAGS adds options
# (CI passes the build type it tests).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-ci-unity-off}
jobs=${JOBS:-$(nproc)}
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

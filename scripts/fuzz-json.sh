#!/usr/bin/env bash
# Fuzzes the readers of outside input with clang's libFuzzer (AddressSanitizer
# and UndefinedBehaviorSanitizer on), each for a bounded time: the JSON
# reader, the notification envelope decoder, the data view specification
# reader, the YAML subset reader of tree charts and the SVG reader of the
# icons. The targets are built from the components' own CMake libraries
# (-DTAVRIN_FUZZ=ON), so they follow the code. Fails when a target finds a
# crash, a leak, a hang or a broken invariant; the reproducer is left in the
# build directory.
#
#   scripts/fuzz-json.sh [seconds-per-target] [target...]   (default 60, all)
#
# FUZZ_BUILD sets the build directory (default build-fuzz), FUZZ_CXX the
# compiler (default clang++-16).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
[ "$#" -gt 0 ] && shift
out=${FUZZ_BUILD:-$root/build-fuzz}
cxx=${FUZZ_CXX:-$(command -v clang++-16 || command -v clang++)}
cc=${FUZZ_CC:-$(command -v clang-16 || command -v clang)}
all=(fuzz_json_reader fuzz_envelope fuzz_dataview_spec fuzz_yaml fuzz_svg)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi

echo "configuring fuzz targets in $out"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DTAVRIN_FUZZ=ON -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" --target "${targets[@]}"

# Seeds and dictionaries by input kind.
seeds() {
  case "$1" in
    fuzz_yaml) echo "$root/tools/fuzz/corpus-yaml" ;;
    fuzz_svg) echo "$root/tools/fuzz/corpus-svg" ;;
    *) echo "$root/tools/fuzz/corpus" ;;
  esac
}
dict() {
  case "$1" in
    fuzz_yaml | fuzz_svg) ;;
    *) echo "-dict=$root/tools/fuzz/json.dict" ;;
  esac
}

for target in "${targets[@]}"; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "running $target for ${secs}s"
  status=0
  (cd "$out" && "$out/tools/fuzz/$target" -max_total_time="$secs" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
     $(dict "$target") -print_final_stats=1 "$corpus" "$(seeds "$target")") || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$target failed (status $status); reproducers: $out/crash-* $out/timeout-* $out/leak-*" >&2
    exit "$status"
  fi
done
echo "fuzzing finished: no crash in ${secs}s per target"

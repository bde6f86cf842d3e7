#!/usr/bin/env bash
# Fuzzes the JSON reader and the notification envelope decoder with clang's
# libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer on), each for a
# bounded time. Fails when either target finds a crash, a leak, a hang or a
# broken invariant; the reproducer is left in the build directory.
#
#   scripts/fuzz-json.sh [seconds-per-target]    (default 60)
#
# FUZZ_BUILD sets the build directory (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
out=${FUZZ_BUILD:-$root/build-fuzz}
cxx=${FUZZ_CXX:-$(command -v clang++-16 || command -v clang++)}
mkdir -p "$out"

# clang 16 (Debian package clang-16, runtime libclang-rt-16-dev) implements
# the conditionally trivial special members libstdc++ 12 needs for
# <expected>, but still reports the older concepts level that makes
# libstdc++ hide it; raising the reported level is sound from clang 16 on.
flags=(-std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -D__cpp_concepts=202002L -Wno-builtin-macro-redefined -Wno-macro-redefined -I"$root/src")
json_srcs=("$root"/src/json/*.cpp "$root/src/base/float_text.cpp")
wire_srcs=("$root"/src/tavrin/*.cpp)

echo "building fuzz targets in $out"
"$cxx" "${flags[@]}" "$root/tools/fuzz/fuzz_json_reader.cpp" "${json_srcs[@]}" -lfmt -o "$out/fuzz_json_reader"
"$cxx" "${flags[@]}" "$root/tools/fuzz/fuzz_envelope.cpp" "${json_srcs[@]}" "${wire_srcs[@]}" -lfmt \
  -o "$out/fuzz_envelope"

status=0
for target in fuzz_json_reader fuzz_envelope; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "running $target for ${secs}s"
  (cd "$out" && "./$target" -max_total_time="$secs" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
     -dict="$root/tools/fuzz/json.dict" -print_final_stats=1 "$corpus" "$root/tools/fuzz/corpus") \
    || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$target failed (status $status); reproducers: $out/crash-* $out/timeout-* $out/leak-*" >&2
    exit "$status"
  fi
done
echo "fuzzing finished: no crash in ${secs}s per target"

#!/usr/bin/env bash
# Fuzzes the readers of outside input with clang's libFuzzer (AddressSanitizer
# and UndefinedBehaviorSanitizer on), each for a bounded time: the JSON
# reader, the notification envelope decoder, the data view specification
# reader, the YAML subset reader of tree charts, the SVG reader and
# tessellator of the icons, and every reader of outside data: the session's
# server messages, the agents' dashboard calls, the dashboard listing and
# payload, the user directory, the data service's replies, the tool
# catalogue, the user service's images, the replay corpus, markdown, the
# editor's highlighters, number formats and typed dates, cron texts, the
# grid's filter syntax, the dashboard documents on disk, the wire's pushed
# frames, the live hub's session events, the hub slot's REST replies, the
# explorer, access, agent and data store machines' replies and pushed
# frames (each machine driven by a script of steps), the inspector's fire
# pair and its payload preparation. The
# targets are built from the components' own CMake libraries
# (-DTAVRIN_FUZZ=ON), so they follow the code. Like `make test`, it first installs what is missing
# (scripts/setup.sh: the packages and the embedded fonts). Fails when a
# target finds a crash, a leak, a hang or a broken invariant; the reproducer
# is left in the build directory.
#
#   scripts/fuzz-json.sh [seconds-per-target] [target...]   (default 60, all)
#
# FUZZ_BUILD sets the build directory (default build-fuzz), FUZZ_CXX the
# compiler (default clang++-16), FUZZ_JOBS the build's jobs (default all
# cores), FUZZ_SETUP=0 skips the set-up.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-60}
[ "$#" -gt 0 ] && shift
out=${FUZZ_BUILD:-$root/build-fuzz}
all=(fuzz_json_reader fuzz_envelope fuzz_dataview_spec fuzz_yaml fuzz_svg
     fuzz_server_message fuzz_dashboard_rpc fuzz_dashboard_listing fuzz_user_directory fuzz_data_reply
     fuzz_tool_catalogue fuzz_image fuzz_replay_index fuzz_markdown fuzz_highlight fuzz_number_date
     fuzz_cron fuzz_filter fuzz_persist_files fuzz_wire_frames fuzz_hub_live
     fuzz_hub_replies fuzz_explorer_replies fuzz_access_replies fuzz_agent_replies fuzz_vask_replies
     fuzz_fire_pair fuzz_inspector_payload)
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all[@]}"); fi

if [ "${FUZZ_SETUP:-1}" != 0 ]; then bash "$root/scripts/setup.sh"; fi
cxx=${FUZZ_CXX:-$(command -v clang++-16 || command -v clang++ || true)}
cc=${FUZZ_CC:-$(command -v clang-16 || command -v clang || true)}
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz-json.sh: clang is not installed (scripts/setup.sh installs clang-16 and libclang-rt-16-dev)" >&2
  exit 1
fi
echo "configuring fuzz targets in $out"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
  -DTAVRIN_FUZZ=ON -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
# A target that does not build does not stop the others: they all run, and
# the script fails at the end naming it.
build_status=0
cmake --build "$out" -j "${FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}" -- -k 0 || build_status=$?
unbuilt=()
built=()
for target in "${targets[@]}"; do
  # After a failed build, each target is asked again on its own: one that
  # built is up to date at once.
  if [ "$build_status" -eq 0 ] || cmake --build "$out" -j "${FUZZ_JOBS:-$(nproc)}" --target "$target" >/dev/null 2>&1; then
    built+=("$target")
  else
    unbuilt+=("$target")
  fi
done
targets=("${built[@]}")

# Seeds and dictionaries by input kind.
# A target with a seed folder of its own (tools/fuzz/corpus-<name without
# "fuzz_">) starts from it; the JSON readers also start from the shared JSON
# seeds.
seeds() {
  case "$1" in
    fuzz_yaml) echo "$root/tools/fuzz/corpus-yaml" ;;
    fuzz_svg) echo "$root/tools/fuzz/corpus-svg" ;;
    fuzz_image | fuzz_markdown | fuzz_number_date | fuzz_cron | fuzz_filter)
      echo "$root/tools/fuzz/corpus-${1#fuzz_}" ;;
    fuzz_json_reader | fuzz_envelope | fuzz_dataview_spec) echo "$root/tools/fuzz/corpus" ;;
    *) echo "$root/tools/fuzz/corpus-${1#fuzz_} $root/tools/fuzz/corpus" ;;
  esac
}
dict() {
  case "$1" in
    fuzz_yaml | fuzz_svg | fuzz_image | fuzz_markdown | fuzz_number_date | fuzz_cron | fuzz_filter) ;;
    *) echo "-dict=$root/tools/fuzz/json.dict" ;;
  esac
}

for target in "${targets[@]}"; do
  corpus="$out/corpus-$target"
  mkdir -p "$corpus"
  echo "running $target for ${secs}s"
  status=0
  (cd "$out" && "$out/tools/fuzz/$target" -max_total_time="$secs" -max_len=262144 -timeout=10 -rss_limit_mb=2048 \
     $(dict "$target") -print_final_stats=1 "$corpus" $(seeds "$target")) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$target failed (status $status); reproducers: $out/crash-* $out/timeout-* $out/leak-*" >&2
    exit "$status"
  fi
done
if [ "${#unbuilt[@]}" -gt 0 ]; then
  echo "fuzzing finished: no crash in ${secs}s per target; NOT BUILT: ${unbuilt[*]}" >&2
  exit 1
fi
echo "fuzzing finished: no crash in ${secs}s per target"

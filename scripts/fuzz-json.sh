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
# pair and its payload preparation, the pushed asset frames and the store
# writes they answer, the kernel's routing of session frames (the text road
# against the read one), the dashboard machine, the data store's SQL
# subset, the text buffer's edits (against a plain-string model), the hub's
# mention scan, the clipboard text read on paste (under xvfb-run when no
# display is set), a data view tab's stored configuration, the data store's
# audit rows read as a row's history, the dashboard calls slot's decoder and
# ask queue, the session event router's lanes (the text against the
# session's reading), the stored credential file ("secret.txt") and the
# "app-path.txt" the log folder is made of. The
# targets are built from the components' own CMake libraries
# (-DTAVRIN_FUZZ=ON), so they follow the code. Like `make test`, it first installs what is missing
# (scripts/setup.sh: the packages and the embedded fonts). Fails when a
# target finds a crash, a leak, a hang or a broken invariant; the reproducer
# is left in the build directory. Each target's output goes to
# <build>/<target>.log, and a line per target gives how many inputs it
# ran; a failed target's log ends the output.
#
#   scripts/fuzz-json.sh [seconds-per-target] [target...]   (default 60, all)
#
# FUZZ_BUILD sets the build directory (default build-fuzz), FUZZ_CXX the
# compiler (default clang++-16), FUZZ_JOBS the build's jobs (default all
# cores), FUZZ_SETUP=0 skips the set-up, FUZZ_PARALLEL the number of targets
# run side by side (default 1; each takes one core). The slowest targets
# (see `slow` below) go on after their time until they have run a million
# inputs per ten minutes of it (FUZZ_MIN_RUNS sets the number instead, 0
# none).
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
     fuzz_fire_pair fuzz_inspector_payload fuzz_asset_events fuzz_kernel_routing fuzz_dashboard_machine
     fuzz_sqlish fuzz_text_buffer fuzz_hub_mention fuzz_clipboard fuzz_dvtab_config fuzz_audit_rows
     fuzz_rpc_decode fuzz_session_router fuzz_secret_file fuzz_app_path)
# The targets whose inputs cost the most (long machine scripts, files
# written per input): held to a number of inputs as well as a time.
slow=(fuzz_explorer_replies fuzz_access_replies fuzz_replay_index)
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
    fuzz_image | fuzz_markdown | fuzz_number_date | fuzz_cron | fuzz_filter | fuzz_sqlish | fuzz_text_buffer | \
    fuzz_hub_mention | fuzz_clipboard | fuzz_secret_file | fuzz_app_path)
      echo "$root/tools/fuzz/corpus-${1#fuzz_}" ;;
    fuzz_json_reader | fuzz_envelope | fuzz_dataview_spec) echo "$root/tools/fuzz/corpus" ;;
    *) echo "$root/tools/fuzz/corpus-${1#fuzz_} $root/tools/fuzz/corpus" ;;
  esac
}
dict() {
  case "$1" in
    fuzz_yaml | fuzz_svg | fuzz_image | fuzz_markdown | fuzz_number_date | fuzz_cron | fuzz_filter | fuzz_sqlish | \
    fuzz_text_buffer | fuzz_hub_mention | fuzz_clipboard | fuzz_secret_file | fuzz_app_path) ;;
    *) echo "-dict=$root/tools/fuzz/json.dict" ;;
  esac
}

is_slow() {
  local t
  for t in "${slow[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}
# The replay reader reports every capture file it skips on stderr, and the
# dashboard calls' queue every refusal: one line per input, most of the
# run's output and a good part of its time. Their own output is dropped
# (libFuzzer's and the sanitizers' reports are kept).
quiet() {
  case "$1" in
    fuzz_replay_index | fuzz_rpc_decode) echo "-close_fd_mask=2" ;;
  esac
}
# The clipboard target needs a display; without one it runs under xvfb-run.
needs_display() { [ "$1" = fuzz_clipboard ] && [ -z "${DISPLAY:-}" ]; }
executed() {
  local n
  n=$(grep -h '^stat::number_of_executed_units:' "$1" 2>/dev/null | awk '{s += $2} END {print s + 0}')
  echo "${n:-0}"
}

# Runs one target for its time (a slow one on until it has its inputs);
# leaves its status in <build>/<target>.status.
run_one() {
  local target=$1 corpus="$out/corpus-$target" log="$out/$target.log" status=0 started elapsed
  mkdir -p "$corpus"
  : >"$log"
  started=$(date +%s)
  local common=(-max_len=262144 -timeout=10 -rss_limit_mb=2048 $(dict "$target") $(quiet "$target") -print_final_stats=1)
  local run=("$out/tools/fuzz/$target")
  if needs_display "$target"; then run=(xvfb-run -a -s "-screen 0 640x480x24" "${run[@]}"); fi
  (cd "$out" && "${run[@]}" -max_total_time="$secs" "${common[@]}" "$corpus" $(seeds "$target")) >>"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && is_slow "$target"; then
    local want=${FUZZ_MIN_RUNS:-$((secs * 1000000 / 600))} done_runs
    done_runs=$(executed "$log")
    if [ "$want" -gt "$done_runs" ]; then
      (cd "$out" && "${run[@]}" -runs="$((want - done_runs))" "${common[@]}" "$corpus") >>"$log" 2>&1 || status=$?
    fi
  fi
  elapsed=$(($(date +%s) - started))
  local runs
  runs=$(executed "$log")
  if [ "$status" -eq 0 ]; then
    echo "$target: $runs inputs in ${elapsed}s ($((runs / (elapsed > 0 ? elapsed : 1)))/s), clean"
  else
    echo "$target FAILED (status $status) after $runs inputs in ${elapsed}s; log $log; reproducers: $out/crash-* $out/timeout-* $out/leak-*" >&2
  fi
  echo "$status" >"$out/$target.status"
}

parallel=${FUZZ_PARALLEL:-1}
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "running $target for ${secs}s"
  run_one "$target" &
done
wait
failed=()
for target in "${targets[@]}"; do
  if [ "$(cat "$out/$target.status" 2>/dev/null || echo 1)" != 0 ]; then failed+=("$target"); fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  for target in "${failed[@]}"; do tail -n 60 "$out/$target.log" >&2; done
  echo "fuzzing FAILED: ${failed[*]}" >&2
  exit 1
fi
if [ "${#unbuilt[@]}" -gt 0 ]; then
  echo "fuzzing finished: no crash in ${secs}s per target; NOT BUILT: ${unbuilt[*]}" >&2
  exit 1
fi
echo "fuzzing finished: no crash in ${secs}s per target"

#!/usr/bin/env bash
# Checks that every test file compiles on its own, outside the unity unit it
# shares with the other files of its test binary: a test file that names
# something only another file of its unit declares or includes fails here,
# though the ordinary build passes. CI runs it after `make test`.
#
#   scripts/check-unity-off.sh [--build] [build-dir]   (default build-ci-unity-off)
#
# By default each test file is compiled for its syntax only (-fsyntax-only:
# every name looked up and every template instantiated, no code made), with
# the command line of a configure with -DTAVRIN_UNITY_TESTS=OFF; only the
# precompiled headers and the generated headers are built. That is the same
# check as building the file alone in about half the time, with no objects or
# links. --build builds every test binary file by file instead (the
# libraries stay in their unity units, so ccache gives them back from the
# ordinary build of the same type).
#
# JOBS sets the jobs (all cores unless set); CMAKE_FLAGS adds options (CI
# passes the build type it tests).
#
# UNITY_BUILT names the unity build of the same tree and options, when one
# was just built (CI passes build-ci): the files it already compiled alone
# are left out of the syntax check, since they compiled exactly as they
# would here: the first file of every unity unit (nothing but the
# precompiled header comes before it) and every test file kept out of the
# units. The build must be current; a stale one would vouch for old code.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mode=syntax
if [ "${1:-}" = --build ]; then
  mode=build
  shift
fi
out=${1:-$root/build-ci-unity-off}
jobs=${JOBS:-$(nproc)}
bash "$root/scripts/setup.sh"
# shellcheck disable=SC2086
cmake -S "$root" -B "$out" -G Ninja ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=CI} -DTAVRIN_UNITY_TESTS=OFF \
  -DTAVRIN_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t targets < <(cmake --build "$out" --target help | sed -n 's/^\([A-Za-z0-9_.+-]*_tests\): .*/\1/p')
if [ "${#targets[@]}" -eq 0 ]; then
  echo "check-unity-off: no test targets found in $out" >&2
  exit 1
fi
if [ "$mode" = build ]; then
  echo "building ${#targets[@]} test binaries file by file in $out"
  cmake --build "$out" -j "$jobs" --target "${targets[@]}"
  echo "check-unity-off: every test binary builds without unity units"
  exit 0
fi

# What a test file's compile waits for besides its source: the generated
# headers (each target's order-only step) and the precompiled header it
# includes.
order=()
for t in "${targets[@]}"; do order+=("cmake_object_order_depends_target_$t"); done
mapfile -t pchs < <(python3 - "$out" <<'EOF'
import json, re, sys, os
out = sys.argv[1]
seen = set()
for e in json.load(open(os.path.join(out, "compile_commands.json"))):
    m = re.search(r"-include (\S+/cmake_pch\.hxx)\b", e["command"])
    if m and "_tests" in m.group(1):
        seen.add(os.path.relpath(m.group(1) + ".gch", out))
print("\n".join(sorted(seen)))
EOF
)
echo "preparing ${#targets[@]} test binaries' headers in $out"
cmake --build "$out" -j "$jobs" --target "${order[@]}" "${pchs[@]}"
echo "compiling every test file alone for its syntax ($jobs at a time)"
python3 - "$out" "$jobs" "${UNITY_BUILT:-}" <<'EOF'
import concurrent.futures, json, os, re, shlex, subprocess, sys
out, jobs, built = sys.argv[1], int(sys.argv[2]), sys.argv[3]
# Test files the unity build compiled alone already (see above).
vouched = set()
if built:
    for e in json.load(open(os.path.join(built, "compile_commands.json"))):
        m = re.search(r" -o (\S+_tests\.dir/\S+\.o) -c (\S+)$", e["command"])
        if not m:
            continue
        if "/Unity/" not in m.group(1):
            vouched.add(os.path.realpath(m.group(2)))
            continue
        with open(m.group(2)) as f:
            first = re.search(r'^#include "([^"]+)"', f.read(), re.M)
        if first:
            vouched.add(os.path.realpath(first.group(1)))
units = []
skipped = 0
for e in json.load(open(os.path.join(out, "compile_commands.json"))):
    # A test binary's own files: their objects sit in a *_tests target.
    m = re.search(r" -o (\S+_tests\.dir/\S+\.o) -c (\S+)$", e["command"])
    if not m:
        continue
    if os.path.realpath(m.group(2)) in vouched:
        skipped += 1
        continue
    command = e["command"][: m.start()] + " -fsyntax-only " + shlex.quote(m.group(2))
    units.append((e["directory"], command, os.path.relpath(m.group(2), os.path.dirname(out))))
def check(unit):
    directory, command, name = unit
    p = subprocess.run(command, shell=True, cwd=directory, capture_output=True, text=True)
    return name, p.returncode, p.stderr
failed = []
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, rc, err in pool.map(check, units):
        if rc != 0:
            failed.append(name)
            sys.stderr.write(f"check-unity-off: {name} does not compile on its own:\n{err}\n")
if not units and not skipped:
    sys.exit("check-unity-off: no test files found in compile_commands.json")
if failed:
    sys.exit(f"check-unity-off: {len(failed)} of {len(units)} test files do not compile on their own: " + ", ".join(failed))
also = f", and {skipped} more compiled alone in {built}" if skipped else ""
print(f"check-unity-off: every test file ({len(units)} checked here{also}) compiles on its own")
EOF

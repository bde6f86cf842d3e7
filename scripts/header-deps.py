#!/usr/bin/env python3
"""Header-dependency check: which headers reach too many translation units.

Reads compile_commands.json of a configured build, asks the compiler for each
translation unit's include list (-M, no compiling), and reports

  * every header included, directly or not, by more than a third of the
    translation units (our own headers and system ones alike), and
  * for each heavy library (Boost, SDL, GL, FreeType, HarfBuzz, ICU, curl),
    how many translation units pull it in.

Usage: scripts/header-deps.py [BUILD_DIR] [--share 0.33] [--jobs N]
Exit status 0; the report is for reading (a growing include graph shows up
here before it shows in the build time).
"""
import argparse
import collections
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

HEAVY = {
    "Boost": "/boost/",
    "SDL": "/SDL2/",
    "GL/epoxy": "/epoxy/",
    "FreeType": "/freetype2/",
    "HarfBuzz": "/harfbuzz/",
    "ICU": "/unicode/",
    "curl": "/curl/",
}


def deps_of(entry, root):
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-include"):
            # -include: the precompiled header set is forced into every
            # translation unit; it is not what the source itself includes.
            skip = True
            continue
        if a == "-Winvalid-pch":
            continue
        if a == entry["source"]:
            a = entry["file"]
        if a in ("-c",) or a.startswith("-MD") or a.startswith("-MF") or a.startswith("-MT") or a.startswith("-MQ"):
            continue
        out.append(a)
    out += ["-M", "-MG"]
    try:
        text = subprocess.run(out, cwd=entry["directory"], capture_output=True, text=True, check=False).stdout
    except OSError:
        return entry["file"], []
    text = text.replace("\\\n", " ")
    parts = text.split(":", 1)
    names = parts[1].split() if len(parts) == 2 else []
    headers = []
    for n in names[1:]:
        p = os.path.normpath(os.path.join(entry["directory"], n))
        headers.append(p)
    return entry["file"], headers


def unity_expanded(db):
    """One entry per source file: a unity build's entry (a generated
    unity_N_cxx.cxx that #includes several sources) becomes one entry per
    source it includes, with the same flags."""
    out = []
    for e in db:
        e = dict(e, source=e["file"])
        if "/Unity/unity_" not in e["file"]:
            out.append(e)
            continue
        try:
            with open(e["file"]) as f:
                text = f.read()
        except OSError:
            continue
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("#include"):
                out.append(dict(e, file=line.split(None, 1)[1].strip('"<>')))
    return out


def source_root(build):
    """The source tree the build was configured from (its CMakeCache), so the
    script reads another checkout's build as well; else this script's tree."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return os.path.abspath(line.split("=", 1)[1].strip())
    except OSError:
        pass
    return os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--share", type=float, default=1 / 3)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    opt = ap.parse_args()
    root = source_root(opt.build)
    db_path = os.path.join(opt.build, "compile_commands.json")
    try:
        with open(db_path) as f:
            db = json.load(f)
    except OSError:
        print(f"header-deps: no {db_path}; configure a build first", file=sys.stderr)
        return 0
    db = [e for e in unity_expanded(db) if e["file"].startswith(os.path.join(root, "src"))]
    counts = collections.Counter()
    heavy = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(opt.jobs) as pool:
        for _, headers in pool.map(lambda e: deps_of(e, root), db):
            seen_heavy = set()
            for h in set(headers):
                counts[h] += 1
                for lib, needle in HEAVY.items():
                    if needle in h:
                        seen_heavy.add(lib)
            for lib in seen_heavy:
                heavy[lib] += 1
    total = len(db)
    limit = total * opt.share
    print(f"{total} translation units under src/; headers included by more than {opt.share:.0%} of them:")
    wide = [(n, h) for h, n in counts.items() if n > limit]
    own = sorted(((n, h) for n, h in wide if h.startswith(root)), reverse=True)
    system = sorted(((n, h) for n, h in wide if not h.startswith(root)), reverse=True)
    for n, h in own:
        print(f"  {n:5d}  {os.path.relpath(h, root)}")
    if not own:
        print("  (none of our own)")
    print(f"  ... and {len(system)} system headers (standard library, fmt, gtest)")
    print("our most included headers:")
    top = sorted(((n, h) for h, n in counts.items() if h.startswith(os.path.join(root, "src"))), reverse=True)[:10]
    for n, h in top:
        print(f"  {n:5d}  {os.path.relpath(h, root)}")
    print("heavy libraries, translation units that include them:")
    for lib in HEAVY:
        print(f"  {heavy[lib]:5d}  {lib}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

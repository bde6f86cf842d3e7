#!/usr/bin/env python3
"""Checks that every test file of a unity build compiles on its own.

Usage: unity_off_check.py BUILD_DIR JOBS VERIFIED [--record] [--all]

BUILD_DIR is a unity build of the tree that was just built: its
compile_commands.json and its generated unity units are read, its
precompiled headers and generated headers are used. A test file inside a
unity unit is compiled after the files before it in the unit, so it can
name something that only they declare or include and still build. Each
such file is compiled alone for its syntax (-fsyntax-only) with its unit's
own command line (a target's flags are the same with and without unity
units), except:

  - the first file of each unit (only the precompiled header comes before
    it) and the files kept out of the units: the build compiled them alone;
  - a file whose exact input is one already seen to compile alone: the
    file preprocessed with its command (its own text and every header it
    reaches, the precompiled header's included), the command and the
    compiler's version, hashed, with the checkout's and the build folder's
    paths written as placeholders. VERIFIED lists those hashes, one line a
    file ("HASH PATH"); an input that is not listed is compiled. The same
    input compiles the same way, so a listed file needs no compile.

--record rewrites VERIFIED with the hash of every file that compiles alone
now (listed or compiled), after a run in which every file passed; --all
compiles every file but the units' first ones, whatever VERIFIED lists.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def unit_members(path):
    with open(path) as f:
        return re.findall(r'^#include "([^"]+)"', f.read(), re.M)


def main():
    out, jobs, verified_path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    record = "--record" in sys.argv[4:]
    check_all = "--all" in sys.argv[4:]
    out = os.path.realpath(out)
    src_root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

    # The folders as the commands name them and as the file system does:
    # the build folder first, since it may lie inside the checkout.
    names = []
    for folder, mark in ((sys.argv[1], "@BUILD@"), (os.path.dirname(os.path.abspath(__file__)) + "/..", "@SOURCE@")):
        for form in sorted({os.path.realpath(folder), os.path.normpath(os.path.abspath(folder))}, key=len, reverse=True):
            names.append((form, mark))

    def placeholders(text):
        for form, mark in names:
            text = text.replace(form, mark)
        return text

    entries = json.load(open(os.path.join(out, "compile_commands.json")))
    files = []  # (directory, command prefix, path)
    firsts = 0
    for e in entries:
        m = re.search(r" -o (\S+_tests\.dir/Unity/\S+\.o) -c (\S+)$", e["command"])
        if not m:
            continue
        members = unit_members(m.group(2))
        firsts += 1 if members else 0
        files += [(e["directory"], e["command"][: m.start()], os.path.realpath(p)) for p in members[1:]]
    if not files and not firsts:
        sys.exit(f"check-unity-off: no unity units of test binaries in {out}/compile_commands.json")

    versions = {}

    def compiler_version(prefix):
        compiler = shlex.split(prefix)[0]
        if compiler not in versions:
            versions[compiler] = subprocess.run([compiler, "--version"], capture_output=True, text=True).stdout
        return versions[compiler]

    def input_hash(job):
        directory, prefix, path = job
        p = subprocess.run(prefix + " -E -o /dev/stdout " + shlex.quote(path), shell=True, cwd=directory,
                           capture_output=True)
        if p.returncode != 0:
            return path, None  # compiled below; its error shows there
        h = hashlib.sha256()
        h.update(compiler_version(prefix).encode())
        h.update(placeholders(prefix).encode())
        h.update(b"\0")
        h.update(placeholders(p.stdout.decode("utf-8", "surrogateescape")).encode("utf-8", "surrogateescape"))
        return path, h.hexdigest()

    verified = set()
    if not check_all and os.path.exists(verified_path):
        with open(verified_path) as f:
            verified = {line.split()[0] for line in f if line.strip() and not line.startswith("#")}
    hashes = {}
    if not check_all or record:
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            hashes = dict(pool.map(input_hash, files))
    to_compile = [f for f in files if check_all or hashes.get(f[2]) is None or hashes[f[2]] not in verified]

    def check(job):
        directory, prefix, path = job
        p = subprocess.run(prefix + " -fsyntax-only " + shlex.quote(path), shell=True, cwd=directory,
                           capture_output=True, text=True)
        return path, p.returncode, p.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path, rc, err in pool.map(check, to_compile):
            if rc != 0:
                name = os.path.relpath(path, src_root)
                failed.append(name)
                sys.stderr.write(f"check-unity-off: {name} does not compile on its own:\n{err}\n")
    if failed:
        sys.exit(f"check-unity-off: {len(failed)} of {len(to_compile)} test files do not compile on their own: "
                 + ", ".join(failed))
    if record:
        with open(verified_path + ".tmp", "w") as f:
            f.write("# Test files seen to compile alone: the hash of each one's input (scripts/unity_off_check.py).\n")
            for path in sorted(hashes):
                f.write(f"{hashes[path]} {os.path.relpath(path, src_root)}\n")
        os.replace(verified_path + ".tmp", verified_path)
    print(f"check-unity-off: every test file compiles on its own ({len(to_compile)} compiled alone here, "
          f"{len(files) - len(to_compile)} with an input already seen to, {firsts} first in their unit)")


if __name__ == "__main__":
    main()

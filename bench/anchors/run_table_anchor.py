#!/usr/bin/env python3
"""The grid engine on the data of the Perspective side-by-side harness
(bench/table/table_driver, one process per round), medians over the rounds,
set beside Perspective 3.8.0's published figures for the same operations.

  run_table_anchor.py TABLE_DRIVER [ROUNDS] [N]

Perspective itself is not installed or run from here; its figures were
measured on this kind of machine under a load average of about 33, so the
ratios printed are indicative only: absolute times move with the load (the
printed load average says how far). With a Perspective install at hand, the
harness's own run_table_pair.py alternates both sides in one run.
Pin it like every benchmark here: taskset -c 2-7 run_table_anchor.py ...
"""
import json, os, statistics, subprocess, sys

# Perspective 3.8.0, 1,000,000 rows, medians of 5 (ms).
PERSPECTIVE = {"groupby3_ms": 6994, "pivot_ms": 15579, "filter_ms": 2459}
PERSPECTIVE_LOAD = 33

driver = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
n = sys.argv[3] if len(sys.argv) > 3 else "1000000"
runs, loads = [], []
for r in range(rounds):
    loads.append(os.getloadavg()[0])
    out = subprocess.run([driver, n], capture_output=True, text=True, check=True).stdout
    rec = json.loads(out.strip().splitlines()[-1])
    runs.append(rec)
    print("ours", r, json.dumps(rec), file=sys.stderr, flush=True)

summary = {"load1": statistics.median(loads), "perspective_load1": PERSPECTIVE_LOAD}
for key in sorted(k for k in runs[0] if k.endswith("_ms")):
    summary[key] = statistics.median(x[key] for x in runs)
for key, theirs in PERSPECTIVE.items():
    summary["ratio_" + key[:-3]] = summary[key] / theirs
print(json.dumps({"rounds": rounds, "N": int(n), "summary": summary, "runs": runs}, indent=1))

#!/usr/bin/env python3
"""The grid engine against FINOS Perspective on the same rows: one process of
each per round (table_anchor, then node table_ops.mjs, then the other way
round), medians over the rounds, the ratios ours / theirs and the load.

  run_table_pair.py TABLE_ANCHOR [ROUNDS] [N] [--perspective DIR] [--before OTHER_ANCHOR]

DIR is the scratch folder install_perspective.sh filled (or PERSPECTIVE_DIR).
Both programs warm up on the same N before their clocks (every operation
once, untimed) and time the same scope: from the rows handed over (ours
copied, Perspective's table loaded from the columns, both before the clock)
until the result is built and its row count known; each prints how it timed
("timing"), and the script prints both, then every figure with the median
and range of the 1-minute load average of the runs it came from.

Our pivot is timed in two forms against the same Perspective pivot view:
"pivot" (rows handed over as a batch, key getters on the levels) and
"pivot_rowwise" (value getters only, row by row: the form of bench/table's
table_driver), so a figure from either driver compares with this one.

Before any ratio is printed, every round's answers are checked against each
other: the row count of each result (groups at every level with the total
row, the pivot's rows and keys, the rows the filter keeps) must be equal and
the sums (x sum, y count) equal within float rounding; on a difference the
script prints it and exits 1 with no ratio. The group-by's spread is the
slowest over the fastest of our rounds; beside each round's group-by the
script prints its CPU and kernel time, its page faults, the 1-minute load
and the machine's busy and stolen CPU share over that process's run (a slow
round with the same faults and CPU time equal to its wall time, on a busier
machine, waited on memory it shared with others).

With --before, a second table_anchor (an earlier build of the engine) takes
its turn in every round too (the order of the three reversed every other
round), its answers are checked the same way, and the summary adds its
medians, its ratios to Perspective and ours to it (before_*).

Pin it like every benchmark here: taskset -c 2-7 run_table_pair.py ...
"""
import json, os, statistics, subprocess, sys

args = sys.argv[1:]
persp = os.environ.get("PERSPECTIVE_DIR")
before = None
if "--before" in args:
    at = args.index("--before")
    before = args[at + 1]
    del args[at:at + 2]
if "--perspective" in args:
    at = args.index("--perspective")
    persp = args[at + 1]
    del args[at:at + 2]
if not args:
    sys.exit(__doc__)
if not persp or not os.path.isdir(os.path.join(persp, "node_modules", "@finos", "perspective")):
    sys.exit("run_table_pair.py: no Perspective install; run install_perspective.sh and pass its folder "
             "as --perspective DIR")
anchor = args[0]
rounds = int(args[1]) if len(args) > 1 else 5
n = args[2] if len(args) > 2 else "1000000"
here = os.path.dirname(os.path.abspath(__file__))
OPS = ("groupby3", "pivot", "pivot_rowwise", "filter")
# Perspective's operation each of ours is timed against: the row-wise pivot
# (the form bench/table's table_driver builds) against the same pivot view.
THEIRS = {"groupby3": "groupby3", "pivot": "pivot", "pivot_rowwise": "pivot", "filter": "filter"}
EXACT = ("groupby3_rows", "groupby3_y_count", "pivot_rows", "pivot_keys", "pivot_y_count",
         "pivot_rowwise_rows", "pivot_rowwise_keys", "pivot_rowwise_y_count", "filter_rows")
SUMS = ("groupby3_x_sum", "pivot_x_sum", "pivot_rowwise_x_sum", "filter_x_sum")


def theirs_key(key):
    """The name of Perspective's answer or figure for one of ours."""
    for op in sorted(OPS, key=len, reverse=True):
        if key.startswith(op + "_"):
            return THEIRS[op] + key[len(op):]
    return key


def cpu_times():
    """The machine's CPU counters (/proc/stat's first line), or None."""
    try:
        with open("/proc/stat") as f:
            return [int(v) for v in f.readline().split()[1:]]
    except (OSError, ValueError):
        return None


def machine_share(before, after):
    """The machine's busy and stolen shares of its CPU time between two
    readings (every core: user .. softirq busy, steal as the hypervisor
    reports it), or an empty dict."""
    if not before or not after:
        return {}
    d = [b - a for a, b in zip(before, after)]
    total = sum(d[:8])  # user nice system idle iowait irq softirq steal
    if total <= 0:
        return {}
    return {"machine_busy": (total - d[3] - d[4]) / total, "machine_steal": d[7] / total if len(d) > 7 else 0.0}


def run(side):
    start = cpu_times()
    rec = run_once(side)
    rec.update(machine_share(start, cpu_times()))
    return rec


def run_once(side):
    if side in ("ours", "before"):
        cmd, env = [anchor if side == "ours" else before, n], None
    else:
        cmd = ["node", os.path.join(here, "table_ops.mjs"), n]
        env = dict(os.environ, PERSPECTIVE_DIR=persp)
    out = subprocess.run(cmd, capture_output=True, text=True, check=True, env=env).stdout
    return json.loads(out.strip().splitlines()[-1])


def differences(ours, theirs, partial=False):
    """What differs; with `partial` (an earlier build), the answers it does
    not give at all are left out."""
    found = []
    for key in EXACT:
        if partial and key not in ours:
            continue
        if ours.get(key) != theirs.get(theirs_key(key)):
            found.append(f"{key}: ours {ours.get(key)}, Perspective {theirs.get(theirs_key(key))}")
    for key in SUMS:
        if partial and key not in ours:
            continue
        a, b = ours.get(key), theirs.get(theirs_key(key))
        if a is None or b is None or abs(a - b) > 1e-9 * max(abs(a), abs(b), 1.0):
            found.append(f"{key}: ours {a!r}, Perspective {b!r}")
    return found


sides = ["ours", "perspective"] + (["before"] if before else [])
runs = {side: [] for side in sides}
loads = []
for r in range(rounds):
    order = sides if r % 2 == 0 else list(reversed(sides))
    for side in order:
        loads.append(os.getloadavg()[0])
        rec = run(side)
        rec["load1"] = loads[-1]
        runs[side].append(rec)
        print(side, r, json.dumps(rec), file=sys.stderr, flush=True)
    for side in [s for s in sides if s != "perspective"]:
        wrong = differences(runs[side][-1], runs["perspective"][-1], partial=side == "before")
        if wrong:
            print(f"round {r}: {side} and Perspective answer differently; no ratio printed", file=sys.stderr)
            for line in wrong:
                print("  " + line, file=sys.stderr)
            sys.exit(1)


def med(side, key):
    return statistics.median(x[key] for x in runs[side])


summary = {"load1_median": statistics.median(loads), "load1_min": min(loads), "load1_max": max(loads),
           "perspective_load_ms": med("perspective", "load_ms")}
# An earlier build may not know every operation: its missing ones are left out.
def has(side, op):
    return all(op + "_ms" in x for x in runs[side])


for op in OPS:
    for side in runs:
        name = THEIRS[op] if side == "perspective" else op
        if side == "perspective" and op != name:
            continue
        if not has(side, name):
            continue
        summary[f"{side}_{op}_ms"] = med(side, name + "_ms")
        summary[f"{side}_{op}_cpu_ms"] = med(side, name + "_cpu_ms")
    theirs = summary[f"perspective_{THEIRS[op]}_ms"]
    summary[f"ratio_{op}"] = summary[f"ours_{op}_ms"] / theirs
    if before and f"before_{op}_ms" in summary:
        summary[f"ratio_before_{op}"] = summary[f"before_{op}_ms"] / theirs
        summary[f"ratio_{op}_to_before"] = summary[f"ours_{op}_ms"] / summary[f"before_{op}_ms"]
for side in [s for s in sides if s != "perspective"]:
    each = [x["groupby3_ms"] for x in runs[side]]
    summary[f"{side}_groupby3_ms_each"] = each
    summary[f"{side}_groupby3_spread"] = max(each) / min(each)
    # Where a slow round's time went: its CPU time (below the wall time
    # when the process waited for a core), the kernel's part and the page
    # faults, beside the load the round started at.
    for field in ("cpu_ms", "sys_ms", "faults"):
        if all(f"groupby3_{field}" in x for x in runs[side]):
            summary[f"{side}_groupby3_{field}_each"] = [x[f"groupby3_{field}"] for x in runs[side]]
    summary[f"{side}_load1_each"] = [x["load1"] for x in runs[side]]
    summary[f"{side}_machine_busy_each"] = [x.get("machine_busy") for x in runs[side]]
summary["checked"] = {key: runs["ours"][0][key] for key in EXACT + SUMS}
# Every figure beside the 1-minute load average of the runs it came from.
side_load = {side: statistics.median(x["load1"] for x in runs[side]) for side in runs}
summary["load1_by_side"] = side_load
summary["figures_with_load1"] = {
    key: {"value": value, "load1": statistics.median(
        side_load[s] for s in runs if key.startswith(s + "_") or key.startswith("ratio"))}
    for key, value in summary.items() if key.endswith("_ms") or key.startswith("ratio")}
summary["timing"] = {side: runs[side][0].get("timing", "(printed no timing)") for side in runs}
for side in runs:
    print(f"timing: {side}: " + summary["timing"][side], file=sys.stderr)
for side in [s for s in sides if s != "perspective"]:
    for r, x in enumerate(runs[side]):
        print(f"{side} round {r}: groupby3 {x['groupby3_ms']:.1f} ms (cpu {x.get('groupby3_cpu_ms', 0):.1f}, "
              f"kernel {x.get('groupby3_sys_ms', 0):.1f}, faults {x.get('groupby3_faults', '-')}), "
              f"filter {x['filter_ms']:.1f} ms, load {x['load1']:.1f}, machine busy "
              f"{100 * x.get('machine_busy', 0):.0f} %, steal {100 * x.get('machine_steal', 0):.1f} %", file=sys.stderr)
    print(f"{side} groupby3 spread {summary[f'{side}_groupby3_spread']:.2f}", file=sys.stderr)
# Each figure with the 1-minute load average its runs saw (the median of
# the runs' loads, and their range).
for op in OPS:
    cells = []
    for side in runs:
        name = THEIRS[op] if side == "perspective" else op
        if f"{side}_{op}_ms" not in summary and not (side == "perspective" and f"perspective_{name}_ms" in summary):
            continue
        value = summary.get(f"{side}_{op}_ms", summary.get(f"perspective_{name}_ms"))
        lo, hi = min(x["load1"] for x in runs[side]), max(x["load1"] for x in runs[side])
        cells.append(f"{side} {value:8.1f} ms (load {side_load[side]:.1f}, {lo:.1f}-{hi:.1f})")
    print(f"{op:14s} ratio {summary[f'ratio_{op}']:.3f}  " + "  ".join(cells), file=sys.stderr)
print(json.dumps({"rounds": rounds, "N": int(n), "perspective": runs["perspective"][0].get("perspective"),
                  "summary": summary, "runs": runs}, indent=1))

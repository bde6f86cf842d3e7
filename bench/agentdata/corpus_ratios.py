#!/usr/bin/env python3
"""Per-statement ratios of the mock dialect to SQLite from one run of
bench_agentdata's corpus benchmarks.

    bench_agentdata --benchmark_filter='^(mock|sqlite)/' \
        --benchmark_format=json --benchmark_out=run.json
    corpus_ratios.py run.json [--over 1.5]

With "pair/" runs in the file (--benchmark_filter='^pair/'), reads each
statement's median ratio of alternating rounds; otherwise the medians of
the mock/ and sqlite/ repetitions. Prints the median ratio, the worst
statement, how many statements exceed 2x and each statement above --over,
with the statement's label."""
import argparse
import json
import os
import statistics


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("run")
    ap.add_argument("--over", type=float, default=1.5)
    args = ap.parse_args()
    with open(args.run) as f:
        data = json.load(f)
    pairs = [b for b in data["benchmarks"] if b["run_name"].startswith("pair/") and "ratio" in b]
    if pairs:
        # Alternating runs: each carries its own median ratio.
        ratios = sorted(((b["ratio"], b["run_name"].split("/")[1], b["mock_ms"], b["sqlite_ms"], b.get("label", ""))
                         for b in pairs), reverse=True)
        report(data, [r[:4] for r in ratios], {r[1]: r[4] for r in ratios}, args.over, "pair (alternating)")
        return
    med = {}
    label = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        side, num = b["run_name"].split("/")[0], b["run_name"].split("/")[1]
        med[(side, num)] = b["real_time"]
        if side == "mock" and b.get("label"):
            label[num] = b["label"]
    ratios = []
    for (side, num), t in med.items():
        if side != "mock" or ("sqlite", num) not in med:
            continue
        lite = med[("sqlite", num)]
        ratios.append((t / lite if lite > 0 else float("inf"), num, t, lite))
    if not ratios:
        raise SystemExit("no mock/sqlite pairs in " + args.run)
    ratios.sort(reverse=True)
    report(data, ratios, label, args.over, "mock/ and sqlite/ medians")


def report(data, ratios, label, over, kind):
    ctx = data.get("context", {})
    load = ctx.get("load_avg") or [os.getloadavg()[0]]
    print(f"{kind}: statements {len(ratios)}  load {load}")
    print(f"median {statistics.median(r[0] for r in ratios):.2f}x  worst {ratios[0][0]:.2f}x ({ratios[0][1]})"
          f"  above 2x: {sum(1 for r in ratios if r[0] > 2.0)}")
    for r, num, t, lite in ratios:
        if r <= over:
            break
        print(f"  {num} {r:5.2f}x  mock {t:8.3f} ms  sqlite {lite:8.3f} ms  {label.get(num, '')}")


if __name__ == "__main__":
    main()

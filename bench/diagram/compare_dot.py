#!/usr/bin/env python3
"""Crossings of our layered layout against Graphviz dot on the same graphs.

Builds the random layered graphs of random_graphs.hpp (same SplitMix64
stream and rules), takes our crossing counts from the benchmark's counters
(bench_diagram --benchmark_filter=BM_RandomLayered, JSON output), lays each
graph out with `dot`, and prints ours / dot's per graph and the median.

dot's count is the one it reports itself after its crossing minimisation
(`dot -v`: "mincross ...: N crossings"); a count measured on its drawing
(edge x at each rank, from the splines) is printed beside it as a check.

Usage: compare_dot.py [--bench PATH] [--sizes 100,1000,5000] [--seeds 1,2,3]
                      [--timeout SECONDS]
"""
import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys
import time

MASK = (1 << 64) - 1


class SplitMix64:
    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n


def cpp_lround(x):
    return int(math.floor(x + 0.5)) if x >= 0 else -int(math.floor(-x + 0.5))


def random_layered_graph(n, seed):
    rng = SplitMix64(seed)
    bands = max(2, cpp_lround(math.sqrt(n) / 1.5))

    def first_of(band):
        return (band * n + bands - 1) // bands

    sizes = []
    for _ in range(n):
        w = 40 + rng.below(121)
        h = 20 + rng.below(41)
        sizes.append((w, h))
    edges = []
    for i in range(n):
        band = i * bands // n
        if band == 0:
            continue
        for _ in range(1 + rng.below(2)):
            span = 1
            if rng.below(4) == 0:
                span += rng.below(3)
            span = min(span, band)
            lo, hi = first_of(band - span), first_of(band - span + 1)
            edges.append((lo + rng.below(hi - lo), i))
    return sizes, edges


def to_dot(sizes, edges):
    out = ["digraph G {", "  node [shape=box, fixedsize=true, label=\"\"];"]
    for i, (w, h) in enumerate(sizes):
        out.append("  n%d [width=%.4f, height=%.4f];" % (i, w / 72.0, h / 72.0))
    for a, b in edges:
        out.append("  n%d -> n%d;" % (a, b))
    out.append("}")
    return "\n".join(out) + "\n"


def bezier_points(ctrl, steps=16):
    pts = [ctrl[0]]
    for k in range(0, len(ctrl) - 3, 3):
        p0, p1, p2, p3 = ctrl[k:k + 4]
        for s in range(1, steps + 1):
            t = s / steps
            u = 1 - t
            pts.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                        u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return pts


def x_at(points, y):
    best = None
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if min(y0, y1) - 1e-9 <= y <= max(y0, y1) + 1e-9:
            x = x0 if y1 == y0 else x0 + (x1 - x0) * (y - y0) / (y1 - y0)
            if best is None:
                best = x
    if best is None:  # outside the spline: take the nearer end
        best = min(points, key=lambda p: abs(p[1] - y))[0]
    return best


def drawn_crossings(plain):
    """Crossings between consecutive ranks, measured on dot's drawing."""
    nodes, edges = {}, []
    for line in plain.splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "node":
            nodes[f[1]] = (float(f[2]), float(f[3]))
        elif f[0] == "edge":
            n = int(f[3])
            ctrl = [(float(f[4 + 2 * i]), float(f[5 + 2 * i])) for i in range(n)]
            edges.append((f[1], f[2], ctrl))
    ys = sorted({round(y, 4) for _, y in nodes.values()}, reverse=True)
    rank_of_y = {y: r for r, y in enumerate(ys)}
    rank = {name: rank_of_y[round(y, 4)] for name, (_, y) in nodes.items()}
    gaps = {}
    for tail, head, ctrl in edges:
        rt, rh = rank[tail], rank[head]
        if rt > rh:
            tail, head, rt, rh = head, tail, rh, rt
        pts = bezier_points(ctrl)
        xs = [nodes[tail][0]] + [x_at(pts, ys[r]) for r in range(rt + 1, rh)] + [nodes[head][0]]
        for r in range(rt, rh):
            gaps.setdefault(r, []).append((xs[r - rt], xs[r - rt + 1]))
    total = 0
    eps = 1e-6
    for segs in gaps.values():
        for i in range(len(segs)):
            a1, b1 = segs[i]
            for j in range(i + 1, len(segs)):
                a2, b2 = segs[j]
                if (a1 < a2 - eps and b2 < b1 - eps) or (a2 < a1 - eps and b1 < b2 - eps):
                    total += 1
    return total


def our_counts(bench, sizes, seeds):
    names = "|".join("BM_RandomLayered/%d/%d$" % (n, s) for n in sizes for s in seeds)
    result = subprocess.run([bench, "--benchmark_filter=" + names, "--benchmark_format=json",
                             "--benchmark_min_time=0.01"], capture_output=True, text=True, check=True)
    counts = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        _, n, s = b["name"].split("/")[:3]
        counts[(int(n), int(s))] = (int(b["crossings"]), b["real_time"], b["time_unit"], int(b["edges"]))
    return counts


def find_bench():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    for entry in sorted(os.listdir(root)):
        path = os.path.join(root, entry, "bench", "diagram", "bench_diagram")
        if entry.startswith("build") and os.access(path, os.X_OK):
            return path
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=None)
    ap.add_argument("--sizes", default="100,1000,5000")
    ap.add_argument("--seeds", default="1,2,3")
    ap.add_argument("--timeout", type=float, default=1800)
    args = ap.parse_args()
    bench = args.bench or find_bench()
    if not bench:
        sys.exit("no bench_diagram found; pass --bench")
    sizes = [int(x) for x in args.sizes.split(",")]
    seeds = [int(x) for x in args.seeds.split(",")]
    ours = our_counts(bench, sizes, seeds)

    ratios = []
    print("%6s %4s %10s %10s %12s %8s %10s %10s" %
          ("nodes", "seed", "ours", "dot", "dot(drawn)", "ratio", "our time", "dot time"))
    for n in sizes:
        for s in seeds:
            node_sizes, edges = random_layered_graph(n, s)
            our, t, unit, our_edges = ours[(n, s)]
            if our_edges != len(edges):
                sys.exit("graph %d/%d differs from the benchmark's (%d edges here, %d there)"
                         % (n, s, len(edges), our_edges))
            start = time.monotonic()
            try:
                run = subprocess.run(["dot", "-v", "-Tplain"], input=to_dot(node_sizes, edges),
                                     capture_output=True, text=True, timeout=args.timeout, check=True)
            except subprocess.TimeoutExpired:
                print("%6d %4d  dot timed out" % (n, s))
                continue
            dot_time = time.monotonic() - start
            reported = [int(m) for m in re.findall(r"mincross[^:\n]*: (\d+) crossings", run.stderr)]
            dot_count = sum(reported)
            drawn = drawn_crossings(run.stdout)
            ratio = our / dot_count if dot_count else float("inf") if our else 1.0
            ratios.append(ratio)
            print("%6d %4d %10d %10d %12d %8.3f %7.2f %s %8.2f s" % (n, s, our, dot_count, drawn, ratio, t, unit, dot_time))
    if ratios:
        print("median ours/dot: %.3f" % statistics.median(ratios))


if __name__ == "__main__":
    main()

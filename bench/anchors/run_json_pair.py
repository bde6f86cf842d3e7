#!/usr/bin/env python3
"""The JSON layer against Node's JSON.parse on the 10 MB history page:
alternates one process of each per round (json_anchor, then node, then the
other way round), medians over the rounds, the ratios and the load. When
json_anchor has simdjson, the document is also given as a ratio to
simdjson's DOM parse, and the spans as a ratio to simdjson's On-Demand API
doing the spans' work (every event's span kept, every value visited and
validated), both measured in the same process, run next to each other
(median of the rounds' ratios).

Before any ratio, every round's answers are checked: both sides must report
the same page bytes and event count, and json_anchor must have found
simdjson's DOM and On-Demand event counts equal to ours and every On-Demand
event span equal to ours (else the difference is printed and the script
exits 1 with no ratio). The document is timed against Node in two named
scopes, like for like: parse only (neither side frees inside the clock;
Node's earlier garbage is collected before its clock) and parse and free
(ours destroyed inside the clock against Node's parse plus a full
collection of its own garbage). Every figure carries the 1-minute load
average of the runs it came from.

  run_json_pair.py JSON_ANCHOR [ROUNDS] [--before OTHER_ANCHOR]

With --before, a second json_anchor (an earlier build of the layer) takes
its turn in every round as well, so a change is measured against its
predecessor and against Node in one run; its figures are reported as
before_*.

Pin it like every benchmark here: taskset -c 2-7 run_json_pair.py ...
"""
import json, os, statistics, subprocess, sys, tempfile

args = sys.argv[1:]
before = None
if "--before" in args:
    at = args.index("--before")
    before = args[at + 1]
    del args[at:at + 2]
anchor = args[0]
rounds = int(args[1]) if len(args) > 1 else 5
here = os.path.dirname(os.path.abspath(__file__))
sides = ["ours", "node"] + (["before"] if before else [])
runs = {side: [] for side in sides}
loads = []
with tempfile.TemporaryDirectory() as tmp:
    page = os.path.join(tmp, "page.json")
    subprocess.run([anchor, "--write", page], check=True)
    for r in range(rounds):
        for side in sides if r % 2 == 0 else list(reversed(sides)):
            loads.append(os.getloadavg()[0])
            if side == "node":
                cmd = ["node", "--expose-gc", os.path.join(here, "json_parse.mjs"), page]
            else:
                cmd = [anchor if side == "ours" else before]
            done = subprocess.run(cmd, capture_output=True, text=True)
            if done.returncode != 0:
                print(f"round {r}: {side} failed (exit {done.returncode}); no ratio printed", file=sys.stderr)
                print(done.stderr.strip() or done.stdout.strip(), file=sys.stderr)
                sys.exit(1)
            rec = json.loads(done.stdout.strip().splitlines()[-1])
            rec["load1"] = loads[-1]
            runs[side].append(rec)
            print(side, r, json.dumps(rec), file=sys.stderr, flush=True)
        # Both sides must have read the same page to the same answer
        # before any ratio means anything.
        for side in [s for s in sides if s != "node"]:
            a, b = runs[side][-1], runs["node"][-1]
            wrong = [f"{k}: {side} {a.get(k)!r}, Node {b.get(k)!r}" for k in ("bytes", "events")
                     if a.get(k) != b.get(k)]
            if a.get("failed"):
                wrong.append(f"{side}: {a['failed']}")
            # simdjson's answers, checked by json_anchor against ours (an
            # earlier anchor without the check reports none).
            seen = a.get("checked", {})
            for k in ("simdjson_events", "ondemand_events"):
                if k in seen and seen[k] != a.get("events"):
                    wrong.append(f"{side}: {k} {seen[k]!r}, ours {a.get('events')!r}")
            if seen.get("spans_equal") is False:
                wrong.append(f"{side}: On-Demand's event spans differ from ours")
            if wrong:
                print(f"round {r}: {side} and Node answer differently; no ratio printed", file=sys.stderr)
                for line in wrong:
                    print("  " + line, file=sys.stderr)
                sys.exit(1)

def med(side, key):
    vals = [x[key] for x in runs[side] if key in x]
    return statistics.median(vals) if vals else None

def load_of(side):
    return statistics.median(x["load1"] for x in runs[side])


def figure(value, *on):
    # Every figure with the 1-minute load average of the runs it came from.
    return {"value": value, "load1": statistics.median(load_of(s) for s in on)}


node = med("node", "document_ms")
node_gc = med("node", "document_gc_ms")
summary = {"load1": statistics.median(loads), "load1_min": min(loads), "load1_max": max(loads),
           "checked": {k: runs["ours"][0][k] for k in ("bytes", "events")},
           "node_document_ms": figure(node, "node"), "node_document_gc_ms": figure(node_gc, "node")}
times = ("document_ms", "document_free_ms", "spans_ms", "spans_gb_per_s", "simdjson_ms", "ondemand_ms")
for key in times:
    summary[key] = med("ours", key)
summary["checked"].update(runs["ours"][0].get("checked", {}))
# Like for like, both scopes named: "parse only" leaves the result unfreed
# on both sides (ours freed after the clock, Node's earlier garbage
# collected before it and its own left); "parse and free" frees it inside
# the clock on both sides (ours destroyed, Node's dropped and collected).
summary["scopes"] = {
    "ratio_document_to_node": "parse only: json::parse vs JSON.parse, neither side frees inside the clock",
    "ratio_document_free_to_node_gc": "parse and free: json::parse and its destruction vs JSON.parse plus "
                                      "a full collection of its own garbage, both inside the clock"}
summary["ratio_document_to_node"] = figure(summary["document_ms"] / node, "ours", "node")
summary["ratio_document_free_to_node_gc"] = figure(summary["document_free_ms"] / node_gc, "ours", "node")
for key in times:
    if summary[key] is not None:
        summary[key] = figure(summary[key], "ours")
if summary["simdjson_ms"]:
    summary["ratio_simdjson_to_node"] = figure(summary["simdjson_ms"]["value"] / node, "ours", "node")
    # Against simdjson in the same process: json_anchor's own ratios of
    # runs made next to each other, then the median over the processes.
    summary["scopes"]["ratio_document_to_simdjson"] = ("json::parse (freed after the clock) vs simdjson's DOM "
                                                       "parse with its parser reused")
    summary["scopes"]["ratio_spans_to_ondemand"] = ("tavrin::read_page vs simdjson's On-Demand walk: every "
                                                    "event's span kept, every value visited and validated")
    for key in ("ratio_document_to_simdjson", "ratio_document_free_to_simdjson", "ratio_spans_to_simdjson",
                "ratio_spans_to_ondemand"):
        value = med("ours", key)
        if value is None and key in ("ratio_document_to_simdjson", "ratio_spans_to_simdjson"):
            # An anchor from before the in-process ratios.
            of = key[len("ratio_"):-len("_to_simdjson")] + "_ms"
            value = statistics.median(x[of] / x["simdjson_ms"] for x in runs["ours"] if x.get("simdjson_ms"))
        if value is not None:
            summary[key] = figure(value, "ours")
if before:
    b = {key: med("before", key) for key in ("document_ms", "document_free_ms", "spans_ms", "simdjson_ms")}
    for key, value in b.items():
        if value is not None:
            summary["before_" + key] = figure(value, "before")
    summary["ratio_before_document_to_node"] = figure(b["document_ms"] / node, "before", "node")
    summary["ratio_before_document_free_to_node_gc"] = figure(b["document_free_ms"] / node_gc, "before", "node")
    summary["ratio_document_to_before"] = figure(summary["document_ms"]["value"] / b["document_ms"], "ours", "before")
    summary["ratio_spans_to_before"] = figure(summary["spans_ms"]["value"] / b["spans_ms"], "ours", "before")
    for key in ("document_ms", "spans_ms"):
        ratio_key = "ratio_" + key[:-3] + "_to_simdjson"
        ratios = [x.get(ratio_key, x[key] / x["simdjson_ms"]) for x in runs["before"] if x.get("simdjson_ms")]
        if ratios:
            summary["ratio_before_" + key[:-3] + "_to_simdjson"] = figure(statistics.median(ratios), "before")
    ratios = [x["ratio_spans_to_ondemand"] for x in runs["before"] if "ratio_spans_to_ondemand" in x]
    if ratios:
        summary["ratio_before_spans_to_ondemand"] = figure(statistics.median(ratios), "before")
print(json.dumps({"rounds": rounds, "summary": summary, "runs": runs}, indent=1))

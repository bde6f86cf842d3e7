#!/usr/bin/env python3
"""The JSON layer against Node's JSON.parse on the 10 MB history page:
alternates one process of each per round (json_anchor, then node, then the
other way round), medians over the rounds, the ratios and the load. When
json_anchor has simdjson, the document and the spans are also given as
ratios to simdjson's DOM parse in the same process (median of the rounds).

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
                cmd = ["node", os.path.join(here, "json_parse.mjs"), page]
            else:
                cmd = [anchor if side == "ours" else before]
            out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
            rec = json.loads(out.strip().splitlines()[-1])
            runs[side].append(rec)
            print(side, r, json.dumps(rec), file=sys.stderr, flush=True)

def med(side, key):
    vals = [x[key] for x in runs[side] if key in x]
    return statistics.median(vals) if vals else None

node = med("node", "document_ms")
summary = {"load1": statistics.median(loads), "node_document_ms": node}
for key in ("document_ms", "document_free_ms", "spans_ms", "spans_gb_per_s", "simdjson_ms"):
    summary[key] = med("ours", key)
summary["ratio_document_to_node"] = summary["document_ms"] / node
summary["ratio_document_free_to_node"] = summary["document_free_ms"] / node
if summary["simdjson_ms"]:
    summary["ratio_simdjson_to_node"] = summary["simdjson_ms"] / node
    # Against simdjson's DOM parse of the same bytes in the same process,
    # round by round, then the median: the two figures share each round's
    # conditions.
    for key in ("document_ms", "spans_ms"):
        ratios = [x[key] / x["simdjson_ms"] for x in runs["ours"] if x.get("simdjson_ms")]
        summary["ratio_" + key[:-3] + "_to_simdjson"] = statistics.median(ratios)
if before:
    for key in ("document_ms", "document_free_ms", "spans_ms", "simdjson_ms"):
        summary["before_" + key] = med("before", key)
    summary["ratio_before_document_to_node"] = summary["before_document_ms"] / node
    summary["ratio_document_to_before"] = summary["document_ms"] / summary["before_document_ms"]
    summary["ratio_spans_to_before"] = summary["spans_ms"] / summary["before_spans_ms"]
    for key in ("document_ms", "spans_ms"):
        ratios = [x[key] / x["simdjson_ms"] for x in runs["before"] if x.get("simdjson_ms")]
        if ratios:
            summary["ratio_before_" + key[:-3] + "_to_simdjson"] = statistics.median(ratios)
print(json.dumps({"rounds": rounds, "summary": summary, "runs": runs}, indent=1))

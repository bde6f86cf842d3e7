#!/usr/bin/env python3
"""The JSON layer against Node's JSON.parse on the 10 MB history page:
alternates one process of each per round (json_anchor, then node, then the
other way round), medians over the rounds, the ratios and the load.

  run_json_pair.py JSON_ANCHOR [ROUNDS]

Pin it like every benchmark here: taskset -c 2-7 run_json_pair.py ...
"""
import json, os, statistics, subprocess, sys, tempfile

anchor = sys.argv[1]
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
here = os.path.dirname(os.path.abspath(__file__))
runs = {"ours": [], "node": []}
loads = []
with tempfile.TemporaryDirectory() as tmp:
    page = os.path.join(tmp, "page.json")
    subprocess.run([anchor, "--write", page], check=True)
    for r in range(rounds):
        for side in ("ours", "node") if r % 2 == 0 else ("node", "ours"):
            loads.append(os.getloadavg()[0])
            cmd = [anchor] if side == "ours" else ["node", os.path.join(here, "json_parse.mjs"), page]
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
print(json.dumps({"rounds": rounds, "summary": summary, "runs": runs}, indent=1))

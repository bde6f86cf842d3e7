// Node's side of the JSON comparison: JSON.parse on the page json_anchor
// wrote (read as a string first, outside the clock). Run with
// --expose-gc: before every timed run the earlier runs' garbage is
// collected outside the clock, so no parse pays for another's. Two scopes,
// each the median of 5 timed runs after one warm-up run; one JSON line.
//   document_ms     the parse alone (its own garbage left, as the document
//                   is left unfreed in json_anchor's "document")
//   document_gc_ms  the parse, the document dropped and a full collection,
//                   all inside the clock (against json_anchor's
//                   "document_free")
// The answer (bytes and events) is printed for the pair script's check.
//   node --expose-gc json_parse.mjs PAGE_FILE
import { readFileSync } from "node:fs";

if (typeof globalThis.gc !== "function") throw new Error("run with node --expose-gc");
const text = readFileSync(process.argv[2], "utf8");
let events = -1;
const run = (collect) => {
  globalThis.gc();
  const t0 = performance.now();
  let doc = JSON.parse(text);
  if (!doc || !Array.isArray(doc.events)) throw new Error("unexpected page");
  events = doc.events.length;
  if (collect) {
    doc = null;
    globalThis.gc();
  }
  return performance.now() - t0;
};
const median = (collect) => {
  run(collect);
  const times = [];
  for (let i = 0; i < 5; i++) times.push(run(collect));
  times.sort((a, b) => a - b);
  return times[2];
};
const document_ms = median(false);
const document_gc_ms = median(true);
console.log(JSON.stringify({ bytes: Buffer.byteLength(text), events, document_ms, document_gc_ms }));

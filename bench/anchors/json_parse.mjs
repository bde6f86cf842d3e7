// Node's side of the JSON comparison: JSON.parse on the page json_anchor
// wrote (read as a string first, outside the clock). Median of 5 timed
// runs after one warm-up run; one JSON line.
//   node json_parse.mjs PAGE_FILE
import { readFileSync } from "node:fs";

const text = readFileSync(process.argv[2], "utf8");
const run = () => {
  const t0 = performance.now();
  const doc = JSON.parse(text);
  const ms = performance.now() - t0;
  if (!doc || !Array.isArray(doc.events)) throw new Error("unexpected page");
  return ms;
};
run();
const times = [];
for (let i = 0; i < 5; i++) times.push(run());
times.sort((a, b) => a - b);
console.log(JSON.stringify({ bytes: Buffer.byteLength(text), document_ms: times[2] }));

// Perspective's side of the grid engine's comparison (run_table_pair.py
// alternates it with table_anchor). The rows are table_anchor's: N rows,
// a: "A" + i % 20, b: "B" + 0..49, c: "C" + 0..99 (LCG draws), x float in
// [0, 1000), y integer in [0, 100). Each operation is a view over one table
// made from the columns before the clocks (load_ms reports that load),
// timed from creating the view until its row count is read (the total row
// the check needs is read after the clock):
//   groupby3  group_by a, b, c; x sum, y count
//   pivot     group_by a, b; split_by c; x sum, y count
//   filter    the rows whose x, shown with two decimals, starts with 5..9
//             (table_anchor's filter "^5|^6|^7|^8|^9"): x rounded to two
//             decimals in [5, 10), [50, 100) or [500, 1000)
// A warm-up of each operation on a table of the same N runs first, so the
// timed runs do not pay for compiling the engine's code. Sums for the check
// are read after the clocks stop. One JSON line, with "timing" saying how
// it was timed.
//   PERSPECTIVE_DIR=... node table_ops.mjs [N]
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import path from "node:path";
import { readFileSync } from "node:fs";

const dir = process.env.PERSPECTIVE_DIR;
if (!dir) throw new Error("PERSPECTIVE_DIR is not set (install_perspective.sh prints it)");
const entry = createRequire(path.join(dir, "package.json")).resolve("@finos/perspective");
const perspective = (await import(pathToFileURL(entry).href)).default;
const version = JSON.parse(
  readFileSync(path.join(path.dirname(entry), "..", "..", "package.json"), "utf8"),
).version;

const rows = (n) => {
  let s = 12345;
  const rnd = () => {
    s = (s * 1103515245 + 12345) & 0x7fffffff;
    return s / 2147483647;
  };
  const cols = { a: new Array(n), b: new Array(n), c: new Array(n), x: new Float64Array(n), y: new Array(n) };
  for (let i = 0; i < n; i++) {
    cols.a[i] = "A" + (i % 20);
    cols.b[i] = "B" + Math.floor(rnd() * 50);
    cols.c[i] = "C" + Math.floor(rnd() * 100);
    cols.x[i] = rnd() * 1000;
    cols.y[i] = Math.floor(rnd() * 100);
  }
  cols.x = Array.from(cols.x);
  return cols;
};

const KEEP =
  '("x" >= 4.995 and "x" < 9.995) or ("x" >= 49.995 and "x" < 99.995) or "x" >= 499.995';
const OPS = {
  groupby3: { group_by: ["a", "b", "c"], columns: ["x", "y"], aggregates: { x: "sum", y: "count" } },
  pivot: { group_by: ["a", "b"], split_by: ["c"], columns: ["x", "y"], aggregates: { x: "sum", y: "count" } },
  filter: { expressions: { keep: KEEP }, columns: ["x", "a", "b", "c", "y"], filter: [["keep", "==", true]] },
};

const cpuMs = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};

// Times creating the view until its row count is known, the scope
// table_anchor times (its result built and its rows counted); the first
// row, which the check reads, is read after the clock stops.
const timed = async (tbl, config) => {
  const w0 = performance.now(), c0 = cpuMs();
  const view = await tbl.view(config);
  const count = await view.num_rows();
  const ms = performance.now() - w0, cpu_ms = cpuMs() - c0;
  const first = await view.to_columns({ start_row: 0, end_row: 1 });
  return { view, count, first, ms, cpu_ms };
};

// The table is made from the columns themselves (perspective.table(data)),
// as an independent driver over the same rows makes it, not from a schema
// followed by an update.
const load = async (n) => {
  const data = rows(n);
  const w0 = performance.now();
  const tbl = await perspective.table(data);
  await tbl.size();
  return { tbl, ms: performance.now() - w0 };
};

const n = Number(process.argv[2] || 1000000);
{
  // The warm-up runs every operation once on a table of the same N, so the
  // timed runs pay neither for compiling the engine's code nor for growing
  // its buffers to this size the first time.
  const warm = await load(n);
  for (const config of Object.values(OPS)) await (await timed(warm.tbl, config)).view.delete();
  await warm.tbl.delete();
}
const { tbl, ms: loadMs } = await load(n);
const out = {
  N: n,
  perspective: version,
  load_ms: loadMs,
  timing:
    "perspective.table(columns) before the clock; warm-up of every operation on a table of the same N; " +
    "clock from tbl.view(config) until view.num_rows(); first row read after the clock",
};
for (const [name, config] of Object.entries(OPS)) {
  const r = await timed(tbl, config);
  out[name + "_ms"] = r.ms;
  out[name + "_cpu_ms"] = r.cpu_ms;
  out[name + "_rows"] = r.count;
  if (name === "filter") {
    const xs = (await r.view.to_columns({ columns: ["x"] })).x;
    out.filter_x_sum = xs.reduce((acc, v) => acc + v, 0);
  } else {
    let x = 0, y = 0, keys = 0;
    for (const [col, vals] of Object.entries(r.first)) {
      if (col === "x" || col.endsWith("|x")) { x += vals[0]; keys += 1; }
      if (col === "y" || col.endsWith("|y")) y += vals[0];
    }
    out[name + "_x_sum"] = x;
    out[name + "_y_count"] = y;
    if (name === "pivot") out.pivot_keys = keys;
  }
  await r.view.delete();
}
await tbl.delete();
console.log(JSON.stringify(out));
process.exit(0);

// Our side of the grid engine's comparison with Perspective
// (run_table_pair.py alternates this program with table_ops.mjs). The rows
// are bench/table's harness rows (the same LCG as table_ops.mjs), and each
// operation is the one table_ops.mjs times:
//   groupby3  Tree with levels a, b, c; x Sum, y Count, key getters, the rows
//             handed over by value (the copy made before the clock starts)
//   pivot     PivotTree: levels a, b (with key getters); pivot field c;
//             x Sum, y Count; the rows handed over by value as for groupby3
//             (PivotTree::insert_rows)
//   pivot_rowwise  the same pivot with value getters only, each row copied
//             in by PivotTree::insert_row (bench/table's table_driver builds
//             its pivot so), timed against the same Perspective pivot
//   filter    filter::apply on a flat tree of the rows (built outside the
//             clock), global filter "^5|^6|^7|^8|^9" on x shown with two
//             decimals
// As table_ops.mjs warms up on a table of the same N, every operation first
// runs once untimed on the same rows (so the timed run finds the allocator's
// memory grown, as Perspective's finds its heap), then once timed. Besides
// the times (wall and CPU, getrusage over all threads, with the kernel's
// part and the page faults) it prints what the driver checks against
// Perspective's answer: each result's row count and its sums, so a ratio is
// only printed for equal work, and "timing", how it timed.
//   table_anchor [N [OPS [REPEATS]]]  one JSON line; OPS a comma list of the
//                           above (all by default), to profile one alone;
//                           REPEATS timed runs of each (default 1; the
//                           figures are the last run's, with every run's
//                           time and page faults in OP_each_ms and
//                           OP_each_faults), for a profiler
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness_rows.hpp"
#include "table/filter.hpp"
#include "table/filter_apply.hpp"
#include "table/header.hpp"
#include "table/pivot.hpp"
#include "table/tree.hpp"

namespace {

using Row = bench_table::HarnessRow;

using bench_table::col_a;
using bench_table::col_b;
using bench_table::col_c;
using bench_table::col_x;
using bench_table::col_y;

rusage usage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u;
}

double cpu_ms(const rusage& u) {
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double system_ms(const rusage& u) { return u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3; }

// Wall and CPU time, and the kernel's share of the CPU time with the page
// faults taken meanwhile (first touches of fresh memory show there).
struct Clock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  rusage start = usage();
};

std::string num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Every timed run's wall time and page faults in run order, for the
// per-run lists printed with REPEATS > 1 (a slow run's faults beside it).
struct Run {
  std::string name;
  double wall;
  long faults;
};
std::vector<Run>& run_log() {
  static std::vector<Run> log;
  return log;
}

// The JSON text of one figure's fields.
struct Figures {
  std::string text;
  void time(const char* name, const Clock& c) {
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c.wall).count();
    const rusage now = usage();
    run_log().push_back(
        Run{name, wall, now.ru_minflt + now.ru_majflt - c.start.ru_minflt - c.start.ru_majflt});
    const std::string key = ",\"" + std::string(name);
    text = key + "_ms\":" + num(wall) + key + "_cpu_ms\":" + num(cpu_ms(now) - cpu_ms(c.start)) + key +
           "_sys_ms\":" + num(system_ms(now) - system_ms(c.start)) + key +
           "_faults\":" + std::to_string(now.ru_minflt + now.ru_majflt - c.start.ru_minflt - c.start.ru_majflt);
  }
};

// Each operation builds its result from `rows` inside the clock and returns
// its figures with the answers the driver checks (JSON fields, each after
// a comma).
std::string groupby3(const std::vector<Row>& rows) {
  std::vector<Row> handed = rows;
  Figures f;
  Clock c;
  table::Tree<Row> t;
  t.level_columns = {col_a(), col_b(), col_c()};
  t.value_columns = {col_x(), col_y()};
  bench_table::harness_key_getters(t);
  t.insert_rows(std::move(handed));
  t.refresh_aggregates();
  f.time("groupby3", c);
  std::uint64_t groups = 0;
  for (std::size_t i = 0; i < t.node_count(); ++i) groups += t.is_group(i) ? 1 : 0;
  const auto& agg = t.aggregates(0);
  // Perspective's view lists the total row and every group at every level.
  return f.text + ",\"groupby3_rows\":" + std::to_string(groups) + ",\"groupby3_x_sum\":" + num(agg[0].number()) +
         ",\"groupby3_y_count\":" + num(agg[1].number());
}

std::string pivot_answers(const char* name, const table::PivotTree<Row>& p) {
  std::uint64_t groups = 0;
  for (std::size_t i = 0; i < p.tree.node_count(); ++i) groups += p.tree.is_group(i) ? 1 : 0;
  double x_sum = 0, y_count = 0;
  for (std::size_t k = 0; k < p.pivot_keys.size(); ++k) {
    x_sum += p.cell(0, k, 0).number();
    y_count += p.cell(0, k, 1).number();
  }
  const std::string key = ",\"" + std::string(name);
  return key + "_rows\":" + std::to_string(groups) + key + "_keys\":" + std::to_string(p.pivot_keys.size()) + key +
         "_x_sum\":" + num(x_sum) + key + "_y_count\":" + num(y_count);
}

std::string pivot(const std::vector<Row>& rows) {
  std::vector<Row> handed = rows;
  Figures f;
  Clock c;
  table::PivotTree<Row> p;
  p.tree.level_columns = {col_a(), col_b()};
  p.tree.level_columns[0].key_of = [](const Row& r) { return table::GroupKey::View::of_text(r.a); };
  p.tree.level_columns[1].key_of = [](const Row& r) { return table::GroupKey::View::of_text(r.b); };
  p.pivot_fields = {col_c()};
  p.value_fields = {col_x(), col_y()};
  p.insert_rows(std::move(handed));
  p.refresh_aggregates();
  f.time("pivot", c);
  return f.text + pivot_answers("pivot", p);
}

std::string pivot_rowwise(const std::vector<Row>& rows) {
  Figures f;
  Clock c;
  table::PivotTree<Row> p;
  p.tree.level_columns = {col_a(), col_b()};
  p.pivot_fields = {col_c()};
  p.value_fields = {col_x(), col_y()};
  for (const Row& r : rows) p.insert_row(r);
  p.refresh_aggregates();
  f.time("pivot_rowwise", c);
  return f.text + pivot_answers("pivot_rowwise", p);
}

std::string filter(const std::vector<Row>& rows) {
  table::Tree<Row> t;
  t.value_columns = {col_x(), col_a(), col_b(), col_c(), col_y()};
  for (const Row& r : rows) t.insert_row(r);
  t.refresh_aggregates();
  Figures f;
  Clock c;
  table::FilterSet set;
  set.text = "^5|^6|^7|^8|^9";
  auto compiled = table::filter::compile(set, table::flat_header(t));
  table::filter::apply(t, compiled);
  std::vector<table::NodeId> kept;
  t.rows_under(0, kept);
  f.time("filter", c);
  double x_sum = 0;
  for (table::NodeId id : kept) x_sum += t.row(id).x;
  return f.text + ",\"filter_rows\":" + std::to_string(kept.size()) + ",\"filter_x_sum\":" + num(x_sum);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
  const std::string ops = argc > 2 ? "," + std::string(argv[2]) + "," : ",groupby3,pivot,pivot_rowwise,filter,";
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  const std::vector<Row> rows = bench_table::make_harness_rows(n);
  struct Op {
    const char* name;
    std::string (*run)(const std::vector<Row>&);
  };
  const Op all[] = {{"groupby3", groupby3}, {"pivot", pivot}, {"pivot_rowwise", pivot_rowwise}, {"filter", filter}};
  std::vector<const Op*> wanted;
  for (const Op& op : all)
    if (ops.find("," + std::string(op.name) + ",") != std::string::npos) wanted.push_back(&op);
  // The warm-up: every operation once on the same rows, its result dropped.
  for (const Op* op : wanted) op->run(rows);
  run_log().clear();
  std::string out = "{\"N\":" + std::to_string(n);
  for (const Op* op : wanted) {
    std::string figures;
    for (int r = 0; r < repeats; ++r) figures = op->run(rows);
    out += figures;
    if (repeats > 1) {
      std::string ms, faults;
      for (const Run& run : run_log()) {
        if (run.name != op->name) continue;
        ms += (ms.empty() ? "" : ",") + num(run.wall);
        faults += (faults.empty() ? "" : ",") + std::to_string(run.faults);
      }
      out += ",\"" + std::string(op->name) + "_each_ms\":[" + ms + "],\"" + op->name + "_each_faults\":[" + faults + "]";
    }
  }
  out += ",\"timing\":\"rows copied before the clock (the filter's flat tree built before it); warm-up of every "
         "operation on the same N; clock from handing over the rows until the result is built (aggregates "
         "refreshed, the filter's kept rows listed); answers read after the clock\"}";
  std::puts(out.c_str());
  return 0;
}

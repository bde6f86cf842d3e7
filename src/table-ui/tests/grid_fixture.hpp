#pragma once
// Shared grid fixtures: a small three-level tree (region / desk / trade) and
// a recording painter for `Table::draw`.
#include <memory>
#include <string>
#include <vector>

#include "table-ui/grid.hpp"
#include "table/tests/fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace table::grid_testing {

using table::testing::F;
using table::testing::I;
using table::testing::key;
using table::testing::Row;
using table::testing::T;

// Levels Region, Desk; values Name (text), Qty (Int, Sum), Price (Float).
// Regions "EU" and "US", desks "A" and "B" under each, `per_desk` trades
// per desk: 2 + 4 + 4 x per_desk nodes below the root.
inline std::unique_ptr<Tree<Row>> trades(int per_desk = 3) {
  auto t = std::make_unique<Tree<Row>>();
  t->level_columns = {table::testing::col("Region", 0), table::testing::col("Desk", 1)};
  t->value_columns = {table::testing::col("Name", 2), table::testing::col("Qty", 3, Aggregate::Sum),
                      table::testing::col("Price", 4)};
  int n = 0;
  for (const char* region : {"EU", "US"})
    for (const char* desk : {"A", "B"})
      for (int i = 0; i < per_desk; ++i) {
        ++n;
        t->insert_row(Row{T(region), T(desk), CellValue::text("t" + std::to_string(n)), I(n * 10), F(n * 1.5)});
      }
  t->refresh_aggregates();
  return t;
}

// Path keys of nodes in `trades`.
inline const std::string kEU = key({"EU"});
inline const std::string kEUA = key({"EU", "A"});
inline const std::string kT1 = key({"EU", "A", "t1"});

// A grid over `trades` in an 800 x 400 rect, rows up to date.
inline Table grid(int per_desk = 3) {
  Table t = Table::make();
  t.rect = {0, 0, 800, 400};
  t.set_columns(trades(per_desk));
  t.ensure_rows();
  return t;
}

// Node of a path key in the grid's tree.
inline NodeId node_of(const Table& t, const std::string& k) {
  auto [found, node] = t.tree()->find_by_path(k);
  EXPECT_TRUE(found) << k;
  return node;
}

// Records each paint call by name with its rect.
struct RecordingPaint final : ui_paint::Paint {
  struct Call {
    std::string what;
    ui_paint::Rect rect;
    ui_paint::Rgba colour;
  };
  std::vector<Call> calls;
  void fill_rect(Rect r, ui_paint::Rgba c) override { calls.push_back({"fill", r, c}); }
  void fill_rounded_rect(Rect r, Radii, ui_paint::Rgba c) override { calls.push_back({"rounded", r, c}); }
  void stroke_rect(Rect r, float, ui_paint::Rgba c) override { calls.push_back({"stroke", r, c}); }
  void bordered_rounded_rect(Rect r, float, Radii, ui_paint::Rgba, ui_paint::Rgba c) override {
    calls.push_back({"bordered", r, c});
  }
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float x, float y, Rect, ui_paint::Rgba c) override {
    calls.push_back({"text", {x, y, 0, 0}, c});
  }
  void icon(std::string_view name, Rect r, Rect, ui_paint::Rgba c) override {
    calls.push_back({"icon:" + std::string(name), r, c});
  }
  void embed(std::uint32_t, Rect r, void*) override { calls.push_back({"embed", r, {}}); }
  void placeholder(ui_paint::PlaceholderTag, Rect r, Rect) override { calls.push_back({"placeholder", r, {}}); }
  void image(std::uint64_t, Rect r, Rect, float, float) override { calls.push_back({"image", r, {}}); }
  void layer_fill_rounded_rect(Rect r, Radii, ui_paint::Rgba c) override { calls.push_back({"layer", r, c}); }
  void layer_bordered_rounded_rect(Rect r, float, Radii, ui_paint::Rgba, ui_paint::Rgba c) override {
    calls.push_back({"layer_bordered", r, c});
  }
  void hairline(Rect r, ui_paint::Rgba c) override { calls.push_back({"hairline", r, c}); }
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, Rect) override {}
};

}  // namespace table::grid_testing

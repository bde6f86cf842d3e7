#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "explorer/nav.hpp"
#include "explorer/nav_painter.hpp"
#include "pool_drain.hpp"

namespace explorer {
namespace {

using explorer_core::KindId;
using explorer_core::Severity;

NavRow row(std::string id, std::string folder, std::string title, std::uint64_t kind,
           std::optional<Severity> status = std::nullopt) {
  return NavRow{std::move(id), std::move(folder), std::move(title), KindId{kind}, 0, status};
}

std::vector<const NavRow*> ptrs(const std::vector<NavRow>& rows) {
  std::vector<const NavRow*> out;
  for (const NavRow& r : rows) out.push_back(&r);
  return out;
}

// The tree as indented lines: groups as "[key]", rows as their ids.
std::string outline(const NavTree& t) {
  std::string out;
  std::vector<std::pair<table::NodeId, int>> stack{{0, -1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (node != 0) {
      out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
      out += t.is_group(node) ? "[" + t.group_value(node).to_text() + "]" : t.row(node).id;
      out += "\n";
    }
    const auto& kids = t.children(node);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return out;
}

TEST(NavRows, ByKindBucketsSortedWithOther) {
  const std::vector<NavRow> rows = {row("2", "F", "b", 1), row("9", "F", "a", 1), row("1", "F", "a", 1),
                                    row("x", "F", "z", 5), row("y", "F", "c", 0)};
  const auto tree = nav::group_by_kind(ptrs(rows), {"Agent", "Role"});
  EXPECT_EQ(outline(*tree), "[Agent]\n  y\n[Role]\n  1\n  9\n  2\n[Other]\n  x\n");
  // Kinds without rows make no group; "Other" only when such rows exist;
  // two kinds with one display text share their group.
  const std::vector<NavRow> two = {row("a", "F", "a", 0), row("b", "F", "b", 1)};
  EXPECT_EQ(outline(*nav::group_by_kind(ptrs(two), {"Same", "Same", "Unused"})), "[Same]\n  a\n  b\n");
  EXPECT_EQ(nav::columns().size(), 1u);
  EXPECT_EQ(nav::columns()[0].id, "id");
  EXPECT_EQ(nav::columns()[0].title, "id");
}

TEST(NavRows, ByFolderWithSkeletonAndSearch) {
  const std::vector<NavRow> none;
  const std::vector<std::string> skeleton = {"Library/Agents", "Users/Agents"};
  EXPECT_EQ(outline(*nav::group_by_folder(ptrs(none), skeleton, "")),
            "[Library]\n  [Agents]\n[Users]\n  [Agents]\n");
  EXPECT_EQ(outline(*nav::group_by_folder(ptrs(none), skeleton, "  USERS ")), "[Users]\n  [Agents]\n");
  const std::vector<NavRow> rows = {row("r", "/", "root", 0), row("a", "Library//Agents/", "A", 0),
                                    row("s", "Sys", "S", 0)};
  EXPECT_EQ(outline(*nav::group_by_folder(ptrs(rows), skeleton, "")),
            "[Library]\n  [Agents]\n    a\n[Users]\n  [Agents]\n[Sys]\n  s\nr\n");
  EXPECT_EQ(nav::segments("/Library//Agents/"), (std::vector<std::string_view>{"Library", "Agents"}));
  EXPECT_TRUE(nav::segments("").empty());
}

TEST(NavRows, SearchFoldsUnicode) {
  const NavRow agents = row("1", "Library/Agents", "Straße Desk", 0);
  const NavRow greek = row("2", "Users/ΣΟΦΙΑ", "Notes", 0);
  struct Case {
    std::string search;
    const NavRow* r;
    bool pass;
  };
  const Case cases[] = {
      {"   ", &agents, true},          // only spaces: like empty
      {"agents/", &agents, true},      // the "/" between folder and title
      {"\u3000STRASSE\u00a0", &agents, true},  // Unicode trim, full folding of ß
      {"straße", &agents, true},
      {"σοφια", &greek, true},         // non-ASCII lower case of the folder
      {"ΣΟΦΙΑ/notes", &greek, true},
      {"sofia", &greek, false},
      {"desk/", &agents, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nav::row_matches(*c.r, nav::fold_search(c.search)), c.pass) << c.search;
  }
  EXPECT_TRUE(nav::folder_matches("Users/Agents", ""));
  EXPECT_FALSE(nav::folder_matches("Users/Agents", "lib"));
}

TEST(NavRows, RowAtReadsValuesNotKeys) {
  // An id holding U+001F stays whole; a kind group is never a folder.
  const std::vector<NavRow> rows = {row("odd\x1fid", "Library/Agents", "Odd", 0)};
  NavModel folders{std::shared_ptr<const NavTree>(nav::group_by_folder(ptrs(rows), {}, "")), NavGrouping::ByFolder};
  const NavTree& t = *folders.tree;
  const table::NodeId library = t.children(0)[0];
  const table::NodeId agents = t.children(library)[0];
  const table::NodeId leaf = t.children(agents)[0];
  EXPECT_EQ(row_at(folders, leaf), (NavTarget{NavTarget::Kind::Node, "odd\x1fid"}));
  EXPECT_EQ(row_at(folders, agents), (NavTarget{NavTarget::Kind::Folder, "Library/Agents"}));
  EXPECT_EQ(row_at(folders, 0), std::nullopt);
  EXPECT_EQ(row_at(folders, 999), std::nullopt);

  NavModel kinds{std::shared_ptr<const NavTree>(nav::group_by_kind(ptrs(rows), {"Agent"})), NavGrouping::ByKind};
  const table::NodeId group = kinds.tree->children(0)[0];
  EXPECT_EQ(row_at(kinds, group), (NavTarget{NavTarget::Kind::KindGroup, "Agent"}));
}

TEST(NavRows, RebuildWorksOnSnapshotsAndDropsStaleResults) {
  auto rows = std::make_shared<const std::vector<NavRow>>(
      std::vector<NavRow>{row("a", "Lib/X", "A", 0), row("b", "Lib/Y", "B", 0)});
  table::ViewState view;
  view.set_expanded(std::string("Lib") + table::kKeySeparator + "X", false);
  view.select_row(std::string("Lib") + table::kKeySeparator + "Y" + table::kKeySeparator + "b");

  NavRows nav;
  nav.set_rows(rows, std::make_shared<const std::vector<std::string>>());
  ASSERT_TRUE(nav.prepare(view));
  // The frame thread goes on changing the view: the job keeps its copy.
  view.set_expanded(std::string("Lib") + table::kKeySeparator + "X", true);
  ASSERT_TRUE(nav.adopt());
  const NavRebuilt& shown = *nav.shown();
  // Lib, X (collapsed: a hidden), Y, b.
  EXPECT_EQ(shown.rank.total(), 4u);
  ASSERT_TRUE(shown.selected.has_value());
  EXPECT_EQ(nav.row_at(*shown.selected), (NavTarget{NavTarget::Kind::Node, "b"}));

  // The view moved on: a new rebuild; nothing changed: none.
  EXPECT_TRUE(nav.prepare(view));
  EXPECT_TRUE(nav.adopt());
  EXPECT_EQ(nav.shown()->rank.total(), 5u);
  EXPECT_FALSE(nav.prepare(view));

  // A job overtaken before it starts does nothing.
  std::atomic<std::uint64_t> current{7};
  NavRebuildInput in;
  in.generation = 6;
  in.rows = rows;
  EXPECT_FALSE(rebuild(in, current).has_value());
  in.generation = 7;
  EXPECT_TRUE(rebuild(in, current).has_value());
}

TEST(NavRows, PoolRebuildOfTheNewestGenerationIsAdopted) {
  auto pool = ui_shell::WorkerPool::create(2, "nav-test", [] {});
  std::vector<NavRow> many;
  for (int i = 0; i < 500; ++i) many.push_back(row(std::to_string(i), "F/" + std::to_string(i % 7), "t", 0));
  auto rows = std::make_shared<const std::vector<NavRow>>(std::move(many));
  table::ViewState view;
  NavRows nav;
  nav.set_pool(pool, "studio-nav-0");
  nav.set_rows(rows, nullptr);
  ASSERT_TRUE(nav.prepare(view));
  nav.set_search("f/3");
  ASSERT_TRUE(nav.prepare(view));
  for (int i = 0; i < 400 && !nav.adopt(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(nav.shown().has_value());
  EXPECT_EQ(nav.shown()->generation, nav.generation());
  // F, 3, and the rows i % 7 == 3.
  EXPECT_EQ(nav.shown()->rank.total(), 2u + 71u);
  drain_pool(pool, 2);
}

// A rebuild runs as the "project" job of the rows' lane: it takes the place
// of a queued project job of that lane, not of another job there.
TEST(NavRows, ARebuildIsTheProjectJobOfItsLane) {
  auto pool = ui_shell::WorkerPool::create(1, "nav-label", [] {});
  std::promise<void> gate;
  pool.submit_free("hold", [open = gate.get_future().share()](const ui_shell::Waker&) { open.wait(); });
  auto ran = std::make_shared<std::vector<std::string>>();
  auto mu = std::make_shared<std::mutex>();
  for (const char* label : {"project", "other"}) {
    pool.submit_lane("studio-nav-9", label, [ran, mu, label](const ui_shell::Waker&) {
      std::lock_guard lock(*mu);
      ran->push_back(label);
    });
  }
  table::ViewState view;
  NavRows nav;
  nav.set_pool(pool, "studio-nav-9");
  nav.set_rows(std::make_shared<const std::vector<NavRow>>(std::vector<NavRow>{row("a", "F", "t", 0)}), nullptr);
  ASSERT_TRUE(nav.prepare(view));
  gate.set_value();
  for (int i = 0; i < 400 && !nav.adopt(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(nav.shown().has_value());
  drain_pool(pool, 1);
  std::lock_guard lock(*mu);
  EXPECT_EQ(*ran, std::vector<std::string>{"other"});
}

TEST(NavPainter, PaintsRowsAndGroupsOnARecordingList) {
  explorer_core::ExplorerConfig config;
  config.kinds.resize(2);
  config.kinds[0].icon = "robot";
  config.kinds[0].ink.light.ink = explorer_core::Rgba{1, 2, 3, 1.0f};
  config.kinds[0].ink.dark.ink = explorer_core::Rgba{9, 9, 9, 1.0f};
  config.kinds[1].icon = std::nullopt;
  const ui_paint::Rgba red{200, 0, 0, 1.0f}, amber{200, 150, 0, 1.0f};
  NavPainter p = NavPainter::make(config, ExplorerMetrics::preset(1), false, red, amber);
  EXPECT_EQ(p.icon_size, 16);
  EXPECT_FLOAT_EQ(p.indent, 14);
  EXPECT_FLOAT_EQ(p.left_pad, 6);
  EXPECT_FLOAT_EQ(p.dot_radius, 3.5f);

  const std::vector<NavRow> rows = {row("a", "Lib", "Alpha", 0, Severity::Error), row("b", "Lib", "Beta", 1,
                                                                                       Severity::Warning)};
  auto tree = nav::group_by_folder(ptrs(rows), {"Lib/Empty"}, "");
  const table::NodeId lib = tree->children(0)[0];
  const table::NodeId empty = tree->children(lib)[0];
  const table::NodeId a = tree->children(lib)[1];
  const table::NodeId b = tree->children(lib)[2];
  const table::TableStyle style = table::TableStyle::fallback();
  const auto ctx = [&](table::NodeId node, std::uint16_t depth, bool kids) {
    table::CellContext c;
    c.tree = tree.get();
    c.style = &style;
    c.node = node;
    c.depth = depth;
    c.has_children = kids;
    c.expanded = true;
    return c;
  };
  const table::Rect cell{0, 100, 200, 24};

  table::PaintList list;
  p.paint(ctx(a, 2, false), cell, list);
  // x = 0 + 6 + 14 × 1 = 20: icon, dot over its corner, title after it.
  ASSERT_EQ(list.ops.size(), 3u);
  const auto& icon = std::get<ui_paint::op::Icon>(list.ops[0]);
  EXPECT_EQ(icon.name, "robot");
  EXPECT_EQ(icon.rect, (table::Rect{20, 104, 16, 16}));
  EXPECT_EQ(icon.colour, (ui_paint::Rgba{1, 2, 3, 1.0f}));
  const auto& dot = std::get<ui_paint::op::FillRoundedRect>(list.ops[1]);
  EXPECT_EQ(dot.rect, (table::Rect{32.5f, 102.25f, 7, 7}));
  EXPECT_EQ(dot.colour, red);
  const auto& title = std::get<ui_paint::op::Text>(list.ops[2]);
  EXPECT_EQ(title.text, "Alpha");
  EXPECT_EQ(title.rect, (table::Rect{42, 100, 158, 24}));

  // A kind without an icon keeps the space; the dot still shows.
  list.ops.clear();
  p.paint(ctx(b, 2, false), cell, list);
  ASSERT_EQ(list.ops.size(), 2u);
  EXPECT_EQ(std::get<ui_paint::op::FillRoundedRect>(list.ops[0]).colour, amber);
  EXPECT_EQ(std::get<ui_paint::op::Text>(list.ops[1]).rect.x, 42);

  // Groups: caret only with children, folder icon and key at the same x.
  list.ops.clear();
  p.paint(ctx(lib, 1, true), cell, list);
  p.paint(ctx(empty, 1, false), cell, list);
  ASSERT_EQ(list.ops.size(), 5u);
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[0]).name, "caret-down");
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[0]).rect, (table::Rect{6, 106, 12, 12}));
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[1]).name, "folder");
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[1]).rect.x, 22);
  EXPECT_EQ(std::get<ui_paint::op::Icon>(list.ops[3]).rect.x, 22);
  EXPECT_EQ(std::get<ui_paint::op::Text>(list.ops[4]).rect.x, std::get<ui_paint::op::Text>(list.ops[2]).rect.x);
  EXPECT_EQ(std::get<ui_paint::op::Text>(list.ops[2]).rect.x, 44);

  EXPECT_EQ(p.hit_test(ctx(lib, 1, true), cell, 190, 110), table::CellAction::toggle());
  EXPECT_EQ(p.hit_test(ctx(a, 2, false), cell, 25, 110), std::nullopt);
}

}  // namespace
}  // namespace explorer

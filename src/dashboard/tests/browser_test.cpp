#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dashboard/browser.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dashboard {
namespace {

using table::TableEvent;
using Kind = BrowserAction::Kind;

BrowserRow row(std::string id, std::string name, std::string owner, bool mine, std::uint64_t modified = 0,
               std::uint8_t visibility = 0, std::string description = "") {
  BrowserRow r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.owner_label = std::move(owner);
  r.mine = mine;
  r.modified_ms = modified;
  r.visibility = visibility;
  r.description = std::move(description);
  r.latest = 2;
  return r;
}

// The seeded corpus as U1 sees it, plus one more shared dashboard.
std::vector<BrowserRow> listing() {
  return {row("d-1", "Risk", "Ana Ruiz", true, 40, 1, "House risk overview"),
          row("d-2", "FX Desk", "Ana Ruiz", true, 10, 0, "Private scratchpad"),
          row("d-3", "PM Overview", "Ben Okafor", false, 30, 1, "Desk P&L, shared"),
          row("d-5", "Flow Monitor", "Chloé Martin", false, 20, 1, "Cross-desk flows"),
          row("d-6", "\u00c9t\u00e9 book", "Ben Okafor", false, 50, 1, "")};
}

std::vector<std::string> ids(const Browser& b) {
  std::vector<std::string> out;
  for (const auto& [mine, id] : b.order()) out.push_back(id);
  return out;
}

std::vector<BrowserAction> drain(Browser& b) {
  std::vector<BrowserAction> out;
  while (auto a = b.take_action()) out.push_back(*a);
  return out;
}

// Typed into the search field as the keys bring text.
void type(Browser& b, std::string_view text) {
  window_loop::KeyEvent e;
  e.text = std::string(text);
  e.pressed = true;
  b.on_key(e, false, false, test_fonts());
  b.sync_search();
}

struct BrowserTest : ::testing::Test {
  Browser b{test_fonts()};
  void SetUp() override {
    b.set_strip_expanded(false);  // no version requests unless a test wants them
    b.set_listing(listing());
  }
};

// "Yours" leads whatever the sort (the alphabetically first row is a
// shared one here), and `order` is the list's order on screen.
TEST_F(BrowserTest, TheGroupsKeepTheirOrderAndTheRowsSortWithinThem) {
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-2", "d-1", "d-5", "d-3", "d-6"}));  // "été" after "pm"
  const auto* tree = b.list.tree();
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(tree->find_by_path("Shared with you\x1f" "d-5").first);  // row keys: group, U+001F, id
  EXPECT_TRUE(tree->find_by_path("Yours\x1f" "d-2").first);
  EXPECT_EQ(tree->node_label(tree->node(0).children.at(0)), "Yours");
  EXPECT_EQ(tree->node_label(tree->node(0).children.at(1)), "Shared with you");
  EXPECT_EQ(b.list.sort, (std::optional<std::pair<std::string, bool>>{{"Name", false}}));
  b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Name"}});
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-1", "d-2", "d-6", "d-3", "d-5"}));
  EXPECT_EQ(b.list.tree()->node_label(b.list.tree()->node(0).children.at(0)), "Yours") << "descending";
  // A listing whose rows come in another order leads with "Yours" too.
  std::vector<BrowserRow> turned = listing();
  std::reverse(turned.begin(), turned.end());
  b.set_listing(std::move(turned));
  EXPECT_EQ(b.list.tree()->node_label(b.list.tree()->node(0).children.at(0)), "Yours");
}

TEST_F(BrowserTest, SearchFilter) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"   ", {"d-2", "d-1", "d-5", "d-3", "d-6"}},  // blank matches all
      {"\u00c9T\u00c9", {"d-6"}},                   // Unicode lower-casing
      {"scratch", {"d-2"}},                         // description only
      {"okafor", {"d-3", "d-6"}},                   // owner label
      {"d-1", {}},                                  // the id is not searched
  };
  for (const Case& c : cases) {
    auto held = std::make_unique<Browser>(test_fonts());
    Browser& fresh = *held;
    fresh.set_listing(listing());
    type(fresh, c.text);
    EXPECT_EQ(ids(fresh), c.want) << c.text;
  }
}

TEST_F(BrowserTest, JustMineAndSort) {
  b.set_just_mine(true);
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-2", "d-1"}));
  b.set_just_mine(false);
  b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Owner"}});
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-2", "d-1", "d-3", "d-6", "d-5"}));  // same owner: name order
  b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Owner"}});
  EXPECT_FALSE(b.ascending());
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-1", "d-2", "d-5", "d-6", "d-3"}));  // tie-break reversed too
  b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Modified"}});
  EXPECT_TRUE(b.ascending());
  EXPECT_EQ(ids(b), (std::vector<std::string>{"d-2", "d-1", "d-5", "d-3", "d-6"}));
  b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Sharing"}});
  EXPECT_EQ(ids(b).front(), "d-2");
  for (const char* inert : {"id", "Version"}) {
    b.apply_grid_event(TableEvent{TableEvent::HeaderClicked{inert}});
    EXPECT_EQ(b.sort_column(), Browser::SortColumn::Sharing);
    EXPECT_TRUE(b.ascending());
  }

  auto held = std::make_unique<Browser>(test_fonts());
  Browser& none = *held;
  none.set_listing({row("d-3", "PM", "Ben", false)});
  none.set_just_mine(true);
  none.move_selection(1);  // nothing reachable
  EXPECT_FALSE(none.selected());
}

TEST_F(BrowserTest, KeyboardFollowsTheListOnScreenAndSkipsCollapsedGroups) {
  b.move_selection(-1);
  EXPECT_EQ(b.selected(), "d-2");  // nothing selected: the first
  b.move_selection(1);
  EXPECT_EQ(b.selected(), "d-1");
  EXPECT_EQ(b.list.view.selected(), std::optional<std::string>("Yours\x1f" "d-1"));
  b.move_selection(1);
  EXPECT_EQ(b.selected(), "d-5");  // past the last of "Yours", the first shared row under it
  b.move_selection(-1);
  EXPECT_EQ(b.selected(), "d-1");
  b.move_selection(10);
  EXPECT_EQ(b.selected(), "d-6");  // clamped, no wrap
  b.list.view.set_expanded("Shared with you", false);
  b.move_selection(1);
  EXPECT_EQ(b.selected(), "d-2");  // d-6 is hidden now: the first reachable
  b.move_selection(1);
  EXPECT_EQ(b.selected(), "d-1");
}

// The drawer's keys: arrows step the rows, Enter opens the selected one,
// editing keys reach the search field, Escape folds the expanded versions
// strip, the next closes and a third is handed back to the caller.
TEST_F(BrowserTest, KeysStepOpenEditAndClose) {
  namespace k = window_loop::key;
  auto named = [](std::uint32_t code) {
    window_loop::KeyEvent e;
    e.named = code;
    e.pressed = true;
    return e;
  };
  auto character = [](std::string c) {
    window_loop::KeyEvent e;
    e.character = c;
    e.text = c;
    e.pressed = true;
    return e;
  };
  b.set_open(true);
  EXPECT_FALSE(b.on_key(named(k::kEnter), false, false, test_fonts()));
  EXPECT_TRUE(drain(b).empty());  // nothing selected: nothing to open
  EXPECT_FALSE(b.on_key(named(k::kArrowDown), false, false, test_fonts()));
  EXPECT_FALSE(b.on_key(named(k::kArrowDown), false, false, test_fonts()));
  EXPECT_EQ(b.selected(), "d-1");
  b.on_key(named(k::kArrowUp), false, false, test_fonts());
  EXPECT_EQ(b.selected(), "d-2");
  b.on_key(named(k::kEnter), false, false, test_fonts());
  EXPECT_EQ(drain(b), (std::vector<BrowserAction>{{Kind::Open, "d-2", 0}}));
  // Typing, a blank, and a deletion from the left.
  for (const char* c : {"f", "l"}) b.on_key(character(c), false, false, test_fonts());
  b.on_key(named(k::kSpace), false, false, test_fonts());
  EXPECT_EQ(b.search.text(), "fl ");
  b.search.set_width(300, test_fonts());  // laid out as the drawer paints it
  b.on_key(named(k::kHome), false, false, test_fonts());
  b.on_key(named(k::kDelete), false, false, test_fonts());
  EXPECT_EQ(b.search.text(), "l ");
  b.on_key(named(k::kEnd), false, false, test_fonts());
  b.on_key(named(k::kBackspace), false, false, test_fonts());
  EXPECT_EQ(b.search.text(), "l");
  // Ctrl+A selects the field's text (the next character replaces it); a
  // letter with Ctrl types nothing.
  b.on_key(character("x"), false, true, test_fonts());
  EXPECT_EQ(b.search.text(), "l");
  b.on_key(character("A"), false, true, test_fonts());
  b.on_key(character("r"), false, false, test_fonts());
  EXPECT_EQ(b.search.text(), "r");
  // Escape three times with the versions strip expanded: the strip folds
  // (the drawer stays), then the drawer closes.
  b.set_strip_expanded(true);
  ASSERT_TRUE(b.strip_expanded());
  EXPECT_FALSE(b.on_key(named(k::kEscape), false, false, test_fonts()));
  EXPECT_TRUE(b.is_open());
  EXPECT_FALSE(b.strip_expanded());
  EXPECT_FALSE(b.on_key(named(k::kEscape), false, false, test_fonts()));
  EXPECT_FALSE(b.is_open());
  EXPECT_TRUE(b.on_key(named(k::kEscape), false, false, test_fonts()));
  EXPECT_FALSE(b.is_open());
}

TEST_F(BrowserTest, GridEventsAndSelectionSurvivingListings) {
  b.apply_grid_event(TableEvent{TableEvent::RowPressed{"Yours\x1f" "d-1"}});
  EXPECT_EQ(b.selected(), "d-1");
  b.set_listing(listing());
  EXPECT_EQ(b.selected(), "d-1");  // still listed: kept
  EXPECT_EQ(b.list.view.selected(), std::optional<std::string>("Yours\x1f" "d-1"));
  b.set_listing({row("d-3", "PM Overview", "Ben", false)});
  EXPECT_FALSE(b.selected());

  b.set_listing({row("a\x1f" "b", "Odd", "Ben", false)});
  b.apply_grid_event(TableEvent{TableEvent::RowPressed{"Shared with you\x1f" "a\x1f" "b"}});
  EXPECT_EQ(b.selected(), "a\x1f" "b");  // everything after the first separator
  b.apply_grid_event(TableEvent{TableEvent::Toggled{"Shared with you", false}});
  EXPECT_FALSE(b.selected());
  b.apply_grid_event(TableEvent{TableEvent::RowPressed{"Shared with you"}});
  EXPECT_FALSE(b.selected());
}

// A filter that hides the selected row drops the selection (its preview
// and its buttons would act on a dashboard the list no longer shows); the
// search and "just show mine" alike. A filter that keeps it keeps it.
TEST_F(BrowserTest, AFilterThatHidesTheSelectedRowDropsTheSelection) {
  struct Case {
    const char* name;
    std::string select;
    std::function<void(Browser&)> filter;
    bool kept;
  };
  const Case cases[] = {
      {"a search that keeps it", "d-5", [](Browser& x) { type(x, "flow"); }, true},
      {"a search that hides it", "d-1", [](Browser& x) { type(x, "flow"); }, false},
      {"a search that leaves nothing", "d-1", [](Browser& x) { type(x, "zzz"); }, false},
      {"just show mine, a shared one", "d-3", [](Browser& x) { x.set_just_mine(true); }, false},
      {"just show mine, one of yours", "d-2", [](Browser& x) { x.set_just_mine(true); }, true},
  };
  for (const Case& c : cases) {
    auto held = std::make_unique<Browser>(test_fonts());
    Browser& x = *held;
    x.set_listing(listing());
    x.select_by_id(c.select);
    ASSERT_TRUE(x.versions.loading) << c.name;  // its versions asked for
    drain(x);
    c.filter(x);
    EXPECT_EQ(x.selected().has_value(), c.kept) << c.name;
    if (c.kept) continue;
    EXPECT_FALSE(x.list.view.selected()) << c.name;
    EXPECT_TRUE(x.versions.dashboard.empty()) << c.name << ": the hidden row's versions still shown";
    x.open_selected();
    EXPECT_TRUE(drain(x).empty()) << c.name << ": Enter opened a row the list does not show";
  }
}

TEST_F(BrowserTest, VersionBookkeeping) {
  b.select_by_id("d-3");
  EXPECT_TRUE(drain(b).empty());  // the strip is collapsed: nothing asked
  b.apply_grid_event(TableEvent{TableEvent::CellClaimed{"Shared with you\x1f" "d-5", kVersionLink, 5}});
  EXPECT_TRUE(b.strip_expanded());
  EXPECT_EQ(b.selected(), "d-5");
  EXPECT_EQ(drain(b), (std::vector<BrowserAction>{{Kind::LoadVersions, "d-5", 0}}));
  EXPECT_TRUE(b.versions.loading);
  b.sync_search();
  EXPECT_TRUE(drain(b).empty());  // asked once

  b.set_versions("d-3", {VersionRow{std::nullopt, "Ben", "x", 1, false}});  // not the selected one: dropped
  EXPECT_FALSE(b.versions.loaded);
  b.set_versions("d-5", {VersionRow{std::nullopt, "Ben", "a", 1, false}, VersionRow{std::nullopt, "Ben", "c", 3, false},
                         VersionRow{std::nullopt, "Ben", "b", 2, false}});
  EXPECT_TRUE(b.versions.loaded);
  EXPECT_EQ(b.versions.latest, 3u);
  EXPECT_EQ(b.versions.row_count(), 3u);
  EXPECT_EQ(b.versions.grid.tree()->node_label(b.versions.grid.tree()->node(0).children.at(0)), "3");  // highest first

  b.versions.apply_event(TableEvent{TableEvent::RowPressed{" +2 "}});
  EXPECT_TRUE(b.versions.has_selection);
  EXPECT_EQ(b.versions.selected_version, 2u);
  b.set_versions("d-5", {VersionRow{std::nullopt, "Ben", "a", 2, false}});
  EXPECT_EQ(b.versions.grid.view.selected(), std::optional<std::string>("2"));  // kept across a redelivery
  b.versions.apply_event(TableEvent{TableEvent::RowPressed{"v2"}});
  EXPECT_FALSE(b.versions.has_selection);

  b.set_versions("d-5", {});
  EXPECT_EQ(b.versions.latest, 0u);

  b.move_selection(1);  // to another dashboard: asked again
  EXPECT_EQ(drain(b).size(), 1u);
  b.apply_grid_event(TableEvent{TableEvent::Toggled{"Yours", false}});
  EXPECT_FALSE(b.selected());
  EXPECT_TRUE(b.versions.dashboard.empty());
  EXPECT_FALSE(b.requested());

  b.open_selected();
  EXPECT_TRUE(drain(b).empty());  // Enter with nothing selected
  b.select_by_id("d-1");
  drain(b);
  b.open_selected();
  EXPECT_EQ(drain(b), (std::vector<BrowserAction>{{Kind::Open, "d-1", 0}}));
}

// The listing set aside while other rows borrow the drawer (the gallery's
// samples) comes back as the user left it: rows, selection, sort, "just
// show mine", the groups they closed and the columns they dragged, the
// list's scroll and its reveal, the Versions strip open or collapsed at its
// size with the versions it held, and the actions not yet taken; whatever
// the borrowed rows did to any of them is gone.
TEST_F(BrowserTest, AListingSetAsideComesBackAsTheUserLeftIt) {
  struct Case {
    const char* name;
    bool strip_expanded;
  };
  for (const Case c : {Case{"the strip open", true}, Case{"the strip collapsed", false}}) {
    auto held = std::make_unique<Browser>(test_fonts());
    Browser& x = *held;
    x.set_listing(listing());
    x.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Owner"}});
    x.list.view.set_expanded("Yours", false);
    x.list.view.set_width("Owner", 150);
    x.set_strip_expanded(c.strip_expanded);
    x.select_by_id("d-5");
    if (c.strip_expanded) {
      ASSERT_EQ(drain(x), (std::vector<BrowserAction>{{Kind::LoadVersions, "d-5", 0}})) << c.name;
      x.set_versions("d-5", {VersionRow{std::nullopt, "Chloé", "a", 1, false}, VersionRow{std::nullopt, "Chloé", "b", 2, false}});
    }
    x.list.scroll_y.offset = 37;
    x.open_selected();  // not yet taken when the drawer is borrowed
    const std::vector<std::string> order = ids(x);
    const table::KeySet collapsed = x.list.view.collapsed_keys();

    x.set_listing_aside();
    EXPECT_TRUE(x.listing_aside());
    EXPECT_TRUE(drain(x).empty()) << c.name << ": the user's action went to the borrowed rows";
    // The borrowed drawer starts from its defaults.
    EXPECT_FALSE(x.selected()) << c.name;
    EXPECT_TRUE(x.list.view.collapsed_keys().empty()) << c.name;
    EXPECT_FALSE(x.list.view.width("Owner")) << c.name;
    EXPECT_EQ(x.sort_column(), Browser::SortColumn::Name) << c.name;
    EXPECT_EQ(x.list.scroll_y.offset, 0) << c.name;
    // The borrowed rows, as the gallery shows its samples.
    x.set_listing({row("g-1", "Sample", "Ana", true), row("g-2", "Other", "Ben", false)});
    x.select_by_id("g-1");
    x.set_strip_expanded(true);
    x.set_versions("g-1", {VersionRow{std::nullopt, "Ana", "x", 9, false}});
    x.apply_grid_event(TableEvent{TableEvent::HeaderClicked{"Name"}});
    x.set_just_mine(true);
    x.list.view.set_expanded("Yours", true);
    x.list.scroll_y.offset = 200;

    x.take_listing_back();
    EXPECT_FALSE(x.listing_aside());
    EXPECT_EQ(x.rows().size(), listing().size()) << c.name;
    EXPECT_EQ(ids(x), order) << c.name;
    EXPECT_EQ(x.selected(), std::optional<std::string>("d-5")) << c.name;
    EXPECT_EQ(x.list.view.selected(), std::optional<std::string>("Shared with you\x1f" "d-5")) << c.name;
    EXPECT_EQ(x.sort_column(), Browser::SortColumn::Owner) << c.name;
    EXPECT_FALSE(x.just_mine()) << c.name;
    EXPECT_EQ(x.list.view.collapsed_keys(), collapsed) << c.name;
    EXPECT_EQ(x.list.view.width("Owner"), std::optional<float>(150)) << c.name;
    EXPECT_EQ(x.list.scroll_y.offset, 37) << c.name;
    EXPECT_EQ(x.strip_expanded(), c.strip_expanded) << c.name;
    EXPECT_EQ(x.versions.dashboard, c.strip_expanded ? "d-5" : "") << c.name;
    EXPECT_EQ(x.versions.row_count(), c.strip_expanded ? 2u : 0u) << c.name;
    EXPECT_EQ(x.versions.latest, c.strip_expanded ? 2u : 0u) << c.name;
    // The user's pending Open comes back; the samples' version request
    // does not reach the host.
    EXPECT_EQ(drain(x), (std::vector<BrowserAction>{{Kind::Open, "d-5", 0}})) << c.name;
    x.sync_search();
    EXPECT_TRUE(drain(x).empty()) << c.name << ": the versions held were asked for again";
  }
}

// One listing waits aside at a time: a second set-aside keeps the first,
// taking back with nothing aside leaves the drawer as it is, and a listing
// dropped (a new user's drawer) never comes back.
TEST_F(BrowserTest, OnlyTheFirstListingSetAsideComesBackAndADroppedOneNever) {
  b.select_by_id("d-1");
  b.set_listing_aside();
  b.set_listing({row("g-1", "Sample", "Ana", true)});
  b.select_by_id("g-1");
  b.set_listing_aside();  // the samples are not the user's listing
  b.take_listing_back();
  EXPECT_EQ(b.rows().size(), listing().size());
  EXPECT_EQ(b.selected(), std::optional<std::string>("d-1"));
  b.take_listing_back();  // nothing aside
  EXPECT_EQ(b.rows().size(), listing().size());
  EXPECT_EQ(b.selected(), std::optional<std::string>("d-1"));

  b.set_listing_aside();
  b.drop_listing_aside();
  EXPECT_FALSE(b.listing_aside());
  b.set_listing({row("n-1", "New user's", "Ida", true)});
  b.take_listing_back();
  ASSERT_EQ(b.rows().size(), 1u);
  EXPECT_EQ(b.rows()[0].id, "n-1");
  EXPECT_FALSE(b.selected());
}

}  // namespace
}  // namespace dashboard

// The explorer view and its input: the rectangle's division, adoption and
// its refusal, focus and history, the listing states, the record exchange
// with its generations, the context menu's actions, cursors, the wheel
// and divider drags, and the typed-character mend.
#include <gtest/gtest.h>

#include "explorer/explorer.hpp"
#include "explorer_fixture.hpp"

namespace explorer {
namespace {

using explorer_testing::kNaN;
using explorer_testing::light;

std::unique_ptr<Explorer> make(ui_paint::Rect r = {0, 0, 1600, 900}) {
  auto ex = std::make_unique<Explorer>(explorer_core::explorer_config(), test_fonts());
  ex->set_metrics(ExplorerMetrics::preset(1));
  ex->layout(r);
  return ex;
}

std::unique_ptr<Explorer> loaded() {
  auto ex = make();
  EXPECT_TRUE(ex->adopt(explorer_testing::catalogue_prepared(ex->config)));
  explorer_testing::settle(*ex);
  ex->actions.clear();
  return ex;
}

std::vector<ExplorerAction> drain(Explorer& ex) {
  std::vector<ExplorerAction> out;
  while (auto a = ex.take_action()) out.push_back(std::move(*a));
  return out;
}

TEST(ExplorerLayout, NavigatorWidthsByTheSplitterRule) {
  struct Case {
    float width, nav, rest;
  } cases[] = {{2000, 400, 1599}, {400, 180, 219}, {150, 149, 0}};
  for (const Case& c : cases) {
    auto ex = make({0, 0, c.width, 600});
    EXPECT_EQ(ex->nav_split.first_rect().width, c.nav) << c.width;
    EXPECT_EQ(ex->nav_split.second_rect().width, c.rest) << c.width;
    EXPECT_EQ(ex->navigator.rect.width, c.nav);
  }
}

TEST(ExplorerLayout, NewExplorerShowsLoadingAndAsksNothing) {
  auto ex = make();
  ex->prepare_paint(test_fonts(), light());
  EXPECT_EQ(ex->listing.kind, ListingState::Kind::Loading);
  ASSERT_TRUE(ex->status_label);
  EXPECT_EQ(ex->status_label->text, "Loading the graph\u2026");
  EXPECT_FALSE(ex->take_action());
  // Strip content, legend band and canvas share the column.
  const ui_paint::Rect c = ex->canvas_rect();
  EXPECT_EQ(c.y, ex->toolbar.rect.y + ex->metrics.toolbar_height());
  EXPECT_EQ(ex->legend.rect.y, c.y + c.height);
}

TEST(ExplorerAdopt, RefusalLeavesEverythingAndSaysSoOnce) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_core::Prepared other = explorer_testing::catalogue_prepared(ex->config);
  other.fingerprint ^= 1;
  const auto focused = ex->focused;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ex->adopt(std::move(other)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string(kAdoptRefused) + "\n");
  EXPECT_EQ(ex->focused, focused);
  EXPECT_EQ(ex->listing.kind, ListingState::Kind::Loaded);
  EXPECT_FALSE(ex->graph.nodes.empty());
}

TEST(ExplorerAdopt, FocusSurvivesAndTheEmptyGraphIsAnEmptyListing) {
  auto ex = loaded();
  EXPECT_EQ(ex->listing.kind, ListingState::Kind::Loaded);
  ASSERT_TRUE(ex->focused);
  ex->focus("system/role/orchestrator");
  ex->focus("system/framework/composition-model");
  ASSERT_TRUE(ex->adopt(explorer_testing::catalogue_prepared(ex->config)));
  EXPECT_EQ(ex->focused, "system/framework/composition-model");
  EXPECT_EQ(ex->back.back(), "system/role/orchestrator");
  // A graph with nodes but no surviving or prepared focus: Loading.
  explorer_core::Prepared p = explorer_testing::catalogue_prepared(ex->config);
  p.focus.reset();
  p.graph = explorer_core::Graph::build({explorer_core::make_entry("n", "N", "", {0}, "", {}, {})}, {});
  ASSERT_TRUE(ex->adopt(std::move(p)));
  EXPECT_EQ(ex->listing.kind, ListingState::Kind::Loading);
  EXPECT_FALSE(ex->focused);
  EXPECT_FALSE(ex->selection);
  // No nodes at all: an empty listing, not Loading for ever.
  explorer_core::Prepared empty = explorer_core::prepare(explorer_core::Graph::build({}, {}), ex->config);
  ASSERT_TRUE(ex->adopt(std::move(empty)));
  EXPECT_EQ(ex->listing.kind, ListingState::Kind::Loaded);
  EXPECT_FALSE(ex->status_text);
  EXPECT_FALSE(ex->focused);
}

TEST(ExplorerListing, StatesAndTheirTexts) {
  auto ex = make();
  ex->set_listing(ListingState::failed("boom"));
  EXPECT_EQ(*ex->status_text, "Couldn't load the graph.\n\nboom");
  ex->set_listing(ListingState::failed(""));
  EXPECT_EQ(*ex->status_text, "Couldn't load the graph.\n\n");
  ex->set_listing(ListingState::loaded());
  EXPECT_FALSE(ex->status_text);
  ex->set_listing(ListingState::loading());
  EXPECT_EQ(*ex->status_text, "Loading the graph\u2026");
  // A failed card layout is reported as a failed listing.
  auto l = loaded();
  l->canvas.layout_failed = true;
  l->prepare_paint(test_fonts(), light());
  EXPECT_EQ(*l->status_text, "Couldn't load the graph.\n\nThe graph layout could not be prepared.");
  EXPECT_FALSE(l->canvas.layout_failed);
}

TEST(ExplorerFocus, HistoryBackForwardAndStaleIds) {
  auto ex = loaded();
  const std::string a = "system/role/orchestrator", b = "system/framework/composition-model",
                    c = "system/framework/execution-model";
  ex->focus(a);
  ex->focus(b);
  ex->focus(b);  // the same focus pushes nothing
  EXPECT_EQ(ex->back.back(), a);
  ex->focus(c);
  ex->history_back();
  EXPECT_EQ(ex->focused, b);
  EXPECT_EQ(ex->forward, (std::vector<std::string>{c}));
  ex->history_forward();
  EXPECT_EQ(ex->focused, c);
  // Stale ids are skipped and dropped.
  ex->back.push_back("gone/1");
  ex->back.push_back("gone/2");
  ex->history_back();
  EXPECT_EQ(ex->focused, b);
  // An unknown id changes nothing and says so.
  ::testing::internal::CaptureStderr();
  ex->focus("no/such");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "explorer: focus(no/such) ignored \u2014 no such node in the current model\n");
  EXPECT_EQ(ex->focused, b);
  // Back with nothing left does nothing; the toolbar's arrow is disabled.
  ex->back.clear();
  ex->history_back();
  EXPECT_EQ(ex->focused, b);
  ex->prepare_paint(test_fonts(), light());
  EXPECT_EQ(ex->toolbar.buttons[CanvasToolbar::kBack].enabled, 0);
  EXPECT_EQ(ex->toolbar.buttons[CanvasToolbar::kForward].enabled, 1);
}

TEST(ExplorerRecords, VersionItemsParseStrictly) {
  struct Case {
    const char* id;
    std::optional<std::uint64_t> v;
  } cases[] = {{"v:12", 12},
               {"v:+12", 12},
               {"v:-12", std::nullopt},
               {"v:", std::nullopt},
               {"v:+", std::nullopt},
               {"v:18446744073709551616", std::nullopt},
               {"v:18446744073709551615", 18446744073709551615ull},
               {"x:12", std::nullopt},
               {"v:1 2", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parse_version_item(c.id), c.v) << c.id;
}

// Opens the version menu and chooses the item `id`.
void choose_version(Explorer& ex, std::string id) {
  ex.menu = ui_core::Menu::single(100, 100, {{id, id, {}, true}});
  ex.menu_target = {MenuTargetRow::Kind::VersionList, {}};
  const ui_paint::Rect r = ex.menu.item_rect(0, ex.menu_metrics, ex.rect);
  ex.pointer_down(r.x + 5, r.y + 5, test_fonts());
  ex.pointer_up(r.x + 5, r.y + 5);
}

TEST(ExplorerRecords, AVersionChoiceQueuesTheChoiceThenTheRequest) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  drain(*ex);
  const std::string n = *ex->selection;
  for (const char* id : {"v:12", "v:+12"}) {
    const std::uint64_t g = ex->generation;
    choose_version(*ex, id);
    EXPECT_EQ(drain(*ex), (std::vector<ExplorerAction>{VersionChosen{n, 12}, RecordRequest{12, n, g + 1}})) << id;
    EXPECT_EQ(ex->shown_version, 12u);
  }
  for (const char* id : {"v:-12", "v:", "v:+", "v:18446744073709551616"}) {
    choose_version(*ex, id);
    EXPECT_TRUE(drain(*ex).empty()) << id;
  }
  choose_version(*ex, "v:18446744073709551615");
  const auto actions = drain(*ex);
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(std::get<VersionChosen>(actions[0]).version, 18446744073709551615ull);
}

TEST(ExplorerRecords, OnlyTheLatestAnswerReachesTheInspector) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  const auto first = drain(*ex);
  ASSERT_FALSE(first.empty());
  const auto r1 = std::get<RecordRequest>(first.back());
  ex->refresh_record();
  const auto r2 = std::get<RecordRequest>(drain(*ex).back());
  EXPECT_EQ(r2.generation, r1.generation + 1);
  EXPECT_EQ(r2.version, std::nullopt);
  // The older generation's answer is dropped; the latest one shows.
  ex->inspect_by_id(r1.node, r1.generation, {InspectorSubject::Text{"old"}});
  EXPECT_FALSE(ex->inspector.subject);
  ex->set_versions(r1.node, r1.generation, {{"v1", 1}});
  EXPECT_TRUE(ex->inspector.versions.empty());
  ex->set_versions(r2.node, r2.generation, {{"v2", 2}, {"v1", 1}});
  ex->inspect_by_id(r2.node, r2.generation, {InspectorSubject::Text{"new"}});
  ASSERT_TRUE(ex->inspector.subject);
  EXPECT_EQ(*ex->inspector.subject, (InspectorSubject{InspectorSubject::Text{"new"}}));
  EXPECT_EQ(ex->inspector.versions.size(), 2u);
  // A role is editable: Edit at its newest version, View at an older one.
  EXPECT_EQ(ex->inspector.mode, ActionMode::Edit);
  ex->shown_version = 1;
  ex->request_record(*ex->selection, 1);
  const auto r3 = std::get<RecordRequest>(drain(*ex).back());
  ex->inspect_by_id(r3.node, r3.generation, {InspectorSubject::Text{"v1"}});
  EXPECT_EQ(ex->inspector.mode, ActionMode::View);
  // A record spec is not editable: None.
  ex->focus("recordspec/Ostrane/Data/trades");
  ASSERT_EQ(ex->selection, "recordspec/Ostrane/Data/trades");
  const auto r4 = std::get<RecordRequest>(drain(*ex).back());
  ex->inspect_by_id(r4.node, r4.generation, {InspectorSubject::Text{"spec"}});
  EXPECT_EQ(ex->inspector.mode, ActionMode::None);
}

TEST(ExplorerInput, ContextMenuCommandsOnNodeAndFolderRows) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_testing::settle(*ex);
  drain(*ex);
  const auto key = ex->navigator.tree.view.selected();
  ASSERT_TRUE(key);
  const auto row = ex->navigator.tree.row_rect(*key);
  ASSERT_TRUE(row);
  const auto choose = [&](std::string_view item) {
    for (std::size_t i = 0; i < ex->menu.items.size(); ++i) {
      if (ex->menu.items[i].id != item) continue;
      const ui_paint::Rect r = ex->menu.item_rect(i, ex->menu_metrics, ex->rect);
      ex->pointer_down(r.x + 5, r.y + 5, test_fonts());
      ex->pointer_up(r.x + 5, r.y + 5);
      return;
    }
    ADD_FAILURE() << "no item " << item;
  };
  ex->context_click(row->x + 60, row->y + 5);
  ASSERT_TRUE(ex->menu.open);
  EXPECT_EQ(ex->menu_target.kind, MenuTargetRow::Kind::NodeRow);
  std::vector<std::string> ids;
  for (const auto& it : ex->menu.items) ids.push_back(it.id + (it.enabled ? "" : "-"));
  // "launch" is for agents only and hides; "delete" is off in the System
  // folders. Nothing makes a new asset, so no "new" is offered.
  EXPECT_EQ(ids, (std::vector<std::string>{"edit", "share", "delete-"}));
  choose("edit");
  EXPECT_EQ(drain(*ex), (std::vector<ExplorerAction>{NodeCommand{"system/role/orchestrator", "edit"}}));
  EXPECT_FALSE(ex->menu.open);
  // A folder row: the first row of the tree is the top folder.
  ex->navigator.group_by_kind = false;
  explorer_testing::settle(*ex);
  ex->navigator.tree.scroll_y.offset = 0;
  const float top = ex->navigator.tree.rect.y + 5;
  // The built-in actions are all the assets' own: a folder row has none,
  // and opens no menu.
  ex->context_click(60, top);
  EXPECT_FALSE(ex->menu.open);
  EXPECT_TRUE(drain(*ex).empty());
  // A configured folder action is offered there and queues its command.
  ex->config.menu.push_back({"tidy", "Tidy", explorer_core::Placement::folder(), "plus", std::nullopt, nullptr, false});
  ex->context_click(60, top);
  ASSERT_TRUE(ex->menu.open);
  EXPECT_EQ(ex->menu_target.kind, MenuTargetRow::Kind::FolderRow);
  const std::string folder = ex->menu_target.text;
  choose("tidy");
  const auto actions = drain(*ex);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(std::get<FolderCommand>(actions[0]), (FolderCommand{folder, "tidy"}));
  // A press outside closes the menu; the release that follows is swallowed.
  ex->context_click(60, top);
  ASSERT_TRUE(ex->menu.open);
  ex->pointer_down(1500, 800, test_fonts());
  ex->pointer_up(1500, 800);
  EXPECT_FALSE(ex->menu.open);
  EXPECT_TRUE(drain(*ex).empty());
  // Outside the navigator there is no context menu.
  ex->context_click(800, 400);
  EXPECT_FALSE(ex->menu.open);
}

TEST(ExplorerInput, InspectorButtonQueuesEditOrView) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_testing::answer_records(*ex);
  explorer_testing::settle(*ex);
  const auto b = ex->inspector.button_rect(ex->metrics);
  ASSERT_TRUE(b);
  ex->pointer_down(b->x + 4, b->y + 4, test_fonts());
  ex->pointer_up(b->x + 4, b->y + 4);
  EXPECT_EQ(drain(*ex), (std::vector<ExplorerAction>{NodeCommand{"system/role/orchestrator", "edit"}}));
  ex->inspector.mode = ActionMode::View;
  ex->pointer_down(b->x + 4, b->y + 4, test_fonts());
  ex->pointer_up(b->x + 4, b->y + 4);
  EXPECT_EQ(drain(*ex), (std::vector<ExplorerAction>{NodeCommand{"system/role/orchestrator", "view"}}));
}

// An asset nothing here can change (a live agent or specialist: the
// service takes no edit of its kind) is offered no Edit, neither by the
// inspector's button nor by its row's menu, and the inspector's header says
// it is read-only before anyone tries; an editable role says nothing of the
// kind.
TEST(ExplorerInput, AReadOnlyAssetOffersNoEditAndSaysSo) {
  auto ex = make();
  explorer_core::AssetCatalogue c = explorer_core::catalogue::seed();
  for (auto& n : c.nodes)
    if (n.kind == explorer_core::kind::kAgent || n.kind == explorer_core::kind::kSpecialist) n.editable = false;
  ASSERT_TRUE(ex->adopt(explorer_core::prepare(explorer_core::Graph::build(std::move(c.nodes), std::move(c.edges)),
                                               ex->config)));
  explorer_testing::settle(*ex);
  ex->actions.clear();
  struct Case {
    const char* node;
    ActionMode mode;
    bool read_only;
  };
  for (const Case& k : {Case{"agent/SYSTEM/wiring", ActionMode::None, true},
                        Case{"system/role/orchestrator", ActionMode::Edit, false}}) {
    SCOPED_TRACE(k.node);
    ex->focus(k.node);
    const auto r = std::get<RecordRequest>(drain(*ex).back());
    ex->inspect_by_id(r.node, r.generation, {InspectorSubject::Json{"{\"payloadType\": \"AGENT\"}"}});
    explorer_testing::settle(*ex);
    EXPECT_EQ(ex->inspector.mode, k.mode);
    EXPECT_EQ(ex->inspector.button_rect(ex->metrics).has_value(), !k.read_only);
    EXPECT_EQ(ex->inspector.says_read_only(), k.read_only);
    ASSERT_TRUE(ex->inspector.read_only_note);
    EXPECT_EQ(ex->inspector.read_only_note->text, "Read-only \u2014 it can't be changed here");
    EXPECT_EQ(ex->inspector.read_only_note->shown, ex->inspector.read_only_note->text) << "the note is cut short";
    // Its row's menu: Edit disabled, and choosing it queues nothing.
    const auto key = ex->navigator.tree.view.selected();
    ASSERT_TRUE(key);
    const auto row = ex->navigator.tree.row_rect(*key);
    ASSERT_TRUE(row);
    ex->context_click(row->x + 60, row->y + 5);
    ASSERT_TRUE(ex->menu.open);
    bool found = false;
    for (std::size_t i = 0; i < ex->menu.items.size(); ++i) {
      if (ex->menu.items[i].id != "edit") continue;
      found = true;
      EXPECT_EQ(ex->menu.items[i].enabled, !k.read_only);
      if (!k.read_only) continue;
      const ui_paint::Rect e = ex->menu.item_rect(i, ex->menu_metrics, ex->rect);
      ex->pointer_down(e.x + 5, e.y + 5, test_fonts());
      ex->pointer_up(e.x + 5, e.y + 5);
      EXPECT_TRUE(drain(*ex).empty());
    }
    EXPECT_TRUE(found);
    ex->escape();
  }
  // A notice (no content) says nothing of the kind.
  ex->focus("agent/SYSTEM/wiring");
  const auto r = std::get<RecordRequest>(drain(*ex).back());
  ex->inspect_by_id(r.node, r.generation, {InspectorSubject::Notice{"No preview available for this node."}});
  explorer_testing::settle(*ex);
  EXPECT_FALSE(ex->inspector.says_read_only());
}

TEST(ExplorerInput, CursorCodesWheelAndDividerDrag) {
  auto ex = loaded();
  const ui_paint::Rect d = ex->nav_split.divider_rect();
  const ui_paint::Rect id = ex->inspector_split.divider_rect();
  const ui_paint::Rect sd = ex->inspector.splitter.divider_rect();
  EXPECT_EQ(ex->cursor_at(d.x + 3, 300), 0);
  EXPECT_EQ(ex->cursor_at(id.x - 4, 300), 0);
  EXPECT_EQ(ex->cursor_at(sd.x + 50, sd.y + 2), 1);
  EXPECT_EQ(ex->cursor_at(800, 300), 2);
  // A divider drag moves the navigator's edge and keeps repainting.
  const float before = ex->nav_split.first_rect().width;
  ex->pointer_down(d.x, 300, test_fonts());
  EXPECT_TRUE(ex->dragging);
  EXPECT_EQ(ex->cursor_at(900, 300), 0);
  EXPECT_TRUE(ex->pointer_move(d.x + 100, 300, test_fonts()));
  EXPECT_EQ(ex->nav_split.first_rect().width, before + 100);
  EXPECT_EQ(ex->navigator.rect.width, before + 100);
  ex->pointer_up(d.x + 100, 300);
  EXPECT_FALSE(ex->dragging);
  EXPECT_FALSE(ex->pointer_move(d.x + 300, 300, test_fonts()) && ex->dragging);
  // The host turns a wheel step into y × −40; over the canvas a negative
  // delta zooms in ×1.1 about the pointer, a zero or positive one out.
  const ui_paint::Rect c = ex->canvas_rect();
  ex->canvas.set_view({1.0f, 0, 0});
  const double px = c.x + 100, py = c.y + 50;
  ex->wheel(px, py, 1 * -40.0f);
  EXPECT_FLOAT_EQ(ex->canvas.view().scale, 1.1f);
  EXPECT_FLOAT_EQ(ex->canvas.view().pan_x, 100 - 1.1f * 100);
  ex->wheel(px, py, 0);
  EXPECT_NEAR(ex->canvas.view().scale, 1.0f, 1e-6);
  for (int i = 0; i < 60; ++i) ex->wheel(px, py, -40);
  EXPECT_FLOAT_EQ(ex->canvas.view().scale, 5.0f);
  for (int i = 0; i < 60; ++i) ex->wheel(px, py, 40);
  EXPECT_FLOAT_EQ(ex->canvas.view().scale, 0.1f);
  // While the menu is open the wheel does nothing.
  ex->menu = ui_core::Menu::single(100, 100, {{"x", "x", {}, true}});
  ex->wheel(px, py, -40);
  EXPECT_FLOAT_EQ(ex->canvas.view().scale, 0.1f);
}

TEST(ExplorerInput, TypedCharactersAndEscape) {
  auto ex = loaded();
  const char32_t dropped[] = {U'\t', 0x7F, 0x85, 0x9F, 0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF};
  for (const char32_t c : dropped) ex->insert_char(c);
  EXPECT_EQ(ex->navigator.search_text(), "");
  ex->insert_char(U'a');
  ex->insert_char(0xE9);
  ex->insert_char(0x1F600);
  EXPECT_EQ(ex->navigator.search_text(), "a\u00e9\U0001F600");
  ex->backspace();
  EXPECT_EQ(ex->navigator.search_text(), "a\u00e9");
  EXPECT_TRUE(ex->escape());
  EXPECT_EQ(ex->navigator.search_text(), "");
  EXPECT_FALSE(ex->escape());
  ex->menu = ui_core::Menu::single(100, 100, {{"x", "x", {}, true}});
  ex->menu_target = {MenuTargetRow::Kind::NodeRow, "n"};
  EXPECT_TRUE(ex->escape());
  EXPECT_FALSE(ex->menu.open);
  EXPECT_EQ(ex->menu_target.kind, MenuTargetRow::Kind::None);
}

TEST(ExplorerInput, CancelClearsEveryPressAndQueuesNothing) {
  auto ex = loaded();
  const auto& tb = ex->toolbar.buttons[CanvasToolbar::kCaretDown].rect;
  ex->pointer_down(tb.x + 3, tb.y + 3, test_fonts());
  EXPECT_TRUE(ex->toolbar.buttons[CanvasToolbar::kCaretDown].pressed);
  ex->pointer_cancel();
  EXPECT_FALSE(ex->toolbar.buttons[CanvasToolbar::kCaretDown].pressed);
  EXPECT_FALSE(ex->take_action());
  // The layout direction buttons re-lay the same cards out.
  const std::uint64_t g = ex->canvas.generation();
  ex->pointer_down(tb.x + 3, tb.y + 3, test_fonts());
  ex->pointer_up(tb.x + 3, tb.y + 3);
  EXPECT_EQ(ex->canvas.layout_option(), 0);
  EXPECT_GT(ex->canvas.generation(), g);
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(ExplorerView, MarkdownPreviewUsesTheInspectorsOwnBottomPane) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_testing::answer_records(*ex);
  explorer_testing::settle(*ex);
  const auto preview = ex->payload_preview();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->rect, ex->inspector.markdown_area(ex->metrics));
  EXPECT_GE(preview->rect.y, ex->inspector.bottom_pane().y + ex->metrics.control_height());
  EXPECT_EQ(preview->text, *explorer_core::catalogue::document_text("system/role/orchestrator"));
  // Shown: nothing covers it; half-way through a fade, half of the panel.
  EXPECT_EQ(ex->preview_cover_alpha(1), 0);
  ex->inspector.fade = 0.5f;
  EXPECT_FLOAT_EQ(ex->preview_cover_alpha(0.8f), 0.4f);
  ex->inspector.fade = 0;
  EXPECT_FLOAT_EQ(ex->preview_cover_alpha(0.8f), 0.8f);
}

TEST(ExplorerInput, HostWheelDeltaNeverForwardsHorizontalOnlyEvents) {
  EXPECT_EQ(wheel_delta(0, 1), -40.0f);
  EXPECT_EQ(wheel_delta(2, -2), 80.0f);
  EXPECT_EQ(wheel_delta(3, 0), std::nullopt);
  EXPECT_EQ(wheel_delta(0, std::nanf("")), std::nullopt);
}

TEST(ExplorerInput, CanvasClicksSelectAndOpenAndHoverClearsOffWindow) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_testing::settle(*ex);
  drain(*ex);
  const auto& places = ex->canvas.current()->places;
  const auto it = std::find_if(places.begin(), places.end(),
                               [](const CardPlace& p) { return p.id != "system/role/orchestrator"; });
  ASSERT_NE(it, places.end());
  const ViewTransform v = ex->canvas.view();
  const double x = ex->strip_content.x + it->to.x * v.scale + v.pan_x + 4;
  const double y = ex->strip_content.y + it->to.y * v.scale + v.pan_y + 4;
  EXPECT_TRUE(ex->hover_at(x, y));
  EXPECT_EQ(ex->canvas.hovered(), it->id);
  EXPECT_TRUE(ex->hover_at(-10000, -10000));
  EXPECT_FALSE(ex->canvas.hovered());
  EXPECT_FALSE(ex->hover_at(-10000, -10000));  // nothing left to clear
  // One click selects without moving the focus; the record is asked for.
  double now = 100;
  ex->canvas.set_clock([&] { return now; });
  ex->pointer_down(x, y, test_fonts());
  ex->pointer_up(x, y);
  EXPECT_EQ(ex->selection, it->id);
  EXPECT_EQ(ex->focused, "system/role/orchestrator");
  const auto a = drain(*ex);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(std::get<RecordRequest>(a.back()).node, it->id);
  // A second click soon after opens it: the focus moves, with history.
  now += 0.2;
  ex->pointer_down(x, y, test_fonts());
  ex->pointer_up(x, y);
  EXPECT_EQ(ex->focused, it->id);
  EXPECT_EQ(ex->back.back(), "system/role/orchestrator");
}

TEST(ExplorerInput, SpineToggleAndTheIssueListWheel) {
  auto ex = loaded();
  ex->focus("system/role/orchestrator");
  explorer_testing::settle(*ex);
  const ui_paint::Rect s = ex->navigator.spine_square;
  const std::uint64_t g = ex->canvas.generation();
  ex->pointer_down(s.x + 3, s.y + 3, test_fonts());
  ex->pointer_up(s.x + 3, s.y + 3);
  EXPECT_TRUE(ex->spine_only);
  EXPECT_TRUE(ex->navigator.spine_box.toggled);
  EXPECT_GT(ex->canvas.generation(), g);
  // The issue list scrolls only while open, and never past its end.
  const ui_paint::Rect list = ex->issues_strip.section_rect();
  ex->wheel(list.x + 50, list.y + list.height - 2, 40);
  EXPECT_EQ(ex->issues.scroll, 0);
  ex->issues_strip.set_collapsed(false);
  for (int i = 0; i < 30; ++i) ex->tick(1.0f / 60);
  ex->layout(ex->rect);
  const ui_paint::Rect open = ex->issues_strip.section_rect();
  const float content = ex->issues.content_height(ex->metrics);
  const float visible = open.height - ex->metrics.strip_height();
  ex->wheel(open.x + 50, open.y + open.height - 2, 1e6f);
  EXPECT_FLOAT_EQ(ex->issues.scroll, std::max(content - visible, 0.0f));
  ex->wheel(open.x + 50, open.y + open.height - 2, -1e6f);
  EXPECT_EQ(ex->issues.scroll, 0);
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(ExplorerInput, AnIssueRowClickFocusesItsAsset) {
  auto ex = loaded();
  ex->issues_strip.set_collapsed(false);
  for (int i = 0; i < 30; ++i) ex->tick(1.0f / 60);
  ex->layout(ex->rect);
  ex->prepare_paint(test_fonts(), light());
  ASSERT_FALSE(ex->issues.laid_out().empty());
  const auto& row = ex->issues.laid_out()[0].rows.at(0);
  const double x = row.caption.rect.x + 20, y = row.caption.rect.y + row.caption.rect.height / 2;
  ex->pointer_down(x, y, test_fonts());
  ex->pointer_up(x, y);
  EXPECT_EQ(ex->focused, row.id);
}

}  // namespace
}  // namespace explorer

namespace explorer {
namespace {

TEST(ExplorerLayout, TheCanvasRefitsOnlyOnAViewportMoveOverHalfAPixel) {
  auto ex = loaded();  // the live configuration fits automatically
  ASSERT_TRUE(ex->canvas.auto_fit);
  const ui_paint::Rect r = ex->rect;
  for (int i = 0; i < 60; ++i) ex->tick(0.1f);
  // Pane edges snap to pixels, so the viewport moves by whole pixels or
  // not at all: check the rule against the viewport the layout produced.
  for (const float grow : {0.0f, 0.2f, 0.4f, 3.0f}) {
    ex->layout(r);
    for (int i = 0; i < 60; ++i) ex->tick(0.1f);
    ex->canvas.set_view({0.5f, 3, 4});
    const ui_paint::Rect before = ex->canvas_rect();
    ex->layout({r.x, r.y, r.width + grow, r.height + grow});
    const ui_paint::Rect after = ex->canvas_rect();
    const bool moved = std::fabs(after.width - before.width) > 0.5f || std::fabs(after.height - before.height) > 0.5f;
    EXPECT_EQ(ex->canvas.view_animating(), moved) << grow;
    if (grow == 0.0f) {
      EXPECT_FALSE(moved);
    }
    if (grow == 3.0f) {
      EXPECT_TRUE(moved);
    }
  }
}

}  // namespace
}  // namespace explorer

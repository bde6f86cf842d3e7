// The wire pane's input over the mock wire: presses and releases on rows
// and buttons, the row menu's items per row state, the two confirmations and
// Escape, the wheel, the keys, the selection rule, and each `WireOutcome`.
#include <gtest/gtest.h>

#include <functional>

#include "ui-core/tests/long_menu.hpp"
#include "wire-pane/pane.hpp"
#include "wire-pane/testing/world.hpp"

namespace wire_pane {
namespace {

using testing::light;
using testing::World;

constexpr const char* kPositions = "11111111-0000-0000-0000-000000000001";  // live subscription
constexpr const char* kTrades = "11111111-0000-0000-0000-000000000002";
constexpr const char* kReport = "11111111-0000-0000-0000-000000000004";  // the signal

text_engine::FontSystem& input_fonts() { return test_fonts(); }

struct Fixture {
  World w;
  WirePane p = WirePane::make(input_fonts());

  explicit Fixture(Rect r = {0, 0, 1600, 900}) {
    p.layout(r, input_fonts());
    frame();
  }
  // One host frame: adoption, layout, preparation.
  void frame() {
    p.sync(w.model, &w.directory, 1, input_fonts());
    p.layout(p.rect, input_fonts());
    p.prepare(light(), 1, input_fonts());
  }
  Rect row(const char* id) {
    const auto r = p.grid.row_rect(id);
    EXPECT_TRUE(r) << id;
    return r.value_or(Rect{});
  }
  void click(Rect r) {
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    p.pointer_down(x, y, input_fonts());
    p.pointer_up(x, y, input_fonts());
  }
  // Opens the row menu over a row (or the list's empty area) and chooses
  // the item with `id`.
  void choose(std::optional<const char*> over, std::string_view id) {
    Rect r = over ? row(*over) : Rect{p.grid_rect.x + 40, p.grid_rect.y + p.grid_rect.height - 20, 1, 1};
    ASSERT_TRUE(p.context_click(r.x + 40, r.y + r.height / 2));
    p.prepare(light(), 1, input_fonts());
    for (std::size_t i = 0; i < p.menu.items.size(); ++i) {
      if (p.menu.items[i].id != id) continue;
      click(p.menu.item_rect(i, p.menu_metrics, p.rect));
      return;
    }
    FAIL() << "no item " << id;
  }
  // Chooses prompt button `index`.
  void answer(std::size_t index) {
    for (int i = 0; i < 30; ++i) p.tick(1.0f / 30);
    click(p.prompt.layout(p.rect).buttons.at(index));
  }
  std::vector<std::size_t> tags() {
    std::vector<std::size_t> out;
    for (const WireOutcome& o : p.take_outcomes()) out.push_back(o.v.index());
    return out;
  }
};

std::vector<std::string> ids_of(const ui_core::Menu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.id + (i.enabled ? "" : "(off)"));
  return out;
}

TEST(WirePaneInput, PressesAndReleasesOnRowsAndButtons) {
  Fixture f;
  // A press on a row selects it and reports it; the release changes nothing more.
  f.click(f.row(kTrades));
  EXPECT_EQ(f.p.selected_id, kTrades);
  auto out = f.p.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<WireOutcome::Selected>(out[0].v).id, kTrades);
  // A press on the selected row again reports nothing.
  f.click(f.row(kTrades));
  EXPECT_TRUE(f.p.take_outcomes().empty());
  // The segment switches on a release over the pressed segment only.
  const Rect sig = f.p.segments.segment_rect(1), subs = f.p.segments.segment_rect(0);
  f.p.pointer_down(sig.x + 4, sig.y + 4, input_fonts());
  f.p.pointer_up(subs.x + 4, subs.y + 4, input_fonts());
  EXPECT_EQ(f.p.segment, 0u);
  f.click(sig);
  EXPECT_EQ(f.p.segment, 1u);
  f.frame();
  ASSERT_EQ(f.p.visible.size(), 1u);
  EXPECT_EQ(f.p.visible[0].id, kReport);
  // A toolbar button released outside opens nothing; inside it opens the form.
  const Rect b = f.p.new_signal.rect;
  f.p.pointer_down(b.x + 3, b.y + 3, input_fonts());
  EXPECT_TRUE(f.p.new_signal.pressed);
  f.p.pointer_up(b.x + b.width + 40, b.y + 3, input_fonts());
  EXPECT_FALSE(f.p.form.open);
  EXPECT_FALSE(f.p.new_signal.pressed);
  f.click(f.p.new_subscription.rect);
  EXPECT_TRUE(f.p.form.open);
  EXPECT_EQ(f.p.form.mode, FormMode::Subscription);
  // The divider's grab zone starts a drag and asks for the resize cursor.
  Fixture g;
  const Rect d = g.p.split.divider_rect();
  EXPECT_EQ(g.p.cursor_at(d.x, d.y + 100), 0);
  EXPECT_EQ(g.p.cursor_at(d.x + 200, d.y + 100), 2);
  const float before = g.p.list_rect().width;
  g.p.pointer_down(d.x, d.y + 100, input_fonts());
  EXPECT_TRUE(g.p.split_moved);
  EXPECT_TRUE(g.p.pointer_move(d.x + 100, d.y + 100, input_fonts()));
  g.p.pointer_up(d.x + 100, d.y + 100, input_fonts());
  EXPECT_NEAR(g.p.list_rect().width, before + 100, 1);
  EXPECT_EQ(g.p.split.dragging, 0u);
}

// The detail card's read-only picker never keeps a drag past a press in the
// pane or a re-seed with another subscription's fields (the picker's
// refresh): a started drag is planted as if one had been left running.
TEST(WirePaneInput, APressOrAReseedCallsOffTheCardPickersDrag) {
  Fixture f;
  f.click(f.row(kPositions));
  f.frame();
  ASSERT_TRUE(f.p.card.picker_shown);
  auto plant = [&] {
    dataview_config::PickerDrag d;
    d.id = "leftover";
    d.key = "leftover";
    d.started = true;
    f.p.card.picker.drag = d;
  };
  struct Case {
    const char* where;
    std::function<Rect()> at;
  };
  const Case cases[] = {
      {"a row of the list", [&] { return f.row(kTrades); }},
      {"the filter field", [&] { return f.p.filter.rect; }},
      {"a segment", [&] { return f.p.segments.segment_rect(0); }},
      {"the card's picker", [&] { return f.p.card.picker_rect; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    f.click(f.row(kPositions));
    f.frame();
    ASSERT_TRUE(f.p.card.picker_shown);
    plant();
    const Rect r = c.at();
    f.p.pointer_down(r.x + r.width / 2, r.y + r.height / 2, input_fonts());
    EXPECT_FALSE(f.p.card.picker.drag);
    f.p.pointer_up(r.x + r.width / 2, r.y + r.height / 2, input_fonts());
  }
  // Showing another subscription re-seeds the picker, which ends the drag too.
  f.click(f.row(kPositions));
  f.frame();
  plant();
  (void)f.p.select(kTrades, false);
  f.frame();
  ASSERT_TRUE(f.p.card.picker_shown);
  EXPECT_FALSE(f.p.card.picker.drag);
  // An open prompt takes the press: the card is not touched.
  f.choose(kPositions, "publish");
  ASSERT_TRUE(f.p.prompt.open);
  f.frame();
  plant();
  const Rect row = f.row(kTrades);
  f.p.pointer_down(row.x + 4, row.y + 4, input_fonts());
  EXPECT_TRUE(f.p.card.picker.drag);
}

TEST(WirePaneInput, RowMenuItemsFollowTheRowAndItsRequests) {
  Fixture f;
  f.w.model.mark_in_flight(kTrades);
  f.frame();
  struct Case {
    std::optional<const char*> over;
    std::vector<std::string> items;
    std::optional<std::string> menu_row;
  };
  const Case cases[] = {
      {kPositions, {"publish", "show", "cancel", "refresh"}, kPositions},
      {kTrades, {"publish(off)", "show", "cancel(off)", "refresh"}, kTrades},
      {std::nullopt, {"refresh"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.over.value_or("empty area"));
    const Rect r = c.over ? f.row(*c.over) : Rect{f.p.grid_rect.x + 40, f.p.grid_rect.y + f.p.grid_rect.height - 20, 1, 1};
    ASSERT_TRUE(f.p.context_click(r.x + 40, r.y + r.height / 2));
    EXPECT_TRUE(f.p.menu.open);
    EXPECT_EQ(ids_of(f.p.menu), c.items);
    EXPECT_EQ(f.p.menu_row, c.menu_row);
    if (c.over) {
      EXPECT_EQ(f.p.selected_id, *c.over);  // a secondary click selects its row
    }
  }
  // A signal row offers no "Show on dashboard…".
  EXPECT_TRUE(f.p.key(PaneKey::of(PaneKey::Kind::Escape), input_fonts()));
  f.click(f.p.segments.segment_rect(1));
  f.frame();
  const Rect r = f.row(kReport);
  ASSERT_TRUE(f.p.context_click(r.x + 40, r.y + 4));
  EXPECT_EQ(ids_of(f.p.menu), (std::vector<std::string>{"publish", "cancel", "refresh"}));
  // Outside the list: not handled, and the open menu closes.
  EXPECT_FALSE(f.p.context_click(f.p.card_rect.x + 40, f.p.card_rect.y + 40));
  EXPECT_FALSE(f.p.menu.open);
  // Nothing opens a menu over a prompt or the form.
  f.p.open_form(FormMode::Signal, input_fonts());
  EXPECT_TRUE(f.p.context_click(r.x + 40, r.y + 4));
  EXPECT_FALSE(f.p.menu.open);
}

TEST(WirePaneInput, ConfirmationsAnswerOnlyOnTheirSecondButton) {
  struct Case {
    const char* item;
    std::size_t button;
    std::optional<std::size_t> tag;  // the outcome's tag when one is appended
  };
  const Case cases[] = {
      {"cancel", 0, std::nullopt},  // "Keep"
      {"cancel", 1, 1},             // "Cancel schedule"
      {"publish", 0, std::nullopt}, // "Cancel"
      {"publish", 1, 2},            // "Publish now"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.button));
    Fixture f;
    f.choose(kTrades, c.item);
    ASSERT_TRUE(f.p.prompt.open);
    ASSERT_TRUE(f.p.purpose);
    EXPECT_EQ(f.p.purpose->id, kTrades);
    (void)f.p.take_outcomes();  // the secondary click's Selected
    // The selection moving meanwhile does not change what the prompt asks about.
    (void)f.p.select(std::string(kPositions), false);
    f.answer(c.button);
    EXPECT_FALSE(f.p.purpose);
    const auto out = f.p.take_outcomes();
    if (!c.tag) {
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].v.index(), *c.tag);
    const std::string id = *c.tag == 1 ? std::get<WireOutcome::CancelSchedule>(out[0].v).id
                                       : std::get<WireOutcome::PublishNow>(out[0].v).id;
    EXPECT_EQ(id, kTrades);
  }
  // The texts name the row's topic and its channel's display name.
  Fixture f;
  f.choose(kTrades, "cancel");
  EXPECT_EQ(f.p.prompt.spec->title, "Cancel \u2018trades\u2019?");
  EXPECT_NE(f.p.prompt.spec->message.find("stop receiving it."), std::string::npos);
  // Escape answers nothing; input meanwhile never reaches the list.
  (void)f.p.take_outcomes();
  f.p.key(PaneKey::of(PaneKey::Kind::Down), input_fonts());
  EXPECT_EQ(f.p.selected_id, kTrades);
  EXPECT_TRUE(f.p.wheel(f.p.grid_rect.x + 10, f.p.grid_rect.y + 40, 1));
  EXPECT_TRUE(f.p.key(PaneKey::of(PaneKey::Kind::Escape), input_fonts()));
  EXPECT_FALSE(f.p.prompt.open);
  EXPECT_FALSE(f.p.purpose);
  EXPECT_TRUE(f.p.take_outcomes().empty());
  // An id no longer listed still asks, with dashes for its names.
  const ui_core::PromptSpec gone = cancel_confirmation("\u2014", "\u2014", 10, 13, 18, input_fonts());
  EXPECT_EQ(gone.title, "Cancel \u2018\u2014\u2019?");
  const ui_core::PromptSpec pub = publish_confirmation("trades", "Holdings watch", 400, 13, 18, input_fonts());
  EXPECT_EQ(pub.title, "Publish now?");
  EXPECT_EQ(pub.message, "\u2018trades\u2019 publishes to Holdings watch at once, outside its schedule.");
  EXPECT_EQ(pub.buttons.at(1).label, "Publish now");
}

TEST(WirePaneInput, AWheelNotchScrollsThreeRows) {
  World w;
  std::vector<wire::WireSchedule> many;
  for (int i = 0; i < 60; ++i) {
    wire::WireSchedule s = wire::MockWire::seed()[0];
    s.id = "row-" + std::to_string(i);
    many.push_back(s);
  }
  w.model.apply_listing(many);
  WirePane p = WirePane::make(input_fonts());
  p.layout({0, 0, 1600, 600}, input_fonts());
  p.sync(w.model, &w.directory, 1, input_fonts());
  p.layout(p.rect, input_fonts());
  p.prepare(light(), 1, input_fonts());
  ASSERT_FLOAT_EQ(p.grid.row_height, 32);
  p.grid.scroll_y.offset = 500;
  EXPECT_TRUE(p.wheel(p.grid_rect.x + 20, p.grid_rect.y + 60, 1));
  EXPECT_FLOAT_EQ(p.grid.scroll_y.offset, 500 - 96);
  EXPECT_TRUE(p.needs_paint);
  // Outside the list and the card's picker the wheel is not the pane's.
  EXPECT_FALSE(p.wheel(p.list_rect().x + 4, p.list_rect().y + 4, 1));
}

// An open menu taller than the pane takes the wheel (three rows a notch);
// the list under it stays where it was.
TEST(WirePaneInput, AnOpenMenuTakesTheWheel) {
  Fixture f({0, 0, 1600, 240});
  f.p.grid.scroll_y.offset = 0;
  f.p.menu = ui_core_test::long_menu(f.p.grid_rect.x + 20, f.p.grid_rect.y + 10);
  const float under = f.p.grid.scroll_y.offset;
  f.p.needs_paint = false;
  EXPECT_TRUE(f.p.wheel(f.p.grid_rect.x + 40, f.p.grid_rect.y + 40, -1));
  EXPECT_FLOAT_EQ(f.p.menu.scroll, 3 * f.p.menu_metrics.row_height);
  EXPECT_TRUE(f.p.needs_paint);
  EXPECT_TRUE(f.p.wheel(f.p.grid_rect.x + 40, f.p.grid_rect.y + 40, 5));
  EXPECT_FLOAT_EQ(f.p.menu.scroll, 0);
  EXPECT_EQ(f.p.grid.scroll_y.offset, under);
  EXPECT_TRUE(f.p.menu.open);
}

// The wheel over a card too short for its content scrolls the card (three
// list rows a notch, up to its end); over a card that fits it is not the
// pane's, and over the card's field list the list takes it first.
TEST(WirePaneInput, TheWheelOverAShortCardScrollsItsContent) {
  Fixture f({0, 0, 700, 400});
  f.click(f.row(kPositions));
  f.frame();
  DetailCard& c = f.p.card;
  ASSERT_TRUE(c.picker_shown);
  ASSERT_GT(c.scroll.max_offset(), 0.0f);
  const float x = c.rows_block.x + 20, y = c.rows_block.y + 10;
  EXPECT_TRUE(f.p.wheel(x, y, -1));
  EXPECT_FLOAT_EQ(c.scroll.offset, std::min(3 * f.p.grid.row_height, c.scroll.max_offset()));
  EXPECT_TRUE(f.p.needs_paint);
  for (int i = 0; i < 10; ++i) (void)f.p.wheel(x, y, -1);
  EXPECT_EQ(c.scroll.offset, c.scroll.max_offset());
  // At its end the list is whole above the bar; a notch up moves it back.
  const Rect list = c.picker_visible();
  EXPECT_EQ(list, c.picker_rect);
  EXPECT_TRUE(f.p.wheel(list.x + 10, list.y + list.height - 4, 1));
  EXPECT_LT(c.scroll.offset, c.scroll.max_offset());

  Fixture tall({0, 0, 1600, 900});
  tall.click(tall.row(kPositions));
  tall.frame();
  const DetailCard& fits = tall.p.card;
  ASSERT_EQ(fits.scroll.max_offset(), 0.0f);
  EXPECT_FALSE(tall.p.wheel(fits.rows_block.x + 20, fits.rows_block.y + 10, -1));
}

TEST(WirePaneInput, KeysMoveTheSelectionAndEscapeUndoesOneStepAtATime) {
  Fixture f;
  using K = PaneKey::Kind;
  const auto key = [&](K k) { return f.p.key(PaneKey::of(k), input_fonts()); };
  // From no selection both Up and Down select the first row.
  EXPECT_TRUE(key(K::Up));
  EXPECT_EQ(f.p.selected_id, f.p.visible[0].id);
  EXPECT_TRUE(key(K::Up));  // the first row stays
  EXPECT_EQ(f.p.selected_id, f.p.visible[0].id);
  EXPECT_TRUE(key(K::Down));
  EXPECT_EQ(f.p.selected_id, f.p.visible[1].id);
  EXPECT_EQ(f.tags(), (std::vector<std::size_t>{0, 0}));  // the unchanged Up reported nothing
  EXPECT_FALSE(key(K::Enter));
  // Tab focuses the filter; text without its tabs and line feeds.
  EXPECT_TRUE(key(K::Tab));
  EXPECT_TRUE(f.p.filter_focused);
  EXPECT_TRUE(f.p.key(PaneKey::typed("tr\ta\nd"), input_fonts()));
  EXPECT_EQ(f.p.filter.input.text(), "trad");
  EXPECT_TRUE(f.p.rows_dirty);
  f.frame();
  ASSERT_EQ(f.p.visible.size(), 1u);
  // A menu open: Escape closes it first, and Up/Down do nothing.
  const Rect r = f.row(kTrades);
  f.p.context_click(r.x + 30, r.y + 4);
  (void)f.p.take_outcomes();
  EXPECT_FALSE(key(K::Down));
  EXPECT_TRUE(key(K::Escape));
  EXPECT_FALSE(f.p.menu.open);
  EXPECT_TRUE(f.p.filter_focused);
  // Then the focused filter loses focus, then the filter is cleared, then
  // the selection goes (reported), then nothing is left to undo.
  EXPECT_TRUE(key(K::Escape));
  EXPECT_FALSE(f.p.filter_focused);
  EXPECT_TRUE(key(K::Escape));
  EXPECT_EQ(f.p.filter.input.text(), "");
  EXPECT_TRUE(key(K::Escape));
  EXPECT_FALSE(f.p.selected_id);
  const auto out = f.p.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(std::get<WireOutcome::Selected>(out[0].v).id);
  EXPECT_FALSE(key(K::Escape));
  const std::uint64_t inputs = f.p.inputs;
  EXPECT_FALSE(key(K::Left));  // navigation keys belong to a focused filter
  EXPECT_EQ(f.p.inputs, inputs);
}

TEST(WirePaneInput, SelectionRule) {
  Fixture f;
  // A row of the other kind switches the segment.
  EXPECT_TRUE(f.p.select(std::string(kReport), false));
  EXPECT_EQ(f.p.segment, 1u);
  EXPECT_TRUE(f.p.rows_dirty);
  f.frame();
  EXPECT_EQ(f.p.grid.view.selected(), kReport);
  // An unlisted id changes nothing; absent deselects.
  EXPECT_FALSE(f.p.select(std::string("nope"), true));
  EXPECT_EQ(f.p.selected_id, kReport);
  EXPECT_TRUE(f.p.select(std::nullopt, true));
  EXPECT_FALSE(f.p.select(std::nullopt, true));
  EXPECT_EQ(f.tags(), (std::vector<std::size_t>{0}));
  // A pending id waits for its row; the next adoption selects it.
  f.p.select_pending(std::string("new-id"));
  EXPECT_EQ(f.p.pending_selection, "new-id");
  auto rows = f.w.model.rows;
  rows.push_back(rows[1]);
  rows.back().id = "new-id";
  f.w.model.apply_listing(rows);
  f.frame();
  EXPECT_EQ(f.p.selected_id, "new-id");
  EXPECT_FALSE(f.p.pending_selection);
  EXPECT_TRUE(f.p.take_outcomes().empty());
  // The studio's request for a feed selects its row without reporting.
  EXPECT_TRUE(f.p.reveal_feed(f.w.model.rows[2].feed.channel, "pnl"));
  EXPECT_EQ(f.p.selected_id, f.w.model.rows[2].id);
  EXPECT_FALSE(f.p.reveal_feed("nowhere", "pnl"));
  EXPECT_TRUE(f.p.take_outcomes().empty());
}

TEST(WirePaneInput, EachOutcomeFromItsGesture) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> act;
    std::size_t tag;
  };
  const Case cases[] = {
      {"Selected", [](Fixture& f) { f.click(f.row(kPositions)); }, 0},
      {"CancelSchedule",
       [](Fixture& f) {
         (void)f.p.select(std::string(kTrades), false);
         f.frame();
         f.click(f.p.card.cancel_button.rect);
         f.answer(1);
       },
       1},
      {"PublishNow",
       [](Fixture& f) {
         (void)f.p.select(std::string(kTrades), false);
         f.frame();
         f.click(f.p.card.publish_button.rect);
         f.answer(1);
       },
       2},
      {"CreateSignal",
       [](Fixture& f) {
         f.p.open_form(FormMode::Signal, input_fonts());
         f.p.form.choose_channel(0, input_fonts());
         f.p.form.topic.insert_text("alerts");
         f.p.form.validate(input_fonts());
         f.p.key(PaneKey::of(PaneKey::Kind::Enter), input_fonts());
       },
       3},
      {"CreateSubscription",
       [](Fixture& f) {
         f.p.open_form_for_view(f.p.views.at(0), input_fonts());
         f.p.form.choose_channel(0, input_fonts());
         f.p.form.topic.insert_text("daily");
         f.p.form.validate(input_fonts());
         f.p.key(PaneKey::of(PaneKey::Kind::Enter), input_fonts());
       },
       4},
      {"ShowOnDashboard", [](Fixture& f) { f.choose(kPositions, "show"); }, 5},
      {"DismissNotice",
       [](Fixture& f) {
         f.w.model.push_notice("oops", true);
         f.frame();
         f.click(f.p.notices.at(0).dismiss.rect);
       },
       6},
      {"Refresh", [](Fixture& f) { f.choose(std::nullopt, "refresh"); }, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.act(f);
    const auto out = f.p.take_outcomes();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().v.index(), c.tag);
    if (c.tag == 5) {
      const auto& show = std::get<WireOutcome::ShowOnDashboard>(out.back().v);
      EXPECT_EQ(show.topic, "positions");
    }
  }
  // Closing the form without creating appends nothing and raises its flag.
  Fixture f;
  f.p.open_form(FormMode::Signal, input_fonts());
  f.p.key(PaneKey::of(PaneKey::Kind::Escape), input_fonts());
  EXPECT_TRUE(f.p.take_outcomes().empty());
  EXPECT_TRUE(f.p.form_dismissed);
}

TEST(WirePaneInput, TickSetsTheFrameFlagAndLeaveClearsHover) {
  Fixture f;
  f.p.tick(0.016f);
  EXPECT_TRUE(f.p.frame_dirty);  // the first frame's paint was asked
  EXPECT_FALSE(f.p.needs_paint);
  f.p.tick(0.016f);
  EXPECT_FALSE(f.p.frame_dirty);  // idle
  const Rect b = f.p.new_signal.rect;
  EXPECT_TRUE(f.p.pointer_move(b.x + 2, b.y + 2, input_fonts()));
  EXPECT_TRUE(f.p.new_signal.hover);
  EXPECT_TRUE(f.p.pointer_leave());
  EXPECT_FALSE(f.p.new_signal.hover);
  EXPECT_FALSE(f.p.pointer_leave());
  // The caret blink reaches the focused filter only.
  EXPECT_FALSE(f.p.set_caret_visible(false));
  f.p.key(PaneKey::of(PaneKey::Kind::Tab), input_fonts());
  EXPECT_TRUE(f.p.set_caret_visible(true));
  EXPECT_TRUE(f.p.has_text_focus());
}

}  // namespace
}  // namespace wire_pane

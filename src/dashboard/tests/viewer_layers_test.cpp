// The viewer's upper layers and the input that reaches them first: the
// shared prompt (routing, its layer), the frame hook's two layers, the ids
// overlay and the drop minimap, the pointer shapes, the view toggles, and
// what losing the pointer drops.
#include <gtest/gtest.h>

#include <functional>

#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-icons/testing/icons.hpp"

namespace dashboard {
namespace {

using docking::testing::FakeContent;

// A modal host that logs what the viewer asks of it and paints one square
// into each of its layers.
class FakeHook final : public FrameHook {
 public:
  explicit FakeHook(std::vector<std::string>& log) : log_(log) {}
  bool active = true;
  bool is_active() const override { return active; }
  bool captures_keys() const override { return active; }
  bool animate(float) override { return false; }
  bool pointer_move(float, float) override { return note("move", true); }
  bool pointer_down(float, float) override { return note("down", true); }
  bool pointer_up(float, float) override { return note("up", true); }
  bool wheel(float, float, float, bool) override { return note("wheel", true); }
  void pointer_leave() override { note("leave", false); }
  std::uint8_t cursor_at(float, float) override { return 1; }
  void prepare(ui_paint::Rect viewport, const ui_paint::Palette&, float scale, text_engine::FontSystem&) override {
    note("prepare " + std::to_string(int(viewport.width)) + " " + std::to_string(int(scale * 10)), false);
  }
  void paint_panes(ui_paint::Paint& p) override { p.fill_rect({10, 10, 20, 20}, ui_paint::Rgba{255, 0, 0, 1}); }
  void paint_overlay(ui_paint::Paint& p) override {
    p.fill_rect({40, 10, 20, 20}, ui_paint::Rgba{0, 255, 0, 1});
    p.fill_rect({70, 10, 20, 20}, ui_paint::Rgba{0, 0, 255, 1});
  }

 private:
  bool note(const std::string& what, bool answer) {
    log_.push_back(what);
    return answer;
  }
  std::vector<std::string>& log_;
};

struct Layers {
  std::shared_ptr<docking::testing::Log> log = std::make_shared<docking::testing::Log>();
  std::unique_ptr<Viewer> v;
  docking::PanelCtx ctx;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};
  ui_core::Prompt prompt = ui_core::Prompt::make();

  explicit Layers(std::size_t n, std::size_t panes = 1) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back("Dashboard " + std::to_string(i + 1));
    v = Viewer::create(test_fonts(), names, ViewerMetrics::medium(), nullptr);
    for (DashboardEntry& e : v->dashboards) {
      docking::PanelId last = 0;
      for (std::size_t k = 0; k < panes; ++k) {
        auto [ok, id] = e.content->insert_content(std::make_unique<FakeContent>(log, "p" + std::to_string(k)), last,
                                                  k == 0 ? std::nullopt : std::optional(docking::Side::Right));
        if (ok) last = id;
      }
    }
    v->viewport = {0, 0, 1600, 900};
    v->cuts_inline = true;
    v->set_buffer_pool(std::make_shared<BufferPool>());
    v->tick(0.016f, 1);
  }
  dashboard_scene::CardsScene frame() {
    dashboard_scene::Scene s;
    v->update_frame(s, painter, 1, 1600, 900, 1.0f);
    return std::get<dashboard_scene::CardsScene>(std::move(s.content));
  }
  static const DrawList& tag(const dashboard_scene::CardsScene& c, std::size_t t) { return *c.tagged[t].body; }
  void ask() {
    prompt.animate = false;
    prompt.open_with(ui_core::PromptSpec{"Rename", "Give the dashboard a new name.",
                                         {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("OK")},
                                         std::string("Risk"), 1, 0},
                     test_fonts());
    v->attach_prompt(&prompt);
  }
};

// ---- The prompt -----------------------------------------------------------------------------------

TEST(PromptLayer, WhileOpenEveryPressReleaseAndWheelGoesToThePrompt) {
  Layers f(3);
  f.v->fit_step();
  const auto c = *f.v->project(f.v->target_pose(1).position);
  f.ask();
  f.v->avatar_hovered = true;  // a chrome hover the move must clear
  f.v->pointer_move(c[0], c[1], f.ctx);
  EXPECT_FALSE(f.v->avatar_hovered);
  EXPECT_FALSE(f.v->hovered);  // no card hover under the prompt
  f.v->on_press(c[0], c[1], 1, 0, f.ctx);
  EXPECT_TRUE(f.v->prompt_captured);
  EXPECT_EQ(f.v->drag, PressKind::Idle);
  f.v->on_release(f.ctx, 1);
  EXPECT_FALSE(f.v->prompt_captured);
  EXPECT_FALSE(f.v->selected);  // the card under the prompt was not opened
  const float before = f.v->distance;
  EXPECT_FALSE(f.v->on_wheel_turn(3, false));
  EXPECT_EQ(f.v->distance, before);  // no zoom under the prompt
  // A press on the prompt's Cancel button answers it.
  const ui_core::PromptLayout L = f.prompt.layout({0, 0, 1600, 900});
  const auto& b = L.buttons[0];
  f.v->pointer_move(b.x + 4, b.y + 4, f.ctx);
  f.v->on_press(b.x + 4, b.y + 4, 1, 0, f.ctx);
  f.v->on_release(f.ctx, 1);
  const auto answer = f.prompt.take_result();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, 0u);
}

TEST(PromptLayer, PaintedInItsLayerOnlyWhileShown) {
  Layers f(1);
  auto empty = f.frame();
  EXPECT_TRUE(Layers::tag(empty, 9).base_vertices.empty());
  f.ask();
  auto shown = f.frame();
  EXPECT_FALSE(Layers::tag(shown, 9).base_vertices.empty());
  EXPECT_FALSE(Layers::tag(shown, 9).base_glyphs.empty());  // title, message, buttons
  EXPECT_NE(shown.tagged[9].body.identity(), empty.tagged[9].body.identity());
  // Unchanged: the same body again.
  auto again = f.frame();
  EXPECT_EQ(again.tagged[9].body.identity(), shown.tagged[9].body.identity());
  // Closed without a fade: the layer is empty again.
  f.prompt.close();
  f.prompt.frame.fade = 0;
  f.prompt.frame.fade_target = 0;
  auto closed = f.frame();
  EXPECT_TRUE(Layers::tag(closed, 9).base_vertices.empty());
}

TEST(PromptLayer, ThePromptTakesTheCursorAndTheOverlayQuestions) {
  Layers f(1);
  EXPECT_EQ(f.v->frame_cursor(5, 5), 255);
  f.ask();
  EXPECT_TRUE(f.v->captures_pointer(5, 5));
  EXPECT_FALSE(f.v->window_drag_area(30, 10));
  EXPECT_TRUE(f.v->captures_keys());
}

// The drawer's search holds the keys while the drawer is open in this
// window; shown in a window of its own, the browser takes them there.
TEST(PromptLayer, TheDrawerHoldsTheWindowsKeysOnlyWhileItIsOpenInIt) {
  Layers f(1);
  EXPECT_FALSE(f.v->captures_keys());
  f.v->browser.set_open(true);
  EXPECT_TRUE(f.v->captures_keys());
  f.v->browser.set_own_window(true);
  EXPECT_FALSE(f.v->captures_keys()) << "the browser's own window left the main window holding the keys";
}

// ---- The frame hook ---------------------------------------------------------------------------------

TEST(HookLayers, AnActiveHookPaintsItsTwoLayersAfterPrepare) {
  Layers f(1);
  std::vector<std::string> log;
  auto hook = std::make_unique<FakeHook>(log);
  FakeHook* h = hook.get();
  f.v->set_frame_hook(std::move(hook));
  auto c = f.frame();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "prepare 1600 10");
  EXPECT_EQ(Layers::tag(c, 7).base_vertices.size(), 6u);   // one square
  EXPECT_EQ(Layers::tag(c, 8).base_vertices.size(), 12u);  // two squares
  h->active = false;
  log.clear();
  auto off = f.frame();
  EXPECT_TRUE(log.empty());  // an inactive hook is not prepared
  EXPECT_TRUE(Layers::tag(off, 7).base_vertices.empty());
  EXPECT_TRUE(Layers::tag(off, 8).base_vertices.empty());
}

TEST(HookLayers, ThePromptComesBeforeTheHook) {
  Layers f(1);
  std::vector<std::string> log;
  f.v->set_frame_hook(std::make_unique<FakeHook>(log));
  f.v->on_press(50, 50, 1, 0, f.ctx);
  f.v->on_release(f.ctx, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(f.v->frame_cursor(50, 50), 1);  // the hook's answer
  f.ask();
  log.clear();
  f.v->on_press(50, 50, 1, 0, f.ctx);
  f.v->on_release(f.ctx, 1);
  f.v->on_wheel_turn(1, false);
  EXPECT_TRUE(log.empty());
}

// A press on the open dashboard that opens the hook (the strip's ⋯
// opening its menu) is released on the dashboard too, and the hook still
// hears the release: the pane does not keep the press.
TEST(HookLayers, APressThatOpensTheHookStillEndsOnTheDashboard) {
  Layers f(1);
  std::vector<std::string> log;
  auto hook = std::make_unique<FakeHook>(log);
  FakeHook* h = hook.get();
  h->active = false;
  f.v->set_frame_hook(std::move(hook));
  f.v->select_now(0);
  f.frame();
  const docking::Rect r = f.v->content_rect(1);
  const float x = r.x + r.width / 2, y = r.y + r.height / 2;
  f.v->pointer_move(x, y, f.ctx);
  f.v->on_press(x, y, 1, 0, f.ctx);
  docking::DashboardContent& content = *f.v->dashboards[0].content;
  ASSERT_TRUE(content.is_busy());  // the pane holds the press
  h->active = true;                // which opened a menu
  f.log->calls.clear();
  f.v->on_release(f.ctx, 1);
  EXPECT_FALSE(content.is_busy());
  EXPECT_EQ(f.log->calls, (std::vector<std::string>{"p0.up"}));
  EXPECT_EQ(log, (std::vector<std::string>{"up"}));
}

// ---- Ids overlay and minimap ------------------------------------------------------------------------

TEST(IdsOverlay, LabelTexts) {
  struct Case {
    std::string_view path;
    std::optional<std::string> type, id;
    bool component;
    std::string_view want;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, false, "pane:(root) \u00b7 \u2014"},
      {"ab", std::nullopt, std::string("t-12"), true, "pane:ab \u00b7 comp:t-12"},
      {"b", std::string("chart"), std::string("t-1234567"), true, "pane:b \u00b7 chart \u00b7 comp:t-123456\u2026"},
      {"a", std::string("grid"), std::string("t-123456"), true, "pane:a \u00b7 grid \u00b7 comp:t-123456"},
      {"a", std::string("grid"), std::nullopt, true, "pane:a \u00b7 grid \u00b7 comp:\u2014"},
      {"a", std::nullopt, std::string("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"), true,
       "pane:a \u00b7 comp:\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(ids_label(c.path, c.type, c.id, c.component), c.want) << c.path;
}

TEST(IdsOverlay, OneBoxPerPaneThatFitsFadingWithTheOverlay) {
  Layers f(1, 2);
  f.v->texture_flag = true;
  f.v->select_now(0);
  f.frame();  // lays the panes out at the content rectangle
  const std::size_t base = Layers::tag(f.frame(), 5).base_vertices.size();
  EXPECT_EQ(base, 0u);
  f.v->ids_overlay = true;
  for (int i = 0; i < 20; ++i) f.v->tick(0.05f, 1);
  EXPECT_EQ(f.v->overlay.amount, 1.0f);
  auto on = f.frame();
  const DrawList& tips = Layers::tag(on, 5);
  // Two panes side by side, each wide enough: a box and its label each.
  EXPECT_FALSE(tips.base_vertices.empty());
  EXPECT_GT(tips.base_glyphs.size(), 2 * std::string_view("pane:a \u00b7 \u2014").size() / 2);
  const std::size_t two_boxes = tips.base_vertices.size();
  // Panes too small for their box get nothing.
  f.v->viewport = {0, 0, 200, 120};
  f.v->dashboards[0].dirty = true;
  f.frame();
  auto small = f.frame();
  EXPECT_LT(Layers::tag(small, 5).base_vertices.size(), two_boxes);
  EXPECT_TRUE(Layers::tag(small, 5).base_glyphs.empty());
  // Off and faded out: nothing; frozen: nothing.
  f.v->viewport = {0, 0, 1600, 900};
  f.v->ids_overlay = false;
  for (int i = 0; i < 20; ++i) f.v->tick(0.05f, 1);
  EXPECT_TRUE(Layers::tag(f.frame(), 5).base_glyphs.empty());
}

TEST(Minimap, DrawnInFlatViewWhileItsAmountIsAboveZero) {
  Layers f(1, 2);
  f.v->texture_flag = true;
  f.v->select_now(0);
  f.frame();
  EXPECT_TRUE(Layers::tag(f.frame(), 4).base_vertices.empty());
  f.v->minimap.amount = 1;
  auto shown = f.frame();
  // The map's backdrop and one box per pane.
  EXPECT_GE(Layers::tag(shown, 4).base_vertices.size(), 3 * 6u);
  // Not in flat view: no map.
  f.v->close_flat(f.ctx);
  f.v->selected.reset();
  EXPECT_TRUE(Layers::tag(f.frame(), 4).base_vertices.empty());
}

// ---- Pointer shapes, toggles, selection glue -----------------------------------------------------------

TEST(PointerShapes, TheDrawerAnswersOnlyWhenShownInThisWindow) {
  Layers f(1);
  EXPECT_EQ(f.v->browser_hover(800, 450), 0u);
  EXPECT_EQ(f.v->frame_cursor(800, 450), 255);
  f.v->browser.set_open(true);
  for (int i = 0; i < 30; ++i) f.v->browser.tick(0.02f);
  const auto l = f.v->browser.layout({0, 0, 1600, 900});
  // The frame's left edge: a horizontal resize.
  EXPECT_EQ(f.v->frame_cursor(l.frame.x + 1, l.frame.y + l.frame.height / 2), 0);
  f.v->browser.set_own_window(true);
  EXPECT_EQ(f.v->frame_cursor(l.frame.x + 1, l.frame.y + l.frame.height / 2), 255);
  EXPECT_EQ(f.v->browser_hover(l.frame.x + 1, l.frame.y + 1), 0u);
}

// A drawer living in a window of its own covers nothing in this one: the
// press where its panel would be reaches the stage, and the wheel zooms.
TEST(PointerShapes, ADrawerInItsOwnWindowTakesNoPointerHere) {
  Layers f(3);
  f.v->fit_step();
  f.v->transition.reset();
  f.v->browser.set_open(true);
  for (int i = 0; i < 30; ++i) f.v->browser.tick(0.02f);
  const auto l = f.v->browser.layout({0, 0, 1600, 900});
  const float x = l.frame.x + l.frame.width / 2, y = l.frame.y + l.frame.height - 4;
  f.v->on_press(x, y, 1, 0, f.ctx);
  EXPECT_EQ(f.v->drag, PressKind::Idle);  // the drawer here takes it
  f.v->on_release(f.ctx, 1);
  f.v->browser_captured = false;
  f.v->browser.set_own_window(true);
  f.v->pointer_move(x, y, f.ctx);
  f.v->on_press(x, y, 1, 0, f.ctx);
  EXPECT_FALSE(f.v->browser_captured);
  EXPECT_EQ(f.v->drag, PressKind::Background);
  f.v->on_release(f.ctx, 1);
  const float before = f.v->distance;
  EXPECT_TRUE(f.v->on_wheel_turn(1, false));
  EXPECT_NE(f.v->distance, before);
}

// The floating drawer is laid out on this window's device pixels: at a
// scale of 1.5 the hairline under its search row is two device pixels
// (2 / 1.5 units), so the list starts that far under the row.
TEST(PointerShapes, TheFloatingDrawerTakesTheWindowsScale) {
  Layers f(1);
  f.v->browser.set_open(true);
  for (int i = 0; i < 30; ++i) f.v->browser.tick(0.02f);
  const ui_paint::Rect window{0, 0, 1600, 900};
  const auto at_one = f.v->browser.layout(window);
  dashboard_scene::Scene scene;
  f.v->update_frame(scene, f.painter, 1, 1600, 900, 1.5f);
  const auto at_scale = f.v->browser.layout(window);
  const float row_bottom = at_one.list.y - 1;  // at scale 1 the hairline is one unit
  EXPECT_NEAR(at_scale.list.y, std::round(row_bottom * 1.5f) / 1.5f + 2 / 1.5f, 1e-4);
}

// The window losing the focus mid-drag of the floating drawer's divider
// ends the drag: the pointer coming back with no button held moves it no
// more.
TEST(PointerShapes, LosingTheFocusEndsTheFloatingDrawersDividerDrag) {
  Layers f(1);
  f.v->browser.set_open(true);
  for (int i = 0; i < 30; ++i) f.v->browser.tick(0.02f);
  const auto l = f.v->browser.layout({0, 0, 1600, 900});
  ASSERT_TRUE(l.divider);
  const float x = l.divider->x + l.divider->width / 2, y = l.divider->y + 60;
  f.v->pointer_move(x, y, f.ctx);
  f.v->on_press(x, y, 1, 0, f.ctx);
  f.v->pointer_move(x - 40, y, f.ctx);
  const float dragged = f.v->browser.preview_width;
  ASSERT_NE(dragged, 300.0f) << "the press did not take the divider";
  f.v->cancel_gestures(f.ctx);
  f.v->pointer_move(x - 120, y, f.ctx);
  EXPECT_EQ(f.v->browser.preview_width, dragged);
}

TEST(ViewToggles, SyncCheckedAndEnabledByTheGridFlag) {
  Layers f(1);
  f.v->footer.items = Footer::view_toggles();
  f.v->auto_rotate = true;
  f.v->curve = true;
  f.v->name_labels = false;
  f.v->sync_view_toggles(true);
  const auto& it = f.v->footer.items;
  EXPECT_FALSE(it[0].active);
  EXPECT_TRUE(it[1].active);
  EXPECT_TRUE(it[2].active);
  EXPECT_FALSE(it[2].enabled);  // auto-rotate and curve are off in the grid
  EXPECT_FALSE(it[3].enabled);
  EXPECT_FALSE(it[4].active);
  EXPECT_TRUE(it[4].enabled);
  f.v->sync_view_toggles(false);
  EXPECT_TRUE(it[0].active);
  EXPECT_TRUE(it[2].enabled);
  // No toggles: nothing to do.
  f.v->footer.items.clear();
  f.v->sync_view_toggles(true);
  EXPECT_TRUE(f.v->footer.items.empty());
}

// A tooltip shown (or waiting) over a toggle goes with every step that
// drops the viewer's pointer state: opening a dashboard, at once or
// animated, and the pointer leaving the window. It must not wait there for
// the next hover to come back with the cylinder.
TEST(ViewToggles, TheTooltipGoesWithThePointerState) {
  struct Case {
    const char* name;
    float rest;  // seconds on the toggle before the step
    std::function<void(Layers&)> step;
  };
  const Case cases[] = {
      {"select, shown", 0.5f, [](Layers& f) { f.v->select(0); }},
      {"select, waiting", 0.2f, [](Layers& f) { f.v->select(0); }},
      {"select_now, shown", 0.5f, [](Layers& f) { f.v->select_now(0); }},
      {"pointer leave, shown", 0.5f, [](Layers& f) { f.v->pointer_leave(f.ctx); }},
      {"pointer leave, waiting", 0.2f, [](Layers& f) { f.v->pointer_leave(f.ctx); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layers f(2);
    f.v->footer.items = Footer::view_toggles();
    const ui_paint::Rect bar = f.v->footer_rect();
    const ui_paint::Rect grid = f.v->footer.layout(bar)[1];
    f.v->pointer_move(grid.x + grid.width / 2, grid.y + grid.height / 2, f.ctx);
    ASSERT_TRUE(f.v->footer.items[1].hovered);
    f.v->footer.tick(c.rest);
    ASSERT_NE(f.v->footer.tip_state, Footer::kTipNone);
    c.step(f);
    EXPECT_EQ(f.v->footer.tip_state, Footer::kTipNone);
    EXPECT_FALSE(f.v->footer.items[1].hovered);
    EXPECT_FALSE(f.v->footer.tick(1.0f)) << "a tip left waiting keeps the frames coming";
  }
}

TEST(ViewToggles, SetGridSwitchesOnlyOnAChange) {
  Layers f(4);
  f.v->fit_step();
  f.v->transition.reset();
  f.v->set_grid(false);  // already the cylinder
  EXPECT_FALSE(f.v->transition);
  f.v->set_grid(true);
  EXPECT_TRUE(f.v->layout->is_flat());
  ASSERT_TRUE(f.v->transition);
  const double start = f.v->transition->tween.start;
  f.v->set_grid(true);  // the same value does not restart the move
  EXPECT_EQ(f.v->transition->tween.start, start);
  f.v->set_grid(false);
  EXPECT_FALSE(f.v->layout->is_flat());
}

TEST(SelectedGroup, OnlyForASettledSelection) {
  Layers f(3);
  EXPECT_FALSE(f.v->selected_group());
  f.v->select(2);  // opening: not settled yet
  EXPECT_FALSE(f.v->selected_group());
  f.v->select_now(2);
  EXPECT_EQ(f.v->selected_group(), std::optional<std::size_t>(2));
}

TEST(LosingThePointer, DropsPressesHoversAndThePromptsMarks) {
  Layers f(2);
  f.ask();
  f.prompt.buttons[0].hover = true;
  f.v->prompt_captured = true;
  f.v->pending_close = f.v->dashboards[0].id;
  f.v->rail_pressed = 0;
  f.v->avatar_pressed = true;
  f.v->hovered = 1;
  f.v->caption.items[0].hover = true;
  f.v->reset_transient(f.ctx);
  EXPECT_FALSE(f.prompt.buttons[0].hover);
  EXPECT_FALSE(f.v->prompt_captured);
  EXPECT_FALSE(f.v->pending_close);
  EXPECT_FALSE(f.v->rail_pressed);
  EXPECT_FALSE(f.v->avatar_pressed);
  EXPECT_FALSE(f.v->hovered);
  EXPECT_FALSE(f.v->caption.hovered());
}

// ---- The viewer's side of the name pills --------------------------------------------------------------

// What the render side draws a pill from: settled presence 1 with names on
// (0 while open flat), no hover emphasis at rest, the three bodies.
TEST(LabelPills, SettledPillsAreFullyPresentWithoutHoverEmphasis) {
  Layers f(3);
  f.v->fit_step();
  f.v->tick(1.0f / 60, 1);
  auto c = f.frame();
  const double later = f.v->now() + 1000;  // past the 484 ms fade
  for (const auto& card : c.cards) {
    EXPECT_EQ(card.pill_a.value_at(later), 1.0f);
    EXPECT_EQ(card.pill_b.value_at(later), 0.0f);
    ASSERT_TRUE(card.layer2 && card.layer3 && card.layer4);
    EXPECT_FALSE(card.layer2->base_vertices.empty());
    EXPECT_FALSE(card.layer3->base_glyphs.empty());
  }
  // The metrics the render side places pills with: height 2 x value 3 +
  // value 1 from positions 4 and 2, the inner margin at position 3.
  EXPECT_EQ(2 * c.label_metrics[4] + c.label_metrics[2], 26.0f);
  EXPECT_EQ(c.label_metrics[3], 8.0f);
  // Open flat: the labels fade out.
  f.v->select_now(0);
  f.v->tick(1.0f / 60, 1);
  auto flat = f.frame();
  EXPECT_EQ(flat.cards[1].pill_a.to, 0.0f);
}

}  // namespace
}  // namespace dashboard

#include <gtest/gtest.h>

#include <functional>

#include "fake_content.hpp"

namespace docking {
namespace {

using testing::Fixture;
using testing::RecordingPaint;

TEST(DockFrame, NewPanelArrivesAsAPlaceholderThenFadesIn) {
  Fixture f;
  const PanelId a = f.add("a");
  f.settle();
  auto placed = f.pane.add_at_placement(f.make("b"), Placement{1, a, 0, 0.5f, Side::Right});
  const PanelId b = std::get<PanelId>(placed);
  RecordingPaint p;
  f.pane.tick(0.2f);
  f.paint(p);
  EXPECT_EQ(f.pane.arriving(), b);  // the glide still runs: drawn as a placeholder
  EXPECT_FALSE(f.pane.panels()[1].painted);
  float waited = 0.2f;
  while (f.pane.arriving() && waited < 1.0f) {
    f.pane.tick(0.01f);
    waited += 0.01f;
  }
  EXPECT_NEAR(waited, 0.44f, 0.011f);  // the arrival duration
  f.pane.tick(0.115f);  // with the releasing tick's 0.01: half way through 0.25 s
  f.paint(p);
  ASSERT_TRUE(f.pane.panels()[1].painted);
  EXPECT_NEAR(f.pane.panels()[1].painted->alpha, 0.5f, 0.01f);  // smoothstep(0.5)
  f.settle();
  EXPECT_EQ(f.pane.panels()[1].painted->alpha, 1.0f);
}

// A window's first frame after an idle spell ticks with no time at all. An
// animation started on an idle pane must say it runs on that tick too, or
// the window never asks for the frame that moves it and the pane keeps the
// animation's first state (a panel inserted into an idle window stays
// invisible).
TEST(DockFrame, AnimationStartedOnAnIdlePaneRunsThroughATickOfNoLength) {
  struct Case {
    const char* what;
    std::function<void(Fixture&, PanelId)> start;
    std::function<bool(Fixture&, PanelId)> at_goal;
  };
  const Case cases[] = {
      {"an inserted panel fades in", [](Fixture& f, PanelId a) { f.add("b", a, Side::Right); },
       [](Fixture& f, PanelId) {
         RecordingPaint p;
         f.paint(p);
         const auto& painted = f.pane.panels().at(1).painted;
         return painted && painted->alpha == 1.0f;
       }},
      {"the spotlight dims the others",
       [](Fixture& f, PanelId a) {
         f.add("b", a, Side::Right);
         f.settle();
         f.pane.set_spotlight(a);
       },
       [](Fixture& f, PanelId) { return f.pane.dim_quads().size() == 1 && f.pane.dim_quads()[0].alpha == 0.6f; }},
      {"a maximise zooms in",
       [](Fixture& f, PanelId a) {
         f.add("b", a, Side::Right);
         f.settle();
         f.pane.toggle_maximize(a);
       },
       [](Fixture& f, PanelId a) { return f.pane.maximised() == a && !f.pane.zoom_animating(); }},
      {"a drop preview fades in",
       [](Fixture& f, PanelId a) {
         f.pane.begin_new_carry(0, 0);
         const Rect r = f.rect_of(a);
         f.pane.pointer_move(r.x + r.width - 10, r.y + r.height / 2, f.ctx);
       },
       [](Fixture& f, PanelId) { return f.pane.drop_preview().size() == 1 && f.pane.drop_preview()[0].value == 1.0f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    const PanelId a = f.add("a");
    f.settle();
    c.start(f, a);
    ASSERT_FALSE(c.at_goal(f, a));
    EXPECT_TRUE(f.pane.tick(0.0f));
    EXPECT_TRUE(f.pane.needs_paint());
    f.settle();
    EXPECT_TRUE(c.at_goal(f, a));
    EXPECT_FALSE(f.pane.tick(1.0f / 60.0f));
  }
}

TEST(DockFrame, SpotlightDimsTheOthers) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  const PanelId c = f.add("c", b, Side::Bottom);
  f.settle();
  f.pane.set_spotlight(a);
  f.pane.tick(0.25f);
  const auto dims = f.pane.dim_quads();
  ASSERT_EQ(dims.size(), 2u);
  EXPECT_FLOAT_EQ(dims[0].alpha, 0.6f);
  const auto quads = f.pane.overlay_quads();
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(quads[0].colour, f.pane.look().dim_colour);
  (void)c;
  f.pane.set_spotlight(std::nullopt);
  f.pane.tick(0.125f);
  EXPECT_NEAR(f.pane.dim_quads().at(0).alpha, 0.3f, 0.01f);
  f.settle();
  EXPECT_TRUE(f.pane.dim_quads().empty());
  f.pane.set_spotlight(999);
  EXPECT_EQ(f.pane.spotlight(), std::nullopt);
}

// The content's floating items, which the viewer carries beside a recording
// as its text items: the spotlight's shades first, then, for every panel
// painted in this frame, its own floating quad with the panel's painted
// alpha multiplied in; a quad that ends invisible or under a pixel wide or
// high is left out, and so is the quad of a panel not painted (arriving).
TEST(DockFrame, FloatingItemsAreTheShadesThenEachPaintedPanelsOwnQuad) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  const PanelId c = f.add("c", b, Side::Bottom);
  f.settle();
  const tabpane::FadeOverlay fade_b{{500, 40, 200, 100}, {0.1f, 0.2f, 0.3f, 1.0f}, 0, 4, 6, 0.5f};
  f.fake(b).fade = fade_b;
  f.fake(c).fade = tabpane::FadeOverlay{{500, 400, 0.5f, 100}, {1, 1, 1, 1}, 0, 0, 0, 1};  // under a pixel wide
  f.fake(a).fade = tabpane::FadeOverlay{{10, 10, 100, 100}, {1, 1, 1, 1}, 0, 0, 0, 0};      // invisible
  f.pane.set_spotlight(a);
  f.settle();
  const std::vector<DimQuad> dims = f.pane.dim_quads();
  ASSERT_EQ(dims.size(), 2u);
  std::vector<Quad> items = f.pane.overlay_quads();
  ASSERT_EQ(items.size(), 3u);
  const float r = f.pane.look().panel_radius;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(items[i].rect, dims[i].rect) << i;
    EXPECT_EQ(items[i].colour, f.pane.look().dim_colour) << i;
    EXPECT_EQ(items[i].radii, (ui_paint::Radii{r, r, r, r})) << i;
    EXPECT_FLOAT_EQ(items[i].alpha, dims[i].alpha) << i;
  }
  EXPECT_EQ(items[2].rect, fade_b.rect);
  EXPECT_EQ(items[2].colour, fade_b.colour);
  EXPECT_EQ(items[2].radii, (ui_paint::Radii{4, 4, 6, 6}));
  EXPECT_FLOAT_EQ(items[2].alpha, 0.5f);

  // A panel fading in passes its painted alpha on to its quad; while it is
  // still arriving (drawn as a placeholder) its quad is not shown at all.
  f.pane.set_spotlight(std::nullopt);
  f.settle();
  auto placed = f.pane.add_at_placement(f.make("d"), Placement{1, a, 0, 0.5f, Side::Bottom});
  const PanelId d = std::get<PanelId>(placed);
  f.fake(d).fade = tabpane::FadeOverlay{{20, 300, 100, 100}, {0, 0, 0, 1}, 0, 2, 2, 1.0f};
  RecordingPaint p;
  f.pane.tick(0.2f);
  f.paint(p);
  ASSERT_EQ(f.pane.arriving(), d);
  items = f.pane.overlay_quads();
  ASSERT_EQ(items.size(), 1u);  // b's alone
  EXPECT_EQ(items[0].rect, fade_b.rect);
  float waited = 0.2f;
  while (f.pane.arriving() && waited < 1.0f) {
    f.pane.tick(0.01f);
    waited += 0.01f;
  }
  f.pane.tick(0.115f);
  f.paint(p);
  items = f.pane.overlay_quads();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].rect, (Rect{20, 300, 100, 100}));
  EXPECT_NEAR(items[1].alpha, 0.5f, 0.01f);  // half way through its fade-in
}

TEST(DockFrame, ClosingAskStaysAPlaceholderUntilTheHostAnswers) {
  Fixture f;
  const PanelId a = f.add("a");
  const PanelId b = f.add("b", a, Side::Right);
  f.settle();
  f.fake(b).press = PanelRequest::PopOut;
  const Rect rb = f.rect_of(b);
  f.pane.pointer_down(rb.x + 30, rb.y + 30, f.ctx);
  f.settle();
  RecordingPaint p;
  f.paint(p);
  EXPECT_FALSE(f.pane.panels()[1].painted);  // placeholder, no content
  EXPECT_TRUE(f.pane.tree().contains(b));
  EXPECT_EQ(f.pane.take_close_report(), b);
  EXPECT_TRUE(f.pane.remove_panel(b));
  EXPECT_EQ(f.pane.panel_ids(), (std::vector<PanelId>{a}));
}

TEST(DockFrame, PreviewSqueezesAndPanelsOutsideAreNotPainted) {
  Fixture f;
  const PanelId a = f.add("a");
  f.settle();
  f.pane.begin_new_carry(0, 0);
  const Rect ra = f.rect_of(a);
  f.pane.pointer_move(ra.x + ra.width - 10, ra.y + ra.height / 2, f.ctx);  // Right half
  f.settle();
  RecordingPaint p;
  f.paint(p);
  const Rect squeezed = f.pane.last_painted().at(0).rect;
  EXPECT_NEAR(squeezed.width, ra.width / 2, 0.5f);
  ASSERT_EQ(f.pane.drop_preview().size(), 1u);
  EXPECT_EQ(f.pane.drop_preview()[0].value, 1.0f);
  f.pane.pointer_cancel(f.ctx);
  f.settle();
  EXPECT_TRUE(f.pane.drop_preview().empty());

  // Zoomed out of view: the neighbour is skipped when clipping is on.
  const PanelId b = f.add("b", a, Side::Right);
  f.settle();
  f.pane.toggle_maximize(a);
  f.settle();
  f.paint(p);
  EXPECT_FALSE(f.pane.panels()[1].painted);
  (void)b;
}

TEST(DockFrame, MinimapSize) {
  EXPECT_EQ(minimap_size(Rect{0, 0, 4000, 100}), (std::pair<float, float>{116, 40}));
  EXPECT_EQ(minimap_size(Rect{0, 0, 100, 4000}), (std::pair<float, float>{116, 160}));
  RecordingPaint p;
  paint_minimap(p, 1, DockLook{}, 100, 100, 1000, 1000, Rect{0, 0, 1000, 500}, {{Rect{0, 0, 500, 500}, 1}},
                {{Rect{500, 0, 500, 500}, 1.0f, Side::Right}});
  ASSERT_EQ(p.fills.size(), 4u);  // background, one panel, the preview and its half
  EXPECT_EQ(p.fills[0].rect, (Rect{118, 118, 116, 58}));
  paint_minimap(p, 0.05f, DockLook{}, 100, 100, 1000, 1000, Rect{0, 0, 1000, 500}, {}, {});
  EXPECT_EQ(p.fills.size(), 4u);  // nearly invisible: nothing drawn
}

}  // namespace
}  // namespace docking

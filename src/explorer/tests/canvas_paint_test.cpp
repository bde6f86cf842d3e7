// Painting the card canvas through a recording painter: link fades over a
// transition, card fades, the selected link colour, the selection outline
// with the hover fill, and the fallback inks of an unknown kind; and the
// rule that cards are hit only once the shown layout is the newest; and
// the missing line drawn over the canvas's foot.
#include <gtest/gtest.h>

#include "explorer/canvas.hpp"
#include "explorer/view.hpp"
#include "explorer/toolbar.hpp"
#include "explorer_fixture.hpp"

namespace explorer {
namespace {

// Records the operations the canvas paint uses, with their colours.
class CanvasRecorder final : public ui_paint::Paint {
 public:
  struct Op {
    enum class Kind { Stroke, Fill, Bordered, Icon, Text } kind;
    ui_paint::Rect rect;
    ui_paint::Rgba colour, fill;
    float width = 0;
    std::string name;
    ui_paint::Rect clip{};  // a text's clip
  };
  std::vector<Op> ops;
  std::vector<Op> of(Op::Kind k) const {
    std::vector<Op> out;
    for (const auto& o : ops) {
      if (o.kind == k) out.push_back(o);
    }
    return out;
  }

  void fill_rect(ui_paint::Rect r, ui_paint::Rgba c) override { ops.push_back({Op::Kind::Fill, r, c, {}, 0, {}}); }
  void fill_rounded_rect(ui_paint::Rect r, ui_paint::Radii, ui_paint::Rgba c) override {
    ops.push_back({Op::Kind::Fill, r, c, {}, 0, {}});
  }
  void stroke_rect(ui_paint::Rect, float, ui_paint::Rgba) override {}
  void bordered_rounded_rect(ui_paint::Rect r, float w, ui_paint::Radii, ui_paint::Rgba b, ui_paint::Rgba f) override {
    ops.push_back({Op::Kind::Bordered, r, b, f, w, {}});
  }
  std::pair<ui_paint::Rect, float> inset_rect(ui_paint::Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float x, float y, ui_paint::Rect clip, ui_paint::Rgba c) override {
    ops.push_back({Op::Kind::Text, {x, y, 0, 0}, c, {}, 0, {}, clip});
  }
  void icon(std::string_view n, ui_paint::Rect r, ui_paint::Rect, ui_paint::Rgba c) override {
    ops.push_back({Op::Kind::Icon, r, c, {}, 0, std::string(n)});
  }
  void embed(std::uint32_t, ui_paint::Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, ui_paint::Rect, ui_paint::Rect) override {}
  void image(std::uint64_t, ui_paint::Rect, ui_paint::Rect, float, float) override {}
  void layer_fill_rounded_rect(ui_paint::Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void layer_bordered_rounded_rect(ui_paint::Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  void hairline(ui_paint::Rect, ui_paint::Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float w, ui_paint::Rect, ui_paint::Rgba c) override {
    ops.push_back({Op::Kind::Stroke, {}, c, {}, w, {}});
  }
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, ui_paint::Rect) override {}
};

using Kind = CanvasRecorder::Op::Kind;

std::shared_ptr<const CardContent> content(std::vector<std::string> ids, std::uint64_t kind = 0) {
  CardContent c;
  for (auto& id : ids) c.cards.push_back(CanvasCard{id, id, "second line", explorer_core::KindId{kind}});
  for (std::size_t i = 1; i < c.cards.size(); ++i) c.links.push_back(CanvasLink{0, i, false});
  return std::make_shared<const CardContent>(std::move(c));
}

CanvasPalette palette() {
  CanvasPalette p;
  p.link = {100, 100, 100, 1.0f};
  p.selected_link = {0, 0, 200, 1.0f};
  p.outline = {0, 0, 200, 0.35f};
  p.fallback = {{1, 1, 1, 0.56f}, {2, 2, 2, 1}, {3, 3, 3, 1}};
  p.radius = 6;
  return p;
}

struct PaintFixture {
  Canvas canvas;
  CanvasLook look = ExplorerMetrics::preset(1);
  std::vector<explorer_core::KindSpec> kinds = explorer_core::explorer_config().kinds;
  PaintFixture() { canvas.set_view_size(1000, 600); }
  void show(std::shared_ptr<const CardContent> c) {
    canvas.set_content(std::move(c));
    canvas.update(test_fonts(), look);
  }
  CanvasRecorder paint(bool dark = false) const {
    CanvasRecorder r;
    canvas.paint(r, kinds, look, palette(), dark);
    return r;
  }
  void finish() {
    while (canvas.transition_running()) canvas.tick(0.1f);
  }
};

TEST(CanvasPaint, LinkFadesOverATransition) {
  PaintFixture f;
  f.show(content({"a", "b", "c"}));
  f.finish();
  ASSERT_EQ(f.paint().of(Kind::Stroke).size(), 2u);
  f.show(content({"a", "d"}));  // two old links leave, one new one comes
  ASSERT_TRUE(f.canvas.transition_running());
  f.canvas.tick(0.1f);
  auto strokes = f.paint().of(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 2u);  // old links only
  EXPECT_NEAR(strokes[0].colour.a, 1 - 0.1f / 0.18f, 1e-5);
  EXPECT_NEAR(strokes[0].colour.a, 0.44f, 0.01f);
  EXPECT_FLOAT_EQ(strokes[0].width, 1.4f);
  f.canvas.tick(0.6f);  // t = 0.7
  strokes = f.paint().of(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NEAR(strokes[0].colour.a, 0.5f, 1e-5);
  f.canvas.tick(0.18f);  // t = 0.88: over
  EXPECT_FALSE(f.canvas.transition_running());
}

TEST(CanvasPaint, EnteringAndLeavingCardsFade) {
  PaintFixture f;
  f.show(content({"a", "b"}));
  f.finish();
  f.show(content({"a", "c"}));
  const auto bodies_at = [&](float t) {
    PaintFixture* pf = &f;
    while (pf->canvas.transition_elapsed() + 1e-6f < t) pf->canvas.tick(std::min(0.01f, t - pf->canvas.transition_elapsed()));
    return pf->paint().of(Kind::Bordered);
  };
  // Layout order: a (kept), c (entering), b (leaving).
  auto b = bodies_at(0.14f);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_FLOAT_EQ(b[0].colour.a, 1);
  EXPECT_GT(b[1].colour.a, 0);
  EXPECT_LT(b[1].colour.a, 1);
  EXPECT_GT(b[2].colour.a, 0);
  b = bodies_at(0.29f);
  ASSERT_EQ(b.size(), 2u);  // the leaving card is transparent from 0.28 s
  b = bodies_at(0.43f);
  EXPECT_FLOAT_EQ(b[1].colour.a, 1);  // the entering card is whole from 0.42 s
}

TEST(CanvasPaint, SelectionHoverAndFallbackInks) {
  PaintFixture f;
  f.show(content({"a", "b", "c"}));
  f.finish();
  f.canvas.selected = "b";
  auto r = f.paint();
  auto strokes = r.of(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[0].colour, palette().selected_link);  // a to b, from either end
  EXPECT_EQ(strokes[1].colour, palette().link);
  // The outline comes first, the body's border is 2, the fill is the
  // hover fill when the card is also hovered.
  const auto& place = f.canvas.current()->places[1];
  const CardText& text = *f.canvas.current()->texts.at("b");
  const ViewTransform v = f.canvas.view();
  f.canvas.pointer_move(place.to.x * v.scale + v.pan_x + 5, place.to.y * v.scale + v.pan_y + 5);
  ASSERT_EQ(f.canvas.hovered(), std::optional<std::string>("b"));
  r = f.paint();
  const auto fills = r.of(Kind::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (ui_paint::Rect{place.to.x - 3, place.to.y - 3, text.width + 6, text.height + 6}));
  const auto bodies = r.of(Kind::Bordered);
  EXPECT_EQ(bodies[1].width, 2);
  EXPECT_EQ(bodies[0].width, 1);
  const auto& ink = f.kinds[0].ink.light;
  EXPECT_EQ(bodies[1].fill, (ui_paint::Rgba{ink.fill_hover.r, ink.fill_hover.g, ink.fill_hover.b, ink.fill_hover.a}));
  EXPECT_EQ(bodies[0].fill, (ui_paint::Rgba{ink.fill.r, ink.fill.g, ink.fill.b, ink.fill.a}));
  EXPECT_EQ(r.of(Kind::Icon).size(), 3u);
  // A kind out of range: the fallback triple, no icon, the title at the inset.
  PaintFixture g;
  g.show(content({"x"}, 99));
  g.finish();
  const auto rx = g.paint();
  ASSERT_EQ(rx.of(Kind::Bordered).size(), 1u);
  EXPECT_EQ(rx.of(Kind::Bordered)[0].fill, (ui_paint::Rgba{1, 1, 1, 0.56f}));
  EXPECT_TRUE(rx.of(Kind::Icon).empty());
  const auto texts = rx.of(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rect.x, g.canvas.current()->places[0].to.x + g.look.card_margin());
  EXPECT_FLOAT_EQ(texts[1].colour.a, 0.75f);  // the second line
}

TEST(CanvasPaint, CardsAreHitOnlyOnceTheNewestContentIsShown) {
  PaintFixture f;
  f.show(content({"a", "b"}));
  f.finish();
  const auto& p = f.canvas.current()->places[0];
  const ViewTransform v = f.canvas.view();
  const double x = p.to.x * v.scale + v.pan_x + 2, y = p.to.y * v.scale + v.pan_y + 2;
  EXPECT_EQ(f.canvas.card_at(x, y), std::optional<std::string>("a"));
  f.canvas.set_content(content({"z"}));  // not laid out yet
  EXPECT_EQ(f.canvas.card_at(x, y), std::nullopt);
  f.canvas.update(test_fonts(), f.look);
  EXPECT_TRUE(f.canvas.input_current());
}

// The toolbar's three lines each get a clip that holds their whole line box
// (so the font's descent under the last line is drawn) and starts at the
// toolbar's top, at every size preset.
TEST(ToolbarPaint, EveryLineIsClippedToHoldItsWholeLineBox) {
  for (std::uint8_t size : {0, 1, 2}) {
    const ExplorerMetrics m = ExplorerMetrics::preset(size);
    CanvasToolbar t;
    t.place({100, 50, 600, m.toolbar_height()}, m);
    t.set_texts("orchestrator", "Role", "Agentic context: the single interactive orchestrator");
    t.relabel(test_fonts(), m);
    CanvasRecorder rec;
    t.paint(rec, m, ToolbarColours{});
    const auto texts = rec.of(Kind::Text);
    ASSERT_EQ(texts.size(), 3u) << int(size);
    const float heights[] = {t.title_label->line_height, t.subtitle_label->line_height, t.detail_label->line_height};
    for (std::size_t i = 0; i < 3; ++i) {
      const CanvasRecorder::Op& o = texts[i];
      EXPECT_EQ(o.clip.y, 50.0f);
      EXPECT_EQ(o.clip.x, 100.0f);
      EXPECT_EQ(o.clip.width, 600.0f);
      EXPECT_GE(o.clip.y + o.clip.height, o.rect.y + heights[i]) << "size " << int(size) << " line " << i;
      EXPECT_GE(o.clip.height, m.toolbar_height());
    }
  }
}


// The missing line is drawn after the cards, on a band of the panel's
// colour along the canvas's foot, only while a graph is shown and only
// while something is missing.
TEST(ExplorerMissingLine, DrawnOverTheCanvasFootWhileAGraphIsShown) {
  const std::string line = "The tool catalogue could not be loaded \u2014 retrying\u2026";
  Explorer ex(explorer_core::explorer_config(), test_fonts());
  ex.set_metrics(ExplorerMetrics::preset(1));
  ex.layout({0, 0, 1600, 900});
  ASSERT_TRUE(ex.adopt(explorer_testing::catalogue_prepared(ex.config)));
  explorer_testing::settle(ex);
  const auto overlay = [&] {
    ex.prepare_paint(test_fonts(), explorer_testing::light());
    CanvasRecorder r;
    ex.paint_overlay(r, explorer_testing::light());
    return r;
  };
  EXPECT_TRUE(overlay().ops.empty());

  EXPECT_TRUE(ex.set_missing_line(line));
  EXPECT_FALSE(ex.set_missing_line(line));
  const CanvasRecorder shown = overlay();
  ASSERT_TRUE(ex.missing_label);
  EXPECT_EQ(ex.missing_label->text, line);
  const ui_paint::Rect c = ex.canvas_rect();
  const std::vector<CanvasRecorder::Op> fills = shown.of(Kind::Fill), texts = shown.of(Kind::Text);
  ASSERT_FALSE(fills.empty());
  ASSERT_EQ(texts.size(), 1u);
  const ui_paint::Rect band = fills.front().rect;
  EXPECT_EQ(band.x, c.x);
  EXPECT_EQ(band.width, c.width);
  EXPECT_FLOAT_EQ(band.y + band.height, c.y + c.height);
  EXPECT_EQ(fills.front().colour, ui_paint::Rgba::from_linear(explorer_testing::light().panel));
  EXPECT_GE(texts.front().rect.y, band.y);
  EXPECT_LT(texts.front().rect.y, band.y + band.height);

  // No graph shown: the status text says what is wrong, not the line.
  ex.set_listing(ListingState::failed("boom"));
  EXPECT_TRUE(overlay().ops.empty());
  ex.set_listing(ListingState::loaded());
  EXPECT_EQ(overlay().of(Kind::Text).size(), 1u);
  EXPECT_TRUE(ex.set_missing_line(""));
  EXPECT_TRUE(overlay().ops.empty());
}

}  // namespace
}  // namespace explorer

/*
 * Builds a docking pane filled with small painted tabs and draws it through a given painter. Scene
 * owns the theme, metrics, registry, tab-box kit and pane, while the font system belongs to the
 * caller and must outlive it. After construction, call build() or build_grid(), which make the tab
 * boxes, restore them into the pane as a tree and then apply the theme. From there run() advances
 * animations, and paint() followed by paint_overlay() draws a frame. The kit's callbacks hold the
 * Scene's address, so a Scene must not be moved once constructed.
 */
#pragma once
// Docking scenes shared by the golden pictures and the benchmarks: a
// dashboard of five docked panels in three levels, with tab boxes (one
// crowded into its overflow menu, one showing a placeholder for an unknown
// component kind) and a query tab strip; and a grid of n panels.
#include <memory>
#include <string>
#include <vector>

#include "docking/pane.hpp"
#include "docking/secondary.hpp"
#include "tabpane/query_tabs.hpp"
#include "ui-core/registry.hpp"
#include "ui-paint/palette.hpp"

namespace docking_scene {

using docking::Rect;

// A card body: a few bars in the look's series colours.
class Bars final : public ui_core::QuietContent {
 public:
  explicit Bars(int seed) : seed_(seed) {}
  void set_bounds(Rect r) override { bounds_ = r; }
  // Works from the rectangle passed in, not from the stored bounds, so Queries can paint a
  // temporary Bars that never had bounds set.
  void paint(ui_core::PaintContext& ctx, Rect rect) override {
    const float base = rect.y + rect.height - 24;
    const int n = 7;
    // Seven bars at a pitch of 1.6 widths fill what is left after 24 px at each side. A 160 px
    // wide rect gives (160 - 48) / 11.2 = 10 px bars, 16 px apart from start to start.
    const float w = (rect.width - 48) / (n * 1.6f);
    for (int i = 0; i < n; ++i) {
      const float h = (0.25f + 0.1f * float((i * 7 + seed_ * 3) % 7)) * (rect.height - 60);
      // A rect no wider than 48 px or no higher than 60 px leaves no positive size, so nothing is
      // drawn.
      if (h <= 0 || w <= 0) continue;
      // A copy, so fading it by the opacity leaves the shared palette as it was. The palette needs
      // at least six series colours.
      ui_paint::Rgba c = ctx.palette.series[std::size_t(i + seed_) % 6];
      c.a *= ctx.opacity;
      ctx.painter.fill_rounded_rect_uniform({rect.x + 24 + float(i) * w * 1.6f, base - h, w, h}, 3, c);
    }
  }
  std::optional<std::pair<std::string, std::string>> ids() override {
    return std::pair{std::string("bars.v1"), "bars-" + std::to_string(seed_)};
  }
  // Can stay constant because the seed, the only state that painting reads from the object, is
  // fixed at construction.
  std::optional<std::uint64_t> revision() override { return 1; }

 private:
  int seed_;
  Rect bounds_;
};

// A pane body that keeps its own row of query tabs.
class Queries final : public ui_core::QuietContent {
 public:
  Queries(const ui_core::TabMetrics& m, text_engine::FontSystem& fonts) : fonts_(fonts), m_(m) {
    // Changes this object's own copy of the metrics only. With no slide time the underline needs
    // no elapsed time to reach its tab, which suits paint(), where the strip is ticked by zero
    // seconds.
    m_.underline_slide_time = 0;
    for (const char* t : {"Positions", "Limits by desk", "Breaches"}) {
      tabpane::header::add_tab(strip_.state, tabpane::TabEntry::make(t, std::make_unique<ui_core::QuietContent>(), m_, fonts),
                               m_, fonts);
    }
    strip_.select_index(1, m_);
  }
  void paint(ui_core::PaintContext& ctx, Rect rect) override {
    strip_.set_bounds_and_layout({rect.x + 8, rect.y + 4, rect.width - 16, m_.row_height}, m_, 1, fonts_);
    // No time passes and the pointer is put far outside the pane, so no tab looks hovered and
    // repeated paints agree.
    strip_.tick(0, -1e6f, -1e6f, m_);
    tabpane::RowStyle st;
    st.line = ctx.palette.divider;
    st.indicator = ctx.palette.accent;
    st.hover = ctx.palette.hover;
    st.caption_active = {30, 34, 40};
    st.caption_normal = {110, 116, 126};
    st.caption_hovered = {60, 64, 70};
    st.button_size = 0;
    st.close_size = 0;
    const auto layouts = tabpane::header::label_layouts(strip_.state, m_, fonts_);
    tabpane::header::paint_row(ctx.painter, strip_.state, st, {-1e6, -1e6}, ctx.opacity, rect, layouts,
                               strip_.underline(m_), 1.0f);
    // The strip starts 4 px down and is one row high; the bars begin 4 px below it. With a row of
    // 30 px they start at 38 and get the height less 38.
    Bars(4).paint(ctx, {rect.x, rect.y + m_.row_height + 8, rect.width, rect.height - m_.row_height - 8});
  }

 private:
  text_engine::FontSystem& fonts_;
  ui_core::TabMetrics m_;
  tabpane::QueryTabStrip strip_;
};

struct Scene {
  ui_paint::Theme theme = ui_paint::Theme::light();
  // Initialised from theme, so theme must stay declared above it.
  ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  ui_core::TabMetrics metrics;
  ui_core::ComponentRegistry registry;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  docking::PanelCtx ctx;
  std::unique_ptr<docking::DockPane> pane;
  // Seed for the next "New view" tab; the kit's callback raises it each time, so successive tabs
  // get 0, 1, 2 and so on.
  int made = 0;

  explicit Scene(text_engine::FontSystem& fonts, Rect bounds = {0, 0, 1600, 900}) {
    ctx.fonts = &fonts;
    // Must precede any box(), whose tab entries are made with these metrics.
    metrics = ui_core::TabMetrics::derive(ui_core::TabMetrics{}, theme);
    kit = tabpane::TabBoxTemplate::make(
        [this](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& f) {
          return tabpane::TabEntry::make("New view", std::make_unique<Bars>(made++), m, f);
        },
        [this](const tabpane::LookContext&) { return metrics; }, tabpane::PanelButton::application_list(), false);
    // The panel factory takes the kit, so the kit has to exist by now.
    pane = std::make_unique<docking::DockPane>(docking::panel_factory(kit));
    pane->set_bounds(bounds);
  }

  // Gives tab i the seed plus i: two titles with seed 2 get Bars 2 and 3.
  std::unique_ptr<tabpane::TabBox> box(const std::vector<std::string>& titles, int seed) {
    auto b = tabpane::TabBox::make(0, kit, ctx);
    for (std::size_t i = 0; i < titles.size(); ++i) {
      b->push_tab(tabpane::TabEntry::make(titles[i], std::make_unique<Bars>(seed + int(i)), metrics, *ctx.fonts), ctx);
    }
    return b;
  }

  // ((A / B) | (C / (D | E))): five panels, three levels.
  void build() {
    auto a = box({"Exposure", "Limits"}, 0);
    auto b = box({"Alerts"}, 1);
    auto c = tabpane::TabBox::make(0, kit, ctx);
    c->push_tab(tabpane::TabEntry::make("Queries", std::make_unique<Queries>(metrics, *ctx.fonts), metrics, *ctx.fonts), ctx);
    c->push_tab(tabpane::TabEntry::make("P&L", std::make_unique<Bars>(5), metrics, *ctx.fonts), ctx);
    // Selects the Queries tab explicitly, so the picture does not depend on which tab the two
    // pushes left selected.
    c->select_tab(c->state.tabs.items[0].id, ctx);
    auto d = box({"Desk one", "Desk two", "Desk three", "Desk four", "Desk five", "Desk six", "Desk seven"}, 2);
    d->state.always_list = true;  // this panel's tabs may hide in its overflow menu
    auto e = box({"Summary"}, 3);
    e->push_tab(tabpane::TabEntry::make("Legacy view",
                                        registry.create("legacy.v0", "old-1", nullptr, metrics, nullptr, *ctx.fonts),
                                        metrics, *ctx.fonts),
                ctx);
    using docking::DockSpec;
    // Each fraction is the first child's share: A and B get about 0.34 of the width, C, D and E
    // the rest. The boxes are moved into the tree, so a to e are null afterwards.
    pane->restore(DockSpec::split(
        docking::Axis::H, 0.34f,
        DockSpec::split(docking::Axis::V, 0.58f, DockSpec::leaf(std::move(a)), DockSpec::leaf(std::move(b))),
        DockSpec::split(docking::Axis::V, 0.5f, DockSpec::leaf(std::move(c)),
                        DockSpec::split(docking::Axis::H, 0.42f, DockSpec::leaf(std::move(d)), DockSpec::leaf(std::move(e))))));
    pane->apply_theme(ctx);
  }

  // n panels of two tabs each, split alternately across and down.
  docking::DockSpec grid_spec(int first, int n) {
    if (n == 1) return docking::DockSpec::leaf(box({"View " + std::to_string(first), "Notes"}, first));
    const int half = n / 2;
    // Four panels have an even half, so they split along H into two pairs; a pair has a half of 1
    // and splits along V, giving two by two. An odd count takes H.
    const docking::Axis axis = (n & 1) != 0 || half % 2 == 0 ? docking::Axis::H : docking::Axis::V;
    // The fraction follows the panel counts, so 25 panels split at 12/25 = 0.48 and all get a
    // similar share. Numbering comes from first, not from the order in which the two calls run. n
    // must be at least 1.
    return docking::DockSpec::split(axis, float(half) / float(n), grid_spec(first, half), grid_spec(first + half, n - half));
  }
  void build_grid(int n) {
    pane->restore(grid_spec(0, n));
    pane->apply_theme(ctx);
  }

  void paint(ui_paint::Paint& painter) {
    ui_core::PaintContext pc{painter, *ctx.fonts, palette, kit->icons.get(), 1};
    pane->paint(pc, ctx);
  }
  void paint_overlay(ui_paint::Paint& painter) {
    // The pane's plain quads go down first, so its painted overlay lies over them. One radius
    // serves for all corners.
    for (const docking::Quad& q : pane->overlay_quads()) docking::paint_quad(painter, q.rect, q.colour, q.alpha, q.radii[0]);
    ui_core::PaintContext pc{painter, *ctx.fonts, palette, kit->icons.get(), 1};
    pane->paint_overlay(pc, ctx);
  }
  void run(float seconds) {
    // Whole 60 Hz steps only, so a part step rounds up: 0.02 s makes two ticks, and 0 makes none.
    for (float t = 0; t < seconds; t += 1.0f / 60.0f) pane->tick(1.0f / 60.0f);
  }
};

}  // namespace docking_scene

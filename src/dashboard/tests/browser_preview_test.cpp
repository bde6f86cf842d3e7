// The browser's preview pane as the drawer places it (the "Load data"
// button and the picture area) and as the viewer hands it to the render
// side: the hosted preview recorded under its key, the picture item placed
// in the drawer's picture area, recorded again only when its content moved.
#include <gtest/gtest.h>

#include "browser_scene.hpp"
#include "dashboard/viewer.hpp"
#include "docking/tests/fake_content.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/testing/icons.hpp"
#include "ui-paint/testing/null_paint.hpp"

namespace dashboard {
namespace browser_preview_test {

constexpr ui_paint::Rect kWindow{0, 0, 1600, 900};

std::vector<BrowserAction> drain(Browser& b) {
  std::vector<BrowserAction> out;
  while (auto a = b.take_action()) out.push_back(*a);
  return out;
}

struct PreviewPane : ::testing::Test {
  Browser b{test_fonts()};
  void SetUp() override {
    b.set_listing(testing::seeded_rows());
    b.set_open(true);
    b.tick(1);
    b.paint_measure_for_tests();
  }
  // A press and a release at one point (the press prepares the drawer).
  void click(float x, float y) {
    b.on_press(kWindow, x, y);
    b.on_release(kWindow, x, y);
  }
  // The middle of "Load data": right-aligned over the picture area's right
  // edge, its bottom the spacing step xl above the area.
  std::pair<float, float> load_point() const {
    const ui_paint::Rect& area = *b.preview_rect();
    const float h = b.metrics.line_height + 12;
    return {area.right() - 20, area.y - b.metrics.space_xl - h / 2};
  }
};

TEST_F(PreviewPane, ThePictureAreaIsPlacedUnderLoadDataForTheSelectedRowOnly) {
  b.on_pointer_move(kWindow, 1, 1);
  b.on_press(kWindow, 1, 1);  // outside the frame: only the preparation runs
  EXPECT_FALSE(b.preview_rect()) << "nothing selected: no picture area";
  EXPECT_FALSE(b.preview_clip());
  b.select_by_id("d-1");
  b.on_press(kWindow, 1, 1);
  const BrowserLayout l = b.layout(kWindow);
  ASSERT_TRUE(l.preview);
  ASSERT_TRUE(b.preview_rect());
  ASSERT_TRUE(b.preview_clip());
  const ui_paint::Rect area = *b.preview_rect();
  EXPECT_EQ(*b.preview_clip(), *l.preview);
  EXPECT_FLOAT_EQ(area.x, l.preview->x + b.metrics.inset);
  EXPECT_FLOAT_EQ(area.width, l.preview->width - 2 * b.metrics.inset);
  EXPECT_FLOAT_EQ(area.height, std::round(0.625f * area.width)) << "16:10";
  EXPECT_GT(area.y, l.preview->y + b.metrics.inset + b.metrics.line_height) << "under the title and the button";
  EXPECT_LT(area.y, l.preview->bottom());
  // A frame narrower than 900 has no pane: both are cleared.
  const ui_paint::Rect narrow{0, 0, 880, 700};
  b.on_press(narrow, 1, 1);
  EXPECT_FALSE(b.layout(narrow).preview);
  EXPECT_FALSE(b.preview_rect());
  EXPECT_FALSE(b.preview_clip());
}

TEST_F(PreviewPane, LoadDataQueuesItsActionOnlyWhenPressedAndReleasedOnIt) {
  b.select_by_id("d-3");  // another user's dashboard: Load data is anyone's
  b.on_press(kWindow, 1, 1);
  ASSERT_TRUE(b.preview_rect());
  const auto [x, y] = load_point();
  drain(b);
  click(x, y);
  const std::vector<BrowserAction> got = drain(b);
  ASSERT_EQ(got.size(), 1u) << "a click on Load data queued nothing";
  EXPECT_EQ(got[0].kind, BrowserAction::Kind::LoadData);
  EXPECT_EQ(got[0].id, "d-3");
  // Pressed on it, released off it: nothing. Pressed off it, released on it:
  // nothing either.
  b.on_press(kWindow, x, y);
  b.on_release(kWindow, x, y + 200);
  EXPECT_TRUE(drain(b).empty());
  b.on_press(kWindow, x, y + 200);
  b.on_release(kWindow, x, y);
  for (const BrowserAction& a : drain(b)) EXPECT_NE(a.kind, BrowserAction::Kind::LoadData);
  // With nothing selected there is no button to press.
  b.set_listing({});
  click(x, y);
  EXPECT_TRUE(drain(b).empty());
}

TEST_F(PreviewPane, OnlyAReadyRowNamesItsPictureAndOnlyWhileTheDrawerIsPainted) {
  std::vector<BrowserRow> rows = testing::seeded_rows();
  for (BrowserRow& r : rows)
    if (r.id == "d-2") r.preview.v = PreviewState::Ready{nullptr, 77};
  b.set_listing(rows);
  b.select_by_id("d-1");  // outline only
  b.on_press(kWindow, 1, 1);
  EXPECT_FALSE(b.preview_picture());
  b.select_by_id("d-2");
  b.on_press(kWindow, 1, 1);
  EXPECT_EQ(b.preview_picture(), std::optional<std::uint64_t>(77));
  b.set_open(false);
  b.tick(1);  // faded out: no longer painted
  EXPECT_FALSE(b.preview_picture());
}

// ---- The viewer's side -------------------------------------------------------------------

struct HostedPreview : ::testing::Test {
  std::shared_ptr<docking::testing::Log> log = std::make_shared<docking::testing::Log>();
  std::unique_ptr<Viewer> v = Viewer::create(test_fonts(), {"Dashboard 1"}, ViewerMetrics::medium(), nullptr);
  docking::PanelCtx ctx;
  ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  RecordPainter painter{test_fonts(), test_icons(), palette, ctx};
  static constexpr std::uint64_t kKey = 0x5eed;

  void SetUp() override {
    v->viewport = {0, 0, 1600, 900};
    v->cuts_inline = true;
    v->set_buffer_pool(std::make_shared<BufferPool>());
    std::vector<BrowserRow> rows = testing::seeded_rows();
    for (BrowserRow& r : rows)
      if (r.id == "d-2") r.preview.v = PreviewState::Ready{nullptr, kKey};
    v->browser.set_listing(rows);
    v->browser.select_by_id("d-2");
    v->browser.set_open(true);
    v->tick(1, 1);
  }
  void host() {
    auto content = std::make_unique<docking::DockPane>(nullptr);
    content->insert_content(std::make_unique<docking::testing::FakeContent>(log, "a"), 0, std::nullopt);
    v->place_preview(PreviewPayload{"Risk", std::move(content), {}}, kKey);
  }
  dashboard_scene::CardsScene frame() {
    dashboard_scene::Scene s;
    v->update_frame(s, painter, 42, 1600, 900, 1.0f);
    return std::get<dashboard_scene::CardsScene>(std::move(s.content));
  }
};

TEST_F(HostedPreview, TheShownPreviewIsRecordedUnderItsKeyAndPlacedInThePictureArea) {
  // Nothing hosted yet: nothing to raster, nothing owed.
  dashboard_scene::CardsScene c = frame();
  EXPECT_TRUE(c.keyed.empty());
  EXPECT_TRUE(c.preview_items.empty());
  EXPECT_FALSE(v->preview_pending);
  host();
  v->tick(1.0f / 60, 1);
  EXPECT_TRUE(v->preview_pending) << "a hosted preview not recorded yet keeps frames coming";
  c = frame();
  EXPECT_FALSE(v->preview_pending);
  ASSERT_EQ(c.keyed.size(), 1u);
  EXPECT_EQ(c.keyed[0].key, kKey);
  EXPECT_EQ(c.keyed[0].words, (std::array<std::uint64_t, 2>{kPreviewTextureWidth, kPreviewTextureHeight}));
  ASSERT_TRUE(c.keyed[0].body);
  EXPECT_EQ(c.keyed[0].body->width, kPreviewLayoutWidth);
  EXPECT_EQ(c.keyed[0].body->height, kPreviewLayoutHeight);
  EXPECT_FALSE(c.keyed[0].body->base_vertices.empty() && c.keyed[0].body->cut_vertices.empty())
      << "the preview's content was recorded";
  const std::uint64_t first = c.keyed[0].body->generation;
  ASSERT_EQ(c.preview_items.size(), 1u);
  const dashboard_scene::PreviewImageItem& item = c.preview_items[0];
  ASSERT_TRUE(v->browser.preview_rect() && v->browser.preview_clip());
  const ui_paint::Rect& r = *v->browser.preview_rect();
  const ui_paint::Rect& k = *v->browser.preview_clip();
  EXPECT_EQ(item.preview_key, kKey);
  EXPECT_EQ(item.rect, (dashboard_scene::Rect4{r.x, r.y, r.width, r.height}));
  EXPECT_EQ(item.clip, (dashboard_scene::Rect4{k.x, k.y, k.width, k.height}));
  EXPECT_EQ(item.radius, v->theme.radius);
  EXPECT_FLOAT_EQ(item.alpha, v->browser.opacity());
  // An unchanged preview is not recorded again; a changed one is, with a
  // new generation (the render side rasters it again).
  c = frame();
  ASSERT_EQ(c.keyed.size(), 1u);
  EXPECT_EQ(c.keyed[0].body->generation, first);
  v->preview_slot(kKey)->dirty = true;
  c = frame();
  ASSERT_EQ(c.keyed.size(), 1u);
  EXPECT_GT(c.keyed[0].body->generation, first);
}

TEST_F(HostedPreview, InItsOwnWindowTheBrowserNamesThePictureAndAnUnkeptPreviewLeavesTheScene) {
  host();
  v->browser.set_own_window(true);
  // The browser's window paints it (the viewer no longer does).
  ui_paint_testing::NullPaint nothing;
  v->browser.paint(nothing, v->theme, ui_paint::Rect{0, 0, 1200, 620});
  ASSERT_TRUE(v->browser.preview_rect());
  dashboard_scene::CardsScene c = frame();
  EXPECT_EQ(c.keyed.size(), 1u) << "still rastered: the browser's window draws it by key";
  EXPECT_TRUE(c.preview_items.empty()) << "no picture over the viewer for a browser in its own window";
  EXPECT_NE(v->browser_preview_mark(), 0u);
  v->prune_previews({kKey + 1});
  c = frame();
  EXPECT_TRUE(c.keyed.empty());
  EXPECT_EQ(v->browser_preview_mark(), 0u);
}

// The shown preview shares the cards' record budget: recorded at once when
// the cards leave room for its estimated cost, otherwise after it waited
// (one frame when the cards have nothing left, 30 behind cards that keep
// having work), and then its estimate is kept back from the cards' budget.
// The estimate is the raster time last reported for it, scaled to the
// texels wanted, or the setting's charge per million texels.
TEST_F(HostedPreview, TheShownPreviewTakesItsTurnInTheRecordBudget) {
  struct Case {
    const char* name;
    std::size_t dirty;  // cards marked changed before every frame (of 3)
    std::uint64_t k;
    float ms_per_mtexel;
    float reported_ms;  // the render side's last raster time for it (0: no report)
    int recorded_in;    // the frame that records the preview
    std::uint32_t cards_then;  // card records in that frame
  };
  const Case cases[] = {
      {"no card work", 0, 8, 1, 0, 1, 0},
      {"a changed card leaves room", 1, 8, 1, 0, 1, 1},
      {"the charge per texel does not fit", 1, 8, 20, 0, 2, 1},
      {"the reported raster time does not fit", 1, 8, 1, 10, 2, 1},
      {"kept back from the cards once it waited", 3, 8, 100, 0, 2, 1},
      {"cards that keep having work", 3, 1, 1, 0, 31, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v = Viewer::create(test_fonts(), {"A", "B", "C"}, ViewerMetrics::medium(), nullptr);
    SetUp();
    v->raster_budget_k = c.k;
    v->gpu_ms_per_mtexel = c.ms_per_mtexel;
    frame();  // every card recorded and cut once
    host();
    if (c.reported_ms > 0) {
      // As the render side's figures bring it after it rastered the preview.
      dashboard_scene::RenderFigures f;
      f.thumbnails = 1;
      f.previews.push_back(dashboard_scene::CardPlacement{kKey, {800, 500, 800, 500}, c.reported_ms});
      v->add_render_figures(f);
      EXPECT_EQ(v->preview_slot(kKey)->card.placement.raster_ms, c.reported_ms);
      EXPECT_TRUE(v->render_figures.previews.empty()) << "the placements are not kept for the periodic line";
    }
    int recorded_in = 0;
    std::uint32_t cards_then = 0;
    for (int i = 1; i <= 40 && recorded_in == 0; ++i) {
      for (std::size_t d = 0; d < c.dirty; ++d) v->dashboards[d].dirty = true;
      const std::uint32_t window_before = v->direct_window.records;
      const std::uint64_t total_before = v->cut_stats.total;
      const std::uint32_t cards_before = v->report_records;
      frame();
      if (v->preview_slot(kKey)->recorded) {
        recorded_in = i;
        cards_then = v->report_records - cards_before;
        // The preview's record counts with the cards' in the frame's, the
        // report window's and the cuts' totals (there each card counts its
        // record and its cut, landed inline).
        EXPECT_EQ(v->frame_records, cards_then + 1);
        EXPECT_EQ(v->direct_window.records - window_before, cards_then + 1);
        EXPECT_EQ(v->cut_stats.total - total_before, 2 * cards_then + 1);
        EXPECT_EQ(v->preview_slot(kKey)->waits, 0u);
      } else {
        EXPECT_EQ(v->preview_slot(kKey)->waits, std::uint32_t(i));
        EXPECT_TRUE(v->preview_pending) << "a waiting preview keeps frames coming";
      }
    }
    EXPECT_EQ(recorded_in, c.recorded_in);
    EXPECT_EQ(cards_then, c.cards_then);
  }
}

TEST(PreviewEstimate, TheLargerOfTheScaledRasterTimeAndTheTexelCharge) {
  struct Case {
    CardPlacement placement;
    float ms_per_mtexel;
    float want;
  };
  auto placed = [](std::uint32_t mw, std::uint32_t mh, std::uint32_t tw, std::uint32_t th, float ms) {
    CardPlacement p;
    p.measured_width = mw;
    p.measured_height = mh;
    p.target_width = tw;
    p.target_height = th;
    p.raster_ms = ms;
    return p;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {CardPlacement{}, 1, 0.4f},                          // no report: the preview texture's 800 x 500
      {CardPlacement{}, -3, 0},                            // a negative charge counts as none
      {placed(400, 250, 800, 500, 2), 1, 8},               // four times the texels measured
      {placed(800, 500, 800, 500, 2), 10, 4},              // the charge is the larger
      {placed(0, 0, 1000, 1000, 0.5f), 0, 500000},         // nothing measured counts as one texel
      {placed(800, 500, 800, 500, -1), 1, 0.4f},           // a negative time counts as none
      {placed(800, 500, 800, 500, nan), 1, 0.4f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(preview_raster_estimate(c.placement, c.ms_per_mtexel), c.want)
        << c.placement.raster_ms << " " << c.ms_per_mtexel;
}

}  // namespace browser_preview_test
}  // namespace dashboard

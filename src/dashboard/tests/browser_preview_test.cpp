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
    dashboard_scene::Scene s = v->update_frame(painter, 42, 1600, 900, 1.0f);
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

}  // namespace browser_preview_test
}  // namespace dashboard

// The wire pane on a recording painter over the mock wire: adoption by
// revision, the split's minimum sides, the columns, the filter and the
// segments, at most four notices, and the form's list height.
#include "wire-pane/pane.hpp"

#include <gtest/gtest.h>

#include "ui-core/tests/recorder.hpp"
#include "wire-pane/testing/world.hpp"

namespace wire_pane {
namespace {

using testing::light;
using testing::RecordingPaint;
using testing::World;

text_engine::FontSystem& pane_fonts() { return test_fonts(); }

WirePane laid_out(World& w, Rect r = {0, 0, 1600, 900}) {
  WirePane p = WirePane::make(pane_fonts());
  p.layout(r, pane_fonts());
  p.sync(w.model, &w.directory, 1, pane_fonts());
  p.layout(r, pane_fonts());
  p.prepare(light(), 1, pane_fonts());
  return p;
}

TEST(WirePane, AdoptsRowsByRevisionAndKeepsSelection) {
  World w;
  WirePane p = laid_out(w);
  ASSERT_EQ(p.rows.size(), 4u);
  EXPECT_EQ(p.visible.size(), 3u);  // the subscriptions segment
  EXPECT_FALSE(p.banner);           // the mock's link is up
  p.select_pending(std::string("11111111-0000-0000-0000-000000000002"));
  p.sync(w.model, &w.directory, 1, pane_fonts());
  ASSERT_TRUE(p.card.selected_id);
  EXPECT_EQ(p.card.title->text, "trades");
  // Nothing moved: no rebuild of the visible rows.
  const auto key = p.rows_key;
  p.visible.clear();
  p.sync(w.model, &w.directory, 1, pane_fonts());
  EXPECT_TRUE(p.visible.empty());
  EXPECT_EQ(p.rows_key, key);
  // A listing without the selected id clears it and reports Selected.
  w.model.apply_listing({wire::MockWire::seed()[0]});
  p.sync(w.model, &w.directory, 1, pane_fonts());
  EXPECT_FALSE(p.selected_id);
  const auto out = p.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(std::get<WireOutcome::Selected>(out[0].v).id);
}

TEST(WirePane, SidesKeepTheirMinimumsAndColumnsFitTheList) {
  World w;
  for (float width : {1600.0f, 900.0f, 641.0f, 500.0f}) {
    SCOPED_TRACE(width);
    WirePane p = laid_out(w, {0, 0, width, 800});
    EXPECT_GE(p.list_rect().width, std::min(320.0f, width - 1));
    if (width >= 641) {
      EXPECT_GE(p.detail_rect().width, 320.0f);
    }
    EXPECT_FLOAT_EQ(p.list_rect().width + 1 + p.detail_rect().width, width);
  }
  WirePane p = laid_out(w, {0, 0, 1240, 800});  // list_width 620 / 1240: half
  EXPECT_FLOAT_EQ(p.list_rect().width, 620);
  EXPECT_FLOAT_EQ(p.grid.tree_column_width, 130);
  EXPECT_EQ(p.grid.view.width("Owner"), 190.0f);
  p.list_width = 310;
  p.fit_columns();
  EXPECT_FLOAT_EQ(p.grid.tree_column_width, 65);
  EXPECT_EQ(p.grid.view.width("Channel"), 65.0f);
  EXPECT_EQ(p.grid.view.width("Schedule"), 45.0f);
  EXPECT_EQ(p.grid.view.width("Status"), 40.0f);
  EXPECT_EQ(p.grid.view.width("Owner"), 95.0f);
}

TEST(WirePane, PaintsAtMostFourNoticesAndTheBannerWhileDown) {
  World w;
  for (int i = 0; i < 6; ++i) w.model.push_notice("error " + std::to_string(i), true);
  w.model.connection = wire::LinkState::Down;
  ++w.model.connection_revision;
  WirePane p = laid_out(w);
  ASSERT_EQ(p.notices.size(), 4u);
  ASSERT_TRUE(p.banner);
  EXPECT_EQ(p.banner->text, "Connection lost \u2014 showing the last list");
  RecordingPaint rec;
  p.paint(rec, light(), pane_fonts());
  EXPECT_EQ(rec.count("icon:x"), 4u);
  // The card moves below the notices.
  EXPECT_GT(p.card_rect.y, p.notices.back().dismiss.rect.y);
  w.model.connection = wire::LinkState::Up;
  ++w.model.connection_revision;
  const float grid_top = p.grid_rect.y;
  p.sync(w.model, &w.directory, 1, pane_fonts());
  EXPECT_FALSE(p.banner);
  EXPECT_LT(p.grid_rect.y, grid_top);  // the banner's line goes back to the grid
}

// Each notice is one row in the model's order: its text wrapped at the
// notice width, each line within it (a word wider than it is cut with an
// ellipsis), its error mark, and a dismiss button "x" that starts enabled,
// not hovered, pressed or active.
TEST(WirePane, EachNoticeIsARowWithItsLinesItsMarkAndADismissButton) {
  World w;
  const std::string long_word(200, 'w');
  w.model.push_notice("Publishing failed: the channel is gone", true);
  w.model.push_notice("Cancelling failed: " + long_word, true);
  w.model.push_notice("Signal created", false);
  WirePane p = laid_out(w, {0, 0, 900, 800});
  struct Want {
    std::string first_line;
    bool error;
    bool cut;  // a line ends with the ellipsis
  };
  const std::vector<Want> want = {
      {"Publishing failed: the channel is gone", true, false},
      {"Cancelling failed:", true, true},
      {"Signal created", false, false},
  };
  ASSERT_EQ(p.notices.size(), want.size());
  EXPECT_GE(p.notice_width, 80.0f);
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const NoticeRow& n = p.notices[i];
    ASSERT_FALSE(n.lines.empty());
    EXPECT_EQ(n.lines[0].text, want[i].first_line);
    EXPECT_EQ(n.error, want[i].error);
    bool cut = false;
    for (const ui_core::Label& line : n.lines) {
      EXPECT_EQ(line.font_size, p.metrics.small_size);
      EXPECT_EQ(line.line_height, p.metrics.small_line);
      EXPECT_LE(line.shown_width, p.notice_width) << line.text;
      cut = cut || line.shown.ends_with(ui_core::kEllipsis);
    }
    EXPECT_EQ(cut, want[i].cut);
    EXPECT_EQ(n.dismiss.icon, "x");
    EXPECT_FALSE(n.dismiss.hover || n.dismiss.pressed || n.dismiss.active);
    EXPECT_EQ(n.dismiss.enabled, 1);
  }
  // No notice: no row, and nothing held for them.
  World none;
  EXPECT_EQ(laid_out(none).notices.capacity(), 0u);
}

// While the listing is missing the list says so in one banner, wrapped at
// the list's width and drawn as an error, and never that it is empty; the
// listing that lands takes the banner away, and only then does an empty
// segment say "Nothing here yet".
TEST(WirePane, TheListingsGapIsOneBannerAndTheEmptyTextWaitsForAListing) {
  WireModel m;
  identity_core::Directory directory;
  m.connection = wire::LinkState::Up;
  ++m.connection_revision;
  m.set_listing_gap(ListingGap{0, true});
  WirePane p = WirePane::make(pane_fonts());
  const auto show = [&](Rect r) {
    p.layout(r, pane_fonts());
    p.sync(m, &directory, 1, pane_fonts());
    p.layout(r, pane_fonts());
    p.prepare(light(), 1, pane_fonts());
  };
  // Whether "Nothing here yet" is drawn where the empty list shows it.
  const auto empty_text_drawn = [&] {
    RecordingPaint rec;
    p.paint(rec, light(), pane_fonts());
    const float x = p.grid_rect.x + p.metrics.spacing.space5;
    const float y = p.grid_rect.y + p.header_height() + p.metrics.spacing.space4;
    return std::any_of(rec.calls.begin(), rec.calls.end(),
                       [&](const RecordingPaint::Call& c) { return c.what == "text" && c.rect.x == x && c.rect.y == y; });
  };
  show({0, 0, 1600, 900});
  ASSERT_TRUE(p.banner);
  EXPECT_EQ(p.banner->text, "The schedules could not be loaded \u2014 retrying\u2026");
  EXPECT_TRUE(p.banner->error);
  EXPECT_EQ(p.banner->lines.size(), 1u);
  EXPECT_TRUE(p.notices.empty());
  EXPECT_FALSE(empty_text_drawn());
  const float one_line_top = p.grid_rect.y;
  // The service's list lands, empty, and a refresh fails: the last list
  // (empty) stands and says so; a narrow list wraps the banner, and the
  // grid starts below its lines.
  m.apply_listing({});
  m.set_listing_gap(ListingGap{0, true});
  show({0, 0, 641, 900});
  ASSERT_TRUE(p.banner);
  EXPECT_EQ(p.banner->text, "The schedules could not be refreshed \u2014 showing the last list, retrying\u2026");
  ASSERT_GT(p.banner->lines.size(), 1u);
  EXPECT_FLOAT_EQ(p.grid_rect.y - one_line_top, float(p.banner->lines.size() - 1) * p.metrics.small_line);
  EXPECT_TRUE(empty_text_drawn());
  // The refresh reads: no banner.
  m.set_listing_gap(std::nullopt);
  show({0, 0, 1600, 900});
  EXPECT_FALSE(p.banner);
  EXPECT_FLOAT_EQ(p.grid_rect.y, one_line_top - p.metrics.small_line - p.metrics.spacing.space4);
  EXPECT_TRUE(empty_text_drawn());
}

TEST(WirePane, SignalsSegmentAndFilter) {
  World w;
  WirePane p = laid_out(w);
  p.segment = 1;
  p.sync(w.model, &w.directory, 1, pane_fonts());
  ASSERT_EQ(p.visible.size(), 1u);
  EXPECT_EQ(p.visible[0].topic, "Run Report");
  p.segment = 0;
  p.filter.insert_text("  RAJ ");
  p.force_rows = true;
  p.sync(w.model, &w.directory, 1, pane_fonts());
  ASSERT_EQ(p.visible.size(), 1u);  // owner 23's "pnl"
  EXPECT_EQ(p.visible[0].topic, "pnl");
}

TEST(WirePane, FormListStaysWithin220Pixels) {
  World w;
  std::vector<ChannelChoice> many;
  for (int i = 0; i < 40; ++i) many.push_back({"c" + std::to_string(i), "Channel " + std::to_string(i)});
  w.model.set_channel_names(many);
  WirePane p = laid_out(w);
  p.form.open_with(FormMode::Subscription, p.channels, p.views, p.rows, pane_fonts());
  p.layout(p.rect, pane_fonts());
  const Rect f = p.form.channel_field.rect;
  p.form.pointer_down(f.x + 3, f.y + 3, pane_fonts());
  p.form.pointer_up(f.x + 3, f.y + 3, pane_fonts());
  ASSERT_TRUE(p.form.channel.is_open());
  EXPECT_LE(p.form.channel.popup->dropdown.list.rect.height, 220.0f);
  RecordingPaint rec;
  p.form.tick(1);
  p.paint_overlay(rec, light(), pane_fonts());
  EXPECT_GT(rec.count("text"), 5u);
}

// The form's open list shows its scroll thumb from the pointer presence the
// pane's tick eases: none until the pointer comes over the list, in over
// 0.24 s, out over 0.6 s after it left, whole while dragged (a press on it
// drags the list), none when every row fits.
TEST(WirePane, FormListThumbFadesWithThePointerAndDrags) {
  const auto open_list = [](World& w, int count) {
    std::vector<ChannelChoice> many;
    for (int i = 0; i < count; ++i) many.push_back({"c" + std::to_string(i), "Channel " + std::to_string(i)});
    w.model.set_channel_names(many);
    WirePane p = laid_out(w);
    p.form.open_with(FormMode::Subscription, p.channels, p.views, p.rows, pane_fonts());
    p.layout(p.rect, pane_fonts());
    const Rect f = p.form.channel_field.rect;
    p.form.pointer_down(f.x + 3, f.y + 3, pane_fonts());
    p.form.pointer_up(f.x + 3, f.y + 3, pane_fonts());
    p.tick(1);  // the form's own fade-in done; the pointer was never over the list
    return p;
  };
  const ui_paint::Palette& pal = light();
  const auto thumbs = [&](WirePane& p) {
    ui_core_test::Recorder r;
    p.paint_lists(r, pal);
    std::vector<ui_core_test::Op> out;
    for (const auto& op : r.of("round"))
      if (op.rect.width == 3) out.push_back(op);
    return out;
  };
  const float full = pal.thumb[3];
  ASSERT_GT(full, 0.0f);

  World w;
  WirePane p = open_list(w, 40);
  ASSERT_TRUE(p.form.channel.is_open());
  const ui_core::ListBox& list = p.form.channel.popup->dropdown.list;
  ASSERT_GT(list.scroll.content, list.scroll.viewport);
  EXPECT_TRUE(thumbs(p).empty()) << "no thumb before the pointer came over the list";
  const Rect lr = list.rect;
  p.pointer_move(lr.x + 10, lr.y + 10, pane_fonts());
  EXPECT_TRUE(p.tick(0.12f));
  auto half = thumbs(p);
  ASSERT_EQ(half.size(), 1u);
  EXPECT_NEAR(half[0].colour.a, 0.5f * full, 1e-4f);  // smoothstep(0.5)
  p.tick(0.12f);
  auto whole = thumbs(p);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_NEAR(whole[0].colour.a, full, 1e-4f);
  EXPECT_FLOAT_EQ(whole[0].rect.x, list.track.x + list.track.width - 5);
  EXPECT_FLOAT_EQ(whole[0].rect.y, list.track.y);  // unscrolled: at the top of the track

  // A press on the drawn thumb drags the list; the thumb moves with it.
  const Rect t = whole[0].rect;
  p.pointer_down(t.x + 1, t.y + t.height / 2, pane_fonts());
  ASSERT_TRUE(p.form.channel.popup->thumb_drag);
  p.pointer_move(t.x + 1, t.y + t.height / 2 + 40, pane_fonts());
  EXPECT_GT(list.scroll.offset, 0.0f);
  EXPECT_GT(thumbs(p).at(0).rect.y, t.y);
  // Whole while dragged, even with the pointer off the list.
  p.pointer_move(lr.x + lr.width + 100, t.y + t.height / 2 + 40, pane_fonts());
  p.tick(0.6f);
  EXPECT_NEAR(thumbs(p).at(0).colour.a, full, 1e-4f);
  p.pointer_up(lr.x + lr.width + 100, t.y + t.height / 2 + 40, pane_fonts());
  EXPECT_FALSE(p.form.channel.popup->thumb_drag);
  EXPECT_TRUE(thumbs(p).empty()) << "out of the list and no longer dragged: faded out";

  // Out over 0.6 s after the pointer left.
  p.pointer_move(lr.x + 10, lr.y + 10, pane_fonts());
  p.tick(1);
  p.pointer_move(lr.x + lr.width + 100, lr.y + 10, pane_fonts());
  EXPECT_TRUE(p.tick(0.3f));
  EXPECT_NEAR(thumbs(p).at(0).colour.a, 0.5f * full, 1e-4f);
  p.tick(0.3f);
  EXPECT_TRUE(thumbs(p).empty());

  // Rows that all fit leave no thumb, whatever the presence.
  World few_world;
  WirePane few = open_list(few_world, 3);
  ASSERT_TRUE(few.form.channel.is_open());
  const Rect fr = few.form.channel.popup->dropdown.list.rect;
  few.pointer_move(fr.x + 10, fr.y + 5, pane_fonts());
  few.tick(1);
  EXPECT_TRUE(thumbs(few).empty());
}

TEST(WirePane, MetricsRestyleOnChangeAndKeepAUserDraggedDivider) {
  World w;
  WirePane p = laid_out(w);
  EXPECT_FLOAT_EQ(p.split.fraction, 620.0f / 1600.0f);
  p.set_metrics(PaneMetrics::preset(2), pane_fonts());
  EXPECT_FLOAT_EQ(p.grid.row_height, 36);
  EXPECT_FLOAT_EQ(p.split.fraction, 680.0f / 1600.0f);  // not dragged: set again from list_width
  EXPECT_FLOAT_EQ(p.card.metrics.card_header, 40);
  EXPECT_FLOAT_EQ(p.form.metrics.form_width, 580);
  p.split_moved = true;
  p.split.fraction = 0.3f;
  p.set_metrics(PaneMetrics::preset(1), pane_fonts());
  EXPECT_FLOAT_EQ(p.split.fraction, 0.3f);
  EXPECT_EQ(p.metrics, PaneMetrics::preset(1));
  p.needs_paint = false;
  p.set_metrics(PaneMetrics::preset(1), pane_fonts());  // equal: untouched
  EXPECT_FALSE(p.needs_paint);
}

TEST(WirePane, MenuLabelsAreBuiltOncePerOpeningAndSetItsWidth) {
  World w;
  WirePane p = laid_out(w);
  p.menu = ui_core::Menu::single(100, 100, {{"publish", "Publish now", "arrow-clockwise", true},
                                            {"cancel", "Cancel schedule", "trash", true}});
  p.menu.open = true;
  p.prepare(light(), 1, pane_fonts());
  ASSERT_EQ(p.menu_labels.size(), 2u);
  const float m = p.metrics.spacing.space5 * 2 + p.metrics.icon_size + 160 + p.metrics.spacing.space3;
  EXPECT_GE(p.menu_metrics.content_width, m);
  EXPECT_FLOAT_EQ(p.menu_metrics.row_height, p.metrics.menu_row);
  RecordingPaint rec;
  p.paint_overlay(rec, light(), pane_fonts());
  EXPECT_GE(rec.count("text"), 2u);
}

}  // namespace
}  // namespace wire_pane

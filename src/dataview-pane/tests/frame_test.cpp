#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dataview-pane/pane.hpp"
#include "fixture.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_pane {
namespace {

using namespace testing;

TEST(PaneTexts, RowsZoomBadgesAndStatusLine) {
  struct Rows {
    std::uint64_t n;
    const char* want;
  };
  for (const Rows& r : {Rows{0, "0 rows"}, Rows{100, "100 rows"}, Rows{999, "999 rows"}, Rows{1000, "1,000 rows"},
                        Rows{1234567, "1,234,567 rows"}})
    EXPECT_EQ(texts::rows_text(r.n), r.want);
  EXPECT_EQ(texts::zoom_text(1.25f), "125%");
  EXPECT_EQ(texts::zoom_text(0.5f), "50%");
  EXPECT_EQ(texts::zoom_text(std::numeric_limits<float>::quiet_NaN()), "0%");
  EXPECT_FALSE(texts::badge_text(0));
  EXPECT_EQ(texts::badge_text(9), "9");
  EXPECT_EQ(texts::badge_text(10), "9+");

  const std::string dash = "\xe2\x80\x94";
  const std::optional<FeedHeader> waiting = FeedHeader{"c", "t", 0, std::nullopt};
  struct Line {
    StatusState s;
    std::optional<FeedHeader> header;
    std::optional<std::string> failure;
    std::string want;
  };
  const Line lines[] = {
      {StatusState::NoData, waiting, {}, "Following \xc2\xb7 awaiting the first event"},
      {StatusState::NoData, {}, {}, "No data loaded"},
      {StatusState::Requesting, {}, {}, "Requesting data\xe2\x80\xa6"},
      {StatusState::Cached, {}, {}, "Cached \xc2\xb7 not refreshed since " + dash},
      {StatusState::Refreshing, {}, {}, "Refreshing \xc2\xb7 showing data as of " + dash},
      {StatusState::RefreshFailed, {}, std::string("boom"),
       "Refresh failed \xc2\xb7 showing data as of " + dash + " \xc2\xb7 boom"},
      {StatusState::RefreshFailed, {}, std::string(), "Refresh failed \xc2\xb7 showing data as of " + dash},
      {StatusState::Live, {}, {}, "Live \xc2\xb7 last push " + dash},
      {StatusState::DataAsOf, {}, {}, "Data as of " + dash},
  };
  for (const Line& l : lines) EXPECT_EQ(texts::status_line(l.s, l.header, dash, l.failure), l.want);

  // The text step lays the status line out and shows "—" as the time.
  DataViewPane p = DataViewPane::make(test_fonts());
  p.status = StatusState::DataAsOf;
  p.unseen = {0, 10, 3};
  p.prepare_texts(test_fonts());
  EXPECT_EQ(p.status_text, "Data as of " + dash);
  EXPECT_EQ(p.time_label.text, dash);
  EXPECT_FALSE(p.badge_labels[0]);
  EXPECT_EQ(p.badge_labels[1]->text, "9+");
  EXPECT_EQ(p.badge_labels[2]->text, "3");
  EXPECT_FALSE(p.dirty);
}

TEST(PaneLayout, SplitRectsShareTheWidthOnWholePixels) {
  DataViewPane p = DataViewPane::make(test_fonts());
  // Content width 401 + 2 × inset 12.
  p.bounds = {0, 0, 425, 300};
  p.view_mode = ViewMode::Split;
  p.split_from = p.split_to = 0.5f;
  p.divider.set_fraction(0.5f);
  auto r = p.split_rects();
  EXPECT_EQ(r.table.width, 195.0f);
  EXPECT_EQ(r.chart.width, 194.0f);
  EXPECT_EQ(r.chart.x, r.table.x + 195 + 12);
  p.view_mode = ViewMode::Table;
  p.split_to = 1.0f;
  r = p.split_rects();
  EXPECT_EQ(r.chart.width, 0.0f);
  EXPECT_EQ(r.table.width, 401.0f);
  p.view_mode = ViewMode::Chart;
  p.split_to = 0.0f;
  r = p.split_rects();
  EXPECT_EQ(r.table.width, 0.0f);
  EXPECT_EQ(r.chart.width, 401.0f);

  // Table to chart eases from 1 to 0 over 0.57 s.
  p.view_mode = ViewMode::Table;
  p.split_to = 1.0f;
  p.set_view_mode(ViewMode::Chart);
  EXPECT_FLOAT_EQ(p.current_fraction(), 1.0f);
  p.tick(kSplitSeconds / 2);
  EXPECT_FLOAT_EQ(p.current_fraction(), 0.5f);  // smootherstep(0.5) = 0.5
  p.tick(kSplitSeconds);
  EXPECT_FLOAT_EQ(p.current_fraction(), 0.0f);
}

TEST(PaneLayout, StatusBarItemsGiveWayInOrder) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.row_count = 1234;
  p.shaping_summary = "sort override: Qty";
  p.set_messages(MessageKind::Info, {"note"});
  p.set_messages(MessageKind::Warning, {"w"});
  p.open_drawer(MessageKind::Info);  // info seen: its badge may give way
  p.close_drawer();
  // Hidden first: the seen info badge, then the summary, the zoom button,
  // the rows and the time; the warning badge (unseen) and the icon stay.
  auto shown_at = [&](float width) {
    p.bounds = {0, 0, width, 300};
    p.dirty = true;
    p.prepare(test_fonts(), p.style, 1);
    EXPECT_GT(p.status_icon_rect.width, 0.0f);
    return p.status_bar_shown;
  };
  EXPECT_EQ(shown_at(1000), (std::array<bool, 8>{true, true, true, true, true, true, true, false}));
  EXPECT_EQ(shown_at(10), (std::array<bool, 8>{false, false, false, false, true, false, true, false}));
  for (float w = 600; w >= 10; w -= 5) {
    const auto s = shown_at(w);
    SCOPED_TRACE(w);
    EXPECT_GE(s[3], s[0]);  // time outlasts rows
    EXPECT_GE(s[0], s[1]);  // rows outlast zoom
    EXPECT_GE(s[1], s[2]);  // zoom outlasts the summary
    EXPECT_GE(s[2], s[5]);  // the summary outlasts the seen badge
    EXPECT_TRUE(s[4] && s[6]);
  }
}

TEST(PanePacing, SpinnerWakesAtItsStepsAndRestsOtherwise) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.status = StatusState::DataAsOf;
  EXPECT_FALSE(p.next_frame_at());
  p.status = StatusState::Refreshing;
  // The spinner runs on the pane's clock. Sleeping until each frame it
  // waits for, one period takes at most its 32 steps of the pulse, and
  // every wake shows a new step.
  p.clock_injected = true;
  p.now_ms = 1'000'000;
  p.tick(0);
  int wakes = 0, changes = 0;
  while (p.now_ms < 1'000'000 + static_cast<std::uint64_t>(kSpinnerPeriod * 1000) - 1) {
    auto at = p.next_frame_at();
    ASSERT_TRUE(at);
    ASSERT_GT(*at * 1000, static_cast<double>(p.now_ms));
    p.now_ms = static_cast<std::uint64_t>(std::llround(*at * 1000));
    if (p.tick(0.0f)) ++changes;
    ++wakes;
  }
  EXPECT_EQ(changes, wakes);
  EXPECT_GE(wakes, 24);
  EXPECT_LE(wakes, 33);
  p.reduced_motion = true;
  EXPECT_FALSE(p.next_frame_at());
}

// Under reduced motion a refreshing pane stops asking for frames once
// everything rests; a change of what it shows asks for exactly one.
TEST(PanePacing, AtRestTheTickAsksForNothing) {
  DataViewPane p = DataViewPane::make(test_fonts());
  p.bounds = {0, 0, 800, 500};
  p.clock_injected = true;
  p.status = StatusState::Refreshing;
  p.reduced_motion = true;
  for (int i = 0; i < 3; ++i) {
    p.now_ms += 500;
    p.tick(0.5f);
    p.prepare(test_fonts(), p.style, 1);
    p.frames_wanted = false;  // painted
  }
  for (int i = 0; i < 5; ++i) {
    p.now_ms += 100;
    EXPECT_FALSE(p.tick(0.1f));
    EXPECT_FALSE(p.frames_wanted);
  }
  ++p.paint_serial;  // something visible changed
  EXPECT_FALSE(p.tick(0.1f));
  EXPECT_TRUE(p.frames_wanted);
  p.frames_wanted = false;
  EXPECT_FALSE(p.tick(0.1f));
  EXPECT_FALSE(p.frames_wanted);
  // A moving drawer keeps the frames coming until it has settled.
  p.set_messages(MessageKind::Info, {"i"});
  p.prepare(test_fonts(), p.style, 1);
  p.open_drawer(MessageKind::Info);
  EXPECT_TRUE(p.tick(0.1f));
  for (int i = 0; i < 5; ++i) p.tick(0.1f);
  p.frames_wanted = false;
  p.prepare(test_fonts(), p.style, 1);
  EXPECT_FALSE(p.tick(0.1f));
}

}  // namespace
}  // namespace dataview_pane

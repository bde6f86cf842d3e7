// The query tab strip's underline.
#include <gtest/gtest.h>

#include "tabpane/query_tabs.hpp"
#include "text-engine/testing/fonts.hpp"

using namespace tabpane;

namespace {

// Builds a three-tab strip with the first tab selected and its underline at rest. Tab slides take
// no time, so only the 0.2 s underline slide moves anything. The caller's metrics are changed in
// place because later calls must use the same ones.
QueryTabStrip strip(TabMetrics& m) {
  m.slide_time = 0;
  m.underline_slide_time = 0.2f;
  m.row_height = 30;
  m.underline_height = 2;
  QueryTabStrip q;
  for (const char* t : {"One", "Two", "Three"}) {
    header::add_tab(q.state, TabEntry::make(t, std::make_unique<ui_core::QuietContent>(), m, test_fonts()), m,
                    test_fonts());
  }
  q.select_index(0, m);
  q.set_bounds_and_layout({0, 0, 600, 200}, m, 1, test_fonts());
  q.tick(0, 0, 0, m);
  return q;
}

// The range is half open, so i to i + 1 yields the one rectangle of tab i.
Rect span(QueryTabStrip& q, std::size_t i) { return q.state.tabs.item_rects(i, i + 1).front(); }

}  // namespace

TEST(QueryTabs, UnderlineSlidesWithSmoothstepOrJumps) {
  TabMetrics m;
  QueryTabStrip q = strip(m);
  EXPECT_EQ(q.underline(m)->x, span(q, 0).x);
  q.select_index(2, m);
  // 0.1 s of 0.2 s gives t = 0.5, and 0.5 * 0.5 * (3 - 2 * 0.5) = 0.5, so the underline stands
  // midway between both tabs.
  q.tick(0.1f, 0, 0, m);  // halfway: smoothstep 0.5
  const float mid = span(q, 0).x + (span(q, 2).x - span(q, 0).x) * 0.5f;
  EXPECT_NEAR(q.underline(m)->x, mid, 1e-3);
  // A new selection mid-slide starts from the interpolated span.
  q.select_index(1, m);
  // No time passes, so the underline must still be at the midpoint, not at either end of the
  // interrupted slide.
  q.tick(0, 0, 0, m);
  EXPECT_NEAR(q.underline(m)->x, mid, 1e-3);
  q.tick(0.2f, 0, 0, m);
  EXPECT_EQ(q.underline(m)->x, span(q, 1).x);
  // With no slide time, even a 0.01 s tick lands on the target.
  m.underline_slide_time = 0;
  q.select_index(0, m);
  q.tick(0.01f, 0, 0, m);
  EXPECT_EQ(q.underline(m)->x, span(q, 0).x);
}

TEST(QueryTabs, UnderlineSnapsToDevicePixels) {
  TabMetrics m;
  QueryTabStrip q = strip(m);
  // 0.2 at scale 2 is 0.4 device pixels; the expected 0.5 is one whole device pixel.
  m.underline_height = 0.2f;
  q.set_bounds_and_layout({0, 0.3f, 600, 200}, m, 2, test_fonts());
  const Rect u = *q.underline(m);
  EXPECT_FLOAT_EQ(u.height, 0.5f);
  EXPECT_FLOAT_EQ(u.y * 2, std::round(u.y * 2));
  QueryTabStrip empty;
  EXPECT_FALSE(empty.underline(m));
}

TEST(QueryTabs, TabSpanIsTheCaptionsStripRect) {
  TabMetrics m;
  QueryTabStrip q = strip(m);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto s = q.tab_span(q.state.tabs.items[i].id);
    ASSERT_TRUE(s) << i;
    EXPECT_EQ(*s, (std::pair{span(q, i).x, span(q, i).width})) << i;
    EXPECT_GT(s->second, 0.0f) << i;
  }
  // An id that no tab holds yields no span.
  EXPECT_FALSE(q.tab_span(999));
}

TEST(QueryTabs, SelectionChangeStartsTheSwitchOnlyFromAShownTabWithASwitchTime) {
  struct Case {
    float switch_time;
    bool from_first;  // a selection was seen before
    bool runs;
  };
  for (const Case c : {Case{0.18f, true, true}, Case{0, true, false}, Case{0.18f, false, false}}) {
    TabMetrics m;
    m.query_switch_time = c.switch_time;
    QueryTabStrip q;
    for (const char* t : {"One", "Two"}) {
      header::add_tab(q.state, TabEntry::make(t, std::make_unique<ui_core::QuietContent>(), m, test_fonts()), m,
                      test_fonts());
    }
    if (c.from_first) q.select_index(0, m);
    q.select_index(1, m);
    EXPECT_EQ(q.state.switching.running(), c.runs) << c.switch_time << c.from_first;
    // Without a running switch there are no end tabs or fade to check.
    if (!c.runs) continue;
    EXPECT_EQ(q.state.switching.from, q.state.tabs.items[0].id);
    EXPECT_EQ(q.state.switching.to, q.state.tabs.items[1].id);
    ASSERT_TRUE(q.state.unselect);
    EXPECT_EQ(q.state.unselect->tab, q.state.tabs.items[0].id);
    EXPECT_FLOAT_EQ(q.state.unselect->duration, 0.18f);
  }
}

/*
 * Checks the text of the performance line and the merging of per-frame figures. The formatters are
 * tested alone first, then through RenderStats, which gathers samples until 120 frames are
 * reached, returns one line and starts a new window. RenderFigures is tested apart from that: its
 * add merges counts, atlas readings and preview placements by different rules. The expected
 * strings are exact, so a change in spacing or field order shows up here.
 */
#include "dashboard-scene/report.hpp"
#include "dashboard-scene/render_stats.hpp"

#include <gtest/gtest.h>

namespace {

using namespace dashboard_scene;

// The figures are sum, maximum and count, printed as mean/maximum (count): 10 over 4 readings
// gives 2.50. A count of 0 prints a dash, "(no readings)" or nothing, depending on the formatter.
TEST(Formatters, ByTable) {
  EXPECT_EQ(fmt_rate(true, 10, 3.5, 4), "2.50/3.50 ms (4)");
  EXPECT_EQ(fmt_rate(false, 10, 3.5, 4), "-");
  EXPECT_EQ(fmt_rate(true, 0, 0, 0), "(no readings)");
  EXPECT_EQ(fmt_pair(3, 2, 2), "1.50/2.00 (2)");
  EXPECT_EQ(fmt_pair(3, 2, 0), "-");
  EXPECT_EQ(fmt_pair_saturated(3, 2, 2, true), "1.50/2.00 (2) SATURATED");
  EXPECT_EQ(fmt_lead(1, 1, 0), "");
  EXPECT_EQ(fmt_lead(3, 2, 2), " lead 1.50/2.00 (2)");
  EXPECT_EQ(fmt_phase_delta({5, 2, 1}, {5, 2, 1}), "");
  // Prints the growth since the earlier totals: 7 - 5 = 2 skipped and 2 - 2 = 0 refused. The
  // inverted count fell from 1 to 0 and is held at 0 instead of going negative.
  EXPECT_EQ(fmt_phase_delta({7, 2, 0}, {5, 2, 1}), " [2 skipped, 0 refused, 0 inverted]");
  EXPECT_EQ(describe_wakes({3, 0, 0, 0, 0, 0, 0, 1, 0, 0}), " | live.desc.spin 3 | live.desc.pill 1");
  EXPECT_EQ(describe_wakes({}), "");
  EXPECT_EQ(fmt_overlay_stat(2, 1.5, 2, 0, 0, 0), " cyl 1.00/1.50 (2)");
  EXPECT_EQ(fmt_overlay_stat(0, 0, 0, 1, 1, 1), " ovl 1.00/1.00 (1)");
  EXPECT_EQ(fmt_overlay_stat(2, 2, 1, 1, 1, 1), " cyl 2.00/2.00 (1) ovl 1.00/1.00 (1)");
}

// The times are exact binary fractions, so 120 equal samples give a mean that prints the same as
// the maximum.
RenderSample frame_sample() {
  RenderSample s;
  s.frames = 1;
  s.presented = 1;
  s.interval = 16.5f;
  s.encode = 1;
  s.acquire = 0.5f;
  s.present = 0.25f;
  return s;
}

TEST(RenderStats, OneLinePer120Frames) {
  RenderStats stats(true, true);
  // The window is still open after 119 frames; the next tick closes it and returns the line.
  for (int i = 0; i < 119; ++i) EXPECT_FALSE(stats.tick(frame_sample(), false));
  auto line = stats.tick(frame_sample(), false);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            "[perf] render 120 frames (120 presented, 0 unseen): interval 16.5/16.5 ms, 0 lost, 0 late"
            " | encode 1.00/1.00 | acquire 0.50/0.50 | present 0.25/0.25 (mean/max ms)"
            " | gpu (no readings) | input.to_present - | packet.age - | packet.wait -"
            " | phase.missed 0 | phase.budget - | edge.wait - | phase.anchor.jitter - | timer.slop max -"
            " | gpu.frame - | pose.lead - | wake a 0 b 0 c 0 d 0 | bodies 0 returned 0 dropped"
            " | frames.own 0 | frames.parked 0 | pulses --");
  EXPECT_EQ(stats.frames(), 0u);  // a new window
}

TEST(RenderStats, FieldsByTable) {
  // With both flags off, the line shows "gpu -" and "phase.missed --" where the test above expects
  // "(no readings)" and 0.
  RenderStats stats(false, false);
  RenderSample big = frame_sample();
  big.frames = 60;  // one sample may carry several frames
  // Two such samples sum to 120 ms over 120 frames, so the mean is 1.00 as well.
  big.encode = 60;  // per-frame maximum = 60 / 60
  big.skipped = 5;
  big.live_desc[0] = 3;
  big.live_desc[7] = 1;
  big.frames_own = 2;
  big.own_timer = 1;
  big.own_landed = 1;
  big.phase_budget = 2;
  big.saturated = true;
  big.anchor_jitter = 1;
  big.timer_slop = 0.5f;
  big.pulses_measured = true;
  big.pulses_a = 4;
  big.pulses_b = 5;
  big.frozen = 2;
  RenderSample gpu = big;
  // Only the second sample carries a reading, so its parts print a count of 1.
  gpu.gpu = GpuReading{2, 1.0f, std::nullopt, 0.5f};
  // The skipped count is a running total: 5 and then 8 print as 8, not 13.
  gpu.skipped = 8;
  // The line prints the spread of the jitter, not its mean: 1 and 3 both lie 1 away from their
  // mean of 2, giving 1.00 (2).
  gpu.anchor_jitter = 3;
  gpu.timer_slop = 0.25f;
  EXPECT_FALSE(stats.tick(big, true));
  auto line = stats.tick(gpu, true);
  ASSERT_TRUE(line);
  const char* pieces[] = {
      "[perf] render 120 frames (2 presented, 0 unseen, clock: FIXED)",
      " | encode 1.00/1.00 |",
      " | gpu - cyl 1.00/1.00 (1) lead 0.50/0.50 (1) [8 skipped, 0 refused, 0 inverted] |",
      " | phase.missed -- |",
      " | phase.budget 2.00/2.00 (2) SATURATED |",
      " | phase.anchor.jitter 1.00 (2) |",
      " | timer.slop max 0.50 |",
      " | frames.own 4 (timer 2 landed 2 retry 0) |",
      " | pulses 8/10 | frozen 4 | live.desc.spin 6 | live.desc.pill 2",
  };
  for (const char* p : pieces) EXPECT_NE(line->find(p), std::string::npos) << p << "\n in " << *line;
  EXPECT_TRUE(line->ends_with("live.desc.pill 2"));

  // Next window: the skipped part shows growth only.
  RenderSample quiet = frame_sample();
  // A single sample of 120 frames fills the window by itself.
  quiet.frames = 120;
  // This equals the total at the end of the last window, so the growth is 0 and the bracketed part
  // disappears.
  quiet.skipped = 8;
  auto next = stats.tick(quiet, false);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->find("skipped"), std::string::npos);
  EXPECT_NE(next->find(" | gpu - | "), std::string::npos);
  EXPECT_TRUE(next->ends_with("| pulses --"));
}

// The viewer's figures of the render side: counts and times add up over
// the frames merged; the atlas's sides, cells and parked glyphs are the
// latest frame's that read them (a frame of another window reads none and
// leaves them).
TEST(RenderFigures, CountsAddAndTheAtlasIsTheLatestSeen) {
  RenderFigures main;
  main.rebuilds = 2;
  main.deferred = 1;
  main.rung_misses = 10;
  main.glyphs_landed = 4;
  main.worker_us = 20;
  main.atlas_seen = true;
  main.mask_side = 1024;
  main.colour_side = 512;
  main.cells = 300;
  main.parked = 3;
  main.evictions = 1;
  RenderFigures other;  // a window that steps no atlas
  other.rebuilds = 5;
  other.lod_rasters = 2;
  other.lod_ms = 1.5f;
  RenderFigures later = main;
  later.mask_side = 2048;
  later.cells = 280;
  // A zero from a frame that did read the atlas must replace the earlier 3, so the merge has to go
  // by atlas_seen and not by whether a value is nonzero.
  later.parked = 0;

  RenderFigures sum;
  sum.add(main);
  sum.add(other);
  sum.add(later);
  EXPECT_EQ(sum.rebuilds, 9u);
  EXPECT_EQ(sum.deferred, 2u);
  EXPECT_EQ(sum.lod_rasters, 2u);
  EXPECT_FLOAT_EQ(sum.lod_ms, 1.5f);
  EXPECT_EQ(sum.rung_misses, 20u);
  EXPECT_EQ(sum.glyphs_landed, 8u);
  EXPECT_FLOAT_EQ(sum.worker_us, 40.0f);
  EXPECT_EQ(sum.evictions, 2u);
  EXPECT_TRUE(sum.atlas_seen);
  EXPECT_EQ(sum.mask_side, 2048u);
  EXPECT_EQ(sum.colour_side, 512u);
  EXPECT_EQ(sum.cells, 280u);
  EXPECT_EQ(sum.parked, 0u);
  // This frame has atlas_seen unset, so it adds to the counts but must leave the sides and cells
  // alone.
  sum.add(other);
  EXPECT_EQ(sum.mask_side, 2048u) << "a frame without the atlas keeps its last reading";
  EXPECT_EQ(sum.cells, 280u);
}

// The previews' placements are keyed by preview: frames merged hand the
// viewer one placement per preview, the newest, where it first stood.
TEST(RenderFigures, APreviewRasteredAgainKeepsOnePlacementWithTheNewestFigures) {
  RenderFigures sum;
  RenderFigures a, b;
  a.previews = {{7, {1, 1, 1, 1}, 1.0f}, {8, {2, 2, 2, 2}, 2.0f}};
  // Preview 7 comes second here but was first in a. The merged order is 7, 8, 9, with the figures
  // of 7 taken from b.
  b.previews = {{9, {3, 3, 3, 3}, 3.0f}, {7, {5, 5, 6, 6}, 5.0f, 1, 0, 0}};
  sum.add(a);
  sum.add(b);
  ASSERT_EQ(sum.previews.size(), 3u);
  EXPECT_EQ(sum.previews[0], b.previews[1]);
  EXPECT_EQ(sum.previews[1], a.previews[1]);
  EXPECT_EQ(sum.previews[2], b.previews[0]);
}

}  // namespace

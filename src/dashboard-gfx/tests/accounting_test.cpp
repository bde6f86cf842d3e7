// The render loop's accounting of a drawn frame: the label reduction of the
// pacing block, the render line's sample (what the loop measured beyond the
// report), and the Timing notice that carries the pacing block home.
#include "dashboard-gfx/accounting.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "dashboard-gfx/notices.hpp"

namespace dashboard_gfx {
namespace {

TEST(LabelReduction, PassesOnOnlyLabelsNoReportListedBefore) {
  std::set<LabelEntry> reported;
  struct Step {
    std::vector<LabelEntry> list;
    std::vector<LabelEntry> fresh;
  } steps[] = {
      {{{1, 10}, {2, 20}}, {{1, 10}, {2, 20}}},
      {{{1, 10}, {2, 20}}, {}},                   // listed again: nothing new
      {{{2, 21}, {3, 30}, {3, 30}}, {{2, 21}, {3, 30}}},  // a new value counts; each once
      {{}, {}},
  };
  for (const Step& st : steps) EXPECT_EQ(reduce_labels(st.list, reported), st.fresh);
  // A SetLabel or RemoveLabel of key 2 forgets its entries: shown again, passed on again.
  std::erase_if(reported, [](const LabelEntry& e) { return e.first == 2; });
  EXPECT_EQ(reduce_labels({{1, 10}, {2, 21}}, reported), (std::vector<LabelEntry>{{2, 21}}));
}

FrameReport presented_report() {
  FrameReport r;
  r.drawn = true;
  r.presented = true;
  r.record_ms = 2;
  r.acquire_ms = 1;
  r.total_ms = 5;
  PacingBlock b;
  b.gap_ms = 16.7f;
  r.pacing = b;
  return r;
}

TEST(RenderSample, MeasuresFromTheFramesStampsAndTheLoopsTimes) {
  SampleInputs in;
  in.scene_ms = 1000;
  in.arrival_ms = 996;
  in.after_ms = 1009;
  in.clock_ms = 990;
  in.fresh = true;
  FrameReport r = presented_report();
  r.pacing->present_since_input_ms = 42;
  dashboard_scene::RenderSample s = render_sample(r, in);
  EXPECT_EQ(s.input_to_present, 42.0f);
  EXPECT_EQ(s.packet_age, 4.0f) << "arrival to the pose";
  EXPECT_EQ(s.packet_wait, 6.0f) << "built to taken";
  EXPECT_EQ(s.pose_lead, 9.0f) << "the pose to its present";
  EXPECT_EQ(s.present, 2.0f);
  EXPECT_EQ(s.interval, 16.7f);
  EXPECT_FALSE(s.edge_wait);
  EXPECT_EQ(s.frozen, 0u);

  // Not presented: no pose lead; a redraw of a stored frame waited in no slot.
  r.presented = false;
  in.fresh = false;
  s = render_sample(r, in);
  EXPECT_FALSE(s.pose_lead);
  EXPECT_FALSE(s.packet_wait);
  // A frame without stamps measures neither input nor build.
  in.clock_ms.reset();
  in.fresh = true;
  r.pacing->present_since_input_ms.reset();
  s = render_sample(r, in);
  EXPECT_FALSE(s.packet_wait);
  EXPECT_FALSE(s.input_to_present);
  // Clock readings out of order never give negative times.
  in.after_ms = 900;
  r.presented = true;
  EXPECT_EQ(render_sample(r, in).pose_lead, 0.0f);
}

TEST(RenderSample, EdgeWaitPulsesAndFrozenByTable) {
  struct Case {
    std::optional<float> edge;
    std::optional<std::uint32_t> intervals;
    bool presented, frozen;
    std::uint32_t pulses_a, pulses_b;
    bool measured;
  } cases[] = {
      {std::nullopt, std::nullopt, true, false, 0, 0, false},  // no vsync or no earlier present
      {7.5f, 1, true, true, 1, 1, true},                       // every pulse presented
      {std::nullopt, 3, true, false, 3, 1, true},              // two pulses missed
      {2.0f, 3, false, false, 0, 0, false},                    // nothing presented, nothing counted
  };
  for (const Case& c : cases) {
    SampleInputs in;
    in.edge_wait_ms = c.edge;
    in.frozen = c.frozen;
    FrameReport r = presented_report();
    r.presented = c.presented;
    r.pacing->intervals_since_present = c.intervals;
    const auto s = render_sample(r, in);
    EXPECT_EQ(s.edge_wait, c.edge);
    EXPECT_EQ(s.pulses_a, c.pulses_a);
    EXPECT_EQ(s.pulses_b, c.pulses_b);
    EXPECT_EQ(s.pulses_measured, c.measured);
    EXPECT_EQ(s.frozen, c.frozen ? 1u : 0u);
  }
}

TEST(RenderSample, TheLineShowsWhatWasMeasured) {
  dashboard_scene::RenderStats stats(false, false);
  SampleInputs in;
  in.scene_ms = 100;
  in.arrival_ms = 100;
  in.after_ms = 104;
  in.edge_wait_ms = 3;
  in.frozen = true;
  FrameReport r = presented_report();
  r.pacing->present_since_input_ms = 20;
  r.pacing->intervals_since_present = 2;
  std::optional<std::string> line;
  for (int i = 0; i < 120; ++i) line = stats.tick(render_sample(r, in), false);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("| input.to_present 20.00/20.00 (120) |"), std::string::npos) << *line;
  EXPECT_NE(line->find("| edge.wait 3.00/3.00 (120) |"), std::string::npos) << *line;
  EXPECT_NE(line->find("| pose.lead 4.00/4.00 (120) |"), std::string::npos) << *line;
  EXPECT_NE(line->find("| pulses 240/120 | frozen 120"), std::string::npos) << *line;
}

// The one timing notice the queue hands over for window 7 after the
// reports were pushed in order (none when it hands over none).
std::optional<notice::Timing> merged_timing(std::initializer_list<FrameReport> reports) {
  NoticeQueue q;
  for (const FrameReport& r : reports) q.push_all(7, report_notices(7, r));
  const auto batch = q.take();
  if (batch.size() != 1) return std::nullopt;
  std::optional<notice::Timing> timing;
  for (const auto& n : batch[0].second)
    if (const auto* t = std::get_if<notice::Timing>(&n)) timing = *t;
  return timing;
}

TEST(TimingNotice, CarriesThePacingBlockAndKeepsEveryNewLabel) {
  FrameReport a = presented_report();
  a.pacing->new_labels = {{1, 10}};
  a.pacing->gap_ms = 10;
  FrameReport b = presented_report();
  b.pacing->new_labels = {{2, 20}};
  b.pacing->gap_ms = 20;
  // The last is the inline arm's: no pacing block.
  const auto timing = merged_timing({a, b, FrameReport{.drawn = true}});
  ASSERT_TRUE(timing);
  ASSERT_TRUE(timing->block.pacing);
  EXPECT_EQ(timing->block.pacing->gap_ms, 20.0f) << "the newest block";
  EXPECT_EQ(timing->block.pacing->new_labels, (std::vector<LabelEntry>{{1, 10}, {2, 20}}));
  EXPECT_EQ(timing->block.frames, 3u);
}

TEST(TimingNotice, CarriesTheAnimationChannelsDrawnAndAddsThemUp) {
  FrameReport a = presented_report();
  a.channel_tally[0] = 2;
  a.channel_tally[9] = 1;
  FrameReport b = presented_report();
  b.channel_tally[0] = 3;
  const auto timing = merged_timing({a, b});
  ASSERT_TRUE(timing);
  EXPECT_EQ(timing->block.channel_tally[0], 5u);
  EXPECT_EQ(timing->block.channel_tally[9], 1u);
  EXPECT_EQ(timing->block.channel_tally[1], 0u);
}

TEST(TimingNotice, CarriesTheGpuClocksRunningTotalsAndKeepsTheNewest) {
  FrameReport a = presented_report();
  a.clock_skipped = 1;
  FrameReport b = presented_report();
  b.clock_skipped = 4;
  b.clock_invalid = 2;
  b.clock_overlong = 1;
  const auto timing = merged_timing({a, b});
  ASSERT_TRUE(timing);
  // Totals, not amounts: the two reports' counters are not added up.
  EXPECT_EQ(timing->block.clock_skipped, 4u);
  EXPECT_EQ(timing->block.clock_invalid, 2u);
  EXPECT_EQ(timing->block.clock_overlong, 1u);
}

}  // namespace
}  // namespace dashboard_gfx

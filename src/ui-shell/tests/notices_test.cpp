// What the notice handler counts into the performance record (loop starts
// by their cause byte, waits, window events, wakes, deferred wakes, redraw
// requests and the main window's redraw mark) and the frame trace's marks.
#include <gtest/gtest.h>

#include "perf/perf.hpp"
#include "ui-shell/app.hpp"
#include "ui-shell/notices.hpp"
#include "ui-shell/wrapper.hpp"

namespace ui_shell {
namespace {

struct Tally : PerfRecord {
  std::vector<std::string> calls;
  void count_start(std::uint8_t cause) override { calls.push_back("start " + std::to_string(cause)); }
  void count_wait() override { calls.emplace_back("wait"); }
  void count_window_event(std::string_view l) override { calls.push_back("event " + std::string(l)); }
  void count_wake(std::string_view l) override { calls.push_back("wake " + std::string(l)); }
  void count_redraw(std::string_view r) override { calls.push_back("redraw " + std::string(r)); }
  void mark_redraw_request() override { calls.emplace_back("mark"); }
};

TEST(AppNotices, EachNoticeReachesItsCounter) {
  set_perf_root_window(500);  // process-wide, set once
  using Tag = AppNotice::Tag;
  using C = window_loop::StartCause;
  struct Case {
    AppNotice notice;
    std::vector<std::string> calls;
  } cases[] = {
      {{.tag = Tag::NewEvents, .cause = C::Init}, {"start 3"}},
      {{.tag = Tag::NewEvents, .cause = C::Poll}, {"start 2"}},
      {{.tag = Tag::NewEvents, .cause = C::WaitCancelled}, {"start 1"}},
      {{.tag = Tag::NewEvents, .cause = C::ResumeTimeReached}, {"start 0"}},
      {{.tag = Tag::AboutToWait}, {"wait"}},
      {{.tag = Tag::WindowEvent, .text = "evt.cursor"}, {"event evt.cursor"}},
      {{.tag = Tag::UserEvent, .text = "pump"}, {"wake pump"}},
      {{.tag = Tag::Deferred, .count = 3}, {"wake deferred", "wake deferred", "wake deferred"}},
      {{.tag = Tag::Deferred, .count = 0}, {}},
      {{.tag = Tag::RedrawRequest, .text = "input", .window = 500}, {"redraw input", "mark"}},
      {{.tag = Tag::RedrawRequest, .text = "input", .window = 7}, {"redraw input"}},  // not the main window
  };
  for (const auto& c : cases) {
    auto tally = std::make_shared<Tally>();
    NoticeSink sink{tally};
    app_notices(sink, c.notice);
    EXPECT_EQ(tally->calls, c.calls) << int(c.notice.tag);
  }
  // No record (the report is off): nothing to count into, nothing breaks.
  NoticeSink none;
  app_notices(none, {.tag = Tag::Deferred, .count = 2});
}

// The secondary windows the application holds are the tool windows whose
// "anim" redraws the profiler counts, the ones there when the shell starts
// and the ones that arrive later alike; a root window's are not.
TEST(AppNotices, TheApplicationsSecondaryWindowsAreItsToolAnimationWindows) {
  perf::set_enabled(true);
  perf::take_counters();
  App app;
  app.secondary_window_ids->insert(21);
  NoticeSink sink = shell::app_notice_sink(app, nullptr, std::make_shared<std::set<WindowId>>());
  app.secondary_window_ids->insert(22);  // installed once the shell runs
  using Tag = AppNotice::Tag;
  for (WindowId w : {WindowId{21}, WindowId{22}, WindowId{500}})
    app_notices(sink, {.tag = Tag::RedrawRequest, .text = "anim", .window = w});
  app_notices(sink, {.tag = Tag::RedrawRequest, .text = "input", .window = 21});  // not an animation
  std::uint64_t tool = 0;
  for (const auto& [name, n] : perf::take_counters())
    if (name == "live.tool.anim") tool += n;
  perf::set_enabled(false);
  EXPECT_EQ(tool, 2u);
  EXPECT_TRUE(sink.tool_anim_windows->contains(22));
  EXPECT_FALSE(sink.tool_anim_windows->contains(500));
}

TEST(FrameTrace, MarksOnlyWhileRecordingAndCapsAFrame) {
  FrameTrace t;
  t.push("input");
  EXPECT_TRUE(t.take().empty());  // not recording
  t.set_recording(true);
  t.push("input");
  t.push("deadline");
  EXPECT_EQ(t.take(), (std::vector<std::string_view>{"input", "deadline"}));
  EXPECT_TRUE(t.take().empty());  // a new frame starts empty
  // A frame that is never reported keeps at most 32 marks.
  for (int i = 0; i < 100; ++i) t.push("deadline");
  EXPECT_EQ(t.take().size(), 32u);
  t.push("input");
  t.set_recording(false);
  EXPECT_TRUE(t.take().empty());
}

TEST(FrameTrace, MarkListText) {
  EXPECT_EQ(format_marks({}), "(nothing marked)");
  EXPECT_EQ(format_marks({"input"}), "input");
  EXPECT_EQ(format_marks({"input", "deadline", "input"}), "input, deadline, input");
}

}  // namespace
}  // namespace ui_shell

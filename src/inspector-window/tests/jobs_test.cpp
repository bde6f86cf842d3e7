// The inspector's work on the worker pool: adoption through the mailboxes,
// stale serials retired unread, superseded asks, large values released off
// the frame thread; and the work itself (resolve and changes) by table.
#include <gtest/gtest.h>

#include <date/tz.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "support.hpp"
#include "text-engine/buffer.hpp"
#include "ui-paint/testing/null_paint.hpp"
#include "ui-paint/paint.hpp"
#include "ui-shell/worker.hpp"

namespace inspector_window {
namespace {

using namespace test;

// A payload whose release records the thread it happened on.
struct Tracked {
  std::shared_ptr<const std::string> payload;
  std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::thread::id> on = std::make_shared<std::thread::id>();

  explicit Tracked(std::string text) {
    auto flag = released;
    auto where = on;
    payload = std::shared_ptr<const std::string>(new std::string(std::move(text)), [flag, where](const std::string* p) {
      *where = std::this_thread::get_id();
      delete p;
      flag->store(true);
    });
  }
};

struct PoolTest : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  // Shared with the pool's waker: a job still running when the fixture goes
  // wakes a counter that outlives it.
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "inspector-test", [w = wakes] { ++*w; });
  WindowLook look{};
  InspectorWindow window{fonts, [this] { return look; }};

  void SetUp() override { window.with_pool(pool); }

  // Holds the pool's one worker until the returned promise is set.
  std::promise<void> block_worker() {
    std::promise<void> gate;
    auto released = std::make_shared<std::shared_future<void>>(gate.get_future().share());
    std::promise<void> started;
    auto running = started.get_future();
    pool.submit_free("block", [released, s = std::make_shared<std::promise<void>>(std::move(started))](
                                  const ui_shell::Waker&) mutable {
      s->set_value();
      released->wait();
    });
    running.wait();
    return gate;
  }
  bool wait_for(const std::atomic<bool>& flag) {
    for (int i = 0; i < 2500 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return flag.load();
  }
};

TEST_F(PoolTest, ResolveRunsOnThePoolAndIsAdoptedOnDue) {
  window.inspect_event(resolve_ask(4, document({{"x", 1}, {"y", 2}})), fonts);
  EXPECT_TRUE(window.busy());
  EXPECT_EQ(window.pane(), nullptr) << "nothing is built on the frame thread";
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  EXPECT_GE(wakes->load(), 1);
  ASSERT_NE(window.pane(), nullptr);
  EXPECT_TRUE(window.pane()->streaming);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kData);
  EXPECT_EQ(window.take_wished_size(), (std::pair{900.f, 620.f}));

  // The payload tabs are prepared by "inspect-mode" jobs and adopted later.
  window.layout({0, 0, 1600, 900});
  auto [x, y] = [&] {
    const Rect r = window.inspect().tab_rect(hub::inspect::kRaw);
    return std::pair{r.x + 4, r.y + 4};
  }();
  window.pointer_down(x, y);
  window.pointer_up(x, y);
  ASSERT_EQ(window.inspect().tab(), hub::inspect::kRaw);
  EXPECT_FALSE(window.inspect().has_markdown());
  ASSERT_TRUE(tick_until(window, [&] { return window.inspect().has_markdown(); }));
}

// Keeps the texts a paint drew, nothing else.
class TextRecorder final : public ui_paint_testing::NullPaint {
 public:
  std::vector<std::string> texts;
  void text(const text_engine::Buffer& b, float, float, Rect, Rgba) override { texts.push_back(b.text()); }
};

// The first show of a payload decodes and builds nothing on the frame
// thread: while the pool has not run the ask, frames go on with the window
// open in its loading state (no body, no pane, the payload tabs not
// current), and the result lands on a later on_due.
TEST_F(PoolTest, TheFirstShowDecodesOnThePoolAndFramesShowLoadingMeanwhile) {
  std::vector<std::pair<std::string, double>> leaves;
  for (int i = 0; i < 2000; ++i) leaves.emplace_back("leaf-" + std::to_string(i), i);
  std::promise<void> gate = block_worker();
  window.inspect_event(resolve_ask(9, document(leaves)), fonts);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(window.on_due(fonts)) << "nothing to adopt while the pool holds the ask";
    window.layout(kScreen);
    window.animate(1.f / 60, fonts);
    window.prepare(fonts, 1);
  }
  EXPECT_TRUE(window.is_open());
  EXPECT_TRUE(window.busy());
  EXPECT_EQ(window.pane(), nullptr) << "no view built on the frame thread";
  EXPECT_EQ(window.body().text, nullptr) << "no body parsed on the frame thread";
  EXPECT_EQ(window.body().tree, nullptr);
  TextRecorder painter;
  window.paint(painter, fonts);
  EXPECT_NE(std::find(painter.texts.begin(), painter.texts.end(), "Loading payload\u2026"), painter.texts.end())
      << "the window shows its loading state";
  gate.set_value();
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  ASSERT_NE(window.pane(), nullptr);
  ASSERT_NE(window.body().text, nullptr);
  EXPECT_EQ(window.inspect().tab(), hub::inspect::kData);
}

TEST_F(PoolTest, ChangesRunOnThePool) {
  window.show_changes(changes_ask(2, document({{"x", 1}}), document({{"x", 1}})), fonts);
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  ASSERT_TRUE(window.body().text);
  EXPECT_NE(window.body().text->find("\n\n0 changed row paths."), std::string::npos) << *window.body().text;
  ASSERT_NE(window.pane(), nullptr) << "an empty difference still has a view";
  EXPECT_EQ(window.pane()->view_mode, dataview_pane::ViewMode::Table);
}

TEST_F(PoolTest, AResultOlderThanTheCurrentSerialIsRetiredUnread) {
  Tracked first(document({{"old", 1}}));
  window.inspect_event(ResolveAsk{header(1), first.payload}, fonts);
  first.payload.reset();
  // One worker: the blocker starts only once the first job delivered, and
  // holds the second ask back, so the first result is in the mailbox.
  std::promise<void> gate = block_worker();
  Tracked second(document({{"new", 2}}));
  window.inspect_event(ResolveAsk{header(2), second.payload}, fonts);
  second.payload.reset();
  const std::thread::id frame_thread = std::this_thread::get_id();

  window.on_due(fonts);  // takes the first result: stale
  EXPECT_EQ(window.stale_results(), 1u);
  EXPECT_TRUE(window.busy()) << "the current ask is still out";
  EXPECT_FALSE(window.body().text) << "nothing of the stale result was shown";
  EXPECT_EQ(window.pane(), nullptr);
  ASSERT_TRUE(wait_for(*first.released)) << "the stale result is released";
  EXPECT_NE(*first.on, frame_thread) << "on the pool, never on the frame thread";

  gate.set_value();
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  ASSERT_TRUE(window.body().text);
  EXPECT_NE(window.body().text->find("new"), std::string::npos);
  EXPECT_EQ(window.title(), "Event #2 \u2014 fill");

  // The adopted body, once replaced by a later ask, is released on the pool too.
  window.inspect_event(resolve_ask(3, "plain"), fonts);
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  for (int i = 0; i < 5; ++i) window.on_due(fonts);
  ASSERT_TRUE(wait_for(*second.released));
  EXPECT_NE(*second.on, frame_thread);
}

TEST_F(PoolTest, AQueuedOlderAskIsSupersededByANewerOne) {
  std::promise<void> gate = block_worker();
  window.inspect_event(resolve_ask(1, document({{"a", 1}})), fonts);
  window.show_changes(changes_ask(2, document({{"a", 1}}), document({{"a", 2}})), fonts);
  gate.set_value();
  ASSERT_TRUE(tick_until(window, [&] { return !window.busy(); }));
  EXPECT_EQ(window.stale_results(), 0u) << "the older ask never ran";
  ASSERT_TRUE(window.body().text);
  EXPECT_TRUE(window.body().text->starts_with("Changes \u00b7 EU desk"));
}

TEST(InspectorWork, ResolveByPayload) {
  struct Case {
    const char* name;
    std::string payload;
    bool view;
  };
  const std::vector<Case> cases = {
      {"tree document", document({{"x", 1}}), true},
      {"document without rows", document({}), true},
      {"JSON, no document", R"({"dataViewSpecDTO":1})", false},
      {"truncated document", document({{"x", 1}}).substr(0, 40), false},
      {"binary bytes", std::string("\x00\xff\xfe", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InspectorResult r = resolve_payload(5, c.payload, true, true);
    EXPECT_EQ(r.serial, 5u);
    EXPECT_EQ(r.build.has_value(), c.view);
    EXPECT_EQ(r.resolved.has_value(), c.view);
    EXPECT_FALSE(r.reset_view);
    EXPECT_EQ(r.reason.empty(), c.view);
    if (c.view) {
      EXPECT_EQ(r.resolved->model_serial, 5u);
      EXPECT_EQ(r.build->serial, 5u);
      ASSERT_TRUE(r.resolved->spec_in_effect);
      EXPECT_EQ(r.resolved->spec_in_effect->name, "Desk");
      EXPECT_EQ(r.build->spec, *r.resolved->spec_in_effect) << "the pane installs it only when they match";
    }
  }
}

TEST(InspectorWork, ChangesByPair) {
  InspectorResult same = compute_changes(3, changes_ask(1, document({{"x", 1}}), document({{"x", 1}})), false, nullptr);
  ASSERT_TRUE(same.build && same.resolved);
  EXPECT_TRUE(same.reset_view);
  EXPECT_NE(same.body.text->find("0 changed row paths"), std::string::npos);
  EXPECT_FALSE(same.body.tree) << "the summary is text";

  InspectorResult moved =
      compute_changes(4, changes_ask(1, document({{"x", 1}, {"y", 1}}), document({{"x", 2}, {"y", 3}}), ""), false,
                      nullptr);
  ASSERT_TRUE(moved.build);
  EXPECT_NE(moved.body.text->find("Changes \u00b7 Desk\n"), std::string::npos) << "no feed name: the spec's";
  EXPECT_NE(moved.body.text->find("2 changed row paths"), std::string::npos);
  EXPECT_GT(moved.build->leaf_count, 0u) << "the change table has rows";

  ChangesAsk broken;
  broken.fires.fires = tavrin_wire::inspect::FirePair::Decoded{};
  InspectorResult failed = compute_changes(6, std::move(broken), false, nullptr);
  EXPECT_FALSE(failed.build);
  EXPECT_FALSE(failed.reset_view);
  EXPECT_EQ(failed.serial, 6u);
  EXPECT_EQ(*failed.body.text, "Changes could not be computed: the selected event is not a data-feed publication");
}

// The summary gives each fire's time as a date and time of day in the
// window's zone, never the raw milliseconds.
TEST(InspectorWork, TheSummaryGivesEachFiresTimeInTheZone) {
  const struct {
    base::TimeZone zone;
    const char* want;
  } cases[] = {
      {nullptr, "Previous: fire-1 at 1 Jan 1970 00:00:01\nCurrent: fire-2 at 1 Jan 1970 00:00:05\n"},
      {date::locate_zone("America/New_York"),
       "Previous: fire-1 at 31 Dec 1969 19:00:01\nCurrent: fire-2 at 31 Dec 1969 19:00:05\n"},
  };
  for (const auto& c : cases) {
    InspectorResult r = compute_changes(7, changes_ask(1, document({{"x", 1}}), document({{"x", 2}})), false, c.zone);
    ASSERT_TRUE(r.body.text);
    EXPECT_NE(r.body.text->find(c.want), std::string::npos) << *r.body.text;
    EXPECT_EQ(r.body.text->find(" ms"), std::string::npos) << *r.body.text;
  }
}

}  // namespace
}  // namespace inspector_window

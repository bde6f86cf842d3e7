#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "explorer/canvas.hpp"
#include "pool_drain.hpp"
#include "text-engine/testing/fonts.hpp"

namespace explorer {
namespace {

std::shared_ptr<const CardContent> cards(std::vector<std::string> ids) {
  CardContent c;
  for (auto& id : ids) c.cards.push_back(CanvasCard{id, id, "", explorer_core::KindId{0}});
  for (std::size_t i = 1; i < c.cards.size(); ++i) c.links.push_back(CanvasLink{0, i, false});
  return std::make_shared<const CardContent>(std::move(c));
}

// A worker that can be held: jobs queued behind `hold` wait until `go`.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void go() {
    std::lock_guard lock(mu);
    open = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return open; });
  }
};

void settle(Canvas& c, const CanvasLook& look, int frames = 400) {
  for (int i = 0; i < frames && (c.job_running() || c.has_pending()); ++i) {
    c.update(test_fonts(), look);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(CanvasFit, ScaleMarginCentreAndZeroGuard) {
  Canvas c;
  const CanvasLook look = ExplorerMetrics::preset(1);
  // A zero-sized view: the first adoption keeps scale 1 and pan 0 (no NaN).
  c.set_content(cards({"a", "b", "c"}));
  c.update(test_fonts(), look);
  ASSERT_FALSE(c.has_pending());
  EXPECT_TRUE(c.placed());
  EXPECT_EQ(c.view(), (ViewTransform{1.0f, 0, 0}));
  const CanvasPoint size = c.content_size();
  ASSERT_GT(size.x, 0);
  // Small content: 1:1 and centred.
  c.set_view_size(size.x * 4, size.y * 4);
  EXPECT_EQ(c.fit(), (ViewTransform{1.0f, size.x * 1.5f, size.y * 1.5f}));
  // Large content: 0.95 of the smaller ratio, never below 0.1.
  c.set_view_size(size.x / 2, size.y);
  EXPECT_FLOAT_EQ(c.fit().scale, 0.5f * 0.95f);
  c.set_view_size(size.x / 100, size.y);
  EXPECT_FLOAT_EQ(c.fit().scale, 0.1f);
  // New content that still fits at the current scale leaves the view.
  c.set_view_size(size.x * 4, size.y * 4);
  const ViewTransform placed = c.view();
  while (c.tick(0.2f)) {
  }
  c.set_content(cards({"a", "b"}));
  c.update(test_fonts(), look);
  EXPECT_EQ(c.view(), placed);
  EXPECT_FALSE(c.view_animating());
  // Content that no longer fits animates to the fit.
  while (c.tick(0.2f)) {
  }
  c.set_view_size(size.x / 3, size.y / 3);
  c.set_content(cards({"a", "b", "c", "d", "e"}));
  c.update(test_fonts(), look);
  EXPECT_TRUE(c.view_animating());
  c.set_view_size(0, 500);
  EXPECT_EQ(c.fit(), c.view());
  c.set_view_size(-3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(c.fit(), c.view());
}

TEST(CanvasPointer, ClicksDoubleClicksAndDrag) {
  double now = 100;
  Canvas c;
  c.set_clock([&] { return now; });
  const CanvasLook look = ExplorerMetrics::preset(1);
  c.set_content(cards({"a", "b"}));
  c.update(test_fonts(), look);
  ASSERT_TRUE(c.transition_running());
  while (c.tick(0.1f)) {
  }
  EXPECT_FALSE(c.transition_running());
  const CardPlace a = c.current()->places[0];
  const CardPlace b = c.current()->places[1];
  const double ax = a.to.x + 5, ay = a.to.y + 5, bx = b.to.x + 5, by = b.to.y + 5;
  EXPECT_EQ(c.card_at(ax, ay), "a");

  // 0.3 s apart on one card: Single then Double; 0.4 s: two Singles.
  c.press(ax, ay);
  EXPECT_EQ(c.release(ax, ay), (CanvasClick{CanvasClick::Kind::Single, "a"}));
  now += 0.3;
  c.press(ax, ay);
  EXPECT_EQ(c.release(ax, ay), (CanvasClick{CanvasClick::Kind::Double, "a"}));
  now += 0.4;
  c.press(ax, ay);
  EXPECT_EQ(c.release(ax, ay), (CanvasClick{CanvasClick::Kind::Single, "a"}));
  now += 0.4;
  // Released over another card, or the background: nothing.
  c.press(ax, ay);
  EXPECT_EQ(c.release(bx, by), std::nullopt);
  c.press(ax, ay);
  EXPECT_EQ(c.release(-500, -500), std::nullopt);
  // A card click right after a background click is never double.
  now += 1;
  c.press(-500, -500);
  EXPECT_EQ(c.release(-500, -500), std::nullopt);
  now += 0.1;
  c.press(ax, ay);
  EXPECT_EQ(c.release(ax, ay), (CanvasClick{CanvasClick::Kind::Single, "a"}));

  // Background: 3 right, 1 down is a click; 3 right, 2 down drags and pans.
  now += 1;
  const ViewTransform before = c.view();
  c.press(-500, -500);
  c.pointer_move(-497, -499);
  EXPECT_EQ(c.view(), before);
  EXPECT_EQ(c.release(-497, -499), std::nullopt);
  now += 1;
  c.press(-500, -500);
  EXPECT_TRUE(c.pointer_move(-497, -498));
  EXPECT_EQ(c.view().pan_x, before.pan_x + 3);
  EXPECT_EQ(c.view().pan_y, before.pan_y + 2);
  EXPECT_EQ(c.release(-497, -498), std::nullopt);
  // Hover reports changes only.
  EXPECT_TRUE(c.pointer_move(ax + 3, ay + 2));
  EXPECT_FALSE(c.pointer_move(ax + 3, ay + 3));
  EXPECT_EQ(c.hovered(), "a");
}

TEST(CanvasPointer, BackgroundDoubleClickAnimatesToTheFit) {
  double now = 0;
  Canvas c;
  c.set_clock([&] { return now; });
  c.set_content(cards({"a", "b", "c", "d"}));
  c.update(test_fonts(), ExplorerMetrics::preset(1));
  while (c.tick(0.1f)) {
  }
  const CanvasPoint size = c.content_size();
  c.set_view_size(size.x / 2, size.y / 2);
  c.press(-900, -900);
  c.release(-900, -900);
  now += 0.2;
  c.press(-900, -900);
  c.release(-900, -900);
  ASSERT_TRUE(c.view_animating());
  const ViewTransform target = c.fit();
  EXPECT_TRUE(c.tick(0.2f));
  EXPECT_NE(c.view(), target);
  c.tick(0.3f);  // past 0.46 s
  EXPECT_FALSE(c.view_animating());
  EXPECT_EQ(c.view(), target);
}

// The layout runs as the "picture" job of the canvas's lane: it takes the
// place of a queued picture job of that lane, not of another job there.
TEST(CanvasPipeline, ALayoutIsThePictureJobOfItsLane) {
  Gate gate;
  auto pool = ui_shell::WorkerPool::create(1, "canvas-label", [] {});
  pool.submit_free("hold", [&gate](const ui_shell::Waker&) { gate.wait(); });
  auto ran = std::make_shared<std::vector<std::string>>();
  auto mu = std::make_shared<std::mutex>();
  for (const char* label : {"picture", "other"}) {
    pool.submit_lane("studio-nav-9-canvas", label, [ran, mu, label](const ui_shell::Waker&) {
      std::lock_guard lock(*mu);
      ran->push_back(label);
    });
  }
  const CanvasLook look = ExplorerMetrics::preset(1);
  Canvas c;
  c.set_pool(pool, "studio-nav-9-canvas");
  c.set_content(cards({"a", "b"}));
  c.update(test_fonts(), look);
  ASSERT_EQ(c.jobs_submitted(), 1u);
  gate.go();
  settle(c, look);
  ASSERT_EQ(c.current()->places.size(), 2u);
  drain_pool(pool, 1);
  std::lock_guard lock(*mu);
  EXPECT_EQ(*ran, std::vector<std::string>{"other"});
}

TEST(CanvasPipeline, OneJobPerGenerationAndStaleJobsDiscard) {
  Gate gate;
  auto pool = ui_shell::WorkerPool::create(1, "canvas-test", [] {});
  const CanvasLook look = ExplorerMetrics::preset(1);
  Canvas c;
  c.set_pool(pool, "studio-nav-0-canvas");

  // Three contents in one frame: one job, for the last generation.
  c.set_content(cards({"x"}));
  c.set_content(cards({"y"}));
  c.set_content(cards({"a", "b"}));
  c.update(test_fonts(), look);
  EXPECT_EQ(c.jobs_submitted(), 1u);
  c.update(test_fonts(), look);
  EXPECT_EQ(c.jobs_submitted(), 1u);  // still running for this generation
  settle(c, look);
  ASSERT_EQ(c.current()->places.size(), 2u);
  EXPECT_TRUE(c.transition_running());

  // Content set during the transition waits for its end.
  c.set_content(cards({"a", "b", "c"}));
  c.update(test_fonts(), look);
  EXPECT_EQ(c.jobs_submitted(), 1u);
  while (c.tick(0.2f) && c.transition_running()) {
  }
  EXPECT_EQ(c.current()->places.size(), 2u);
  EXPECT_EQ(c.current()->places[1].state, PlaceState::Kept);

  // Hold the worker, queue a job, overtake it: it gives up unseen.
  pool.submit_free("hold", [&gate](const ui_shell::Waker&) { gate.wait(); });
  c.update(test_fonts(), look);
  EXPECT_EQ(c.jobs_submitted(), 2u);
  const std::uint64_t stale = c.generation();
  c.set_content(cards({"p", "q"}));
  EXPECT_GT(c.generation(), stale);
  gate.go();
  settle(c, look);
  EXPECT_EQ(c.jobs_submitted(), 3u);
  // p and q enter; a and b leave.
  ASSERT_EQ(c.current()->places.size(), 4u);
  EXPECT_EQ(c.current()->places[0].id, "p");
  EXPECT_EQ(c.current()->places[3].state, PlaceState::Leaving);
  ASSERT_NE(c.next_layout(), nullptr);
  EXPECT_EQ(c.next_layout()->places.size(), 2u);
  EXPECT_FALSE(c.layout_failed);
  drain_pool(pool, 1);
}

TEST(CanvasPipeline, RefusedMetricsKeepThePreviousLook) {
  Canvas c;
  ExplorerMetrics good = ExplorerMetrics::preset(1);
  ExplorerMetrics bad = good;
  bad[12] = 500;
  // Before any usable look, nothing is laid out.
  c.set_content(cards({"a"}));
  testing::internal::CaptureStderr();
  c.update(test_fonts(), bad);
  c.update(test_fonts(), bad);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "explorer: metrics refused -- smallest card width 500.0 above largest 240.0, or not a number; "
                 "keeping the previous metrics\n");
  EXPECT_TRUE(c.has_pending());
  c.update(test_fonts(), good);
  EXPECT_FALSE(c.has_pending());
  const std::uint64_t g = c.generation();
  testing::internal::CaptureStderr();
  c.update(test_fonts(), bad);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.generation(), g);  // the good look stays: no relayout
  EXPECT_EQ(c.current()->texts.at("a")->width, 96);
}

TEST(CanvasPipeline, TransitionTimingAndRestyle) {
  Canvas c;
  const CanvasLook look = ExplorerMetrics::preset(1);
  c.set_content(cards({"a", "b"}));
  c.update(test_fonts(), look);
  ASSERT_TRUE(c.transition_running());
  EXPECT_TRUE(c.tick(0.87f));
  EXPECT_TRUE(c.transition_running());
  c.tick(0.01f);
  EXPECT_FALSE(c.transition_running());
  EXPECT_EQ(c.next_layout(), nullptr);
  const auto shown = c.current();
  // A restyle lays the same cards out again with fresh texts; an unchanged
  // picture shows at once, with no transition.
  c.restyle();
  EXPECT_TRUE(c.has_pending());
  c.update(test_fonts(), look);
  EXPECT_FALSE(c.transition_running());
  EXPECT_NE(c.current()->texts.at("a").get(), shown->texts.at("a").get());
  EXPECT_FALSE(c.tick(0.1f));
}

TEST(CanvasPipeline, AThrowingLayoutBecomesTheFailureMarker) {
  const CanvasLook look = ExplorerMetrics::preset(1);
  const auto failing = [](text_engine::FontSystem&, const CanvasLook&, std::shared_ptr<const CardContent>,
                          const std::shared_ptr<const CanvasLayout>&, std::uint8_t, bool) -> LayoutResult {
    throw std::runtime_error("no room\n");
  };
  for (bool with_pool : {false, true}) {
    Canvas c;
    std::optional<ui_shell::WorkerPool> pool;
    if (with_pool) pool = ui_shell::WorkerPool::create(1, "canvas-fail", [] {});
    c.set_pool(pool, "fail");
    c.set_content(cards({"a", "b"}));
    c.update(test_fonts(), look);
    settle(c, look);
    while (c.transition_running()) c.tick(0.2f);
    const auto shown = c.current();
    ASSERT_EQ(shown->places.size(), 2u);
    c.set_layout_function(failing);
    c.set_content(cards({"c"}));
    testing::internal::CaptureStderr();
    c.update(test_fonts(), look);
    settle(c, look);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "explorer: canvas layout failed -- no room\\n\n") << with_pool;
    // The picture stays, the content is dropped (no retry loop).
    EXPECT_TRUE(c.layout_failed) << with_pool;
    EXPECT_FALSE(c.has_pending()) << with_pool;
    EXPECT_EQ(c.current(), shown) << with_pool;
    EXPECT_FALSE(c.job_running()) << with_pool;
    if (pool) drain_pool(*pool, 1);
  }
}

TEST(CanvasTeardown, DroppingTheCanvasWhileJobsRun) {
  auto pool = ui_shell::WorkerPool::create(3, "canvas-drop", [] {});
  const CanvasLook look = ExplorerMetrics::preset(1);
  for (int round = 0; round < 20; ++round) {
    auto c = std::make_unique<Canvas>();
    c->set_pool(pool, "drop-" + std::to_string(round));
    std::vector<std::string> ids;
    for (int i = 0; i < 30; ++i) ids.push_back("n" + std::to_string(i));
    c->set_content(cards(ids));
    c->update(test_fonts(), look);
    if (round % 2) c->restyle();
    c.reset();  // the job may be anywhere: before, inside or after its layout
  }
  // The jobs finish against the dropped canvases and post nothing.
  drain_pool(pool, 3);
  SUCCEED();
}

}  // namespace
}  // namespace explorer

/*
 * Checks the order in which queued glyph requests come out, and the worker that turns requests
 * into images. Requests travel over one channel, replies come back over another, and the slot's
 * waker, if set, tells the owner that replies are there. The worker ends when the request sender
 * is dropped or when a reply can no longer be delivered.
 */
#include "render-core/raster_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "text-engine/buffer.hpp"
#include "text-engine/embedded_fonts.hpp"

namespace render_core {
namespace {

// Keys made here differ only in glyph_id, so the id alone decides what counts as a duplicate.
GlyphKey key(std::uint16_t id) {
  GlyphKey k;
  k.glyph_id = id;
  k.size_bits = 0x41800000;  // 16.0
  return k;
}

TEST(RasterQueue, UrgentOvertakesAndDuplicatesCollapse) {
  RasterQueue q;
  q.enqueue(key(1), RasterPriority::Prefetch);  // A
  q.enqueue(key(2), RasterPriority::Prefetch);  // B
  q.enqueue(key(1), RasterPriority::Urgent);    // A again, urgent
  q.enqueue(key(2), RasterPriority::Prefetch);  // B repeated: still once
  q.enqueue(key(1), RasterPriority::Urgent);
  // The declarators are evaluated left to right, so a holds the first request out.
  auto a = q.next(), b = q.next();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->key.glyph_id, 1);
  EXPECT_EQ(a->priority, RasterPriority::Urgent);
  EXPECT_EQ(b->key.glyph_id, 2);
  EXPECT_EQ(b->priority, RasterPriority::Prefetch);
  EXPECT_FALSE(q.next());
  EXPECT_TRUE(q.empty());
  for (std::uint16_t i = 0; i < 5; ++i) q.enqueue(key(i), RasterPriority::Prefetch);
  // The raised request leaves its old place, so 3 comes out once and first, while the others keep
  // their arrival order.
  q.enqueue(key(3), RasterPriority::Urgent);  // unlinked from the middle
  std::vector<int> order;
  while (auto r = q.next()) order.push_back(r->key.glyph_id);
  EXPECT_EQ(order, (std::vector<int>{3, 0, 1, 2, 4}));
}

struct WorkerFixture : ::testing::Test {
  text_engine::FontSystem fonts;
  WorkerFixture() { text_engine::load_embedded_fonts(fonts); }

  GlyphKey glyph_key(std::string_view text, std::size_t i = 0) {
    text_engine::Buffer b(text_engine::Metrics{16, 20});
    b.set_text(text, text_engine::Attrs{});
    b.shape(fonts);
    return text_engine::raster_key(b.layout_runs()[0].glyphs[i], 0, 0, 16).key;
  }
};

TEST_F(WorkerFixture, AnswersEveryRequestAndWakesTheOwner) {
  auto [req_tx, req_rx] = base::make_channel<RasterRequest>();
  auto [rep_tx, rep_rx] = base::make_channel<RasterReply>();
  auto slot = std::make_shared<WakerSlot>();
  std::atomic<int> wakes{0};
  std::mutex m;
  std::condition_variable cv;
  // Called on the worker's thread. Counting under the mutex keeps a wake from slipping between the
  // waiter's check and its sleep.
  slot->waker = std::make_shared<std::function<void()>>([&] {
    std::lock_guard lock(m);
    ++wakes;
    cv.notify_all();
  });
  const GlyphKey a = glyph_key("A"), space = glyph_key(" ");
  req_tx.send({a, RasterPriority::Urgent});
  req_tx.send({space, RasterPriority::Prefetch});
  spawn_raster_worker(fonts.setup(), WorkerLink{std::move(req_rx), std::move(rep_tx), slot});
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return wakes >= 2; }));
  }
  // Two wakes mean both replies are already queued, so receiving without blocking is enough.
  auto r1 = rep_rx.try_recv(), r2 = rep_rx.try_recv();
  ASSERT_TRUE(r1 && r2);
  EXPECT_EQ(r1->key, a);
  ASSERT_TRUE(r1->image);
  EXPECT_GT(r1->image->width, 0u);
  EXPECT_GE(r1->raster_us, 0.f);
  EXPECT_EQ(r2->key, space);
  EXPECT_FALSE(r2->image);  // no pixels
  EXPECT_EQ(r2->priority, RasterPriority::Prefetch);

  // Dropping the ladder's sender ends the worker, which drops its reply end.
  req_tx.reset();
  // The test holds no thread to join, so it polls for the disconnect, for at least 10 seconds
  // (2,000 × 5 ms) before giving up.
  for (int i = 0; i < 2000 && !rep_rx.disconnected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(rep_rx.disconnected());
  EXPECT_FALSE(rep_rx.try_recv());
}

TEST_F(WorkerFixture, RepliesWithoutAWakerAndStopsWhenTheReceiverIsGone) {
  auto [req_tx, req_rx] = base::make_channel<RasterRequest>();
  auto [rep_tx, rep_rx] = base::make_channel<RasterReply>();
  WorkerLink link{std::move(req_rx), std::move(rep_tx), std::make_shared<WakerSlot>()};
  req_tx.send({glyph_key("B"), RasterPriority::Urgent});
  // The request sender stays open here, so only the failed reply can end the worker; otherwise the
  // join would hang.
  rep_rx.reset();  // the ladder is gone: the first reply fails
  std::thread t([&] { run_raster_worker(fonts.setup(), std::move(link)); });
  t.join();  // returns on its own
  SUCCEED();

  auto [tx2, rx2] = base::make_channel<RasterRequest>();
  auto [rtx2, rrx2] = base::make_channel<RasterReply>();
  WorkerLink link2{std::move(rx2), std::move(rtx2), std::make_shared<WakerSlot>()};
  tx2.send({glyph_key("C"), RasterPriority::Urgent});
  tx2.reset();
  // Runs on the test's own thread, which works because the sender is already dropped: a closed
  // channel still hands out what was queued.
  run_raster_worker(fonts.setup(), std::move(link2));  // answers the queued one, then ends
  auto r = rrx2.try_recv();
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->image);
}

}  // namespace
}  // namespace render_core

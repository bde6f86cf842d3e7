// The user shell over a hand-answered REST port and its real resample
// worker: submission with decoders, adoption of decoded payloads, tiles
// coming back, and a gone worker.
#include "tavrin-user/shell.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "machine-shell/testing/fakes.hpp"
#include "support.hpp"

namespace tavrin_user {
namespace {

using machine_shell::testing::FakeRest;
using machine_shell::testing::LogCapture;
using namespace identity_core;

// Polls up to 400 times, 5 ms apart, so a condition that never holds fails after about two seconds
// instead of hanging the test.
template <class F>
bool eventually(F f) {
  for (int i = 0; i < 400; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Follows one tile request from before start to delivery. The request is parked until the
// directory reply gives a@x the id 5, which turns it into a photo fetch.
TEST(UserShell, DirectoryPhotoAndTilesThroughTheWorker) {
  auto rest = std::make_shared<FakeRest>();
  auto shell = UserShell::spawn(rest);
  ASSERT_TRUE(shell);
  std::atomic<int> wakes{0};
  shell->set_notifier([&] { ++wakes; });
  shell->pump();
  EXPECT_TRUE(rest->sent().empty());  // nothing queued, nothing submitted
  shell->request(AvatarKey::of(Principal::user("a@x")), 24);
  EXPECT_TRUE(rest->sent().empty());  // requests go out at the next pump
  // The tile request above took ticket 1, so this refresh gets 2.
  EXPECT_EQ(shell->refresh(), 2u);
  EXPECT_TRUE(rest->sent().empty());  // before start a refresh is only deferred
  shell->start();
  auto sent = rest->sent();
  // The directory and the signed-in user's record, in that order; the tile request still waits for
  // an id.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].with_finish);
  rest->answer(sent[0].id, auth::outcome::Reply{200, R"([{"email":"a@x","id":5}])"});
  rest->answer(sent[1].id, auth::outcome::Reply{200, R"({"email":"a@x","id":5})"});
  rest->push(auth::RestReply{auth::outcome::Failed{"x"}, auth::RestId{999}, std::nullopt});  // unknown: dropped
  shell->pump();
  auto events = shell->take_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<user_event::Directory>(events[0]));
  EXPECT_TRUE(std::holds_alternative<user_event::Me>(events[1]));
  sent = rest->sent();
  // The pump that adopted the directory also submitted the photo fetch, as the third request.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].request.path, "/api/auth/user/id/5/avatar/240x240");
  EXPECT_TRUE(sent[2].request.raw);
  rest->answer(sent[2].id, auth::outcome::Binary{200, test::png_bytes(64, 80, 200, 10, 10)});
  shell->pump();
  // Holds even if the worker has already finished: the job counts as busy until a pump adopts its
  // tile.
  EXPECT_TRUE(shell->is_busy());
  // Five wakes are four replies handed to the port (three answers and one push) plus the worker's
  // own after the tile. Stopping at four could pump before the tile is queued.
  ASSERT_TRUE(eventually([&] { return wakes.load() >= 5; }));
  shell->pump();
  events = shell->take_events();
  ASSERT_EQ(events.size(), 1u);
  const auto& tile = std::get<user_event::Tile>(events[0]);
  EXPECT_EQ(tile.size, 24u);
  EXPECT_EQ(tile.image, AvatarImage::solid(24, {200, 10, 10}));
  EXPECT_FALSE(shell->is_busy());
}

// One photo asked for in three sizes makes three jobs, and each has to fail and log by itself.
TEST(UserShell, GoneWorkerLogsEachJobItCannotSend) {
  auto rest = std::make_shared<FakeRest>();
  auto shell = UserShell::spawn(rest);
  ASSERT_TRUE(shell);
  shell->start();
  auto sent = rest->sent();
  rest->answer(sent[0].id, auth::outcome::Reply{200, R"([{"email":"a@x","id":5}])"});
  shell->pump();
  for (std::uint32_t size : {16u, 24u, 32u}) shell->request(AvatarKey::of(Principal::user("a@x")), size);
  shell->pump();
  rest->answer(rest->sent().back().id, auth::outcome::Binary{200, test::png_bytes(8, 8, 1, 1, 1)});
  // Ended after the photo is answered but before the pump that adopts it, so the three jobs arise
  // when sends already fail.
  shell->end_worker();
  LogCapture log;
  shell->pump();
  EXPECT_EQ(log.matching("[tavrin-user] the resample worker is gone; tiles keep their initials").size(), 3u);
  shell->take_events();
  // The own-record request has been open since start; it is answered here so that no reply is owed
  // when the busy check runs.
  rest->answer(sent[1].id, auth::outcome::Reply{200, R"({"email":"a@x","id":5})"});
  shell->pump();
  shell->take_events();
  EXPECT_FALSE(shell->is_busy());
}

// A photo held past the time-out: the shell says when the machine's retry
// is due on its clock, sends nothing before, and sends the fetch again at
// the pump that finds it due; the photo then lands as a tile.
TEST(UserShell, AFailedPhotoGoesOutAgainAtThePumpThatFindsItsRetryDue) {
  auto rest = std::make_shared<FakeRest>();
  auto now = std::make_shared<std::chrono::system_clock::time_point>(std::chrono::sys_days{std::chrono::year{2026} / 12 / 28});
  // The clock shares the time point with the test, so retries come due when the test moves it and
  // not as real time passes.
  auto shell = UserShell::spawn(rest, UserMachine{}, [now] { return *now; });
  ASSERT_TRUE(shell);
  std::atomic<int> wakes{0};
  shell->set_notifier([&] { ++wakes; });
  shell->start();
  auto sent = rest->sent();
  rest->answer(sent[0].id, auth::outcome::Reply{200, R"([{"email":"a@x","id":5}])"});
  rest->answer(sent[1].id, auth::outcome::Reply{200, R"({"email":"a@x","id":5})"});
  shell->pump();
  shell->take_events();
  shell->request(AvatarKey::of(Principal::user("a@x")), 24);
  shell->pump();
  sent = rest->sent();
  ASSERT_EQ(sent.size(), 3u);
  rest->answer(sent[2].id, auth::outcome::Failed{"operation timed out"});
  // The failure is waiting in the port; the machine learns of it, and sets a retry, at the next
  // pump.
  EXPECT_FALSE(shell->next_due());
  shell->pump();
  EXPECT_TRUE(shell->take_events().empty());
  const std::int64_t at = std::chrono::duration_cast<std::chrono::milliseconds>(now->time_since_epoch()).count();
  ASSERT_TRUE(shell->next_due());
  EXPECT_GT(*shell->next_due(), at);
  // The first retry waits at most one second; its exact delay varies, so the steps below are
  // worked out from next_due.
  EXPECT_LE(*shell->next_due(), at + 1000);
  *now += std::chrono::milliseconds(*shell->next_due() - at - 1);
  // One millisecond short of the due time: for a retry due at +800 the clock stands at +799, and
  // the count of requests stays at three.
  shell->pump();
  EXPECT_EQ(rest->sent().size(), 3u);
  *now += std::chrono::milliseconds(1);
  // The clock now equals the due time, which is enough for the retry to go out.
  shell->pump();
  sent = rest->sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[3].request.path, "/api/auth/user/id/5/avatar/240x240");
  rest->answer(sent[3].id, auth::outcome::Binary{200, test::png_bytes(8, 8, 9, 9, 9)});
  shell->pump();
  std::vector<UserEvent> events;
  // Pumps on every try, because the worker's tile turns into an event inside pump. Events are
  // gathered outside the lambda since take_events hands them over.
  ASSERT_TRUE(eventually([&] {
    shell->pump();
    for (UserEvent& e : shell->take_events()) events.push_back(std::move(e));
    return !events.empty();
  }));
  EXPECT_EQ(std::get<user_event::Tile>(events.at(0)).image, AvatarImage::solid(24, {9, 9, 9}));
  EXPECT_FALSE(shell->next_due());
}

}  // namespace
}  // namespace tavrin_user

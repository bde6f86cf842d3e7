// The user shell end to end: its own REST client against the loopback
// back-end, replies decoded on the REST workers, a photo squared there and
// tiles cut on "tavrin-user-scale", the test pumping as the frame thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_backend.hpp"
#include "support.hpp"
#include "tavrin-user/shell.hpp"

namespace tavrin_user {
namespace {

using namespace std::chrono_literals;
using namespace identity_core;

TEST(UserEndToEnd, DirectoryAndTileFromTheBackEnd) {
  fake_backend::FakeBackend fake;
  fake.route("GET", "/api/auth/user", {.body = R"([{"email":"ana@x","displayName":"Ana","id":5},{"email":"system_user","id":1}])"});
  fake.route("GET", "/api/auth/user/id/0", {.body = R"({"email":"ana@x","id":5})"});
  fake.route("GET", "/api/auth/user/id/5/avatar/240x240", {.body = test::png_bytes(300, 240, 30, 60, 90)});

  auth::RestConfig rc;
  rc.base_url = fake.rest_url();
  auto client = std::make_shared<auth::RestClient>(rc);
  auto shell = UserShell::spawn(machine_shell::rest_port(client));
  ASSERT_TRUE(shell);
  std::atomic<int> wakes{0};
  shell->set_notifier([&] { ++wakes; });
  shell->request(AvatarKey::of(Principal::user("ana@x")), 24);
  shell->start();

  // Pumped until the tile is cut and nothing is left in flight (on a loaded
  // machine the workers take seconds), within half a minute.
  std::vector<UserEvent> events;
  bool tile = false;
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while ((!tile || shell->is_busy()) && std::chrono::steady_clock::now() < give_up) {
    shell->pump();
    for (auto& e : shell->take_events()) {
      tile = tile || std::holds_alternative<user_event::Tile>(e);
      events.push_back(std::move(e));
    }
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(tile);
  EXPECT_GT(wakes.load(), 0);
  const auto dir = std::find_if(events.begin(), events.end(), [](const UserEvent& e) { return std::holds_alternative<user_event::Directory>(e); });
  ASSERT_NE(dir, events.end());
  ASSERT_EQ(std::get<user_event::Directory>(*dir).users.size(), 1u);
  const auto t = std::find_if(events.begin(), events.end(), [](const UserEvent& e) { return std::holds_alternative<user_event::Tile>(e); });
  EXPECT_EQ(std::get<user_event::Tile>(*t).image, AvatarImage::solid(24, {30, 60, 90}));
  EXPECT_FALSE(shell->is_busy());
}

}  // namespace
}  // namespace tavrin_user

// The live arm end to end: the slot built by `connect_live` over a real
// session and REST client against the loopback back-end's explorer world,
// its pumps on their own lane thread, the test playing the event drain and
// the editor window's host.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "asset-slot/explorer_port.hpp"
#include "explorer_world.hpp"
#include "live_session.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "slot_fixture.hpp"

namespace asset_slot {
namespace {

using namespace asset_slot::testing;
using namespace std::chrono_literals;

// Milliseconds since the epoch, the scale `wake` uses both for the shell's deadline and for the
// slot's pump. The time limits below run on the steady clock instead, so a change of the system
// time can't stretch or cut them.
std::uint64_t wall_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// `start` must run first in a test, since `slot` and `live` are null until then. `updates` and
// `asks` gather what each wake takes from the slot and keep it until cleared, so `at(0)` is the
// oldest entry of its kind.
struct Service : ::testing::Test {
  fake_backend::FakeBackend fake;
  std::shared_ptr<fake_backend::ExplorerWorldState> world;
  std::unique_ptr<fake_backend::LiveSession> live;
  std::shared_ptr<machine_shell::testing::LaneThread> pool = std::make_shared<machine_shell::testing::LaneThread>([] {});
  Lines lines;
  std::shared_ptr<AssetSlot> slot;
  std::vector<DefineUpdate> updates;
  std::vector<EditorAsk> asks;

  // The world state is shared with the served back-end, so a test can read through `world` what a
  // commit wrote.
  void start(fake_backend::ExplorerWorld w) {
    world = std::make_shared<fake_backend::ExplorerWorldState>(std::move(w));
    fake_backend::serve_explorer_world(fake, world);
    live = std::make_unique<fake_backend::LiveSession>(fake, fake_backend::LiveSessionOptions{.folder_prefix = "asset-slot-live"});
    slot = AssetSlot::connect_live(machine_shell::session_port(live->shared()), machine_shell::rest_port(live->rest()),
                                   pool, lines.sink());
  }
  void TearDown() override {
    slot.reset();  // the shell goes before the session and the pool
    live.reset();
  }

  // One wake of the app: the drain, the shell's deadline, the slot pump.
  void wake() {
    for (auto& e : live->session().take_events()) slot->route_event(e);
    // No deadline schedules nothing; one equal to the present already counts as elapsed.
    if (auto due = slot->next_due(); due && *due <= static_cast<std::int64_t>(wall_ms())) slot->schedule_pump();
    slot->pump(wall_ms());
    for (auto& u : slot->take_define_updates()) updates.push_back(std::move(u));
    for (auto& a : slot->take_editor_asks()) asks.push_back(std::move(a));
  }
  // Tests `done` after each wake and answers false once the limit has passed. The wake has by then
  // emptied the slot's queues, so `done` must look in `updates` and `asks`, not in the slot.
  template <class Done>
  bool wake_until(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      wake();
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  template <class T>
  std::vector<T> asked() const {
    // Copies without consuming: an ask seen earlier still counts, so waiting for a non-empty
    // result works once per kind unless `asks` is cleared.
    return only<T>(asks);
  }
};

TEST_F(Service, GivesTheMockArmsLabelsAndCommitRoad) {
  start(fake_backend::sample_explorer_world());
  EXPECT_TRUE(lines.has(kLiveLine));

  slot->preview(kOrchestrator, std::nullopt, 7);
  // The version list and the body are separate updates, so the wait ends when both are in,
  // whichever comes first.
  ASSERT_TRUE(wake_until([&] {
    return !only<DefineUpdate::ShowVersions>(updates).empty() && !only<DefineUpdate::ShowBody>(updates).empty();
  }));
  const auto versions = only<DefineUpdate::ShowVersions>(updates).at(0);
  EXPECT_EQ(versions.token, 7u);
  EXPECT_EQ(label_texts(versions.labels), kOrchestratorLabels);
  EXPECT_EQ(only<DefineUpdate::ShowBody>(updates).at(0).body,
            (InspectBody{InspectBody::Markdown{"# Orchestrator\n\nThree."}}));

  slot->open_edit(kOrchestrator);
  ASSERT_TRUE(wake_until([&] { return !asked<EditorAsk::OpenEdit>().empty(); }));
  EXPECT_EQ(asked<EditorAsk::OpenEdit>().at(0).subtitle, "Based on v3 \xC2\xB7 commits as v4");
  EXPECT_EQ(asked<EditorAsk::OpenEdit>().at(0).base, 3u);

  // The head is v3, so base 2 is stale: the conflict names 3 as the new base and nothing is
  // written.
  slot->commit_reported(CommitReport{"x", 2});
  ASSERT_TRUE(wake_until([&] { return !asked<EditorAsk::CommitConflict>().empty(); }));
  EXPECT_EQ(asked<EditorAsk::CommitConflict>().at(0),
            (EditorAsk::CommitConflict{"Based on v3 \xC2\xB7 commits as v4", std::string(kConflictText), 3}));
  EXPECT_EQ(world->saves_written(), 0u);

  // From here `updates` holds just what follows the conflict, which the count of change notices
  // below relies on.
  updates.clear();
  // Base 3 matches the head, so this commit is written as v4, without opening the editor again.
  slot->commit_reported(CommitReport{"x", 3});
  ASSERT_TRUE(wake_until([&] { return !asked<EditorAsk::CommitDone>().empty(); }));
  EXPECT_EQ(world->saves_written(), 1u);
  EXPECT_EQ(world->snapshot().assets.at(0).versions.back().text, "x");
  EXPECT_TRUE(lines.has("[asset] commit system/role/orchestrator \xE2\x86\x92 v4 by Ana Lind"));
  EXPECT_FALSE(slot->dialog_open());
  // The service's own notification of the save lands too; still one
  // AssetChanged while the Define section has not taken the queue.
  const auto drain_without_taking = [&] {
    for (auto& e : live->session().take_events()) slot->route_event(e);
    slot->pump(wall_ms());
  };
  const auto until = std::chrono::steady_clock::now() + 600ms;
  // That no second notice comes can't be awaited as a condition, so the loop runs its full 600 ms.
  while (std::chrono::steady_clock::now() < until) {
    drain_without_taking();
    std::this_thread::sleep_for(5ms);
  }
  for (auto& u : slot->take_define_updates()) updates.push_back(std::move(u));
  EXPECT_EQ(only<DefineUpdate::AssetChanged>(updates),
            std::vector<DefineUpdate::AssetChanged>{DefineUpdate::AssetChanged{std::string(kOrchestrator)}});

  EXPECT_EQ(slot->share_target(kOrchestrator), std::optional<std::string>("31"));
  EXPECT_EQ(slot->node_for_number(" 32 "), std::optional<std::string>("prompt/Library/desk/morning-note"));
}

TEST_F(Service, AMalformedWorldReachesTheDefineSectionAsAFailure) {
  fake_backend::ExplorerWorld w = fake_backend::sample_explorer_world();
  w.listing_override = R"([{"id":31,"type":"ROLE","versions":)";  // cut short
  start(std::move(w));
  std::optional<std::string> failure;
  ASSERT_TRUE(wake_until([&] {
    // The call takes the failure away from the port, so the first one is kept across wakes and not
    // asked for again.
    if (!failure) failure = slot->live()->take_world_failure();
    return failure.has_value();
  }));
  EXPECT_FALSE(failure->empty());
}

}  // namespace
}  // namespace asset_slot

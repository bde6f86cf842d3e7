// The asset slot over its live arm, against a scripted explorer shell: the
// same labels and commit road as the mock, the commit time-out, the live
// lookups, and bad answers dropped.
#include <gtest/gtest.h>

#include "fake_explorer.hpp"
#include "slot_fixture.hpp"

namespace asset_slot {
namespace {

using namespace asset_slot::testing;

struct LiveSlot : ::testing::Test {
  Lines lines;
  std::shared_ptr<FakeExplorer> fake = seeded_explorer();
  AssetSlot slot{AssetArm(std::shared_ptr<ExplorerPort>(fake)), TitleIndex::from_catalogue(), lines.sink()};

  void open_orchestrator() {
    slot.open_edit(kOrchestrator);
    slot.pump(kNow);
    ASSERT_EQ(only<EditorAsk::OpenEdit>(slot.take_editor_asks()).size(), 1u);
  }
};

TEST_F(LiveSlot, GivesTheMockArmsLabelsAndCommitRoad) {
  slot.preview(kOrchestrator, std::nullopt, 7);
  EXPECT_TRUE(slot.has_work());
  ASSERT_TRUE(slot.pump(kNow));
  const auto updates = slot.take_define_updates();
  const auto versions = only<DefineUpdate::ShowVersions>(updates);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(label_texts(versions[0].labels), kOrchestratorLabels);
  EXPECT_EQ(only<DefineUpdate::ShowBody>(updates).at(0).body, (InspectBody{InspectBody::Markdown{"three"}}));

  slot.open_edit(kOrchestrator);
  slot.pump(kNow);
  const auto opened = only<EditorAsk::OpenEdit>(slot.take_editor_asks());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].subtitle, "Based on v3 \xC2\xB7 commits as v4");
  EXPECT_EQ(opened[0].base, 3u);

  slot.commit_reported(CommitReport{"x", 2});
  slot.pump(kNow + 1);
  EXPECT_EQ(slot.take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitConflict{"Based on v3 \xC2\xB7 commits as v4",
                                                                       std::string(kConflictText), 3}}}));
  slot.commit_reported(CommitReport{"x", 3});
  slot.pump(kNow + 2);
  EXPECT_EQ(slot.take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitDone{}}}));
  EXPECT_EQ(slot.take_define_updates(), (std::vector<DefineUpdate>{DefineUpdate{DefineUpdate::AssetChanged{std::string(kOrchestrator)}}}));
  EXPECT_TRUE(lines.has("[asset] commit system/role/orchestrator \xE2\x86\x92 v4 by Ana Lind"));
  EXPECT_FALSE(slot.dialog_open());
  EXPECT_FALSE(slot.has_work());
}

TEST_F(LiveSlot, ACommitWithNoAnswerFailsAfterThirtySecondsAndFreesTheEditor) {
  open_orchestrator();
  fake->hold_saves = true;
  slot.commit_reported(CommitReport{"mine", 3});
  // Timed from the first pump after the commit, not from the last pump
  // before it (an idle app may not have pumped for a long time).
  EXPECT_FALSE(slot.commit_deadline());
  const std::uint64_t sent = kNow + 60'000;
  EXPECT_FALSE(slot.pump(sent));
  // The loop must wake for the time-out even though the shell has no
  // deadline of its own.
  EXPECT_FALSE(slot.next_due());
  ASSERT_EQ(slot.commit_deadline(), std::optional<std::uint64_t>(sent + kCommitTimeoutMs));
  EXPECT_FALSE(slot.pump(sent + kCommitTimeoutMs - 1));
  EXPECT_TRUE(slot.take_editor_asks().empty());
  EXPECT_TRUE(slot.has_work());

  ASSERT_TRUE(slot.pump(sent + kCommitTimeoutMs));
  const auto failed = only<EditorAsk::CommitFailed>(slot.take_editor_asks());
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed[0].message.starts_with("The commit failed: Unavailable \xE2\x80\x94 no answer in 30 s")) << failed[0].message;
  EXPECT_FALSE(slot.has_work());
  EXPECT_FALSE(slot.commit_deadline());
  EXPECT_TRUE(slot.dialog_open());  // the editor keeps its text and may commit again or close
  EXPECT_EQ(lines.count_containing("no answer in 30 s"), 1u);

  // The late answer finds nobody waiting.
  for (auto& a : fake->held) fake->ready.push_back(std::move(a));
  fake->held.clear();
  slot.pump(sent + kCommitTimeoutMs + 1);
  EXPECT_TRUE(only<EditorAsk::CommitDone>(slot.take_editor_asks()).empty());
  slot.commit_reported(CommitReport{std::nullopt, 0});
  EXPECT_FALSE(slot.dialog_open());
}

TEST_F(LiveSlot, AFailedSaveCarriesTheShellsDetail) {
  open_orchestrator();
  fake->failure_notice = "HTTP 500 -- boom";
  slot.commit_reported(CommitReport{"x", 3});
  slot.pump(kNow + 1);
  EXPECT_EQ(slot.take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitFailed{
                                         "The commit failed: Unavailable \xE2\x80\x94 HTTP 500 -- boom"}}}));
  EXPECT_TRUE(slot.dialog_open());
  EXPECT_EQ(slot.under_edit(), std::optional<std::string>(kOrchestrator));
}

// A detail the shell published for an earlier save that nobody took (its
// own answer came after the slot had given up on it) never explains a later
// failure that carries none.
TEST_F(LiveSlot, ALaterFailureNeverShowsAnEarlierSavesDetail) {
  open_orchestrator();
  fake->notice = "the save got no answer in time; it may still stand -- refresh before retrying";
  fake->nodes.erase(std::string(kOrchestrator));  // gone from the library meanwhile: NotFound, no detail
  slot.commit_reported(CommitReport{"x", 3});
  slot.pump(kNow + 1);
  EXPECT_EQ(slot.take_editor_asks(),
            (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitFailed{"The commit failed: NotFound"}}}));
  // A detail that comes with its own failure is still shown.
  fake->nodes = seeded_explorer()->nodes;
  fake->failure_notice = "HTTP 500, 4 bytes";
  slot.commit_reported(CommitReport{"x", 3});
  slot.pump(kNow + 2);
  EXPECT_EQ(slot.take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitFailed{
                                         "The commit failed: Unavailable \xE2\x80\x94 HTTP 500, 4 bytes"}}}));
}

TEST_F(LiveSlot, VersionNumbersBeyondTheWiresRangeNeverReachTheShell) {
  open_orchestrator();
  const std::size_t saves = fake->saves_seen;
  slot.commit_reported(CommitReport{"x", 0x1'0000'0000ull});
  EXPECT_EQ(fake->saves_seen, saves);
  ASSERT_TRUE(slot.pump(kNow + 1));
  EXPECT_EQ(slot.take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitFailed{
                "The commit failed: Unavailable \xE2\x80\x94 base v4294967296 is beyond the service's version range"}}}));
  EXPECT_TRUE(lines.has("[asset] commit system/role/orchestrator: base v4294967296 is beyond the service's version "
                        "range; refused"));

  const std::size_t reads = fake->requests_seen;
  slot.preview(kOrchestrator, 0x1'0000'0003ull, 9);
  EXPECT_EQ(fake->requests_seen, reads);
  slot.pump(kNow + 2);
  const auto bodies = only<DefineUpdate::ShowBody>(slot.take_define_updates());
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0].body, (InspectBody{InspectBody::Notice{"The store couldn't answer: NotFound"}}));
}

TEST_F(LiveSlot, AnswersForUnknownTicketsOrOfTheWrongKindAreDropped) {
  namespace ans = tavrin_explorer::answer;
  slot.open_edit(kOrchestrator);  // ticket 1: an Edit
  const auto edit_ticket = fake->last_id();
  fake->queued.clear();  // its real answer is lost
  fake->ready.emplace_back(ans::Read{999, tavrin_explorer::ReadText{1, "stray"}});
  fake->ready.emplace_back(ans::Save{edit_ticket, tavrin_explorer::Committed{"x", 9, 0}});
  EXPECT_TRUE(slot.pump(kNow));
  EXPECT_TRUE(slot.take_editor_asks().empty());
  EXPECT_TRUE(slot.take_define_updates().empty());
  EXPECT_FALSE(slot.dialog_open());
  EXPECT_EQ(slot.pending_count(), 0u);  // the wrong-kind answer still ended its ticket
}

TEST_F(LiveSlot, LookupsSessionEventsAndTheShellsDeadline) {
  struct Case {
    std::string_view text;
    std::optional<std::string> node;
  };
  const Case cases[] = {
      {"31", "system/role/orchestrator"},
      {"  31\t", "system/role/orchestrator"},
      {"+31", "system/role/orchestrator"},
      {"-5", "prompt/Library/desk/note"},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {"3 1", std::nullopt},
      {"31x", std::nullopt},
      {"0x1f", std::nullopt},
      {"9223372036854775808", std::nullopt},  // one past the signed 64-bit range
      {"77", std::nullopt},                   // a number the world does not list
  };
  for (const Case& c : cases) EXPECT_EQ(slot.node_for_number(c.text), c.node) << "'" << c.text << "'";

  EXPECT_EQ(slot.share_target("prompt/Library/desk/note"), std::optional<std::string>("-5"));
  EXPECT_EQ(slot.share_target(kOrchestrator), std::optional<std::string>("31"));
  EXPECT_FALSE(slot.share_target("tool/fetchData"));
  EXPECT_TRUE(slot.is_known(kOrchestrator));
  EXPECT_FALSE(slot.is_known("tool/fetchData"));

  slot.route_event(machine_shell::SessionItem{auth::event::Disconnected{}});
  EXPECT_EQ(fake->ingested, 1u);
  EXPECT_FALSE(lines.has(kMockEventLine));
  fake->due = 1234;
  EXPECT_EQ(slot.next_due(), std::optional<std::int64_t>(1234));
  slot.schedule_pump();
  EXPECT_EQ(fake->pumps_scheduled, 1u);
  EXPECT_EQ(slot.live(), fake.get());
  EXPECT_EQ(slot.mock_store(), nullptr);
}

}  // namespace
}  // namespace asset_slot

namespace asset_slot {
namespace {

// The window loop sleeps until an event: what the slot holds for its next
// pump (a request the shell has not been kicked for, an answer made here)
// is unsent work; a request in flight, whose reply wakes the loop, is not.
TEST_F(LiveSlot, UnsentWorkLastsUntilThePumpThatCarriesIt) {
  EXPECT_FALSE(slot.has_unsent());
  slot.open_edit(kOrchestrator);
  EXPECT_TRUE(slot.has_unsent()) << "the read waits for its kick";
  slot.pump(kNow);
  EXPECT_FALSE(slot.has_unsent());
  ASSERT_EQ(only<EditorAsk::OpenEdit>(slot.take_editor_asks()).size(), 1u);
  slot.commit_reported(CommitReport{"x", 0x1'0000'0000ull});
  EXPECT_TRUE(slot.has_unsent()) << "the refusal made here is answered at the next pump";
  slot.pump(kNow + 1);
  EXPECT_FALSE(slot.has_unsent());
  (void)slot.take_editor_asks();
  fake->hold_saves = true;
  slot.commit_reported(CommitReport{"mine", 3});
  EXPECT_TRUE(slot.has_unsent()) << "the save waits for its kick";
  slot.pump(kNow + 2);
  EXPECT_FALSE(slot.has_unsent()) << "in flight: its answer (or its time-out) wakes the loop";
  EXPECT_TRUE(slot.has_work());
}

}  // namespace
}  // namespace asset_slot

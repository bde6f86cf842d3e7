/*
 * Drives an AccessAdapter in both directions: intents become backend requests, and backend events
 * become state and revision counters. apply_intent marks and queues without touching a backend;
 * pump then sends the queue, takes the backend's events and applies them, so a test applies,
 * pumps, fills b.events and pumps again. With RecordingBackend the ids run from 100 in sending
 * order, and a request stays in in_flight until a Done with its id arrives. The mock in the last
 * test answers by itself.
 */
#include <gtest/gtest.h>

#include "access-mock/mock_access.hpp"
#include "access-pane/adapter.hpp"
#include "recording_backend.hpp"

namespace access_pane {
namespace {

using access_core::AccessError;
namespace ev = access_core::event;
using testing::RecordingBackend;

const Principal kAnn = Principal::user("ann@x");
const ResourceRef kChannel = ResourceRef::channel("42");

TEST(AccessAdapter, IntentsBecomeRequestsByTable) {
  struct Case {
    AccessIntent intent;
    std::string call;
  };
  const Case cases[] = {
      {intent::CreateTeam{"Desk"}, "create_team Desk"},
      {intent::DeleteTeam{3}, "delete_team 3"},
      {intent::AddMember{kAnn, 3}, "add_member 3 User(\"ann@x\")"},
      {intent::RemoveMember{kAnn, 3}, "remove_member 3 User(\"ann@x\")"},
      {intent::MakeManager{kAnn, 3}, "make_manager 3 User(\"ann@x\")"},
      {intent::RemoveManager{kAnn, 3}, "remove_manager 3 User(\"ann@x\")"},
      {intent::Watch{kChannel}, "watch Channel(\"42\")"},
      {intent::Grant{Principal::of_team(2), kChannel, 1}, "grant Channel(\"42\") Team(2) 1"},
      {intent::Revoke{kAnn, kChannel}, "revoke Channel(\"42\") User(\"ann@x\")"},
      {intent::SetGeneralAccess{ResourceRef::asset("DATA_SCHEMA", "s", 1), 1},
       "set_general_access Asset(\"DATA_SCHEMA\", \"s\", 1) 1"},
      {intent::Refresh{}, "refresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    AccessAdapter a;
    RecordingBackend b;
    EXPECT_TRUE(a.apply_intent(c.intent));
    EXPECT_TRUE(b.calls.empty()) << "requests go out only from pump";
    a.pump(b, 0);
    // The first pump sends its refresh before anything queued earlier.
    EXPECT_EQ(b.calls, (std::vector<std::string>{"refresh", c.call, "pump"}));
    // A watch gets no request id, so nothing waits for its answer: in_flight then holds the
    // refresh alone, while the other intents add an entry of their own.
    const bool answered = !std::holds_alternative<intent::Watch>(c.intent);
    EXPECT_EQ(a.in_flight.size(), answered ? 2u : 1u);
  }
  AccessAdapter a;
  RecordingBackend b;
  EXPECT_FALSE(a.apply_intent(intent::ShowTeam{4}));
  EXPECT_TRUE(a.queue.empty());
  a.pump(b, 0);
  a.pump(b, 0);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"refresh", "pump", "pump"}));  // one automatic refresh only
}

TEST(AccessAdapter, EventsBecomeRevisionsAndMessages) {
  AccessAdapter a;
  RecordingBackend b;
  a.apply_intent(intent::Watch{kChannel});
  a.apply_intent(intent::Grant{kAnn, kChannel, 1});
  a.pump(b, 0);  // refresh 100, grant 101
  // Read after the first pump, so whatever the two intents bumped is already in r0 and the sum
  // below counts the second pump alone.
  const std::uint64_t r0 = a.revision;
  // Four of the seven events count: the first flag, the teams, the grants of the watched channel
  // and the refusal of 101. That refusal moves two counters, pending and failure, which makes five
  // bumps.
  b.events = {ev::Flag{true},
              ev::Teams{{access_core::Team{"Desk", {}, {}, 3, false, true, true}}, true},
              ev::Grants{ResourceRef::channel("other"), {}, true, true},  // not watched: dropped
              ev::Grants{kChannel, {{kAnn, std::nullopt, 1}}, true, true},
              ev::Done{std::unexpected(AccessError::of(AccessError::Kind::PermissionDenied)), 0, 101},
              ev::Done{std::unexpected(AccessError::of(AccessError::Kind::NotFound)), 0, 999},  // not in flight
              ev::Flag{true}};  // unchanged
  EXPECT_TRUE(a.pump(b, 0));
  EXPECT_EQ(a.flag_revision, 1u);
  EXPECT_EQ(a.teams_revision, 1u);
  EXPECT_EQ(a.grants_revision, 1u);
  EXPECT_TRUE(a.is_admin);
  ASSERT_TRUE(a.grants_info);
  EXPECT_EQ(a.grants_info->holders.size(), 1u);
  EXPECT_EQ(a.failure, "You don't have permission to do that.");
  EXPECT_EQ(a.failure_revision, 1u);
  EXPECT_EQ(a.pending_revision, 2u);  // marked, then cleared by its answer
  EXPECT_TRUE(a.pending.empty());
  // flag, teams, grants, pending cleared, failure: five bumps of the whole.
  EXPECT_EQ(a.revision, r0 + 5);
  ASSERT_EQ(a.in_flight.size(), 1u);  // the refresh still waits
  EXPECT_EQ(a.in_flight[0].request, 100u);

  // A Watch keeps the failure; any other intent clears it.
  a.apply_intent(intent::Watch{std::nullopt});
  EXPECT_TRUE(a.failure);
  // Dropping the watch also drops the grants it had brought in, so grants_revision goes from 1 to
  // 2.
  EXPECT_FALSE(a.grants_info);
  EXPECT_EQ(a.grants_revision, 2u);
  a.apply_intent(intent::Refresh{});
  EXPECT_FALSE(a.failure);
  EXPECT_EQ(a.failure_revision, 2u);
  // Teams bump even when equal; a pump with requests sent but nothing new
  // answers false.
  b.events.clear();
  EXPECT_FALSE(a.pump(b, 0));
}

TEST(AccessAdapter, EqualPendingMarkOnceAndFirstAnswerClearsIt) {
  AccessAdapter a;
  RecordingBackend b;
  a.pump(b, 0);  // refresh 100
  a.apply_intent(intent::Grant{kAnn, kChannel, 0});
  a.apply_intent(intent::Grant{kAnn, kChannel, 2});  // another role, the same mark
  // A grant's mark holds the resource and the principal but not the role, so roles 0 and 2 share
  // one mark although both requests go out.
  EXPECT_EQ(a.pending.size(), 1u);
  EXPECT_EQ(a.pending_revision, 1u);
  EXPECT_TRUE(a.grant_pending(kChannel, kAnn));
  EXPECT_FALSE(a.grant_pending(kChannel, Principal::agent("ann@x")));
  a.apply_intent(intent::AddMember{kAnn, 3});
  a.apply_intent(intent::RemoveMember{kAnn, 3});  // the flags differ: two marks
  // The answer is 1 while an adding mark stands and 2 when there is no mark at all, as for team 4
  // and for the manager question below.
  EXPECT_EQ(a.membership_pending(3, kAnn), 1);
  EXPECT_EQ(a.membership_pending(4, kAnn), 2);
  EXPECT_EQ(a.manager_pending(3, kAnn), 2);
  a.pump(b, 0);  // grants 101, 102; add 103; remove 104
  // Five requests are in flight, 100 to 104, but there are three marks: one for both grants, one
  // for the add and one for the remove.
  ASSERT_EQ(a.pending.size(), 3u);
  b.events = {ev::Done{{}, 0, 101}};
  a.pump(b, 0);
  EXPECT_FALSE(a.grant_pending(kChannel, kAnn));  // the first answer clears the equal mark
  b.events = {ev::Done{{}, 0, 102}};
  const std::uint64_t pr = a.pending_revision;
  a.pump(b, 0);
  EXPECT_EQ(a.pending_revision, pr);  // nothing left to clear
  b.events = {ev::Done{{}, 0, 104}};
  a.pump(b, 0);
  EXPECT_EQ(a.membership_pending(3, kAnn), 1);  // the removal's mark went, the adding one stays
  EXPECT_TRUE(a.in_flight.size() == 2u);
}

TEST(AccessAdapter, SchemaGrantsFollowTheWriteFlag) {
  AccessAdapter a;
  RecordingBackend b;
  const ResourceRef schema = ResourceRef::asset("DATA_SCHEMA", "sales", 1);
  a.apply_intent(intent::Watch{schema});
  a.pump(b, 0);
  // This report differs from the watched schema in the last argument alone, 0 against 1, and that
  // is enough for it to be dropped.
  b.events = {ev::Grants{ResourceRef::asset("DATA_SCHEMA", "sales", 0), {}, false, true}};
  a.pump(b, 0);
  EXPECT_FALSE(a.grants_info);
  b.events = {ev::Grants{schema, {}, false, true}};
  a.pump(b, 0);
  EXPECT_TRUE(a.grants_info);
}

TEST(AccessAdapter, OverTheMockOneWakeAnswers) {
  AccessAdapter a;
  access_mock::MockAccess mock = access_mock::seed();
  // The mock answers within the pump that sends, so one call takes the refresh from queued to
  // applied and leaves in_flight empty.
  a.pump(mock, 0);
  EXPECT_TRUE(a.flag);
  ASSERT_EQ(a.teams.size(), 3u);
  EXPECT_TRUE(a.in_flight.empty());
  // Outer blanks and capitals do not make the name a new one. The refusal arrives in the same pump
  // and takes the pending mark with it.
  a.apply_intent(intent::CreateTeam{"  RESEARCH "});
  a.pump(mock, 0);
  EXPECT_EQ(a.failure, "A team with that name exists already.");
  EXPECT_TRUE(a.pending.empty());
  EXPECT_FALSE(a.busy);
}

}  // namespace
}  // namespace access_pane

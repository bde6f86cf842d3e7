/*
 * Drives LiveDataView through its DataViewBackend interface, with FakeSubmitter in place of the
 * REST client. A request waits in the backend until pump reads the session and submits it;
 * offer_reply then hands the finished REST reply back, and the take calls drain the answers.
 * FakeSubmitter builds a reply from a recorded call, so pump has to run before a reply can be
 * made. Call counts include the catalogue warm-up that goes out once the session is up.
 */
#include "tavrin-dataview/live.hpp"

#include <gtest/gtest.h>

#include "machine_support.hpp"

namespace tavrin_dataview {
namespace {

using testing::FakeSubmitter;
using testing::tool_of;
using testing::tool_text;
using testing::tree_reply;
using testing::view;

// Searches by tool name because the warm-up shares the call list with the requests. Without a
// match it records a failure and returns 0 so the test carries on; on an empty list the reply(0)
// that follows then throws from calls.at.
std::size_t call_of(const FakeSubmitter& rest, std::string_view tool) {
  for (std::size_t i = 0; i < rest.calls.size(); ++i) {
    if (tool_of(rest.calls[i].request) == tool) return i;
  }
  ADD_FAILURE() << "no call to " << tool;
  return 0;
}

// Member order matters: view is built from rest and from a lambda over session, so both must exist
// before it and outlive it. The lambda reads session at each call, so a test goes online by
// writing to l.session. Do not copy a Live: the captured this and the backend reference would
// still point at the original.
struct Live {
  FakeSubmitter rest;
  LiveSession session;
  LiveDataView view{ToolSource::Keld, rest, [this] { return session; }};
  dataview::DataViewBackend& backend = view;
};

TEST(LiveDataView, DataRequestIsSubmittedByPumpAndAnsweredThroughTakeDataReplies) {
  Live l;
  l.session.connected = true;
  const RequestId id = l.backend.request_data("tab", view("v"));
  l.backend.pump();
  ASSERT_EQ(l.rest.calls.size(), 2u);  // the request and the catalogue warm-up
  const std::size_t call = call_of(l.rest, "Keld:dataview:requestData");

  auth::RestReply reply = l.rest.reply(call, tool_text(tree_reply("n", {{"x", 1}, {"y", 2}})));
  // Building the reply already ran the finish step, yet nothing may show up until the reply is
  // offered.
  EXPECT_TRUE(l.backend.take_data_replies().empty());
  EXPECT_TRUE(l.view.offer_reply(reply));
  const auto results = l.backend.take_data_replies();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].request, id);
  ASSERT_NE(results[0].tree(), nullptr);
  EXPECT_EQ(results[0].tree()->rows.size(), 2u);
  EXPECT_TRUE(l.backend.take_data_replies().empty());
}

TEST(LiveDataView, RepliesOfOtherSubmittersAreLeftUntouched) {
  Live l;
  l.session.connected = true;
  l.backend.request_data("tab", view("v"));
  l.backend.pump();
  auth::RestReply foreign;
  // The fake numbers its calls from 100, so id 7 cannot belong to a call made here.
  foreign.id = auth::RestId{7};
  foreign.outcome = tool_text("kept");
  EXPECT_FALSE(l.view.offer_reply(foreign));
  const auto* kept = std::get_if<auth::outcome::Reply>(&foreign.outcome);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->body, std::get<auth::outcome::Reply>(tool_text("kept")).body);

  // A reply is claimed once.
  auth::RestReply reply = l.rest.reply(0, tool_text(tree_reply("n", {{"x", 1}})));
  // Carries just the id, which is enough to show that a second offer for the same call is refused.
  auth::RestReply again;
  again.id = reply.id;
  EXPECT_TRUE(l.view.offer_reply(reply));
  EXPECT_FALSE(l.view.offer_reply(again));
  EXPECT_EQ(l.view.awaiting_replies(), 1u);  // the warm-up
}

TEST(LiveDataView, CatalogueRequestIsAnsweredThroughTakeReplies) {
  Live l;
  l.session.ready_seen = true;
  l.backend.pump();  // online: the warm-up goes out
  ASSERT_EQ(l.rest.calls.size(), 1u);
  // The warm-up in flight is itself a types call, so this request adds no second one and is
  // answered under its own id by the warm-up's reply.
  const RequestId types = l.backend.request_types();  // folds into the warm-up
  l.backend.pump();
  ASSERT_EQ(l.rest.calls.size(), 1u);
  auth::RestReply reply = l.rest.reply(0, tool_text(R"({"dataTypes":[{"type":"T"}]})"));
  EXPECT_TRUE(l.view.offer_reply(reply));
  const std::vector<DataTypeEntry> entries{{"T", "T", ""}};
  EXPECT_EQ(l.backend.take_replies(), (std::vector<CatalogueResult>{{CatalogueResult::Types{entries}, types}}));
  EXPECT_TRUE(l.backend.take_data_replies().empty());
}

TEST(LiveDataView, CancelDropsTheResultQueuedOrInFlight) {
  Live l;
  l.backend.request_data("queued", view("q"));
  // Cancelled before any pump, so the two calls below are "flying" and the warm-up.
  l.backend.cancel("queued");
  l.session.connected = true;
  l.backend.request_data("flying", view("f"));
  l.backend.pump();
  ASSERT_EQ(l.rest.calls.size(), 2u);  // "queued" never went out
  const std::size_t call = call_of(l.rest, "Keld:dataview:requestData");
  l.backend.cancel("flying");
  auth::RestReply reply = l.rest.reply(call, tool_text(tree_reply("n", {{"x", 1}})));
  EXPECT_TRUE(l.view.offer_reply(reply));  // still ours; the machine drops it
  EXPECT_TRUE(l.backend.take_data_replies().empty());
  EXPECT_EQ(l.view.machine().job_count(), 1u);  // the warm-up
}

TEST(LiveDataView, RequestsWaitOfflineUntilTheSessionIsUp) {
  struct Case {
    LiveSession up;
  };
  // Either flag alone must be enough to bring the view online.
  for (const Case c : {Case{{true, false}}, Case{{false, true}}, Case{{true, true}}}) {
    SCOPED_TRACE(::testing::Message() << c.up.ready_seen << "/" << c.up.connected);
    Live l;
    const RequestId id = l.backend.request_data("tab", view("v"));
    l.backend.request_roles("Trade");
    l.backend.pump();
    // A second offline pump must neither send, lose nor duplicate the waiting requests.
    l.backend.pump();
    EXPECT_TRUE(l.rest.calls.empty());
    EXPECT_EQ(l.view.machine().pending_count(), 2u);

    l.session = c.up;
    l.backend.pump();
    ASSERT_EQ(l.rest.calls.size(), 3u);  // both, in order, then the warm-up
    EXPECT_EQ(tool_of(l.rest.calls[0].request), "Keld:dataview:requestData");
    EXPECT_EQ(tool_of(l.rest.calls[1].request), "Keld:dataview:availableRoles");
    EXPECT_EQ(l.view.awaiting_replies(), 3u);
    auth::RestReply reply = l.rest.reply(0, tool_text(tree_reply("n", {{"x", 1}})));
    EXPECT_TRUE(l.view.offer_reply(reply));
    const auto results = l.backend.take_data_replies();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, id);
  }
}

}  // namespace
}  // namespace tavrin_dataview

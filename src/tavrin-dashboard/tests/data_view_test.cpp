// The shell's data view arm as the data view tabs hold it: requests go out
// on the shell's pump once the session is up, their replies come back
// through the routing maps, and the answers wait in the two result lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/testing/log_capture.hpp"
#include "machine-shell/testing/fakes.hpp"
#include "tavrin-dashboard/shell.hpp"
#include "tavrin-dashboard/tests/support.hpp"
#include "tavrin-dataview/params.hpp"
#include "tavrin-dataview/tests/machine_support.hpp"

namespace tavrin_dashboard {
namespace {

using machine_shell::testing::FakeRest;
using tavrin_dataview::testing::tool_of;
using tavrin_dataview::testing::tool_text;
using tavrin_dataview::testing::tree_reply;
using tavrin_dataview::testing::view;

constexpr std::string_view kDataCall = "Keld:dataview:requestData";

struct Arm {
  std::shared_ptr<FakeRest> rest = std::make_shared<FakeRest>();
  bool connected = false;
  DashboardShell shell{DashboardPorts{.session = nullptr, .connected = [this] { return connected; }, .rest = rest}};
  dataview::DataViewBackend& backend = shell.data_view();

  // The data view machine's tool calls on `port`, in the order sent (the
  // dashboard machine's own GETs left out).
  static std::vector<FakeRest::Sent> tool_calls(const FakeRest& port) {
    std::vector<FakeRest::Sent> out;
    for (const FakeRest::Sent& s : port.sent())
      if (s.request.path == tavrin_dataview::wire::kToolPath) out.push_back(s);
    return out;
  }
  std::vector<FakeRest::Sent> tool_calls() const { return tool_calls(*rest); }
  // The id of the first call to `tool` on `port`.
  static auth::RestId call_of(const FakeRest& port, std::string_view tool) {
    for (const FakeRest::Sent& s : tool_calls(port))
      if (tool_of(s.request) == tool) return s.id;
    ADD_FAILURE() << "no call to " << tool;
    return {};
  }
  auth::RestId call_of(std::string_view tool) const { return call_of(*rest, tool); }
};

TEST(ShellDataView, DataRequestIsSubmittedByPumpAndAnsweredThroughTakeDataReplies) {
  Arm a;
  a.connected = true;
  const dataview::ViewRequestId id = a.backend.request_data("tab", view("v"));
  a.backend.pump();
  ASSERT_EQ(a.tool_calls().size(), 2u);  // the request and the catalogue warm-up
  a.rest->answer(a.call_of(kDataCall), tool_text(tree_reply("n", {{"x", 1}, {"y", 2}})));
  EXPECT_TRUE(a.backend.take_data_replies().empty()) << "nothing is taken before the pump";
  a.backend.pump();
  const auto results = a.backend.take_data_replies();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].request, id);
  ASSERT_NE(results[0].tree(), nullptr);
  EXPECT_EQ(results[0].tree()->rows.size(), 2u);
  EXPECT_TRUE(a.backend.take_data_replies().empty());
  EXPECT_EQ(a.shell.routes_in_flight(), 1u);  // the warm-up
}

// A reply whose REST id the shell did not record (another submitter's, or
// one already taken) is dropped with the port's warning and never reaches
// the data view; the recorded one is taken once.
TEST(ShellDataView, UnmappedRepliesAreDroppedAndEachReplyIsTakenOnce) {
  struct Case {
    bool pool;
    std::string_view warning;
  };
  const Case cases[] = {{false, "[tavrin-dashboard] rest reply with no mapping; dropped"},
                        {true, "[tavrin-dashboard] data rest reply with no mapping; dropped"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool ? "data pool" : "main port");
    base_testing::LogCapture log;
    Arm a;
    auto pool = std::make_shared<FakeRest>();
    if (c.pool) a.shell.with_data_pool(pool);
    FakeRest& port = c.pool ? *pool : *a.rest;
    a.connected = true;
    const dataview::ViewRequestId id = a.backend.request_data("tab", view("v"));
    a.backend.pump();
    ASSERT_EQ(Arm::tool_calls(port).size(), 2u);
    EXPECT_TRUE(Arm::tool_calls(*(c.pool ? a.rest : pool)).empty()) << "the other port carries no tool call";

    auth::RestReply foreign;
    foreign.id = auth::RestId{7};
    foreign.outcome = tool_text(tree_reply("n", {{"z", 1}}));
    port.push(std::move(foreign));
    a.backend.pump();
    EXPECT_EQ(log.matching(c.warning).size(), 1u);
    EXPECT_TRUE(a.backend.take_data_replies().empty());
    EXPECT_EQ(a.shell.routes_in_flight(), 2u);

    const auth::RestId data = Arm::call_of(port, kDataCall);
    port.answer(data, tool_text(tree_reply("n", {{"x", 1}})));
    port.answer(data, tool_text(tree_reply("n", {{"x", 1}, {"y", 2}})));  // a second reply of that id
    a.backend.pump();
    EXPECT_EQ(log.matching(c.warning).size(), 2u);
    const auto results = a.backend.take_data_replies();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, id);
    ASSERT_NE(results[0].tree(), nullptr);
    EXPECT_EQ(results[0].tree()->rows.size(), 1u) << "the first reply is the one taken";
    EXPECT_EQ(a.shell.routes_in_flight(), 1u);  // the warm-up
  }
}

TEST(ShellDataView, CatalogueRequestIsAnsweredThroughTakeReplies) {
  Arm a;
  a.shell.ingest(testing::authenticated());
  a.backend.pump();  // online: the warm-up goes out
  ASSERT_EQ(a.tool_calls().size(), 1u);
  const dataview::ViewRequestId types = a.backend.request_types();  // folds into the warm-up
  a.backend.pump();
  ASSERT_EQ(a.tool_calls().size(), 1u);
  a.rest->answer(a.tool_calls()[0].id, tool_text(R"({"dataTypes":[{"type":"T"}]})"));
  EXPECT_TRUE(a.backend.take_replies().empty()) << "nothing is taken before the pump";
  a.backend.pump();
  const std::vector<tavrin_dataview::DataTypeEntry> entries{{"T", "T", ""}};
  EXPECT_EQ(a.backend.take_replies(),
            (std::vector<dataview::CatalogueReply>{{dataview::CatalogueReply::Types{entries}, types}}));
  EXPECT_TRUE(a.backend.take_replies().empty());
  EXPECT_TRUE(a.backend.take_data_replies().empty());
}

TEST(ShellDataView, CancelDropsTheResultQueuedOrInFlight) {
  Arm a;
  a.backend.request_data("queued", view("q"));
  a.backend.cancel("queued");
  a.connected = true;
  a.backend.request_data("flying", view("f"));
  a.backend.pump();
  ASSERT_EQ(a.tool_calls().size(), 2u);  // "queued" never went out
  const auth::RestId flying = a.call_of(kDataCall);
  a.backend.cancel("flying");
  a.rest->answer(flying, tool_text(tree_reply("n", {{"x", 1}})));
  a.backend.pump();  // still routed to the machine, which drops it
  EXPECT_TRUE(a.backend.take_data_replies().empty());
  EXPECT_EQ(a.shell.routes_in_flight(), 1u);  // the warm-up
  // The cancelled request is forgotten: asking again sends a new call.
  a.backend.request_data("flying", view("f"));
  a.backend.pump();
  EXPECT_EQ(a.tool_calls().size(), 3u);
}

// Requests made while the session is down wait in the machine; either an
// Authenticated item in the pump or a connected session sends them, in
// order, ahead of the warm-up.
TEST(ShellDataView, RequestsWaitOfflineUntilTheSessionIsUp) {
  struct Case {
    bool authenticated;
    bool connected;
  };
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.authenticated << "/" << c.connected);
    Arm a;
    const dataview::ViewRequestId id = a.backend.request_data("tab", view("v"));
    a.backend.request_roles("Trade");
    a.backend.pump();
    a.backend.pump();
    EXPECT_TRUE(a.rest->sent().empty());

    if (c.authenticated) a.shell.ingest(testing::authenticated());
    a.connected = c.connected;
    a.backend.pump();
    const auto calls = a.tool_calls();
    ASSERT_EQ(calls.size(), 3u);  // both, in order, then the warm-up
    EXPECT_EQ(tool_of(calls[0].request), kDataCall);
    EXPECT_EQ(tool_of(calls[1].request), "Keld:dataview:availableRoles");
    EXPECT_EQ(tool_of(calls[2].request), "Keld:dataview:availableTypes");
    EXPECT_EQ(a.shell.routes_in_flight(), a.rest->sent().size()) << "every submission is routed";
    a.rest->answer(calls[0].id, tool_text(tree_reply("n", {{"x", 1}})));
    a.backend.pump();
    const auto results = a.backend.take_data_replies();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].request, id);
  }
}

}  // namespace
}  // namespace tavrin_dashboard

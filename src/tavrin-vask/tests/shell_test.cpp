// The data-store shell and machine together over hand-answered ports:
// readiness and held requests, jobs and forgetting, the retired outbox, the
// drop confirmation, the data channels and notify.
#include "tavrin-vask/shell.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "envelope.hpp"
#include "json/json.hpp"
#include "machine-shell/testing/fakes.hpp"

namespace tavrin_vask {
namespace {

using machine_shell::testing::FakeRest;
using machine_shell::testing::FakeSession;
using machine_shell::testing::LogCapture;
using machine_shell::testing::ManualPool;
using testing::envelope;

constexpr std::int64_t kNow = 1700000000000;

machine_shell::SessionItem authenticated() { return auth::event::Authenticated{"me@x", "1"}; }

machine_shell::SessionItem frame(std::string type, std::string text) {
  auth::session::ServerMessage m;
  m.type_id = std::move(type);
  m.text = std::move(text);
  return auth::event::Message{std::move(m)};
}

struct Fixture {
  std::shared_ptr<FakeRest> rest = std::make_shared<FakeRest>();
  std::shared_ptr<ManualPool> pool = std::make_shared<ManualPool>();
  std::shared_ptr<FakeSession> session = std::make_shared<FakeSession>();
  // The shell's clock, which a test may move (a retry's time).
  std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(kNow);
  std::shared_ptr<VaskShell> shell = VaskShell::create(rest, session, pool, [now = now] {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(now->load()));
  });

  void pump() {
    shell->schedule_pump();
    pool->run_all();
  }
  void ready() {
    shell->ingest(authenticated());
    pump();
    shell->take_replies();
  }
  // Answers the n-th sent request (from 0) with a tool payload.
  void answer(std::size_t n, std::string_view payload) {
    rest->answer(rest->sent().at(n).id, auth::outcome::Reply{200, envelope(payload)});
    pool->run_all();
  }
};

template <class T>
const T* as(const StoreReply& r) {
  return std::get_if<T>(&r);
}

TEST(VaskShell, LinkStateHeldRequestsAndIds) {
  Fixture f;
  EXPECT_EQ(f.shell->catalogue(), 1u);
  agentdata::QueryPayload q{"s", "select 1", {}, 0, 10};
  EXPECT_EQ(f.shell->query(q), 2u);
  f.shell->pump_if_needed();
  f.pool->run_all();
  auto replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(as<agentdata::reply::Link>(replies[0])->state, LinkState::Connecting);
  EXPECT_TRUE(f.rest->sent().empty());  // held until Ready
  EXPECT_FALSE(f.shell->has_pending());
  f.shell->ingest(authenticated());
  f.pump();
  replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(as<agentdata::reply::Link>(replies[0])->state, LinkState::Up);
  ASSERT_EQ(f.rest->sent().size(), 2u);
  EXPECT_TRUE(f.rest->sent()[0].with_finish);
  EXPECT_TRUE(f.shell->has_pending());
  EXPECT_FALSE(f.shell->next_due());
  f.answer(1, R"({"columns":[{"name":"a"}],"rows":[[1]],"more":false})");
  f.answer(0, R"({"schemas":[]})");
  replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(as<agentdata::reply::Page>(replies[0])->request, 2u);
  EXPECT_EQ(as<agentdata::reply::Catalogue>(replies[1])->request, 1u);
  EXPECT_FALSE(f.shell->has_pending());
  // Two Disconnected in a row: one Link(Lost).
  f.shell->ingest(auth::event::Disconnected{});
  f.shell->ingest(auth::event::Disconnected{});
  f.pump();
  replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(as<agentdata::reply::Link>(replies[0])->state, LinkState::Lost);
}

TEST(VaskShell, ReadyInTheFirstPumpSkipsConnecting) {
  Fixture f;
  f.shell->ingest(authenticated());
  f.shell->pump_if_needed();
  f.pool->run_all();
  auto replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(as<agentdata::reply::Link>(replies[0])->state, LinkState::Up);
}

TEST(VaskShell, ForgetRetiresRepliesAndDropsWork) {
  Fixture f;
  f.ready();
  const RequestId q = f.shell->query({"s", "q", {}, 0, 10});
  f.pump();
  f.answer(0, R"({"rows":[]})");
  // The page waits in the outbox: forgetting moves it to the retired outbox.
  f.shell->forget(q);
  EXPECT_TRUE(f.shell->take_replies().empty());
  auto retired = f.shell->take_retired();
  ASSERT_EQ(retired.size(), 1u);
  EXPECT_EQ(agentdata::reply_request(retired[0]), q);

  // Held and queued work of a forgotten id is never sent.
  f.shell->ingest(auth::event::Disconnected{});
  f.pump();
  f.shell->take_replies();
  const RequestId held = f.shell->describe("s");
  EXPECT_EQ(f.shell->forget(held), held);
  f.shell->ingest(authenticated());
  f.pump();
  EXPECT_EQ(f.rest->sent().size(), 1u);

  // A reply landing after the forget finds no job (job 1 was the describe,
  // dispatched and forgotten in one pump, never sent).
  LogCapture log;
  const RequestId e = f.shell->explain({"s", "q", {}, 0, 0});
  f.pump();
  f.shell->forget(e);
  f.pump();
  f.answer(1, R"({"plan":"scan"})");
  EXPECT_EQ(log.matching("[tavrin-vask] reply #2 for a cancelled or unknown job; dropped").size(), 1u);
  EXPECT_EQ(f.shell->take_replies().size(), 1u);  // only Link(Up) from the re-ready
}

// A forget that lands while a pump is publishing (here: from inside the
// pump's first notify) still keeps the reply from the slot.
TEST(VaskShell, ForgetDuringPublishRetiresTheLateReply) {
  Fixture f;
  f.ready();
  const RequestId q = f.shell->query({"s", "q", {}, 0, 10});
  f.pump();
  // The same pump brings a refused subscribe (a notice, published first)
  // and the page.
  f.shell->ingest(frame("NewSubscriptionResponseDTO", R"({"correlationId":"subscribe-data/x-1","responseType":"No"})"));
  f.rest->answer(f.rest->sent()[0].id, auth::outcome::Reply{200, envelope(R"({"rows":[]})")});
  f.pool->on_notify = [&] {
    f.pool->on_notify = nullptr;
    f.shell->forget(q);
  };
  f.pool->run_all();
  EXPECT_TRUE(f.shell->take_replies().empty());
  EXPECT_EQ(f.shell->take_retired().size(), 1u);
  const auto notices = f.shell->take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<vask_notice::SubscribeRefused>(notices[0]));
}

TEST(VaskShell, DropAsksTheSlotAndNeverResendsByItself) {
  Fixture f;
  f.ready();
  LogCapture log;
  const RequestId d = f.shell->drop_schema("sales");
  f.pump();
  f.answer(0, R"({"needsConfirm":{"estimate":12,"token":"tok-1","dropping":{"tables":2}}})");
  EXPECT_EQ(f.rest->sent().size(), 1u);  // no resend
  auto notices = f.shell->take_notices();
  ASSERT_EQ(notices.size(), 1u);
  const auto& ask = std::get<vask_notice::DropConfirm>(notices[0]);
  EXPECT_EQ(ask.id, d);
  EXPECT_EQ(ask.estimate, 12u);
  EXPECT_EQ(ask.token, "tok-1");
  for (const auto& l : log.lines()) EXPECT_EQ(l.message.find("tok-1"), std::string::npos) << l.message;

  // The user confirmed: the slot drops again with the token.
  const RequestId d2 = f.shell->drop_schema("sales", ask.token);
  f.pump();
  EXPECT_NE(f.rest->sent()[1].request.body->find(R"("confirmToken":"tok-1")"), std::string::npos);
  f.answer(1, R"({"needsConfirm":{"estimate":12,"token":"tok-2"}})");
  notices = f.shell->take_notices();
  ASSERT_EQ(notices.size(), 1u);
  const auto& failed = std::get<vask_notice::DropFailed>(notices[0]);
  EXPECT_EQ(failed.id, d2);
  EXPECT_EQ(failed.message,
            "the server asked to confirm again (the confirm token expired) -- nothing was dropped; drop the schema again");

  struct Case {
    std::string payload;
    bool dropped;
    std::string message;
  };
  const Case cases[] = {
      {R"({"dropped":true,"export":{"fileUrl":"u","auditRows":3}})", true, ""},
      {R"({"error":{"kind":"PERMISSION_DENIED","message":"owners only"}})", false, "owners only"},
      {R"({})", false, "unreadable execute reply: neither affected nor needsConfirm in {}"},
  };
  std::size_t n = 2;
  for (const Case& c : cases) {
    f.shell->drop_schema("s");
    f.pump();
    f.answer(n++, c.payload);
    notices = f.shell->take_notices();
    ASSERT_EQ(notices.size(), 1u) << c.payload;
    if (c.dropped) {
      EXPECT_EQ(std::get<vask_notice::Dropped>(notices[0]).outcome, (DropOutcome{"s", "", "u", 3}));
    } else {
      EXPECT_EQ(std::get<vask_notice::DropFailed>(notices[0]).message, c.message);
    }
  }
}

// A catalogue answer that does not read (cut here) or a time-out is asked
// for again with backoff under the same request id; the answer that reads
// goes out, and a refusal is answered at once.
TEST(VaskShell, AFailedCatalogueIsAskedForAgainUnderItsId) {
  Fixture f;
  const auto& [rest, pool, now, shell] = std::tie(f.rest, f.pool, f.now, f.shell);
  shell->ingest(authenticated());
  const RequestId id = shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  shell->take_replies();
  ASSERT_EQ(rest->sent().size(), 1u);
  const std::string good = envelope(R"({"schemas":[{"schema":"sales"}]})");
  rest->answer(rest->sent()[0].id, auth::outcome::Reply{200, good.substr(0, good.size() / 2)});
  pool->run_all();
  EXPECT_TRUE(shell->take_replies().empty());  // not answered yet
  ASSERT_TRUE(shell->next_due());
  const std::int64_t due = *shell->next_due();
  EXPECT_GE(due, kNow + 750);
  EXPECT_LE(due, kNow + 1000);
  now->store(due);
  shell->schedule_pump();
  pool->run_all();
  ASSERT_EQ(rest->sent().size(), 2u);
  rest->answer(rest->sent()[1].id, auth::outcome::Reply{200, good});
  pool->run_all();
  auto replies = shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  const auto* cat = as<agentdata::reply::Catalogue>(replies[0]);
  ASSERT_NE(cat, nullptr);
  EXPECT_EQ(cat->request, id);
  EXPECT_EQ(cat->catalogue.schemas.at(0).name, "sales");
  EXPECT_FALSE(shell->next_due());
  // Failing at every try: never answered, asked again after delays that
  // double up to the machines' cap (each less at most a quarter), and the
  // slot told once that it retries; the answer that reads at last goes out
  // under the request's id.
  (void)shell->take_notices();  // the first catalogue's retry, told and ended
  const RequestId lost = shell->catalogue();
  std::vector<bool> told;
  for (std::uint32_t attempt = 1; attempt <= 8; ++attempt) {
    shell->schedule_pump();
    pool->run_all();
    rest->answer(rest->sent().back().id, auth::outcome::Failed{"timed out after 30003 milliseconds"});
    pool->run_all();
    EXPECT_TRUE(shell->take_replies().empty()) << attempt;
    for (const VaskNotice& n : shell->take_notices())
      if (const auto* r = std::get_if<vask_notice::CatalogueRetry>(&n)) told.push_back(r->retrying);
    ASSERT_TRUE(shell->next_due()) << attempt;
    const std::int64_t wait = *shell->next_due() - now->load();
    const std::int64_t full = machine_shell::Retry::base_delay(machine_shell::kFetchRetry, attempt);
    EXPECT_GE(wait, full - full / 4) << attempt;
    EXPECT_LE(wait, full) << attempt;
    if (attempt == 8) {
      EXPECT_EQ(full, machine_shell::kFetchRetry.cap_ms);
    }
    now->store(*shell->next_due());
  }
  EXPECT_EQ(told, std::vector<bool>{true});
  shell->schedule_pump();
  pool->run_all();
  rest->answer(rest->sent().back().id, auth::outcome::Reply{200, good});
  pool->run_all();
  replies = shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_NE(as<agentdata::reply::Catalogue>(replies[0]), nullptr);
  EXPECT_EQ(as<agentdata::reply::Catalogue>(replies[0])->request, lost);
  EXPECT_EQ(rest->sent().size(), 2u + 8u + 1u);
  EXPECT_FALSE(shell->next_due());
  ASSERT_EQ(shell->take_notices().size(), 1u);  // retrying no longer
  // A refusal is answered at once.
  const RequestId refused = shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  rest->answer(rest->sent().back().id,
               auth::outcome::Reply{200, envelope(R"({"error":{"kind":"PERMISSION_DENIED","message":"no"}})")});
  pool->run_all();
  replies = shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_NE(as<agentdata::reply::Failed>(replies[0]), nullptr);
  EXPECT_EQ(as<agentdata::reply::Failed>(replies[0])->request, refused);
  EXPECT_FALSE(shell->next_due());
  // A reconnect asks for a waiting catalogue at once.
  shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  rest->answer(rest->sent().back().id, auth::outcome::Failed{"connection reset"});
  pool->run_all();
  ASSERT_TRUE(shell->next_due());
  const std::size_t before = rest->sent().size();
  shell->ingest(auth::event::Disconnected{});
  shell->ingest(authenticated());
  shell->schedule_pump();
  pool->run_all();
  EXPECT_EQ(rest->sent().size(), before + 1);
  EXPECT_FALSE(shell->next_due());
}

// A catalogue waiting for its retry that the slot withdraws and asks for
// again (the Data section opened) is sent at once, not at the retry's
// time; the slot hears no end of the retrying between, and the withdrawn
// id is never answered. Withdrawn with no new request, the retrying ends.
TEST(VaskShell, ACatalogueAskedAgainWhileItWaitsGoesAtOnce) {
  Fixture f;
  const auto& [rest, pool, now, shell] = std::tie(f.rest, f.pool, f.now, f.shell);
  shell->ingest(authenticated());
  auto retrying = [&] {
    std::vector<bool> out;
    for (const VaskNotice& n : shell->take_notices())
      if (const auto* r = std::get_if<vask_notice::CatalogueRetry>(&n)) out.push_back(r->retrying);
    return out;
  };
  auto fail_last = [&] {
    rest->answer(rest->sent().back().id, auth::outcome::Failed{"connection reset"});
    pool->run_all();
  };
  const RequestId first = shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  (void)shell->take_replies();  // the link's
  fail_last();
  shell->schedule_pump();  // a pump without a due try sends nothing
  pool->run_all();
  EXPECT_EQ(rest->sent().size(), 1u);
  EXPECT_EQ(retrying(), std::vector<bool>{true});
  ASSERT_TRUE(shell->next_due());
  const std::int64_t due = *shell->next_due();
  // Withdrawn and asked again in one go, as the adapter's refresh does.
  shell->forget(first);
  const RequestId second = shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  ASSERT_EQ(rest->sent().size(), 2u);
  EXPECT_LT(now->load(), due);
  EXPECT_TRUE(retrying().empty());
  const std::string good = envelope(R"({"schemas":[{"schema":"sales"}]})");
  rest->answer(rest->sent().back().id, auth::outcome::Reply{200, good});
  pool->run_all();
  std::vector<agentdata::ServiceReply> replies = shell->take_replies();
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_NE(as<agentdata::reply::Catalogue>(replies[0]), nullptr);
  EXPECT_EQ(as<agentdata::reply::Catalogue>(replies[0])->request, second);
  EXPECT_EQ(retrying(), std::vector<bool>{false});
  now->store(due);
  shell->schedule_pump();
  pool->run_all();
  EXPECT_EQ(rest->sent().size(), 2u);  // the withdrawn id is not asked again
  EXPECT_TRUE(shell->take_replies().empty());
  // Failing again, then withdrawn alone: no longer retrying, nothing due.
  const RequestId third = shell->catalogue();
  shell->schedule_pump();
  pool->run_all();
  fail_last();
  EXPECT_EQ(retrying(), std::vector<bool>{true});
  shell->forget(third);
  shell->schedule_pump();
  pool->run_all();
  EXPECT_EQ(retrying(), std::vector<bool>{false});
  EXPECT_FALSE(shell->next_due());
}

// The retried catalogue's warning says how the answer failed (status and
// body length, or the transport's text) and never the service's message.
TEST(VaskShell, AFailedCatalogueWarningNamesTheFailureNeverTheBody) {
  const std::string body = R"({"message":"no access for bo@x, salary 120000"})";
  struct Case {
    auth::RestOutcome outcome;
    std::string warning;
  };
  const std::vector<Case> cases = {
      {auth::outcome::Reply{500, body},
       "[tavrin-vask] the catalogue failed (HTTP 500, " + std::to_string(body.size()) + " bytes); trying again in "},
      {auth::outcome::Reply{503, body},
       "[tavrin-vask] the catalogue failed (HTTP 503, " + std::to_string(body.size()) + " bytes); trying again in "},
      {auth::outcome::Failed{"connection reset"},
       "[tavrin-vask] the catalogue failed (transport: connection reset); trying again in "},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Fixture f;
    f.shell->ingest(authenticated());
    f.shell->catalogue();
    f.pump();
    ASSERT_FALSE(f.rest->sent().empty());
    f.rest->answer(f.rest->sent().back().id, c.outcome);
    f.pool->run_all();
    EXPECT_TRUE(log.any_contains(c.warning)) << c.warning;
    for (const auto& line : log.lines()) EXPECT_EQ(line.message.find("salary"), std::string::npos) << line.message;
    f.pool->discard();
  }
}

TEST(VaskShell, ChannelsFollowTheCatalogue) {
  Fixture f;
  // A catalogue read before Ready fills the wanted set but sends nothing.
  f.shell->catalogue();
  f.shell->ingest(authenticated());
  f.pump();
  f.shell->take_replies();
  f.answer(0, R"({"schemas":[{"schema":"b"},{"schema":"a"}]})");
  auto frames = f.session->frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NE(frames[0].find("\"subscribe-data/a-1700000000000\""), std::string::npos);
  EXPECT_NE(frames[1].find("\"subscribe-data/b-1700000000000\""), std::string::npos);
  // Resent catalogue: nothing new. A schema that leaves the catalogue leaves both sets.
  f.shell->catalogue();
  f.pump();
  f.answer(1, R"({"schemas":[{"schema":"a"}]})");
  EXPECT_EQ(f.session->frames().size(), 2u);
  auto sets = f.shell->core()->with_machine([](VaskMachine& m) { return std::pair(m.wanted(), m.subscribed()); });
  EXPECT_EQ(sets.first, std::set<std::string>{"a"});
  EXPECT_EQ(sets.second, std::set<std::string>{"a"});
  // Events on the channel; a drop stops following it.
  const std::string ev = R"({"serverOriginatingMessageTypeId":"EventNotificationDTO","channelId":"data/a","event":)";
  f.shell->ingest(frame("EventNotificationDTO", ev + R"({"table":"t"}})"));
  f.shell->ingest(frame("EventNotificationDTO", ev + R"({"op":"drop"}})"));
  f.pump();
  auto replies = f.shell->take_replies();
  ASSERT_EQ(replies.size(), 4u);  // two Catalogues, DataChanged, SchemaDropped
  EXPECT_EQ(as<agentdata::reply::DataChanged>(replies[2])->table, "t");
  EXPECT_EQ(as<agentdata::reply::SchemaDropped>(replies[3])->schema, "a");
  sets = f.shell->core()->with_machine([](VaskMachine& m) { return std::pair(m.wanted(), m.subscribed()); });
  EXPECT_TRUE(sets.first.empty());
  // A refused subscribe becomes a notice; forgetting an id leaves it alone.
  LogCapture log;
  f.shell->ingest(frame("NewSubscriptionResponseDTO", R"({"correlationId":"subscribe-data/a-1","message":"quota"})"));
  f.pump();
  f.shell->forget(1);
  auto notices = f.shell->take_notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(std::get<vask_notice::SubscribeRefused>(notices[0]).reason, "quota");
  EXPECT_EQ(log.matching("the server REFUSED the subscribe to data/a: quota").size(), 1u);
  // A data event without a schema is logged once.
  f.shell->ingest(frame("EventNotificationDTO", R"({"channelId":"data/","event":{}})"));
  f.pump();
  EXPECT_EQ(log.matching("[tavrin-vask] an event on a data channel decoded to nothing; ignored: ").size(), 1u);
}

TEST(VaskShell, NotifyOnlyWhenAnOutboxFills) {
  Fixture f;
  f.pump();
  EXPECT_EQ(f.pool->notifies, 1);  // Link(Connecting) into an empty outbox
  f.pump();
  EXPECT_EQ(f.pool->notifies, 1);  // nothing new
  f.shell->ingest(authenticated());
  f.pump();
  EXPECT_EQ(f.pool->notifies, 1);  // Link(Up) joins a non-empty outbox
  f.shell->take_replies();
  f.shell->ingest(auth::event::Reconnecting{1});
  f.pump();
  EXPECT_EQ(f.pool->notifies, 2);
}

}  // namespace
}  // namespace tavrin_vask

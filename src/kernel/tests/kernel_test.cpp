// The kernel's pump: issue, ingest order, registration and kept frames.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "auth/frames.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "kernel/kernel.hpp"
#include "tavrin/replies.hpp"
#include "tavrin/requests.hpp"

namespace {

using kernel::Break;
using kernel::Kernel;
using kernel::Registered;
using tavrin::Frame;

// A subscribe command as the builders make it (kept for re-sending).
tavrin::Command subscribe(std::string_view channel, std::string correlation_id) {
  tavrin::Command c;
  c.request_type = "NewSubscriptionRequestDTO";
  c.body = tavrin::new_subscription_body(correlation_id, channel, {});
  c.verb = "subscribe_channel";
  c.matcher = tavrin::commands::reply_matcher(tavrin::commands::kSubscribeReply, correlation_id);
  c.timeout_ms = 15000;
  c.retain = true;
  return c;
}

tavrin::Command unsubscribe(std::string_view subscription_id, std::string correlation_id) {
  tavrin::Command c;
  c.request_type = "RemoveSubscriptionRequestDTO";
  c.body = tavrin::remove_subscription_body(correlation_id, subscription_id);
  c.verb = "unsubscribe_channel";
  c.matcher = tavrin::commands::reply_matcher(tavrin::commands::kUnsubscribeReply, correlation_id);
  c.timeout_ms = 30000;
  return c;
}

Frame subscribe_reply(std::string_view correlation_id, std::string_view response, std::string_view subscription_id) {
  return Frame{"NewSubscriptionResponseDTO",
               fmt::format(R"({{"responseType":"{}","subscriptionId":"{}","message":"m","correlationId":"{}"}})",
                           response, subscription_id, correlation_id)};
}

// Registered at 0, with channels c1, c2 and c3 subscribed at 0 (tickets 1
// to 3, correlation ids "subscribe-1" to "subscribe-3").
Kernel registered_with_three_subscriptions() {
  Kernel k;
  k.ingest({Registered{"me", ""}}, 0);
  k.issue(subscribe("c1", "subscribe-1"), 0);
  k.issue(subscribe("c2", "subscribe-2"), 0);
  k.issue(subscribe("c3", "subscribe-3"), 0);
  return k;
}

std::vector<std::string> outbound_types(Kernel& k) {
  std::vector<std::string> out;
  for (const Frame& f : k.take_outbound()) out.push_back(f.type);
  return out;
}

TEST(Kernel, CommandsIssuedBeforeRegistrationAreUnavailable) {
  Kernel k;
  EXPECT_EQ(k.issue(subscribe("c1", "subscribe-1"), 0), 1u);
  EXPECT_TRUE(k.outbound().empty());
  EXPECT_TRUE(k.pending().retained().empty());
  auto outcomes = k.take_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kernel::Unavailable>(outcomes[0].reply));
  EXPECT_EQ(outcomes[0].ticket, 1u);

  k.ingest({Registered{"me@firm", "9.1"}}, 0);
  EXPECT_EQ(k.user(), "me@firm");
  EXPECT_EQ(k.issue(subscribe("c1", "subscribe-2"), 0), 2u);  // the number was used up
  EXPECT_EQ(outbound_types(k), (std::vector<std::string>{"NewSubscriptionRequestDTO"}));
}

TEST(Kernel, EveryFrameGoesToThePendingCommandsAndThenToTheStore) {
  Kernel k;
  k.ingest({Registered{"me", ""}}, 0);
  k.issue(subscribe("c1", "subscribe-1"), 0);
  EXPECT_EQ(outbound_types(k), (std::vector<std::string>{"NewSubscriptionRequestDTO"}));
  auto report = k.ingest({subscribe_reply("subscribe-1", "Reject", "")}, 10);
  // Claimed by the command...
  auto outcomes = k.take_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kernel::ReplyOk>(outcomes[0].reply));
  // ...and routed all the same: the refusal is in the diagnostics.
  ASSERT_EQ(k.store().diagnostics.size(), 1u);
  EXPECT_EQ(k.store().diagnostics.get(0)->message, "channel subscription rejected: m");
  EXPECT_TRUE(report.changed.contains("diagnostics"));
  // A refused subscription is not sent again on the next registration.
  k.ingest({Break{}, Registered{"me", ""}}, 20);
  EXPECT_TRUE(k.take_outbound().empty());
}

TEST(Kernel, RegistrationResendsTheStandingSubscriptionsOnly) {
  Kernel k;
  k.ingest({Registered{"me", ""}}, 0);
  k.issue(subscribe("c1", "subscribe-1"), 0);
  k.issue(subscribe("c2", "subscribe-2"), 0);
  k.issue(subscribe("c1", "subscribe-3"), 0);  // the same channel again replaces the kept frame
  k.ingest({subscribe_reply("subscribe-2", "Accept", "sub-2"), subscribe_reply("subscribe-3", "Accept", "sub-3")}, 5);
  k.take_outbound();
  ASSERT_EQ(k.pending().retained().size(), 2u);

  // The owner leaves c2: its frame is no longer kept, even while offline.
  k.ingest({Break{}}, 6);
  EXPECT_FALSE(k.ready());
  k.issue(unsubscribe("sub-2", "unsub-1"), 6);
  ASSERT_EQ(k.pending().retained().size(), 1u);

  // Registration then a break in one drain: the kept frame is still queued.
  auto report = k.ingest({Registered{"me", ""}, Break{}}, 7);
  EXPECT_TRUE(report.registered);
  EXPECT_TRUE(report.broke);
  auto frames = k.take_outbound();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].body.find("subscribe-3"), std::string::npos);
  EXPECT_NE(frames[0].body.find(R"("channelId":"c1")"), std::string::npos);
}

TEST(Kernel, IngestFlushesOnceAndExpiresAfterTheDrain) {
  Kernel k;
  k.ingest({Registered{"me", ""}}, 0);
  k.issue(subscribe("c1", "subscribe-1"), 1000);
  const std::string body =
      R"({"channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"channelId":"c","verb":"ADD"}})";
  auto report = k.ingest({Frame{"EventNotificationDTO", body}, Frame{"EventNotificationDTO", body}}, 16000);
  EXPECT_EQ(report.changed.names(), (std::vector<std::string_view>{"channel"}));
  EXPECT_EQ(report.changed.flush_number(), 2u);
  auto outcomes = k.take_outcomes();
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kernel::TimedOut>(outcomes[0].reply));
  // A timed-out subscription stays kept: whether it stands is unknown.
  EXPECT_EQ(k.pending().retained().size(), 1u);

  auto empty = k.ingest({}, 17000);
  EXPECT_TRUE(empty.changed.empty());
  EXPECT_EQ(empty.changed.flush_number(), 3u);
}


// An asset, capability or event frame's body is read once where it
// enters, with commands in flight (waiting for replies of another type):
// the pending commands and the subscription bookkeeping pass it by on its
// type, and the store's handler reads it once.
TEST(Kernel, AnAssetOrEventFrameBodyIsReadOnce) {
  Kernel k;
  k.ingest({Registered{"me", ""}}, 0);
  k.issue(subscribe("c1", "subscribe-1"), 0);
  k.issue(subscribe("c2", "subscribe-2"), 0);
  k.ingest({Frame{"tavrin:Asset",
                  R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1,"createdAt":3}]})"}},
           1);  // known before its payload lands
  struct Case {
    const char* name;
    Frame frame;
  };
  const Case cases[] = {
      {"asset", Frame{"tavrin:Asset", R"({"id":5,"type":"DASHBOARD","name":"B","versions":[{"version":1}]})"}},
      {"asset list", Frame{"tavrin:AssetList", R"([{"id":5,"type":"DASHBOARD","name":"B","versions":[{"version":1}]}])"}},
      {"asset payload",
       Frame{"tavrin:AssetPayload",
             R"({"assetId":5,"version":1,"payload":{"payloadType":"DASHBOARD","layout":{"format":1}}})"}},
      {"asset gone", Frame{"tavrin:AssetGone", R"({"id":9})"}},
      {"capability", Frame{"tavrin:CapabilityAsset", R"({"id":7,"type":"SKILL","versions":[]})"}},
      {"event", Frame{"EventNotificationDTO",
                      R"({"channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"channelId":"c","verb":"ADD"}})"}},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = json::reader_passes();
    k.ingest({c.frame}, 2);
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.name;
  }
  // What the one reading gave the store: the payload landed on its asset.
  ASSERT_NE(k.store().dashboard.get(5), nullptr);
  EXPECT_TRUE(k.store().dashboard.get(5)->loaded.has_value());
}

// A frame read where it entered (the session's document, or its owner's
// decoding of an event) is routed from that reading: no pass over its text
// in the kernel, and the store ends as it would from the text. A reply
// still reads its text (its records keep repeated names).
TEST(Kernel, AReadFrameIsRoutedFromItsReading) {
  struct Case {
    const char* name;
    Frame frame;
    bool decode;        // hand the owner's event decoding along
    std::uint64_t passes;  // in the kernel
  };
  const Case cases[] = {
      {"asset", Frame{"tavrin:Asset", R"({"id":5,"type":"DASHBOARD","name":"B","versions":[{"version":1}]})"}, false, 0},
      {"asset list",
       Frame{"tavrin:AssetList", R"([{"id":5,"type":"DASHBOARD","name":"C","versions":[{"version":1}]},{"id":6}])"}, false, 0},
      {"asset payload",
       Frame{"tavrin:AssetPayload",
             R"({"assetId":5,"version":1,"payload":{"payloadType":"DASHBOARD","layout":{"format":1}}})"}, false, 0},
      {"capability", Frame{"tavrin:CapabilityAsset", R"({"id":7,"type":"SKILL","versions":[]})"}, false, 0},
      {"capability gone", Frame{"tavrin:CapabilityGone", R"({"id":7})"}, false, 0},
      {"event", Frame{"EventNotificationDTO",
                      R"({"channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"channelId":"c","verb":"ADD"}})"},
       true, 0},
      {"unknown event", Frame{"EventNotificationDTO", R"({"channelId":"c","event":{"eventTypeId":"Nope"}})"}, true, 0},
      {"event, document only", Frame{"EventNotificationDTO", R"({"channelId":"d","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"f"},"channelId":"d","verb":"ADD"}})"},
       false, 0},
      {"reply", subscribe_reply("nobody", "Reject", ""), false, 1},
  };
  auto fresh = [] {
    Kernel k;
    k.ingest({Registered{"me", ""}}, 0);
    k.ingest({Frame{"tavrin:Asset", R"({"id":5,"type":"DASHBOARD","name":"A","versions":[{"version":1}]})"}}, 1);
    k.ingest({Frame{"tavrin:CapabilityAsset", R"({"id":7,"type":"SKILL","versions":[]})"}}, 1);
    return k;
  };
  for (const Case& c : cases) {
    Kernel by_text = fresh();
    Kernel by_reading = fresh();
    const auto text_report = by_text.ingest({c.frame}, 2);
    kernel::ReadFrame read{c.frame, std::make_shared<const json::Value>(*json::parse(c.frame.body)), std::nullopt};
    if (c.decode) read.event = tavrin::decode_event(c.frame.type, c.frame.body);
    const std::uint64_t before = json::reader_passes();
    const auto read_report = by_reading.ingest({std::move(read)}, 2);
    EXPECT_EQ(json::reader_passes() - before, c.passes) << c.name;
    EXPECT_EQ(read_report.changed.names(), text_report.changed.names()) << c.name;
    EXPECT_EQ(by_reading.store().dashboard.get(5) != nullptr, by_text.store().dashboard.get(5) != nullptr) << c.name;
    if (by_text.store().dashboard.get(5) != nullptr) {
      EXPECT_EQ(*by_reading.store().dashboard.get(5), *by_text.store().dashboard.get(5)) << c.name;
    }
    EXPECT_EQ(by_reading.store().capability_asset.get(7) != nullptr,
              by_text.store().capability_asset.get(7) != nullptr) << c.name;
    std::vector<std::string> text_notes, read_notes;
    by_text.store().diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) { text_notes.push_back(d.message); });
    by_reading.store().diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) { read_notes.push_back(d.message); });
    EXPECT_EQ(read_notes, text_notes) << c.name;
  }
}

// A notification handed in with the session's reading and no decoding of
// its owner's (the agent and hub lanes) is decoded from that reading: no
// pass over its text where the reading answers, and the store ends as from
// the text. Without a reading (none handed on, or the session kept none
// because a member is named twice) it is decoded from the text, once, with
// the same outcome.
TEST(Kernel, ANotificationIsDecodedFromTheSessionsReading) {
  struct Case {
    const char* name;
    std::string envelope;        // the members after the type name
    std::uint64_t passes;        // in the kernel, with the session's reading
    bool kept;                   // the session keeps a reading
    const char* diagnostic;      // the one note left, or none: the event landed
  };
  const Case cases[] = {
      {"input", R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e","timestamp":5},"text":"hi \u00e9"})",
       0, true, nullptr},
      {"channel added",
       R"("channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"f"},"channelId":"d","channelName":"Desk","verb":"ADD"})",
       0, true, nullptr},
      {"unhandled type", R"("channelId":"c","event":{"eventTypeId":"Nope","routingDetails":{"eventId":"e"}})", 0, true,
       "unknown event type 'Nope'; dropped"},
      {"routing refused", R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"sourceId":"x"}})", 0, true,
       "undecodable frame: "},
      {"payload refused",
       R"("channelId":"c","event":{"eventTypeId":"Channel","routingDetails":{"eventId":"e"},"verb":"merge"})", 0, true,
       "undecodable frame: "},
      // Refusals whose texts give a position in the text: read from it.
      {"channel id a number", R"("channelId":5,"event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", 1, true,
       "undecodable frame: "},
      {"no event", R"("channelId":"c")", 1, true, "undecodable frame: "},
      // A name given twice: no reading kept, the text's answer stands (the
  // envelope refuses a repeated name; the payload record takes it).
      {"channel id twice",
       R"("channelId":"a","channelId":"b","event":{"eventTypeId":"LLMStart","routingDetails":{"eventId":"e"}})", 1, false,
       "undecodable frame: bad EventNotificationDTO: duplicate field `channelId` at line 1 column 84"},
      {"payload text twice",
       R"("channelId":"c","event":{"eventTypeId":"Input","routingDetails":{"eventId":"e"},"text":"a","text":"b"})", 1, false,
       nullptr},
  };
  auto fresh = [] {
    Kernel k;
    k.ingest({Registered{"me", ""}}, 0);
    return k;
  };
  auto notes = [](const Kernel& k) {
    std::vector<std::string> out;
    k.store().diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) { out.push_back(d.message); });
    return out;
  };
  auto channels = [](const Kernel& k) {
    std::vector<std::string> out;
    k.store().channel.for_each([&](const std::string& id, const pipeline::ChannelEntry& e) {
      out.push_back(id + "=" + e.channel_name);
    });
    return out;
  };
  for (const Case& c : cases) {
    const std::string text =
        fmt::format(R"({{"serverOriginatingMessageTypeId":"EventNotificationDTO",{}}})", c.envelope);
    auto m = auth::session::decode_server_message(text);
    ASSERT_TRUE(m.has_value()) << c.name;
    EXPECT_EQ(m->document != nullptr, c.kept) << c.name;
    const Frame frame{m->type_id, m->text};

    Kernel by_text = fresh();
    std::uint64_t before = json::reader_passes();
    const auto text_report = by_text.ingest({frame}, 2);
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.name;

    Kernel by_reading = fresh();
    before = json::reader_passes();
    const auto read_report = by_reading.ingest({kernel::ReadFrame{frame, m->document, std::nullopt}}, 2);
    EXPECT_EQ(json::reader_passes() - before, c.passes) << c.name;

    Kernel without = fresh();
    before = json::reader_passes();
    const auto without_report = without.ingest({kernel::ReadFrame{frame, nullptr, std::nullopt}}, 2);
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.name;

    // What the text road left, so that the comparisons below compare something.
    const std::vector<std::string> text_notes = notes(by_text);
    if (c.diagnostic == nullptr) {
      EXPECT_TRUE(text_notes.empty()) << c.name;
      EXPECT_EQ(by_text.store().channel_transcript.size() + by_text.store().channel.size(), 1u) << c.name;
    } else {
      ASSERT_EQ(text_notes.size(), 1u) << c.name;
      EXPECT_TRUE(text_notes[0].starts_with(c.diagnostic)) << c.name << ": " << text_notes[0];
    }
    for (const Kernel* k : {&by_reading, &without}) {
      EXPECT_EQ(notes(*k), text_notes) << c.name;
      EXPECT_EQ(k->store().channel_transcript.entries(), by_text.store().channel_transcript.entries()) << c.name;
      EXPECT_EQ(channels(*k), channels(by_text)) << c.name;
    }
    EXPECT_EQ(read_report.changed.names(), text_report.changed.names()) << c.name;
    EXPECT_EQ(without_report.changed.names(), text_report.changed.names()) << c.name;
  }
}

// A subscribe reply is read once too, with several subscribes in flight
// (each matcher asked, oldest first): the reply ends its own command, binds
// or drops its kept frame, and a refusal leaves its diagnostic.
TEST(Kernel, ASubscribeReplyIsReadOnceWithSubscribesInFlight) {
  struct Case {
    const char* name;
    const char* response;
    std::size_t kept_after;  // of the three kept frames
    std::size_t diagnostics_after;
  };
  const Case cases[] = {
      {"accepted", "Accept", 3, 0},
      {"refused", "Reject", 2, 1},
  };
  for (const Case& c : cases) {
    Kernel k = registered_with_three_subscriptions();
    k.take_outcomes();
    const std::uint64_t before = json::reader_passes();
    k.ingest({subscribe_reply("subscribe-3", c.response, "sub-3")}, 1);
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.name;
    auto outcomes = k.take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u) << c.name;
    EXPECT_EQ(outcomes[0].ticket, 3u) << c.name;
    ASSERT_TRUE(std::holds_alternative<kernel::ReplyOk>(outcomes[0].reply)) << c.name;
    // The owner decodes its reply from the outcome's document, not the text.
    const auto& ok = std::get<kernel::ReplyOk>(outcomes[0].reply);
    const auto decoded = tavrin::commands::decode_subscribe_reply(ok.type_id, ok.body());
    EXPECT_EQ(json::reader_passes() - before, 1u) << c.name;
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(decoded->subscription_id, "sub-3") << c.name;
    EXPECT_EQ(decoded->accepted, c.kept_after == 3) << c.name;
    EXPECT_EQ(k.pending().retained().size(), c.kept_after) << c.name;
    EXPECT_EQ(k.store().diagnostics.size(), c.diagnostics_after) << c.name;
    if (c.kept_after == 3) {
      // Bound: an unsubscribe of that id drops the one kept frame.
      k.issue(unsubscribe("sub-3", "unsub-1"), 2);
      EXPECT_EQ(k.pending().retained().size(), 2u) << c.name;
    } else {
      k.store().diagnostics.for_each([&](std::uint64_t, const pipeline::Diagnostic& d) {
        EXPECT_EQ(d.message, "channel subscription rejected: m") << c.name;
      });
    }
  }
}

}  // namespace

namespace {

using kernel::SubscriptionAnswer;

// Each copy of a kept subscription frame sent waits for the service's
// answer, which the report tells once: the command's own reply, the reply
// to the copy sent again after a registration (no command waits for it any
// more), or its absence by the copy's time-out. A break forgets what the
// connection's copies waited for; the next registration waits again.
TEST(Kernel, EachCopyOfAKeptSubscriptionTellsItsAnswerOnce) {
  using Kind = SubscriptionAnswer::Kind;
  Kernel k = registered_with_three_subscriptions();
  k.take_outbound();
  EXPECT_EQ(k.pending().next_answer_deadline(), 15000);
  // The first copies: accepted, refused (its frame dropped), and c3 not
  // answered: told when its 15 s pass.
  auto report = k.ingest({subscribe_reply("subscribe-1", "Accept", "sub-1"), subscribe_reply("subscribe-2", "Reject", "")}, 5);
  EXPECT_EQ(report.subscriptions, (std::vector<SubscriptionAnswer>{{1, Kind::Accepted}, {2, Kind::Refused}}));
  EXPECT_EQ(k.pending().retained().size(), 2u);
  EXPECT_TRUE(k.ingest({}, 14999).subscriptions.empty());
  EXPECT_EQ(k.ingest({}, 15000).subscriptions, (std::vector<SubscriptionAnswer>{{3, Kind::Unanswered}}));
  EXPECT_EQ(k.pending().next_answer_deadline(), std::nullopt);
  // A second copy of a reply tells nothing more.
  EXPECT_TRUE(k.ingest({subscribe_reply("subscribe-1", "Accept", "sub-1")}, 15001).subscriptions.empty());

  k.take_outcomes();
  // A reconnect: both kept frames go again and wait for their answers.
  k.ingest({Break{}}, 20000);
  report = k.ingest({Registered{"me", ""}}, 21000);
  EXPECT_TRUE(report.subscriptions.empty());
  EXPECT_EQ(k.take_outbound().size(), 2u);
  EXPECT_EQ(k.pending().next_answer_deadline(), 36000);
  report = k.ingest({subscribe_reply("subscribe-3", "Accept", "sub-9")}, 21005);
  EXPECT_EQ(report.subscriptions, (std::vector<SubscriptionAnswer>{{3, Kind::Accepted}}));
  EXPECT_TRUE(k.take_outcomes().empty()) << "c3's command was answered (timed out) long ago";
  // c1's copy is not answered before the connection breaks: nothing is told
  // of it, and its time-out no longer runs.
  report = k.ingest({Break{}}, 22000);
  EXPECT_TRUE(report.subscriptions.empty());
  EXPECT_EQ(k.pending().next_answer_deadline(), std::nullopt);
  EXPECT_TRUE(k.ingest({}, 40000).subscriptions.empty());
  // A registration then a break in one drain waits for nothing.
  k.ingest({Registered{"me", ""}, Break{}}, 41000);
  EXPECT_EQ(k.pending().next_answer_deadline(), std::nullopt);
  // The next registration waits again, and a refusal of the copy is told.
  k.ingest({Registered{"me", ""}}, 42000);
  report = k.ingest({subscribe_reply("subscribe-1", "Reject", "")}, 42001);
  EXPECT_EQ(report.subscriptions, (std::vector<SubscriptionAnswer>{{1, Kind::Refused}}));
  EXPECT_TRUE(k.take_outcomes().empty());
}

}  // namespace

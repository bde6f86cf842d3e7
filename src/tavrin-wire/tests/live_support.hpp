/*
 * Builds the inputs that the live arm's tests feed in, and a shell they can drive by hand. The
 * JSON builders nest: a fire event is one object, a notification wraps it for the socket path, and
 * history tests put the same object in a page. The decoded-frame helper skips parsing and hands
 * over a finished result. With the fixture a test pushes session events, pumps, answers the
 * requests held by the fake REST port and pumps again.
 */
#pragma once
// Test helpers of the live arm: session events, fire events and pages,
// decoded frames, and a shell over fake ports with a fixed clock.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "machine-shell/testing/fakes.hpp"
#include "support.hpp"
#include "tavrin-wire/shell.hpp"

namespace tavrin_wire::test {

inline auth::SessionEvent ready_event(std::string user = "me@x") {
  return auth::event::Authenticated{std::move(user), "1"};
}
inline auth::SessionEvent lost_event() { return auth::event::Disconnected{}; }
inline auth::SessionEvent message(std::string type, std::string body) {
  return auth::event::Message{auth::session::ServerMessage{std::move(type), std::move(body), auth::session::Other{}}};
}
inline auth::SessionEvent notification(std::string body) { return message("EventNotificationDTO", std::move(body)); }

// One "ScheduledMcpComplete" event (the "event" member of a notification) of
// a data-view tool whose result decodes under `scripted_decoder`.
inline std::string fire_event(std::string_view topic, std::string_view id, long long at, bool success = true,
                              std::string_view channel = "Desk") {
  // Doubled braces are literal braces to fmt. The id is used twice, as eventId and inside the
  // result, so id "a" gives "DOC:a". Arguments are pasted in unescaped, so a quote in one would
  // break the JSON.
  return fmt::format(
      R"({{"eventTypeId":"ScheduledMcpComplete","channelId":"{}","routingDetails":{{"eventId":"{}","timestamp":{}}},"result":"DOC:{}","success":{},"properties":{{"topic":"{}"}},"request":{{"serviceName":"Keld:dataview:requestData"}}}})",
      channel, id, at, id, success ? "true" : "false", topic);
}
inline std::string fire_notification(std::string_view topic, std::string_view id, std::string_view channel = "Desk") {
  // The channel goes both on the notification and on the event inside it. The timestamp is fixed,
  // so two notifications of one topic differ only by id.
  return fmt::format(R"({{"channelId":"{}","event":{}}})", channel, fire_event(topic, id, 1789308300000, true, channel));
}

inline DecodedFrame published(std::string_view channel, std::string_view topic, std::string_view id) {
  auto fire = std::make_unique<wire::FeedFire>();
  // The id is set here and again in Published below; both must agree for a test to follow one fire
  // through.
  fire->id = std::string(id);
  fire->document = token_document();
  return {DecodedFrame::Published{{std::string(channel), std::string(topic)}, std::string(id), std::move(fire)}};
}

inline std::string subscribe_reply(std::string_view correlation, std::string_view response, std::string_view id) {
  return fmt::format(R"({{"responseType":"{}","subscriptionId":"{}","message":"m","correlationId":"{}"}})", response,
                     id, correlation);
}

// A schedule listing entry; `status` "OK", "ERROR", ...
inline std::string listing_entry(std::string_view id, std::string_view channel, std::string_view topic,
                                 std::string_view status = "OK", std::string_view info = "",
                                 std::string_view frequency = "PUSH") {
  // `info` is pasted in raw, so a line break must be passed as the JSON escape: "run\\nfailed" in
  // C++ source reads back as two lines.
  return fmt::format(
      R"({{"scheduledCall":{{"scheduleId":"{}","call":{{"serviceName":"Keld:dataview:requestData","parameters":{{}}}},"frequency":"{}","destinationChannelId":"{}","eventProperties":{{"topic":"{}"}}}},"nextTriggerTimestamp":0,"infoStatus":"{}","infoText":"{}"}})",
      id, frequency, channel, topic, status, info);
}

inline auth::RestOutcome ok(std::string body) { return auth::outcome::Reply{200, std::move(body)}; }

// A live shell over fake ports; the clock reads `now` (ms since 1970).
struct LiveFixture {
  std::shared_ptr<machine_shell::testing::FakeSession> session = std::make_shared<machine_shell::testing::FakeSession>();
  std::shared_ptr<machine_shell::testing::FakeRest> rest = std::make_shared<machine_shell::testing::FakeRest>();
  // Shared with the clock lambda below, which holds its own pointer: writing *now moves the
  // shell's clock.
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'000'000);
  // Declared after session, rest and now because members are initialised in declaration order and
  // this one uses all three.
  WireShell shell{session, rest,
                  [n = now] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(*n)); },
                  scripted_decoder};

  void pump() { shell.pump(0); }
  void push(auth::SessionEvent e) { shell.push_event(e); }
  // Sent socket texts containing `part`.
  std::vector<std::string> sent_with(std::string_view part) const {
    std::vector<std::string> out;
    for (const std::string& f : session->frames())
      if (f.find(part) != std::string::npos) out.push_back(f);
    return out;
  }
  // The n-th REST request sent (0-based).
  auth::RestRequest request(std::size_t n) const { return rest->sent().at(n).request; }
};

}  // namespace tavrin_wire::test

#pragma once
// Test helpers: event notification frames, a scripted document decoder and
// a log capture.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/testing/log_capture.hpp"
#include "tavrin-wire/codec.hpp"

namespace tavrin_wire::test {

// An "EventNotificationDTO" body of one "ScheduledMcpComplete" event.
// `properties` and `request` are JSON texts (empty: left out).
inline std::string fire_frame(std::string_view service, std::string_view result_json, bool success,
                              std::string_view properties = R"({"topic":"eu"})", std::string_view channel = "Desk",
                              std::string_view event_id = "fire-1", long long timestamp = 1789308300000) {
  std::string event = fmt::format(
      R"({{"eventTypeId":"ScheduledMcpComplete","routingDetails":{{"eventId":"{}","timestamp":{}}},"result":{},"success":{})",
      event_id, timestamp, result_json, success ? "true" : "false");
  if (!properties.empty()) event += fmt::format(R"(,"properties":{})", properties);
  if (!service.empty()) event += fmt::format(R"(,"request":{{"serviceName":"{}"}})", service);
  event += "}";
  return fmt::format(R"({{"channelId":"{}","event":{}}})", channel, event);
}

// The document the codec only carries: a token pointer that is never read.
inline std::shared_ptr<const wire::FeedDocument> token_document() {
  static const auto owner = std::make_shared<int>(0);
  return std::shared_ptr<const wire::FeedDocument>(owner, reinterpret_cast<const wire::FeedDocument*>(owner.get()));
}

// Decodes a text starting with "DOC:" into a document whose spec is named
// by the rest of the text and whose notes are {"note"}; anything else is no
// data document.
inline std::optional<DecodedDocument> scripted_decoder(std::string_view text) {
  if (!text.starts_with("DOC:")) return std::nullopt;
  DecodedDocument d;
  d.document = token_document();
  d.spec.name = std::string(text.substr(4));
  d.notes = {"note"};
  return d;
}

using LogCapture = base_testing::LogCapture;

}  // namespace tavrin_wire::test

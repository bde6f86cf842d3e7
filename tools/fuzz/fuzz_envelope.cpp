// libFuzzer target: the notification envelope decoder and history pages.
//
// The input is read as a notification body (then its routing details and the
// payload its event type names), and as a history page whose events are
// replayed as notification bodies. Nothing may crash, hang or recurse
// without bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "tavrin/wire.hpp"

namespace {

void decode(std::string_view body) {
  auto n = tavrin::read_notification(body);
  if (!n) return;
  const json::Value* type = n->event.get("eventTypeId");
  if (const json::Value* routing = n->event.get("routingDetails")) {
    (void)tavrin::from_value_routing(*routing);
  }
  if (type && type->is_string()) {
    if (auto t = tavrin::event_type_from_id(type->as_string())) {
      (void)tavrin::read_event_payload(*t, n->event);
    }
  }
  // Every record reader on the same event, whatever its type.
  (void)tavrin::from_value_session(n->event);
  (void)tavrin::from_value_llm_complete(n->event);
  (void)tavrin::from_value_scheduled(n->event);
  (void)tavrin::from_value_channel(n->event);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  decode(text);
  auto page = tavrin::HeldPage::read(std::string(text));
  if (page) {
    for (std::string_view event : page->events()) {
      decode(R"({"subscriptionId":"history-replay","channelId":"c","event":)" + std::string(event) + "}");
    }
  }
  json::Reader r(text, json::NumberWording::Plain);
  (void)tavrin::McpCall::read(r);
  return 0;
}

/*
 * Reads notification and history page bodies from text, and turns a parsed event into the payload
 * record of its type. Notifications get their event as a parsed value, while pages only collect
 * views of each element's text. Decoding an event takes two steps: the type id is looked up first,
 * and the resulting `EventType` then selects the record reader that consumes the event.
 */
#include "tavrin/envelope.hpp"

#include <array>
#include <utility>

#include "json/record.hpp"
#include "tavrin/field_table.hpp"
#include "tavrin/record_read.hpp"

namespace {

// The events of a page: an array whose elements are kept as raw text. The
// array counts one level; the elements are only skipped, so they may nest
// deeper than a parsed value could.
struct RawEvents {
  using type = std::vector<std::string_view>;
  // Anything but an array is a type error, null included. Errors inside the loop break out instead
  // of returning, so that `leave` balances `enter` on every path past it.
  static json::Failure read(json::Reader& r, type& out) {
    const int c = r.skip_ws();
    if (c < 0) return r.error_next("EOF while parsing a value");
    if (c != '[') return r.invalid_type_here("a sequence");
    if (auto f = r.enter()) return f;
    json::Failure err;
    bool first = true;
    bool has = false;
    for (;;) {
      // Two ways out share this line: an error, or `has` false at the end of the array with `err`
      // empty. The check after the loop tells them apart.
      if ((err = r.next_element(first, has)) || !has) break;
      std::string_view span;
      if ((err = r.raw_value(span))) break;
      out.push_back(span);
    }
    r.leave();
    if (err) return err;
    return r.end_array();
  }
};

}  // namespace

template <>
struct json::Schema<tavrin::NotificationWire> {
  static constexpr std::string_view name = "NotificationWire";
  static constexpr std::array fields{
      json::field<json::kind::Text, &tavrin::NotificationWire::channel_id>("channelId", Presence::Defaulted),
      json::field<json::kind::Any, &tavrin::NotificationWire::event>("event", Presence::Required),
  };
};

// An absent "events" leaves the vector empty, so the body {} is a valid page with no events.
template <>
struct json::Schema<tavrin::PageWire> {
  static constexpr std::string_view name = "PageWire";
  static constexpr std::array fields{
      json::field<RawEvents, &tavrin::PageWire::events>("events", Presence::Defaulted),
  };
};

namespace tavrin {

namespace {

// `finish` refuses whatever follows the record except white space. A page body of "{} x" reads as
// a record first and fails only there.
template <class R>
Read<R> read_body(std::string_view body) {
  json::Reader r(body, kWording);
  auto out = read_record_at<R>(r);
  if (!out) return out;
  if (auto f = r.finish()) return std::unexpected(std::move(*f));
  return out;
}

// The size is spelled out, so an entry too many does not compile, but one too few would leave an
// empty name paired with the first enumerator, `Auth`. Change the count together with the rows.
constexpr std::array<std::pair<std::string_view, EventType>, 16> kEventTypes{{
    {"Auth", EventType::Auth},
    {"Input", EventType::Input},
    {"Agent", EventType::Agent},
    {"Asset", EventType::Asset},
    {"BtNode", EventType::BtNode},
    {"Channel", EventType::Channel},
    {"LLMStart", EventType::LlmStart},
    {"LLMComplete", EventType::LlmComplete},
    {"MCPComplete", EventType::McpComplete},
    {"LLMFragment", EventType::LlmFragment},
    {"FileUploaded", EventType::FileUploaded},
    {"EmailReceived", EventType::EmailReceived},
    {"SessionProcessing", EventType::SessionProcessing},
    {"ConversationState", EventType::ConversationState},
    {"ChannelSubscription", EventType::ChannelSubscription},
    {"ScheduledMcpComplete", EventType::ScheduledMcpComplete},
}};

// Lifts one record type into the variant and passes an error through unchanged, so every case of
// the switch below can return the same type.
template <class R>
Read<EventPayload> payload(Read<R> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return EventPayload(std::move(*r));
}

}  // namespace

// Stops after the record and leaves the rest of the input to the caller's reader, unlike
// `read_notification`, which demands that the body ends there.
Read<NotificationWire> NotificationWire::visit_map_text(json::Reader& r) { return read_record_at<NotificationWire>(r); }

Read<PageWire> PageWire::visit_map_text(json::Reader& r) { return read_record_at<PageWire>(r); }

Read<NotificationWire> read_notification(std::string_view body) { return read_body<NotificationWire>(body); }

Read<PageWire> read_page(std::string_view body) { return read_body<PageWire>(body); }

Read<HeldPage> HeldPage::read(std::string body) {
  // The body must reach its final place before it is parsed, because the page's views point into
  // its bytes. Moving a short string after parsing could leave them dangling, as its characters
  // may be stored inside the string object itself.
  auto held = std::make_unique<const std::string>(std::move(body));
  auto page = read_page(*held);
  if (!page) return std::unexpected(std::move(page.error()));
  return HeldPage(std::move(held), std::move(*page));
}

std::optional<EventType> event_type_from_id(std::string_view id) {
  for (const auto& [name, type] : kEventTypes) {
    if (name == id) return type;
  }
  return std::nullopt;
}

// The switch has no default, so compilers that check enum switches can point out an event type
// added without a case.
Read<EventPayload> read_event_payload(EventType type, json::Value event) {
  switch (type) {
    case EventType::Auth: return payload(from_value_auth(std::move(event)));
    case EventType::Input: return payload(from_value_input(std::move(event)));
    case EventType::Agent: return payload(from_value_session(std::move(event)));
    case EventType::Asset: return payload(from_value_asset_event(std::move(event)));
    case EventType::BtNode: return payload(from_value_bt_node(std::move(event)));
    case EventType::Channel: return payload(from_value_channel(std::move(event)));
    // The event is dropped unread and the variant holds `monostate`, which `post_process` turns
    // into an `LlmStartEvent`.
    case EventType::LlmStart: return EventPayload();
    case EventType::LlmComplete: return payload(from_value_llm_complete(std::move(event)));
    case EventType::McpComplete: return payload(from_value_mcp_complete(std::move(event)));
    case EventType::LlmFragment: return payload(from_value_text(std::move(event)));
    case EventType::FileUploaded: return payload(from_value_file_uploaded(std::move(event)));
    case EventType::EmailReceived: return payload(from_value_email(std::move(event)));
    case EventType::SessionProcessing: return payload(from_value_processing(std::move(event)));
    case EventType::ConversationState: return payload(from_value_state(std::move(event)));
    case EventType::ChannelSubscription: return payload(from_value_channel_subscription(std::move(event)));
    case EventType::ScheduledMcpComplete: return payload(from_value_scheduled(std::move(event)));
  }
  // Reached only when `type` holds a value that is none of the enumerators.
  return EventPayload();
}

}  // namespace tavrin

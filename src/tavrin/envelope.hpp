#pragma once
// The envelope of an event notification, history pages, and the table of
// event types.
//
// An "EventNotificationDTO" frame's body is read straight from text into a
// `NotificationWire`: the channel id and the event, parsed completely into a
// `json::Value` (levels counted: the envelope is the first). A history page
// is read straight from text into a `PageWire` whose events stay raw text:
// each is checked for syntax (without the nesting limit) but neither parsed
// nor copied. Those raw texts VIEW THE PAGE BODY: a `PageWire` must not
// outlive the text it was read from. `HeldPage` keeps the body and the page
// together for callers that hold a page beyond the call that read it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/error.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

struct NotificationWire {
  std::string channel_id;  // "channelId", defaulted (null is a type error)
  json::Value event;       // "event", any JSON, required (null reads as null)

  // Reads the record at the reader's position (leading whitespace allowed).
  // Use a reader with `json::NumberWording::Plain`.
  static Read<NotificationWire> visit_map_text(json::Reader& r);
};

struct PageWire {
  // "events", defaulted: the exact text of each element, from its first to
  // its last character, viewing the text the page was read from.
  std::vector<std::string_view> events;

  static Read<PageWire> visit_map_text(json::Reader& r);
};

// A whole notification body: the record, then only whitespace.
Read<NotificationWire> read_notification(std::string_view body);
// A whole page body; the result views `body`.
Read<PageWire> read_page(std::string_view body);

// A page that owns the body its event texts view. Move-only; the views stay
// valid for the life of the object, across moves.
class HeldPage {
 public:
  static Read<HeldPage> read(std::string body);

  const PageWire& page() const { return page_; }
  const std::vector<std::string_view>& events() const { return page_.events; }
  std::string_view body() const { return *body_; }

 private:
  HeldPage(std::unique_ptr<const std::string> body, PageWire page)
      : body_(std::move(body)), page_(std::move(page)) {}

  std::unique_ptr<const std::string> body_;  // on the heap: its bytes never move
  PageWire page_;
};

// ---- event types -------------------------------------------------------------

// The event types of "eventTypeId", compared exactly and case-sensitively.
enum class EventType : std::uint8_t {
  Auth,
  Input,
  Agent,
  Asset,
  BtNode,
  Channel,
  LlmStart,
  LlmComplete,
  McpComplete,
  LlmFragment,
  FileUploaded,
  EmailReceived,
  SessionProcessing,
  ConversationState,
  ChannelSubscription,
  ScheduledMcpComplete,
};

// The type named by an "eventTypeId", or none for an unrecognised one.
std::optional<EventType> event_type_from_id(std::string_view id);

// The payload record each event type carries; "LLMStart" carries none.
using EventPayload =
    std::variant<std::monostate, AuthWire, InputWire, SessionWire, AssetEventWire, BtNodeWire, ChannelWire,
                 LlmCompleteWire, McpCompleteWire, TextWire, FileUploadedWire, EmailWire, ProcessingWire,
                 StateWire, ChannelSubscriptionWire, ScheduledWire>;

// Reads the payload record of `type` from the whole event object (which it
// consumes). The error is the record reader's, unprefixed.
Read<EventPayload> read_event_payload(EventType type, json::Value event);

}  // namespace tavrin

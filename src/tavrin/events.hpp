#pragma once
// Decoding one inbound "EventNotificationDTO" frame into an `InboundEvent`.
//
// `decode_event` reads the envelope, the event's type and routing details
// and its payload record, and post-processes the payload into the values the
// ingest works with (verbs, states, kinds, the flattened session record).
// It keeps no state and writes nothing; every failure is an outcome with a
// fixed text, never an exception. Any thread.
//
// An `InboundEvent` is what the client store keeps per transcript event (the
// hub renders ten thousand of them per pass), so its layout is kept small:
// the payload variant is sized by its common alternatives (the one large,
// rare record, a session, is boxed) and the fields a render reads come
// first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "tavrin/envelope.hpp"
#include "tavrin/kind_names.hpp"
#include "tavrin/records.hpp"

namespace tavrin {

inline constexpr std::string_view kEventNotification = "EventNotificationDTO";

// One agent session, the "Agent" payload with its session data and basic
// metadata flattened (the value of the store's `session` slot). Without
// "sessionData" only `session_id` is set.
struct SessionEntry {
  std::optional<std::int64_t> session_configuration_asset_id;
  std::optional<std::int64_t> template_asset_id;
  std::optional<std::int64_t> created_at;
  std::optional<std::int64_t> user_id;
  std::optional<std::int64_t> session_configuration_version_id;
  std::optional<std::int64_t> source_agent_version_id;
  std::string session_id;
  std::string name;
  std::string description;
  std::vector<std::pair<std::string, std::string>> parameters;
  std::vector<SubscriptionWire> input_subscriptions;
  std::vector<SubscriptionWire> output_subscriptions;
  std::optional<std::string> template_uri;
  std::optional<std::string> input_channel_id;
  std::optional<std::string> output_channel_id;
  std::optional<std::string> additional_prompt;
  std::optional<std::string> source_agent_name;
  std::optional<std::vector<std::string>> allowed_tools;
  std::optional<json::Value> flow_control;
  SessionType session_type = SessionType::Other;
  bool paused = false;
  friend bool operator==(const SessionEntry&, const SessionEntry&) = default;
};

// A value kept on the heap, so that a large record that is rarely present
// does not size every variant it is an alternative of. It behaves as the
// value: copies are deep, equality is the values', and a box that was moved
// from reads as a default record (it holds nothing until it is written or
// assigned), so no use of a moved-from event can fault.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: a record converts implicitly
  Boxed(const Boxed& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const T& operator*() const { return p_ ? *p_ : empty(); }
  T& operator*() {
    if (!p_) p_ = std::make_unique<T>();
    return *p_;
  }
  const T* operator->() const { return &**this; }
  T* operator->() { return &**this; }
  friend bool operator==(const Boxed& a, const Boxed& b) { return *a == *b; }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }
  std::unique_ptr<T> p_;
};

// Where a channel subscription delivers.
struct SubscriptionDestination {
  enum class Kind : std::uint8_t { WebSocket, Session };
  Kind kind = Kind::WebSocket;
  std::string destination;
  friend bool operator==(const SubscriptionDestination&, const SubscriptionDestination&) = default;
};

// ---- decoded payloads ---------------------------------------------------------

struct LlmStartEvent {
  friend bool operator==(const LlmStartEvent&, const LlmStartEvent&) = default;
};
struct ProcessingEvent {
  Verb verb = Verb::Add;
  std::optional<std::string> parent_id;
  friend bool operator==(const ProcessingEvent&, const ProcessingEvent&) = default;
};
struct ConversationStateEvent {
  ConversationStatus state = ConversationStatus::Idle;
  friend bool operator==(const ConversationStateEvent&, const ConversationStateEvent&) = default;
};
struct SessionEvent {
  Verb verb = Verb::Add;
  Boxed<SessionEntry> record;  // 568 bytes inline would size every event
  friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};
struct ChannelEvent {
  Verb verb = Verb::Add;
  std::optional<std::int64_t> created_by_user_id;
  std::string channel_id;
  std::string channel_name;
  ChannelType channel_type = ChannelType::Other;
  friend bool operator==(const ChannelEvent&, const ChannelEvent&) = default;
};
struct AssetEvent {
  Verb verb = Verb::Add;
  std::string asset_type;
  std::optional<std::int64_t> id;
  friend bool operator==(const AssetEvent&, const AssetEvent&) = default;
};
struct SubscriptionEvent {
  Verb verb = Verb::Add;
  std::string subscription_id;
  std::string source_channel_id;
  std::optional<SubscriptionDestination> destination;  // none without details or of another type
  friend bool operator==(const SubscriptionEvent&, const SubscriptionEvent&) = default;
};
struct BtNodeEvent {
  std::string path;
  NodeStatus status = NodeStatus::Other;
  friend bool operator==(const BtNodeEvent&, const BtNodeEvent&) = default;
};

// ScheduledWire arrives post-processed: an empty scheduleId or request
// serviceName is absent, and absent properties are an empty object.
using InboundPayload =
    std::variant<InputWire, EmailWire, ScheduledWire, ProcessingEvent, FileUploadedWire, LlmCompleteWire,
                 McpCompleteWire, LlmStartEvent, TextWire, ConversationStateEvent, SessionEvent, ChannelEvent,
                 AuthWire, AssetEvent, SubscriptionEvent, BtNodeEvent>;

// The members are in the order a transcript render reads them: the event's
// id and channel, the payload (its text opens every rendered alternative,
// the variant's index follows its storage), then the time, type and source;
// the routing texts the render hardly reads come last. Equality compares the
// id first, where two different events usually differ.
struct InboundEvent {
  std::string event_id;
  std::string channel_id;  // the envelope's "channelId"
  InboundPayload payload;
  std::int64_t timestamp = 0;
  EventType type = EventType::Input;
  SourcePrincipal source;
  std::string target_id;
  std::string topic;
  std::string trace_id;
  friend bool operator==(const InboundEvent&, const InboundEvent&) = default;
};

struct Decoded {
  InboundEvent event;
};
// Not an event notification, or an event type of no known kind.
struct Unhandled {
  std::string name;
};
struct Malformed {
  std::string message;
};
using DecodeOutcome = std::variant<Decoded, Unhandled, Malformed>;

DecodeOutcome decode_event(std::string_view type, std::string_view body);
// The same outcome from the session's reading of `body`
// (`auth::session::ServerMessage::document`: `json::parse` of it, kept only
// when no object in it names a member twice), without another pass over the
// text; null reads the text. An envelope the reading cannot answer for (no
// "event", a "channelId" that is not a string: refusals whose texts give a
// position in the text) is read from the text, so every outcome is the
// text's.
DecodeOutcome decode_event(std::string_view type, std::string_view body, const json::Value* reading);

}  // namespace tavrin

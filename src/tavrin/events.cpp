#include "tavrin/events.hpp"

#include <fmt/format.h>

namespace tavrin {

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The payload's post-processing; an error is the text that follows
// "{event type}: ".
using Post = std::expected<InboundPayload, std::string>;

std::expected<Verb, std::string> verb_of(std::string_view text) {
  if (auto v = parse_kind_name(text)) return *v;
  return std::unexpected(fmt::format("unknown verb '{}'", text));
}

SessionEntry session_entry(SessionWire&& w) {
  SessionEntry e;
  e.session_id = std::move(w.agent_session_id);
  if (!w.session_data) return e;
  SessionDataWire& d = *w.session_data;
  e.session_configuration_asset_id = d.session_configuration_asset_id;
  e.template_asset_id = d.template_asset_id;
  e.created_at = d.created_at;
  e.user_id = d.user_id;
  e.template_uri = std::move(d.template_uri);
  e.input_channel_id = std::move(d.input_channel_id);
  e.output_channel_id = std::move(d.output_channel_id);
  e.paused = parse_running_state(d.running_state.value_or(std::string()));
  if (d.session_basic_metadata) {
    BasicMetadataWire& m = *d.session_basic_metadata;
    e.session_configuration_version_id = m.session_configuration_version_id;
    e.source_agent_version_id = m.source_agent_version_id;
    e.name = std::move(m.name);
    e.description = std::move(m.description);
    e.parameters = std::move(m.parameters);
    e.input_subscriptions = std::move(m.input_subscriptions);
    e.output_subscriptions = std::move(m.output_subscriptions);
    e.additional_prompt = std::move(m.additional_prompt);
    e.source_agent_name = std::move(m.source_agent_name);
    if (m.mcp_tool_config) e.allowed_tools = std::move(m.mcp_tool_config->allowed_tools);
    e.flow_control = std::move(m.flow_control);
    e.session_type = parse_session_type(m.session_type.value_or(std::string()));
  }
  return e;
}

Post post_process(EventPayload&& raw) {
  return std::visit(
      [](auto&& p) -> Post {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return LlmStartEvent{};
        } else if constexpr (std::is_same_v<T, ScheduledWire>) {
          ScheduledWire s = std::move(p);
          if (s.schedule_id && s.schedule_id->empty()) s.schedule_id.reset();
          if (s.request && s.request->service_name && s.request->service_name->empty()) {
            s.request->service_name.reset();
          }
          if (!s.properties || s.properties->is_null()) s.properties = json::Value(json::Object{});
          return s;
        } else if constexpr (std::is_same_v<T, ProcessingWire>) {
          auto verb = verb_of(p.verb);
          if (!verb) return std::unexpected(std::move(verb.error()));
          return ProcessingEvent{*verb, std::move(p.parent_id)};
        } else if constexpr (std::is_same_v<T, StateWire>) {
          auto state = parse_conversation_state(p.state);
          if (!state) return std::unexpected(fmt::format("unknown state '{}'", p.state));
          return ConversationStateEvent{*state};
        } else if constexpr (std::is_same_v<T, SessionWire>) {
          auto verb = verb_of(p.verb);
          if (!verb) return std::unexpected(std::move(verb.error()));
          return SessionEvent{*verb, session_entry(std::move(p))};
        } else if constexpr (std::is_same_v<T, ChannelWire>) {
          auto verb = verb_of(p.verb);
          if (!verb) return std::unexpected(std::move(verb.error()));
          return ChannelEvent{*verb, p.created_by_user_id, std::move(p.channel_id), std::move(p.channel_name),
                              parse_channel_type(p.channel_type)};
        } else if constexpr (std::is_same_v<T, AssetEventWire>) {
          auto verb = verb_of(p.verb);
          if (!verb) return std::unexpected(std::move(verb.error()));
          return AssetEvent{*verb, std::move(p.asset_type), p.id};
        } else if constexpr (std::is_same_v<T, ChannelSubscriptionWire>) {
          auto verb = verb_of(p.verb);
          if (!verb) return std::unexpected(std::move(verb.error()));
          SubscriptionEvent e{*verb, std::move(p.subscription_id), {}, std::nullopt};
          if (p.channel_subscription_details) {
            SubscriptionDetailsWire& d = *p.channel_subscription_details;
            e.source_channel_id = std::move(d.source_channel_id);
            const std::string kind = upper_ascii(d.destination_type);
            if (kind == "WEBSOCKET") {
              e.destination = SubscriptionDestination{SubscriptionDestination::Kind::WebSocket,
                                                      std::move(d.destination)};
            } else if (kind == "SESSION") {
              e.destination = SubscriptionDestination{SubscriptionDestination::Kind::Session,
                                                      std::move(d.destination)};
            }
          }
          return e;
        } else if constexpr (std::is_same_v<T, BtNodeWire>) {
          return BtNodeEvent{std::move(p.path), parse_node_status(p.status.value_or(std::string()))};
        } else {
          return InboundPayload(std::move(p));
        }
      },
      std::move(raw));
}

// The envelope from the session's reading, when the reading gives what the
// text would: an object whose "channelId" is absent or a string and whose
// "event" is present (a copy: the reading is shared). Anything else is an
// envelope the text refuses, with a position only the text can give.
std::optional<NotificationWire> envelope_of(const json::Value& reading) {
  const json::Value* event = reading.get("event");
  if (event == nullptr) return std::nullopt;
  NotificationWire note;
  if (const json::Value* channel = reading.get("channelId")) {
    const std::string* text = channel->if_string();
    if (text == nullptr) return std::nullopt;
    note.channel_id = *text;
  }
  note.event = *event;
  return note;
}

// Everything after the envelope, which both roads read alike: the event is
// a document either way.
DecodeOutcome decode_envelope(NotificationWire&& note) {
  json::Object* event = note.event.if_object();
  const json::Value* type_value = event != nullptr ? event->find("eventTypeId") : nullptr;
  if (type_value == nullptr || !type_value->is_string()) return Malformed{"event without eventTypeId"};
  std::string type_id = type_value->as_string();

  // The routing details are taken out of the event: the payload readers pass
  // over every member they do not name, so nothing is lost, and the rest of
  // the object moves into the payload reader without a copy.
  json::Value routing_value;
  if (json::Value* rd = event->find("routingDetails")) routing_value = std::move(*rd);
  auto routing = from_value_routing(std::move(routing_value));
  if (!routing) return Malformed{fmt::format("{}: bad routingDetails: {}", type_id, routing.error().display())};

  const std::optional<EventType> kind = event_type_from_id(type_id);
  if (!kind) return Unhandled{std::move(type_id)};

  auto raw = read_event_payload(*kind, std::move(note.event));
  if (!raw) return Malformed{fmt::format("{}: {}", type_id, raw.error().display())};
  auto payload = post_process(std::move(*raw));
  if (!payload) return Malformed{fmt::format("{}: {}", type_id, payload.error())};

  InboundEvent e;
  e.type = *kind;
  e.source = parse_source(routing->source_id);
  e.target_id = std::move(routing->target_id);
  e.topic = std::move(routing->topic);
  e.trace_id = std::move(routing->trace_id);
  e.event_id = std::move(routing->event_id);
  e.timestamp = routing->timestamp;
  e.channel_id = std::move(note.channel_id);
  e.payload = std::move(*payload);
  return Decoded{std::move(e)};
}

}  // namespace

DecodeOutcome decode_event(std::string_view type, std::string_view body) {
  if (type != kEventNotification) return Unhandled{std::string(type)};

  auto note = read_notification(body);
  if (!note) return Malformed{fmt::format("bad EventNotificationDTO: {}", note.error().display())};
  return decode_envelope(std::move(*note));
}

DecodeOutcome decode_event(std::string_view type, std::string_view body, const json::Value* reading) {
  if (type != kEventNotification) return Unhandled{std::string(type)};
  if (reading != nullptr) {
    if (auto note = envelope_of(*reading)) return decode_envelope(std::move(*note));
  }
  return decode_event(type, body);
}

}  // namespace tavrin

namespace tavrin {
// The client store keeps one of these per transcript event and the hub walks
// ten thousand per render: a large record added inline to a payload (box it
// instead) would multiply the memory every render and release touches.
static_assert(sizeof(InboundEvent) <= 448, "InboundEvent grew: box the large payload record");
}  // namespace tavrin

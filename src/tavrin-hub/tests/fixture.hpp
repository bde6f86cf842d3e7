/*
 * Each builder fills a fresh row from its arguments and returns it, so a test can write a whole
 * transcript or channel list in one expression. input() gives a payload that event() can wrap.
 * Nothing is shared between calls, and a field with no parameter keeps its type's default until
 * the test sets it.
 */
#pragma once
// Small builders of store rows for the live hub model's tests.
#include <string>
#include <utility>

#include "tavrin-hub/model.hpp"

namespace tavrin_hub::testing {

// The flag alone picks the principal's kind, whatever the source text says, so a row from a
// session or the scheduler has to pass false.
inline TranscriptEvent event(std::string id, std::string channel, tavrin::InboundPayload payload,
                             std::int64_t time = 1000, std::string source = "ann@x.com", bool user = true,
                             std::string target = {}) {
  TranscriptEvent e;
  e.event_id = std::move(id);
  e.channel_id = std::move(channel);
  e.payload = std::move(payload);
  e.timestamp = time;
  e.source = {user ? tavrin::SourcePrincipal::Kind::User : tavrin::SourcePrincipal::Kind::Other, std::move(source)};
  e.target_id = std::move(target);
  return e;
}

inline tavrin::InputWire input(std::string text) {
  tavrin::InputWire w;
  w.text = std::move(text);
  return w;
}

inline SessionRecord session(std::string id, std::string name, std::optional<std::string> in,
                             std::optional<std::string> out = std::nullopt, std::optional<std::int64_t> owner = {}) {
  SessionRecord s;
  s.session_id = std::move(id);
  s.name = std::move(name);
  s.input_channel_id = std::move(in);
  s.output_channel_id = std::move(out);
  s.user_id = owner;
  return s;
}

inline User person(std::string email, std::string display, std::optional<std::uint32_t> id = {},
                   identity_core::PhotoState photo = identity_core::PhotoState::Absent) {
  User u;
  // The email serves twice, as principal and as name, so it is copied here; a move would leave
  // nothing certain for the name.
  u.principal = identity_core::Principal::user(email);
  u.name = email;
  u.display = std::move(display);
  if (id) u.id = identity_core::UserId{*id};
  u.photo = photo;
  return u;
}

inline ChannelView channel(std::string id, std::string name, std::uint8_t kind = 0, std::uint8_t listed = 1) {
  ChannelView v;
  v.channel_id = std::move(id);
  v.channel_name = std::move(name);
  // The number is cast unchecked, so the caller must pass a value the enum has.
  v.kind = static_cast<pipeline::catalogue::ChannelKind>(kind);
  v.listed = listed;
  return v;
}

inline Grant grant(std::string type, std::string resource, std::string id) {
  return Grant{std::move(type), std::move(resource), std::move(id)};
}

}  // namespace tavrin_hub::testing

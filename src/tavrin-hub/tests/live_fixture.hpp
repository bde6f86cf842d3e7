#pragma once
// A live hub over a session that is never connected to a socket: the test
// opens and closes its guard, hands it the hub world's frames as session
// events and reads what the hub sent from the session's outbound queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "auth/frames.hpp"
#include "hub_world.hpp"
#include "json/reader.hpp"
#include "tavrin-hub/live.hpp"

namespace tavrin_hub::testing {

struct Sent {
  std::string type;
  json::Value body;
  std::string text;
};

struct LiveRig {
  std::shared_ptr<auth::SessionShared> session = std::make_shared<auth::SessionShared>(auth::SessionConfig{});
  LiveHub hub{session};
  std::uint64_t now = 1'000'000;
  std::string email = "me@x.com";

  LiveRig() { open_guard(); }
  void open_guard() {
    session->mark_connected();
    session->mark_authenticated();
  }
  void close_guard() { session->mark_disconnected(); }

  static SessionEvent message(const std::string& text) {
    auto m = auth::session::decode_server_message(text);
    EXPECT_TRUE(m) << text;
    return auth::event::Message{m ? std::move(*m) : auth::session::ServerMessage{}};
  }
  static SessionEvent event(std::string_view channel, const std::string& event_json) {
    return message(fake_backend::event_notification(channel, event_json));
  }
  FollowResult step(std::vector<SessionEvent> events = {}, std::vector<kernel::IngestItem> replayed = {}) {
    for (SessionEvent& e : events) hub.offer_session_event(std::move(e));
    FollowResult r = hub.follow(now, std::move(replayed));
    hub.pump();
    return r;
  }
  FollowResult sign_in() { return step({auth::event::Authenticated{email, "v1"}}); }
  // Signed in, with channel "general" known and followed; the sent frames
  // taken.
  LiveRig& signed_in_on_general();
  // Everything sent since the last call.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    while (auto f = session->pop_outbound()) {
      auto v = json::parse(*f);
      EXPECT_TRUE(v && v->is_object()) << *f;
      Sent s;
      if (v) {
        if (const json::Value* t = v->get("clientOriginatingMessageTypeId"); t && t->if_string()) s.type = *t->if_string();
        s.body = std::move(*v);
      }
      s.text = std::move(*f);
      out.push_back(std::move(s));
    }
    return out;
  }
  static std::string member(const Sent& s, std::string_view key) {
    const json::Value* v = s.body.get(key);
    return v && v->if_string() ? *v->if_string() : std::string();
  }
  // The answer frame of a command that was sent: `type` with its
  // correlation id and `members`.
  static SessionEvent reply(std::string_view type, const Sent& request, std::string_view members) {
    std::string m = "\"correlationId\":\"" + member(request, "correlationId") + "\"";
    if (!members.empty()) m += "," + std::string(members);
    return message(fake_backend::server_frame(type, m));
  }
};

inline const fake_backend::HubWorldChannel kGeneral{"ch-general", "general"};
inline const fake_backend::HubWorldChannel kDesk{"ch-desk", "fx desk"};
inline const fake_backend::HubWorldChannel kData{"ch-data", "data/raw"};
inline const fake_backend::HubWorldChannel kSystem{"ch-sys", "/system/audit"};
inline const fake_backend::HubWorldSession kAgent{"sess-1", "ch-in", "ch-out"};

inline LiveRig& LiveRig::signed_in_on_general() {
  step({event("ch-general", fake_backend::HubWorld::channel_event(kGeneral, "ADD", "e1", 1))});
  sign_in();
  sent();
  return *this;
}

}  // namespace tavrin_hub::testing

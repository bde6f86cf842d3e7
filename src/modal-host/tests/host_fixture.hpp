#pragma once
// A modal host built over the test fonts, the seeded mock team feed and a
// small people directory, laid out in a 1600 by 900 window; and a fake
// application (`team_slot::SlotWorld`) whose root windows are real hosts.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access-core/sharing.hpp"
#include "access-pane/share_dialog.hpp"
#include "identity-core/directory.hpp"
#include "modal-host/modal_frame.hpp"
#include "modal-host/modal_host.hpp"
#include "team-slot/feed.hpp"
#include "team-slot/slot.hpp"
#include "text-engine/testing/fonts.hpp"

namespace modal_host::testing {

inline const ui_paint::Rect kWindow{0, 0, 1600, 900};

inline identity_core::Directory people() {
  identity_core::Directory d;
  identity_core::User me;
  me.principal = identity_core::Principal::user("me@tavrin.example");
  me.name = me.display = "Mia Me";
  d.apply(identity_core::directory_event::Me{me});
  d.apply(identity_core::directory_event::Users{{me}});
  return d;
}

// Pumps the feed's model over the mock until it is idle.
inline void settle(team_slot::TeamFeed& feed, std::int64_t now_ms = 1'000'000) {
  for (int i = 0; i < 20 && feed.has_work(); ++i) {
    auto f = feed.borrow();
    f->pump(now_ms);
  }
}

struct Host {
  explicit Host(std::shared_ptr<team_slot::TeamFeed> feed, const identity_core::Directory& directory)
      : host({2026, 8, 5}, test_fonts()),
        hook(host, test_fonts(), nullptr, {}, [this] { return modifier; }) {
    host.with_access(std::move(feed), &directory);
  }
  // One frame of the window: the host's prepare as the viewer calls it.
  void frame() {
    hook.animate(1.f);
    hook.prepare(kWindow, ui_paint::Palette{}, 1.f, test_fonts());
  }
  void click(ui_paint::Rect r) {
    const float x = r.x + r.width / 2, y = r.y + r.height / 2;
    hook.pointer_move(x, y);
    hook.pointer_down(x, y);
    hook.pointer_up(x, y);
  }
  ModalHost host;
  ModalFrameHook hook;
  bool modifier = false;
};

// The application: root windows with real hosts, request lists filled by
// the test, and a record of what reached the mock dashboard store.
struct World final : team_slot::SlotWorld {
  std::vector<ModalHost*> hosts;
  std::vector<std::size_t> repaints;
  std::vector<team_slot::GeneralAccessRequest> channels, dashboards;
  std::vector<std::pair<std::string, std::string>> created;  // (name, key) of the channels the hub knows
  std::vector<std::pair<std::string, bool>> visible;
  const identity_core::Directory* people = nullptr;

  std::size_t root_count() const override { return hosts.size(); }
  team_slot::SlotHost* host(std::size_t i) override { return hosts.at(i); }
  void repaint_root(std::size_t i) override { repaints.push_back(i); }
  bool has_teams_window() const override { return true; }
  void show_team(access_core::TeamId) override {}
  std::vector<team_slot::GeneralAccessRequest> take_channel_requests() override { return std::exchange(channels, {}); }
  std::vector<team_slot::GeneralAccessRequest> take_dashboard_requests() override {
    return std::exchange(dashboards, {});
  }
  std::vector<std::string> channel_keys(std::string_view name) override {
    std::vector<std::string> keys;
    for (const auto& [n, key] : created)
      if (n == name) keys.push_back(key);
    return keys;
  }
  void set_mock_dashboard_visible(std::string_view d, bool org) override { visible.emplace_back(std::string(d), org); }
  std::uint64_t directory_version() const override { return people->revision(); }
  const identity_core::Directory& directory() const override { return *people; }
};

inline team_slot::GeneralAccessRequest dashboard_ask(std::string id, std::string name) {
  return {team_slot::GeneralAccessRequest::Kind::Dashboard, std::move(id), std::move(name), 0};
}
inline team_slot::GeneralAccessRequest channel_ask(std::string name) {
  return {team_slot::GeneralAccessRequest::Kind::Channel, std::nullopt, std::move(name), 0};
}

}  // namespace modal_host::testing

/*
 * Replaces the windows with plain public fields: a test fills them, runs a slot step and reads
 * what the step left. The take_ methods answer through std::exchange, so a value is handed out
 * once and the next call finds nothing. Calls in the other direction are recorded, and some feed a
 * later take_, as push_general_access_change does for take_general_access_changes.
 */
#pragma once
// A fake application and modal host for the team slot's tests.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "team-slot/slot.hpp"

namespace team_slot_test {

using namespace team_slot;

struct FakeHost final : SlotHost {
  std::optional<access_core::TeamId> open_team;
  std::vector<GeneralAccessChange> changes;
  bool open = false;
  bool feed = true;
  std::vector<std::string> picker_titles;
  std::optional<GeneralAccessRequest> picker;  // the request the picker opened for last
  std::optional<std::pair<GeneralAccessRequest, GeneralAccessChoice>> outcome;
  std::vector<access_pane::AccessIntent> intents;
  bool shown = false;
  std::uint64_t interactions = 0;
  int rebuilds = 0;
  bool closed = false;

  std::optional<access_core::TeamId> take_open_team() override { return std::exchange(open_team, std::nullopt); }
  std::vector<GeneralAccessChange> take_general_access_changes() override { return std::exchange(changes, {}); }
  bool any_open() const override { return open; }
  bool has_feed() const override { return feed; }
  void open_picker(std::string_view title, const GeneralAccessRequest& request,
                   const access_pane::AccessAdapter&) override {
    picker_titles.emplace_back(title);
    picker = request;
    // Stays open until the test clears it, which holds the next head request in the slot's queue;
    // take_picker_outcome does not close it.
    open = true;
  }
  std::optional<std::pair<GeneralAccessRequest, GeneralAccessChoice>> take_picker_outcome() override {
    return std::exchange(outcome, std::nullopt);
  }
  std::vector<access_pane::AccessIntent> take_share_intents() override { return std::exchange(intents, {}); }
  void set_open_team(access_core::TeamId t) override { open_team = t; }
  void push_general_access_change(GeneralAccessChange c) override { changes.push_back(std::move(c)); }
  void close_share_dialog() override {
    closed = true;
    // `TeamSlot::refresh` drains the intents a second time to apply this Watch of nothing. `shown`
    // is left as it was, like a dialog still fading, so the same refresh can go on to rebuild.
    intents.push_back(access_pane::intent::Watch{std::nullopt});
  }
  bool share_dialog_shown() const override { return shown; }
  std::uint64_t share_interactions() const override { return interactions; }
  void rebuild_share_dialog(const access_pane::AccessAdapter&, const identity_core::Directory&) override { ++rebuilds; }
};

struct FakeWorld final : SlotWorld {
  // Borrowed pointers, which must stay valid while the slot runs. With no entry root_count is 0,
  // and the slot's pump discards its head request unasked.
  std::vector<FakeHost*> hosts;
  std::vector<std::size_t> repaints;
  bool teams_window = true;
  std::vector<access_core::TeamId> shown_teams;
  std::vector<GeneralAccessRequest> channels, dashboards;
  std::vector<std::pair<std::string, std::int64_t>> created;  // (name, made at), keys "key-{index}"
  std::vector<std::pair<std::string, bool>> visible;
  // Moves independently of `people`; a test raises it to have the directory sent again.
  std::uint64_t version = 1;
  identity_core::Directory people;

  std::size_t root_count() const override { return hosts.size(); }
  SlotHost* host(std::size_t i) override { return hosts.at(i); }
  void repaint_root(std::size_t i) override { repaints.push_back(i); }
  bool has_teams_window() const override { return teams_window; }
  void show_team(access_core::TeamId t) override { shown_teams.push_back(t); }
  std::vector<GeneralAccessRequest> take_channel_requests() override { return std::exchange(channels, {}); }
  std::vector<GeneralAccessRequest> take_dashboard_requests() override { return std::exchange(dashboards, {}); }
  // Every channel the hub lists under that name, whenever it was made.
  std::vector<std::string> channel_keys(std::string_view name) override {
    // The key follows the position in `created`; the time plays no part. With "desk" at index 0
    // already known, appending a second "desk" yields key-1 as the newcomer, while replacing the
    // list would hand out key-0 again.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < created.size(); ++i)
      if (created[i].first == name) out.push_back("key-" + std::to_string(i));
    return out;
  }
  void set_mock_dashboard_visible(std::string_view d, bool org) override { visible.emplace_back(std::string(d), org); }
  std::uint64_t directory_version() const override { return version; }
  const identity_core::Directory& directory() const override { return people; }
};

}  // namespace team_slot_test

#pragma once
// `TeamSlot`: the team slot's per-wake steps on the shared `TeamFeed`, in
// their fixed order: open-team requests and general-access changes from the
// modal hosts, new "Who can see this?" requests, offering the head request
// to the first root window, picker outcomes and their resolution, the people
// directory, the model's pump and the refusal line. It also drains a share
// dialog's intents into the model (`refresh`).
//
// The slot reaches the application through `SlotWorld` and each root
// window's modal host through `SlotHost`, so it is built and tested without
// the windows. Frame thread only; each step borrows the feed for its own
// length. Diagnostics go to standard error as "[access] …" lines, with
// outside text (names, server texts) made log-safe.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access-core/model.hpp"
#include "access-pane/adapter.hpp"
#include "identity-core/directory.hpp"

namespace team_slot {

// The feed (its mock and live back-ends) is named, not defined, here: the
// modal hosts derive from `SlotHost` and every window's record holds one, so
// the live glue would compile wherever the application's record is reached.
// A file that reads the feed includes team-slot/feed.hpp.
class TeamFeed;

// A "Who can see this?" question waiting to be asked.
struct GeneralAccessRequest {
  enum class Kind : std::uint8_t { Channel = 0, Dashboard = 1 };
  Kind kind = Kind::Channel;
  std::optional<std::string> resource_id;  // a new channel's key may not be known yet
  std::string name;
  std::int64_t asked_ms = 0;  // when the slot queued it
  // A channel queued without its key: the keys the hub already knew for
  // channels of that name then. None of them is the new channel, so none
  // may take its grant.
  std::vector<std::string> known_keys;
};

// The picker's answer: 0 "Just me", 1 "A team…" (with its team), 2 "Everyone
// in the organisation".
struct GeneralAccessChoice {
  std::uint8_t option = 0;
  std::optional<access_core::TeamId> team;
};

struct PendingOutcome {
  GeneralAccessRequest request;
  GeneralAccessChoice choice;
  std::int64_t answered_ms = 0;
};

// A general-access change a share dialog made: (resource, level).
using GeneralAccessChange = std::pair<access_core::ResourceRef, std::uint8_t>;

// A root window's modal host, as the slot needs it.
class SlotHost {
 public:
  virtual ~SlotHost() = default;
  virtual std::optional<access_core::TeamId> take_open_team() = 0;
  virtual std::vector<GeneralAccessChange> take_general_access_changes() = 0;
  virtual bool any_open() const = 0;
  virtual bool has_feed() const = 0;
  // Replaces the host's pending picker request and opens the picker with
  // the title and options rebuilt from the model.
  virtual void open_picker(std::string_view title, const GeneralAccessRequest& request,
                           const access_pane::AccessAdapter& model) = 0;
  virtual std::optional<std::pair<GeneralAccessRequest, GeneralAccessChoice>> take_picker_outcome() = 0;

  // ---- the share dialog, for `TeamSlot::refresh`.
  virtual std::vector<access_pane::AccessIntent> take_share_intents() = 0;
  virtual void set_open_team(access_core::TeamId team) = 0;
  virtual void push_general_access_change(GeneralAccessChange change) = 0;
  virtual void close_share_dialog() = 0;
  virtual bool share_dialog_shown() const = 0;  // visible or still fading
  virtual std::uint64_t share_interactions() const = 0;
  virtual void rebuild_share_dialog(const access_pane::AccessAdapter& model, const identity_core::Directory& directory) = 0;
};

// What the slot reads and tells of the application.
class SlotWorld {
 public:
  virtual ~SlotWorld() = default;
  virtual std::size_t root_count() const = 0;
  virtual SlotHost* host(std::size_t root) = 0;  // null: the window has no modal host
  virtual void repaint_root(std::size_t root) = 0;
  // The Teams & people window: whether the application has one, and showing
  // a team there (select it, show the teams list, open or bring forward).
  virtual bool has_teams_window() const = 0;
  virtual void show_team(access_core::TeamId team) = 0;
  // New requests since the last call: the hub's channels, then the
  // dashboard host's dashboards.
  virtual std::vector<GeneralAccessRequest> take_channel_requests() = 0;
  virtual std::vector<GeneralAccessRequest> take_dashboard_requests() = 0;
  // The keys the hub now knows for channels of that name (names are not
  // unique: there may be several, another user's among them).
  virtual std::vector<std::string> channel_keys(std::string_view name) = 0;
  // The mock dashboard store's organisation-visible flag of a dashboard.
  virtual void set_mock_dashboard_visible(std::string_view dashboard, bool organisation) = 0;
  virtual std::uint64_t directory_version() const = 0;
  virtual const identity_core::Directory& directory() const = 0;
};

// An outcome waits at most this long for its channel's key.
inline constexpr std::int64_t kKeyWaitMs = 30000;

class TeamSlot {
 public:
  explicit TeamSlot(std::shared_ptr<TeamFeed> feed) : feed_(std::move(feed)) {}

  // The per-wake pump, steps 1 to 9.
  void pump(SlotWorld& world, std::int64_t now_ms);
  // Drains the share dialog's intents into the model and rebuilds it when
  // the model, the directory or the dialog moved.
  void refresh(SlotHost& host, const identity_core::Directory& directory);
  // Opens the picker for one request when the host allows; answers whether.
  bool open_picker(SlotHost& host, std::string_view title, const GeneralAccessRequest& request);
  // The mock dashboard store's dashboards, so that both mocks agree.
  void sync_dashboards(const std::vector<std::pair<std::string, bool>>& dashboards);

  const std::deque<GeneralAccessRequest>& requests() const { return requests_; }
  const std::vector<PendingOutcome>& outcomes() const { return outcomes_; }
  TeamFeed& feed() { return *feed_; }
  const std::shared_ptr<TeamFeed>& feed_handle() const { return feed_; }

 private:
  struct RebuildMark {
    std::uint64_t revision = 0;
    std::uint64_t directory = 0;
    std::uint64_t interactions = 0;
  };
  // Answers true when the outcome is settled (sent, private or dropped).
  bool resolve(const PendingOutcome& outcome, SlotWorld& world);
  void apply(const access_pane::AccessIntent& intent);

  std::shared_ptr<TeamFeed> feed_;
  std::deque<GeneralAccessRequest> requests_;
  std::vector<PendingOutcome> outcomes_;
  std::vector<std::pair<const SlotHost*, RebuildMark>> marks_;
};

// "#name" for a channel, the name for a dashboard.
std::string request_title(const GeneralAccessRequest& r);

}  // namespace team_slot

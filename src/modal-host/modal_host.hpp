#pragma once
// modal-host: each root window's one modal. A `ModalHost` holds five
// layers, bottom to top: the data view's configure dialog, the window's
// context menu, the settings dialog, the share dialog and the "Who can see
// this?" picker. At most one of them is open at a time: every opener
// refuses while another is open. The window drives the host through its
// frame hook (modal_frame.hpp), which sends each operation to the topmost
// active layer (a dialog stays active while its frame fades out, so a
// closing dialog keeps its pointer until it is gone).
//
// The host also keeps the small outboxes through which its layers hand
// results to the application (the menu's chosen id, the configure dialog's
// outcomes, the picker's answer, the share dialog's open-team request and
// general-access changes), and the handles on the application's one team
// feed and its people directory. It is the team slot's view of the window
// (`team_slot::SlotHost`): the slot opens the picker through it and drains
// the share dialog's intents into the access model.
//
// Owned by its root window on the frame thread, like everything it shows.
// It never talks to a service, never blocks, and never holds the team feed
// beyond one call.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/date.hpp"
#include "dataview/spec.hpp"
#include "modal-host/settings_window.hpp"
#include "team-slot/slot.hpp"
#include "ui-core/menu.hpp"
#include "wire/records.hpp"

namespace access_core {
struct ShareTarget;
}
namespace access_pane {
class ShareDialog;
class GeneralAccessPicker;
struct DialogKey;
using ShareKey = DialogKey;
}  // namespace access_pane
namespace dataview_tab {
class ConfigDialog;
struct DialogOutcome;
namespace dvhost {
struct HostState;
}
}  // namespace dataview_tab
namespace identity_core {
class Directory;
}

namespace modal_host {

// A dialog of another component carried as a layer (the configure dialog).
class HostedDialog {
 public:
  virtual ~HostedDialog() = default;
  virtual bool is_open() const = 0;
  // The fonts changed: shape the texts again.
  virtual void restyle(text_engine::FontSystem& fonts) = 0;
};

// The configure-view dialog's note for a card that follows a feed, and its
// button.
inline constexpr std::string_view kFollowsFeedNote =
    "This card follows a feed: what it computes \xE2\x80\x94 fields, aggregation, filter, limit \xE2\x80\x94 is the "
    "feed's, set in Studio \xE2\x80\xBA Wire. Its presentation is yours.";
inline constexpr std::string_view kFollowsFeedButton = "Open in Studio \xE2\x80\xBA Wire";

// What the host's menu was opened for (one per host, replaced by each
// opening, read when an entry is chosen).
struct MenuContext {
  struct TabMenu {
    std::string instance_id;
    std::uint64_t dashboard = 0;
  };
  struct TabList {
    std::uint64_t dashboard = 0;
    std::string component;
  };
  struct DashboardPick {
    std::string channel;
    std::string topic;
  };
  // The rail's overflow entry: the launcher entries the rail had no room
  // for.
  struct RailEntries {};
  std::variant<TabMenu, TabList, DashboardPick, RailEntries> v;
};

// The answer of a dashboard pick: an open dashboard's id, or none for a new
// dashboard, with the feed it was asked for.
struct DashboardPickAnswer {
  std::optional<std::uint64_t> dashboard;
  std::string channel;
  std::string topic;
};

// A card's "publish as feed" as the configure dialog handed it over.
struct PublishRequest {
  std::uint64_t dashboard = 0;
  std::string instance_id;
  dataview::DataViewSpec spec;
};

// A menu item's id as the host reads it. The numbers are unsigned 64-bit
// decimals with an optional leading "+"; a lone sign, any other character,
// an empty number or a value past 64 bits is no id at all.
struct MenuId {
  enum class Kind : std::uint8_t { Follow, Configure, Component, New, Dashboard, Tab, Rail };
  Kind kind = Kind::Follow;
  std::string component;  // Component: the text after "component:" (may be empty)
  std::uint64_t number = 0;  // Dashboard, Tab, Rail (the rail entry's index)
  friend bool operator==(const MenuId&, const MenuId&) = default;
};
std::optional<MenuId> parse_menu_id(std::string_view id);

// The share dialog's search caret at a wall-clock instant (milliseconds
// since 1970): on while (ms / 530) is even, so it blinks with a 1.06 s
// period; on when the clock cannot be read.
bool caret_on(std::optional<std::int64_t> unix_ms);
// The wall clock in milliseconds since 1970; none before 1970.
std::optional<std::int64_t> wall_clock_ms();

// Which layer takes a key, in the order the host asks them: the menu, the
// settings dialog, the picker, the share dialog, then the configure dialog.
enum class KeyTaker : std::uint8_t { None, Menu, Settings, Picker, Share, Configure };

using TeamFeed = team_slot::TeamFeed;

class ModalHost final : public team_slot::SlotHost {
 public:
  // A host with every layer closed for the given date; it has no configure
  // dialog, share dialog or picker (nothing to shape their texts with), so
  // it never takes an access hand-off. The seed is taken from the wall
  // clock.
  explicit ModalHost(base::CivilDate today);
  // The same with every layer built over the shared fonts, which outlive
  // the host: the configure dialog (with the note it shows for a card that
  // follows a feed), the share dialog and the picker.
  ModalHost(base::CivilDate today, text_engine::FontSystem& fonts);
  ~ModalHost() override;
  ModalHost(const ModalHost&) = delete;
  ModalHost& operator=(const ModalHost&) = delete;

  base::CivilDate today;
  std::unique_ptr<HostedDialog> config_dialog;  // layer 1
  ui_core::Menu menu;                           // layer 2: the tab menu or the dashboard menu
  std::optional<MenuContext> menu_context;
  // The id of the entry the user chose, until the input follow-ups act on
  // it against `menu_context`.
  std::optional<std::string> menu_choice;
  std::optional<DashboardPickAnswer> pick_answer;
  // The rail entry chosen from the rail's overflow menu, until the launcher
  // acts on it as on a click on the entry.
  std::optional<std::uint64_t> rail_choice;
  SettingsWindow settings;  // layer 3
  // The configure dialog's "publish as feed" and "Open in Studio › Wire", in
  // the order asked, until the wire pump takes them.
  std::vector<PublishRequest> publish_requests;
  std::vector<wire::FeedAddress> open_requests;
  // The application's one team feed, without which the host refuses the
  // access hand-offs, and the people directory the share dialog reads. The
  // directory is the application record's, which outlives every use the
  // host makes of it.
  std::shared_ptr<TeamFeed> teams_feed;
  const identity_core::Directory* directory = nullptr;
  std::uint64_t seed = 1;
  // Where the caret's clock is read (the wall clock; tests fix it).
  std::function<std::optional<std::int64_t>()> clock = wall_clock_ms;

  // Replaces both handles (releasing the previous feed); answers the host.
  ModalHost& with_access(std::shared_ptr<TeamFeed> feed, const identity_core::Directory* people);

  // ---- layers
  // Whether any layer is open (1 of the frame hook).
  bool any_open() const override;
  dataview_tab::ConfigDialog* config_view();
  const dataview_tab::ConfigDialog* config_view() const;
  access_pane::ShareDialog* share_dialog() { return share_.get(); }
  const access_pane::ShareDialog* share_dialog() const { return share_.get(); }
  access_pane::GeneralAccessPicker* picker() { return picker_.get(); }
  const access_pane::GeneralAccessPicker* picker() const { return picker_.get(); }
  bool share_open() const;
  bool picker_open() const;
  // Shown or still fading out.
  bool share_visible() const;
  bool picker_visible() const;
  // Restyles every dialog after a font change.
  void restyle_dialogs(text_engine::FontSystem& fonts);

  // ---- the access layers
  // Opens the share dialog on `target` when every layer is closed and the
  // host has its feed; the dialog is then refreshed from the model at once.
  // False (nothing changes; the caller drops the target with its line)
  // otherwise.
  bool open_share(const access_core::ShareTarget& target);
  // After a press or release the share dialog handled, and after its keys:
  // drains its intents into the model and rebuilds it when anything moved.
  void refresh_share();
  // A key for the share dialog: handled, then the refresh. Whether it changed.
  bool share_key(const access_pane::ShareKey& key);
  // Escape while the picker is open: it answers "Just me" as it closes and
  // the answer is posted.
  bool close_picker();
  // The picker's answer, when it holds one, with the pending request.
  void post_picker_outcome();
  // The layer that takes the next key.
  KeyTaker key_taker() const;
  // Whether a field of the layers holds the keys: the configure dialog's,
  // while it is open, else the share dialog's search field.
  bool captures_keys() const;
  // The share caret for this frame (the clock read once); whether it
  // changed while the search field has focus, which needs a repaint.
  bool step_caret();
  bool caret() const { return caret_; }
  float scale() const { return scale_; }
  void set_scale(float s) { scale_ = s; }

  // ---- team_slot::SlotHost
  std::optional<access_core::TeamId> take_open_team() override { return std::exchange(open_team_, std::nullopt); }
  std::vector<team_slot::GeneralAccessChange> take_general_access_changes() override {
    return std::exchange(access_changes_, {});
  }
  bool has_feed() const override;
  void open_picker(std::string_view title, const team_slot::GeneralAccessRequest& request,
                   const access_pane::AccessAdapter& model) override;
  std::optional<std::pair<team_slot::GeneralAccessRequest, team_slot::GeneralAccessChoice>> take_picker_outcome()
      override {
    return std::exchange(picker_outcome_, std::nullopt);
  }
  std::vector<access_pane::AccessIntent> take_share_intents() override;
  void set_open_team(access_core::TeamId team) override { open_team_ = team; }
  void push_general_access_change(team_slot::GeneralAccessChange change) override {
    access_changes_.push_back(std::move(change));
  }
  void close_share_dialog() override;
  bool share_dialog_shown() const override { return share_visible(); }
  std::uint64_t share_interactions() const override;
  void rebuild_share_dialog(const access_pane::AccessAdapter& model, const identity_core::Directory& people) override;

  // What the tests and the application read of the outboxes.
  const std::optional<team_slot::GeneralAccessRequest>& pending_picker_request() const { return picker_request_; }
  const std::optional<std::pair<team_slot::GeneralAccessRequest, team_slot::GeneralAccessChoice>>& picker_outcome()
      const {
    return picker_outcome_;
  }

 private:
  text_engine::FontSystem* fonts_ = nullptr;
  std::unique_ptr<access_pane::ShareDialog> share_;         // layer 4
  std::unique_ptr<access_pane::GeneralAccessPicker> picker_;  // layer 5
  // The team slot's refresh step over the shared feed: it keeps this
  // host's rebuild memo (model revision, directory version, dialog counter).
  std::unique_ptr<team_slot::TeamSlot> refresher_;
  std::optional<team_slot::GeneralAccessRequest> picker_request_;
  std::optional<std::pair<team_slot::GeneralAccessRequest, team_slot::GeneralAccessChoice>> picker_outcome_;
  std::optional<access_core::TeamId> open_team_;
  std::vector<team_slot::GeneralAccessChange> access_changes_;
  bool caret_ = true;
  float scale_ = 1;
};

// After the team slot's pump: when it moved, the root windows to draw again
// (those whose host has a room open that the slot feeds: the picker or the
// share dialog) and whether "live.team.moved" is counted (the Teams & people
// window is shown, or at least one root window was marked). Nothing when
// it did not move. `hosts` has one entry per root window, null for a window
// without a modal host.
struct TeamMovedMarks {
  std::vector<std::size_t> roots;
  bool count = false;
};
TeamMovedMarks team_moved_marks(bool moved, std::span<ModalHost* const> hosts, bool teams_window_visible);

// Unix seconds XOR the nanoseconds of the current second; 1 before 1970.
std::uint64_t modal_seed(std::int64_t unix_seconds, std::uint32_t nanos);

// The menu's look inside the modal host (the frame hook lays the menu out
// and paints it with these, modal_frame.cpp).
inline constexpr float kModalMenuIcon = 16;
inline constexpr float kModalMenuGap = 8;
ui_core::MenuMetrics modal_menu_metrics();

// The host's handler of a configure dialog outcome (a release's or a
// key's): a Submit goes to the data view host's state `dv` (none drops it);
// "publish as feed" (against the dialog's tab) and "Open in Studio › Wire"
// are recorded on `host` for the wire pump (modal_frame.cpp). Declared here
// so that its callers need not include the frame hook; a caller builds the
// outcome, so it has the configure dialog's header already.
void take_dialog_outcome(dataview_tab::DialogOutcome outcome, dataview_tab::dvhost::HostState* dv, ModalHost& host);

namespace settings_window {
// Opens the settings window with the current look, unless any layer of the
// host is open (then false and nothing changes).
bool open(ModalHost& host, std::uint32_t theme, std::uint32_t size, std::uint32_t font, bool reduced_motion);
}  // namespace settings_window

}  // namespace modal_host

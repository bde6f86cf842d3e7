#pragma once
// The settings window and the modal host that carries it in each root
// viewer.
//
// `SettingsWindow` is a floating frame titled "Settings" with four choice
// rows (Theme, Size, Font, Motion), a "People" row with its "Teams &
// people…" button and a "Done" button. Picking a choice only records it as
// the row's pending choice; the input handling takes the pending choices and
// applies them (`apply_theme`, `apply_look`), after which the current
// choices follow. `ModalHost` holds the window's modals, of which at most
// one is open: the configure-view dialog, the settings window, the share
// dialog, the people dialog and the host's popup menu. The dialogs that
// other components build are reached through `HostedDialog`; an absent one
// is never open.
//
// Plain values owned by their viewer on the frame thread; painting changes
// nothing but remembered rectangles and shaped labels.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/date.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace dataview_tab {
class ConfigDialog;
}

namespace identity_core {
class Directory;
}

namespace team_slot {
class TeamFeed;
}

namespace tavrin_client {

inline constexpr float kSettingsWidth = 380;
inline constexpr float kSettingsHeight = 290;

// The rows, in order.
inline constexpr std::size_t kThemeRow = 0, kSizeRow = 1, kFontRow = 2, kMotionRow = 3;

struct ChoiceRow {
  std::string_view title;
  std::vector<std::string_view> choices;
  ui_core::SegmentStrip strip;  // `selected` is the current choice
  std::optional<std::size_t> pending;
  // Shaped by the painter.
  std::optional<ui_core::Label> title_label;
  std::vector<ui_core::Label> choice_labels;

  std::optional<std::size_t> current() const { return strip.selected; }
  void set_current(std::size_t choice);
};

// The geometry of one frame of the settings window.
struct SettingsLayout {
  ui_core::FrameRects frame;
  std::array<ui_paint::Rect, 4> titles{};
  std::array<ui_paint::Rect, 4> strips{};
  ui_paint::Rect people_title;
  ui_paint::Rect teams;
  ui_paint::Rect done;
};

struct SettingsWindow {
  ui_core::FloatingFrame frame;
  std::array<ChoiceRow, 4> rows;
  ui_paint::IconButton teams_button;
  ui_paint::IconButton done_button;
  bool open = false;
  bool teams_requested = false;
  bool restyle = true;  // set at creation and after a font change: labels are shaped again
  std::optional<ui_core::Label> title_label, people_label, teams_label, done_label;
  float teams_width = 76;  // the people button: max(76, its label + 28)

  // A closed window with no current or pending choices.
  static SettingsWindow make();

  SettingsLayout layout(ui_paint::Rect window) const;
  // When the labels must be shaped again: the labels, each item's width
  // (max(64, label + 28)) and the frame's size, max(380, 88 + the widest
  // row or the people button + 16) by 290, which is also its minimum.
  void prepare(text_engine::FontSystem& fonts);
  // Closes the window (the frame fades out).
  void close();

  // Pointer handling in window coordinates; true when something changed
  // that must be drawn again.
  bool pointer_move(ui_paint::Rect window, float x, float y);
  bool pointer_down(ui_paint::Rect window, float x, float y);
  bool pointer_up(ui_paint::Rect window, float x, float y);
  // Advances the frame's fade; true while it runs.
  bool tick(float dt) { return frame.tick(dt); }

  // The pending choice of a row, taken (the row keeps none).
  std::optional<std::size_t> take_pending(std::size_t row);

  void paint(ui_paint::Paint& painter, ui_paint::Rect window, const ui_paint::Palette& palette,
             text_engine::FontSystem& fonts);
};

// A dialog of another component that lives in a modal host.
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
  std::variant<TabMenu, TabList, DashboardPick> v;
};

// The answer of a dashboard pick: an open dashboard's id, or none for a new
// dashboard, with the feed it was asked for.
struct DashboardPickAnswer {
  std::optional<std::uint64_t> dashboard;
  std::string channel;
  std::string topic;
};

// The access panes' team feed (team-slot), shared with the application.
using TeamFeed = team_slot::TeamFeed;

class ModalHost {
 public:
  // A host with every modal closed for the given date; its dialogs are
  // installed by their builders. The seed is taken from the wall clock.
  explicit ModalHost(base::CivilDate today);
  // The same, with the configure-view dialog built for the date and the
  // shared fonts and given the note it shows for a card that follows a feed.
  ModalHost(base::CivilDate today, text_engine::FontSystem& fonts);

  base::CivilDate today;
  std::unique_ptr<HostedDialog> config_dialog;  // configure-view
  SettingsWindow settings;
  std::unique_ptr<HostedDialog> share_dialog;
  std::unique_ptr<HostedDialog> people_dialog;
  ui_core::Menu menu;  // the tab menu or the dashboard menu
  std::optional<MenuContext> menu_context;
  // The id of the entry the user chose, until the input follow-ups act on
  // it against `menu_context`.
  std::optional<std::string> menu_choice;
  std::optional<DashboardPickAnswer> pick_answer;
  // The configure-view dialog's "publish as feed" and "Open in Studio ›
  // Wire", in the order asked, until the wire pump takes them.
  std::vector<PublishRequest> publish_requests;
  std::vector<wire::FeedAddress> open_requests;
  // The two handles the host's builder installs after creation
  // (`with_access`): the application's one team feed, without which the
  // host refuses the access hand-offs, and the people directory that the
  // share and people dialogs read. The directory is the application
  // record's, which outlives every use the host makes of it.
  std::shared_ptr<TeamFeed> teams_feed;
  const identity_core::Directory* directory = nullptr;
  std::uint64_t seed = 1;

  // Replaces both handles (releasing the previous feed); answers the host.
  ModalHost& with_access(std::shared_ptr<TeamFeed> feed, const identity_core::Directory* people);

  // Whether any modal of the host is open.
  bool any_open() const;
  // Restyles every dialog after a font change.
  void restyle_dialogs(text_engine::FontSystem& fonts);
  // The configure-view dialog when this host built it; none otherwise.
  dataview_tab::ConfigDialog* config_view();
};

// Unix seconds XOR the nanoseconds of the current second; 1 before 1970.
std::uint64_t modal_seed(std::int64_t unix_seconds, std::uint32_t nanos);

namespace settings_window {
// Opens the settings window with the current look, unless any modal of the
// host is open (then false and nothing changes).
bool open(ModalHost& host, std::uint32_t theme, std::uint32_t size, std::uint32_t font, bool reduced_motion);
}  // namespace settings_window

}  // namespace tavrin_client

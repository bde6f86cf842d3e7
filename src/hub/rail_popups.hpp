#pragma once
// `RailPopups`: the rail's floating layer. The more button in the rail's
// header (three dots) and its menu ("Add Section", "Add Channel", one
// "Remove '…'" per folder, "Hide channels"), the name dialog that makes a
// section or a channel, the context menu of a rail entry ("Who has
// access…", "Delete Channel" and the host's own items) and the delete
// confirmation. The pane routes every press, release, move, Enter and
// Escape here first; the layer answers with a `RailOverlayAction` the pane
// turns into intents, or says it did not handle the event. At most one of
// the more menu, the name dialog and the context menu is open at a time.
// A plain value of the pane on the frame thread; it keeps no font system.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hub/palette.hpp"
#include "hub/rail.hpp"
#include "hub/rail_paint.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/prompt.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// What the layer answers. `kind` is none when the event was not handled;
// the numbers 0 to 7 are shared with the pane's handling.
struct RailOverlayAction {
  enum Kind : std::uint8_t {
    kHandled = 0,       // nothing to do
    kAddSection = 1,    // text: the name as typed
    kRemoveFolder = 2,  // text: the folder's path
    kHideRail = 3,
    kAddChannel = 4,    // text: the name (the pane trims it)
    kDeleteChannel = 5, // id
    kChannelAccess = 6, // id, text: the channel's name
    kHostItem = 7,      // id, text: the host item's key
  };
  std::optional<Kind> kind;  // none: not handled
  std::string text;
  std::uint64_t id = 0;

  static RailOverlayAction not_handled() { return {}; }
  static RailOverlayAction handled() { return {kHandled, {}, 0}; }
  bool is_handled() const { return kind.has_value(); }
  friend bool operator==(const RailOverlayAction&, const RailOverlayAction&) = default;
};

struct RailMenuAction {
  enum class Kind : std::uint8_t { NewSection, NewChannel, Remove, HideRail };
  Kind kind = Kind::NewSection;
  std::string path;  // Remove
  friend bool operator==(const RailMenuAction&, const RailMenuAction&) = default;
};

// A host's own context-menu item for a conversation.
struct HostMenuItem {
  std::string key;
  std::string label;
  bool enabled = true;
  friend bool operator==(const HostMenuItem&, const HostMenuItem&) = default;
};

// The look values the layer uses.
struct PopupMetrics {
  float text_size = 13, text_line = 18;
  float title_size = 15, title_line = 20;
  float row_height = 26;  // the menus' rows
  friend bool operator==(const PopupMetrics&, const PopupMetrics&) = default;
};

struct RailPopupColours {
  ui_paint::Rgba border, surface, hover, background, text, strong_text, secondary_text, accent, accent_text,
      separator;
  std::array<ui_paint::ButtonColours, 6> buttons{};  // normal rest/hover/press, destructive rest/hover/press
  float corner_radius = 8;
};

class RailPopups {
 public:
  RailPopups(const PopupMetrics& metrics, ui_core::FontSystem& fonts);

  RailOverlayAction pointer_down(float x, float y, ui_paint::Rect more_button, ui_paint::Rect pane, const Rail& rail,
                                 ui_core::FontSystem& fonts);
  RailOverlayAction pointer_up(ui_paint::Rect pane);
  bool pointer_move(float x, float y, bool button_target, ui_paint::Rect more_button, ui_paint::Rect pane);
  RailOverlayAction enter(ui_core::FontSystem& fonts);
  RailOverlayAction escape();

  bool open_context_menu(float x, float y, std::uint64_t id, const std::string& name, bool deletable,
                         std::span<const HostMenuItem> host_items, ui_paint::Rect pane, ui_core::FontSystem& fonts);
  void open_more_menu(std::span<const std::pair<std::string, std::string>> folders, ui_core::FontSystem& fonts);
  void open_name_dialog(bool channel, ui_core::FontSystem& fonts);
  void close_all();

  void prepare(ui_core::FontSystem& fonts, const HubPalette& palette, ui_paint::Rect more_button, ui_paint::Rect pane);
  // Advances the confirmation's fade; true while it moves.
  bool tick(float dt) { return confirm_.tick(dt); }
  void paint(ui_paint::Paint& painter, ui_paint::Rect more_button, ui_paint::Rect pane) const;
  void paint_more_button(ui_paint::Paint& painter, ui_paint::Rect button) const;
  void apply_look(ui_core::FontSystem& fonts);
  void apply_metrics(const PopupMetrics& metrics, ui_core::FontSystem& fonts);

  // The more menu's rectangle for m items (painting and presses alike).
  ui_paint::Rect more_menu_rect(ui_paint::Rect button, ui_paint::Rect pane) const;
  ui_core::MenuMetrics context_metrics() const { return context_metrics_; }

  bool any_open() const;
  bool more_menu_open() const { return more_menu_.has_value(); }
  bool name_dialog_open() const { return dialog_.open; }
  bool context_menu_open() const { return context_.open; }
  bool confirmation_open() const { return confirm_.open; }
  const std::optional<std::pair<std::uint64_t, std::string>>& pending_delete() const { return pending_delete_; }
  const std::optional<std::pair<std::uint64_t, std::string>>& context_target() const { return target_; }
  const std::vector<std::pair<ui_core::Label, RailMenuAction>>& more_items() const { return *more_menu_; }
  const ui_core::Menu& context_menu() const { return context_; }
  const std::vector<ui_core::Label>& context_labels() const { return context_labels_; }
  // Where the context menu draws item i's label (its shown width and line
  // height) in a pane `pane`; none for an item without a label.
  std::optional<ui_paint::Rect> context_label_rect(std::size_t i, ui_paint::Rect pane) const;
  const ui_core::InputBox& name_dialog() const { return dialog_; }
  ui_core::InputBox& name_dialog() { return dialog_; }
  const ui_core::Prompt& confirmation() const { return confirm_; }

  // The more button's fade (0 hidden, 1 shown); the pane's tick moves the
  // value toward the target.
  float fade = 0, fade_target = 0;
  bool button_hovered = false;
  // The name field's caret blink phase, from the pane's clock.
  bool caret_on = true;

 private:
  RailOverlayAction confirmation_result();

  PopupMetrics metrics_;
  std::optional<std::vector<std::pair<ui_core::Label, RailMenuAction>>> more_menu_;
  ui_core::InputBox dialog_;
  bool dialog_channel_ = false;
  std::optional<ui_core::Label> dialog_title_, dialog_caption_, dialog_ok_, dialog_cancel_;
  ui_core::Menu context_;
  std::vector<ui_core::Label> context_labels_;
  ui_core::MenuMetrics context_metrics_;
  std::optional<std::pair<std::uint64_t, std::string>> target_;
  std::optional<std::pair<std::uint64_t, std::string>> pending_delete_;
  ui_core::Prompt confirm_ = ui_core::Prompt::make();
  bool confirm_armed_ = false;
  std::uint64_t confirm_id_ = 0;
  std::optional<ui_core::Label> confirm_title_;
  std::vector<ui_core::Label> confirm_lines_, confirm_buttons_;
  std::pair<float, float> pointer_{-10000, -10000};
  RailPopupColours colours_;
};

}  // namespace hub

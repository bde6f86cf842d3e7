#pragma once
// `HubSlot`: one hosting of the hub (the Hub window, a hub tab, an assistant
// window): a `HubPane` with the slot's look state, the versions it has seen
// and the mock arm's fixtures, over the one shared `HubShell`.
//
// Per frame the host calls `prepare` (look, refresh when stale, notice,
// palette, the pane's tick and layout) and then `paint`; after every input
// event it forwards to the pane it calls `drain_intents`. Only the frame
// thread creates, reads or changes a slot; the shell, the directory and the
// text settings are shared cells held for one step at a time.
//
// Sections: slot.cpp (construction, poll, refresh, prepare, the drain's
// passes), look.cpp (the look, keys, painting and the hub tab).
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "document-host/deck/hosted_pane.hpp"
#include "hub-slot/drain.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub-slot/shell.hpp"
#include "hub/cards.hpp"
#include "hub/pane.hpp"
#include "markdown/style.hpp"
#include "ui-paint/theme.hpp"

namespace tavrin_hub {
class LiveHub;
}

namespace hub_slot {

// The hosting's options: a word and four flags (compact message cards,
// rail, composer, members panel).
struct HubHostOptions {
  std::uint64_t word = 0;
  bool compact_cards = false;
  bool rail = true;
  bool composer = true;
  bool members = true;
  // The Hub window and the hub tab.
  static HubHostOptions hub_window() { return {0, false, true, true, true}; }
};

// Answers the window's current look: its theme (the background colour is
// the window colour) and the font choice (0 IBM Plex Sans, 1 Geist, 2 the
// system pair).
struct WindowLook {
  ui_paint::Theme theme;
  std::size_t font = 0;
};
using LookSource = std::function<WindowLook()>;

// The look is dark when (0.299 R + 0.587 G + 0.114 B) / 255 of the window
// background's bytes is below 0.5.
bool look_is_dark(const ui_paint::Theme& theme);
// The pane's metrics of a text-size preset (0 small, 1 medium, 2 large):
// its text styles, and the rail's and the dialogs' own texts scaled with
// them (the medium preset's are the defaults); an index above 2 is a
// programming error.
hub::HubLook look_preset(std::size_t preset);
// The background colour `prepare` builds the hub palette with: the window's
// clear colour, or on a dashboard panel the lighter of two panel colours.
ui_paint::Linear palette_background(const ui_paint::Palette& palette, bool panel_background);

class HubSlot {
 public:
  HubSlot(LookSource look_source, std::shared_ptr<DirectoryCell> directory, std::shared_ptr<ShellCell> shell,
          HubHostOptions options, ui_core::FontSystem& fonts);
  // Defined in slot.cpp, so that a file holding a slot does not compile the
  // pane's, the fixtures' and the item stores' members itself.
  ~HubSlot();
  HubSlot(HubSlot&&) noexcept;
  HubSlot& operator=(HubSlot&&) noexcept;

  // Whether the directory moved since the last poll (`force` answers true
  // regardless); keeps the mock people's and the records' avatar flags.
  bool poll(bool force);
  // Rebuilds the pane's view from the shell and the fixtures.
  void refresh();
  // The per-frame preparation; answers the hub palette `paint` uses.
  hub::HubPalette prepare(float scale);
  // Carries the pane's queued intents to the shell (at most six passes).
  void drain_intents();

  // look.cpp
  void sync_look();
  bool key(const document_host::EditKey& key);
  // Paints the pane, then its transcript clipped to the content rectangle.
  void paint(ui_paint::Paint& painter, const hub::HubPalette& palette);
  void paint_overlay(ui_paint::Paint& painter);

  WindowLook look_source_for_header() const { return look_source_(); }
  hub::HubPane& pane() { return pane_; }
  const hub::HubPane& pane() const { return pane_; }
  MockFixtures& fixtures() { return fixtures_; }
  ShellCell& shell() { return *shell_; }
  ui_core::FontSystem& fonts() { return *fonts_; }
  const std::shared_ptr<ShellCell>& shell_handle() const { return shell_; }

  // The shared text settings replace the slot's own (hub tabs and assistant
  // windows); the next look pass restyles.
  void share_text_settings(std::shared_ptr<TextSettingsCell> settings);
  // Whether the directory, the settings or the shell moved past what the
  // slot saw.
  bool stale() const;
  std::uint64_t directory_revision() const;
  std::uint64_t settings_version() const;
  std::uint64_t shell_version() const;

  // The text the last copy or cut took (also put on the clipboard).
  std::optional<std::string> clipboard_text;
  bool dark = false;
  bool panel_background = false;
  // The pane's ground from the last prepare (the window's clear colour, or
  // the panel colour picked on a dashboard panel).
  ui_paint::Rgba ground;
  bool animating = false;
  bool dirty = true;
  float pending_dt = 0;
  std::uint64_t directory_seen = 0;
  std::uint64_t settings_seen = 0;
  std::uint64_t shell_seen = 0;
  std::uint64_t notice_seen = 0;

 private:
  hub::MarkdownTheme build_theme(const WindowLook& look);
  hub::HubView mock_view(HubShell& shell);
  // Selects each channel this hosting asked the live arm to create whose
  // creation the service answered, and forgets the answered ones.
  void open_created(tavrin_hub::LiveHub& hub);

  LookSource look_source_;
  std::shared_ptr<DirectoryCell> directory_;
  std::shared_ptr<TextSettingsCell> text_settings_;
  std::shared_ptr<ShellCell> shell_;
  ui_core::FontSystem* fonts_;
  HubHostOptions options_;
  std::shared_ptr<hub::ItemRenderers> renderers_;
  std::shared_ptr<hub::CardStyle> card_style_;
  hub::ItemKindTable kind_flags_;
  MockFixtures fixtures_;
  hub::HubPane pane_;
  // The counterpart's store merged with the fixtures while 9001 is shown.
  hub::ItemStore counterpart_view_items_;
  // The tickets of the live channel creations this hosting's pane asked
  // for that the service has not answered yet (`open_created`).
  std::vector<std::uint64_t> creating_;
};

}  // namespace hub_slot

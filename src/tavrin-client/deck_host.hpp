#pragma once
// The main window's deck of whole-window slides as the application runs
// it: built at boot with the Hub window body (slide 1) and the Studio
// (slide 2), laid over the viewer right of its rail each frame, drawn by
// the render side from the frame's deck packet, switched by the launcher,
// the scripted runs and the window commands (`switch_deck`), and answering
// the window's input before the viewer while it covers it.
//
// Frame thread only. The deck borrows the window's viewer (its rail, its
// chrome values, its theme and its freeze) and the application's fonts; it
// lives in the main window's `ClientRoot` as long as the window.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app-loop/root_ports.hpp"
#include "dashboard/chrome.hpp"
#include "document-host/deck/deck.hpp"
#include "ui-shell/app.hpp"

namespace dashboard {
class Viewer;
}
namespace modal_host {
class ModalHost;
}
namespace document_host {
class PlaceholderBody;
}

namespace tavrin_client {

class RootDashboards;

class DeckHost final : public app_loop::RootDeck {
 public:
  DeckHost(std::unique_ptr<document_host::Deck> deck, RootDashboards& viewer, text_engine::FontSystem& fonts);
  ~DeckHost() override;

  document_host::Deck& deck() { return *deck_; }
  const document_host::Deck& deck() const { return *deck_; }
  // Pushes a slide body; answers its id.
  std::uint64_t push(std::unique_ptr<document_host::HostedPane> body);
  // A stand-in body kept in the theme's colours when the theme changes.
  void track_placeholder(document_host::PlaceholderBody* body) { placeholders_.push_back(body); }
  std::uint64_t studio() const { return studio_; }
  void set_studio(std::uint64_t id) { studio_ = id; }
  // Whether the launcher carries the "AI" entry (the Vezevuru RA was built).
  bool ai_entry() const { return ai_entry_; }
  void set_ai_entry(bool on) { ai_entry_ = on; }
  document_host::DeckCtx ctx();
  // The help line (F12): the HUD shows while it is on.
  void toggle_help() { help_ = !help_; }
  // A font change: every slide restyles and lays out again.
  void restyle();

  // --- app_loop::RootDeck
  bool step(float dt, float scale, float logical_width, float logical_height) override;
  bool covers() const override { return deck_->covers(); }
  std::shared_ptr<const dashboard_gfx::DeckPacket> frame(std::uint32_t& fresh) override;
  bool take_capture_send() override { return deck_->take_capture_send(); }
  void capture_landed(std::uint32_t width, std::uint32_t height) override { deck_->capture_landed(width, height); }
  bool content_owed() override;
  void hud_mode(app_loop::HudModeInputs& in) const override;
  bool help() const override { return help_; }

 private:
  // The viewer's theme, carried to the deck and its stand-in bodies.
  void sync_theme();

  std::unique_ptr<document_host::Deck> deck_;
  RootDashboards& viewer_;
  text_engine::FontSystem& fonts_;
  std::vector<document_host::PlaceholderBody*> placeholders_;
  std::uint64_t studio_ = 0;
  std::optional<std::uint64_t> theme_;
  bool help_ = false;
  bool ai_entry_ = false;
};

// The viewer's six chrome values a slide is laid out with: the title
// strip's height, the title's left edge from the deck's left edge, its text
// size and line height, the width kept free at the right for the clocks
// and the window buttons, and the width its header content leaves clear at
// the right (the window buttons, the connection dot and the clocks).
std::array<float, 6> deck_chrome(const dashboard::Viewer& viewer);

// The deck's area in a window of this logical size: right of the rail,
// over the whole height, each side at least 1.
ui_paint::Rect deck_area(float rail_width, float logical_width, float logical_height);

// The rail's entries of the launcher (the "AI" entry first when asked for),
// and the position of the entry that stands for a slide (0: the
// dashboards) or none.
std::vector<dashboard::RailItem> launcher_rail(bool with_assistant = false);
std::optional<std::size_t> launcher_position(std::uint64_t slide, bool with_assistant = false);
// The launcher's label for the slide shown ("surface" when no entry names
// it).
std::string launcher_label(std::uint64_t slide, bool with_assistant = false);

// Boot: the deck with its motion (DASH_DECK_MOTION) and its two slides, the
// Hub window body (slide 1) and the Studio (slide 2), each a stand-in with
// the body's title when none is given (tests that need neither); the
// Studio's id is kept; `ai_entry` puts the "AI" entry on the launcher.
// Answers the deck and the motion line to write.
struct BuiltDeck {
  std::shared_ptr<DeckHost> host;
  std::string line;
};
BuiltDeck build_deck(RootDashboards& viewer, text_engine::FontSystem& fonts, bool fade,
                     std::unique_ptr<document_host::HostedPane> hub_body = nullptr,
                     std::unique_ptr<document_host::HostedPane> studio_body = nullptr, bool ai_entry = false);

// Moves the main window's deck to `slide` (window commands, the launcher,
// scripted runs): only window 0 with a deck; a slide past the last leaves
// the deck as it is. The launcher highlights the slide's entry and the
// reason is appended to the main window.
void switch_deck(ui_shell::App& app, std::size_t window, std::uint64_t slide, ui_shell::Reason reason);

// The launcher's pending choice of root window `index` (a rail entry
// clicked, or chosen from the rail's overflow menu): taken and carried out
// by its action; the overflow entry opens that menu. True when one was
// taken.
bool launcher_step(ui_shell::App& app, std::size_t index);

// Opens the host's menu beside the rail's overflow entry with the entries
// the rail left off, in their order (disabled as the rail has them); each
// chosen one comes back as `ModalHost::rail_choice`. False, with nothing
// changed, while another layer is open or when the rail holds no overflow.
bool open_rail_menu(modal_host::ModalHost& host, const dashboard::Viewer& viewer);

}  // namespace tavrin_client

#pragma once
// The look: the user's four appearance choices (theme, size, font, motion),
// the size presets they select, and the two operations that push a change
// to every window at once (`apply_look`, `apply_theme`).
//
// The `Look` record lives in a shared cell that the panes read; its version
// only grows, and a pane restyles when the version differs from the one it
// last styled for. Both operations run on the frame thread only, after the
// boot (calling them earlier is a broken invariant); they reach the viewers,
// window bodies and document host through the application's ports
// (client_app.hpp), so a run without some window simply has less to
// restyle.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/app.hpp"

namespace document_host {
class PersistHost;
}
namespace ui_core {
struct Prompt;
}

namespace ui_core {
struct FontSet;
}

namespace tavrin_client {

class WorkspaceLook;  // client_app.hpp

struct Look {
  std::uint32_t size = 1;  // 0 S, 1 M, 2 L
  std::uint32_t font = 0;  // 0 IBM Plex Sans, 1 Geist, 2 System default
  std::uint64_t version = 0;
  bool motion = false;  // true: reduced motion
};

// The texts the workspace record keeps for each choice.
inline constexpr std::array<std::string_view, 3> kThemeLabels{"Light", "Dark", "Terminal"};
inline constexpr std::array<std::string_view, 3> kSizeLabels{"S", "M", "L"};
inline constexpr std::array<std::string_view, 3> kFontLabels{"IBM Plex Sans", "Geist", "System default"};
inline constexpr std::array<std::string_view, 2> kMotionLabels{"Full", "Reduced"};

std::string_view theme_label(std::uint32_t theme);  // modulo 3
std::string_view size_label(std::uint32_t size);    // clamped to 2
std::string_view font_label(std::uint32_t font);    // clamped to 2
std::string_view motion_label(bool reduced);

// The families a font choice installs as the font system's defaults: the
// toolkit's default, second and system sets (ui-core/label.hpp).
ui_core::FontSet font_set(std::uint32_t font);  // clamped to 2

// The viewer's size preset: 42 values whose meanings are the viewer's. Value
// 20 is the width of the viewer's left rail, value 36 the rail badge's size.
using ViewerMetrics = std::array<float, 42>;
inline constexpr std::size_t kRailWidth = 20;
inline constexpr std::size_t kRailBadge = 36;
// The preset of a size index (0 S, 2 L, anything else M). Only the first
// root window has a rail: every other window gets 0 at value 20.
ViewerMetrics viewer_metrics(std::uint32_t size, bool first_window);

// The dashboard browser's size preset: nine (text size, line height) pairs,
// then six spacing steps.
struct BrowserMetrics {
  std::array<std::pair<float, float>, 9> text{};
  std::array<float, 6> spacing{};
  friend bool operator==(const BrowserMetrics&, const BrowserMetrics&) = default;
};
BrowserMetrics browser_metrics(std::uint32_t size);  // 0 S, 2 L, else M

// The factor a size index puts on the measures of the windows and dialogs
// drawn at fixed M sizes (the Settings window, the main window's
// questions): the browser's text size at that size over M's, 11.5/13 at S,
// 15/13 at L.
float size_scale(std::uint32_t size);
// The main window's question box at a size: its text, line heights,
// buttons, field and width at M's, scaled by `size_scale`.
void size_prompt(ui_core::Prompt& prompt, std::uint32_t size);

// The Dashboards window's logical size and least size for a size index: it
// opens at 900 x 560 (least 560 x 340), which S and M fill; L's larger text
// and rows take a larger window, so that its columns and as many rows fit.
struct BrowserWindowSize {
  double width = 900, height = 560;
  double min_width = 560, min_height = 340;
  friend bool operator==(const BrowserWindowSize&, const BrowserWindowSize&) = default;
};
BrowserWindowSize browser_window_size(std::uint32_t size);  // 2 L, else the opening size

// The derived hub look over a window body's theme: on a dark canvas
// (colour 14's relative luminance in linear light below 0.5) the window
// background (colour 8) becomes colour 11 taken through linear light and
// back; on a light one it becomes opaque white. Everything else is passed on.
ui_paint::Theme derived_hub_theme(const ui_paint::Theme& theme);

// Theme providers: each holds the shared theme index cell that the main
// viewer's theme is written to (`apply_theme`) and answers, on every call,
// the colours of the index the cell holds then, so what they style follows
// a theme change without being rebuilt. The index is passed on unchanged;
// the colour builders reduce it modulo 3.
using ThemeIndexCell = std::shared_ptr<const std::uint32_t>;
using ThemeProvider = std::function<ui_paint::Theme()>;
// The window bodies' colours (`theme_for_window`).
ThemeProvider window_theme_provider(ThemeIndexCell cell);
// The derived hub look over another provider (the window bodies'): each
// answer is `derived_hub_theme` of what the underlying provider answers.
// The assistant windows hand one to their hub hosting; the event inspector
// keeps one for its body.
ThemeProvider hub_theme_provider(ThemeProvider underlying);

// Changes size, font and motion everywhere. Indices above 2 are clamped.
// Nothing happens when the look already holds these values.
void apply_look(ui_shell::App& app, std::uint32_t size, std::uint32_t font, bool reduced_motion,
                ui_shell::Reason reason);
// Changes the theme everywhere; the main viewer keeps it modulo 3.
void apply_theme(ui_shell::App& app, std::uint32_t theme, ui_shell::Reason reason);

// The look a workspace record restores: its grid flag, its theme when the
// text is exactly "Light", "Dark" or "Terminal" (else the theme stays),
// the size ("S" 0, "L" 2, anything else 1), the font ("IBM Plex Sans" 0,
// "Geist" 1, "System default" 2, anything else 0) and the motion
// ("Reduced", else normal).
struct RestoredLook {
  bool grid = false;
  std::optional<std::uint32_t> theme;
  std::uint32_t size = 1;
  std::uint32_t font = 0;
  bool reduced_motion = false;
};
RestoredLook restored_look(bool grid, const std::optional<std::string>& theme, const std::optional<std::string>& size,
                           const std::optional<std::string>& font, const std::optional<std::string>& motion);
// Applies it at boot: the first root window's grid (when set and not yet
// on), the theme, then size, font and motion ("damage"), and the footer's
// view toggles.
void restore_look(ui_shell::App& app, const RestoredLook& look);
// The look the document host's record keeps, restored as at boot.
void restore_recorded_look(ui_shell::App& app, document_host::PersistHost& host);
// The document host's record as the look writes it: every change of theme,
// size, font or motion is recorded there (and so kept over a restart).
// Holds the host weakly: a change after the host is gone records nothing.
// `theme` and `look` are what the screen shows now: the host tells a change
// made before the sign-in apart from them.
std::unique_ptr<WorkspaceLook> host_workspace(const std::shared_ptr<document_host::PersistHost>& host,
                                              std::uint32_t theme, const Look& look);

}  // namespace tavrin_client

// Sections:
//   1. labels, font pairs and size presets
//   2. apply_look and apply_theme
#include "tavrin-client/look.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "ui-core/label.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/persist_host.hpp"
#include "dataview-tab/factory.hpp"

namespace tavrin_client {

// ---------------------------------------------------------------------------
// 1. labels, font pairs and size presets

namespace {
// Keeps a size or font index inside the three-entry tables, so an index of 7 reads entry 2 instead
// of running past the end.
std::uint32_t clamp2(std::uint32_t v) { return std::min<std::uint32_t>(v, 2); }
}  // namespace

// The theme wraps where size and font clamp: theme 4 is "Dark" (4 % 3 = 1), while size 4 is "L".
std::string_view theme_label(std::uint32_t theme) { return kThemeLabels[theme % 3]; }
std::string_view size_label(std::uint32_t size) { return kSizeLabels[clamp2(size)]; }
std::string_view font_label(std::uint32_t font) { return kFontLabels[clamp2(font)]; }
std::string_view motion_label(bool reduced) { return kMotionLabels[reduced ? 1 : 0]; }

ui_core::FontSet font_set(std::uint32_t font) {
  switch (clamp2(font)) {
    case 0: return ui_core::FontSet::default_set();
    case 1: return ui_core::FontSet::second();
    default: return ui_core::FontSet::system();
  }
}

namespace {

// The values are positional and must keep the same order in all three tables. Leaving one out
// still compiles: later values shift down a place and the last becomes 0. Value 20, the rail
// width, is 72, 84 and 96 for S, M and L.
constexpr ViewerMetrics kViewerS{14.5, 19, 8,  2,  6,  6,  200, 8,  0.7, 20, 11, 13.5, 0.1, 0.08,
                                 24,   10, 11.5, 16, 14, 8, 72, 10, 56, 13, 17, 10, 13, 24,
                                 42,   34, 20, 12, 24, 16, 24, 20, 34, 14, 0, 14.5, 19, 10};
constexpr ViewerMetrics kViewerM{16, 22, 8,  2,  6,  6,  220, 8,  0.7, 22, 12, 15, 0.1, 0.08,
                                 28, 12, 13, 17, 16, 10, 84, 12, 64, 14, 18, 11, 14, 28,
                                 48, 38, 22, 14, 28, 18, 28, 22, 40, 16, 0,  16, 22, 12};
constexpr ViewerMetrics kViewerL{18, 23, 8,  2,  6,  6,  250, 8,  0.7, 24, 13, 17, 0.1, 0.08,
                                 32, 14, 15, 21, 18, 12, 96, 14, 72, 15, 20, 12, 16, 32,
                                 54, 42, 24, 16, 32, 20, 32, 24, 46, 18, 0,  18, 23, 14};

// The eighth text pair of these tables does double duty: `size_scale` divides its first number by
// M's, so editing it also resizes the Settings window and the question box.
const BrowserMetrics kBrowserS{
    {{{20.5f, 26}, {18.5f, 24}, {16.5f, 21}, {14.5f, 19}, {13.5f, 19}, {12.5f, 17}, {12.5f, 18}, {11.5f, 16}, {11, 15}}},
    {2, 3, 5, 7, 11, 14}};
const BrowserMetrics kBrowserM{
    {{{22, 28}, {20, 26}, {18, 24}, {16, 21}, {15, 21}, {14, 19}, {14, 20}, {13, 18}, {12, 17}}},
    {2, 4, 6, 8, 12, 16}};
const BrowserMetrics kBrowserL{
    {{{24, 30}, {22, 28}, {20, 26}, {18, 23}, {17, 23}, {16, 21}, {16, 23}, {15, 21}, {13.5f, 19}}},
    {2, 5, 7, 9, 14, 18}};

}  // namespace

// The index is not clamped here: 3 selects M, although `size_label` would call it "L".
// `apply_look` clamps first, which keeps label and preset in agreement.
ViewerMetrics viewer_metrics(std::uint32_t size, bool first_window) {
  ViewerMetrics m = size == 0 ? kViewerS : size == 2 ? kViewerL : kViewerM;
  // `m` is a copy, so zeroing the rail for one window leaves the shared preset intact for the
  // first window.
  if (!first_window) m[kRailWidth] = 0;
  return m;
}

BrowserMetrics browser_metrics(std::uint32_t size) { return size == 0 ? kBrowserS : size == 2 ? kBrowserL : kBrowserM; }

float size_scale(std::uint32_t size) {
  const BrowserMetrics m = browser_metrics(size);
  return m.text[7].first / kBrowserM.text[7].first;
}

// Scales from a freshly made prompt, not from the one passed in, so going from S to L and back
// does not compound factors or rounding. Lengths are rounded to whole units, while the two font
// sizes keep their fractions: at S a length of 20 becomes 20 * 11.5 / 13 = 17.7, rounded to 18.
void size_prompt(ui_core::Prompt& prompt, std::uint32_t size) {
  const float s = size_scale(size);
  const ui_core::Prompt m = ui_core::Prompt::make();
  const auto r = [s](float v) { return std::round(v * s); };
  prompt.preferred_width = r(m.preferred_width);
  prompt.inset = r(m.inset);
  prompt.title_font_size = m.title_font_size * s;
  prompt.title_line_height = r(m.title_line_height);
  prompt.font_size = m.font_size * s;
  prompt.line_height = r(m.line_height);
  prompt.button_height = r(m.button_height);
  prompt.button_inset = r(m.button_inset);
  prompt.button_gap = r(m.button_gap);
  prompt.gap = r(m.gap);
  prompt.input_height = r(m.input_height);
}

// The braces fill width, height, least width and least height in that order. An index above 2 gets
// the opening size, as there is no clamp here.
BrowserWindowSize browser_window_size(std::uint32_t size) {
  if (size != 2) return {};
  return {1040, 650, 650, 400};
}

ui_paint::Theme derived_hub_theme(const ui_paint::Theme& theme) {
  ui_paint::Theme out = theme;
  const ui_paint::Linear canvas = theme.at(ui_paint::slot::kCanvas).linear();
  // The weights apply to linear light, so the 0.5 limit lies well above middle grey: an sRGB grey
  // of 128 is about 0.22 and counts as dark. Exactly 0.5 counts as light.
  const float luminance = 0.2126f * canvas[0] + 0.7152f * canvas[1] + 0.0722f * canvas[2];
  if (luminance < 0.5f) {
    out.colours[ui_paint::slot::kWindow] = ui_paint::Rgba::from_linear(theme.at(ui_paint::slot::kRaised).linear());
  } else {
    out.colours[ui_paint::slot::kWindow] = ui_paint::Rgba{255, 255, 255, 1.0f};
  }
  return out;
}

ThemeProvider window_theme_provider(ThemeIndexCell cell) {
  // The closure shares ownership of the cell and reads it at each call, so the cell must not be
  // null.
  return [cell = std::move(cell)] { return ui_paint::theme_for_window(*cell); };
}

ThemeProvider hub_theme_provider(ThemeProvider underlying) {
  return [underlying = std::move(underlying)] { return derived_hub_theme(underlying()); };
}

// ---------------------------------------------------------------------------
// 2. apply_look and apply_theme

namespace {

// The five secondary windows the look reaches (never the browser window);
// a reason is added only while a window is shown.
void push_secondary_reasons(ui_shell::App& app, ui_shell::Reason reason) {
  for (auto& a : app.assistants) {
    if (a) a->push_reason(reason);
  }
  // The list holds pointers to the application's own window slots, so nothing is copied and an
  // empty slot is skipped.
  for (auto* w : {&app.inspector, &app.editor, &app.teams}) {
    if (*w) (*w)->push_reason(reason);
  }
}

}  // namespace

// Works in a fixed order: the shared look record first, then the font defaults and shared presets,
// then each root window, the window bodies, the redraw reasons and finally the workspace record.
// The restyling calls are handed the record or run after it is written, so it must already hold
// the new values.
void apply_look(ui_shell::App& app, std::uint32_t size, std::uint32_t font, bool reduced_motion,
                ui_shell::Reason reason) {
  // 1-2
  size = clamp2(size);
  font = clamp2(font);
  ClientApp& c = client(app, "apply_look");
  Look& look = *c.look;
  // The differences are taken before the record is overwritten; every later step depends on these
  // three flags.
  const bool size_changed = look.size != size;
  const bool font_changed = look.font != font;
  const bool motion_changed = look.motion != reduced_motion;
  if (size_changed || font_changed) {
    look.size = size;
    look.font = font;
    // Size and font share one step and motion has its own, so changing size and motion together
    // takes version 4 to 6. Readers should test for a different version, not for the next one.
    ++look.version;
  }
  if (motion_changed) {
    look.motion = reduced_motion;
    ++look.version;
  }
  // A repeated choice ends here, with no redraw reason and no write to the workspace record.
  if (!size_changed && !font_changed && !motion_changed) return;
  // 3
  TAVRIN_ASSERT(app.init != nullptr, "apply_look after init");
  // 4
  if (font_changed && c.fonts) {
    // The new default families go in before the restyling below, so that texts shaped there can
    // pick them up.
    ui_core::Fonts::set_default_family(font_set(font), *c.fonts);
  }
  // The data view tabs share one look record with their factory: the size
  // preset is their density, which each tab takes when the viewer below
  // restyles its dashboards' panels.
  if (size_changed && c.kit && c.kit->dataview) c.kit->dataview->look->density = static_cast<std::uint8_t>(size);
  // Every hub slot (the Hub slide, the hub tabs, the assistant windows)
  // restyles with the size's text preset at its next frame.
  if (size_changed && c.hub_text) {
    // The handle lives only to the end of this block and is released before the windows are
    // restyled.
    auto text = c.hub_text->hold();
    text->preset = size;
    ++text->version;
  }
  // 5
  for (std::size_t i = 0; i < app.roots.size(); ++i) {
    // A root without client content skips the restyling but still receives the redraw reason at
    // the end of the loop.
    ui_shell::RootWindow& root = app.roots[i];
    if (ClientRoot* r = client_root(root)) {
      if (font_changed && r->viewer && r->viewer->has_deck()) r->viewer->restyle_deck(look);
      if (size_changed) {
        // The position in `roots` decides who has a rail: at L the first root gets 96 at value 20
        // and the others get 0. The presets are stored on the root even when it has no viewer.
        r->metrics = viewer_metrics(size, i == 0);
        r->browser = browser_metrics(size);
        if (r->viewer) {
          r->viewer->set_metrics(r->metrics);
          r->viewer->set_browser_metrics(r->browser);
        }
      }
      if (font_changed) {
        if (r->viewer) r->viewer->restyle_text();
        if (c.restyle_executor) c.restyle_executor();
      }
      SettingsWindow& s = r->modal.settings;
      if (size_changed) {
        s.set_scale(size_scale(size));
        size_prompt(r->prompt, size);
      }
      // All three rows are set on any change, in every client root, so each Settings window shows
      // the same choices wherever the change was made.
      s.rows[kSizeRow].set_current(size);
      s.rows[kFontRow].set_current(font);
      s.rows[kMotionRow].set_current(reduced_motion ? 1 : 0);
      if (font_changed) {
        s.restyle = true;
        if (c.fonts) r->modal.restyle_dialogs(*c.fonts);
      }
    }
    root.push_reason(reason);
  }
  // 6. The dashboard browser's shaped texts (the drawer and the browser
  // window show the main viewer's one browser) were dropped by the viewer's
  // re-measure above (`restyle_text`).
  if (font_changed) {
    // The bodies are called for a font change only; after a size or motion change their windows
    // just get the redraw reason below.
    for (auto& a : c.bodies.assistants) {
      if (a) a->apply_look(look, true);
    }
    for (auto* b : {&c.bodies.inspector, &c.bodies.editor, &c.bodies.teams}) {
      if (*b) (*b)->apply_look(look, true);
    }
  }
  // 7
  push_secondary_reasons(app, reason);
  // 8
  if (c.workspace) c.workspace->set_look(size_label(size), font_label(font), motion_label(reduced_motion));
}

// Unlike `apply_look`, this has no early return: applying the current theme again still pushes the
// reasons and writes the record.
void apply_theme(ui_shell::App& app, std::uint32_t theme, ui_shell::Reason reason) {
  TAVRIN_ASSERT(!app.roots.empty(), "apply_theme needs the main window");
  ClientApp& c = client(app, "apply_theme");
  // 2: the main viewer keeps the theme modulo 3.
  std::uint32_t kept = theme % 3;
  // The main viewer has the last word on the index, and its answer is what the shared cell, the
  // other windows and the record receive. Without a main viewer the modulo stands in: 5 becomes 2.
  if (ClientRoot* main = client_root(app.roots[0]); main && main->viewer) kept = main->viewer->set_theme(theme);
  *c.theme_index = kept;
  // The data view tabs read the theme from the look record they share with
  // their factory; each restyles at its next frame when it differs.
  if (c.kit && c.kit->dataview) c.kit->dataview->look->theme = kept;
  // 3
  for (std::size_t i = 0; i < app.roots.size(); ++i) {
    ui_shell::RootWindow& root = app.roots[i];
    if (ClientRoot* r = client_root(root)) {
      // The first root's viewer already took the theme above, so it is left out here.
      if (i > 0 && r->viewer) r->viewer->set_theme(kept);
      r->theme = kept;
      r->modal.settings.rows[kThemeRow].set_current(kept);
    }
    root.push_reason(reason);
  }
  // 4
  if (c.workspace) c.workspace->set_theme(theme_label(kept));
  // 5
  push_secondary_reasons(app, reason);
}

// ---------------------------------------------------------------------------

ClientApp& client(ui_shell::App& app, const char* what) {
  // The cast gives null both when no hooks are installed and when they are of another type, so one
  // assertion covers both. `what` names the caller in its message.
  auto* hooks = dynamic_cast<ClientHooks*>(app.hooks.get());
  TAVRIN_ASSERT(hooks != nullptr, "{} after init", what);
  return hooks->state;
}

// Null when the window has no content or content of another type; callers must check.
ClientRoot* client_root(ui_shell::RootWindow& root) { return dynamic_cast<ClientRoot*>(root.content.get()); }

// ---------------------------------------------------------------------------
// The look restored from the workspace record

RestoredLook restored_look(bool grid, const std::optional<std::string>& theme, const std::optional<std::string>& size,
                           const std::optional<std::string>& font, const std::optional<std::string>& motion) {
  // An absent text equals no label, so it leaves the default, as does a text in another case such
  // as "dark". These literals must stay in step with the label arrays in the header, which supply
  // the texts written to the record; renaming a label in one place alone would lose a saved
  // choice.
  RestoredLook out;
  out.grid = grid;
  if (theme == "Light") out.theme = 0;
  if (theme == "Dark") out.theme = 1;
  if (theme == "Terminal") out.theme = 2;
  if (size == "S") out.size = 0;
  if (size == "L") out.size = 2;
  if (font == "Geist") out.font = 1;
  if (font == "System default") out.font = 2;
  out.reduced_motion = motion == "Reduced";
  return out;
}

void restore_look(ui_shell::App& app, const RestoredLook& look) {
  TAVRIN_ASSERT(!app.roots.empty(), "the look is restored after the first root window");
  ui_shell::RootWindow& main = app.roots[0];
  RootDashboards* d = main_dashboards(app);
  // The grid is only ever switched on here; a record without it leaves a grid that is already
  // showing.
  if (look.grid && !main.grid) {
    main.grid = true;
    if (d) d->viewer().set_grid(true);
  }
  if (look.theme) apply_theme(app, *look.theme, "damage");
  apply_look(app, look.size, look.font, look.reduced_motion, "damage");
  // Comes last and passes the window's own flag rather than the restored one, since the grid may
  // have been on beforehand.
  if (d) d->viewer().sync_view_toggles(main.grid);
}

void restore_recorded_look(ui_shell::App& app, document_host::PersistHost& host) {
  const auto& rec = host.record();
  // The texts are turned into a separate value before anything is applied, so a write to the
  // record during the restore cannot alter what is still to be applied.
  restore_look(app, restored_look(rec.grid, rec.theme, rec.size, rec.font, rec.motion));
}

namespace {

class HostWorkspace final : public WorkspaceLook {
 public:
  explicit HostWorkspace(std::weak_ptr<document_host::PersistHost> host) : host_(std::move(host)) {}
  void set_look(std::string_view size, std::string_view font, std::string_view motion) override {
    // The lock keeps the host alive for the length of the call; the views are copied into strings
    // for it.
    if (auto host = host_.lock()) host->set_look(std::string(size), std::string(font), std::string(motion));
  }
  void set_theme(std::string_view theme) override {
    if (auto host = host_.lock()) host->set_theme(std::string(theme));
  }

 private:
  std::weak_ptr<document_host::PersistHost> host_;
};

}  // namespace

std::unique_ptr<WorkspaceLook> host_workspace(const std::shared_ptr<document_host::PersistHost>& host,
                                              std::uint32_t theme, const Look& look) {
  // The host learns the look on screen before the writer exists, so no change can reach it through
  // the writer ahead of that baseline. `host` must not be null.
  host->set_shown_look(std::string(theme_label(theme)), std::string(size_label(look.size)),
                       std::string(font_label(look.font)), std::string(motion_label(look.motion)));
  return std::make_unique<HostWorkspace>(host);
}

}  // namespace tavrin_client

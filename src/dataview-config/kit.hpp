#pragma once
// The Configure view dialog's panels, and the kit they share.
//
// Every panel of the dialog (the field picker here; the Data, Charts and
// Table tabs and the inspector beside them) draws the same few controls: a
// check box, a framed box, the face of a drop-down field, the open list of a
// combo box and thin rules whose colour keeps a minimum contrast with the
// body behind them. This header holds those drawing functions, the clipping
// painter, the panel metrics and the colour conversions of the look's
// palette. The functions keep no state and allocate nothing; a panel is a
// plain value owned by the dialog on the frame thread and never edits the
// dialog's draft: it answers with an edit record and is re-synced.
//
// The panel contract (what the dialog calls, in which order): `new` with the
// fonts; `apply_look` after a look or font change; `sync` after every edit of
// the draft; `animate` and `prepare` on every panel every frame (`prepare`
// before any paint or hit test, and the only place that lays out text);
// `paint` and `paint_overlay` for the current tab; pointer, wheel and key
// operations routed by tab and rectangle; `close_popups` on Escape.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/style.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/label.hpp"
#include "ui-core/popup.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace dataview_config {

using text_engine::FontSystem;
using ui_paint::Linear;
using ui_paint::Paint;
using ui_paint::Palette;
using ui_paint::Radii;
using ui_paint::Rect;
using ui_paint::Rgba;

// ---- colours ---------------------------------------------------------------
//
// The panels name a few colours the look's palette derives under other
// names; these accessors are the one place that maps them.
//   surface       popup and dialog surface      -> `raised`
//   rule          divider line                  -> `divider`
//   rule_strong   stronger divider line         -> `border`
//   accent_hover  accent at a reduced alpha     -> `accent_low`
//   scrim         shade over a lifted row       -> `shade`
//   text_emphasis text of a hovered glyph       -> `text_strong`
//   text_selection, caret of a text input       -> `selection`, `accent`
namespace colours {
inline const Linear& surface(const Palette& p) { return p.raised; }
inline const Linear& rule(const Palette& p) { return p.divider; }
inline const Linear& rule_strong(const Palette& p) { return p.border; }
inline const Linear& accent_hover(const Palette& p) { return p.accent_low; }
inline const Linear& scrim(const Palette& p) { return p.shade; }
inline std::uint32_t text_emphasis(const Palette& p) { return p.text_strong; }
inline const Linear& text_selection(const Palette& p) { return p.selection; }
inline const Linear& caret(const Palette& p) { return p.accent; }
}  // namespace colours

// A linear palette colour as the paint colour: each channel through the 2.2
// power to a byte; alpha = the colour's alpha × opacity, never below 0.
Rgba paint_colour(const Linear& c, float opacity = 1.0f);
// A packed 0xAARRGGBB text colour with its bytes as they stand and `alpha`
// (clamped below at 0).
Rgba packed_colour(std::uint32_t argb, float alpha);
// The colour with its alpha multiplied by `factor` (not below 0).
Rgba faded(Rgba c, float factor);

// 0.2126 R + 0.7152 G + 0.0722 B of the linear channels.
float luminance(const Linear& c);
// (max + 0.05) / (min + 0.05).
float contrast_ratio(float l1, float l2);
// White when the luminance of `panel` is 0.5 or more, else `surface`.
Linear body_colour(const Palette& p);

// The divider colour against the window (`on_window`) or the dialog body:
// `rule` while its contrast is at least 1.1, else `border`; alpha the
// palette's.
Rgba rule_colour(bool on_window, const Palette& p);
// The same with `rule_strong`, 1.15 and `border_strong`.
Rgba rule_colour_strong(bool on_window, const Palette& p);

// The grid style of the panels' lists in the look's palette.
table::TableStyle panel_grid_style(const Palette& p);

// ---- panel metrics -----------------------------------------------------------

// The density (0 compact, 1 standard, 2 large) and the 32 sizes every panel
// lays itself out with, numbered from 1 as `at(n)` reads them.
struct PanelMetrics {
  std::uint32_t density = 1;
  std::array<float, 32> values{};

  static PanelMetrics preset(std::uint32_t density);  // past 2: large
  static PanelMetrics standard() { return preset(1); }
  float at(std::size_t n) const { return values[n - 1]; }

  float small_gap() const { return at(2); }
  float medium_gap() const { return at(3); }
  float check_gap() const { return at(4); }
  float column_gap() const { return at(5); }
  float large_gap() const { return at(6); }
  float text_size() const { return at(7); }
  float line_height() const { return at(8); }
  float small_text_size() const { return at(9); }
  float small_line_height() const { return at(10); }
  float band_height() const { return at(11); }
  float available_width() const { return at(12); }
  float row_height() const { return at(14); }
  float note_width() const { return at(25); }
  float pinned_width() const { return at(26); }
  float checklist_max() const { return at(27); }
  float checklist_min() const { return at(28); }
  // The two pairs handed to a grid's scrollbar style.
  std::pair<float, float> scrollbar_pair() const { return {at(29), at(30)}; }
  std::pair<float, float> scrollbar_inset_pair() const { return {at(31), at(32)}; }
  // Inputs, combo boxes and buttons: 28, 30 or 33.
  float control_height() const;

  friend bool operator==(const PanelMetrics&, const PanelMetrics&) = default;
};

// ---- controls ----------------------------------------------------------------

// A check row (a toggle button whose rect is the row, `toggled` the check):
// hover highlight, then the 14 × 14 box (answered) at (x + 2, centred).
Rect paint_check_box(Paint& painter, const ui_core::ToggleButton& item, const Palette& p, float opacity);
// A release on a check that shows a stored setting (a look, the draft, a
// field's flag): the value a click asks for, none without a click. The box
// goes on showing the stored value until the edit comes back.
std::optional<bool> release_check(ui_core::ToggleButton& box, float x, float y);
// A framed box: 1 px `border` when not active, 2 px `accent` (one pixel
// larger on every side) when active; fill `control`.
void paint_frame(Paint& painter, Rect r, bool active, const Palette& p, float opacity);
// A frame with a label at the left and a trailing mark (the caret) at the
// right; the label is clipped 24 px short of the right edge.
void paint_field_button(Paint& painter, Rect r, bool active, const ui_core::Label* label, Rgba label_colour,
                        const ui_core::Label* trailing, float label_height, float trailing_height, const Palette& p,
                        float opacity);
// The open list of a combo box: nothing when closed. `current` is the row of
// the box's value, when it has one. A list longer than its viewport shows
// its scroll thumb in `thumb` at smoothstep(the list's pointer presence),
// whole while dragged.
void paint_combo_list(Paint& painter, const ui_core::ComboPopup& popup, std::optional<std::size_t> current,
                      std::span<const ui_core::Label> labels, std::size_t count, float text_height,
                      const Palette& p);
// The open list's scroll thumb alone (drawn by `paint_combo_list`, and by
// owners that draw their own rows): smoothstep(the list's pointer presence)
// × `opacity` of the palette's thumb colour, whole × `opacity` while
// dragged, nothing when every row fits.
void paint_combo_thumb(Paint& painter, const ui_core::ComboPopup& popup, const Palette& p, float opacity);
template <class T>
void paint_combo_list(Paint& painter, const ui_core::ComboBox<T>& box, std::span<const ui_core::Label> labels,
                      std::size_t count, float text_height, const Palette& p) {
  if (!box.popup) return;
  std::optional<std::size_t> current;
  if (box.selected) {
    for (std::size_t i = 0; i < box.items.size(); ++i) {
      if (box.items[i] == *box.selected) {
        current = i;
        break;
      }
    }
  }
  paint_combo_list(painter, *box.popup, current, labels, count, text_height, p);
}

// A combo box over the positions of `names` (shown by name), not searchable,
// at most 220 px tall, with `selected` chosen: the Charts tab's and the
// inspector's choice lists.
ui_core::ComboBox<std::size_t> name_combo(std::vector<std::string> names, std::optional<std::size_t> selected);

// An open combo list's own animation: its list eases its pointer presence in
// (0.24 s) while the pointer is over it and out (0.6 s) after it left. The
// owner marks the presence on every move and steps it in `animate`.
template <class T>
void track_combo_pointer(ui_core::ComboBox<T>& box, float x, float y) {
  if (box.popup) box.popup->dropdown.list.hover_on = box.popup->list_rect().contains(x, y);
}
// True while the open list still moves; a closed combo never does.
template <class T>
bool step_combo(ui_core::ComboBox<T>& box, float dt) {
  return box.popup && box.popup->dropdown.list.tick(dt);
}

// A segmented choice with one laid-out label centred in each segment (the
// labels are laid out by the owner's prepare, never here).
void paint_segments(Paint& painter, const ui_core::SegmentStrip& strip, std::span<const ui_core::Label> labels,
                    const Palette& p, float opacity, float line_height);

// ---- clipping painter ----------------------------------------------------------

// Cuts every operation to a rectangle and forwards it; outlines become four
// filled bands so that a cut side loses only its own band. Built on the stack
// for one paint call.
class ClipPainter final : public Paint {
 public:
  ClipPainter(Paint& inner, Rect clip) : inner_(inner), clip_(clip) {}

  void fill_rect(Rect rect, Rgba colour) override;
  void fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override;
  void stroke_rect(Rect rect, float width, Rgba colour) override;
  void bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override;
  std::pair<Rect, float> inset_rect(Rect rect, float width) override { return inner_.inset_rect(rect, width); }
  void text(const text_engine::Buffer& layout, float x, float y, Rect clip, Rgba colour) override;
  void icon(std::string_view name, Rect rect, Rect clip, Rgba colour) override;
  void embed(std::uint32_t id, Rect rect, void* extra) override;
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t image, Rect rect, Rect clip, float radius, float alpha) override;
  void layer_fill_rounded_rect(Rect rect, Radii radii, Rgba colour) override;
  void layer_bordered_rounded_rect(Rect rect, float width, Radii radii, Rgba border, Rgba fill) override;
  void hairline(Rect rect, Rgba colour) override;
  void stroke_polyline(std::span<const ui_paint::Point> points, float width, Rect clip, Rgba colour) override;
  void fill_triangle(std::array<ui_paint::Point, 3> points, std::array<Rgba, 3> colours, Rect clip) override;

  // The rectangle cut to the clip; empty unless both sizes are positive.
  std::optional<Rect> cut(Rect r) const;

 private:
  Paint& inner_;
  Rect clip_;
};

// Both edges of a rectangle hit.
inline bool contains_point(Rect r, double x, double y) {
  return x >= r.x && x <= double(r.x + r.width) && y >= r.y && y <= double(r.y + r.height);
}

// The smallest scroll step that counts as a change.
inline constexpr float kScrollEpsilon = 1.1920929e-7f;

inline Radii uniform_radii(float r) { return {r, r, r, r}; }

// Every radius at most half the smaller side of `r`.
Radii clamp_radii(Radii radii, Rect r);

// Quadratic ease-out (2 − t) × t.
inline float ease_out(float t) { return (2.0f - t) * t; }
inline float blend(float a, float b, float t) { return a + (b - a) * ease_out(t); }
Rect blend(Rect a, Rect b, float t);

// Text of a label at a point, clipped.
inline void paint_label(Paint& painter, const ui_core::Label& label, float x, float y, Rect clip, Rgba colour) {
  painter.text(label.buffer, x, y, clip, colour);
}

}  // namespace dataview_config

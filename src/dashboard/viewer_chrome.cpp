// The viewer's chrome: the rail of launcher entries with the maker's mark,
// the wordmark and the avatar; the top bar with the open dashboard's title,
// the clocks, the connection dot and the caption buttons; the footer band.
// Painted every frame into the chrome and cap layer records, which publish
// only when they differ from what they last published. The rail and clock
// layouts serve painting and hit-testing alike.
//
// Sections: colours and small helpers; caption strip; text cache; layouts;
// caches; painting; hover, hits and presses.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/num.hpp"
#include "dashboard/viewer.hpp"
#include "identity-core/principal.hpp"
#include "text-engine/buffer.hpp"
#include "ui-core/layout.hpp"
#include "ui-icons/icon_set.hpp"
#include "window-loop/window_helpers.hpp"

namespace dashboard {

namespace {

using ui_paint::Linear;
using ui_paint::Rect;

constexpr float kBar = 48;  // the top bar's height

// The chrome's sizes, by their place in `ViewerMetrics`.
struct ChromeSizes {
  // Filled by position in `sizes_of`. All the fields are floats, so one added or moved here
  // without the same change there shifts the values with no error from the compiler.
  float rail_w, pad, row, row_font, row_line, tile_font, tile_line, square, box_w, box_h, tile_icon, row_icon,
      mark_box, mark_icon, avatar, initials, mark_inset, status_font, status_line, title_font, title_line;
};
// The indices are not consecutive: m[32] and m[33] are passed over, and the status and title sizes
// come from other places in the metrics.
ChromeSizes sizes_of(const ViewerMetrics& m) {
  return {m[20], m[21], m[22], m[23], m[24], m[25], m[26], m[27], m[28], m[29], m[30],
          m[31], m[34], m[35], m[36], m[37], m[38], m[16], m[17], m[39], m[40]};
}

// The colour is packed as alpha, red, green, blue from the top byte down. The packed alpha is
// ignored and the caller's taken as it is.
Linear unpack(std::uint32_t argb, float alpha) {
  return {ui_paint::byte_to_linear(std::uint8_t(argb >> 16)), ui_paint::byte_to_linear(std::uint8_t(argb >> 8)),
          ui_paint::byte_to_linear(std::uint8_t(argb)), alpha};
}
Linear srgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a) {
  return {ui_paint::byte_to_linear(r), ui_paint::byte_to_linear(g), ui_paint::byte_to_linear(b), a};
}
// The exact sRGB curve of a packed colour, for contrast tests.
Linear unpack_exact(std::uint32_t argb) {
  auto ch = [&](int shift) { return srgb_to_linear_exact(float((argb >> shift) & 0xFFu) / 255.0f); };
  return {ch(16), ch(8), ch(0), 1};
}
ui_paint::Rgba rgba_of(std::uint32_t argb, float alpha) {
  return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), alpha};
}
Linear with_alpha(Linear c, float a) {
  c[3] = a;
  return c;
}
// Alpha is blended like the colour channels and t is not clamped, so callers clamp t or set the
// alpha afterwards where it matters.
Linear mix(const Linear& a, const Linear& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, a[3] + (b[3] - a[3]) * t};
}
render_core::Rect rc(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The Unicode white space ICU counts, enough for labels and names.
bool is_space_at(std::string_view s, std::size_t i, std::size_t& len) {
  // `len` is set to 1 even when the answer is false. Every look ahead is bounded by the size, so a
  // sequence cut short at the end of the text is no space.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  // UTF-8 for U+0085 and the no-break space U+00A0, so a name joined by no-break spaces is still
  // split.
  if (c == 0xC2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) == 0x85 ||
                                         static_cast<unsigned char>(s[i + 1]) == 0xA0)) {
    len = 2;
    return true;
  }
  if (c == 0xE2 && i + 2 < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i + 1]), d = static_cast<unsigned char>(s[i + 2]);
    // The three-byte spaces U+2000 to U+200A, U+2028, U+2029 and U+202F, then U+205F under the
    // second lead pair.
    if ((b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF)) || (b == 0x81 && d == 0x9F)) {
      len = 3;
      return true;
    }
  }
  // U+3000, the ideographic space.
  if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) == 0x80) {
    len = 3;
    return true;
  }
  // U+1680, the Ogham space mark.
  if (c == 0xE1 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x9A &&
      static_cast<unsigned char>(s[i + 2]) == 0x80) {
    len = 3;
    return true;
  }
  return false;
}

// Calls `f` with each piece of `s` between white space, empty pieces dropped.
template <typename F>
void for_each_word(std::string_view s, F&& f) {
  // " My  board" gives "My" and "board". Going on by single bytes inside a word does no harm: the
  // lead bytes `is_space_at` looks for never occur as continuation bytes in UTF-8.
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    std::size_t len = 1;
    if (is_space_at(s, i, len)) {
      if (i > start) f(s.substr(start, i - start));
      i += len;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < s.size()) f(s.substr(start));
}

}  // namespace

// ---- Colours and small helpers -------------------------------------------------------------------

float srgb_to_linear_exact(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The contrast ratio of WCAG, the same whichever colour comes first: 1 for equal luminance, 1.05 /
// 0.05 = 21 for white against black.
float contrast_of(const Linear& a, const Linear& b) {
  const float la = ui_paint::luminance(a), lb = ui_paint::luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Rounds a logical coordinate to a whole device pixel: 10.3 at scale 1.5 is 15.45 device pixels,
// rounded to 15, which is 10 again. A scale of zero or less leaves the value alone.
float snap_px(float v, float scale) { return scale > 0 ? std::round(v * scale) / scale : v; }

// Fills are kept as linear colours for the mesh, text colours mostly as packed values, since text
// is painted through `rgba_of`.
ChromeColours ChromeColours::from_theme(const ui_paint::Theme& t) {
  namespace s = ui_paint::slot;
  ChromeColours c;
  c.bar_bg = t.at(s::kControl).linear();
  c.bar_bg_alt = t.at(s::kRaised).linear();
  c.stage_bg_ref = t.at(s::kCanvas).linear();
  c.surface = t.at(s::kPanel).linear();
  c.rail_bg = t.at(s::kWindow).linear();
  c.rail_fill = t.at(s::kPanel).linear();
  c.divider = t.at(s::kDivider).linear();
  c.divider_soft = t.at(s::kBorder).linear();
  c.accent = t.at(s::kAccent).linear();
  c.accent_fill = t.at(s::kAccentSoft).linear();
  c.mark = t.at(s::kCategorical).linear();
  c.tip_border = t.at(s::kBorderStrong).linear();
  // Relies on the six series slots being consecutive. `paint_chrome` chooses among them with the
  // identity's hash modulo 6.
  for (std::size_t i = 0; i < 6; ++i) c.avatar_colours[i] = t.at(s::kSeries + i);
  c.avatar_text = t.at(s::kOnSeries);
  c.text = t.at(s::kText).argb();
  c.corner_radius = t.radius;
  c.clock_time = t.at(s::kText).argb();
  c.clock_time_hi = t.at(s::kTextStrong).argb();
  c.muted = t.at(s::kTextFaint).argb();
  c.muted_alt = t.at(s::kTextMuted).argb();
  c.status_online = t.at(s::kSuccess).argb();
  c.status_reconnecting = t.at(s::kWarningText).argb();
  c.status_signed_out = t.at(s::kDanger).argb();
  c.wordmark_mix = 0.55f;
  return c;
}

// State 0 is normal, 1 hovered and 2 pressed. The normal fill has zero alpha, which lets painters
// skip its quad. On a light rail the inks are fixed and `text` has no part in them.
StateColours rail_state_colours(bool dark, std::uint8_t state, std::uint32_t text) {
  StateColours c;
  if (dark) {
    c.fill = state == 0 ? Linear{0, 0, 0, 0} : Linear{1, 1, 1, state == 2 ? 0.12f : 0.08f};
    c.ink = unpack(text, state == 2 ? 1.0f : 0.75f);
  } else {
    c.fill = state == 0 ? Linear{0, 0, 0, 0}
                        : (state == 2 ? srgb(0x00, 0x00, 0x2D, 0.09f) : srgb(0x00, 0x00, 0x33, 0.06f));
    c.ink = state == 2 ? srgb(0x1C, 0x20, 0x24, 1.0f) : srgb(0x60, 0x64, 0x6C, 1.0f);
  }
  return c;
}

float rail_entry_height(RailKind kind, bool has_icon, float rail_row, float tile_box_h, float tile_line,
                        float square_size) {
  switch (kind) {
    case RailKind::Row:
      return rail_row;
    case RailKind::Action:
      // An action with an icon is stacked like a tile, box above label: a box of 40 and a line of
      // 14 make 40 + 4 + 14 = 58. Without an icon it is a row.
      return has_icon ? tile_box_h + 4 + tile_line : rail_row;
    case RailKind::Tile:
      return tile_box_h + 4 + tile_line;
    case RailKind::Square:
      return square_size;
    case RailKind::Separator:
      return 1;
  }
  // Reached only by a value outside the enum; it is given a row's height.
  return rail_row;
}

std::string identity_tip(const Identity& identity) {
  // When the display name is the id itself, the tip says it once.
  if (identity.display == identity.id) return identity.display;
  return fmt::format("{} \u00b7 {}", identity.display, identity.id);
}

std::string fit_title_text(std::string_view name, float whole_width, float room,
                           const std::function<float(std::string_view)>& measure) {
  if (whole_width <= room) return std::string(name);
  // The first test spares the measuring when the known width already fits; this one lets the
  // caller's own measure decide before anything is cut.
  if (measure(name) <= room) return std::string(name);
  // Whole UTF-8 characters off the end, each candidate followed by "…".
  std::size_t end = name.size();
  while (end > 0) {
    // Steps back over continuation bytes to the start of a character, so a cut never splits one.
    // "Café" is five bytes: the end moves from 5 to 3 in one go and the first candidate is "Caf…".
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0u) == 0x80u);
    // An ellipsis alone is never offered. When not even one character fits beside it, the result
    // is empty and the caller draws no title.
    if (end == 0) break;
    const std::string candidate = fmt::format("{}\u2026", name.substr(0, end));
    if (measure(candidate) <= room) return candidate;
  }
  return {};
}

// ---- Caption strip ----------------------------------------------------------------------------------

CaptionStrip CaptionStrip::from_buttons(std::span<const window_loop::TitlebarButton> buttons) {
  std::vector<ui_core::IconStripItem> items;
  items.reserve(buttons.size());
  for (const window_loop::TitlebarButton& b : buttons) {
    ui_core::IconStripItem item{.icon = std::string(b.icon)};
    if (b.alt_icon) item.alt_icon = std::string(*b.alt_icon);
    items.push_back(std::move(item));
  }
  return CaptionStrip(std::move(items));
}

std::optional<std::size_t> CaptionStrip::hovered() const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].hover) return i;
  return std::nullopt;
}

void CaptionStrip::clear_pointer() {
  // The remembered press is dropped together with the flags; left behind, it would belong to a
  // button that no longer shows as pressed.
  pressed_item.reset();
  for (ui_core::IconStripItem& item : items) item.hover = item.pressed = false;
}

float CaptionStrip::width() const {
  // There is one gap fewer than there are items, and the inset counts once. An empty strip takes
  // no width at all, where the formula would give the inset less a gap.
  const float n = float(items.size());
  return items.empty() ? 0.0f : n * item_width + (n - 1) * gap + side_inset;
}

std::optional<std::size_t> CaptionStrip::release(Rect bar, float x, float y) {
  // The index means something only when the release counted as a click, so it is passed on only
  // then.
  const auto [clicked, index] = on_release(bar, x, y);
  return clicked ? std::optional<std::size_t>(index) : std::nullopt;
}

namespace {

// Touching the edge still counts as inside. A NaN anywhere makes a comparison false and so sends
// the icon down the clipped path.
bool icon_inside(Rect rect, Rect clip) {
  return rect.x >= clip.x && rect.y >= clip.y && rect.x + rect.width <= clip.x + clip.width &&
         rect.y + rect.height <= clip.y + clip.height;
}

// The icon's points fitted into `rect` as `IconSet::draw` places them.
void place_icon(const ui_icons::IconMesh& icon, Rect rect, std::vector<render_core::Point>& out) {
  const float side = rect.height < rect.width ? rect.height : rect.width;  // a NaN makes this the width
  // The icon keeps its proportions: it fills a square on the shorter side, centred along the
  // longer. A rect of 20 by 16 gives a side of 16 and moves the icon 2 to the right.
  const float ox = rect.x + (rect.width - side) / 2, oy = rect.y + (rect.height - side) / 2;
  out.clear();
  for (const render_core::Point p : icon.points) out.push_back({ox + p.x * side, oy + p.y * side});
}

}  // namespace

void draw_icon(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name, Rect rect, Rect clip,
               render_core::Mesh::Colour colour, std::vector<render_core::Point>& scratch) {
  // An icon that crosses its clip is left to the icon set, which is given the clip. Inside it no
  // clipping is needed, and the placed points can be appended directly.
  if (!icon_inside(rect, clip)) {
    icons.draw(mesh, name, rc(rect), rc(clip), colour);
    return;
  }
  place_icon(icons.lookup(name), rect, scratch);
  mesh.push_translated(scratch, scratch.size(), {0, 0}, colour);
}

// ---- Kept icon vertices -----------------------------------------------------------------------

static_assert(std::has_unique_object_representations_v<const void*> && sizeof(float) == 4,
              "keys are compared byte for byte");

const IconVertexCache::Entry* IconVertexCache::find(const Key& key) {
  // Byte comparison on purpose: a NaN field matches itself (its vertices
  // are the same bits again) and -0 and +0 only cost a second entry.
  const std::size_t n = entries_.size();
  // The search starts just after the last hit and wraps round. Icons drawn in the same order as in
  // the frame before are thus found at the first comparison. With no entries the loop does not
  // run, so the modulo never sees zero.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (cursor_ + k) % n;
    if (std::memcmp(&entries_[i].key, &key, sizeof key) == 0) {
      // This may equal the number of entries; the modulo above brings it back to the start.
      cursor_ = i + 1;
      return &entries_[i];
    }
  }
  return nullptr;
}

// Expects the placed points in `scratch_`: both callers fill it immediately before.
void IconVertexCache::place_and_keep(render_core::Mesh& mesh, const Key& key, render_core::Mesh::Colour colour) {
  ++misses_;
  mesh.push_translated(scratch_, scratch_.size(), {0, 0}, colour);
  // A full cache is emptied whole, not trimmed, and the cursor goes back with it. Pointers
  // returned by `find` are invalid from here on.
  if (entries_.size() >= kMaxEntries) {
    entries_.clear();
    cursor_ = 0;
  }
  entries_.push_back(Entry{key, scratch_});
}

void IconVertexCache::draw(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name, Rect rect,
                           Rect clip, render_core::Mesh::Colour colour) {
  // Clipped icons are not kept: their vertices depend on the clip, which is not part of the key.
  if (!icon_inside(rect, clip)) {
    icons.draw(mesh, name, rc(rect), rc(clip), colour);
    return;
  }
  const ui_icons::IconMesh& icon = icons.lookup(name);
  // The empty braces matter because keys are compared as bytes: fields not set below, such as
  // `rotated`, must be zero in each key.
  Key key{};
  key.icon = &icon;
  key.place[0] = rect.x;
  key.place[1] = rect.y;
  key.place[2] = rect.width;
  key.place[3] = rect.height;
  // Colour and mesh alpha belong to the key, so an icon that changes colour on hover takes one
  // entry for each colour.
  std::copy(colour.begin(), colour.end(), key.colour);
  key.alpha = mesh.alpha();
  if (const Entry* e = find(key)) {
    mesh.push_translated(e->points, e->points.size(), {0, 0}, colour);
    return;
  }
  place_icon(icon, rect, scratch_);
  place_and_keep(mesh, key, colour);
}

void IconVertexCache::draw(ui_paint::UiPainter& painter, std::string_view name, Rect rect, Rect clip,
                           ui_paint::Rgba colour) {
  // Icon and clip are both moved into the target's coordinates before they are compared, and the
  // painter's own clip still applies.
  const Rect target_clip = ui_paint::intersect(painter.to_target(clip), painter.clip);
  draw(painter.mesh, painter.icons, name, painter.to_target(rect), target_clip, colour.linear());
}

void IconVertexCache::draw_rotated(render_core::Mesh& mesh, const ui_icons::IconSet& icons, std::string_view name,
                                   float x, float y, float side, render_core::Mesh::Colour colour) {
  const ui_icons::IconMesh& icon = icons.lookup(name);
  Key key{};
  key.icon = &icon;
  // Sets the key apart from an upright icon at the same place. The fourth place field stays zero,
  // as a rotated icon has a single side length.
  key.rotated = 1;
  key.place[0] = x;
  key.place[1] = y;
  key.place[2] = side;
  std::copy(colour.begin(), colour.end(), key.colour);
  key.alpha = mesh.alpha();
  if (const Entry* e = find(key)) {
    mesh.push_translated(e->points, e->points.size(), {0, 0}, colour);
    return;
  }
  scratch_.clear();
  icon.place_rotated(x, y, side, scratch_);
  place_and_keep(mesh, key, colour);
}

// ---- Text cache --------------------------------------------------------------------------------------

const text_engine::Buffer& Viewer::chrome_text(std::string_view text, float size, float line, bool mono,
                                               std::uint16_t weight) {
  // Keyed by a hash of everything that shapes the text; a hit compares the
  // whole key and allocates nothing.
  std::uint64_t h = 0xcbf29ce484222325ull;
  // An FNV-1a hash: each byte is xored in, then the sum is multiplied. Sizes are fed as raw float
  // bytes, while the comparison below goes by value.
  auto feed = [&](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  };
  feed(text.data(), text.size());
  feed(&size, sizeof size);
  feed(&line, sizeof line);
  feed(&mono, sizeof mono);
  feed(&weight, sizeof weight);
  // Several entries may share a hash, so all of them are compared in full; a collision costs one
  // more comparison and never returns the wrong text.
  auto [lo, hi] = chrome_texts_.equal_range(h);
  for (auto it = lo; it != hi; ++it) {
    const ChromeText& t = it->second;
    if (t.text == text && t.size == size && t.line == line && t.mono == mono && t.weight == weight) return *t.buffer;
  }
  // Bounded: a flood of distinct texts (a ticking clock over days) starts over.
  if (chrome_texts_.size() >= 512) chrome_texts_.clear();
  // The buffer has its own allocation, so a rehash of the map does not move it. The returned
  // reference lasts until a later call finds the cache full and clears it, so use it before asking
  // for other texts.
  auto b = std::make_unique<text_engine::Buffer>(text_engine::Metrics{size, line});
  text_engine::Attrs a;
  a.family = mono ? text_engine::Family::monospace() : text_engine::Family::sans_serif();
  a.weight = weight;
  b->set_text(text, a);
  b->shape(fonts);
  // Taken before `b` is moved into the map; the move hands over the pointer and leaves the buffer
  // where it is.
  const text_engine::Buffer& out = *b;
  chrome_texts_.emplace(h, ChromeText{std::string(text), size, line, mono, weight, std::move(b)});
  return out;
}

float Viewer::chrome_text_width(std::string_view text, float size, float line, bool mono, std::uint16_t weight) {
  return ui_paint::buffer_width(chrome_text(text, size, line, mono, weight));
}

// ---- Layouts ------------------------------------------------------------------------------------------

float Viewer::stack_rail_group(const std::vector<RailKind>& kinds, const std::vector<float>& heights,
                               const std::vector<std::size_t>& group, Rect column, float start, float gap,
                               float square, std::vector<Rect>& rects) {
  // Writes each entry's rect by its index in the rail and returns the group's height without a
  // trailing gap. Calling it with start 0 is also how a group is measured; a second call then
  // overwrites the rects with the final ones.
  float y = start;
  for (std::size_t k = 0; k < group.size(); ++k) {
    const std::size_t i = group[k];
    // The step comes before an entry, except the first, and its size depends on the entry below
    // it: 6 above squares, `gap` above the rest.
    if (k > 0) y += kinds[i] == RailKind::Square ? 6.0f : gap;
    if (kinds[i] == RailKind::Square) {
      // Neighbouring squares share one centred row, 4 apart. Three of 28 take 3 * 28 + 2 * 4 = 92,
      // so in a column 100 wide the row starts 4 in. More squares than the column holds are not
      // wrapped.
      std::size_t n = 1;
      while (k + n < group.size() && kinds[group[k + n]] == RailKind::Square) ++n;
      const float row_w = float(n) * square + float(n - 1) * 4;
      for (std::size_t j = 0; j < n; ++j)
        rects[group[k + j]] = {column.x + (column.width - row_w) / 2 + float(j) * (square + 4), y, square, square};
      y += square;
      // The loop's own increment steps over the last square of the run.
      k += n - 1;
    } else {
      rects[i] = {column.x, y, column.width, heights[i]};
      y += heights[i];
    }
  }
  return y - start;
}

bool RailLayout::shown(std::size_t index) const {
  // `hidden` must be in ascending order for the binary search; `rail_layout_into` fills it that
  // way. An index past the entries, such as the overflow entry's, is not shown.
  return index < rects.size() && !std::binary_search(hidden.begin(), hidden.end(), index);
}

namespace {

// The entries that lose their label in the compact fits: tiles, and actions
// with an icon.
bool label_left_off_when_compact(RailKind kind, bool has_icon) {
  return kind == RailKind::Tile || (kind == RailKind::Action && has_icon);
}

}  // namespace

bool RailLayout::labelled(RailKind kind, bool has_icon) const {
  // Rows and actions without an icon keep their label in every fit, as the label is all or most of
  // what they show.
  return fit == RailFit::Full || !label_left_off_when_compact(kind, has_icon);
}

RailLayout Viewer::rail_layout() const {
  // Builds a fresh layout for hit-testing. `paint_chrome` calls `rail_layout_into` with a layout
  // it keeps, which saves the allocations on each frame.
  RailLayout out;
  rail_layout_into(out);
  return out;
}

namespace {

// The wordmark's length along the rail for its thickness: the artwork's
// own proportions (every built icon set draws the same documents); 0 when
// the artwork has no height.
float wordmark_length(float thickness) {
  // Worked out once, on first use. The ratio is height over length, so artwork of size 1 by 0.25
  // at a thickness of 12 is 12 / 0.25 = 48 long.
  static const float ratio = [] {
    const ui_icons::IconMesh& word = ui_icons::IconSet::shared().lookup("platform-wordmark");
    return word.size.x > 0 ? word.size.y / word.size.x : 0.0f;
  }();
  return ratio > 0 ? thickness / ratio : 0.0f;
}

// The three groups stacked once: the Middle region and whether every
// group fits between the top start and the bottom limit.
struct Stacked {
  // `region_end` is the lowest point the Middle group may reach. `middle_top` is the highest point
  // it may start at, `middle_start` where it does start.
  float middle_top = 0, middle_start = 0, region_end = 0, middle_height = 0;
  bool fits = false;
};

// `gap` is the step between the entries of a group; the groups keep
// `pad` between them and above the bottom limit.
Stacked stack_groups(const std::vector<RailKind>& kinds, const std::vector<float>& heights,
                     const std::array<std::vector<std::size_t>, 3>& groups, Rect column, float top_start,
                     float bottom_limit, float pad, float gap, float square, std::vector<Rect>& rects) {
  Stacked s;
  const float k_h = Viewer::stack_rail_group(kinds, heights, groups[0], column, top_start, gap, square, rects);
  // The Bottom group is stacked twice: from 0 to learn its height, then from the place where it
  // ends `pad` above the limit. The Middle group is handled the same way.
  const float n_h = Viewer::stack_rail_group(kinds, heights, groups[2], column, 0, gap, square, rects);
  Viewer::stack_rail_group(kinds, heights, groups[2], column,
                           groups[2].empty() ? bottom_limit : bottom_limit - pad - n_h, gap, square, rects);
  s.middle_height = Viewer::stack_rail_group(kinds, heights, groups[1], column, 0, gap, square, rects);
  // An empty group claims no space and no padding, so the Middle region then runs right up to the
  // start or the limit.
  s.middle_top = groups[0].empty() ? top_start : top_start + k_h + pad;
  s.region_end = groups[2].empty() ? bottom_limit : (bottom_limit - pad - n_h) - pad;
  // Centred in the region but never above its top. For a region from 100 to 500, a group 200 high
  // starts at 200; one 600 high would start at 0 and is held at 100.
  s.middle_start =
      std::round(std::max(s.middle_top, s.middle_top + (s.region_end - s.middle_top - s.middle_height) / 2));
  Viewer::stack_rail_group(kinds, heights, groups[1], column, s.middle_start, gap, square, rects);
  // Measured from the region's top, as the group could be raised that far. With an empty Middle
  // group this still catches the Top and Bottom groups running into each other.
  s.fits = s.middle_top + s.middle_height <= s.region_end;
  return s;
}

}  // namespace

bool Viewer::avatar_stands() const {
  // 12 above the window's foot, never up into the mark's header.
  const ChromeSizes z = sizes_of(metrics);
  // When the rail is too narrow to hold the mark in the top bar, the mark stands below the bar and
  // the header grows by its box. The same comparison is made in `rail_layout_into` and in
  // `paint_chrome`; the three have to agree.
  const float header = viewport.y + kBar + (z.rail_w - z.mark_inset < z.mark_box + 8 ? z.mark_box : 0.0f);
  return viewport.y + viewport.h - 12 - z.avatar >= header;
}

// Tries three arrangements in turn: full, compact and overflow. It works in vectors kept by the
// viewer although it is const, so two calls must not overlap.
void Viewer::rail_layout_into(RailLayout& out) const {
  const ChromeSizes z = sizes_of(metrics);
  const std::size_t n = rail_items.size();
  // One slot past the entries: the overflow entry, a tile without a label.
  std::vector<RailKind>& kinds = rail_kinds_;
  std::vector<float>& heights = rail_heights_;
  std::array<std::vector<std::size_t>, 3>& groups = rail_groups_;
  kinds.resize(n + 1);
  heights.resize(n + 1);
  for (auto& g : groups) g.clear();
  for (std::size_t i = 0; i < n; ++i) {
    kinds[i] = rail_items[i].kind;
    heights[i] =
        rail_entry_height(kinds[i], !rail_items[i].icon.empty(), z.row, z.box_h, z.tile_line, z.square);
    // A group value past the third is counted with the Bottom group, which keeps the index within
    // the array.
    groups[std::min<std::size_t>(std::size_t(rail_items[i].group), 2)].push_back(i);
  }
  kinds[n] = RailKind::Tile;
  heights[n] = z.box_h;
  out.fit = RailFit::Full;
  out.more.reset();
  out.hidden.clear();
  out.wordmark = false;
  const Rect column{viewport.x + z.pad, 0, z.rail_w - 2 * z.pad, 0};
  const float top_start = viewport.y + kBar + z.pad + (z.rail_w - z.mark_inset < z.mark_box + 8 ? z.mark_box : 0.0f);
  out.avatar = avatar_stands();
  // The avatar takes room from the entries only under the conditions it is painted under: a rail,
  // an identity and enough height.
  const float bottom_limit =
      viewport.y + viewport.h - 12 - (z.rail_w > 0 && identity && out.avatar ? z.avatar : 0.0f);
  // Gives every entry a defined rect before stacking, as in the overflow fit the groups no longer
  // name them all.
  out.rects.assign(n + 1, Rect{column.x, top_start, column.width, 0});
  const auto stack = [&](float gap) {
    return stack_groups(kinds, heights, groups, column, top_start, bottom_limit, z.pad, gap, z.square, out.rects);
  };
  // The wordmark's length with 16 above it and 8 below. Artwork without a length leaves exactly
  // 24, which is why the tests ask for more than 24.
  const float word_room = wordmark_length(z.tile_font + 1) + 16 + 8;
  const auto finish = [&](const Stacked& s) {
    out.middle_top = s.middle_top;
    out.middle_start = s.middle_start;
    out.wordmark = word_room > 24 && out.middle_start - out.middle_top >= word_room;
    // Cuts off the overflow entry's slot, so its rect has to be copied into `more` before this
    // runs.
    out.rects.resize(n);
  };

  // As designed, where everything fits. The Middle group stands lower than
  // its centre when that leaves the wordmark room above it.
  Stacked s = stack(z.pad);
  if (s.fits) {
    // With the region's top at 100 and word_room 124, the group must start at 224 or lower. If
    // centring put it at 180 it moves down to 224, provided its foot stays within the region.
    const float lowered = std::ceil(s.middle_top + word_room);
    if (word_room > 24 && s.middle_start < lowered && lowered + s.middle_height <= s.region_end) {
      s.middle_start = lowered;
      // Only the Middle group moves; the rects of the other two stand as they are.
      stack_rail_group(kinds, heights, groups[1], column, s.middle_start, z.pad, z.square, out.rects);
    }
    finish(s);
    return;
  }

  // Compact: tiles without their labels, half the step within a group.
  const float step = std::max(std::round(z.pad / 2), 4.0f);
  // Heights alone change here. Rows, squares and separators keep theirs, and the entries that lose
  // their label shrink to the icon's box.
  for (std::size_t i = 0; i < n; ++i)
    if (label_left_off_when_compact(kinds[i], !rail_items[i].icon.empty())) heights[i] = z.box_h;
  s = stack(step);
  if (s.fits) {
    out.fit = RailFit::Compact;
    finish(s);
    return;
  }

  // Overflow: the entries are left off from the end of the Top and Middle
  // groups, then from the start of the Bottom group, until what stays and
  // the overflow entry after the Middle group fit; a separator left last
  // before the overflow entry goes with the entries after it.
  out.fit = RailFit::Overflow;
  // Lists all entries in the order they are given up. With Top {0, 1}, Middle {2, 3} and Bottom
  // {4, 5} it reads 3, 2, 1, 0, 4, 5.
  std::vector<std::size_t>& order = rail_off_order_;
  order.clear();
  for (std::size_t g = 2; g-- > 0;)
    for (std::size_t k = groups[g].size(); k-- > 0;) order.push_back(groups[g][k]);
  for (std::size_t i : groups[2]) order.push_back(i);
  std::array<std::vector<std::size_t>, 3>& all = rail_all_groups_;
  // The full groups are set aside because each attempt below rebuilds `groups` from them.
  for (std::size_t g = 0; g < 3; ++g) all[g].assign(groups[g].begin(), groups[g].end());
  std::vector<bool>& off = rail_off_;
  off.assign(n, false);
  // Starts at one entry, since the compact fit has just shown that they do not all fit. Each round
  // leaves off one more and stacks everything again.
  for (std::size_t left_off = 1; left_off <= order.size(); ++left_off) {
    std::fill(off.begin(), off.end(), false);
    for (std::size_t k = 0; k < left_off; ++k) off[order[k]] = true;
    // Looks at the entries that would be given up next and takes separators along until another
    // kind turns up. With a tile, a separator and a tile in the Middle group, leaving off the last
    // tile also drops the separator, which would otherwise divide nothing.
    for (std::size_t k = left_off; k < order.size(); ++k) {
      const std::size_t i = order[k];
      if (rail_items[i].group == RailGroup::Bottom || kinds[i] != RailKind::Separator) break;
      off[i] = true;
    }
    for (std::size_t g = 0; g < 3; ++g) {
      groups[g].clear();
      for (std::size_t i : all[g])
        if (!off[i]) groups[g].push_back(i);
    }
    // The overflow entry has index n, the extra slot at the end of `kinds`, `heights` and `rects`.
    // It goes after whatever remains of the Middle group.
    groups[1].push_back(n);
    s = stack(step);
    if (s.fits) break;
  }
  // Going by ascending index keeps `hidden` sorted, which `RailLayout::shown` depends on.
  for (std::size_t i = 0; i < n; ++i)
    if (off[i]) out.hidden.push_back(i);
  // Not even the overflow entry fits: the rail draws no entries.
  if (!s.fits) {
    out.hidden.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.hidden[i] = i;
    // Rects of no size at the top start, the overflow entry's slot included. `more` stays empty,
    // so nothing is drawn or hit.
    out.rects.assign(n + 1, Rect{column.x, top_start, 0, 0});
    s.middle_top = s.middle_start = top_start;
  } else {
    out.more = out.rects[n];
  }
  // Hidden entries share the overflow entry's corner with no size, so their rects hold no remains
  // of an earlier attempt.
  const Rect at{out.rects[n].x, out.rects[n].y, 0, 0};
  for (std::size_t i : out.hidden) out.rects[i] = at;
  finish(s);
}

float Viewer::title_x() const {
  // Defaults for when no dashboard can be asked for its look: the title then starts 2 * 8 + 12 =
  // 28 to the right of the rail.
  float p = 8, i = 12;
  if (!dashboards.empty()) {
    const docking::DockLook& look = dashboards.front().content->look();
    p = look.half_gap;
    i = look.content_metrics[2];
  }
  return viewport.x + metrics.rail_width() + 2 * p + i;
}

ClockLayout Viewer::clock_layout(float scale) const {
  ClockLayout out;
  clock_layout_into(out, scale);
  return out;
}

void Viewer::clock_layout_into(ClockLayout& out, float scale) const {
  const ChromeSizes z = sizes_of(metrics);
  // Every early return below leaves this state: no rects, no divider, and `labels` at 2, which
  // means that the clocks are not shown.
  out.rects.clear();
  out.has_divider = false;
  out.divider_x = 0;
  out.labels = 2;
  const float left = viewport.x + z.rail_w;
  const float width = std::max(viewport.w - z.rail_w, 1.0f);
  const float right = left + width;
  float limit = right - caption.width() - 16;
  if (connection) {
    // A negative width marks a word not measured yet; it counts as no word.
    const float w = std::max(connection_word_width, 0.0f);
    // The dot is 8 wide and its word stands 6 after it: a word of 70 moves the limit left by 84,
    // the dot alone by 8. The dot is painted at this limit.
    limit -= w > 0 ? w + 6 + 8 : 8;
  }
  out.right_limit = limit;
  out.text_y = snap_px(viewport.y + (kBar - z.status_line) / 2, scale);
  out.left = limit;
  // The title's end bounds the clocks on the left. While the stage is covered, the larger of this
  // title's end and the sliding title's room counts.
  float title_end = title_x() + (title_cache && !frozen ? title_cache->width : 0.0f);
  if (stage_covered_) title_end = std::max(title_end, title_x() + std::max(slide_title_room, 0.0f));
  const std::size_t n = clock_widths[0].size();
  // The long names, short names and times are parallel lists. If their lengths differ there is
  // nothing consistent to lay out.
  if (n == 0 || clock_widths[1].size() != n || clock_widths[2].size() != n) return;
  float long_total = 0, short_total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    long_total += clock_widths[0][i] + 6 + clock_widths[2][i];
    short_total += clock_widths[1][i] + 6 + clock_widths[2][i];
  }
  // 16 stands between clocks and 6 between a label and its time. The 33 in the tests is the room
  // right of the last clock: 17 from the limit to the divider and 16 more. Two clocks of 120 need
  // 240 + 16 + 33 = 289.
  const float gaps = float(n - 1) * 16;
  const float room = limit - (title_end + 32);
  if (long_total + gaps + 33 <= room)
    out.labels = 0;
  else if (short_total + gaps + 33 <= room)
    out.labels = 1;
  else
    return;
  const std::vector<float>& labels = clock_widths[out.labels];
  out.rects.resize(2 * n);
  // Laid out from right to left, starting at the divider. Clock i has its label at 2 * i and its
  // time at 2 * i + 1.
  float x = limit - 17;
  for (std::size_t i = n; i-- > 0;) {
    const float tw = clock_widths[2][i], lw = labels[i];
    out.rects[2 * i + 1] = {x - 16 - tw, out.text_y, tw, z.status_line};
    out.rects[2 * i] = {x - 16 - tw - 6 - lw, out.text_y, lw, z.status_line};
    x = out.rects[2 * i].x;
  }
  out.has_divider = true;
  out.divider_x = limit - 17;
  // The left end of the whole run. `paint_chrome` fits the title against it; with the clocks not
  // shown it is the limit itself.
  out.left = out.rects[0].x;
}

Rect Viewer::avatar_rect(float scale) const {
  const ChromeSizes z = sizes_of(metrics);
  const Rect r{viewport.x + (z.rail_w - z.avatar) / 2, viewport.y + viewport.h - 12 - z.avatar, z.avatar, z.avatar};
  // Snapped as a square: a whole number of device pixels, re-centred.
  return ui_core::geom::centered_square(r, scale);
}

// ---- Caches ----------------------------------------------------------------------------------------------

void Viewer::set_identity(std::string id, std::string display) {
  identity = Identity{std::move(id), std::move(display)};
  identity_initials = ui_core::initials(identity->display);
  // Negative means not measured; `chrome_caches` measures the new initials before the next
  // painting. The tip is dropped as well, since it may still hold the former name.
  identity_initials_width = -1.0f;
  tip_cache = TipCache{};
}

void Viewer::chrome_caches(float scale) {
  (void)scale;
  const ChromeSizes z = sizes_of(metrics);
  // 1. Tile labels by text.
  for (const RailItem& it : rail_items) {
    // Only entries with a label under an icon need its width, for centring. Widths are kept by the
    // label's text alone, not by font size.
    if (!(it.kind == RailKind::Tile || (it.kind == RailKind::Action && !it.icon.empty()))) continue;
    if (rail_label_widths.count(it.label)) continue;
    rail_label_widths.emplace(it.label, chrome_text_width(it.label, z.tile_font, z.tile_line, false, 400));
  }
  // 2. Initials.
  if (identity_initials_width < 0 && identity)
    identity_initials_width =
        chrome_text_width(identity_initials, z.initials, z.initials + 4, false, 400);
  // 3. The hover tip's text.
  if (!tip_target.kind || !chrome_tip.shown) {
    tip_cache = TipCache{};
  } else if (tip_cache.kind != tip_target.kind ||
             ((*tip_target.kind == TipKind::Rail || *tip_target.kind == TipKind::Clock) &&
              tip_cache.index != tip_target.index)) {
    // The text is made again when the tip moves to another kind of target or, for rail entries and
    // clocks, to another index. The connection and the identity exist once, so their index is not
    // compared.
    std::string text;
    switch (*tip_target.kind) {
      case TipKind::Rail:
        if (tip_target.index < rail_items.size()) text = rail_items[tip_target.index].label;
        // The index just past the entries is the overflow entry.
        if (tip_target.index == rail_items.size()) text = kRailMoreLabel;
        break;
      case TipKind::Connection:
        if (connection) text = connection->tip;
        break;
      case TipKind::Identity:
        if (identity) text = identity_tip(*identity);
        break;
      case TipKind::Clock:
        if (tip_target.index < clocks.size()) text = clocks[tip_target.index].tip;
        break;
    }
    // An empty text is stored with width 0 as well, so a target without a text is not looked up
    // again on every frame.
    const float w = text.empty() ? 0.0f : chrome_text_width(text, 12, 17, false, 400);
    tip_cache = TipCache{tip_target.kind, tip_target.index, std::move(text), w};
  }
  // 4. The connection state's word.
  if (connection_word_width < 0) {
    // State 0 shows its dot without a word. Zero is a valid result here, while a negative width
    // asks for a new measurement.
    if (!connection || connection->state == 0)
      connection_word_width = 0;
    else
      connection_word_width =
          std::ceil(chrome_text_width(connection_word(*connection), z.status_font, z.status_line, false, 400)) + 1;
  }
  // 5. Clock widths.
  if (clock_widths[0].empty() && !clocks.empty()) {
    // All three lists are refilled together, which keeps them the same length. Widths are rounded
    // up with one to spare, so 41.2 becomes 43. Times are measured in the monospace family, as
    // they are painted.
    for (auto& l : clock_widths) l.clear();
    for (const Clock& c : clocks) {
      clock_widths[0].push_back(std::ceil(chrome_text_width(c.name, z.status_font, z.status_line, false, 400)) + 1);
      clock_widths[1].push_back(
          std::ceil(chrome_text_width(c.short_name, z.status_font, z.status_line, false, 400)) + 1);
      clock_widths[2].push_back(std::ceil(chrome_text_width(c.time, z.status_font, z.status_line, true, 400)) + 1);
    }
  }
  // 7. Footer items, once.
  if (!footer_measured && !footer.items.empty()) {
    footer.measure(fonts);
    footer_measured = true;
  }
}

void Viewer::measure_title(std::size_t index) {
  const ChromeSizes z = sizes_of(metrics);
  if (index >= dashboards.size()) return;
  const std::string& name = dashboards[index].name;
  // Measured again only for another name or font size. An index past the dashboards leaves the
  // kept title as it was.
  if (title_cache && title_cache->text == name && title_cache->font == z.title_font) return;
  title_cache = TitleCache{name, z.title_font,
                           std::ceil(chrome_text_width(name, z.title_font, z.title_line, false, 500)) + 1};
}

const std::string& Viewer::fitted_title(float room) {
  const ChromeSizes z = sizes_of(metrics);
  if (!title_cache) {
    fitted_title_ = FittedTitle{};
    return fitted_title_.text;
  }
  // The room is compared exactly: any change in it, as when the clocks move, fits the title again.
  if (fitted_title_.name == title_cache->text && fitted_title_.font == z.title_font && fitted_title_.room == room)
    return fitted_title_.text;
  // Candidates are measured with the same rounding as in `measure_title`, so their widths compare
  // fairly with the kept one. The result is a member, valid until the next call that fits another
  // title.
  std::string text = fit_title_text(title_cache->text, title_cache->width, room, [&](std::string_view t) {
    return std::ceil(chrome_text_width(t, z.title_font, z.title_line, false, 500)) + 1;
  });
  ++title_fits;
  fitted_title_ = FittedTitle{title_cache->text, z.title_font, room, std::move(text)};
  return fitted_title_.text;
}

// ---- Painting ----------------------------------------------------------------------------------------------

std::uint32_t Viewer::paint_chrome(const RecordPainter& painter, float scale, std::array<float, 2> logical_size,
                                   std::uint64_t flat_tag, std::size_t flat_index, float footer_alpha) {
  const ChromeSizes z = sizes_of(metrics);
  const ChromeColours& c = chrome_colours;
  LayerRecord& chrome_layer = layers[0];
  LayerRecord& cap_layer = layers[1];
  chrome_layer.reset(logical_size[0], logical_size[1]);
  cap_layer.reset(logical_size[0], logical_size[1]);
  // Both layouts and painting below divide by the scale, so a zero or negative one is replaced by
  // 1.
  const float s = scale > 0 ? scale : 1.0f;
  const double t = now();

  // Step 1: the frame's inputs.
  const std::uint32_t style_text =
      dashboards.empty() ? c.clock_time : dashboards.front().content->look().content_text_colour;
  const float tx = title_x();
  // Stays 1 while no dashboard is open and falls to 0 as one opens.
  const float fade = selected && open_tween.present() ? 1.0f - open_tween.value_at(t) : 1.0f;
  // Also true when the opening has finished but no flat tag has been given yet, so the bar's
  // colours are already judged against the band.
  const bool flat_showing =
      flat_tag != 0 || (selected && !frozen && open_tween.present() && open_tween.to == 1.0f && open_requested &&
                        open_tween.finished(t));
  // Prefers `bar_bg` when it is lighter than the canvas and falls back on `bar_bg_alt` otherwise.
  const Linear band = ui_paint::luminance(c.stage_bg_ref) < ui_paint::luminance(c.bar_bg) ? c.bar_bg : c.bar_bg_alt;
  const Linear stage_bg = stage_clear;
  // This colour is not painted. It is what the caption buttons, the clock labels and the divider
  // are judged against to stay legible on whatever lies behind the bar.
  const Linear behind_bar =
      flat_showing ? band
                   : (frozen ? Linear{float(backdrop[0]), float(backdrop[1]), float(backdrop[2]), 1}
                             : mix(stage_bg, c.surface, std::clamp(fade, 0.0f, 1.0f)));
  const bool dark_rail = ui_paint::luminance(c.rail_bg) < 0.5f;

  // Step 2: caches.
  chrome_caches(s);
  // The order counts: `chrome_caches` and this measurement supply the widths that
  // `clock_layout_into` reads. Laid out first, the clocks would keep clear of the previous title.
  if (flat_tag != 0 && flat_index < dashboards.size()) measure_title(flat_index);
  rail_layout_into(rail_scratch_);
  clock_layout_into(clock_scratch_, s);
  const RailLayout& rl = rail_scratch_;
  const ClockLayout& cl = clock_scratch_;
  clocks_width = cl.labels == 2 ? 0.0f : cl.right_limit - cl.left;
  // The width at the right end of the bar that is taken by the clocks, the connection and the
  // caption buttons.
  bar_keep = std::max(viewport.x + viewport.w - cl.left, 0.0f);

  const Rect window{viewport.x, viewport.y, std::max(logical_size[0], 1.0f), std::max(logical_size[1], 1.0f)};
  const float rail_right = viewport.x + z.rail_w;
  const float bar_w = std::max(viewport.w - z.rail_w, 1.0f);
  const Rect bar{rail_right, viewport.y, bar_w, kBar};

  // Step 3: the chrome list.
  chrome_canvas_.mesh.clear();
  chrome_canvas_.lists.clear();
  {
    ui_paint::UiPainter p(chrome_canvas_.mesh, chrome_canvas_.lists, painter.icons, window, {255, 0, 255, 1}, s);
    render_core::Mesh& mesh = chrome_canvas_.mesh;
    // Empty unless the rail shows the identity below: the render side draws
    // the photo wherever the slot says.
    avatar_slot = AvatarSlot{};
    if (z.rail_w > 0) {
      const Rect rail{viewport.x, viewport.y, z.rail_w, viewport.h};
      // 1. Rail background.
      mesh.fill_rect(rc(rail), c.rail_bg);
      // 2. The maker's mark.
      Rect mark{viewport.x + (z.rail_w - z.mark_box) / 2, viewport.y + kBar, z.mark_box, z.mark_box};
      // With enough width the mark stands in the top bar, right of the inset; otherwise it stays
      // in its box below the bar.
      if (z.rail_w - z.mark_inset >= z.mark_box + 8)
        mark = {viewport.x + z.mark_inset + (z.rail_w - z.mark_inset - z.mark_box) / 2,
                viewport.y + (kBar - z.mark_box) / 2, z.mark_box, z.mark_box};
      const Rect mark_icon{snap_px(mark.x + (mark.width - z.mark_icon) / 2, s),
                           snap_px(mark.y + (mark.height - z.mark_icon) / 2, s), z.mark_icon, z.mark_icon};
      chrome_icons_.draw(mesh, painter.icons, "ostrane-mark", mark_icon, rail, c.mark);
      // 3. The wordmark, reading top to bottom.
      // The layout stood it only where the artwork has a length and fits.
      if (rl.wordmark) {
        // The thickness must be the one `rail_layout_into` reserved room for, the tile font size
        // plus 1, and the 16 below matches its gap.
        const float thick = z.tile_font + 1, length = wordmark_length(thick);
        const float wx = snap_px(viewport.x + (z.rail_w - thick) / 2, s);
        const float wy = snap_px(rl.middle_top + 16, s);
        const Linear text_lin{srgb_to_linear_exact(float((c.text >> 16) & 0xFF) / 255.0f),
                              srgb_to_linear_exact(float((c.text >> 8) & 0xFF) / 255.0f),
                              srgb_to_linear_exact(float(c.text & 0xFF) / 255.0f), 1};
        // The colour is blended with the rail here and takes the rail's alpha, so the strokes are
        // not drawn half transparent.
        Linear colour = mix(c.rail_bg, text_lin, c.wordmark_mix);
        colour[3] = c.rail_bg[3];
        // place_rotated spans the icon's normalised units: s = length.
        chrome_icons_.draw_rotated(mesh, painter.icons, "platform-wordmark", wx, wy, length, colour);
      }
      // 4. Entries.
      for (std::size_t i = 0; i < rail_items.size(); ++i) {
        if (!rl.shown(i)) continue;
        const RailItem& item = rail_items[i];
        RailSlot e;
        e.label = item.label;
        e.icon = item.icon;
        e.kind = item.kind;
        e.group = item.group;
        e.rect = rl.rects[i];
        if (const auto w = rail_label_widths.find(item.label); w != rail_label_widths.end()) e.label_width = w->second;
        e.enabled = rail_item_enabled(item.kind, i);
        e.current = rail_current == i;
        const Rect r = e.rect;
        // Pressed shows only while the pointer is still over the pressed entry; dragged off it,
        // the entry goes back to normal.
        const std::uint8_t state =
            !e.enabled ? 0 : (rail_hover == i && rail_pressed == i ? 2 : (rail_hover == i ? 1 : 0));
        StateColours sc = rail_state_colours(dark_rail, state, c.text);
        if (!e.enabled) {
          sc.fill[3] *= 0.4f;
          sc.ink[3] *= 0.4f;
        }
        const float dim = e.enabled ? 1.0f : 0.4f;
        switch (e.kind) {
          case RailKind::Separator: {
            // A divider that hardly differs from the rail, below a contrast of 1.15, is swapped
            // for the softer colour.
            const Linear line = contrast_of(c.divider, c.rail_bg) >= 1.15f ? c.divider : c.divider_soft;
            const float x0 = snap_px(r.x + 2, s), x1 = snap_px(r.x + 2 + std::max(r.width - 4, 1.0f), s);
            // A whole number of device pixels, at least one: at scale 1.5 it is 2 of them, or 2 /
            // 1.5 = 1.33 logical units.
            const float h = std::max(std::round(s), 1.0f) / s;
            mesh.fill_rect({x0, snap_px(r.y, s), x1 - x0, h}, line);
            break;
          }
          case RailKind::Row:
          case RailKind::Action:
            if (e.kind == RailKind::Row || e.icon.empty()) {
              // The state's colour is blended into the row's own fill by its alpha, so a hovered
              // row on a dark rail goes 8% of the way to white. The row itself keeps `rail_fill`'s
              // alpha.
              Linear fill = mix(c.rail_fill, sc.fill, sc.fill[3]);
              fill[3] = c.rail_fill[3] * dim;
              mesh.push_quad(rc(r), {c.corner_radius, c.corner_radius, c.corner_radius, c.corner_radius}, fill);
              if (!e.icon.empty())
                chrome_icons_.draw(mesh, painter.icons, e.icon,
                          {r.x + z.pad, r.y + (r.height - z.row_icon) / 2, z.row_icon, z.row_icon}, rail,
                          unpack(c.text, dim));
              const float lx = r.x + z.pad + (e.icon.empty() ? 2.0f : z.row_icon + 5);
              // Each word of a row's label gets its own line, and k counts the lines. The row's
              // height does not grow with them.
              float k = 0;
              for_each_word(e.label, [&](std::string_view piece) {
                p.text(chrome_text(piece, z.row_font, z.row_line, false, 400), lx, r.y + z.pad + k * (z.row_line + 2),
                       rail, rgba_of(c.text, dim));
                k += 1;
              });
              break;
            }
            // An action with an icon is painted as a tile, though it never takes the accent of a
            // current one.
            [[fallthrough]];
          case RailKind::Tile: {
            const Rect box{r.x + (r.width - z.box_w) / 2, r.y, z.box_w, z.box_h};
            // The current tile uses the accent colours in place of the state's, so being disabled
            // does not dim it.
            const bool current = e.kind == RailKind::Tile && e.current;
            const Linear fill = current ? c.accent_fill : sc.fill;
            const Linear ink = current ? c.accent : sc.ink;
            if (fill[3] > 0)
              mesh.push_quad(rc(box), {c.corner_radius, c.corner_radius, c.corner_radius, c.corner_radius}, fill);
            chrome_icons_.draw(mesh, painter.icons, e.icon,
                      {box.x + (box.width - z.tile_icon) / 2, box.y + (box.height - z.tile_icon) / 2, z.tile_icon,
                       z.tile_icon},
                      rail, ink);
            if (rl.labelled(e.kind, !e.icon.empty())) {
              // Centred under the box. A label wider than its column starts at the column's left
              // edge and runs on to the right, up to the rail's clip.
              const float lx = std::max(r.x, r.x + (r.width - e.label_width) / 2);
              p.text(chrome_text(e.label, z.tile_font, z.tile_line, false, 400), lx, r.y + z.box_h + 4, rail,
                     rgba_of(c.text, !e.enabled && !current ? 0.4f : 1.0f));
            }
            break;
          }
          case RailKind::Square: {
            const float rad = std::max(c.corner_radius - 2, 0.0f);
            if (sc.fill[3] > 0) mesh.push_quad(rc(r), {rad, rad, rad, rad}, sc.fill);
            chrome_icons_.draw(mesh, painter.icons, e.icon,
                      {r.x + (r.width - z.row_icon) / 2, r.y + (r.height - z.row_icon) / 2, z.row_icon, z.row_icon},
                      rail, sc.ink);
            break;
          }
        }
      }
      // The overflow entry: a tile's box without a label, never current.
      if (rl.more) {
        // The index past the last entry, the one `rail_hit` returns for the overflow entry.
        const std::size_t more = rail_items.size();
        const std::uint8_t state = rail_hover == more && rail_pressed == more ? 2 : (rail_hover == more ? 1 : 0);
        const StateColours sc = rail_state_colours(dark_rail, state, c.text);
        const Rect box{rl.more->x + (rl.more->width - z.box_w) / 2, rl.more->y, z.box_w, z.box_h};
        if (sc.fill[3] > 0)
          mesh.push_quad(rc(box), {c.corner_radius, c.corner_radius, c.corner_radius, c.corner_radius}, sc.fill);
        chrome_icons_.draw(mesh, painter.icons, kRailMoreIcon,
                           {box.x + (box.width - z.tile_icon) / 2, box.y + (box.height - z.tile_icon) / 2,
                            z.tile_icon, z.tile_icon},
                           rail, sc.ink);
      }
      // 5. Identity.
      if (identity && rl.avatar) {
        const Rect sq = avatar_rect(s);
        // The fill follows from the user's id, so a user keeps the same colour of the six. The
        // hash also names the photo in `avatar_images` and in the requests.
        const std::uint64_t hash = identity_core::AvatarKey::hash(identity_core::Principal::Kind::User, identity->id);
        const Linear fill = c.avatar_colours[hash % 6].linear();
        if (avatar_hovered) {
          // Two squares behind the avatar make a ring: the accent reaches 3.5 out, the rail's
          // colour covers it up to 2, and 1.5 of accent stays visible. The radii grow by the same
          // amounts, 12 + 3.5 and 12 + 2, which keeps the corners concentric.
          mesh.push_quad({sq.x - 3.5f, sq.y - 3.5f, sq.width + 7, sq.height + 7}, {15.5f, 15.5f, 15.5f, 15.5f},
                         c.accent);
          mesh.push_quad({sq.x - 2, sq.y - 2, sq.width + 4, sq.height + 4}, {14, 14, 14, 14}, c.rail_bg);
        }
        mesh.push_quad(rc(sq), {12, 12, 12, 12}, with_alpha(fill, 1.0f));
        // The photo's side in device pixels: 32 at scale 1.5 asks for 48. It is never below 1, so
        // a request always has a size.
        const std::int32_t px = std::max(base::saturating_cast<std::int32_t>(std::round(z.avatar * s)), 1);
        const bool has_image = avatar_images.count(hash) > 0;
        avatar_slot = AvatarSlot{hash, sq, px, 12.0f, has_image};
        // With the photo delivered the square stays bare: the render side
        // draws the photo over it from the slot (the scene's overlay image).
        if (!has_image) {
          // Without a photo the initials are painted and the photo is asked for. The request is
          // queued once per hash and size, although this runs on every frame.
          const AvatarRequest want{hash, std::uint32_t(px)};
          if (std::find(avatar_requests.begin(), avatar_requests.end(), want) == avatar_requests.end())
            avatar_requests.push_back(want);
          const float line = z.initials + 4;
          p.text(chrome_text(identity_initials, z.initials, line, false, 400),
                 sq.x + (sq.width - identity_initials_width) / 2, sq.y + (sq.height - line) / 2, rail,
                 ui_paint::Rgba{c.avatar_text.r, c.avatar_text.g, c.avatar_text.b, c.avatar_text.a});
        }
      }
    }
    if (flat_tag != 0) {
      // 6. Top band; 7. the fitted title.
      mesh.fill_rect(rc(bar), band);
      // The same 32 that `clock_layout_into` keeps between the title and the clocks. The room can
      // be negative, in which case the fitted title is empty.
      const float room = cl.left - 32 - tx;
      const std::string& title = fitted_title(room);
      if (!title.empty())
        p.text(chrome_text(title, z.title_font, z.title_line, false, 500), tx, viewport.y + (kBar - z.title_line) / 2,
               bar, rgba_of(style_text, 1.0f));
    }
    // 11. Footer.
    if (!footer.items.empty()) {
      // The footer's height follows from its style; it stands on the viewport's foot, from the
      // rail to the right edge.
      const float fh = 2 * footer.style.pad_v + footer.style.button_height;
      footer.style.scale = s;
      footer.paint(p, {rail_right, viewport.y + std::max(viewport.h, 1.0f) - fh, bar_w, fh}, theme, footer_alpha,
                   chrome_icons_);
    }
  }
  // Text and shapes go into the layer's next content, while the vertices stay in the canvas for
  // the comparison below.
  flush_painted_keep_vertices(chrome_canvas_.mesh, chrome_canvas_.lists, chrome_layer.next);
  // Committed before the canvas is cleared for the cap list: the chrome's
  // vertices are compared where the canvas holds them.
  std::uint32_t changed = chrome_layer.commit(chrome_canvas_.mesh.vertices) ? 1 : 0;

  // The cap list.
  chrome_canvas_.mesh.clear();
  chrome_canvas_.lists.clear();
  {
    ui_paint::UiPainter p(chrome_canvas_.mesh, chrome_canvas_.lists, painter.icons, window, {255, 0, 255, 1}, s);
    render_core::Mesh& mesh = chrome_canvas_.mesh;
    // 8. Caption buttons.
    if (caption.count() > 0) {
      caption.scale = s;
      // Judged by what lies behind the bar and not by the rail, so the buttons stay legible over a
      // light dashboard beside a dark rail.
      const bool dark = ui_paint::luminance(behind_bar) < 0.5f;
      // The rail's state colours: normal, hovered, pressed.
      std::array<StateColours, 3> sc;
      for (std::uint8_t st = 0; st < 3; ++st) sc[st] = rail_state_colours(dark, st, style_text);
      // The strip takes byte colours, so the linear state colours are converted back.
      const auto rgba = [](const Linear& l) { return ui_paint::Rgba::from_linear(l); };
      const ui_core::IconStripColours colours{rgba(sc[0].fill), rgba(sc[1].fill), rgba(sc[2].fill),
                                              rgba(sc[0].ink),  rgba(sc[1].ink),  rgba(sc[2].ink)};
      const float radius = std::max(c.corner_radius - 2, 0.0f);
      for (ui_core::IconStripItem& item : caption.items) item.radius = radius;
      caption.paint(mesh, painter.icons, bar, colours);
    }
    // 9. Connection dot and word.
    if (connection) {
      // Any state other than 0 and 1 takes the signed-out colour.
      const std::uint32_t col = connection->state == 0   ? c.status_online
                                : connection->state == 1 ? c.status_reconnecting
                                                         : c.status_signed_out;
      // Starts at the clocks' right limit, where the layout reserved the room. Sides of 8 with a
      // radius of 4 make the dot a circle.
      const float dx = snap_px(cl.right_limit, s);
      const float dy = cl.text_y + std::round((z.status_line - 8) / 2);
      mesh.push_quad({dx, dy, 8, 8}, {4, 4, 4, 4}, unpack(col, 1.0f));
      if (connection->state != 0 && connection_word_width > 0)
        p.text(chrome_text(connection_word(*connection), z.status_font, z.status_line, false, 400),
               snap_px(dx + 8 + 6, s), cl.text_y, bar, rgba_of(col, 1.0f));
    }
    // 10. Clocks.
    if (cl.labels != 2) {
      // Below a contrast of 4.5 against what lies behind the bar, the faint label colour gives way
      // to the stronger one.
      const std::uint32_t label_colour =
          contrast_of(unpack_exact(c.muted), behind_bar) < 4.5f ? c.muted_alt : c.muted;
      if (cl.has_divider) {
        const Linear line = contrast_of(c.divider, behind_bar) < 1.15f ? c.divider_soft : c.divider;
        // One device pixel wide whatever the scale: 1 / s logical units.
        mesh.fill_rect({snap_px(cl.divider_x, s), cl.text_y, 1.0f / s, snap_px(z.status_line, s)}, line);
      }
      // Bounded by both lists, as the rects come from the kept widths and may cover fewer clocks
      // than there are now.
      for (std::size_t i = 0; i < clocks.size() && 2 * i + 1 < cl.rects.size(); ++i) {
        const Clock& k = clocks[i];
        const Rect lr = cl.rects[2 * i], trr = cl.rects[2 * i + 1];
        p.text(chrome_text(cl.labels == 0 ? k.name : k.short_name, z.status_font, z.status_line, false, 400),
               snap_px(lr.x, s), lr.y, bar, rgba_of(label_colour, 1.0f));
        p.text(chrome_text(k.time, z.status_font, z.status_line, true, 400), snap_px(trr.x, s), trr.y, bar,
               rgba_of(k.highlighted ? c.clock_time_hi : c.clock_time, 1.0f));
      }
    }
  }
  flush_painted_keep_vertices(chrome_canvas_.mesh, chrome_canvas_.lists, cap_layer.next);
  // The result is the number of layers that changed, from 0 to 2.
  if (cap_layer.commit(chrome_canvas_.mesh.vertices)) ++changed;
  return changed;
}

// ---- Hover, hits and presses ------------------------------------------------------------------------------------

bool Viewer::rail_item_enabled(RailKind kind, std::size_t index) const {
  // Decides painting and hits alike: an entry disabled here is dimmed, and `rail_hit` passes over
  // it.
  switch (kind) {
    case RailKind::Row:
      return flat_focus();
    case RailKind::Action:
      return true;
    case RailKind::Tile:
      // A tile other than the current one can always be chosen. The current one, or any tile when
      // none is current, acts only while a dashboard is selected and the stage is not frozen.
      if (rail_current && *rail_current != index) return true;
      return selected.has_value() && !frozen;
    case RailKind::Square:
      // Squares work with no dashboard selected, or once the selected one is flat, but not on the
      // way between the two.
      return !frozen && (!selected || flat_focus());
    case RailKind::Separator:
      return false;
  }
  return false;
}

std::optional<std::size_t> Viewer::rail_hit(float x, float y) const {
  if (metrics.rail_width() <= 0) return std::nullopt;
  return rail_hit(rail_layout(), x, y);
}

std::optional<std::size_t> Viewer::rail_hit(const RailLayout& l, float x, float y) const {
  // The order of the tests matters: hidden entries are dropped before their collapsed rects are
  // looked at.
  for (std::size_t i = 0; i < rail_items.size(); ++i)
    if (l.shown(i) && rail_item_enabled(rail_items[i].kind, i) && l.rects[i].contains(x, y)) return i;
  if (l.more && l.more->contains(x, y)) return rail_items.size();
  return std::nullopt;
}

RailKind Viewer::rail_entry_kind(std::size_t index) const {
  // The overflow entry has no item of its own and passes for a tile.
  return index < rail_items.size() ? rail_items[index].kind : RailKind::Tile;
}

std::optional<Rect> Viewer::rail_tip_at(std::size_t index) const { return rail_tip_at(rail_layout(), index); }

std::optional<Rect> Viewer::rail_tip_at(const RailLayout& l, std::size_t index) const {
  // Squares, and the entries whose labels the rail left off, say their
  // label in a tip.
  if (index == rail_items.size()) return l.more;
  // Hidden entries have no place of their own, so they get no tip.
  if (!l.shown(index)) return std::nullopt;
  const RailItem& it = rail_items[index];
  if (it.kind == RailKind::Square || !l.labelled(it.kind, !it.icon.empty())) return l.rects[index];
  return std::nullopt;
}

bool Viewer::on_avatar(float x, float y) const {
  // The same conditions as in painting, so the avatar takes the pointer only where it is drawn.
  return identity && metrics.rail_width() > 0 && avatar_stands() && avatar_rect(0).contains(x, y);
}

bool Viewer::chrome_hover(float x, float y) {
  const ChromeSizes z = sizes_of(metrics);
  const Rect window{viewport.x, viewport.y, viewport.w, viewport.h};
  // The browser covers the rail only when it is open inside this window. Entries under its frame
  // must not react to the pointer.
  const bool drawer_covers =
      browser.is_open() && !browser.own_window() && browser.layout(window).frame.contains(x, y);
  const bool in_rail = z.rail_w > 0 && x >= viewport.x && x <= viewport.x + z.rail_w && y >= viewport.y &&
                       y <= viewport.y + viewport.h && !drawer_covers;
  const bool in_bar = y >= viewport.y && y <= viewport.y + kBar;
  const ClockLayout cl = clock_layout(ui_scale);
  std::optional<std::size_t> clock;
  Rect clock_rect;
  if (!clocks.empty() && in_bar)
    for (std::size_t i = 0; 2 * i + 1 < cl.rects.size(); ++i) {
      const Rect a = cl.rects[2 * i], b = cl.rects[2 * i + 1];
      // Only x is compared, since `in_bar` has settled y: the whole height of the bar above and
      // below a clock counts, from the label's left edge to the time's right edge.
      if (x >= a.x && x <= b.right()) {
        clock = i;
        clock_rect = {a.x, a.y, b.right() - a.x, a.height};
        break;
      }
    }
  bool word = false;
  Rect word_rect;
  if (connection && in_bar && !(browser.is_open() && !browser.own_window())) {
    const float w = std::max(connection_word_width, 0.0f);
    word_rect = {cl.right_limit, cl.text_y, 8 + (w > 0 ? 6 + w : 0.0f), z.status_line};
    word = x >= word_rect.x && x <= word_rect.right();
  }
  std::optional<std::size_t> rail;
  bool avatar = false;
  // The rail laid out once for the hit and the tip.
  std::optional<RailLayout> rail_laid;
  if (in_rail) {
    rail_laid = rail_layout();
    rail = rail_hit(*rail_laid, x, y);
    avatar = on_avatar(x, y);
  }
  // Compared before the new values are stored; the result tells the caller whether anything
  // hovered has changed.
  const bool changed =
      rail != rail_hover || word != connection_hovered || avatar != avatar_hovered || clock != clock_hovered;
  rail_hover = rail;
  connection_hovered = word;
  avatar_hovered = avatar;
  clock_hovered = clock;
  TipTarget next;
  // No tip while a button is held. Otherwise the first match wins: avatar, rail entry, connection,
  // clock.
  if (!pressed) {
    if (avatar) {
      next = {TipKind::Identity, 0, avatar_rect(0)};
    } else if (const std::optional<Rect> tipped = rail ? rail_tip_at(*rail_laid, *rail) : std::nullopt) {
      next = {TipKind::Rail, *rail, *tipped};
    } else if (word) {
      next = {TipKind::Connection, 0, word_rect};
    } else if (clock) {
      next = {TipKind::Clock, *clock, clock_rect};
    }
  }
  // The tip starts over only when its target changes, so moving within one entry does not reset
  // it.
  if (next != tip_target) {
    tip_target = next;
    chrome_tip = HoverTip{0, next.kind.has_value(), false};
  }
  return changed;
}

void Viewer::clear_chrome_hover() {
  const bool any = rail_hover || connection_hovered || avatar_hovered;
  rail_hover.reset();
  connection_hovered = false;
  avatar_hovered = false;
  clock_hovered.reset();
  if (any) {
    tip_target = TipTarget{};
    chrome_tip = HoverTip{};
  }
}

ui_paint::Rect Viewer::top_bar_rect() const {
  // The rectangle that painting gives the caption strip, so presses and releases are tested where
  // the buttons are drawn.
  return {viewport.x + metrics.rail_width(), viewport.y, std::max(viewport.w - metrics.rail_width(), 1.0f), kBar};
}

bool Viewer::captures_pointer(float x, float y) {
  // An open prompt or modal takes the pointer everywhere; the browser's frame and the avatar take
  // it only over themselves.
  if (prompt_open() || modal_active()) return true;
  const Rect window{viewport.x, viewport.y, viewport.w, viewport.h};
  if (browser.is_open() && !browser.own_window() && browser.layout(window).frame.contains(x, y)) return true;
  return on_avatar(x, y);
}

bool Viewer::window_drag_area(float x, float y) {
  const Rect window{viewport.x, viewport.y, viewport.w, viewport.h};
  // Anything lying over the bar has to be asked first, or the window would move from under the
  // browser or a prompt.
  if (browser.is_open() && !browser.own_window() && browser.layout(window).frame.contains(x, y)) return false;
  if (prompt_open() || modal_active()) return false;
  const float rail = metrics.rail_width();
  // The rail's corner beside the top bar moves the window too, whatever the stage is showing.
  if (x >= viewport.x && x <= viewport.x + rail && y >= viewport.y && y <= viewport.y + kBar) return true;
  const Rect bar = top_bar_rect();
  // The caption buttons lie within the bar and must keep their clicks.
  if (!bar.contains(x, y) || caption.item_at(bar, x, y)) return false;
  if (frozen) return true;
  // While the cards are shown, the bar belongs to the stage, and it moves the window only if
  // `drag_strip` is set.
  if (!(flat_focus() || drag_strip)) return false;
  // A hovered card's label can reach into the bar. The pointer on it belongs to the card, unless a
  // pane is being dragged.
  if (!is_dragging_pane() && hovered && keep_hover(*hovered, x, y)) return false;
  return true;
}

bool Viewer::caption_press(float x, float y) {
  // A press is refused under a prompt, a modal or the browser's frame, so a button beneath them is
  // not pressed through them.
  if (caption.count() == 0 || prompt_open() || modal_active()) return false;
  const Rect window{viewport.x, viewport.y, viewport.w, viewport.h};
  if (browser.is_open() && !browser.own_window() && browser.layout(window).frame.contains(x, y)) return false;
  return caption.on_press(top_bar_rect(), x, y);
}

std::optional<std::size_t> Viewer::caption_release(float x, float y) {
  // Not barred by prompts or the browser as the press is, so a press already begun still gets its
  // release.
  return caption.release(top_bar_rect(), x, y);
}

}  // namespace dashboard

/*
 * Runs the popup that completes an "@" mention. update finds the query at the end of the text and
 * fills the state's rows with matching members, layout shapes their labels, place computes the
 * popup's rectangle, and paint and pick_at work on that rectangle with the same row height. All of
 * them but place share one MentionState, and layout has to follow update, since new rows start
 * without labels and paint draws no text for them.
 */
#include "hub/mention.hpp"

#include <algorithm>
#include <cmath>

#include "fmt/format.h"
#include "hub/rail_paint.hpp"
#include "text-engine/unicode.hpp"

namespace hub::mention {

namespace {

bool is_space(char32_t c) { return (c >= 9 && c <= 13) || c == 32 || text_engine::is_white_space(c); }

bool is_query_char(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (c == '-' || c == '.' || c == '_') return true;
  return c > 127 && (text_engine::is_alphabetic(c) || text_engine::is_numeric(c));
}

// Case folding in ICU's root locale, so "Ä" and "ä" meet whatever the user's locale.
std::string lower(std::string_view s) { return text_engine::fold_case(s); }

// Any difference, even in presence alone, makes update rebuild the rows.
bool same_member(const Member& a, const Member& b) {
  return a.kind == b.kind && a.key == b.key && a.name == b.name && a.display_name == b.display_name &&
         a.avatar == b.avatar && a.first_flag == b.first_flag && a.is_agent == b.is_agent;
}

}  // namespace

// The query must reach the end of the text, and its "@" must start the text or follow white space:
// "hi @an" gives "an", a lone "@" gives an empty query, and "a@b" or "hi @an " gives none.
std::optional<std::string> active_query(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  if (at > 0) {
    // The character before the at-sign: step back to its first byte.
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    const char32_t before = text_engine::decode_utf8(text, i);
    if (!is_space(before)) return std::nullopt;
  }
  const std::string_view rest = text.substr(at + 1);
  // Decoding moves i past each character, so the loop has no step of its own.
  for (std::size_t i = 0; i < rest.size();) {
    if (!is_query_char(text_engine::decode_utf8(rest, i))) return std::nullopt;
  }
  return std::string(rest);
}

// Expects q already folded by lower, as update passes it. It matches a prefix of the display name,
// of any word in the name, or of the key; an empty q matches everyone.
bool matches(const Member& member, std::string_view q) {
  if (q.empty()) return true;
  if (lower(member.display_name).starts_with(q)) return true;
  const std::string name = lower(member.name);
  std::size_t i = 0, word = std::string::npos;
  const std::string_view n = name;
  // The loop runs once more at i == n.size() to test the last word. For "ann lee" the space at 3
  // closes "ann" and the end at 7 closes "lee", so "le" matches.
  while (i <= n.size()) {
    const std::size_t here = i;
    const bool end = i == n.size();
    const bool space = !end && is_space(text_engine::decode_utf8(n, i));
    if (end || space) {
      if (word != std::string::npos && n.substr(word, here - word).starts_with(q)) return true;
      word = std::string::npos;
      if (end) break;
    } else if (word == std::string::npos) {
      word = here;
    }
  }
  return lower(member.key).starts_with(q);
}

void update(MentionState& state, std::string_view text, std::span<const Member> members) {
  const std::optional<std::string> q = active_query(text);
  if (!q) {
    state.dismissed_query.reset();
    state.rows.clear();
    return;
  }
  // A dismissed popup stays closed while the query is unchanged; after dismissing "an", typing
  // "ann" opens it again.
  if (state.dismissed_query) {
    if (*state.dismissed_query == *q) {
      state.rows.clear();
      return;
    }
    state.dismissed_query.reset();
  }
  const std::string lq = lower(*q);
  std::vector<const Member*> found;
  for (const Member& m : members) {
    if (found.size() == kMentionLimit) break;
    if (matches(m, lq)) found.push_back(&m);
  }
  // Returning here also keeps rows.size() - 1 below from wrapping around at zero.
  if (found.empty()) {
    state.rows.clear();
    return;
  }
  bool same = found.size() == state.rows.size();
  for (std::size_t i = 0; same && i < found.size(); ++i) same = same_member(*found[i], state.rows[i].member);
  if (!same) {
    state.rows.clear();
    for (const Member* m : found) state.rows.push_back(MentionRow{*m, std::nullopt, std::nullopt});
    // The new rows have no labels. Without this reset, layout would skip them whenever the texts
    // equal the previous ones, as after a presence change.
    state.label_texts.reset();
  }
  if (!state.query || *state.query != *q) state.selected = 0;
  state.query = *q;
  // With an unchanged query the list can still shrink: selection 4 with 3 rows left becomes 2.
  state.selected = std::min(state.selected, state.rows.size() - 1);
}

void layout(MentionState& state, const table::TableStyle& style, const MentionMetrics& metrics,
            ui_core::FontSystem& fonts, float width) {
  // Colours are taken before the early returns, so a new style shows without shaping the labels
  // again.
  const RowColours c = RowColours::of(style);
  state.border = c.border;
  state.background = c.background;
  state.hover_fill = c.guide;
  state.selected_fill = c.accent;
  state.primary_text = c.text;
  state.secondary_text = c.muted_text;
  if (state.rows.empty()) return;
  std::vector<std::string> texts;
  texts.reserve(state.rows.size() * 2);
  for (const MentionRow& r : state.rows) {
    texts.push_back(r.member.display_name);
    texts.push_back(r.member.name);
  }
  // NaN never equals: a NaN width lays out every time, unbounded.
  const float fit = width > 0 ? width : 0.0f;
  // A zero, negative or NaN width has become 0 in fit.
  if (state.label_texts == texts && state.label_width == fit) return;
  const float s = metrics.body_size;
  // Row (x + 3, w - 6); the primary label starts 8 into it and keeps 8 free
  // at its right end.
  const float inner = std::max(fit - 6 - 16, 0.0f);
  for (MentionRow& r : state.rows) {
    r.primary = ui_core::Label::make(fmt::format("@{}", r.member.display_name), s, s + 6, fonts);
    r.primary->max_width = inner;
    r.primary->layout(fonts);
    r.secondary = ui_core::Label::make(r.member.name, s, s + 6, fonts);
    // The primary label must be laid out first, as the secondary gets the rest: width 260 gives
    // inner 238, and a primary 100 wide leaves 128 after the gap of 10.
    r.secondary->max_width = std::max(inner - r.primary->shown_width - 10, 0.0f);
    r.secondary->layout(fonts);
  }
  state.label_texts = std::move(texts);
  state.label_width = fit;
}

ui_paint::Rect place(float caret_x, ui_paint::Rect composer, ui_paint::Rect pane, std::size_t rows,
                     const MentionMetrics& metrics) {
  const float w = std::min(pane.width - 16, 260.0f);
  const float h = float(rows) * metrics.row_height + 8;
  float x = std::min(caret_x, composer.x + composer.width - w);
  x = std::min(x, pane.x + pane.width - w - 8);
  // The left limit comes last, so it wins when the limits conflict.
  x = std::max(x, pane.x + 8);
  // Sits 6 above the composer, but never higher than 4 below the pane's top.
  const float y = std::max(composer.y - h - 6, pane.y + 4);
  return {x, y, w, h};
}

void paint(const MentionState& state, ui_paint::Paint& painter, ui_paint::Rect rect, const MentionMetrics& metrics) {
  if (!state.query || state.rows.empty()) return;
  const float e = metrics.row_height;
  painter.fill_rounded_rect_uniform(rect, 8, state.border);
  painter.fill_rounded_rect_uniform({rect.x + 1, rect.y + 1, rect.width - 2, rect.height - 2}, 7, state.background);
  const auto [hx, hy] = state.hover;
  for (std::size_t i = 0; i < state.rows.size(); ++i) {
    const ui_paint::Rect row{rect.x + 3, rect.y + 4 + float(i) * e, rect.width - 6, e};
    if (i == state.selected) {
      ui_paint::Rgba fill = state.selected_fill;
      // Only the local copy is faded; the state keeps its full accent.
      fill.a *= 0.18f;
      painter.fill_rounded_rect_uniform(row, 5, fill);
    } else if (row.contains(hx, hy)) {
      painter.fill_rounded_rect_uniform(row, 5, state.hover_fill);
    }
    const MentionRow& r = state.rows[i];
    if (!r.primary) continue;
    const float px = rect.x + 3 + 8;
    painter.text(r.primary->buffer, px, row.y + (e - r.primary->line_height) / 2, rect, state.primary_text);
    if (r.secondary) {
      const float sx = px + r.primary->shown_width + 10;
      painter.text(r.secondary->buffer, sx, row.y + (e - r.secondary->line_height) / 2, rect, state.secondary_text);
    }
  }
}

std::optional<std::string> pick_at(MentionState& state, float x, float y, ui_paint::Rect rect,
                                   const MentionMetrics& metrics) {
  const bool inside = x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
  if (inside) {
    if (state.rows.empty()) return std::nullopt;
    const float e = metrics.row_height;
    const float f = e > 0 ? std::floor((y - rect.y - 4) / e) : 0;
    const std::size_t last = state.rows.size() - 1;
    // The 4 of padding above and below counts as the first and last row. With row height 28 and
    // the popup at y 100, a press at 165 gives floor(61 / 28) = 2. The bound is checked before the
    // cast to an integer.
    const std::size_t index = !(f > 0) ? 0 : std::min<std::size_t>(last, f >= float(last) ? last : std::size_t(f));
    state.selected = index;
    return state.rows[index].member.display_name;
  }
  // A press outside dismisses the current query, which update then compares against. The reset is
  // needed because a moved-from optional still holds a value.
  state.dismissed_query = std::move(state.query);
  state.query.reset();
  state.rows.clear();
  return std::nullopt;
}

}  // namespace hub::mention

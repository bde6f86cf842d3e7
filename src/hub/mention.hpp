#pragma once
// Mentions: while the user types an at-sign and the start of a name in the
// composer, the pane offers up to six members of the shown conversation
// above the composer. `MentionState` is one plain value inside the hub pane
// on the frame thread: `mention::update` after every composer edit,
// `mention::layout` when the composer is painted, `mention::paint` on the
// pane's floating layer and `mention::pick_at` on every press while the
// list is open. Only the conversation's members are ever offered; nothing
// here inserts text (the pane does, with the picked display name).
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hub/model.hpp"
#include "table/style.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/paint.hpp"

namespace hub {

// At most this many candidates are offered.
inline constexpr std::size_t kMentionLimit = 6;

struct MentionRow {
  Member member;
  std::optional<ui_core::Label> primary;    // "@" and the display name
  std::optional<ui_core::Label> secondary;  // the member's name
};

// The metrics the popup reads from the hub look: the body text size and the
// list row height.
struct MentionMetrics {
  float body_size = 14;
  float row_height = 26;
};

struct MentionState {
  std::vector<MentionRow> rows;  // empty: closed
  std::optional<std::string> query;            // as typed, not lower-cased
  std::optional<std::string> dismissed_query;  // the list stays closed while the query equals it
  std::optional<std::vector<std::string>> label_texts;  // layout cache
  float label_width = -1;                               // the list width the labels were fitted to
  std::size_t selected = 0;
  std::pair<float, float> hover{-10000, -10000};
  // From the palette's table style at layout: outer border, background,
  // hover-row fill, selected-row fill, primary and secondary text.
  ui_paint::Rgba border, background, hover_fill, selected_fill, primary_text, secondary_text;

  bool open() const { return !rows.empty(); }
};

namespace mention {

// The mention being typed at the end of the text: everything after the last
// at-sign, when that at-sign starts the text or follows white space and the
// rest is made of alphanumerics, '-', '.' and '_'.
std::optional<std::string> active_query(std::string_view text);
// The candidate filter; `lower_query` is already lower-cased.
bool matches(const Member& member, std::string_view lower_query);
// Recomputes the list; an empty text (composer not focused) closes it.
void update(MentionState& state, std::string_view text, std::span<const Member> members);
// Builds the row labels when the rows or the list's width changed, and
// takes the colours. The labels are fitted to a list `width` wide: the
// primary label to the row less its 8-pixel insets, the secondary label to
// what the primary leaves after its 10-pixel gap, each cut with a trailing
// "…" when it does not fit (a name is never drawn past the list's edge).
void layout(MentionState& state, const table::TableStyle& style, const MentionMetrics& metrics,
            ui_core::FontSystem& fonts, float width = std::numeric_limits<float>::infinity());
// Where the list goes for `rows` rows: width min(pane width - 16, 260),
// height rows x row height + 8; left at the caret, moved left so that it
// ends at the composer box's right edge and 8 inside the pane's right edge,
// then at least 8 from the pane's left edge; top 6 above the composer box,
// at least 4 below the pane's top.
ui_paint::Rect place(float caret_x, ui_paint::Rect composer, ui_paint::Rect pane, std::size_t rows,
                     const MentionMetrics& metrics);
void paint(const MentionState& state, ui_paint::Paint& painter, ui_paint::Rect rect, const MentionMetrics& metrics);
// A press: inside the list selects the row under it and returns its member's
// display name; outside dismisses the list and returns none.
std::optional<std::string> pick_at(MentionState& state, float x, float y, ui_paint::Rect rect,
                                   const MentionMetrics& metrics);

}  // namespace mention

}  // namespace hub

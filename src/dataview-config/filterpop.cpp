// The filter popup: opening, rows from the filter, term edits, values,
// releases and Apply; then layout, painting and pointer input.
//
// Sections:
//   rows and terms
//   opening, values from the host, keys
//   releases and the Apply filter
//   layout (prepare)
//   painting
//   pointer input
#include "dataview-config/filterpop.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "table/panes.hpp"
#include "text-engine/unicode.hpp"

namespace dataview_config {

using dataview::WildcardTerm;
using dataview::Wildcards;
using dataview::WireFilter;

namespace {

constexpr float kL = 14;    // small line
constexpr float kRow = 24;  // value row
constexpr std::string_view kWarning = "^ $ | & ! can't appear in terms (the v0 wire can't escape them)";
constexpr std::array<std::string_view, 4> kModes{"contains", "starts", "ends", "is"};

float control_height() { return table::GridDensity::preset(1).control_height; }


// Lays out one line at size 11. Any weight other than 400 has to be set before layout(), so that
// the label is shaped with the weight it is painted in.
ui_core::Label small(std::string_view text, float max_w, FontSystem& fonts, std::uint16_t weight = 400) {
  ui_core::Label l = ui_core::Label::make(std::string(text), 11, kL, fonts);
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_w;
  l.layout(fonts);
  return l;
}

ui_core::Label body(std::string_view text, float max_w, FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(std::string(text), 13, 18, fonts);
  l.max_width = max_w;
  l.layout(fonts);
  return l;
}

// Builds a strip of n cells with one already selected, so the readers of selected get an index
// from the start.
ui_core::SegmentStrip strip_of(std::size_t n, std::size_t selected) {
  ui_core::SegmentStrip s = ui_core::SegmentStrip::with_len(n);
  s.set_selected(true, selected);
  return s;
}

// decode_utf8 moves `at` past the character it read, which is why the loop has no increment of its
// own. Testing decoded characters rather than bytes lets insert_text filter the same text
// character by character.
bool has_reserved(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (reserved_filter_char(text_engine::decode_utf8(text, at))) return true;
  }
  return false;
}

ui_core::FieldStyle term_style() {
  const table::GridDensity d = table::GridDensity::preset(1);
  return ui_core::FieldStyle{text_engine::Family::sans_serif(), d.text_size, d.line_height, d.control_height, d.inset, {}};
}

// Right-aligns a strip: the widths go in first because the total is taken from them. With right =
// 360 and a total of 90 the strip starts at x = 270.
void place_strip(ui_core::SegmentStrip& s, std::span<const float> widths, float right, float y, float h) {
  s.set_widths(widths);
  const float total = s.total_width();
  s.rect = {right - total, y, total, h};
}

// An empty rect is the sign for "not shown": paint() skips the terms and tests strips when their
// width is 0. Hover and press go too, so a strip that comes back later doesn't show stale state.
void hide_strip(ui_core::SegmentStrip& s) {
  s.rect = {};
  s.hovered.reset();
  s.pressed.reset();
}

}  // namespace

// The one definition of the reserved set. The term field's character filter, insert_text and
// commit_terms all go through it, so a change here reaches typing, pasting and committing
// together.
bool reserved_filter_char(char32_t c) { return c == U'^' || c == U'$' || c == U'|' || c == U'&' || c == U'!'; }

// ---- rows and terms ----------------------------------------------------------------

FilterPopup FilterPopup::make() {
  FilterPopup p;
  p.terms_match = strip_of(2, 0);
  p.tests_match = strip_of(2, 0);
  p.boundary = strip_of(2, 0);
  return p;
}

// Appends a row for an existing term, or a blank one in mode 0 when term is null. The mode's enum
// value is used directly as the cell index, so kModes, the four cells and dataview::MatchMode have
// to keep the same order.
void FilterPopup::add_term_row(const WildcardTerm* term, FontSystem& fonts) {
  TermRow row;
  row.modes = strip_of(4, term ? std::size_t(term->mode) : 0);
  row.input = ui_core::TextField::make(
      "text", term ? std::string_view(term->text) : std::string_view(),
      [](char32_t c) { return c != U'\n' && c != U'\r' && !reserved_filter_char(c); }, term_style(), fonts);
  row.negated = term && term->exclude;
  term_rows.push_back(std::move(row));
}

// Rebuilds the editable state from working_filter; open_for and Reset both use it. A raw wildcard
// text becomes `verbatim` and leaves term_rows empty, while parsed terms get one row apiece.
// `editing` is an index into term_rows, so it can't outlive the clear.
void FilterPopup::load_rows(FontSystem& fonts) {
  term_rows.clear();
  verbatim.reset();
  editing.reset();
  // "any" is the default when there are no parsed terms to say otherwise.
  terms_match.set_selected(true, 0);
  if (const auto& w = working_filter.wildcards) {
    if (const Wildcards::Raw* raw = w->raw()) {
      verbatim = raw->text;
    } else if (const Wildcards::Terms* t = w->terms()) {
      for (const WildcardTerm& term : t->terms) add_term_row(&term, fonts);
      terms_match.set_selected(true, t->any ? 0 : 1);
    }
  }
  // Cell 0 is "both" (And) and cell 1 is "either" (Or); built_filter reads the cells back with the
  // same numbering. The strips hold the current choice from here on, and working_filter's logical
  // and values_boundary aren't updated on a click.
  tests_match.set_selected(true, working_filter.logical == dataview::FilterLogic::Or ? 1 : 0);
  boundary.set_selected(true, working_filter.values_boundary == dataview::ValuesBoundary::Exclusive ? 1 : 0);
}

// Copies the rows into working_filter.wildcards, replacing what was there. Anything that changes a
// row's text, mode or negation, or removes a row, has to call this, because prepare() looks at
// wildcards to decide whether the "Tests match" choice is shown.
void FilterPopup::commit_terms() {
  // While a raw text is kept there are no rows, so going on would reach the empty case below and
  // erase the raw wildcards.
  if (verbatim) return;
  Wildcards::Terms terms;
  for (const TermRow& row : term_rows) {
    std::string text = row.input.input.text();
    // A skipped row stays on screen but adds no term. Rows "foo", "" and "bar" give two terms.
    if (text.empty() || has_reserved(text)) continue;
    const std::size_t mode = row.modes.selected.value_or(0);
    // The clamp keeps the cast within the four modes, 0 to 3.
    terms.terms.push_back(WildcardTerm{dataview::MatchMode(std::min<std::size_t>(mode, 3)), std::move(text), row.negated});
  }
  // With no usable term the optional is cleared rather than left holding an empty list, since
  // has_value() is read as "there is a text test".
  if (terms.terms.empty()) {
    working_filter.wildcards.reset();
    return;
  }
  terms.any = terms_match.selected.value_or(0) != 1;
  working_filter.wildcards = Wildcards{std::move(terms)};
}

// Drops presses and the scrollbar drag but leaves hover alone, because the pointer is still where
// it was. pointer_up calls this before its early returns, so a control it didn't reach can't stay
// pressed until a later release.
void FilterPopup::clear_pressed() {
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) s->pressed.reset();
  for (PopupButton* b : {&discard_verbatim, &add_term, &load_all, &reset, &cancel, &apply}) b->pressed = false;
  for (TermRow& r : term_rows) {
    r.modes.pressed.reset();
    r.negate.pressed = false;
    r.remove.pressed = false;
  }
  dragging = false;
}

// Ends the interaction without touching the filters or values; open_for overwrites those. Hover is
// cleared here as well, so that the next opening doesn't begin with a lit control.
void FilterPopup::close() {
  open = false;
  editing.reset();
  input_press = false;
  clear_pressed();
  value_hover.reset();
  hot = false;
  for (PopupButton* b : {&discard_verbatim, &add_term, &load_all, &reset, &cancel, &apply}) b->hovered = false;
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) s->hovered.reset();
  for (TermRow& r : term_rows) {
    r.modes.hovered.reset();
    r.negate.hovered = r.remove.hovered = false;
  }
}

// ---- opening, values from the host, keys ---------------------------------------------

void FilterPopup::open_for(Rect anchor_rect, Rect bounds_rect, std::string id, std::string name, WireFilter filter,
                           std::vector<std::string> initial_scope, FontSystem& fonts) {
  anchor = anchor_rect;
  bounds = bounds_rect;
  field_id = std::move(id);
  display_name = std::move(name);
  // The copy has to come before the move on the next line, which leaves `filter` unusable.
  opened_filter = filter;
  working_filter = std::move(filter);
  scope_values = std::move(initial_scope);
  all_values.reset();
  load_error.reset();
  // Clearing `loading` also makes set_all_values drop an answer to a request from an earlier
  // session, unless this one has asked again.
  loading = warning = false;
  editing.reset();
  value_hover.reset();
  scroll_offset = 0;
  dragging = hot = input_press = false;
  fade = 0;
  // Needs working_filter in place, as the rows and the strips' selections are read from it.
  load_rows(fonts);
  open = dirty = true;
  // Placing: below the anchor, else above; kept 16 px inside the bounds on
  // an axis where it fits with both margins, else only inside them.
  auto min_nan = [](float a, float b) { return std::isnan(a) ? b : std::min(a, b); };
  // h0 is only a provisional height for choosing a side; prepare() sets rect.height from the
  // content but keeps x and y. Bounds 1000 wide give min(968, 372) = 372, and 300 wide give 268. A
  // NaN bound falls back to the fixed size.
  const float w = min_nan(bounds.width - 32, 372), h0 = min_nan(bounds.height - 32, 320);
  float x = anchor.x;
  float y = anchor.y + anchor.height + 6;
  // Example: an anchor at y 700, 24 high, in bounds from 0 to 800 gives 730 below. 730 + 320
  // passes 784, so the popup goes above, at 700 - 6 - 320 = 374.
  if (y + h0 > bounds.y + bounds.height - 16) y = anchor.y - 6 - h0;
  auto keep = [](float v, float start, float size, float extent) {
    const float m = size <= extent - 32 ? 16.0f : 0.0f;
    v = std::min(v, start + extent - m - size);
    // The start edge is applied last, so it wins if both edges can't be met.
    return std::max(v, start + m);
  };
  rect = {keep(x, bounds.x, w, bounds.width), keep(y, bounds.y, h0, bounds.height), w, h0};
}

// The host's answers carry the field id, so one meant for a field the popup has since left is
// ignored.
void FilterPopup::set_scope_values(std::string_view id, std::vector<std::string> values) {
  if (!open || id != field_id) return;
  scope_values = std::move(values);
  dirty = true;
}

// Accepted only while a request is pending, so an answer that arrives after fail_all_values
// doesn't replace the error. Once set, all_values takes the place of scope_values in
// shown_values() and the "Load all values" button goes away.
void FilterPopup::set_all_values(std::string_view id, std::vector<std::string> values) {
  if (!open || id != field_id || !loading) return;
  all_values = std::move(values);
  loading = false;
  load_error.reset();
  dirty = true;
}

// Clearing `loading` while all_values is still unset brings the "Load all values" button back, so
// the request can be repeated.
void FilterPopup::fail_all_values(std::string_view id, std::string message) {
  if (!open || id != field_id) return;
  loading = false;
  load_error = std::move(message);
  dirty = true;
}

// Inserts typed or pasted text into the edited row without its reserved characters: "a|b" arrives
// as "ab" and turns the warning on. The warning stays until a later insert has no reserved
// character or backspace is used. Does nothing when no row is being edited.
void FilterPopup::insert_text(std::string_view text, FontSystem& fonts) {
  if (!open || !editing || *editing >= term_rows.size()) return;
  const bool w = has_reserved(text);
  if (w != warning) dirty = true;
  warning = w;
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    // Copies the original bytes of the character, from `from` up to where decode_utf8 left `at`,
    // so nothing is encoded again.
    if (!reserved_filter_char(text_engine::decode_utf8(text, at))) kept.append(text.substr(from, at - from));
  }
  TermRow& row = term_rows[*editing];
  row.input.insert_text(kept);
  row.input.layout(fonts);
  commit_terms();
  dirty = true;
}

void FilterPopup::backspace(FontSystem& fonts) {
  if (!open || !editing || *editing >= term_rows.size()) return;
  TermRow& row = term_rows[*editing];
  row.input.input.backspace();
  row.input.layout(fonts);
  warning = false;
  commit_terms();
  dirty = true;
}

// Closes in two steps: the first call only ends term editing, the next closes the popup. The
// result says whether the call had any effect, so false means the popup was already closed.
bool FilterPopup::dismiss() {
  if (!open) return false;
  if (editing) {
    editing.reset();
    return true;
  }
  close();
  return true;
}

// Lists the source values in their own order, then the checked ones the source lacks, marked kept.
// Source {a, b} with checked {b, z} gives a unchecked, b checked, z checked and kept. Without the
// second loop a checked value outside the current data would stay in the filter with no row to
// uncheck it.
std::vector<ShownValue> FilterPopup::shown_values() const {
  const std::vector<std::string>& source = all_values ? *all_values : scope_values;
  const auto& checked = working_filter.values;
  std::vector<ShownValue> out;
  out.reserve(source.size() + checked.size());
  for (const std::string& v : source) {
    out.push_back({v, std::find(checked.begin(), checked.end(), v) != checked.end(), false});
  }
  for (const std::string& v : checked) {
    if (std::find(source.begin(), source.end(), v) == source.end()) out.push_back({v, true, true});
  }
  return out;
}

// Unchecking a kept value removes its row at the next prepare(), since only the check put it in
// the list.
void FilterPopup::toggle_value(const std::string& text) {
  auto& values = working_filter.values;
  if (auto it = std::find(values.begin(), values.end(), text); it != values.end()) {
    values.erase(it);
  } else {
    values.push_back(text);
  }
  dirty = true;
}

// The order matters: a pending request hides an older error, and an error hides the source
// description.
std::string FilterPopup::status_text() const {
  if (loading) return "loading all values\u2026";
  if (load_error) return "all-values ask failed: " + *load_error;
  if (all_values) return "all values under the current scope";
  return "from current data";
}

// ---- releases and the Apply filter -------------------------------------------------

WireFilter FilterPopup::built_filter() {
  commit_terms();
  WireFilter out;
  out.wildcards = working_filter.wildcards;
  out.values = working_filter.values;
  out.limit = working_filter.limit;
  if (!out.values.empty()) {
    out.values_boundary =
        boundary.selected == 1 ? dataview::ValuesBoundary::Exclusive : dataview::ValuesBoundary::Inclusive;
    if (out.wildcards) out.logical = tests_match.selected == 1 ? dataview::FilterLogic::Or : dataview::FilterLogic::And;
  }
  return out;
}

// Finishes a click. A button counts only if it was pressed and the release is inside it, so
// sliding off cancels. The cases run in a fixed order and the first that applies returns; only
// "Load all values" and Apply give the caller an outcome with a kind set.
FilterPopupOutcome FilterPopup::pointer_up(float x, float y, FontSystem& fonts) {
  if (!open) return {};
  dragging = false;
  input_press = false;
  // Clears the press whether or not it hits, so a button passed over here can't fire on a later
  // release.
  auto released = [&](PopupButton& b) {
    const bool hit = b.pressed && contains_point(b.rect, x, y);
    b.pressed = false;
    return hit;
  };
  // 1. Term rows: toggles and mode cells, then remove buttons.
  bool changed = false;
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < term_rows.size(); ++i) {
    TermRow& row = term_rows[i];
    if (released(row.negate)) {
      row.negated = !row.negated;
      changed = true;
    }
    const std::optional<std::size_t> before = row.modes.selected;
    const auto [clicked, cell] = row.modes.release(x, y);
    // Clicking the mode already selected leaves `changed` false, so nothing is committed for it.
    if (clicked) {
      row.modes.set_selected(true, cell);
      if (row.modes.selected != before) changed = true;
    }
    // Only noted here: erasing inside the loop would shift the rows still to be visited and
    // invalidate `row`.
    if (released(row.remove)) removed = i;
  }
  if (removed) {
    term_rows.erase(term_rows.begin() + std::ptrdiff_t(*removed));
    // The indexes after the removed row have moved down by one, so `editing` could point at a
    // different row.
    editing.reset();
    commit_terms();
    dirty = true;
    clear_pressed();
    return {};
  }
  // 2. The verbatim text's discard button.
  if (released(discard_verbatim)) {
    verbatim.reset();
    working_filter.wildcards.reset();
    dirty = true;
    clear_pressed();
    return {};
  }
  // 3.
  if (changed) {
    commit_terms();
    dirty = true;
    clear_pressed();
    return {};
  }
  // 4-5. The choices.
  if (const auto [clicked, cell] = terms_match.release(x, y); clicked) {
    terms_match.set_selected(true, cell);
    commit_terms();
    dirty = true;
    clear_pressed();
    return {};
  }
  for (ui_core::SegmentStrip* s : {&tests_match, &boundary}) {
    if (const auto [clicked, cell] = s->release(x, y); clicked) {
      // No commit is needed for these two: built_filter reads their selected cells when Apply is
      // released.
      s->set_selected(true, cell);
      dirty = true;
      clear_pressed();
      return {};
    }
  }
  // 6-10. Buttons.
  if (released(add_term) && !verbatim) {
    add_term_row(nullptr, fonts);
    dirty = true;
    clear_pressed();
    return {};
  }
  if (released(load_all) && load_all.shown) {
    // Set before returning, since set_all_values takes the host's answer only while `loading` is
    // true.
    loading = true;
    load_error.reset();
    dirty = true;
    clear_pressed();
    return {FilterPopupOutcome::Kind::LoadAllValues, {}};
  }
  if (released(reset)) {
    // Goes back to the filter the popup opened with. Loaded values and the scroll offset are kept.
    working_filter = opened_filter;
    load_rows(fonts);
    dirty = true;
    clear_pressed();
    return {};
  }
  if (released(cancel)) {
    // The edits are dropped without an outcome; the next open_for replaces them.
    close();
    return {};
  }
  if (released(apply)) {
    FilterPopupOutcome out{FilterPopupOutcome::Kind::Applied, built_filter()};
    close();
    return out;
  }
  clear_pressed();
  return {};
}

// ---- layout (prepare) ----------------------------------------------------------------

void FilterPopup::prepare(FontSystem& fonts) {
  if (!open) return;
  const float x = rect.x, y = rect.y, w = rect.width;
  const float h = control_height();
  if (dirty) {
    title_ = small("FILTER \u2014 " + display_name, w - 24, fonts, 600);
    captions_.clear();
    // paint() picks these by index: 0 heads the terms, 1 the values, and 2 to 4 caption the three
    // choices. It also expects exactly five.
    for (std::string_view c : {"Text terms", "Values", "Terms match", "Tests match", "Boundary"}) {
      captions_.push_back(small(c, w, fonts));
    }
    // Fills `out` with the cell labels and returns the cell widths: the text width rounded up plus
    // 14 for padding, so a text of 30.2 gives 31 + 14 = 45.
    auto cells = [&](std::initializer_list<std::string_view> texts, float max_w, std::vector<ui_core::Label>& out) {
      out.clear();
      std::vector<float> widths;
      for (std::string_view t : texts) {
        out.push_back(small(t, max_w, fonts));
        widths.push_back(std::ceil(ui_core::text::measure_width(t, 11, kL, fonts)) + 14);
      }
      return widths;
    };
    mode_widths_ = cells({kModes[0], kModes[1], kModes[2], kModes[3]}, 80, mode_labels_);
    terms_match.set_widths(cells({"any", "all"}, 60, terms_labels_));
    tests_match.set_widths(cells({"both", "either"}, 60, tests_labels_));
    boundary.set_widths(cells({"Include", "Exclude"}, 80, boundary_labels_));
    button_labels_.clear();
    for (std::string_view b : {"Reset", "Cancel", "Apply"}) button_labels_.push_back(body(b, 64, fonts));
    mark_labels_.clear();
    // Also read by index in paint(): 0 "+ term", 1 the load button, 2 the negate mark, 3 the cross
    // for remove and discard, 4 the kept tag.
    for (std::string_view m : {"+ term", "Load all values", "!", "\u2715", "(kept)"}) {
      mark_labels_.push_back(small(m, 120, fonts));
    }
    status_ = small(status_text(), w - 134, fonts);
    if (warning) warning_label_ = small(kWarning, w - 24, fonts);
    if (verbatim) verbatim_label_ = body("verbatim: " + *verbatim, w - 50, fonts);
    // A snapshot that painting and hit testing share, with value_labels_ running parallel to it.
    // Pointer input between two prepare() calls thus acts on the rows last laid out, even if the
    // values have changed since.
    shown = shown_values();
    value_labels_.clear();
    value_labels_.reserve(shown.size());
    for (const ShownValue& v : shown) value_labels_.push_back(body(v.text, w - 94, fonts));
    dirty = false;
  }
  // Term rows.
  const float rows_top = y + 12 + 2 * (kL + 4);
  const std::size_t n = verbatim ? 0 : term_rows.size();
  for (std::size_t i = 0; i < term_rows.size(); ++i) {
    TermRow& row = term_rows[i];
    const Rect r{x + 12, rows_top + float(i) * (h + 6), w - 24, h};
    const float right = r.x + r.width;
    row.modes.set_widths(mode_widths_);
    row.modes.rect = {r.x, r.y, row.modes.total_width(), h};
    const float ix = r.x + row.modes.total_width() + 6;
    // The input takes what is left between the mode strip and the two buttons on the right, but no
    // less than 30 px.
    row.input.rect = {ix, r.y, std::max(right - 46 - 6 - ix, 30.0f), h};
    row.input.layout(fonts);
    row.negate.rect = {right - 46, r.y, 20, h};
    row.remove.rect = {right - 20, r.y, 18, h};
    const std::string text = row.input.input.text();
    // Rows are visited on each call, so the label is laid out again only when its text differs
    // from the field's.
    if (!row.label_built || row.label.text != text) {
      row.label = ui_core::Label::make(text, row.input.style.font_size, row.input.style.line_height, fonts);
      row.label.max_width = 4000;
      row.label.layout(fonts);
      row.label_built = true;
    }
  }
  discard_verbatim.rect = verbatim ? Rect{x + w - 32, rows_top, 18, h} : Rect{};
  add_term.rect = verbatim ? Rect{} : Rect{x + 12, rows_top + float(n) * (h + 6), 76, 22};
  // Height from the caption down to the end of the terms part. With two rows it is 2(h + 6) + 18 +
  // 30, the 30 making room for the 22 px "+ term" button.
  const float block = verbatim ? h + 6 + kL + 4 : float(n) * (h + 6) + kL + 4 + 30;
  float c = y + 12 + kL + 4 + block + 6;
  // any/all means nothing for a single term. Rows are counted here, not usable terms, so a blank
  // second row is enough to show the choice.
  const bool show_terms_match = !verbatim && term_rows.size() >= 2;
  if (show_terms_match) {
    place_strip(terms_match, terms_match.widths, x + w - 12, c, h);
    c += h + 6;
  } else {
    hide_strip(terms_match);
  }
  // The logic joins the text test to the value test, so the choice appears only when both exist,
  // the same condition under which built_filter sets it.
  const bool show_tests = working_filter.wildcards.has_value() && !working_filter.values.empty();
  if (show_tests) {
    place_strip(tests_match, tests_match.widths, x + w - 12, c, h);
    c += h + 6;
  } else {
    hide_strip(tests_match);
  }
  values_top = c + 4;
  load_all.shown = !all_values && !loading;
  load_all.rect = load_all.shown ? Rect{x + w - 12 - 110, values_top - 3, 110, 22} : Rect{};
  const float k = float(shown.size());
  const float list_y = values_top + kL + 6;
  // Between 2.5 and 6.5 rows high: no values still give 60 px, 4 values give 96, and 10 values
  // give 156 and scroll.
  const float want = std::clamp(k, 2.5f, 6.5f) * kRow;
  // Space left above the bounds' bottom once the boundary row and the buttons are allowed for. The
  // list shrinks to fit it, but not below 60 px.
  const float room = std::max(bounds.y + bounds.height - 8 - (h + 44) - list_y, 2.5f * kRow);
  list_rect = {x + 12, list_y, w - 24, std::min(want, room)};
  const float list_bottom = list_rect.y + list_rect.height;
  place_strip(boundary, boundary.widths, x + w - 12, list_bottom + 6, h);
  const float b = list_bottom + 6 + h + 6;
  reset.rect = {x + 12, b, 64, 26};
  cancel.rect = {x + w - 148, b, 64, 26};
  apply.rect = {x + w - 76, b, 64, 26};
  // Replaces the provisional height from open_for: the button row's top, plus its 26 px and 12 of
  // padding, less the popup's top.
  rect.height = b + 26 + 12 - y;
  // The list may have become shorter or its box taller since the last scroll, so the offset is
  // brought back into range.
  scroll_offset = std::clamp(scroll_offset, 0.0f, std::max(0.0f, content_height() - list_rect.height));
}

// ---- painting ---------------------------------------------------------------------

void FilterPopup::paint(Paint& painter, const Palette& p) const {
  if (!open) return;
  const float x = rect.x, y = rect.y, w = rect.width, r = p.radius;
  const Rgba label_text = packed_colour(p.text, 1), primary = packed_colour(p.text_strong, 1);
  const Rgba secondary = packed_colour(p.text_muted, 1), warn = packed_colour(p.warning_text, 1);
  const Rgba contrast = packed_colour(p.on_accent, 1);
  const Rgba hover_fill = paint_colour(colours::accent_hover(p)), pressed_fill = paint_colour(p.accent);
  // The corner radius is capped at half the height, so a low box doesn't get more rounding than it
  // can hold.
  auto rr = [&](Rect b) {
    const float v = std::min(b.height / 2, r);
    return Radii{v, v, v, v};
  };
  painter.bordered_rounded_rect({x - 1, y - 1, w + 2, rect.height + 2}, 1, {r + 1, r + 1, r + 1, r + 1},
                                paint_colour(p.border), paint_colour(colours::surface(p)));
  painter.text(title_.buffer, x + 12, y + 12, rect, label_text);
  if (!captions_.empty()) painter.text(captions_[0].buffer, x + 12, y + 12 + kL + 4, rect, secondary);
  // Verbatim row.
  if (verbatim) {
    const Rect d = discard_verbatim.rect;
    painter.text(verbatim_label_.buffer, x + 12, d.y + (d.height - 18) / 2, rect, label_text);
    if (discard_verbatim.hovered) painter.fill_rounded_rect(d, rr(d), hover_fill);
    if (mark_labels_.size() > 3) painter.text(mark_labels_[3].buffer, d.x + 4, d.y + (d.height - kL) / 2, d, secondary);
  }
  // Term rows.
  for (std::size_t i = 0; i < term_rows.size() && !verbatim; ++i) {
    const TermRow& row = term_rows[i];
    paint_segments(painter, row.modes, mode_labels_, p, 1, kL);
    const bool edited = editing == i;
    paint_frame(painter, row.input.rect, edited, p, 1);
    const Rect box = row.input.rect;
    // Text scrolled sideways is cut 2 px inside the frame, so it doesn't run over the border.
    const Rect clip{box.x + 2, box.y, std::max(box.width - 4, 0.0f), box.height};
    // The text comes from row.label, which prepare() keeps equal to the field's text, and is
    // shifted left by the field's horizontal scroll.
    painter.text(row.label.buffer, box.x + row.input.style.inset - row.input.hscroll,
                 box.y + (box.height - row.input.style.line_height) / 2, clip, primary);
    if (edited) {
      if (row.input.selection_span) {
        painter.fill_rect({box.x + row.input.style.inset + row.input.selection_span->first, box.y + 5,
                           row.input.selection_span->second, box.height - 10},
                          paint_colour(colours::text_selection(p)));
      }
      if (caret_visible) {
        painter.fill_rect({box.x + row.input.style.inset + row.input.caret_x, box.y + 6, 1.5f, box.height - 12},
                          paint_colour(colours::caret(p)));
      }
    }
    const Rect ng = row.negate.rect;
    if (row.negated) {
      painter.fill_rounded_rect(ng, rr(ng), pressed_fill);
    } else if (row.negate.hovered && !row.negate.pressed) {
      painter.fill_rounded_rect(ng, rr(ng), hover_fill);
    }
    if (mark_labels_.size() > 3) {
      painter.text(mark_labels_[2].buffer, ng.x + 7, ng.y + (ng.height - kL) / 2, ng, row.negated ? contrast : label_text);
      const Rect rm = row.remove.rect;
      if (row.remove.hovered) painter.fill_rounded_rect(rm, rr(rm), hover_fill);
      painter.text(mark_labels_[3].buffer, rm.x + 4, rm.y + (rm.height - kL) / 2, rm, secondary);
    }
  }
  auto outlined_button = [&](const PopupButton& b, const ui_core::Label& label) {
    // Looks pressed only while the pointer is over it, which matches pointer_up: letting go
    // elsewhere does nothing.
    const bool down = b.pressed && b.hovered;
    Linear fill = p.control;
    painter.bordered_rounded_rect(b.rect, 1, rr(b.rect), paint_colour(p.border),
                                  down ? pressed_fill : paint_colour(fill));
    if (b.hovered && !down) painter.fill_rounded_rect(b.rect, rr(b.rect), hover_fill);
    painter.text(label.buffer, b.rect.x + 10, b.rect.y + (b.rect.height - kL) / 2, b.rect, down ? contrast : primary);
  };
  if (!verbatim && mark_labels_.size() > 1) outlined_button(add_term, mark_labels_[0]);
  if (warning) painter.text(warning_label_.buffer, x + 98, add_term.rect.y + 2, rect, warn);
  // Choice rows.
  if (captions_.size() == 5) {
    if (terms_match.rect.width > 0) {
      painter.text(captions_[2].buffer, x + 12, terms_match.rect.y + (terms_match.rect.height - kL) / 2, rect, secondary);
      paint_segments(painter, terms_match, terms_labels_, p, 1, kL);
    }
    if (tests_match.rect.width > 0) {
      painter.text(captions_[3].buffer, x + 12, tests_match.rect.y + (tests_match.rect.height - kL) / 2, rect, secondary);
      paint_segments(painter, tests_match, tests_labels_, p, 1, kL);
    }
    painter.text(captions_[1].buffer, x + 12, values_top, rect, secondary);
  }
  painter.text(status_.buffer, x + 70, values_top, rect, load_error ? warn : label_text);
  if (load_all.shown && mark_labels_.size() > 1) outlined_button(load_all, mark_labels_[1]);
  // Values.
  const Rect list = list_rect;
  ClipPainter clipped(painter, list);
  for (std::size_t j = 0; j < shown.size() && j < value_labels_.size(); ++j) {
    const Rect row{list.x, list.y + kRow * float(j) - scroll_offset, list.width, kRow};
    // Rows wholly outside the list are skipped; those partly outside are cut by the clip painter.
    if (row.y + row.height <= list.y || row.y >= list.y + list.height) continue;
    if (value_hover == j) {
      const float v = std::min(12.0f, r);
      clipped.fill_rounded_rect(row, {v, v, v, v}, hover_fill);
    }
    const Rect box{row.x + 1, row.y + 4, 16, 16};
    const float br = std::min(4.2f, r);
    if (shown[j].checked) {
      clipped.fill_rounded_rect(box, {br, br, br, br}, paint_colour(p.accent));
      const Rect tick{row.x + 4, row.y + 7, 10, 10};
      clipped.icon("check", tick, list, contrast);
    } else {
      clipped.bordered_rounded_rect(box, 1, {br, br, br, br}, paint_colour(p.border), paint_colour(p.control));
    }
    clipped.text(value_labels_[j].buffer, row.x + 22, row.y + 3, list, shown[j].kept ? label_text : primary);
    if (shown[j].kept && mark_labels_.size() > 4) {
      clipped.text(mark_labels_[4].buffer, list.x + list.width - 52, row.y + 5, list, label_text);
    }
  }
  // Scrollbar.
  const float content = content_height();
  if (content > list.height) {
    // A drag shows the bar at full strength. Otherwise the linear fade is eased at both ends: a
    // fade of 0.25 gives 2.5 * 0.0625, about 0.16, and 0.5 gives 0.5.
    const float alpha = dragging ? 1.0f : (3 - 2 * fade) * fade * fade;
    if (alpha > 0) {
      const float len = thumb_length();
      // Maps the scroll range onto the track left free by the thumb. pointer_down and pointer_move
      // use the inverse, so the three have to change together.
      const float top = list.y + scroll_offset / (content - list.height) * (list.height - len);
      const float tr = std::min(1.5f, r);
      painter.fill_rounded_rect({list.x + list.width - 5, top, 3, len}, {tr, tr, tr, tr}, paint_colour(p.thumb, alpha));
    }
  }
  // Boundary and buttons.
  if (captions_.size() == 5) {
    painter.text(captions_[4].buffer, x + 12, boundary.rect.y + (boundary.rect.height - kL) / 2, rect, secondary);
  }
  paint_segments(painter, boundary, boundary_labels_, p, 1, kL);
  const std::array<const PopupButton*, 3> buttons{&reset, &cancel, &apply};
  for (std::size_t i = 0; i < 3 && i < button_labels_.size(); ++i) {
    const PopupButton& b = *buttons[i];
    const bool down = b.pressed && b.hovered;
    Rgba text = down ? contrast : primary;
    if (i == 2) {
      Linear fill = p.accent;
      const float f = down ? 0.76f : b.hovered ? 0.88f : 1.0f;
      // Darkens the accent by scaling its first three components, to 0.88 on hover and 0.76 when
      // pressed.
      for (int k = 0; k < 3; ++k) fill[k] *= f;
      painter.fill_rounded_rect(b.rect, rr(b.rect), paint_colour(fill));
      text = contrast;
    } else {
      // These two are painted 1 px larger on each side than the rect that takes the press.
      const Rect g{b.rect.x - 1, b.rect.y - 1, b.rect.width + 2, b.rect.height + 2};
      const float v = std::min(b.rect.height / 2, r) + 1;
      painter.fill_rounded_rect(g, {v, v, v, v}, down ? pressed_fill : paint_colour(p.control));
      if (b.hovered && !down) painter.fill_rounded_rect(g, {v, v, v, v}, hover_fill);
    }
    const ui_core::Label& l = button_labels_[i];
    painter.text(l.buffer, b.rect.x + (b.rect.width - l.shown_width) / 2, b.rect.y + (b.rect.height - 18) / 2, b.rect,
                 text);
  }
}

// ---- pointer input ------------------------------------------------------------------

float FilterPopup::thumb_length() const {
  const float content = content_height();
  if (!(content > 0)) return list_rect.height;
  return std::max(list_rect.height * list_rect.height / content, 18.0f);
}

// Records what was pressed; most controls act in pointer_up. Scrolling, placing the caret,
// toggling a value and closing by a press outside happen right here.
void FilterPopup::pointer_down(float x, float y, FontSystem& fonts) {
  if (!open) return;
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) s->pressed.reset();
  for (TermRow& r : term_rows) r.modes.pressed.reset();
  // A press outside closes the popup like Cancel, without an outcome.
  if (!contains_point(rect, x, y)) {
    close();
    return;
  }
  const float content = content_height();
  const Rect zone{list_rect.x + list_rect.width - 8, list_rect.y, 8, list_rect.height};
  // Tested before the value rows, because the 8 px strip lies over their right end and a press
  // there would otherwise toggle a value.
  if (content > list_rect.height && contains_point(zone, x, y)) {
    const float len = thumb_length();
    const float span = list_rect.height - len;
    const float top = list_rect.y + (content > list_rect.height ? scroll_offset / (content - list_rect.height) * span : 0);
    // On the thumb, the grab point is kept so that it doesn't jump. Elsewhere on the track the
    // thumb is centred on the pointer, and the drag goes on from there.
    drag_grab = (y >= top && y <= top + len) ? y - top : len / 2;
    dragging = true;
    // Example: a list of 156 over 240 of content has a thumb of 101.4 and 54.6 of travel. Halfway
    // along, t is 0.5 and the offset is 0.5 * 84 = 42. With no travel t is 0, which avoids a
    // division by zero.
    const float t = span > 0 ? std::clamp((y - drag_grab - list_rect.y) / span, 0.0f, 1.0f) : 0.0f;
    scroll_offset = t * (content - list_rect.height);
    return;
  }
  bool input_hit = false;
  for (std::size_t i = 0; i < term_rows.size() && !verbatim; ++i) {
    TermRow& row = term_rows[i];
    row.modes.press(x, y);
    if (contains_point(row.negate.rect, x, y)) row.negate.pressed = true;
    if (contains_point(row.remove.rect, x, y)) row.remove.pressed = true;
    if (contains_point(row.input.rect, x, y)) {
      row.input.click_at(x, y, fonts);
      row.input.layout(fonts);
      editing = i;
      input_hit = true;
      input_press = true;
    }
  }
  if (input_hit) return;
  bool toggle_hit = false;
  for (const TermRow& row : term_rows) toggle_hit = toggle_hit || row.negate.pressed || row.remove.pressed;
  // A press outside the inputs ends editing, except on a negate or remove button. So a term can be
  // negated without losing the caret.
  if (!toggle_hit) editing.reset();
  if (verbatim && contains_point(discard_verbatim.rect, x, y)) {
    discard_verbatim.pressed = true;
    return;
  }
  if (contains_point(list_rect, x, y)) {
    const float fj = std::floor((y - list_rect.y + scroll_offset) / kRow);
    // A position that isn't above 0 maps to row 0, and the saturating cast keeps a huge one in
    // range; the size check then rejects it. At 50 px into the list with an offset of 10, floor(60
    // / 24) gives row 2.
    const std::size_t j = fj > 0 ? base::saturating_cast<std::size_t>(fj) : 0;
    if (j < shown.size()) {
      // The argument refers into `shown`. That is fine because toggle_value changes only the
      // filter's values, and `shown` isn't rebuilt until prepare().
      toggle_value(shown[j].text);
      return;
    }
  }
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) s->press(x, y);
  if (!verbatim && contains_point(add_term.rect, x, y)) add_term.pressed = true;
  if (load_all.shown && contains_point(load_all.rect, x, y)) load_all.pressed = true;
  for (PopupButton* b : {&reset, &cancel, &apply}) {
    if (contains_point(b->rect, x, y)) b->pressed = true;
  }
}

// Returns whether something visible may have changed, so the caller can tell when to repaint. A
// scrollbar drag takes the whole move and leaves hover as it was.
bool FilterPopup::pointer_move(float x, float y, FontSystem& fonts) {
  if (!open) return false;
  const float content = content_height();
  if (dragging) {
    const float span = list_rect.height - thumb_length();
    const float t = span > 0 ? std::clamp((y - drag_grab - list_rect.y) / span, 0.0f, 1.0f) : 0.0f;
    scroll_offset = t * std::max(content - list_rect.height, 0.0f);
    return true;
  }
  bool changed = false;
  const Rect zone{list_rect.x + list_rect.width - 8, list_rect.y, 8, list_rect.height};
  const bool now_hot = contains_point(zone, x, y);
  if (now_hot != hot) {
    hot = now_hot;
    // Counts only if the fade still has to move. animate() does the moving, towards the target
    // that `hot` sets.
    if (fade != (hot ? 1.0f : 0.0f)) changed = true;
  }
  if (input_press && editing && *editing < term_rows.size()) {
    // A press held from the edited input drags its selection.
    TermRow& row = term_rows[*editing];
    row.input.drag_to(x, y, fonts);
    row.input.layout(fonts);
    changed = true;
  }
  std::optional<std::size_t> hover;
  if (contains_point(list_rect, x, y)) {
    const float fj = std::floor((y - list_rect.y + scroll_offset) / kRow);
    const std::size_t j = fj > 0 ? base::saturating_cast<std::size_t>(fj) : 0;
    // Below the last row there is no index, so `hover` stays empty and an old highlight is
    // cleared.
    if (j < shown.size()) hover = j;
  }
  if (hover != value_hover) {
    value_hover = hover;
    changed = true;
  }
  // hover() stands first so that it runs for each strip; with `changed` first, || would skip it
  // once something had changed.
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) changed = s->hover(x, y) || changed;
  for (TermRow& row : term_rows) {
    changed = row.modes.hover(x, y) || changed;
    for (PopupButton* b : {&row.negate, &row.remove}) {
      const bool h = contains_point(b->rect, x, y);
      if (h != b->hovered) {
        b->hovered = h;
        changed = true;
      }
    }
  }
  for (PopupButton* b : {&discard_verbatim, &add_term, &load_all, &reset, &cancel, &apply}) {
    const bool h = contains_point(b->rect, x, y);
    if (h != b->hovered) {
      b->hovered = h;
      changed = true;
    }
  }
  return changed;
}

// Clears hover, presses and the scrollbar drag, and returns whether that alters the picture.
// Editing is kept, so the caret stays in its term while the pointer is away.
bool FilterPopup::pointer_leave() {
  if (!open) return false;
  // `hot` matters only if the bar has begun to show; at a fade of 0 there is nothing to fade out.
  bool changed = value_hover.has_value() || dragging || (hot && fade > 0);
  value_hover.reset();
  dragging = false;
  hot = false;
  for (ui_core::SegmentStrip* s : {&terms_match, &tests_match, &boundary}) {
    // hovered and pressed are optionals, so cell 0 counts as set too.
    changed = changed || s->hovered || s->pressed;
    s->hovered.reset();
    s->pressed.reset();
  }
  auto clear = [&](PopupButton& b) {
    changed = changed || b.hovered || b.pressed;
    b.hovered = b.pressed = false;
  };
  for (TermRow& row : term_rows) {
    changed = changed || row.modes.hovered || row.modes.pressed;
    row.modes.hovered.reset();
    row.modes.pressed.reset();
    clear(row.negate);
    clear(row.remove);
  }
  for (PopupButton* b : {&discard_verbatim, &add_term, &load_all, &reset, &cancel, &apply}) clear(*b);
  return changed;
}

// Scrolls only with the pointer over the list. At either end the clamp leaves the offset alone and
// the result is false, so the caller can tell that the wheel moved nothing.
bool FilterPopup::wheel(float x, float y, float delta) {
  if (!open || !contains_point(list_rect, x, y)) return false;
  const float before = scroll_offset;
  scroll_offset = std::clamp(scroll_offset + delta, 0.0f, std::max(0.0f, content_height() - list_rect.height));
  return std::fabs(scroll_offset - before) > kScrollEpsilon;
}

// Moves the scrollbar's fade towards its target and returns true while it still has to go on. At a
// fade_scale of 1 it takes 0.24 of dt's unit to appear and 0.6 to vanish, so a dt of 0.06 adds
// 0.25. min and max stop it exactly on the target, which the final comparison needs.
bool FilterPopup::animate(float dt) {
  if (!open) return false;
  const float target = hot ? 1.0f : 0.0f;
  if (fade < target) {
    fade = std::min(target, fade + dt / 0.24f / fade_scale);
  } else if (fade > target) {
    fade = std::max(target, fade - dt / 0.6f / fade_scale);
  }
  return fade != target;
}

}  // namespace dataview_config

// The Data tab's model: construction, listings, sync, editors, edits,
// commits, the date picker's outcome, texts and geometry.
//
// Sections:
//   construction and listings
//   editors and sync
//   edits and commits
//   texts (prepare)
//   geometry
#include "dataview-config/data_tab.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "table/panes.hpp"
#include "text-engine/unicode.hpp"

namespace dataview_config {

using dataview::PropertyValue;

namespace {

// Turns a data view draft into property rows with one editor each, and turns what the user does in
// them back into `DataEdit` values. `sync` takes the draft, rebuilds or refreshes the editors and
// marks the texts dirty; `prepare` then lays out labels and places the controls. `rows` and
// `editors` run in parallel, so one index serves both, and the three columns are consecutive
// ranges of it. Commits return an edit, except on loss of focus, where it is queued in `edits`.
// The geometry is computed on demand from the bounds, metrics, row counts and scroll offsets, so
// placement has to follow whatever changes these.
ui_core::FieldStyle control_style() {
  const table::GridDensity d = table::GridDensity::preset(1);
  return ui_core::FieldStyle{text_engine::Family::sans_serif(), d.text_size, d.line_height, d.control_height, d.inset, {}};
}

bool one_line(char32_t c) { return c != U'\n' && c != U'\r'; }

ui_core::TextField text_input(std::string placeholder, std::string_view text, FontSystem& fonts) {
  return ui_core::TextField::make(std::move(placeholder), text, one_line, control_style(), fonts);
}

// The items are indices into a list of names that `text_of` owns, so a changed list needs a new
// combo box. The items are filled before the names are moved into the lambda, and an index past
// the end reads as an empty text.
ui_core::ComboBox<std::size_t> combo_of(std::vector<std::string> names) {
  ui_core::ComboBox<std::size_t> c;
  for (std::size_t i = 0; i < names.size(); ++i) c.items.push_back(i);
  c.text_of = [names = std::move(names)](const std::size_t& i) { return i < names.size() ? names[i] : std::string(); };
  c.measure = [](FontSystem&) { return 28.0f; };
  c.style.search = control_style();
  c.style.searchable = false;
  c.style.max_height = 220;
  return c;
}

std::optional<std::size_t> index_of(const std::vector<std::string>& list, std::string_view text) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return i;
  }
  return std::nullopt;
}

// The separate delete clears the field even when the new text is empty. Without fonts the field is
// not laid out here, and the caller leaves that to a later step such as `place_rows`.
void set_text(ui_core::TextField& f, std::string_view text, FontSystem* fonts) {
  f.input.select_all();
  f.input.delete_forward();
  f.input.insert_str(text);
  // A new text starts unscrolled; laying out before the field has its
  // rectangle would scroll it out of sight.
  f.hscroll = 0;
  if (fonts && f.rect.width > 0) f.layout(*fonts);
}

}  // namespace

// ---- construction and listings ------------------------------------------------------

DataPanel DataPanel::make(const Date& today, FontSystem& fonts) {
  DataPanel d;
  d.today = today;
  d.name_input = text_input("Name", "", fonts);
  d.type_combo = combo_of({});
  // Both preset lists are worked out from `today` once, so they and `today` have to be changed
  // together.
  d.range_presets = ui_core::range_presets(today);
  d.date_presets = ui_core::date_presets(today);
  d.defaults_button.enabled = 1;
  return d;
}

// No listing means the types are still loading, which `prepare` shows as such; an empty listing is
// a different state. `type_ids` and the combo box names are filled in step, so one index finds
// both.
void DataPanel::adopt_types(std::optional<std::vector<dataview::DataTypeDto>> listing) {
  type_ids.clear();
  std::vector<std::string> names;
  if (listing) {
    for (const auto& t : *listing) {
      type_ids.push_back(t.type);
      names.push_back(t.name);
    }
  }
  type_combo = combo_of(std::move(names));
  // The new combo box starts without a selection, so the draft's type is looked up again. A type
  // that is not listed stays unselected, and `prepare` then shows its id.
  if (auto i = index_of(type_ids, draft_type)) type_combo.selected = *i;
  types = std::move(listing);
  type_value_label_.reset();
  dirty = true;
}

// Only stores the listing. The rows and editors stay as they are until the next `sync` reads it.
void DataPanel::adopt_properties(PropertyListing listing) {
  properties = std::move(listing);
  dirty = true;
}

void DataPanel::set_note(std::optional<std::string> text) {
  note = std::move(text);
  dirty = true;
}

// ---- editors and sync ---------------------------------------------------------------

PropertyEditor DataPanel::build_editor(const dataview::PropertyRow& row, FontSystem& fonts) {
  PropertyEditor e;
  e.kind = row.kind.kind();
  e.input = text_input(row.label, "", fonts);
  // The index is used only to ask whether this row has the focus or an open picker. `sync` clears
  // a row focus and the popups before it builds editors, so 0 matches neither.
  refresh_editor(e, row, 0, fonts);
  return e;
}

// Copies the draft's value into an existing editor without disturbing work in progress: a focused
// field keeps its typed text, and a date with an open picker keeps its state. `index` must be the
// row's position in `rows`, since focus and popup are compared with it.
void DataPanel::refresh_editor(PropertyEditor& e, const dataview::PropertyRow& row, std::size_t index,
                               FontSystem& fonts) {
  using namespace dataview::property_kind;
  const bool focused = focus.is_row(index);
  std::visit(
      [&](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, CheckData>) {
          e.toggle.toggled = data.on;
        } else if constexpr (std::is_same_v<T, ChoiceData>) {
          // An unchanged list keeps the same combo box and so its open state; a replacement starts
          // closed.
          if (e.choices != data.values || e.combo.items.size() != data.values.size()) {
            e.choices = data.values;
            e.combo = combo_of(data.values);
            // `prepare` compares only the number of item labels, so a new list of equal length
            // would otherwise go on showing the old texts.
            e.item_labels.clear();
          }
          // Kept beside the selection because the current value may not be among the choices;
          // nothing is selected then, and `prepare` shows this text instead.
          e.choice_text = data.current;
          e.combo.selected.reset();
          if (data.current) {
            if (auto i = index_of(e.choices, *data.current)) e.combo.selected = *i;
          }
          e.value_label.reset();
        } else if constexpr (std::is_same_v<T, TextData>) {
          e.numeric = data.number_flag;
          // Equal text is not written again, as `set_text` would reset the field's scroll.
          if (!focused && e.input.input.text() != data.current) set_text(e.input, data.current, &fonts);
        } else if constexpr (std::is_same_v<T, ListData>) {
          // Current values that are not allowed are added at the end so they stay visible and can
          // be unchecked: allowed A, B with current B, X gives A, B, X with B and X checked.
          std::vector<std::string> options = data.allowed;
          for (const std::string& c : data.current) {
            if (std::find(data.allowed.begin(), data.allowed.end(), c) == data.allowed.end()) options.push_back(c);
          }
          if (!e.checklist) e.checklist = CheckList::make(fonts, metrics.text_size() / 13);
          // After the user's own click has gone through the draft, both sides are normally equal,
          // and skipping the call keeps the labels already laid out.
          if (e.checklist->options != options || e.checklist->chosen() != data.current) {
            e.checklist->set_options(std::move(options), data.current);
          }
        } else if constexpr (std::is_same_v<T, DateData>) {
          if (!(picker && popup == index)) {
            e.date.load(ui_core::DateBound::parse(data.current), today);
            if (!focused) set_text(e.input, ui_core::bound_label(e.date.committed, date_presets, today), &fonts);
          }
          e.resolved.reset();
        } else if constexpr (std::is_same_v<T, DateRangeData>) {
          if (!(picker && popup == index)) {
            std::optional<ui_core::DateSpan> span;
            const auto a = ui_core::DateBound::parse(data.from), b = ui_core::DateBound::parse(data.to);
            // A range needs both ends: if either fails to parse, the editor is loaded with no span
            // at all.
            if (a && b) span = ui_core::DateSpan{*a, *b};
            e.range.load(span, today);
            if (!focused) set_text(e.input, ui_core::span_label(e.range.committed, range_presets, today), &fonts);
          }
          e.resolved.reset();
        } else {
          e.unknown_type = data.type;
        }
      },
      row.kind.data);
  e.input_label.reset();
}

void DataPanel::sync(const dataview::DataViewSpec& draft, FontSystem& fonts) {
  // While the name has the focus, the typed text wins over the draft's.
  if (focus.kind != DataFocus::Kind::Name && name_input.input.text() != draft.name) {
    set_text(name_input, draft.name, &fonts);
  }
  // Has to come before `draft_type` is overwritten, or the two could never differ.
  if (draft.data_spec.type != draft_type) type_value_label_.reset();
  draft_type = draft.data_spec.type;
  type_combo.selected.reset();
  if (auto i = index_of(type_ids, draft_type)) type_combo.selected = *i;
  leaf_check.toggled = draft.include_leaves;
  total_check.toggled = draft.show_totals;

  dataview::PropertyRows built;
  // Until the properties are listed the result stays empty, which empties the tab of rows and
  // leaves the status text to explain why.
  if (properties.state == PropertyListing::State::Listed) {
    const dataview::PropertyOrder pin{dataview::PropertyOrder::By::Type, "list/fund_id"};
    built = dataview::property_rows(properties.specs, draft.data_spec, std::span(&pin, 1));
  }
  std::vector<dataview::PropertyRow> fresh;
  // The order of the three groups is what `column_range` relies on to split the flat list into
  // columns.
  for (auto* list : {&built.ordered, &built.others, &built.lists}) {
    for (auto& r : *list) fresh.push_back(std::move(r));
  }
  // Rows count as the same when ids and kinds agree position by position. A changed value or
  // description then only refreshes the editors, which keeps focus, open popups and scroll
  // offsets.
  bool same = fresh.size() == rows.size();
  for (std::size_t i = 0; same && i < fresh.size(); ++i) {
    same = fresh[i].id == rows[i].id && fresh[i].kind.kind() == rows[i].kind.kind();
  }
  if (!same) {
    // Must run before the editors are cleared, because cancelling a picker reaches into the editor
    // it belongs to.
    dismiss_popups();
    if (focus.kind == DataFocus::Kind::Row) focus = {};
    editors.clear();
    for (const auto& r : fresh) editors.push_back(build_editor(r, fonts));
    scroll_offsets = {0, 0, 0};
  } else {
    for (std::size_t i = 0; i < fresh.size(); ++i) refresh_editor(editors[i], fresh[i], i, fonts);
  }
  // Moving the rows out above left the three vectors with their length, so their sizes are still
  // the right counts.
  pinned_count = built.ordered.size();
  property_count = built.others.size();
  rows = std::move(fresh);
  dirty = true;
}

bool DataPanel::has_popup() const {
  if (picker) return true;
  if (type_combo.is_open()) return true;
  return std::any_of(editors.begin(), editors.end(),
                     [](const PropertyEditor& e) { return e.kind == PropertyKindCode::Choice && e.combo.is_open(); });
}

// ---- edits and commits ----------------------------------------------------------------

std::optional<DataEdit> DataPanel::date_edit(std::size_t row) {
  PropertyEditor& e = editors[row];
  // The edit starts without a value and goes out that way when nothing is committed, so a cleared
  // date is still passed on as an edit.
  DataEdit::SetProperty set{rows[row].id, std::nullopt};
  if (e.kind == PropertyKindCode::DateRange && e.range.committed) {
    set.value = PropertyValue{PropertyValue::DateRange{e.range.committed->start.to_text(), e.range.committed->end.to_text()}};
  } else if (e.kind == PropertyKindCode::Date && e.date.committed) {
    set.value = PropertyValue{PropertyValue::Date{e.date.committed->to_text()}};
  }
  return DataEdit{std::move(set)};
}

std::string DataPanel::date_text(std::size_t row) const {
  const PropertyEditor& e = editors[row];
  if (e.kind == PropertyKindCode::DateRange) return ui_core::span_label(e.range.committed, range_presets, today);
  return ui_core::bound_label(e.date.committed, date_presets, today);
}

// Shows the committed value in place of whatever was typed and drops both cached labels, as they
// were made from the old text and date. The field is not laid out here.
void DataPanel::reshow_date(std::size_t row) {
  set_text(editors[row].input, date_text(row), nullptr);
  editors[row].input_label.reset();
  editors[row].resolved.reset();
}

std::optional<DataEdit> DataPanel::commit_date(std::size_t row, FontSystem* fonts) {
  if (row >= editors.size()) return std::nullopt;
  PropertyEditor& e = editors[row];
  // The typed text is taken out first, because `reshow_date` replaces the field's content further
  // down.
  const std::string typed = e.input.input.text();
  std::uint8_t result = 3;
  if (e.kind == PropertyKindCode::DateRange) {
    result = e.range.commit_text(typed, range_presets, today);
  } else if (e.kind == PropertyKindCode::Date) {
    result = e.date.commit_text(typed, date_presets, today);
  } else {
    return std::nullopt;
  }
  // Every commit shows the editor's own text again, so a refused typed
  // date never stays on screen looking as if it were the draft's value.
  reshow_date(row);
  if (fonts) e.input.layout(*fonts);
  // Only results 0 and 1 yield an edit; with any other the user just sees the committed date
  // again.
  if (result == 0 || result == 1) return date_edit(row);
  return std::nullopt;
}

// The result says whether anything had the focus, so an edit goes to `edits` instead of being
// returned. Only date rows commit here; the other kinds merely lose the focus.
bool DataPanel::commit_focus() {
  const bool had = focus.kind != DataFocus::Kind::None;
  if (focus.kind == DataFocus::Kind::Row && focus.row < editors.size()) {
    PropertyEditor& e = editors[focus.row];
    if (e.kind == PropertyKindCode::Date || e.kind == PropertyKindCode::DateRange) {
      if (auto edit = commit_date(focus.row, nullptr)) edits.push_back(std::move(*edit));
    }
    if (e.checklist) e.checklist->field_focused = false;
  }
  focus = {};
  // Keeps a flag that was already set: leaving without focus must not cancel a rebuild someone
  // else asked for.
  dirty = had || dirty;
  return had;
}

void DataPanel::dismiss_popups() {
  type_combo.close();
  for (PropertyEditor& e : editors) e.combo.close();
  // Cancelling needs the editor that `popup` names, so it comes before both are reset.
  if (picker && popup && *popup < editors.size()) CalendarPopup::cancel(editors[*popup].date_ref());
  picker.reset();
  popup.reset();
}

std::optional<DataEdit> DataPanel::apply_picker(std::size_t row, FontSystem& fonts) {
  if (!picker || row >= editors.size()) return std::nullopt;
  // The outcome is taken before the picker is destroyed. The popup closes and the field is
  // refreshed in either case; only a committing outcome yields an edit.
  const CalendarOutcome out = picker->apply(editors[row].date_ref());
  picker.reset();
  popup.reset();
  reshow_date(row);
  editors[row].input.layout(fonts);
  dirty = true;
  if (!out.commit) return std::nullopt;
  return date_edit(row);
}

std::optional<DataEdit> DataPanel::enter(FontSystem& fonts) {
  // An open picker goes before the focused field, so typed text is not committed while a calendar
  // is showing. Unlike `commit_focus`, this leaves the focus where it is.
  if (picker && popup) return apply_picker(*popup, fonts);
  if (focus.kind == DataFocus::Kind::Row && focus.row < editors.size()) {
    const PropertyKindCode k = editors[focus.row].kind;
    if (k == PropertyKindCode::Date || k == PropertyKindCode::DateRange) return commit_date(focus.row, &fonts);
  }
  return std::nullopt;
}

// The row must have a check list; this is not tested here. With nothing checked the edit carries
// no value, not an empty list.
std::optional<DataEdit> DataPanel::checklist_edit(std::size_t row) const {
  std::vector<std::string> chosen = editors[row].checklist->chosen();
  DataEdit::SetProperty set{rows[row].id, std::nullopt};
  if (!chosen.empty()) set.value = PropertyValue{PropertyValue::List{std::move(chosen)}};
  return DataEdit{std::move(set)};
}

// ---- texts (prepare) -------------------------------------------------------------------

void DataPanel::prepare(FontSystem& fonts) {
  const float ts = metrics.text_size(), lh = metrics.line_height();
  const float sts = metrics.small_text_size(), slh = metrics.small_line_height();
  // Only texts are rebuilt under the flag. The placement further down runs on each call, because
  // bounds and scroll offsets can change without it.
  if (dirty) {
    headings_.clear();
    // Pinned rows come first in `rows`, so with a single one, row 0 is that row and its label
    // becomes the heading.
    std::string pinned_heading = pinned_count == 1 ? rows[0].label : std::string("PRIMARY");
    for (std::string_view h : {std::string_view("VIEW"), std::string_view(pinned_heading), std::string_view("PROPERTIES"),
                               std::string_view("LISTS")}) {
      headings_.push_back(single_label(h, sts, slh, 400, fonts, 600));
    }
    name_caption_.emplace(single_label("Name", sts, slh, 200, fonts));
    type_caption_.emplace(single_label("Type", sts, slh, 200, fonts));
    leaf_label_.emplace(single_label("Show leaf rows", ts, lh, 400, fonts));
    total_label_.emplace(single_label("Show total row", ts, lh, 400, fonts));
    // These widths feed the click areas and `note_x` below, so the labels have to be built before
    // anything is placed.
    leaf_label_width = std::ceil(leaf_label_->shown_width);
    total_label_width = std::ceil(total_label_->shown_width);
    defaults_label_.emplace(single_label("Load Defaults", ts, lh, 200, fonts));
    defaults_width_ = std::ceil(defaults_label_->shown_width) + 2 * metrics.at(5) + 2 * metrics.at(1);
    chevron_.emplace(single_label("\u25be", sts, slh, 20, fonts));
    filter_text_.emplace(single_label("Filter", ts, lh, 200, fonts));
    select_all_.emplace(single_label("Select all", ts, lh, 200, fonts));
    select_matches_.emplace(single_label("Select all matches", ts, lh, 200, fonts));
    no_matches_.emplace(single_label("No matches", ts, lh, 200, fonts));
    no_items_.emplace(single_label("No items", ts, lh, 200, fonts));
    note_text_.set(note.value_or(std::string()));
    std::string status;
    if (properties.state == PropertyListing::State::Pending) {
      status = "Loading properties\u2026";
    } else if (properties.state == PropertyListing::State::Failed) {
      status = fmt::format("Discovery failed: {}", properties.error);
    } else if (properties.specs.empty()) {
      status = "This type has no properties.";
    }
    status_text_.set(std::move(status));
    std::string type_text;
    if (!types) {
      type_text = "Loading types\u2026";
    } else if (!type_combo.selected) {
      type_text = draft_type.empty() ? std::string("Select\u2026") : draft_type;
    } else {
      type_text = *type_combo.selected < types->size() ? (*types)[*type_combo.selected].name : std::string();
    }
    type_value_label_.emplace(single_label(type_text, ts, lh, 400, fonts));
    type_item_labels_.clear();
    if (types) {
      for (const auto& t : *types) type_item_labels_.push_back(single_label(t.name, ts, lh, 400, fonts));
    }
    row_names_.clear();
    row_hints_.clear();
    unknown_texts_.clear();
    // Each list gets one entry per row, even an empty one, so that a row's index fits all of them.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      row_names_.push_back(single_label(rows[i].label, sts, slh, 400, fonts, 600));
      row_hints_.emplace_back();
      if (rows[i].description) row_hints_.back().emplace(single_label(*rows[i].description, sts, slh, 400, fonts));
      const PropertyEditor& e = editors[i];
      unknown_texts_.push_back(single_label(
          e.kind == PropertyKindCode::Unsupported
              ? fmt::format("Unknown property kind \u201c{}\u201d \u2014 served, not editable here", e.unknown_type)
              : std::string(),
          sts, slh, 400, fonts));
    }
    for (PropertyEditor& e : editors) {
      // `refresh_editor` drops the value label, and only dropped ones are built again; the item
      // labels are rebuilt when their number no longer fits.
      if (e.kind == PropertyKindCode::Choice && !e.value_label) {
        std::string text = e.combo.selected && *e.combo.selected < e.choices.size() ? e.choices[*e.combo.selected]
                           : e.choice_text ? *e.choice_text
                                           : std::string("Select\u2026");
        e.value_label.emplace(single_label(text, ts, lh, 400, fonts));
      }
      if (e.kind == PropertyKindCode::Choice && e.item_labels.size() != e.choices.size()) {
        e.item_labels = label_list(e.choices, ts, lh, 220, fonts);
      }
    }
    dirty = false;
  }
  status_text_.layout(ts, lh, status_width(), fonts);
  const std::string name_now = name_input.input.text();
  // Compared by text and outside the dirty block, so typing a name refreshes its label without
  // rebuilding all the others.
  if (!name_label_ || name_now != name_text_) {
    name_label_.emplace(single_label(name_now, name_input.style.font_size, name_input.style.line_height, 2000, fonts));
    name_text_ = name_now;
  }
  // Geometry of the VIEW block.
  name_input.rect = name_rect();
  name_input.layout(fonts);
  type_combo.field = type_rect();
  const float ch = control_height(), s = std::round(ts);
  // The row is placed from left to right, each control from the one before it: type box, button,
  // leaf check, total check. The note then starts from the total check, so this order matters.
  defaults_button.rect = {bounds.x + type_rect().width + metrics.large_gap(), type_row_top(), std::max(defaults_width_, 60.0f), ch};
  const Rect db = defaults_button.rect;
  leaf_check.rect = {db.x + db.width + metrics.large_gap(), type_row_top() + (ch - s) / 2, s, s};
  total_check.rect = {leaf_check.rect.x + s + metrics.check_gap() + leaf_label_width + metrics.large_gap(),
                      leaf_check.rect.y, s, s};
  // Each takes clicks on its box and label, 18 px high.
  for (auto [box, w] : {std::pair{&leaf_check, leaf_label_width}, std::pair{&total_check, total_label_width}}) {
    box->extra_hit = Rect{box->rect.x, box->rect.y + box->rect.height / 2 - 9, box->rect.width + metrics.check_gap() + w, 18};
  }
  // The note wraps down from the type row; lines below it push the headings
  // and columns down (before the rows are placed under them).
  note_text_.layout(sts, slh, std::max(bounds.x + bounds.width - note_x(), 1.0f), fonts);
  // The first line is centred on the control, and only what reaches below the control counts. With
  // a control of 32 and 16 px lines, three lines give 8 + 48 - 32 = 24, while one line gives -8
  // and so 0.
  note_overflow_ = std::max(type_row_top() + (ch - slh) / 2 + note_text_.height() - (type_row_top() + ch), 0.0f);
  // Comes last because `content_top` includes the overflow just computed.
  place_rows(fonts);
}

// ---- wrapped texts ---------------------------------------------------------------------

void WrappedText::set(std::string t) {
  if (t == text) return;
  text = std::move(t);
  // No real width is negative, so the next `layout` cannot take the old lines for current.
  width = -1;
}

void WrappedText::layout(float size, float line_height, float w, FontSystem& fonts) {
  // Dropping the lines makes `height` return 0, so an empty note pushes nothing down.
  if (text.empty()) {
    lines.reset();
    return;
  }
  if (lines && w == width) return;
  width = w;
  text_engine::Buffer b(text_engine::Metrics{size, line_height});
  b.set_wrap(text_engine::Wrap::Word);
  b.set_width(w);
  text_engine::Attrs a;
  a.family = text_engine::Family::sans_serif();
  b.set_text(text, a);
  b.shape(fonts);
  lines = std::move(b);
}

float WrappedText::height() const {
  if (!lines) return 0;
  float bottom = 0;
  for (const auto& run : lines->layout_runs()) bottom = std::max(bottom, run.line_top + run.line_height);
  return bottom;
}

std::vector<std::string> WrappedText::line_texts() const {
  std::vector<std::string> out;
  if (!lines) return out;
  for (const auto& run : lines->layout_runs()) {
    // The glyph offsets are positions in the run's text, so the line is cut out from the lowest
    // start to the highest end, whatever order the glyphs come in. Starting with `from` at the end
    // and `to` at 0 makes a run without glyphs give an empty string.
    std::size_t from = run.text.size(), to = 0;
    for (const auto& g : run.glyphs) {
      from = std::min(from, g.start);
      to = std::max(to, g.end);
    }
    out.push_back(from < to ? std::string(run.text.substr(from, to - from)) : std::string());
  }
  return out;
}

// Places just the rows that `column_rows` returns. A row scrolled out of view keeps its former
// rectangles, so these are current only for a row in that list.
void DataPanel::place_rows(FontSystem& fonts) {
  const float s = std::round(metrics.text_size());
  for (std::size_t c = 0; c < 3; ++c) {
    for (const RowSlot& slot : column_rows(c)) {
      PropertyEditor& e = editors[slot.row];
      const Rect r{slot.x, slot.editor_top, slot.width, slot.editor_height};
      switch (e.kind) {
        case PropertyKindCode::Check:
          e.toggle.rect = {r.x, r.y + (r.height - s) / 2, s, s};
          // The whole column width of the row's line, 18 px high.
          e.toggle.extra_hit = Rect{r.x, r.y + r.height / 2 - 9, r.width, 18};
          break;
        case PropertyKindCode::Choice:
          e.combo.field = r;
          break;
        case PropertyKindCode::Text:
        case PropertyKindCode::Date:
        case PropertyKindCode::DateRange: {
          e.input.rect = r;
          e.input.layout(fonts);
          const std::string text = e.input.input.text();
          if (!e.input_label || e.input_label->text != text) {
            e.input_label.emplace(single_label(text, e.input.style.font_size, e.input.style.line_height, 2000, fonts));
          }
          // The second line is made only when the date editor has a preset to resolve; otherwise
          // it stays unset and is asked for again on the next placement.
          if (e.kind != PropertyKindCode::Text && !e.resolved) {
            std::optional<std::string> line = e.kind == PropertyKindCode::DateRange
                                                  ? e.range.preset_dates(range_presets, today)
                                                  : e.date.preset_date(date_presets, today);
            if (line) e.resolved.emplace(single_label(*line, metrics.small_text_size(), metrics.small_line_height(), 400, fonts));
          }
          break;
        }
        case PropertyKindCode::List:
          if (e.checklist) {
            // The labels are cut to the list width, which `place` has just set.
            e.checklist->place(r, fonts);
            e.checklist->layout_labels(fonts);
          }
          break;
        case PropertyKindCode::Unsupported:
          break;
      }
    }
  }
}

// ---- geometry ----------------------------------------------------------------------------

Rect DataPanel::name_rect() const {
  const float y = bounds.y + metrics.band_height() + metrics.small_gap() + metrics.small_line_height() +
                  metrics.medium_gap() + metrics.small_line_height() + metrics.small_gap();
  return {bounds.x, y, bounds.width, control_height()};
}

// Part of a chain: the name field fixes this row, this row fixes the headings, and the headings
// fix the top of the columns. A change to one gap moves everything below it.
float DataPanel::type_row_top() const {
  const Rect n = name_rect();
  return n.y + n.height + metrics.small_gap() + metrics.medium_gap() + metrics.small_line_height() + metrics.small_gap();
}

Rect DataPanel::type_rect() const {
  return {bounds.x, type_row_top(), std::round(metrics.note_width() / 1.5f), control_height()};
}

// Uses the note overflow from the last `prepare`, so a new note moves the columns only after that
// has run.
float DataPanel::heading_line() const {
  return type_row_top() + control_height() + note_overflow_ + metrics.large_gap();
}
float DataPanel::content_top() const { return heading_line() + metrics.small_line_height() + metrics.medium_gap(); }
float DataPanel::content_bottom() const { return bounds.y + bounds.height - metrics.column_gap(); }
float DataPanel::viewport_height() const { return std::max(content_bottom() - content_top(), 0.0f); }

// The middle column counts as shown even without rows, since the status text is measured from its
// left edge.
bool DataPanel::column_shown(std::size_t c) const {
  if (c == 0) return pinned_count > 0;
  if (c == 1) return true;
  return rows.size() > pinned_count + property_count;
}

// A hidden pinned column gives up its space. With columns 260 wide, a gap of 24 and bounds at 0,
// the other two start at 284 and 568, or at 0 and 284 when nothing is pinned.
float DataPanel::column_x(std::size_t c) const {
  const float w = metrics.pinned_width(), gap = metrics.large_gap();
  if (c == 0) return bounds.x;
  const float x1 = column_shown(0) ? bounds.x + w + gap : bounds.x;
  return c == 1 ? x1 : x1 + w + gap;
}

float DataPanel::status_width() const { return std::max(bounds.x + bounds.width - column_x(1), 1.0f); }

// Reads the total check's rectangle, so it is right only once `prepare` has placed that control.
float DataPanel::note_x() const {
  return total_check.rect.x + total_check.rect.width + metrics.check_gap() + total_label_width + metrics.large_gap();
}

float DataPanel::column_width(std::size_t c) const {
  if (c < 2) return metrics.pinned_width();
  return std::max(bounds.x + bounds.width - column_x(2), 1.0f);
}

// The ranges are half open: with 1 pinned row, 4 properties and 7 rows in all they are 0 to 1, 1
// to 5 and 5 to 7.
std::pair<std::size_t, std::size_t> DataPanel::column_range(std::size_t c) const {
  if (c == 0) return {0, pinned_count};
  if (c == 1) return {pinned_count, pinned_count + property_count};
  return {pinned_count + property_count, rows.size()};
}

float DataPanel::editor_height(std::size_t row) const {
  switch (editors[row].kind) {
    case PropertyKindCode::Check:
      return std::max(std::round(metrics.text_size()), metrics.line_height());
    case PropertyKindCode::List:
      // The minimum is applied last, so in a low window the list keeps its least height and the
      // column scrolls instead.
      return std::max(std::min(viewport_height() - 18, metrics.checklist_max()), metrics.checklist_min());
    case PropertyKindCode::Unsupported:
      return metrics.line_height();
    default:
      return control_height();
  }
}

// Date rows reserve a second line even when no preset resolves, so a row does not change height
// while its value changes. A list gets no line for its description.
float DataPanel::total_height(std::size_t row) const {
  const PropertyKindCode k = editors[row].kind;
  const float caption = k == PropertyKindCode::Check ? 0 : metrics.small_line_height() + metrics.small_gap();
  float note_line = 0;
  if (k == PropertyKindCode::Date || k == PropertyKindCode::DateRange) {
    note_line = metrics.at(1) + metrics.small_line_height();
  } else if (k != PropertyKindCode::List && rows[row].description) {
    note_line = metrics.at(1) + metrics.small_line_height();
  }
  return metrics.small_gap() + metrics.medium_gap() + note_line + caption + editor_height(row);
}

// Such a list fills the whole column and scrolls inside itself, which is why the column then has
// no offset of its own.
bool DataPanel::single_pinned_list() const {
  return pinned_count == 1 && !editors.empty() && editors[0].kind == PropertyKindCode::List;
}

float DataPanel::column_content_height(std::size_t c) const {
  const auto [a, b] = column_range(c);
  if (a >= b) return 0;
  float h = 0;
  for (std::size_t i = a; i < b; ++i) h += total_height(i);
  // Takes off the space after the last row, by the same 10 that `column_rows` uses in its
  // visibility test: three rows of 70 make 200.
  return h - 10;
}

// Limits the offset on reading and leaves the stored one alone, so all geometry that goes through
// here agrees even after the window or the rows have changed.
float DataPanel::clamped_scroll(std::size_t c) const {
  if (c == 0 && single_pinned_list()) return 0;
  return std::clamp(scroll_offsets[c], 0.0f, std::max(column_content_height(c) - viewport_height(), 0.0f));
}

std::optional<Rect> DataPanel::scroll_track(std::size_t c) const {
  if (!column_shown(c)) return std::nullopt;
  return Rect{column_x(c) + column_width(c) - metrics.at(29), content_top(), metrics.at(29), viewport_height()};
}

std::pair<float, float> DataPanel::thumb(std::size_t c) const {
  const float content = column_content_height(c), view = viewport_height();
  const auto track = scroll_track(c);
  // A length of 0 means no thumb. The test also guards the division below, which needs content
  // larger than the view.
  if (!track || !(content > view) || !(view > 0)) return {0, 0};
  // With content 600 and view and track both 300, the thumb is 150 long, and an offset of 150 out
  // of 300 puts it 75 down the track. The least length of 18 keeps it large enough to grab in very
  // long columns.
  const float len = std::max(std::min(view / content, 1.0f) * track->height, 18.0f);
  return {track->y + (track->height - len) * clamped_scroll(c) / (content - view), len};
}

std::vector<RowSlot> DataPanel::column_rows(std::size_t c) const {
  std::vector<RowSlot> out;
  if (!column_shown(c)) return out;
  // The editors end one small step short of the scroll track, so the two do not overlap.
  const float x = column_x(c), gutter = metrics.at(29) + metrics.at(1);
  const float top = content_top(), bottom = content_bottom();
  if (c == 0 && single_pinned_list()) {
    const float h = viewport_height() - 18;
    // When the space is below the list's minimum, no slot is returned and the list is neither
    // placed nor shown in part.
    if (h >= metrics.checklist_min()) out.push_back({0, top, x, top + 18, metrics.pinned_width() - gutter, h});
    return out;
  }
  const auto [a, b] = column_range(c);
  float y = top - clamped_scroll(c);
  // Heights are added up from the first row, but only rows that touch the view are returned. With
  // rows of 70, the top at 200 and an offset of 100, row 0 ends at 160 and is skipped, while row 1
  // runs from 170 to 230 and is kept although its upper part is out of view.
  for (std::size_t i = a; i < b && y < bottom; ++i) {
    const float total = total_height(i);
    const float caption = editors[i].kind == PropertyKindCode::Check ? 0 : metrics.small_line_height() + metrics.small_gap();
    if (y + total - 10 > top) out.push_back({i, y, x, y + caption, column_width(c) - gutter, editor_height(i)});
    y += total;
  }
  return out;
}

}  // namespace dataview_config

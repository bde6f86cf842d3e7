// The inspector: the subject and its comparison, binding, labels and layout,
// edits and input, painting.
//
// Sections:
//   subject and equality
//   binding and modes
//   labels and layout (prepare)
//   edits
//   input
//   painting
#include "dataview-config/inspector.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/names.hpp"
#include "table/panes.hpp"

namespace dataview_config {

using dataview::FieldSpec;
using dataview::WireFilter;

// ---- subject and equality -------------------------------------------------------------

bool filter_eq(const WireFilter& a, const WireFilter& b) {
  // The limit is part of the comparison, so a change of limit alone counts as a changed filter and
  // makes `bind` drop an open filter popup.
  return a.wildcards == b.wildcards && a.values == b.values && a.values_boundary == b.values_boundary &&
         a.logical == b.logical && a.limit == b.limit;
}

// Compares the filters through `filter_eq`, then everything else on copies whose filters are
// removed. A missing filter and a present but empty one are unequal, since presence is tested
// first.
bool field_eq(const FieldSpec& a, const FieldSpec& b) {
  if (a.filter_spec.has_value() != b.filter_spec.has_value()) return false;
  if (a.filter_spec && !filter_eq(*a.filter_spec, *b.filter_spec)) return false;
  FieldSpec x = a, y = b;
  x.filter_spec.reset();
  y.filter_spec.reset();
  return x == y;
}

namespace inspector {

// Builds what the inspector shows for one field, or nothing when the placement is above 3, the
// index is past the end of the list, or no model can be made for the field.
std::optional<InspectorSubject> inspect_field(const dataview::Draft& draft, std::uint8_t placement, std::size_t index,
                                              const std::optional<FieldSpec>& definition) {
  if (placement > 3) return std::nullopt;
  const auto p = dataview::Placement(placement);
  const auto& list = draft.placement(p);
  if (index >= list.size()) return std::nullopt;
  const FieldSpec stored = list[index];
  // Two versions of the field are kept apart. The completed one borrows missing types from the
  // definition and feeds the model; the stored one goes into the subject as the base of later
  // edits, so borrowed types are not written back by an edit.
  FieldSpec completed = stored;
  if (definition) {
    if (!completed.return_type && definition->return_type) completed.return_type = definition->return_type;
    if (!completed.type && definition->type) completed.type = definition->type;
  }
  // The completed field is put into a copy of the draft because the model is read from a draft;
  // the caller's draft stays as it was.
  dataview::Draft copy = draft;
  copy.placement(p)[index] = std::move(completed);
  auto model = InspectedField::for_field(copy, p, index);
  if (!model) return std::nullopt;
  InspectorSubject s{std::move(*model), stored, {}};
  // The order depends on the pivot setting, and `rebuild_combos` lists the headings in this same
  // order, so a pick's index leads straight back to a placement number.
  for (dataview::Placement q : dataview::Draft::placement_order(draft.pivot)) s.placements.push_back(std::uint8_t(q));
  return s;
}

}  // namespace inspector

namespace {

ui_core::FieldStyle input_style() {
  const table::GridDensity d = table::GridDensity::preset(1);
  return ui_core::FieldStyle{text_engine::Family::sans_serif(), d.text_size, d.line_height, d.control_height, d.inset, {}};
}

std::vector<std::string> combo_names(const ui_core::ComboBox<std::size_t>& c) {
  std::vector<std::string> out;
  // A combo without `text_of` gives empty strings, so the result still has one name per item and
  // indexes keep matching.
  for (std::size_t i : c.items) out.push_back(c.text_of ? c.text_of(i) : std::string());
  return out;
}

// Compares what the labels and choices are built from. A field missing here could change without
// `bind` noticing, and the panel would go on showing the old text.
bool same_subject(const InspectedField& a, const InspectedField& b) {
  return a.id == b.id && a.bar == b.bar && a.placement == b.placement && a.name == b.name &&
         a.aggregation_choices == b.aggregation_choices && a.format_choices == b.format_choices &&
         a.sort_choices == b.sort_choices && a.limit_hint == b.limit_hint && a.limit == b.limit && a.code == b.code &&
         a.filter.has_value() == b.filter.has_value() && (!a.filter || filter_eq(*a.filter, *b.filter));
}

// No limit gives empty text, which differs from a limit of 0, shown as "0".
std::string limit_text_of(const InspectedField& f) { return f.limit ? std::to_string(*f.limit) : std::string(); }

// An optional sign then digits, within 64 bits.
std::optional<std::int64_t> parse_limit(std::string_view t) {
  std::string_view digits = t;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Rejects empty text and a lone sign. It also proves `t` is not empty, which the `t.front()`
  // below relies on.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // `from_chars` accepts a minus sign but no plus, so the plus is cut first: "+25" is parsed as
  // "25" and "-25" as it stands. A number too large for 64 bits gives an error and so no limit.
  std::string_view parse = t.front() == '+' ? t.substr(1) : t;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(parse.data(), parse.data() + parse.size(), v);
  if (ec != std::errc() || end != parse.data() + parse.size()) return std::nullopt;
  return v;
}

bool filter_holds_only_limit(const std::optional<WireFilter>& f) {
  // A missing filter counts too. A boundary set without any values does not, so such a filter
  // survives when its limit is cleared.
  return !f || (!f->wildcards && f->values.empty() && !f->logical && !f->values_boundary);
}

// Captions of rows 0 to 4, in the order of `control_rect`. The limit caption is taken from the
// field and the filter caption is built apart, for rows 5 and 6.
constexpr std::array<std::string_view, 5> kCaptions{"Name", "Placement", "Aggregation", "Format", "Sort"};

}  // namespace

// ---- binding and modes --------------------------------------------------------------------

Inspector Inspector::make() {
  Inspector i;
  // Gives each combo an empty list and no selection, so `prepare` can ask for names and values
  // before a field is bound.
  for (auto& c : i.combos) c = name_combo({}, std::nullopt);
  return i;
}

// Fills the four combos from the bound field. Needs both `field` and `spec`, so `bind` calls it
// after storing them. Their order is placement, aggregation, format, sort, and `pointer_down`
// reads picks by the same indexes.
void Inspector::rebuild_combos() {
  const InspectedField& f = *field;
  std::vector<std::string> names;
  std::optional<std::size_t> sel;
  for (std::size_t k = 0; k < placements.size(); ++k) {
    names.emplace_back(dataview::placement_heading(dataview::Placement(placements[k])));
    if (placements[k] == f.placement) sel = k;
  }
  combos[0] = name_combo(std::move(names), sel);
  sel.reset();
  // A missing aggregation is looked up as None, the reverse of `pointer_down`, which stores a
  // picked None as missing. If None is not among the choices, nothing is selected and the button
  // reads "Select…".
  const dataview::AggregationType agg = spec->aggregation_type.value_or(dataview::AggregationType::None);
  for (std::size_t k = 0; k < f.aggregation_choices.size() && !sel; ++k)
    if (f.aggregation_choices[k] == agg) sel = k;
  combos[1] = name_combo(aggregation_names(f.aggregation_choices), sel);
  names = {"(default)"};
  sel = 0;
  for (std::size_t k = 0; k < f.format_choices.size(); ++k) {
    names.emplace_back(f.format_choices[k]);
    // "(default)" takes item 0, so each format sits one place later: format_choices[1] is item 2.
    // `pointer_down` subtracts the one again.
    if (spec->format && *spec->format == f.format_choices[k]) sel = k + 1;
  }
  combos[2] = name_combo(std::move(names), sel);
  sel.reset();
  const dataview::SortOrder so = spec->sort_order.value_or(dataview::SortOrder::None);
  for (std::size_t k = 0; k < f.sort_choices.size() && !sel; ++k)
    if (f.sort_choices[k] == so) sel = k;
  combos[3] = name_combo(sort_order_names(f.sort_choices), sel);
}

// Takes over a new subject, or clears the panel when there is none. An edit leaves the inspector
// as an `InspectorEdit` and its result comes back through here, so this must not disturb an input
// the user is typing in.
void Inspector::bind(std::optional<InspectorSubject> subject, FontSystem& fonts) {
  if (!subject) {
    field.reset();
    spec.reset();
    name_input.reset();
    limit_input.reset();
    for (auto& c : combos) c.close();
    popup = FilterPopup::make();
    dirty = true;
    return;
  }
  if (field && spec && field->id == subject->field.id && same_subject(*field, subject->field) &&
      field_eq(*spec, subject->spec) && placements == subject->placements) {
    // An equal subject changes nothing: carets, open lists and the scroll position stay, and no
    // labels are rebuilt.
    return;
  }
  // The popup edits a copy of the filter it was opened with. If the filter has changed since,
  // Apply would write that old copy over the new one, so the popup is dropped. This must run
  // before `spec` is replaced below.
  if (popup.is_open()) {
    const auto& old_f = spec ? spec->filter_spec : std::optional<WireFilter>();
    const auto& new_f = subject->spec.filter_spec;
    // The dereference of `new_f` depends on the order of tests: it is reached only when both
    // filters are known to be present or absent together, and the old one is present.
    const bool changed = !spec || old_f.has_value() != new_f.has_value() || (old_f && !filter_eq(*old_f, *new_f));
    if (changed) popup = FilterPopup::make();
  }
  // Decided while `field` still holds the old subject; it is moved over further down.
  const bool same_field = field && field->id == subject->field.id;
  auto make_input = [&](std::string_view text, bool digits) {
    return ui_core::TextField::make(
        "", text,
        digits ? std::function<bool(char32_t)>([](char32_t c) { return c >= U'0' && c <= U'9'; })
               : std::function<bool(char32_t)>([](char32_t c) { return c != U'\n' && c != U'\r'; }),
        input_style(), fonts);
  };
  if (same_field) {
    // A focused input is left alone even if its text differs from the subject, because a new one
    // would lose the caret and selection mid-typing. Without focus, it is remade only when the
    // text differs.
    if (!name_focused && (!name_input || name_input->input.text() != subject->field.name)) {
      name_input = make_input(subject->field.name, false);
    }
    const std::string lt = limit_text_of(subject->field);
    if (!limit_focused && (!limit_input || limit_input->input.text() != lt)) limit_input = make_input(lt, true);
  } else {
    // Another field: an unfinished popup, input focus and open lists belong to the old one and
    // must not carry over.
    popup = FilterPopup::make();
    name_input = make_input(subject->field.name, false);
    limit_input = make_input(limit_text_of(subject->field), true);
    name_focused = limit_focused = false;
    for (auto& c : combos) c.close();
  }
  field = std::move(subject->field);
  spec = std::move(subject->spec);
  placements = std::move(subject->placements);
  rebuild_combos();
  // Without a copy label, the next `prepare` builds one even if the text is unchanged.
  name_copy_.reset();
  limit_copy_.reset();
  dirty = true;
}

void Inspector::set_feed_owned(bool flag) {
  if (flag == feed_owned) return;
  feed_owned = flag;
  if (flag) {
    combos[0].close();
    combos[1].close();
    // Replacing the popup discards its working copy, so nothing half-edited is applied once the
    // feed owns the filter. The name input, format and sort stay usable and are not touched.
    popup = FilterPopup::make();
    limit_focused = false;
  }
  dirty = true;
}

void Inspector::set_feed_note(std::optional<std::string> text) {
  if (text == feed_note) return;
  feed_note = std::move(text);
  dirty = true;
}

// The link is built by `prepare` only while the feed owns the field, so a text set at another time
// stays stored without being shown.
void Inspector::set_link_text(std::optional<std::string> text) {
  if (text == link_text) return;
  link_text = std::move(text);
  dirty = true;
}

void Inspector::apply_look(FontSystem& fonts) {
  if (name_input) name_input->apply_style(name_input->style, fonts);
  if (limit_input) limit_input->apply_style(limit_input->style, fonts);
  popup.dirty = true;
  // `prepare` remakes these copies only when the text changes. A new look with the same text would
  // keep the old labels, so they are cleared here.
  name_copy_.reset();
  limit_copy_.reset();
  dirty = true;
}

// ---- labels and layout (prepare) -------------------------------------------------------------

Rect Inspector::control_rect(std::size_t row) const {
  // Row 0 is the name, rows 1 to 4 the combos, row 5 the limit and row 6 the filter button.
  // Subtracting `scroll` here lets painting and hit tests share the same moved rectangles.
  return {rect.x, rect.y + 116 + kPitch * float(row) - scroll, rect.width, kControl};
}
float Inspector::caption_top(std::size_t row) const { return rect.y + kHeader + kPitch * float(row) - scroll; }
Rect Inspector::hidden_rect() const { return {rect.x, rect.y + 504 - scroll, rect.width, 18}; }

// Height of the scrolled content below the header, used to limit `scroll`. It reads the note and
// code labels, so it is right only after a dirty `prepare` has rebuilt them.
float Inspector::content_height() const {
  // Two note lines with a link take 3 * 14 + 10 = 52. `paint` advances by the same sum, so the two
  // have to change together.
  const float note_h =
      note_lines_.empty() ? 0 : float(note_lines_.size() + (link_label_ ? 1 : 0)) * 14 + 10;
  // `rect.y` and `scroll` cancel out. The height must not depend on the scroll position, because
  // that position is clamped against it.
  float h = (rect.y + 522 - scroll + note_h + scroll) - (rect.y + kHeader) + 24;
  // The extra line is the caption above the code: six code lines take 7 * 14 + 2 = 100.
  if (field && field->code) h += float(code_lines_.size() + 1) * 14 + 2;
  return h + 8;
}

// Brings labels, rectangles and scroll up to date for painting and input. Labels are rebuilt only
// when `dirty`; positions and input text are refreshed on each call with a bound field, since
// scrolling and typing do not set the flag.
void Inspector::prepare(FontSystem& fonts) {
  const float w = rect.width;
  if (dirty) {
    title_.emplace(single_label("INSPECTOR", 11, 14, w, fonts, 600));
    if (!field) {
      empty_.emplace(single_label("Select a field row in the grid to inspect it.", 13, 18, w, fonts));
      // Labels of the previous field are cleared, so none of its text stays behind in the empty
      // panel.
      display_.reset();
      subtitle_.reset();
      for (auto& c : captions_) c.reset();
      for (auto& v : values_) v.reset();
      for (auto& i : items_) i.clear();
      code_lines_.clear();
      note_lines_.clear();
    } else {
      const InspectedField& f = *field;
      empty_.reset();
      display_.emplace(single_label(f.name.empty() ? f.id : f.name, 13, 18, w, fonts, 600));
      subtitle_.emplace(single_label(
          fmt::format("{} \u00b7 {}", f.id, dataview::placement_heading(dataview::Placement(f.placement))), 11, 14, w,
          fonts));
      caret_.emplace(single_label("\u25be", 11, 14, 20, fonts));
      for (std::size_t k = 0; k < 5; ++k) captions_[k].emplace(single_label(kCaptions[k], 11, 14, w, fonts, 600));
      limit_caption_.emplace(single_label(f.limit_hint, 11, 14, w, fonts, 600));
      filter_caption_.emplace(single_label("Filter", 11, 14, w, fonts, 600));
      hidden_text_.emplace(single_label("Hidden \u2014 filters and sorts without displaying", 11, 14, w - 24, fonts));
      code_lines_.clear();
      code_caption_.reset();
      if (f.code) {
        code_caption_.emplace(single_label(
            "Custom code (read-only \u2014 editing arrives with the compile service, phase G)", 11, 14, w, fonts));
        std::string_view rest = *f.code;
        // Shows at most six lines of the code. "a\r\nb" gives "a" and "b"; a closing newline gives
        // one last empty line. A line without a newline ends the loop, as nothing follows it.
        while (code_lines_.size() < 6) {
          const std::size_t nl = rest.find('\n');
          std::string_view line = rest.substr(0, nl);
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          code_lines_.push_back(single_label(line, 11, 14, w, fonts));
          if (nl == std::string_view::npos) break;
          rest.remove_prefix(nl + 1);
        }
      }
      // Cleared before the ownership test, so the note, link and badges vanish when a field stops
      // being owned by the feed.
      note_lines_.clear();
      link_label_.reset();
      badge_.reset();
      badge_after_ = {};
      badge_width_ = 0;
      if (feed_owned) {
        badge_.emplace(single_label("feed", 11, 14, 200, fonts, 600));
        badge_width_ = std::ceil(ui_core::text::measure_width_semibold("feed", 11, 14, fonts));
        const std::array<std::string_view, 4> names{"Placement", "Aggregation", f.limit_hint, "Filter"};
        // Measured at the size and weight the captions are drawn with, so the badge can sit right
        // behind the text. The indexes 0 to 3 are the ones `paint` passes to its caption helper.
        for (std::size_t k = 0; k < 4; ++k) {
          badge_after_[k] = std::ceil(ui_core::text::measure_width_semibold(names[k], 11, 14, fonts));
        }
        note_lines_ = paragraph_labels(
            feed_note ? *feed_note
                      : std::string("Placement, aggregation and filters decide what the feed computes, so they belong "
                                    "to the subscription. Edit the subscription \u2014 every reader of the feed sees "
                                    "the change. Or switch Source to \u201cThis card\u201d to take a private copy you "
                                    "can edit here."),
            11, 14, w, fonts);
        if (link_text) link_label_.emplace(single_label(*link_text, 11, 14, w, fonts));
      }
    }
    for (std::size_t k = 0; k < 4; ++k) {
      const auto names = combo_names(combos[k]);
      const auto& sel = combos[k].selected;
      // Without a selection, or with one past the end of the list, the button shows "Select…".
      values_[k].emplace(single_label(sel && *sel < names.size() ? names[*sel] : std::string("Select\u2026"), 13, 18,
                                      w, fonts));
      items_[k] = label_list(names, 13, 18, 220, fonts);
    }
    dirty = false;
  }
  if (!field) return;
  // Inputs and their text copies.
  if (name_input) {
    // The rectangle is set before `layout`, which works on the input as placed. The name is row 0
    // and the limit row 5.
    name_input->rect = control_rect(0);
    name_input->layout(fonts);
    const std::string t = name_input->input.text();
    // The label for painting is remade only when the text changed. It is built 2000 wide so that a
    // long name stays on one line, and `paint` shifts and clips it.
    if (!name_copy_ || t != name_text_) {
      name_copy_.emplace(single_label(t, name_input->style.font_size, name_input->style.line_height, 2000, fonts));
      name_text_ = t;
    }
  }
  if (limit_input) {
    limit_input->rect = control_rect(5);
    limit_input->layout(fonts);
    const std::string t = limit_input->input.text();
    if (!limit_copy_ || t != limit_text_) {
      limit_copy_.emplace(single_label(t, limit_input->style.font_size, limit_input->style.line_height, 400, fonts));
      limit_text_ = t;
    }
  }
  for (std::size_t k = 0; k < 4; ++k) combos[k].field = control_rect(k + 1);
  const std::string summary = spec ? dataview::filter_summary(*spec) : std::string();
  if (!summary_ || summary != summary_text_) {
    summary_.emplace(single_label(summary, 13, 18, 2000, fonts));
    summary_text_ = summary;
  }
  hidden_box.rect = hidden_rect();
  // The box follows the bound spec, so a click changes its mark only once the edit has come back
  // through `bind`.
  hidden_box.toggled = spec && spec->hidden;
  // Without a link the rectangle is empty, and the input code reads a zero width as no link to
  // hover or press.
  link.rect = {};
  if (link_label_) {
    const float ly = note_top() + float(note_lines_.size()) * 14;
    link.rect = {rect.x, ly, std::min(link_label_->shown_width, rect.width), 14};
  }
  const float visible = std::max(rect.height - kHeader, 0.0f);
  // Content may have become shorter since the last scroll. The inner maximum keeps the upper bound
  // from falling below the lower one when everything fits.
  scroll = std::clamp(scroll, 0.0f, std::max(0.0f, content_height() - visible));
  if (popup.is_open()) popup.prepare(fonts);
}

// ---- edits ----------------------------------------------------------------------------------

std::optional<InspectorEdit> Inspector::replace(FieldSpec f) const {
  // Wraps a full replacement of the field. The inspector's own `spec` is not changed; it waits for
  // the next `bind`.
  return InspectorEdit{InspectorEdit::ReplaceField{std::move(f)}};
}

// Turns the limit input's text into an edit of the filter. Text that is empty or does not parse
// means no limit.
std::optional<InspectorEdit> Inspector::limit_edit() const {
  if (!spec || !limit_input) return std::nullopt;
  FieldSpec f = *spec;
  const std::optional<std::int64_t> limit = parse_limit(limit_input->input.text());
  // With nothing but a limit to keep, the filter is made anew or removed: typing 25 into an
  // unfiltered field creates a filter holding just that limit, and emptying the input takes the
  // whole filter away. Otherwise only the limit member changes.
  if (filter_holds_only_limit(f.filter_spec)) {
    if (limit) {
      WireFilter w;
      w.limit = limit;
      f.filter_spec = std::move(w);
    } else {
      f.filter_spec.reset();
    }
  } else {
    f.filter_spec->limit = limit;
  }
  return replace(std::move(f));
}

// Translates the popup's answer into an edit. An outcome of kind None, which a release without a
// result gives, becomes no edit.
std::optional<InspectorEdit> Inspector::popup_answer(const FilterPopupOutcome& out) const {
  if (out.kind == FilterPopupOutcome::Kind::LoadAllValues) {
    if (!field) return std::nullopt;
    return InspectorEdit{InspectorEdit::LoadAllValues{field->id}};
  }
  if (out.kind != FilterPopupOutcome::Kind::Applied || !spec) return std::nullopt;
  FieldSpec f = *spec;
  WireFilter w = out.filter;
  // The popup has no control for the limit, so the limit is taken from the bound spec; otherwise
  // Apply could lose it.
  w.limit = spec->filter_spec ? spec->filter_spec->limit : std::nullopt;
  // A filter with nothing in it is stored as no filter, as `limit_edit` does. A remaining limit is
  // enough to keep it.
  if (!w.wildcards && w.values.empty() && !w.logical && !w.values_boundary && !w.limit) {
    f.filter_spec.reset();
  } else {
    f.filter_spec = std::move(w);
  }
  return replace(std::move(f));
}

void Inspector::open_filter(FontSystem& fonts) {
  // Needs a bound field, which `pointer_down` has checked. The popup gets a copy of the filter and
  // an empty list of scope values, to be filled through `set_values_b`.
  popup.open_for(control_rect(6), clip, field->id, spec ? dataview::display_name(*spec) : field->id,
                 spec && spec->filter_spec ? *spec->filter_spec : WireFilter{}, {}, fonts);
}

// ---- input ------------------------------------------------------------------------------------

bool Inspector::has_popup() const {
  return popup.is_open() || std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c.is_open(); });
}

// Routes a press from the top layer down: the filter popup takes it alone, then open combo lists,
// and only then the panel's own controls. Checking the panel first would let a press reach
// controls lying under an open list.
std::optional<InspectorEdit> Inspector::pointer_down(float x, float y, FontSystem& fonts) {
  if (!field) return std::nullopt;
  if (popup.is_open()) {
    popup.pointer_down(x, y, fonts);
    return std::nullopt;
  }
  if (std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c.is_open(); })) {
    std::array<std::optional<std::size_t>, 4> picks;
    // The combos all see the press, and the picks are judged afterwards, placement first; a single
    // press leads to at most one edit.
    for (std::size_t k = 0; k < 4; ++k) {
      const auto [chosen, item] = combos[k].pointer_down(x, y, fonts);
      if (chosen && item) picks[k] = *item;
    }
    if (picks[0] && *picks[0] < placements.size()) {
      // Picking the placement the field already has is no move, so no edit is sent.
      if (placements[*picks[0]] != field->placement) {
        return InspectorEdit{InspectorEdit::MoveField{field->id, placements[*picks[0]]}};
      }
      return std::nullopt;
    }
    if (!spec) return std::nullopt;
    if (picks[1] && *picks[1] < field->aggregation_choices.size()) {
      FieldSpec f = *spec;
      const auto& a = field->aggregation_choices[*picks[1]];
      if (a == dataview::AggregationType::None) {
        f.aggregation_type.reset();
      } else {
        f.aggregation_type = a;
      }
      return replace(std::move(f));
    }
    // The bound is inclusive because "(default)" adds an item in front: with two formats, items 0
    // to 2 are valid, and item 2 is format_choices[1].
    if (picks[2] && *picks[2] <= field->format_choices.size()) {
      FieldSpec f = *spec;
      if (*picks[2] == 0) {
        f.format.reset();
      } else {
        f.format = std::string(field->format_choices[*picks[2] - 1]);
      }
      return replace(std::move(f));
    }
    if (picks[3] && *picks[3] < 3) {
      FieldSpec f = *spec;
      const auto& s = field->sort_choices[*picks[3]];
      if (s == dataview::SortOrder::None) {
        f.sort_order.reset();
      } else {
        f.sort_order = s;
      }
      return replace(std::move(f));
    }
    return std::nullopt;
  }
  // Any press on the panel ends typing first; an input that was hit takes the focus back below.
  name_focused = limit_focused = false;
  if (name_input && contains_point(name_input->rect, x, y)) {
    name_focused = true;
    name_press = true;
    name_input->click_at(x, y, fonts);
    return std::nullopt;
  }
  if (limit_input && contains_point(limit_input->rect, x, y)) {
    // When the feed owns the limit, the press is still used up here but gives no focus, so typing
    // cannot reach the input.
    if (!feed_owned) {
      limit_focused = true;
      limit_input->click_at(x, y, fonts);
    }
    return std::nullopt;
  }
  if (contains_point(control_rect(6), x, y)) {
    if (feed_owned) return std::nullopt;
    open_filter(fonts);
    // The popup is already open at this point; the edit only tells the host that it was opened and
    // for which field.
    return InspectorEdit{InspectorEdit::FilterOpened{field->id}};
  }
  if (hidden_box.on_press(x, y)) return std::nullopt;
  if (link.rect.width > 0 && contains_point(link.rect, x, y)) {
    link.pressed = true;
    return std::nullopt;
  }
  // Format and sort, combos 2 and 3, can be opened even on a field owned by the feed; placement
  // and aggregation cannot.
  for (std::size_t k = 0; k < 4; ++k) {
    if (!contains_point(combos[k].field, x, y)) continue;
    if (k < 2 && feed_owned) return std::nullopt;
    combos[k].open(fonts, clip);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<InspectorEdit> Inspector::pointer_up(float x, float y, FontSystem& fonts) {
  // Comes before the popup's early return, so every release ends the drag selection in the name
  // input.
  name_press = false;
  if (popup.is_open()) return popup_answer(popup.pointer_up(x, y, fonts));
  if (release_check(hidden_box, x, y) && spec) {
    FieldSpec f = *spec;
    f.hidden = !f.hidden;
    return replace(std::move(f));
  }
  // The exchange stands first so that the press is forgotten even when the pointer is released
  // beside the link. Press and release must both hit the link for the edit.
  if (std::exchange(link.pressed, false) && link.rect.width > 0 && contains_point(link.rect, x, y)) {
    return InspectorEdit{InspectorEdit::EditSubscription{}};
  }
  return std::nullopt;
}

bool Inspector::pointer_move(float x, float y, FontSystem& fonts) {
  if (popup.is_open()) return popup.pointer_move(x, y, fonts);
  if (std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c.is_open(); })) {
    for (auto& c : combos) {
      c.pointer_move(x, y, false, fonts);
      track_combo_pointer(c, x, y);
    }
    // Reports a change on every move while a list is open, without comparing hover states.
    return true;
  }
  // Only a held press drags the selection: after the release a move must
  // not select text that the next keystroke would replace.
  if (name_focused && name_press && name_input) {
    name_input->drag_to(x, y, fonts);
    return true;
  }
  const bool l = link.rect.width > 0 && contains_point(link.rect, x, y);
  // `on_move` is called on the left of the `||` so that it runs each time. The other way round, a
  // change on the link would skip it and leave the check box with an old hover state.
  const bool changed = hidden_box.on_move(x, y).first || l != link.hovered;
  link.hovered = l;
  return changed;
}

bool Inspector::pointer_leave() {
  name_press = false;
  const bool any = hidden_box.hover || hidden_box.pressed || link.hovered || link.pressed;
  hidden_box.hover = hidden_box.pressed = false;
  link.hovered = link.pressed = false;
  // The popup is asked first for the same reason: with `any` in front, it would miss the leave
  // whenever a control of the panel had been hovered.
  return popup.pointer_leave() || any;
}

bool Inspector::wheel(float x, float y, float delta) {
  if (popup.is_open()) return popup.wheel(x, y, delta);
  bool any = false;
  for (auto& c : combos) {
    if (c.popup) {
      c.popup->dropdown.list.scroll_by(delta);
      any = true;
    }
  }
  // An open list keeps the wheel to itself even at the end of its range, so the panel does not
  // scroll under it.
  if (any) return true;
  if (!field || !contains_point(rect, x, y)) return false;
  const float before = scroll;
  const float visible = std::max(rect.height - kHeader, 0.0f);
  scroll = std::clamp(scroll + delta, 0.0f, std::max(0.0f, content_height() - visible));
  // False at either end of the range, where the clamp leaves the position unchanged.
  return std::fabs(scroll - before) > kScrollEpsilon;
}

std::optional<InspectorEdit> Inspector::insert_text(std::string_view text, FontSystem& fonts) {
  // Text for the popup changes only its working copy, so there is no edit to return until Apply.
  if (popup.is_open() && popup.editing) {
    popup.insert_text(text, fonts);
    return std::nullopt;
  }
  if (name_focused && name_input && spec) {
    name_input->insert_text(text);
    name_input->layout(fonts);
    FieldSpec f = *spec;
    const std::string t = name_input->input.text();
    // An emptied name is stored as no name instead of an empty string. Each inserted text returns
    // a full replacement, so the view follows the typing.
    f.name = t.empty() ? std::nullopt : std::optional(t);
    return replace(std::move(f));
  }
  if (limit_focused && limit_input) {
    limit_input->insert_text(text);
    limit_input->layout(fonts);
    return limit_edit();
  }
  return std::nullopt;
}

std::optional<InspectorEdit> Inspector::backspace(FontSystem& fonts) {
  if (popup.is_open() && popup.editing) {
    popup.backspace(fonts);
    return std::nullopt;
  }
  if (name_focused && name_input && spec) {
    name_input->input.backspace();
    name_input->layout(fonts);
    FieldSpec f = *spec;
    const std::string t = name_input->input.text();
    f.name = t.empty() ? std::nullopt : std::optional(t);
    return replace(std::move(f));
  }
  if (limit_focused && limit_input) {
    // Deleting the last digit leaves empty text, and `limit_edit` then removes the limit.
    limit_input->input.backspace();
    limit_input->layout(fonts);
    return limit_edit();
  }
  return std::nullopt;
}

bool Inspector::close_popups() {
  // Escape: the popup ends a term's typing first, then closes as Cancel.
  if (popup.dismiss()) return true;
  if (std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c.is_open(); })) {
    for (auto& c : combos) c.close();
    return true;
  }
  // Each call undoes one layer: popup, then lists, then input focus. False means there was nothing
  // to close.
  const bool had = name_focused || limit_focused;
  name_focused = limit_focused = false;
  return had;
}

bool Inspector::animate(float dt) {
  bool moving = false;
  // The step stands left of the `||`, so the remaining combos still advance once one of them is
  // moving.
  for (auto& c : combos) moving = step_combo(c, dt) || moving;
  if (popup.is_open()) moving = popup.animate(dt) || moving;
  return moving;
}

void Inspector::set_values_b(std::string_view id, std::vector<std::string> values) {
  popup.set_scope_values(id, std::move(values));
}

void Inspector::set_values(std::string_view id, std::vector<std::string> values) {
  popup.set_all_values(id, std::move(values));
}

void Inspector::adopt_preview(std::string_view id, std::optional<std::string> status) {
  // Only a failure is passed on; without a status the popup is left as it is.
  if (status) popup.fail_all_values(id, std::move(*status));
}

// ---- painting ------------------------------------------------------------------------------------

void Inspector::paint(Paint& painter, const Palette& p, float opacity) const {
  const float x = rect.x, y = rect.y, w = rect.width;
  const Rgba muted = packed_colour(p.text_muted, opacity), text = packed_colour(p.text, opacity);
  painter.fill_rect({x - 10, y, 1, rect.height}, faded(rule_colour_strong(false, p), opacity));
  if (title_) {
    painter.text(title_->buffer, x + 2, y + 34, rect, muted);
    painter.fill_rect({x - 10, y + 51, w + 10, 1}, faded(rule_colour(false, p), opacity));
  }
  if (!field) {
    if (empty_) painter.text(empty_->buffer, x, y + 54, rect, muted);
    return;
  }
  if (display_) painter.text(display_->buffer, x, y + 54, rect, packed_colour(p.text_strong, opacity));
  if (subtitle_) painter.text(subtitle_->buffer, x, y + 74, rect, muted);
  const Rect region{x - 9, y + kHeader, w + 10, std::max(rect.height - kHeader, 0.0f)};
  // Clips the scrolled content to the area below the header, so rows moved up do not run over the
  // title.
  ClipPainter cp(painter, region);
  // Captions (rows 0–4, the limit caption, Filter) with the feed badges.
  auto caption = [&](std::size_t row, const std::optional<ui_core::Label>& l, std::optional<std::size_t> badge_index) {
    if (!l) return;
    const float ct = caption_top(row);
    cp.text(l->buffer, x, ct, region, muted);
    if (feed_owned && badge_index && badge_) {
      // The badge starts 6 after the caption and has 6 of padding on both sides. With a caption 61
      // wide and badge text 22 wide, it begins at x + 67, is 34 wide, and its text starts at x +
      // 73.
      const Rect b{x + badge_after_[*badge_index] + 6, ct, 6 + 6 + badge_width_, 14};
      cp.fill_rounded_rect(b, uniform_radii(std::min(7.0f, p.radius)), paint_colour(p.accent_soft, opacity));
      cp.text(badge_->buffer, b.x + 6, ct, region, packed_colour(p.accent_text, opacity));
    }
  };
  caption(0, captions_[0], std::nullopt);
  caption(1, captions_[1], 0);
  caption(2, captions_[2], 1);
  caption(3, captions_[3], std::nullopt);
  caption(4, captions_[4], std::nullopt);
  caption(5, limit_caption_, 2);
  caption(6, filter_caption_, 3);
  auto input = [&](const std::optional<ui_core::TextField>& f, const std::optional<ui_core::Label>& copy, bool focused,
                   bool locked) {
    if (!f) return;
    const Rect r = f->rect;
    paint_frame(cp, r, focused, p, opacity);
    if (focused) {
      // Drawn before the text copy, so the selection lies behind the letters.
      if (f->selection_span) {
        cp.fill_rect({r.x + f->style.inset + f->selection_span->first, r.y + 5, f->selection_span->second, r.height - 10},
                     paint_colour(colours::text_selection(p), opacity));
      }
      cp.fill_rect({r.x + f->style.inset + f->caret_x, r.y + 6, 1.5f, r.height - 12}, paint_colour(colours::caret(p), opacity));
    }
    if (copy) {
      cp.text(copy->buffer, r.x + f->style.inset - f->hscroll, r.y + (r.height - f->style.line_height) / 2,
              {r.x + 2, r.y, std::max(r.width - 4, 0.0f), r.height}, packed_colour(p.text, opacity * (locked ? 0.4f : 1.0f)));
    }
  };
  input(name_input, name_copy_, name_focused, false);
  input(limit_input, limit_copy_, limit_focused, feed_owned);
  for (std::size_t k = 0; k < 4; ++k) {
    // Locked controls are dimmed to 0.4 and lose their arrow, matching the presses that
    // `pointer_down` ignores for combos 0 and 1.
    const bool locked = feed_owned && k < 2;
    paint_field_button(cp, combos[k].field, combos[k].is_open(), values_[k] ? &*values_[k] : nullptr,
                       packed_colour(p.text, opacity * (locked ? 0.4f : 1.0f)),
                       locked || !caret_ ? nullptr : &*caret_, 18, 14, p, opacity);
  }
  const Rect fr = control_rect(6);
  paint_field_button(cp, fr, popup.is_open(), summary_ ? &*summary_ : nullptr,
                     packed_colour(summary_text_ == "None" ? p.text_muted : p.text, opacity * (feed_owned ? 0.4f : 1.0f)),
                     feed_owned || !caret_ ? nullptr : &*caret_, 18, 14, p, opacity);
  const Rect box = paint_check_box(cp, hidden_box, p, opacity);
  if (hidden_text_) {
    cp.text(hidden_text_->buffer, box.x + box.width + 8, hidden_box.rect.y + (hidden_box.rect.height - 14) / 2, region, text);
  }
  float below = note_top();
  for (std::size_t i = 0; i < note_lines_.size(); ++i) {
    cp.text(note_lines_[i].buffer, x, below + float(i) * 14, region, muted);
  }
  if (link_label_) {
    ui_paint::IconButton b;
    b.rect = link.rect;
    b.hover = link.hovered;
    b.pressed = link.pressed;
    ui_paint::painter::caption_text(cp, b, link_label_->buffer, p, opacity, region);
  }
  // Moves past the note by the amount `content_height` counts for it; a different sum would put
  // the end of the code out of scrolling reach.
  if (!note_lines_.empty()) below += float(note_lines_.size() + (link_label_ ? 1 : 0)) * 14 + 10;
  if (code_caption_) {
    cp.text(code_caption_->buffer, x, below, region, muted);
    for (std::size_t i = 0; i < code_lines_.size(); ++i) {
      cp.text(code_lines_[i].buffer, x, below + 14 * float(i + 1), region, text);
    }
  }
}

// Draws the popup and open lists apart from `paint`, without its clip, because they may reach
// outside the panel. It has to run after `paint` to lie on top.
void Inspector::paint_overlay(Paint& painter, const Palette& p, float) const {
  popup.paint(painter, p);
  for (std::size_t k = 0; k < 4; ++k) {
    if (combos[k].is_open()) paint_combo_list(painter, combos[k], items_[k], items_[k].size(), 18, p);
  }
}

}  // namespace dataview_config

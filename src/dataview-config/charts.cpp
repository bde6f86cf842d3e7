// The Charts tab: sync, rows and their edits, the summary and notes, the
// preview hand-over, layout, painting and input.
//
// Sections:
//   sync and combos
//   edits
//   texts: values, summary, notes
//   layout (prepare) and preview
//   painting
//   input
#include "dataview-config/charts.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "dataview-config/chart_names.hpp"
#include "dataview-config/names.hpp"
#include "table/panes.hpp"

namespace dataview_config {

using dataview::ChartSource;
using dataview::ChartSpec;

namespace {

// Turns a draft into an editable chart form and user input into proposed chart specs. sync
// rebuilds the form, the offered sources, the combos and the preview's configuration; prepare then
// shapes the labels and places the controls, and the paint methods only read what it stored. Edits
// leave the form's spec alone: pick, pointer_up, insert_text and backspace return a changed copy,
// which the form takes on once the caller syncs a draft holding it. Preview results come back
// through set_preview_status and adopt_preview, and `dirty` tells prepare to rebuild the cached
// texts.
constexpr std::array<std::string_view, 11> kRowNames{"Kind",      "Title",           "Bar style",    "Colour by",
                                                     "Orientation", "Category labels", "Value labels", "Categories",
                                                     "Series",    "Row level",       "Value column"};
constexpr float kColumn = 260, kColGap = 20;
// The summary starts at Y + 54 and the preview at Y + 120; the lines between
// are 14 high, so four of them fit.
constexpr float kSummaryTop = 54, kPreviewTop = 120, kNoteLine = 14;
// (120 - 54) / 14 is about 4.7, and the cast truncates it to 4, so no partial line reaches into
// the preview.
constexpr std::size_t kTextLineBudget = static_cast<std::size_t>((kPreviewTop - kSummaryTop) / kNoteLine);

// Wraps the summary and each note to `width`, in order, within the line
// budget. Every text gets at least one line (a warning must never vanish
// because an earlier text wrapped); a text given fewer lines than it needs
// shows its rest on its last line, cut with "…".
std::vector<ChartsPanel::TextLine> summary_lines(const std::vector<ChartNote>& texts, float width, FontSystem& fonts) {
  std::vector<ChartsPanel::TextLine> out;
  std::size_t left = kTextLineBudget;
  for (std::size_t t = 0; t < texts.size() && left > 0; ++t) {
    const std::size_t after = texts.size() - t - 1;
    // Holds back one line for each text still to come. With three texts and four lines left, the
    // first may use 4 - 2 = 2 lines. The summary plus the three notes that notes() returns at most
    // make four texts, so each finds a line in the budget of four.
    const std::size_t room = left > after ? left - after : 1;
    std::vector<std::string> lines = ui_core::text::wrap_lines(texts[t].text, 11, 14, width, fonts);
    // A text that fits keeps its own spacing (the summary's wide gaps);
    // wrapping joins words with single spaces.
    if (lines.size() <= 1) lines = {texts[t].text};
    if (lines.size() > room) {
      std::string rest = lines[room - 1];
      for (std::size_t i = room; i < lines.size(); ++i) rest += " " + lines[i];
      lines.resize(room);
      lines.back() = std::move(rest);
    }
    for (const std::string& l : lines) out.push_back({single_label(l, 11, 14, width, fonts), texts[t].warning});
    left -= std::min(left, lines.size());
  }
  return out;
}

// Position of an optional open-enum member among (absent, a, b): absent 0,
// a 1, b 2, another text none.
template <class E>
std::optional<std::size_t> tri(const std::optional<E>& v, typename E::Kind a, typename E::Kind b) {
  // The positions match the three-entry lists made in rebuild_combos, whose entry 0 is
  // "(default)". Unrecognised text selects nothing, which lets combo_value show the wire text
  // instead of a wrong option.
  if (!v) return 0;
  if (v->kind() == a) return 1;
  if (v->kind() == b) return 2;
  return std::nullopt;
}

// The preview's source enum and the draft's are separate types; the wire name is the bridge
// between them.
ChartSource spec_source(chart::ChartSource s) { return ChartSource::from_wire(chart::wire_name(s)); }

ui_core::FieldStyle title_style() {
  const table::GridDensity d = table::GridDensity::preset(1);
  return ui_core::FieldStyle{text_engine::Family::sans_serif(), d.text_size, d.line_height, d.control_height, d.inset, {}};
}

}  // namespace

// ---- sync and combos --------------------------------------------------------------------------

ChartsPanel::ChartsPanel(FontSystem& fonts) : view(chart::ChartConfig{}, fonts) {
  for (auto& c : combos) c = name_combo({}, std::nullopt);
  // The preview is shown with the tab: its axes glide when they change.
  view.set_visible(true);
}

// Needs `form` set and `sources` already filled, as sync does before the call. The entry order of
// each list is a contract with pick, which turns a position back into a value.
void ChartsPanel::rebuild_combos() {
  const ChartForm& f = *form;
  const ChartSpec& s = f.spec;
  choices[Kind] = chart_kind_names();
  // Stays empty when the spec's kind is not among those offered. The Kind row has no caption, so
  // it then shows the ellipsis.
  std::optional<std::size_t> kind_sel;
  const auto kinds = chart_kind_choices();
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i] == s.chart_type) kind_sel = i;
  choices[BarStyle] = {"(default)", "Stacked", "Grouped"};
  choices[ColourBy] = {"(default)", "Series", "Category"};
  choices[Orientation] = {"(default)", "Vertical", "Horizontal"};
  choices[CategoryLabels] = {"(default)", "Horizontal", "Vertical"};
  choices[ValueLabels] = {"(default)", "Horizontal", "Vertical"};
  choices[Categories] = chart_source_names(sources);
  // Both axes offer the same sources in the same order, so one index into `sources` serves either
  // row.
  choices[Series] = choices[Categories];
  choices[RowLevel] = {"(deepest)"};
  for (const auto& r : f.row_field_choices) choices[RowLevel].push_back(r.label);
  choices[ValueColumn] = {"(first visible)"};
  for (const auto& v : f.value_field_choices) choices[ValueColumn].push_back(v.label);
  auto pos = [&](const ChartSource& src) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (sources[i] == src) return i;
    return std::nullopt;
  };
  using D = dataview::BarStyle;
  using C = dataview::ColorBy;
  using O = dataview::Orientation;
  // Listed in the order of the combo indices, since the loop below pairs sel[k] with choices[k].
  // The field rows shift by one because entry 0 means "no pin": field index 2 selects entry 3.
  const std::array<std::optional<std::size_t>, kCombos> sel{
      kind_sel,
      tri(s.style, D::Stacked, D::Grouped),
      tri(s.color_by, C::Series, C::Category),
      tri(s.orientation, O::Vertical, O::Horizontal),
      tri(s.category_label_style, O::Horizontal, O::Vertical),
      tri(s.value_label_orientation, O::Horizontal, O::Vertical),
      pos(f.categories),
      pos(f.series),
      f.row_field_index ? std::optional(*f.row_field_index + 1) : std::optional<std::size_t>(0),
      f.value_field_index ? std::optional(*f.value_field_index + 1) : std::optional<std::size_t>(0)};
  for (std::size_t k = 0; k < kCombos; ++k) combos[k] = name_combo(choices[k], sel[k]);
}

void ChartsPanel::sync(const dataview::Draft& draft, FontSystem& fonts) {
  ChartForm f = ChartForm::from_draft(draft);
  column_group_names = field_names(draft.column_groupings);
  // Disabled offers are left out, so a position in the Categories or Series list indexes `sources`
  // and not the form's axis_choices.
  sources.clear();
  for (const auto& offer : f.axis_choices)
    if (offer.enabled) sources.push_back(offer.source);
  // The form is moved in before rebuild_combos, which reads it through the member.
  form = std::move(f);
  rebuild_combos();
  const std::string t = form->spec.title.value_or("");
  // A focused field is kept even if its text differs from the spec, because replacing it would
  // lose the caret and selection while the user types. An unfocused field is kept only when its
  // text already matches.
  if (!(title_input && (title_focused || title_input->input.text() == t))) {
    // The filter refuses line breaks, keeping the title to a single line.
    title_input = ui_core::TextField::make("", t, [](char32_t c) { return c != U'\n' && c != U'\r'; }, title_style(),
                                           fonts);
  }
  points_box.toggled = form->spec.points_visible.value_or(false);
  view.set_config(chart::ChartConfig::from_spec(form->spec, draft));
  dirty = true;
}

bool ChartsPanel::has_open_combo() const {
  return std::any_of(combos.begin(), combos.end(), [](const auto& c) { return c.is_open(); });
}

// ---- edits -----------------------------------------------------------------------------------

std::pair<ChartSource, ChartSource> ChartsPanel::sources_in_use() const {
  // A stale preview mapping (from before the draft's shape changed) must not
  // drive the axes: its sources count only while both are still offered.
  if (mapping) {
    // The pair counts as a whole: if either source is no longer offered, both axes come from the
    // form, so a preview source is never mixed with a form source.
    const bool both = std::find(sources.begin(), sources.end(), mapping->categories) != sources.end() &&
                      std::find(sources.begin(), sources.end(), mapping->series) != sources.end();
    if (both) return {mapping->categories, mapping->series};
  }
  return {form->categories, form->series};
}

// Maps entry i of combo k to a changed copy of the form's spec. An out-of-range entry in a list of
// variable length gives no spec, so the caller has nothing to store.
std::optional<ChartSpec> ChartsPanel::pick(std::size_t k, std::size_t i) const {
  if (!form) return std::nullopt;
  ChartSpec s = form->spec;
  using D = dataview::BarStyle;
  using C = dataview::ColorBy;
  using O = dataview::Orientation;
  auto set_tri = [&](auto& member, auto a, auto b) {
    using T = typename std::decay_t<decltype(member)>::value_type;
    // Entry 0 clears the member, so "(default)" is stored as absence and not as a value. A
    // position above 2 leaves the member as it was.
    if (i == 0) member.reset();
    else if (i == 1) member = T(a);
    else if (i == 2) member = T(b);
  };
  switch (k) {
    case Kind: {
      const auto kinds = chart_kind_choices();
      if (i >= kinds.size()) return std::nullopt;
      s.chart_type = kinds[i];
      break;
    }
    case BarStyle: set_tri(s.style, D::Stacked, D::Grouped); break;
    case ColourBy: set_tri(s.color_by, C::Series, C::Category); break;
    case Orientation: set_tri(s.orientation, O::Vertical, O::Horizontal); break;
    case CategoryLabels: set_tri(s.category_label_style, O::Horizontal, O::Vertical); break;
    case ValueLabels: set_tri(s.value_label_orientation, O::Horizontal, O::Vertical); break;
    case Categories:
    case Series: {
      if (i >= sources.size()) return std::nullopt;
      // The pair passed along is the one the preview resolved, while it is still offered, which
      // can differ from the form's own pair. The edit therefore starts from the axes on display.
      s = dataview::with_axis_source(s, sources_in_use(),
                                     k == Categories ? dataview::ChartAxis::Categories : dataview::ChartAxis::Series,
                                     sources[i]);
      break;
    }
    case RowLevel:
      // The test is > and not >= because "(deepest)" takes position 0: two fields give valid
      // positions 0 to 2, and position 2 reads row_field_choices[1].
      if (i > form->row_field_choices.size()) return std::nullopt;
      if (i == 0) s.row_grouping_field_id.reset();
      else s.row_grouping_field_id = form->row_field_choices[i - 1].id;
      break;
    // Entry 0 is "(first visible)" and removes the pin; the others are shifted by one, as for the
    // row level.
    case ValueColumn:
      if (i > form->value_field_choices.size()) return std::nullopt;
      if (i == 0) s.value_field_id.reset();
      else s.value_field_id = form->value_field_choices[i - 1].id;
      break;
    default:
      return std::nullopt;
  }
  return s;
}

// ---- texts: values, summary, notes ---------------------------------------------------------------

std::string ChartsPanel::combo_value(std::size_t k) const {
  // Rows 1 to 5 read the chart's own choice while nothing is selected.
  std::array<std::optional<std::string>, kCombos> captions;
  if (form) {
    const ChartSpec& s = form->spec;
    // Yields the raw wire text, so a style this build does not recognise is still shown as it is
    // stored. Known values never get this far, since tri selects an option for them.
    auto caption = [](const auto& v) { return v ? std::optional(std::string(v->wire())) : std::nullopt; };
    captions[1] = caption(s.style);
    captions[2] = caption(s.color_by);
    captions[3] = caption(s.orientation);
    captions[4] = caption(s.category_label_style);
    captions[5] = caption(s.value_label_orientation);
  }
  return chart_row_value(k, ChoiceRowState{&choices[k], combos[k].selected}, captions);
}

// `row_level` matters only for the row grouping source; the others ignore it.
std::string ChartsPanel::source_text(const ChartSource& s, const std::optional<std::string>& row_level) const {
  switch (s.kind()) {
    case ChartSource::RowGrouping:
      return row_level ? fmt::format("row grouping ({})", *row_level) : std::string("row grouping (deepest)");
    case ChartSource::ColumnGrouping:
      if (column_group_names.empty()) return "column grouping";
      // Nested column groups are joined into one path, so the names Region and Year read "column
      // grouping (Region/Year)".
      return fmt::format("column grouping ({})", fmt::join(column_group_names, "/"));
    case ChartSource::Column:
      return "measures";
    default:
      return std::string(s.wire());
  }
}

std::string ChartsPanel::summary() const {
  if (!form) return {};
  std::optional<std::string> level, value;
  ChartSource c, s;
  bool defaulted = false;
  // A mapping reports what the preview actually resolved, including a fallback from the requested
  // axes, so it takes precedence. Until there is one, the form's choices stand in.
  if (mapping) {
    level = mapping->row_level;
    value = mapping->value_column;
    c = mapping->categories;
    s = mapping->series;
    defaulted = mapping->defaulted;
  } else {
    if (form->row_field_index) level = form->row_field_choices[*form->row_field_index].label;
    if (form->value_field_index) value = form->value_field_choices[*form->value_field_index].label;
    c = form->categories;
    s = form->series;
    defaulted = form->axes_defaulted;
  }
  std::string out = fmt::format("categories \u2190 {}   \u00b7   series \u2190 {}", source_text(c, level), source_text(s, level));
  if (value) out += fmt::format("   \u00b7   value \u2190 {}", *value);
  if (defaulted) out += "   \u2014   (defaulted: the spec could not be honoured on this shape)";
  return out;
}

// The order is the priority, because the cap at the end keeps only the first two notes when there
// are more than three. The execution status comes first for that reason.
std::vector<ChartNote> ChartsPanel::notes() const {
  std::vector<ChartNote> out;
  if (status.kind == PreviewStatus::Kind::Running) out.push_back({"executing the draft\u2026", false});
  if (status.kind == PreviewStatus::Kind::Failed) out.push_back({fmt::format("\u26a0 execute failed: {}", status.error), true});
  if (form) {
    // An unknown definition and a missing one exclude each other here; the unknown one wins
    // because the first edit would overwrite it.
    if (form->unrecognised_kind) {
      out.push_back({fmt::format("\u26a0 this view carries an unknown {} chart definition \u2014 the first edit replaces it",
                                 *form->unrecognised_kind),
                     true});
    } else if (form->no_chart_spec) {
      out.push_back({"no chart stored yet \u2014 the first edit writes this definition", false});
    }
    if (form->stale_row_field_id) {
      out.push_back({fmt::format("\u26a0 stale row-level pin {} \u2014 deepest stands in", *form->stale_row_field_id), true});
    }
    if (form->stale_value_field_id) {
      out.push_back({fmt::format("\u26a0 stale value pin {} \u2014 the first visible column stands in",
                                 *form->stale_value_field_id),
                     true});
    }
    if (form->spec.chart_type == dataview::ChartType::Bar) {
      out.push_back({"bar colour, orientation and label knobs persist for the wire; this preview draws stacked vertical "
                     "bars",
                     false});
    }
  }
  // Five notes become the first two plus "+3 more notes". Since folding starts at four, the
  // counter stands for at least two. It is styled as a warning because a warning may be among
  // those folded.
  if (out.size() > 3) {
    const std::size_t dropped = out.size() - 2;
    out.resize(2);
    out.push_back({fmt::format("\u26a0 +{} more notes", dropped), true});
  }
  return out;
}

void ChartsPanel::set_preview_status(PreviewStatus s) {
  // An unchanged status leaves `dirty` alone, so a caller may report it repeatedly without forcing
  // the texts to be shaped again.
  if (s == status) return;
  status = std::move(s);
  dirty = true;
}

chart::ChartModel ChartsPanel::adopt_preview(chart::ChartModel model) {
  // Copied first, because the model is moved into the view on the next line. The model that was in
  // the view goes back to the caller.
  const chart::ChartResolution r = model.resolution;
  chart::ChartModel previous = view.swap_model(std::move(model));
  mapping = PreviewMapping{r.row_level, r.value_column, r.adjusted, spec_source(r.categories), spec_source(r.series)};
  // Replaces a Running or Failed status, so its note does not outlive the result that has just
  // arrived.
  status = {};
  dirty = true;
  return previous;
}

// ---- layout (prepare) and preview ------------------------------------------------------------------

bool ChartsPanel::row_shown(std::size_t k) const {
  // These four apply to every chart kind and show even without a form. The value column depends on
  // the form, and the remaining rows belong to bar charts.
  if (k == Kind || k == Categories || k == Series || k == RowLevel) return true;
  if (!form) return false;
  if (k == ValueColumn) return form->value_field_applies;
  return form->spec.chart_type == dataview::ChartType::Bar;
}

// `r` is a slot in a column, not a combo index. The pitch covers the control and the name line
// painted above it, with the gaps between them.
float ChartsPanel::row_y(std::size_t r) const {
  const float pitch = metrics.small_gap() + metrics.medium_gap() + metrics.small_line_height() + metrics.small_gap() +
                      metrics.control_height();
  return bounds.y + 72 + float(r) * pitch;
}

Rect ChartsPanel::combo_rect(std::size_t k) const {
  // An empty rectangle is how a row is hidden: paint and pointer_down both skip a combo whose
  // field has no width.
  if (!row_shown(k)) return {};
  const float c1 = bounds.x, c2 = bounds.x + kColumn + kColGap, h = metrics.control_height();
  if (k == Kind) return {c1, row_y(0), kColumn, h};
  // The title field takes slot 1 of the first column, so combos 1 to 5 move down to slots 2 to 6.
  // Categories starts the second column again at slot 0.
  if (k <= ValueLabels) return {c1, row_y(k + 1), kColumn, h};
  return {c2, row_y(k - Categories), kColumn, h};
}

Rect ChartsPanel::preview_rect() const {
  const float c3 = bounds.x + 2 * (kColumn + kColGap);
  // 560 is the width of two columns with their gaps, 2 * (260 + 20). In a small panel the minimum
  // of 100 by 80 wins, and the preview can then extend past the bounds.
  return {c3, bounds.y + 120, std::max(bounds.width - 560, 100.0f), std::max(bounds.height - 120, 80.0f)};
}

void ChartsPanel::prepare(FontSystem& fonts, const Palette& p, float scale) {
  const float sum_w = std::max(bounds.width - 560, 1.0f);
  // Only text shaping depends on `dirty`. Positions are recomputed on each call, so a moved panel
  // needs no flag.
  if (dirty) {
    const std::array<std::string_view, 3> heads{"CHART", "MAPPING", "PREVIEW"};
    for (std::size_t i = 0; i < 3; ++i) headings_[i].emplace(single_label(heads[i], 11, 14, 260, fonts));
    for (std::size_t i = 0; i < 11; ++i) row_names_[i].emplace(single_label(kRowNames[i], 11, 14, 260, fonts));
    for (std::size_t k = 0; k < kCombos; ++k) {
      values_[k].emplace(single_label(combo_value(k), 13, 18, 260, fonts));
      items_[k] = label_list(choices[k], 13, 18, 260, fonts);
    }
    points_label_.emplace(single_label("Show point markers", 13, 18, 260, fonts));
    chevron_.emplace(single_label("\u25be", 11, 14, 20, fonts));
    std::vector<ChartNote> texts;
    if (form) texts.push_back({summary(), false});
    for (ChartNote& n : notes()) texts.push_back(std::move(n));
    text_lines_ = summary_lines(texts, sum_w, fonts);
    dirty = false;
  }
  // Painting and hit testing both read these fields, so prepare has to run after a sync before
  // either can rely on them.
  for (std::size_t k = 0; k < kCombos; ++k) combos[k].field = combo_rect(k);
  if (title_input) {
    title_input->rect = {bounds.x, row_y(1), kColumn, metrics.control_height()};
    title_input->layout(fonts);
    const std::string t = title_input->input.text();
    // The title changes by typing as well as by sync, so its label is compared with the text last
    // shaped instead of relying on `dirty`.
    if (!title_label_ || t != title_text_) {
      // Shaped far wider than the field, so that a long title is not cut at the field's edge;
      // paint scrolls and clips it instead.
      title_label_.emplace(single_label(t, title_input->style.font_size, title_input->style.line_height, 2000, fonts));
      title_text_ = t;
    }
  }
  // Slot 2 is shared with the Bar style combo. One needs a line chart and the other a bar chart,
  // so they never overlap, and the empty rectangle disables the checkbox otherwise.
  const bool points = form && form->spec.chart_type == dataview::ChartType::Line;
  points_box.rect = points ? Rect{bounds.x, row_y(2), kColumn, metrics.control_height()} : Rect{};
  style_ = chart::ChartStyle::from_theme(p);
  view.rect = preview_rect();
  view.prepare(fonts, style_, scale);
}

// ---- painting ---------------------------------------------------------------------------------------

void ChartsPanel::paint(Paint& painter, const Palette& p) const {
  const float X = bounds.x, Y = bounds.y, H = bounds.height;
  const float c2 = X + kColumn + kColGap, c3 = X + 2 * (kColumn + kColGap);
  const Rgba muted = packed_colour(p.text_muted, 1), text = packed_colour(p.text, 1);
  const std::array<float, 3> hx{X, c2, c3};
  for (std::size_t i = 0; i < 3; ++i) {
    if (headings_[i]) painter.text(headings_[i]->buffer, hx[i] + 2, Y + 34, bounds, muted);
  }
  painter.fill_rect({X, Y + 51, bounds.width, 1}, rule_colour(false, p));
  const Rgba strong = rule_colour_strong(false, p);
  painter.fill_rect({c2 - 10, Y, 1, H}, strong);
  painter.fill_rect({c3 - 10, Y, 1, H}, strong);
  for (std::size_t k = 0; k < kCombos; ++k) {
    const Rect r = combos[k].field;
    if (!(r.width > 0)) continue;
    // Names and combos are offset because entry 1 of the names is the title, which is no combo:
    // combo 1 takes name 2, "Bar style".
    const std::size_t name = k == 0 ? 0 : k + 1;
    if (row_names_[name]) painter.text(row_names_[name]->buffer, r.x, r.y - 18, bounds, muted);
    paint_field_button(painter, r, combos[k].is_open(), values_[k] ? &*values_[k] : nullptr, text,
                       chevron_ ? &*chevron_ : nullptr, 18, 14, p, 1);
  }
  if (title_input) {
    const ui_core::TextField& f = *title_input;
    const Rect r = f.rect;
    if (row_names_[1]) painter.text(row_names_[1]->buffer, r.x, r.y - 18, bounds, muted);
    paint_frame(painter, r, title_focused, p, 1);
    // The selection is filled before the title text is drawn, so the letters stay readable on top
    // of it.
    if (title_focused) {
      if (f.selection_span) {
        painter.fill_rect({r.x + f.style.inset + f.selection_span->first, r.y + 5, f.selection_span->second, r.height - 10},
                          paint_colour(colours::text_selection(p)));
      }
      painter.fill_rect({r.x + f.style.inset + f.caret_x, r.y + 6, 1.5f, r.height - 12}, paint_colour(colours::caret(p)));
    }
    if (title_label_) {
      // The scroll offset moves the text left while the clip stays with the field, 2 px inside its
      // frame.
      painter.text(title_label_->buffer, r.x + f.style.inset - f.hscroll, r.y + (r.height - f.style.line_height) / 2,
                   {r.x + 2, r.y, std::max(r.width - 4, 0.0f), r.height}, text);
    }
  }
  if (points_box.rect.width > 0) {
    const Rect sq{points_box.rect.x, points_box.rect.y + (points_box.rect.height - 13) / 2, 13, 13};
    // The corner radius is capped at 0.3 * 13 = 3.9, so that a look with large radii does not turn
    // the checkbox into a circle.
    const float r = std::min(p.radius, 0.3f * 13);
    if (points_box.toggled) {
      painter.fill_rounded_rect(sq, uniform_radii(r), paint_colour(p.accent));
      const Rect tick{sq.x + 2, sq.y + 2, 9, 9};
      painter.icon("check", tick, tick, packed_colour(p.on_accent, 1));
    } else {
      painter.bordered_rounded_rect(sq, 1, uniform_radii(r), paint_colour(p.border_strong), paint_colour(p.control));
    }
    if (points_box.hover) painter.fill_rounded_rect(sq, uniform_radii(r), paint_colour(colours::accent_hover(p)));
    // An 18 px line centred on the 13 px box starts (13 - 18) / 2 = -2.5 px above it; the float
    // divisor keeps the half pixel.
    if (points_label_) painter.text(points_label_->buffer, sq.x + 13 + 6, sq.y + (13 - 18) / 2.0f, bounds, text);
  }
  const Rect clip{c3, Y, std::max(X + bounds.width - c3, 0.0f), H};
  float ny = Y + kSummaryTop;
  for (const TextLine& l : text_lines_) {
    painter.text(l.label.buffer, c3, ny, clip, packed_colour(l.warning ? p.warning_text : p.text_faint, 1));
    ny += kNoteLine;
  }
}

// Open lists have their own pass so that the caller can draw them after the controls and the
// preview, which they may cover.
void ChartsPanel::paint_overlay(Paint& painter, const Palette& p) const {
  for (std::size_t k = 0; k < kCombos; ++k) {
    if (combos[k].is_open()) paint_combo_list(painter, combos[k], items_[k], items_[k].size(), 18, p);
  }
}

void ChartsPanel::paint_preview(Paint& painter, const Palette&) const { view.paint(painter, style_); }

// ---- input --------------------------------------------------------------------------------------------

std::optional<ChartSpec> ChartsPanel::pointer_down(float x, float y, FontSystem& fonts) {
  // An open list takes the press wherever it lands. A press outside it therefore cannot also focus
  // the title or open another combo.
  if (has_open_combo()) {
    for (std::size_t k = 0; k < kCombos; ++k) {
      const auto [chosen, item] = combos[k].pointer_down(x, y, fonts);
      if (chosen && item) return pick(k, *item);
    }
    return std::nullopt;
  }
  // Focus is dropped before the hit tests, so a press anywhere but on the title ends editing.
  title_focused = false;
  if (title_input && contains_point(title_input->rect, x, y)) {
    title_focused = true;
    title_press = true;
    title_input->click_at(x, y, fonts);
    return std::nullopt;
  }
  // The press only arms the checkbox; the changed spec comes from pointer_up.
  if (points_box.rect.width > 0 && points_box.on_press(x, y)) return std::nullopt;
  for (std::size_t k = 0; k < kCombos; ++k) {
    if (combos[k].field.width > 0 && contains_point(combos[k].field, x, y)) {
      combos[k].open(fonts, viewport);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<ChartSpec> ChartsPanel::pointer_up(float x, float y) {
  // Cleared on each release, wherever it happens, since pointer_move extends the selection for as
  // long as this is set.
  title_press = false;
  const std::optional<bool> now = release_check(points_box, x, y);
  if (!now || !form) return std::nullopt;
  ChartSpec s = form->spec;
  s.points_visible = *now;
  return s;
}

bool ChartsPanel::pointer_move(float x, float y, FontSystem& fonts) {
  // While a list is open the moves go to the combos alone; title dragging and checkbox hover wait
  // until it closes.
  if (has_open_combo()) {
    for (auto& c : combos) {
      c.pointer_move(x, y, false, fonts);
      track_combo_pointer(c, x, y);
    }
    return true;
  }
  bool changed = false;
  // Only a held press drags the selection: after the release a move must
  // not select text that the next keystroke would replace.
  if (title_focused && title_press && title_input) {
    title_input->drag_to(x, y, fonts);
    changed = true;
  }
  // on_move stands left of the || so that it still runs, and the hover state still updates, when a
  // drag has already set `changed`.
  if (points_box.rect.width > 0) changed = points_box.on_move(x, y).first || changed;
  return changed;
}

// Returns false when no combo has a popup, which tells the caller that the wheel movement was not
// used here.
bool ChartsPanel::wheel(float delta) {
  bool any = false;
  for (auto& c : combos) {
    if (c.popup) {
      c.popup->dropdown.list.scroll_by(delta);
      any = true;
    }
  }
  return any;
}

bool ChartsPanel::animate(float dt) {
  bool moving = false;
  // step_combo comes before `moving` in the expression, because short-circuiting would otherwise
  // freeze the remaining combos once one is moving. The view's tick is placed first for the same
  // reason.
  for (auto& c : combos) moving = step_combo(c, dt) || moving;
  return view.tick(dt) || moving;
}

std::optional<ChartSpec> ChartsPanel::insert_text(std::string_view text, FontSystem& fonts) {
  if (!title_focused || !title_input || !form) return std::nullopt;
  title_input->insert_text(text);
  // Laid out again at once, so that the caret and scroll position follow the new text.
  title_input->layout(fonts);
  ChartSpec s = form->spec;
  const std::string t = title_input->input.text();
  // An emptied title is stored as absent, not as an empty string. sync reads absence back as "",
  // so the field and the spec still agree.
  s.title = t.empty() ? std::nullopt : std::optional(t);
  return s;
}

// A spec is returned even when there was nothing to delete, so the caller may receive one equal to
// the current spec.
std::optional<ChartSpec> ChartsPanel::backspace(FontSystem& fonts) {
  if (!title_focused || !title_input || !form) return std::nullopt;
  title_input->input.backspace();
  title_input->layout(fonts);
  ChartSpec s = form->spec;
  const std::string t = title_input->input.text();
  s.title = t.empty() ? std::nullopt : std::optional(t);
  return s;
}

// Works in two stages: with a list open, the first call closes it and keeps the title focused, and
// the next call ends the editing. The result says whether there was anything to dismiss.
bool ChartsPanel::close_popups() {
  if (has_open_combo()) {
    for (auto& c : combos) c.close();
    return true;
  }
  title_press = false;
  return std::exchange(title_focused, false);
}

void ChartsPanel::apply_look(FontSystem& fonts) {
  if (title_input) title_input->apply_style(title_input->style, fonts);
  view.restyle_labels(fonts);
  // prepare reshapes this label only when the text changes, so a new look has to discard it
  // explicitly; `dirty` covers the other labels.
  title_label_.reset();
  dirty = true;
}

}  // namespace dataview_config

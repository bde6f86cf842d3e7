// The wire pane: construction, adoption of the model's view, column widths,
// layout, restyling, frame preparation and the list's cell painters.
#include "wire-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "base/pixel.hpp"
#include "identity-core/directory.hpp"
#include "table-ui/palette_style.hpp"
#include "table-ui/pane_labels.hpp"
#include "text-engine/unicode.hpp"
#include "wire-pane/common.hpp"

namespace wire_pane {

namespace {

// Gives the row a cell belongs to, or null for a group node or a context without a tree; the
// painters below draw nothing on null.
const WireRowCells* cells_of(const table::CellContext& c) {
  if (c.tree == nullptr || c.tree->is_group(c.node)) return nullptr;
  // The cast is unchecked, so these painters may only be installed on a grid whose tree holds
  // WireRowCells rows.
  return &static_cast<const table::Tree<WireRowCells>*>(c.tree)->row(c.node);
}

// Falls back to the toolkit's default style when the context carries none, so the painters can use
// the result without a null check.
const table::TableStyle& style_of(const table::CellContext& c) {
  return c.style ? *c.style : table::TableStyle::fallback();
}

// The topic column: a badge with the row's kind, then the topic; a row with
// an action in flight reads faint.
class TopicPainter final : public table::CellPainter {
 public:
  explicit TopicPainter(CellLook l) : look_(l) {}
  void paint(const table::CellContext& c, Rect r, ui_paint::PaintList& list) override {
    const WireRowCells* row = cells_of(c);
    if (row == nullptr) return;
    const auto& s = style_of(c);
    const float b = look_.badge, x = r.x + look_.space4;
    // The badge is centred vertically: in a row 30 high, a badge of 20 starts 5 below the row's
    // top.
    const Rect badge{x, r.y + (r.height - b) / 2, b, b};
    // The corner radius is a third of the badge, capped at 6: a badge of 15 gets 5, one of 24 gets
    // 6 rather than 8.
    const float rad = std::min(b / 3, 6.0f);
    list.fill_rounded_rect(badge, {rad, rad, rad, rad}, table::to_paint(s.surface));
    const float in = (b - look_.icon) / 2;
    list.icon(row->is_signal ? "lightning" : "squares-four", {badge.x + in, badge.y + in, look_.icon, look_.icon},
              table::to_paint(row->is_error ? s.negative_text : s.accent_text));
    // The text takes what the badge leaves, with a space4 gap on both sides. With a badge of 20
    // and space4 of 8 it starts 36 into the cell, and a cell 100 wide leaves it 56. The width
    // stops at 0, so a cell narrower than its badge never yields a negative one.
    const float tx = badge.x + b + look_.space4;
    list.text(0, row->topic, {tx, r.y, std::max(r.x + r.width - tx - look_.space4, 0.0f), r.height}, 1,
              row->in_flight ? common::argb(look_.faint) : table::to_paint(s.text));
  }
  // The cell offers no action of its own; a press on it matters to the pane only as a press on the
  // row.
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  CellLook look_;
};

// The status column: a small dot in the status's colour, then its text.
class StatusPainter final : public table::CellPainter {
 public:
  StatusPainter(CellLook l, const ui_paint::Palette& p)
      : look_(l), ok_(p.ok), pending_(common::argb(p.warning_text)), error_(common::argb(p.danger)) {}
  void paint(const table::CellContext& c, Rect r, ui_paint::PaintList& list) override {
    const WireRowCells* row = cells_of(c);
    if (row == nullptr) return;
    const auto& s = style_of(c);
    // The dot scales with the badge and is rounded to a whole number: a badge of 20 gives 7.2,
    // drawn as 7.
    const float d = std::round(look_.badge * 0.36f);
    const Rect dot{r.x + look_.space4, r.y + (r.height - d) / 2, d, d};
    // The error flag is tested before the status text, so a failed row is drawn in the error
    // colour whatever its status says. A status that is neither "OK" nor "Pending" gets the muted
    // colour, and the comparison is exact, including case.
    const ui_paint::Rgba colour = row->is_error ? error_ : row->status == "OK" ? ok_
                                  : row->status == "Pending"                 ? pending_
                                                                             : table::to_paint(s.muted_text);
    list.fill_rounded_rect(dot, {d / 2, d / 2, d / 2, d / 2}, colour);
    const float tx = dot.x + d + look_.space4;
    list.text(0, row->status, {tx, r.y, std::max(r.x + r.width - tx - look_.space4, 0.0f), r.height}, 1,
              row->is_error ? error_ : table::to_paint(s.text));
  }
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  CellLook look_;
  ui_paint::Rgba ok_, pending_, error_;
};

// The owner column: the avatar, then the display name.
class OwnerPainter final : public table::CellPainter {
 public:
  OwnerPainter(CellLook l, const ui_paint::Palette& p) : look_(l), palette_(p) {}
  void paint(const table::CellContext& c, Rect r, ui_paint::PaintList& list) override {
    const WireRowCells* row = cells_of(c);
    // A row without an owner leaves the cell blank, and this test is what makes the dereferences
    // of `owner` below valid.
    if (row == nullptr || !row->owner) return;
    const auto& s = style_of(c);
    const float b = look_.badge;
    const Rect square{r.x + look_.space4, r.y + (r.height - b) / 2, b, b};
    common::push_avatar(list, *row->owner, square, palette_, 1.0f);
    const float tx = square.x + b + look_.space4;
    list.text(0, row->owner->name, {tx, r.y, std::max(r.x + r.width - tx - look_.space4, 0.0f), r.height}, 1,
              table::to_paint(s.text));
  }
  std::optional<table::CellAction> hit_test(const table::CellContext&, Rect, double, double) override {
    return std::nullopt;
  }

 private:
  CellLook look_;
  ui_paint::Palette palette_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Construction

WirePane WirePane::make(FontSystem& fonts) {
  // The card and the form come from their own factories, which need the fonts; the other members
  // start from the defaults in the class and are filled in below.
  WirePane p{.card = DetailCard::make(fonts), .form = FeedForm::make(fonts)};
  p.segments.selected = 0;
  p.filter = ui_core::TextField::make("Filter", "", common::printable, {}, fonts);
  p.split.thickness = 1;
  // The divider is drawn 1 wide but can be grabbed over a strip of 11, which reaches into both
  // sides. That overlap is why pointer_down asks the splitter before any other widget.
  p.split.hit_thickness = 11;
  p.split.min_first = p.split.min_second = 320;
  // A placeholder until the first layout with a positive width, which works the fraction out from
  // the metrics' list width.
  p.split.fraction = 0.5f;
  p.new_signal.icon = "lightning";
  p.new_subscription.icon = "plus";
  // Runs after the filter field has been created, because restyle applies the field style to it
  // and then builds the labels and the banner.
  p.restyle(fonts);
  p.needs_paint = true;
  return p;
}

// Rebuilds what was shaped with the current fonts and sizes. Labels do not follow a change of
// metrics or font family by themselves, so restyle and apply_look both end up here.
void WirePane::rebuild_texts(FontSystem& fonts) {
  const float bs = metrics.body_size, bl = metrics.body_line;
  const auto make = [&](std::string_view t) { return common::label(t, bs, bl, fonts); };
  segment_labels = {make("Subscriptions"), make("Signals")};
  std::array<float, 2> widths{};
  // Each segment is as wide as its label plus space5 on either side: a label of 80 with space5 of
  // 12 gives 104. layout reads the sum through segments.total_width(), so the widths must be set
  // before it runs.
  for (std::size_t i = 0; i < 2; ++i) widths[i] = segment_labels[i].width(fonts) + 2 * metrics.spacing.space5;
  segments.set_widths(widths);
  filter_label = make("Filter");
  topic_label = common::label("Topic", bs, bl, fonts, 600);
  empty_label = make("Nothing here yet");
  new_signal_label = make("New signal\u2026");
  new_subscription_label = make("New subscription\u2026");
  rebuild_banner(fonts);
  // Emptying the list makes prepare shape the labels again if a menu is open, since it compares
  // their number with that of the menu's items.
  menu_labels.clear();
  prompt_painter = {};
}

// Copies the pane's metrics into the widgets that keep sizes of their own, then rebuilds the
// texts. It places nothing, so rectangles stay as they were until the next layout.
void WirePane::restyle(FontSystem& fonts) {
  grid.row_height = metrics.row_height;
  grid.header_row_height = metrics.bar.bar_height;
  grid.text_metrics = {metrics.body_size, metrics.body_line};
  grid.scrollbar_width = metrics.scroll_gutter;
  grid.scrollbar_thickness = metrics.scroll_thumb;
  grid.scrollbar_inset = metrics.scroll_inset;
  grid.first_column_pad = metrics.spacing.space4;
  // The topic column gets 130 parts in 620 of the list's width, rounded down: a list 620 wide
  // gives 130, one of 310 gives 65. fit_columns later replaces the value with the one from
  // column_widths.
  grid.tree_column_width = std::floor(base_width() / 620.0f * 130.0f);
  ui_core::FieldStyle fs;
  fs.font_size = metrics.type_scale.size(6);
  fs.line_height = metrics.type_scale.line(6);
  fs.height = 10 + metrics.body_line;
  fs.inset = metrics.spacing.space3;
  fs.extra = {metrics.type_scale.size(7), metrics.type_scale.line(7), metrics.type_scale.size(8),
              metrics.type_scale.line(8)};
  filter.apply_style(fs, fonts);
  menu_metrics.row_height = metrics.menu_row;
  menu_metrics.pad_x = metrics.spacing.space5;
  menu_metrics.pad_y = metrics.spacing.space3;
  // The toolkit's prompt keeps its title two points above its body.
  prompt.title_font_size = metrics.body_size + 2;
  prompt.title_line_height = metrics.body_line + 2;
  prompt.font_size = metrics.body_size;
  prompt.line_height = metrics.body_line;
  prompt.button_height = metrics.control_height;
  prompt.button_inset = metrics.spacing.space5 + 2;
  prompt.button_gap = metrics.spacing.space4;
  prompt.gap = metrics.spacing.space5;
  prompt.input_height = metrics.body_line + 12;
  rebuild_texts(fonts);
}

// Takes new sizes and drops everything computed from the old ones. Rows, detail and notices are
// only marked here, because rebuilding them needs the model, which the next sync brings.
void WirePane::set_metrics(const PaneMetrics& m, FontSystem& fonts) {
  if (m == metrics) return;
  metrics = m;
  restyle(fonts);
  card.set_metrics(m, fonts);
  form.set_metrics(m, fonts);
  // Until the user has pressed the divider, the list goes back to its preferred width under the
  // new metrics; after that the user's fraction is kept.
  if (!split_moved) split_initialised = false;
  force_rows = true;
  // An empty key never compares equal, so the next sync fills the card again even if the model has
  // not changed.
  detail_key.reset();
  notices_invalid = true;
  needs_paint = true;
  // Before the first layout there is no rectangle to lay out in, and the host's own call will do
  // it.
  if (rect.width > 0) layout(rect, fonts);
}

// Applies a changed font family while the metrics stay the same. Text that is already shaped has
// to be renewed: the fields reapply the family, the header labels are dropped, and rows, detail
// and notices are marked for the next sync.
void WirePane::apply_look(FontSystem& fonts) {
  for (ui_core::TextField* f : {&filter, &form.topic, &form.description, &form.schedule}) f->input.reapply_family(fonts);
  grid.header_labels.clear();
  card.apply_look(fonts);
  form.restyle(fonts);
  form.needs_paint = true;
  rebuild_texts(fonts);
  force_rows = true;
  detail_key.reset();
  notices_invalid = true;
  needs_paint = true;
}

// ---------------------------------------------------------------------------
// Adoption

float WirePane::notice_text_width() const {
  // The same size that layout gives the dismiss button. The two must agree, or the wrapped text
  // would run under the button or stop short of it.
  const float s = std::max(metrics.control_height, 18.0f);
  // A detail side 500 wide with space6 of 20, a button of 24 and space4 of 8 leaves 428 for the
  // text. The floor of 80 keeps wrapping possible on a very narrow side.
  return std::max(detail_rect().width - 2 * metrics.spacing.space6 - s - metrics.spacing.space4, 80.0f);
}

// Derives the shown list from the model, the segment and the filter, then brings the selection
// into line with it. The check for a vanished selection reads `rows`, so sync must have copied the
// model's rows first.
void WirePane::rebuild_visible(const WireModel& model, const identity_core::Directory* directory) {
  // The filter text is trimmed and case-folded before matching, so a field holding only spaces
  // filters like an empty one.
  const std::string folded = text_engine::fold_case(text_engine::trim(filter.input.text()));
  visible = wire_rows(model, segment == 1, directory, folded);
  if (selected_id &&
      std::none_of(rows.begin(), rows.end(), [&](const wire::WireSchedule& r) { return r.id == *selected_id; })) {
    selected_id.reset();
    // The host hears of a selection that ended because its row left the listing: the outcome
    // carries no id.
    outcomes.push_back({WireOutcome::Selected{}});
    detail_key.reset();
  }
  grid.set_columns(wire_list_table(visible, column_widths(base_width())));
  fit_columns();
  // A selected row that the filter hides stays selected and keeps its detail card; only the
  // highlight in the grid goes, and it returns once the row is visible again.
  const bool shown = selected_id && std::any_of(visible.begin(), visible.end(),
                                                [&](const WireRowCells& c) { return c.id == *selected_id; });
  grid.view.select_row(shown ? selected_id : std::nullopt);
  needs_paint = true;
}

// Chooses the banner from the adopted connection. While the link is up the only candidate is the
// listing gap, and with no gap the banner is removed.
void WirePane::rebuild_banner(FontSystem& fonts) {
  std::optional<std::string> text;
  bool error = false;
  switch (connection) {
    case wire::LinkState::Initial: text = "Connecting\u2026"; break;
    case wire::LinkState::Down: text = "Connection lost \u2014 showing the last list"; break;
    case wire::LinkState::Up:
      text = gap_text;
      error = true;
      break;
  }
  // Recorded even when there is no banner. layout compares it with the filter's present width to
  // decide whether the lines must be wrapped again.
  banner_width = filter.rect.width;
  if (!text) {
    banner.reset();
    return;
  }
  ListBanner b;
  b.text = std::move(*text);
  b.error = error;
  // Before the first layout the filter is 0 wide; the floor gives the wrapping a usable width
  // until layout wraps again at the real one.
  const float width = std::max(filter.rect.width, 80.0f);
  for (const std::string& line : ui_core::text::wrap_lines(b.text, metrics.small_size, metrics.small_line, width, fonts))
    b.lines.push_back(common::label(line, metrics.small_size, metrics.small_line, fonts));
  banner = std::move(b);
}

void WirePane::rebuild_notices(const WireModel& model, FontSystem& fonts) {
  notices.clear();
  for (const WireNotice& n : model.notices) {
    NoticeRow row;
    // Words are never broken: one wider than the notice is cut within it.
    row.lines = table::detail_lines(
        ui_core::text::wrap_lines(n.text, metrics.small_size, metrics.small_line, notice_width, fonts),
        text_engine::Metrics{metrics.small_size, metrics.small_line}, notice_width, fonts);
    row.error = n.error;
    row.dismiss.icon = "x";
    row.dismiss.icon_size = metrics.icon_size;
    notices.push_back(std::move(row));
  }
  notices_invalid = false;
  needs_paint = true;
}

// Adopts the model step by step, each guarded by a revision. The order matters: rows come before
// the pending selection, which looks its id up in them; the selection comes before the row key,
// because it may switch the segment; and the detail comes last, after everything that can change
// `selected_id` or `card_rect`.
void WirePane::sync(const WireModel& model, const identity_core::Directory* directory,
                    std::uint64_t directory_revision, FontSystem& fonts) {
  if (adopted.catalogue != model.choices_revision) {
    adopted.catalogue = model.choices_revision;
    channels = model.channel_names;
    views = model.views;
    rows_dirty = true;
  }
  if (adopted.rows != model.rows_revision) {
    adopted.rows = model.rows_revision;
    rows = model.rows;
  }
  // A copy is passed because select_pending takes a reference and resets pending_selection first;
  // given the member itself, it would see its own argument emptied.
  if (pending_selection) select_pending(std::optional<std::string>(pending_selection));
  if (adopted.connection != model.connection_revision || adopted.listing_gap != model.listing_gap_revision) {
    adopted.connection = model.connection_revision;
    adopted.listing_gap = model.listing_gap_revision;
    connection = model.connection;
    gap_text = listing_gap_text(model);
    has_listing = model.listed;
    rebuild_banner(fonts);
    needs_paint = true;
    // A banner that appears, goes or changes its number of lines moves the top of the grid, so the
    // list side is placed again.
    if (rect.width > 0) layout(rect, fonts);
  }
  // Everything the visible rows depend on except the filter text, which is not part of the key; an
  // edit of the filter sets `rows_dirty` instead.
  const RowsKey key{model.rows_revision, model.in_flight_revision, directory_revision, model.choices_revision, segment};
  if (force_rows || rows_dirty || rows_key != key) {
    rows_key = key;
    force_rows = rows_dirty = false;
    rebuild_visible(model, directory);
  }
  const float width = notice_text_width();
  if (notices_invalid || adopted.notices != model.notices_revision || width != notice_width) {
    const bool count_changed = notices.size() != model.notices.size();
    adopted.notices = model.notices_revision;
    notice_width = width;
    rebuild_notices(model, fonts);
    if (count_changed && rect.width > 0) layout(rect, fonts);
  }
  // Compared field by field first: an unchanged key costs no copy of the id.
  const float detail_width = detail_rect().width;
  const bool detail_same = detail_key && detail_key->id == selected_id && detail_key->rows == model.rows_revision &&
                           detail_key->next_fires == model.next_fires_revision &&
                           detail_key->in_flight == model.in_flight_revision &&
                           detail_key->directory == directory_revision && detail_key->width == detail_width;
  if (!detail_same) {
    // The key is stored before the card is filled and also covers the case of no selection, so an
    // empty card is set once and not on each frame.
    detail_key = DetailKey{selected_id,        model.rows_revision, model.next_fires_revision,
                           model.in_flight_revision, directory_revision,  detail_width};
    const wire::WireSchedule* row = selected_id ? listed(*selected_id) : nullptr;
    std::optional<std::string> next;
    if (row != nullptr) {
      // A row without an entry leaves `next` empty, which tells the card that no next time is
      // known.
      if (const auto it = model.next_fires.find(row->id); it != model.next_fires.end()) next = it->second;
    }
    card.layout(card_rect);
    card.set(row, next, directory, channels, row != nullptr && model.is_in_flight(row->id), fonts);
    card.layout(card_rect);
    needs_paint = true;
  }
}

// ---------------------------------------------------------------------------
// Columns and layout

void WirePane::fit_columns() {
  const ColumnWidths w = column_widths(base_width());
  if (grid.tree_column_width != w.topic) grid.tree_column_width = w.topic;
  const std::pair<const char*, float> named[] = {
      {"Channel", w.channel}, {"Schedule", w.schedule}, {"Status", w.status}, {"Owner", w.owner}};
  for (const auto& [name, width] : named) {
    const auto stored = grid.view.width(name);
    if (!stored || *stored != width) grid.view.set_width(name, width);
  }
  needs_paint = true;
}

// One header level: the list has no grouped columns.
float WirePane::header_height() const { return metrics.bar.bar_height; }

// Places both sides inside `r`. The order follows the dependencies: the splitter yields the two
// sides, the filter's width decides how the banner wraps, the banner's height sets the grid's top,
// and the number of notices sets the card's.
void WirePane::layout(Rect r, FontSystem& fonts) {
  if (!(r.x == rect.x && r.y == rect.y && r.width == rect.width && r.height == rect.height)) needs_paint = true;
  rect = r;
  split.rect = r;
  split.scale = scale;
  if (r.width > 0 && !split_initialised) {
    // Turns the preferred list width into a share of the pane: 300 in a pane of 1200 gives 0.25.
    // The limits keep either side from vanishing, and the flag keeps later resizes from undoing
    // the user's divider position.
    split.fraction = std::clamp(metrics.list_width / r.width, 0.1f, 0.9f);
    split_initialised = true;
  }
  const Rect L = list_rect();
  // Changes of less than one unit are ignored, so tiny shifts do not refit the columns. The
  // comparison is with the last accepted width, so small steps still add up to a refit.
  if (std::abs(L.width - list_width) >= 1) {
    list_width = L.width;
    fit_columns();
  }
  const float s4 = metrics.spacing.space4, s5 = metrics.spacing.space5, s6 = metrics.spacing.space6;
  const float H = metrics.control_height;
  segments.rect = {L.x + s5, L.y + s6, std::max(std::min(segments.total_width(), L.width - 2 * s5), 0.0f), H};
  filter.rect = {L.x + s5, segments.rect.y + H + s4, std::max(L.width - 2 * s5, 0.0f), filter.style.height};
  filter.layout(fonts);
  const float filter_bottom = filter.rect.y + filter.rect.height;
  float top = filter_bottom + s4;
  banner_rect = {};
  if (banner) {
    // The banner wraps at the filter's width: wrapped again when it moved.
    if (banner_width != filter.rect.width) rebuild_banner(fonts);
    const float lines = float(std::max<std::size_t>(banner->lines.size(), 1));
    banner_rect = {filter.rect.x, filter_bottom + s4, filter.rect.width, lines * metrics.small_line + s4};
    top += lines * metrics.small_line + s4;
  }
  // What remains below the filter and banner, less the button row (H plus space6 beneath it) and a
  // gap of space5 above the buttons. A pane too short for all this gets a grid of height 0.
  grid_rect = {L.x, top, L.width, std::max(0.0f, L.y + L.height - top - (s6 + H) - s5)};
  grid.rect = grid_rect;
  const float by = L.y + L.height - s6 - H;
  const float pad = 2 * (s5 + 2);
  const float sw = new_signal_label.width(fonts) + pad, uw = new_subscription_label.width(fonts) + pad;
  new_signal.rect = {L.x + s5, by, sw, H};
  new_subscription.rect = {new_signal.rect.x + sw + s4, by, uw, H};
  const Rect D = detail_rect();
  const float s = std::max(metrics.control_height, 18.0f);
  // The step from one notice to the next, counted for a single line of text or the button,
  // whichever is taller. With a button of 24, a small_line of 16 and space2 of 4 the step is 28.
  const float pitch = std::max(metrics.small_line, s) + metrics.spacing.space2;
  for (std::size_t i = 0; i < notices.size(); ++i) {
    notices[i].dismiss.rect = {D.x + D.width - s6 - s, D.y + s6 + float(i) * pitch, s, s};
  }
  // Two notices with a step of 28 and space6 of 20 push the card down by 76, and a further space4
  // is added below. Without notices the card fills the whole side.
  const float P = notices.empty() ? 0.0f : float(notices.size()) * pitch + s6;
  card_rect = {D.x, D.y + P, D.width, std::max(0.0f, D.height - P)};
  if (!notices.empty()) {
    card_rect.y += s4;
    card_rect.height = std::max(0.0f, card_rect.height - s4);
  }
  card.layout(card_rect);
  form.layout(r, fonts);
}

// ---------------------------------------------------------------------------
// Frame preparation

void WirePane::prepare(const ui_paint::Palette& palette, float pixel_scale, FontSystem& fonts) {
  // Kept for later users: layout hands it to the splitter and open_confirmation to the prompt.
  scale = pixel_scale;
  const CellLook look{metrics.small_size,     metrics.small_line,     common::legible_faint(palette, palette.panel),
                      metrics.badge_size,     metrics.spacing.space5, metrics.spacing.space4,
                      metrics.icon_size};
  if (cell_look != look) {
    cell_look = look;
    grid.painters[kTopicPainter] = std::make_unique<TopicPainter>(look);
    grid.painters[kStatusPainter] = std::make_unique<StatusPainter>(look, palette);
    grid.painters[kOwnerPainter] = std::make_unique<OwnerPainter>(look, palette);
  }
  const table::TableStyle style = table_ui::palette_grid_style(palette, palette.raised, palette.panel);
  grid.paint(fonts, style, pixel_scale);
  card.prepare(fonts, palette, pixel_scale);
  for (ui_core::TextField* f : {&filter, &form.topic, &form.description, &form.schedule}) f->layout(fonts);
  // Unlike has_text_focus, an open prompt counts here too, even though none of the pane's own
  // fields is focused.
  text_focus = filter_focused || prompt.open || (form.open && form.focus != FormFocus::None);
  // Shapes the labels once per opening. Only the counts are compared, so whoever replaces the
  // items must clear the labels as well.
  if (menu.open && menu_labels.size() != menu.items.size()) {
    menu_labels.clear();
    float widest = 0;
    for (const ui_core::MenuItem& item : menu.items) {
      menu_labels.push_back(common::label(item.label, metrics.body_size, metrics.body_line, fonts));
      widest = std::max(widest, menu_labels.back().width(fonts));
    }
    // Room for the padding on both sides, the icon, the text and a gap. With space5 of 12, an icon
    // of 16, space3 of 6 and a widest label of 100, the text counts as 160 and the sum is 206.
    menu_metrics.content_width =
        2 * metrics.spacing.space5 + metrics.icon_size + std::max(160.0f, widest) + metrics.spacing.space3;
  }
  // The prompt's painter builds its texts on its first paint of an opening.
  if (!prompt.visible()) prompt_painter = {};
}

}  // namespace wire_pane

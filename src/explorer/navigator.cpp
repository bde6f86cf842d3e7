// The navigator. Sections:
//   life       construction, entries, kinds, prepare, reveal
//   geometry   layout and paint
//   pointer    move, down, up, scroll, context target
//   search     typed edits
#include "explorer/navigator.hpp"

#include <algorithm>
#include <cmath>

#include "explorer/toolbar.hpp"

namespace explorer {

namespace {

ui_paint::IconButton header_button(std::string_view icon) {
  ui_paint::IconButton b;
  b.icon = icon;
  b.icon_size = 16;
  // `enabled` is a number, and the pointer code takes only 1 as enabled.
  b.enabled = 1;
  return b;
}

ui_core::FieldStyle field_style(const ExplorerMetrics& m) {
  ui_core::FieldStyle s;
  s.font_size = m.text_size();
  s.line_height = m.line_height();
  // The height repeats the `L + 10` of `layout`, and the inset the 6 that `paint` adds before the
  // text; change them together.
  s.height = m.line_height() + 10;
  s.inset = 6;
  return s;
}

}  // namespace

// ---- life -----------------------------------------------------------------------------

Navigator::Navigator(ui_core::FontSystem& fonts, const ExplorerMetrics& m, std::string label)
    : tree(table::Table::make()),
      search(ui_core::TextField::make("Filter\u2026", "", nullptr, field_style(m), fonts)),
      spine_label(std::move(label)),
      spine_box({header_button("check")}),
      collapse_button(header_button("minus-bold")),
      expand_button(header_button("plus-bold")),
      group_button(header_button("tag")),
      entries(std::make_shared<const std::vector<NavRow>>()),
      extra_folders(std::make_shared<const std::vector<std::string>>()),
      text_size(m.text_size()) {
  tree.row_height = m.tree_row_height();
  tree.header_row_height = 0;
  tree.header_rule = false;
  tree.text_metrics = {m.text_size(), m.line_height()};
  // The model's one value column only keys the rows; it is never shown.
  tree.view.set_width(std::string(nav::columns()[0].id), 0);
  // Both lists start empty rather than null, so they can be read before the first `adopt_entries`.
  rows.set_rows(entries, extra_folders);
}

// Makes new lists instead of editing the old ones, which a running rebuild may still share. Until
// the next adoption in `prepare`, the tree shown can be older than `entries`.
void Navigator::adopt_entries(std::vector<NavRow> list, std::vector<std::string> folders) {
  entries = std::make_shared<const std::vector<NavRow>>(std::move(list));
  extra_folders = std::make_shared<const std::vector<std::string>>(std::move(folders));
  rows.set_rows(entries, extra_folders);
}

void Navigator::sync_kinds(const ExplorerMetrics& m, const explorer_core::ExplorerConfig& config, bool dark,
                           ui_paint::Rgba error, ui_paint::Rgba warning) {
  // Runs before the early return, because kind labels can change while the look, row height and
  // issue colours stay equal.
  rows.apply_config(config);
  const KindMarks now{dark, m.tree_row_height(), error, warning};
  if (kind_marks && *kind_marks == now) return;
  kind_marks = now;
  tree.row_height = m.tree_row_height();
  tree.painters[table::kTreePainter] =
      std::make_unique<NavPainter>(NavPainter::make(config, m, dark, error, warning));
}

void Navigator::prepare(ui_core::FontSystem& fonts, const table::TableStyle& style, float scale,
                        const ExplorerMetrics& m) {
  // `restyle` sets `text_size` to 0 to force this branch. Dropping the placeholder here makes the
  // next step build it at the new size.
  if (std::fabs(text_size - m.text_size()) > 0.01f) {
    search.apply_style(field_style(m), fonts);
    tree.text_metrics = {m.text_size(), m.line_height()};
    text_size = m.text_size();
    placeholder.reset();
  }
  if (!placeholder) {
    placeholder = ui_core::Label::make("Filter\u2026", m.text_size(), m.line_height(), fonts);
    ++placeholder_builds;
  }
  // The 12 is the inset of 6 on both sides; the lower bound keeps a usable width when the field is
  // very narrow.
  placeholder->max_width = std::max(10.0f, search_rect.width - 12);
  placeholder->layout(fonts);

  // Search and grouping go in before `rows.prepare`, so one rebuild covers both. Adoption follows
  // it, so a rebuild run inline without a pool is shown in this same call; with a pool, the
  // previous tree stays up until a later call finds the result.
  rows.set_search(search.input.text());
  rows.set_grouping(group_by_kind ? NavGrouping::ByKind : NavGrouping::ByFolder);
  rows.prepare(tree.view);
  if (rows.adopt() && rows.model().tree) {
    tree.set_shared_tree(rows.model().tree);
    // Groups show expanded after a grouping switch; the selected asset
    // stays selected and in view in whichever grouping arrived.
    shown_by_kind = rows.model().grouping == NavGrouping::ByKind;
    // Keys belong to a tree's grouping, so the selected asset's key is looked up again in each
    // newly adopted tree.
    if (selected_id) reveal(*selected_id);
  }
  // The field needs its rectangle before its layout, and the grid is prepared last so that it
  // works on the tree adopted above. The later `paint` only draws the result.
  search.rect = search_rect;
  search.layout(fonts);
  tree.paint(fonts, style, scale);
}

// Finds the tree key of an asset by scanning the leaves of the adopted model. Node 0 is the root,
// so the scan starts at 1. Answers none before the first adoption or when the asset is not in the
// tree, for example when the search filters it out.
std::optional<std::string> Navigator::leaf_key(std::string_view id) const {
  const NavTree* t = rows.model().tree.get();
  if (!t) return std::nullopt;
  for (table::NodeId n = 1; n < t->node_count(); ++n) {
    if (!t->is_group(n) && t->row(n).id == id) return t->node_key(n);
  }
  return std::nullopt;
}

void Navigator::reveal(std::string_view id) {
  std::string wanted(id);  // `id` may view `selected_id` itself
  const auto key = leaf_key(wanted);
  // Remembered even without a key: an asset hidden by the search is revealed by `prepare` once an
  // adopted tree holds it again.
  selected_id = std::move(wanted);
  if (!key) return;
  // `rows.prepare` starts a rebuild when the view state moves on, so a selection that already
  // matches is left alone.
  if (tree.view.selected() != *key) tree.view.select_row(*key);
  tree.reveal(*key);
}

// ---- geometry -------------------------------------------------------------------------

bool Navigator::layout(ui_paint::Rect r, const ExplorerMetrics& met) {
  // Search field and header are stacked from the top, the strip is placed from the bottom, and the
  // tree takes what is left. For a 200 by 400 column at the origin with pad 10, control height 24
  // and line height 16, the margin is 6, the search field spans 6 to 32, the header 35 to 57, the
  // tree 60 to 364 and the strip 370 to 394.
  rect = r;
  const float P = met.pad(), R = met.control_height(), L = met.line_height();
  const float m = 0.6f * P, W = std::max(0.0f, r.width - 1.2f * P);
  search_rect = {r.x + m, r.y + m, W, L + 10};
  const float B = std::round(0.9f * R);
  const float yh = r.y + m + L + 10 + 0.3f * P;
  header_rect = {r.x + m, yh, W, B};
  collapse_button.rect = {r.x + m, yh, B, B};
  expand_button.rect = {r.x + m + B + 4, yh, B, B};
  group_button.rect = {r.x + m + W - B, yh, B, B};
  strip_rect = {r.x + m, r.y + r.height - m - R, W, R};
  const float t = yh + B + 0.3f * P;
  // The tree runs the full column width without side margins, and its height stops at 0 when the
  // column is too short.
  tree.rect = {r.x, t, r.width, std::max(0.0f, strip_rect.y - m - t)};
  tree.tree_column_width = r.width;
  const float s = 0.65f * R;
  // 0.175 above, 0.65 for the square and 0.175 below add up to the strip's height, which centres
  // the box.
  spine_square = {r.x + m, strip_rect.y + 0.175f * R, s, s};
  spine_box.rect = spine_square;
  // The clickable label starts at the square's right edge and is cut at the strip's end. Without a
  // measured label only the square counts, and the answer is false.
  if (label_width > 0) {
    spine_box.extra_hit = ui_paint::Rect{r.x + m + s, strip_rect.y, std::min(label_width + 6, std::max(0.0f, W - s)), R};
  } else {
    spine_box.extra_hit.reset();
  }
  return spine_box.extra_hit.has_value();
}

void Navigator::paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const NavColours& c) const {
  const float r = c.radius;
  painter.bordered_rounded_rect(search_rect, 1, {r, r, r, r}, c.field_border, c.field_fill);
  const float ty = search_rect.y + (search_rect.height - m.line_height()) / 2;
  if (search.input.text().empty()) {
    if (placeholder) painter.text(placeholder->buffer, search_rect.x + 6, ty, search_rect, c.placeholder);
  } else {
    painter.text(search.input.editor.buffer(), search_rect.x + 6 - search.hscroll, ty, search_rect, c.text);
  }
  if (search_focused) {
    painter.fill_rect({search_rect.x + 6 + search.caret_x, ty + 1, 1.5f, m.line_height() - 2}, c.caret);
  }
  for (const auto* b : {&collapse_button, &expand_button, &group_button}) {
    // A pressed button loses its accent while the pointer is off it and regains it on return;
    // `active` keeps the accent on while grouping by kind.
    const bool strong = b->active || (b->pressed && b->hover);
    paint_header_button(painter, *b, c.hover_fill, strong ? c.accent : c.placeholder, r);
  }
  tree.draw(painter);
  const float s = spine_square.width;
  const float cr = std::min(r, 0.3f * s);
  painter.bordered_rounded_rect(spine_square, 1, {cr, cr, cr, cr}, c.field_border,
                                spine_box.toggled ? c.accent : c.field_fill);
  if (spine_box.toggled) {
    // A quarter of the side is left free all round, so the check mark is half as wide as the box.
    const float in = 0.25f * s;
    const ui_paint::Rect sq{spine_square.x + in, spine_square.y + in, s - 2 * in, s - 2 * in};
    painter.icon("check", sq, sq, c.check_mark);
  }
}

// ---- pointer --------------------------------------------------------------------------

std::pair<bool, bool> Navigator::pointer_move(double x, double y) {
  bool changed = false;
  changed |= spine_box.on_move(static_cast<float>(x), static_cast<float>(y)).first;
  for (auto* b : {&collapse_button, &expand_button, &group_button}) {
    const bool h = b->enabled == 1 && inside(b->rect, x, y);
    // `|=` does not cut the loop short, so each button's hover flag is brought up to date even
    // after a change was found.
    changed |= h != b->hover;
    b->hover = h;
  }
  // Called on its own line because `changed || tree.pointer_move(x, y)` would skip the grid once
  // something else had changed. The second value of the answer tells of the grid alone.
  const bool tree_changed = tree.pointer_move(x, y);
  return {changed || tree_changed, tree_changed};
}

std::optional<std::string> Navigator::pointer_down(double x, double y, ui_core::FontSystem& fonts) {
  // A press anywhere else takes the focus from the search field. The areas are then tried in turn,
  // and only a press on an asset row answers with an id.
  search_focused = inside(search_rect, x, y);
  if (search_focused) {
    search.click_at(static_cast<float>(x), static_cast<float>(y), fonts);
    search_selecting = true;
    return std::nullopt;
  }
  if (inside(strip_rect, x, y)) {
    spine_box.on_press(static_cast<float>(x), static_cast<float>(y));
    return std::nullopt;
  }
  if (inside(header_rect, x, y)) {
    // All three flags are written, so a press on one button also clears a stale flag on another.
    for (auto* b : {&collapse_button, &expand_button, &group_button}) b->pressed = b->enabled == 1 && inside(b->rect, x, y);
    return std::nullopt;
  }
  if (!tree.rect.contains(static_cast<float>(x), static_cast<float>(y))) return std::nullopt;
  const auto ev = tree.pointer_down(x, y, 0, false);
  const auto* pressed = ev ? std::get_if<table::TableEvent::RowPressed>(&ev->v) : nullptr;
  const NavTree* t = rows.model().tree.get();
  if (!pressed || !t) return std::nullopt;
  // The pressed key is looked up in the adopted model; the root and group rows give no asset.
  const auto [found, node] = t->find_by_path(pressed->key);
  if (!found || node == 0 || t->is_group(node)) return std::nullopt;
  const std::string& id = t->row(node).id;
  // The tree can lag behind `entries` while a rebuild is pending, so an asset that has since been
  // removed is not reported.
  for (const NavRow& e : *entries) {
    if (e.id == id) return id;
  }
  return std::nullopt;
}

NavRelease Navigator::pointer_up(double x, double y) {
  search_selecting = false;
  // The box shows the explorer's setting, never its own: a click is handed
  // on, and the explorer writes the new setting back.
  const bool checked = spine_box.toggled;
  if (spine_box.on_release(static_cast<float>(x), static_cast<float>(y))) {
    spine_box.toggled = checked;
    return NavRelease::SpineToggled;
  }
  // A click needs both press and release on the same enabled button. The flag is cleared on a miss
  // too, so sliding off a button cancels it.
  const auto clicked = [&](ui_paint::IconButton& b) {
    const bool hit = b.pressed && b.enabled == 1 && inside(b.rect, x, y);
    b.pressed = false;
    return hit;
  };
  if (clicked(collapse_button)) {
    tree.collapse_level();
    return NavRelease::Handled;
  }
  if (clicked(expand_button)) {
    tree.expand_level();
    return NavRelease::Handled;
  }
  if (clicked(group_button)) {
    // Only the wish is recorded here; the next `prepare` passes it on, and `shown_by_kind` follows
    // when the regrouped tree is adopted.
    group_by_kind = !group_by_kind;
    group_button.active = group_by_kind;
    return NavRelease::Handled;
  }
  // A release without a position counts as a cancel, so the grid must not complete its press.
  if (std::isnan(x) || std::isnan(y)) {
    cancel_tree_press();
  } else {
    (void)tree.pointer_up();
  }
  return NavRelease::Handled;
}

// Clears only the grid's press and drag state; a scroll offset that a drag has already moved is
// not put back.
void Navigator::cancel_tree_press() {
  // Dropped, not completed: a pending toggle, row drag or scrollbar drag
  // of the grid ends without its effect.
  tree.pending_toggle.reset();
  tree.row_drag.reset();
  tree.level_press.reset();
  tree.header_press.armed = false;
  tree.cell_drag = false;
  tree.vbar.dragging = 0;
  tree.hbar.dragging = 0;
}

void Navigator::scroll(float delta) {
  tree.ensure_rows();  // the scroll range of the rows shown now
  tree.scroll_y.scroll_by(delta);
  // Clamping comes after the move, so a large delta stops at the end of the range.
  tree.scroll_y.clamp();
}

// Unlike `pointer_down`, this answers for group rows too, as a folder or kind target. The key is
// resolved in the adopted model, and `row_at` turns the root into none.
std::optional<NavTarget> Navigator::context_target(double x, double y) {
  if (!tree.rect.contains(static_cast<float>(x), static_cast<float>(y))) return std::nullopt;
  const auto key = tree.row_at_y(x, y);
  const NavTree* t = rows.model().tree.get();
  if (!key || !t) return std::nullopt;
  const auto [found, node] = t->find_by_path(*key);
  if (!found) return std::nullopt;
  return rows.row_at(node);
}

// ---- search ---------------------------------------------------------------------------

void Navigator::insert_text(std::string_view utf8) { search.insert_text(utf8); }

// Edits change only the field's text; the next `prepare` hands it to `rows`, which then filters
// anew.
void Navigator::backspace() { search.input.backspace(); }

// Selecting everything first lets a single backspace empty the field. Answers false when there was
// nothing to clear, so the caller can tell the two cases apart.
bool Navigator::clear_search() {
  if (search.input.text().empty()) return false;
  search.input.select_all();
  search.input.backspace();
  return true;
}

}  // namespace explorer

// The agent monitor's per-frame preparation: labels, the text-preparation
// cycle (or the frame thread's own layout without a preparer), the rows of
// the current tab, the menu and dialog labels, the tooltip, the grids'
// name-cell painters and the grids' paint; and the chart region.
//
//   1. Colour helpers
//   2. Name-cell painters
//   3. paint: labels
//   4. paint: overview and tabs
//   5. paint: floating layer labels, painters, grids
//   6. Chart region
#include <algorithm>
#include <cmath>

#include "agent-pane/pane.hpp"
#include "base/debug.hpp"
#include "base/white_space.hpp"
#include "table-ui/palette_style.hpp"
#include "ui-core/popup.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Colour helpers

namespace {

// Unpacks a word with alpha in the top byte, then red, green and blue; alpha becomes a fraction of
// 255. For example 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128 / 255, about 0.5.
table::Rgba table_word(std::uint32_t c) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), float(c >> 24) / 255.0f};
}
// The colour channels go through the conversion from linear light, while alpha is taken straight
// from c[3] and keeps its float precision.
table::Rgba table_linear(const ui_paint::Linear& c) {
  const ui_paint::Rgba b = ui_paint::Rgba::from_linear(c);
  return {b.r, b.g, b.b, c[3]};
}

// A small label of one line: the line breaks of a text from the model (a
// notice with its cause, an event's text, a parameter's value) become
// spaces, so that the label never draws outside its one row.
Label small_label(std::string_view text, const AgentPaneMetrics& m, FontSystem& fonts, float max_width,
                  std::uint16_t weight = 400) {
  // Flattening comes before trimming, so a line break at the end of the text has become a space by
  // then and is trimmed too.
  const std::string flat = base::one_line(text);
  Label l = Label::make(std::string(base::trim_white_space_end(flat)), m.small_size(), m.small_line(), fonts);
  // Weight and width limit are set before the layout call, so that the one layout takes both into
  // account.
  if (weight != 400) l.set_weight(weight, fonts);
  l.max_width = max_width;
  l.layout(fonts);
  return l;
}

// The width limit for labels that must not be cut or wrapped by their own layout.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------
// 2. Name-cell painters

template <class R>
const R* grid_row(const table::CellContext& c) {
  // Returns null for a group node or a context without a tree, so callers must check. The cast
  // below is unchecked: R has to be the row type of the tree in the grid that uses the painter, as
  // built by build_agent_rows or build_memory_rows.
  if (c.tree == nullptr || c.tree->is_group(c.node)) return nullptr;
  return &static_cast<const table::Tree<R>*>(c.tree)->row(c.node);
}

// A context may carry no style; the shared fallback keeps the painters free of null checks.
const table::TableStyle& cell_style(const table::CellContext& c) {
  return c.style ? *c.style : table::TableStyle::fallback();
}

// Left edge of a cell's content. Depths 0 and 1 get no indent, and each deeper level adds one:
// with pad 8 and indent 12, a node at depth 3 starts at r.x + 8 + 24. Painting and hit testing
// both call this, so the caret is pressed where it is drawn.
float content_x(const table::CellContext& c, Rect r, float pad, float indent) {
  const float levels = c.depth > 1 ? float(c.depth - 1) : 0.0f;
  return r.x + pad + levels * indent;
}

// A press on a group row's caret (its icon width and 4 px after it) toggles
// the group; both tree columns share the rule.
std::optional<table::CellAction> caret_toggle(const table::CellContext& c, Rect r, double x, double y, float pad,
                                              float indent, float icon) {
  // A node without children has no caret, so a press there is left without an action.
  if (!c.has_children) return std::nullopt;
  const float x0 = content_x(c, r, pad, indent);
  // The target spans the full row height, not just the icon's. With an icon of 16 it is 12 + 4 =
  // 16 px wide, both edges included.
  if (x >= x0 && x <= x0 + 0.75f * icon + 4 && y >= r.y && y <= r.bottom()) return table::CellAction::toggle();
  return std::nullopt;
}

// The agents grid's tree column: folders with a caret and a folder icon;
// agents with a chip, the robot icon and a status dot.
class AgentNamePainter final : public table::CellPainter {
 public:
  // The look is copied, so a painter never follows later changes of metrics or palette;
  // install_cell_painters replaces the painter instead.
  explicit AgentNamePainter(AgentCellLook look) : look_(look) {}
  void paint(const table::CellContext& c, Rect r, ui_paint::PaintList& list) override {
    const table::TableStyle& s = cell_style(c);
    // x is a running pen position on group rows: caret, folder icon and name each start where the
    // previous one left it.
    float x = content_x(c, r, look_.pad, look_.indent);
    if (c.tree && c.tree->is_group(c.node)) {
      const float caret = 0.75f * look_.icon;
      if (c.has_children)
        list.icon(c.expanded ? "caret-down" : "caret-right", {x, r.y + (r.height - caret) / 2, caret, caret},
                  table::to_paint(s.icon));
      // The caret's space is kept even when no caret was drawn, so the folder icons of one level
      // line up.
      x += caret + 4;
      list.icon("folder", {x, r.y + (r.height - look_.icon) / 2, look_.icon, look_.icon}, table::to_paint(s.icon));
      x += look_.icon + 6;
      // The width is clamped at zero because a narrow column or deep nesting can push x past the
      // right edge.
      list.text_strong(1, c.tree->group_value(c.node).to_text(), {x, r.y, std::max(r.right() - x - 4, 0.0f), r.height},
                       1, table::to_paint(s.group_text));
      return;
    }
    // Groups have returned above, so null here means that the context has no tree, and there is
    // nothing to draw.
    const AgentGridRow* row = grid_row<AgentGridRow>(c);
    if (row == nullptr) return;
    const float chip = look_.chip;
    const Rect box{x, r.y + (r.height - chip) / 2, chip, chip};
    const float rad = chip / 3;
    list.fill_rounded_rect(box, {rad, rad, rad, rad}, table::to_paint(s.surface));
    const float in = 0.15f * chip;
    list.icon("robot", {box.x + in, box.y + in, chip - 2 * in, chip - 2 * in}, table::to_paint(s.icon));
    // Paused wins over the state. Otherwise states 1 and 2 take the first colour and every other
    // state the second; the order of the three colours is set in install_cell_painters.
    const table::Rgba& status = row->paused                         ? look_.status[2]
                                : row->state == 1 || row->state == 2 ? look_.status[0]
                                                                     : look_.status[1];
    // The 10 px dot starts 8 px inside the chip's lower right corner and so sticks out 2 px on
    // both sides. The label begins 8 px after the chip, which leaves 6 px between dot and text.
    list.bordered_rounded_rect({box.right() - 8, box.bottom() - 8, 10, 10}, 1, {5, 5, 5, 5}, table::to_paint(look_.edge),
                               table::to_paint(status));
    const float tx = box.right() + 8;
    list.text(1, row->label, {tx, r.y, std::max(r.right() - tx - 4, 0.0f), r.height}, 1, table::to_paint(s.text));
  }
  std::optional<table::CellAction> hit_test(const table::CellContext& c, Rect r, double x, double y) override {
    // Passes the same pad, indent and icon size as paint uses; a difference here would move the
    // press target off the drawn caret.
    return caret_toggle(c, r, x, y, look_.pad, look_.indent, look_.icon);
  }

 private:
  AgentCellLook look_;
};

// The memory grid's tree column: a caret on groups, then the label.
class MemoryNamePainter final : public table::CellPainter {
 public:
  explicit MemoryNamePainter(MemoryCellLook look) : look_(look) {}
  void paint(const table::CellContext& c, Rect r, ui_paint::PaintList& list) override {
    const table::TableStyle& s = cell_style(c);
    const float x = content_x(c, r, look_.pad, look_.indent);
    const float caret = 0.75f * look_.icon;
    // The caret depends on children alone, and the label's start below includes the caret's width
    // in either case, so leaves and groups of one level align.
    if (c.has_children)
      list.icon(c.expanded ? "caret-down" : "caret-right", {x, r.y + (r.height - caret) / 2, caret, caret},
                table::to_paint(s.icon));
    const float tx = x + caret + 4;
    const Rect box{tx, r.y, std::max(r.right() - tx - 4, 0.0f), r.height};
    // Groups show their group value in the strong face, leaves their row label. Without a tree,
    // grid_row returns null and the cell gets no text.
    if (c.tree && c.tree->is_group(c.node)) {
      list.text_strong(1, c.tree->group_value(c.node).to_text(), box, 1, table::to_paint(s.group_text));
    } else if (const MemoryGridRow* row = grid_row<MemoryGridRow>(c)) {
      list.text(1, row->label, box, 1, table::to_paint(s.text));
    }
  }
  std::optional<table::CellAction> hit_test(const table::CellContext& c, Rect r, double x, double y) override {
    return caret_toggle(c, r, x, y, look_.pad, look_.indent, look_.icon);
  }

 private:
  MemoryCellLook look_;
};

}  // namespace

// ---------------------------------------------------------------------------
// 3. paint: labels

void AgentPane::prepare_labels(FontSystem& fonts) {
  // Rebuilds the pane's fixed labels in one go, and only when relabel is set, a width limit
  // changed or nothing was built yet. Code that changes a text shown here, such as sync_feed, must
  // therefore set relabel, since the texts themselves are not compared.
  const AgentPaneMetrics& m = metrics;
  // The limits belong, in order, to the banner, the notice and the chart caption. The notice also
  // gives up the width of one control. The floor of 20 keeps a collapsed panel from yielding a
  // negative width.
  const std::array<float, 3> widths{std::max(agents_panel.width - 2 * m.header_inset(), 20.0f),
                                    std::max(notice_strip.width - 2 * m.panel_padding() - m.control_height, 20.0f),
                                    std::max(chart_content.width - m.panel_extra() - 2, 20.0f)};
  const bool moved = !label_widths_valid || widths != label_widths;
  // agents_title stands for the whole set: while it is empty, the labels have never been built.
  if (!relabel && !moved && agents_title) return;
  relabel = false;
  // The widths are stored before the labels are made, so that the next frame compares against what
  // these labels were laid out for.
  label_widths = widths;
  label_widths_valid = true;
  ++label_generation;
  const auto title = [&](std::string_view t) {
    Label l = Label::make(std::string(t), m.title_size(), m.title_line(), fonts);
    l.set_weight(m.title_weight(), fonts);
    l.layout(fonts);
    return l;
  };
  agents_title = title("Agents");
  state_title = title("Agent State");
  // The tab is not part of the test above, so a change of tab reaches this title only with relabel
  // set.
  tab_title = title(tab == 0 ? "Events" : tab == 1 ? "Memory" : "Properties");
  filter_placeholder = small_label("Filter\u2026", m, fonts, kUnbounded);
  system_events_label = small_label("System Events", m, fonts, kUnbounded);
  system_events_label->width(fonts);
  // The optional labels are reset before their condition is tested, so that a text which has
  // become empty also removes its old label.
  banner_label.reset();
  if (!banner_text.empty()) banner_label = small_label(banner_text, m, fonts, widths[0]);
  notice_label.reset();
  // Only the last notice in the list gets a label.
  if (!notices.empty()) notice_label = small_label(notices.back(), m, fonts, widths[1]);
  select_hint = Label::make("Select an agent to see what it is doing.", m.body_size(), m.body_line(), fonts);
  select_hint->layout(fonts);
  status_label.reset();
  if (!memory_time.empty()) status_label = small_label(memory_time, m, fonts, kUnbounded);
  caption_label.reset();
  // A missing status and an empty one both mean no caption. The caption does not go through
  // small_label, so line breaks in a failure text are not turned into spaces here.
  if (chart_status && !chart_status->empty()) {
    caption_label = Label::make(*chart_status, m.body_size(), m.body_line(), fonts);
    caption_label->max_width = widths[2];
    caption_label->layout(fonts);
  }
  // The events and properties tabs share this label and fill it only while it is empty. Resetting
  // it here lets the current tab put in its own text later in the same paint.
  empty_label.reset();
}

// ---------------------------------------------------------------------------
// 4. paint: overview and tabs

void AgentPane::prepare_overview_inline(FontSystem& fonts) {
  // Lays the overview out on the frame thread; paint calls this only when there is no preparer.
  // The scrollbar's width is left out, so the text does not run beneath it.
  const float width = std::max(overview_scroll.viewport.width - metrics.scrollbar_width, 40.0f);
  // Width changes of up to half a pixel keep the document. New texts are not noticed here:
  // sync_feed sets overview_width to 0 to force a rebuild.
  if (overview_width != 0 && std::fabs(width - overview_width) <= 0.5f && inline_overview) return;
  overview_width = width;
  inline_overview = build_overview_doc(*overview_name, *overview_description, *overview_sections, width, metrics, fonts);
  // The new height must be in place before the clamp; otherwise the offset would be held to the
  // old height and could lie beyond the end of a shorter text.
  overview_scroll.scroll.content = inline_overview->total_height;
  overview_scroll.scroll.clamp();
}

void AgentPane::prepare_events(FontSystem& fonts) {
  // Makes labels for the rows in view only, so the cost follows the height of the list and not the
  // number of events.
  const AgentPaneMetrics& m = metrics;
  const auto range = events_list.visible_range();
  const float width = std::max(events_list.rect.width - m.content_inset() - m.scrollbar_width, 20.0f);
  // Range and width are compared here, but the events are not. A change of events or filter has to
  // clear rows_built, or old labels would stay for an equal range.
  if (!rows_built || range != event_range || width != event_row_width) {
    event_rows.clear();
    for (std::size_t i = range.first; i < range.second; ++i) {
      // Two steps of indexing: i is a row of the list, visible_events[i] the event it shows. If
      // row 3 shows event 7, the label record keeps both 3 and 7. Either index out of range skips
      // the row.
      if (i >= visible_events.size() || visible_events[i] >= events.size()) continue;
      const AgentEvent& e = events[visible_events[i]];
      EventRowLabels row{i, visible_events[i], small_label(e.kind, m, fonts, kUnbounded, 600),
                         small_label(clock_text(e.at), m, fonts, kUnbounded), small_label(e.text, m, fonts, width)};
      row.title.width(fonts);
      event_rows.push_back(std::move(row));
    }
    event_range = range;
    event_row_width = width;
    rows_built = true;
  }
  // Tells an agent without events from a filter that matches none. The label is kept until
  // prepare_labels resets it.
  if (visible_events.empty() && !empty_label)
    empty_label = small_label(events.empty() ? "No events from this agent yet." : "No events match the filter.", m,
                              fonts, kUnbounded);
}

void AgentPane::prepare_memory_inline(FontSystem& fonts, const AgentLook& look) {
  const float width = std::max(memory_scroll.viewport.width - metrics.scrollbar_width, 40.0f);
  // Highlighting bakes the token colours into the block, so a hash of them is part of the key and
  // a theme change rebuilds it.
  const std::uint64_t colours = colour_hash(look.tokens);
  const InlineMemoryKey key{selected_memory_entry, width, colours};
  if (inline_memory_key && *inline_memory_key == key) return;
  // When the width alone differs, the existing block is wrapped and shaped again, which spares
  // highlighting the text once more. This must be worked out before the key is overwritten below.
  const bool width_only = inline_memory_key && inline_memory_key->entry == key.entry &&
                          inline_memory_key->colours == key.colours && inline_memory;
  inline_memory_key = key;
  if (width_only) {
    inline_memory->set_wrap_width(width);
    inline_memory->shape(fonts);
  } else if (selected_memory_entry && *selected_memory_entry < memory_entries->size()) {
    inline_memory = highlighted_text_block((*memory_entries)[*selected_memory_entry].text, metrics.body_size(),
                                           metrics.body_line(), width, look.tokens, fonts);
  } else {
    inline_memory.reset();
  }
  // The height counts wrapped lines, so it is taken after shaping: 12 lines at a line height of 20
  // give 240. The clamp then pulls in an offset beyond the new end.
  memory_scroll.scroll.content =
      inline_memory ? float(inline_memory->lines()) * metrics.body_line() : 0.0f;
  memory_scroll.scroll.clamp();
}

void AgentPane::prepare_properties(FontSystem& fonts) {
  const AgentPaneMetrics& m = metrics;
  const Rect p = properties_scroll.viewport;
  // The name column takes 40 % of the width and the value column the rest after inset and gap,
  // both at least 40. A width of 400 gives names 160.
  const float name_w = std::max(0.4f * p.width, 40.0f);
  const float value_w = std::max(p.width - m.content_inset() - name_w - m.filter_gap(), 40.0f);
  const float row_h = m.small_gap() + m.body_line();
  // Content height and clamp come first, since the range of rows below is computed from the
  // offset.
  properties_scroll.scroll.content = float(parameters.size()) * row_h;
  properties_scroll.scroll.clamp();
  // Cached rows were laid out for these column widths, so another width discards them all.
  // sync_feed clears the valid flag when the parameters change.
  if (!property_rows_valid || property_columns != std::pair{name_w, value_w}) {
    property_rows.clear();
    property_rows_valid = true;
    property_columns = {name_w, value_w};
  }
  const float off = properties_scroll.scroll.offset, view = properties_scroll.scroll.viewport;
  // One extra row is prepared on either side of the view. With rows of 24, an offset of 100 and a
  // view of 240, first is 4 - 1 = 3 and end is 15 + 1 = 16, so rows 3 to 15 are made. Both values
  // are clamped at 0 before the conversion, as a negative float does not convert to an unsigned
  // index.
  const std::size_t first = std::size_t(std::max(std::floor(off / row_h) - 1.0f, 0.0f));
  const std::size_t end =
      std::min(parameters.size(), std::size_t(std::max(std::ceil((off + view) / row_h) + 1.0f, 0.0f)));
  for (std::size_t i = first; i < end; ++i) {
    // Rows already made are kept while scrolling; only newly reached ones cost a layout.
    if (property_rows.contains(i)) continue;
    PropertyRowLabels row;
    row.name = small_label(parameters[i].first, m, fonts, name_w);
    // small_label has laid the text out at the small size. The switch to body size needs a second
    // layout, while flattening, trimming and the width limit carry over.
    row.name.set_size(m.body_size(), m.body_line(), fonts);
    row.name.layout(fonts);
    row.value = small_label(parameters[i].second, m, fonts, value_w);
    row.value.set_size(m.body_size(), m.body_line(), fonts);
    row.value.layout(fonts);
    property_rows.emplace(i, std::move(row));
  }
  if (parameters.empty() && !empty_label) empty_label = small_label("This agent records no parameters.", m, fonts, kUnbounded);
}

// ---------------------------------------------------------------------------
// 5. paint: floating layer labels, painters, grids

void AgentPane::install_cell_painters(const AgentLook& look) {
  // Runs on every paint, but replaces a painter only when its look differs from the stored one, so
  // an unchanged frame allocates nothing here.
  const AgentPaneMetrics& m = metrics;
  const ui_paint::Palette& pal = look.palette;
  AgentCellLook a;
  // The order is fixed by AgentNamePainter: states 1 and 2, any other state, paused. The green is
  // the same in every palette, the other two follow the theme.
  a.status = {table::Rgba{48, 164, 108, 1.0f}, table_word(pal.text_muted), table_word(pal.warning_text)};
  a.edge = table_linear(pal.panel);
  a.chip = m.chip_size;
  a.icon = m.menu_icon;
  a.indent = m.panel_padding();
  a.pad = m.content_inset();
  if (!agent_cell_look || !(*agent_cell_look == a)) {
    agent_cell_look = a;
    // The table owns the painter, so this assignment destroys the previous one.
    agents_table.painters[table::kTreePainter] = std::make_unique<AgentNamePainter>(a);
  }
  const MemoryCellLook mm{m.menu_icon, m.panel_padding(), m.content_inset()};
  if (!memory_cell_look || !(*memory_cell_look == mm)) {
    memory_cell_look = mm;
    memory_table.painters[table::kTreePainter] = std::make_unique<MemoryNamePainter>(mm);
  }
}

void AgentPane::paint(FontSystem& fonts, const AgentLook& look, float pixel_scale) {
  // chart_rect reads this stored scale when it snaps the chart's border, so it has to be current
  // before the chart is painted.
  scale = pixel_scale;
  const AgentPaneMetrics m = metrics;
  // Cleared at the start rather than the end, so that a repaint requested by a step below is not
  // lost.
  repaint = false;
  if (preparer) {
    // These two labels have constant texts, so font size and line height are all that can make
    // them stale.
    if (!preparing_label || preparing_label->font_size != m.small_size() || preparing_label->line_height != m.small_line())
      preparing_label = small_label(kPreparingText, m, fonts, kUnbounded);
    if (!failed_label || failed_label->font_size != m.small_size() || failed_label->line_height != m.small_line())
      failed_label = small_label(kFailedText, m, fonts, kUnbounded);
    // Runs before prepare_labels and the tab's own preparation, so these work on the state after
    // adoption.
    submit_and_adopt(fonts, look);
  }
  prepare_labels(fonts);
  if (!preparer) prepare_overview_inline(fonts);
  // Prepares just the tab on show. With a preparer, the memory text is not laid out here.
  switch (tab) {
    case 0:
      filter_input.layout(fonts);
      prepare_events(fonts);
      break;
    case 1:
      if (!preparer) prepare_memory_inline(fonts, look);
      break;
    default: prepare_properties(fonts); break;
  }
  // Labels are matched to items by count alone. A menu with other items but the same count needs
  // menu_labels cleared beforehand.
  if (menu.items.size() != menu_labels.size()) {
    menu_labels.clear();
    float widest = 0;
    for (const ui_core::MenuItem& item : menu.items) {
      menu_labels.push_back(small_label(item.label, m, fonts, kUnbounded));
      widest = std::max(widest, menu_labels.back().width(fonts));
    }
    // The text column is at least 120 wide: a widest label of 90 still counts as 120, one of 150
    // as 150.
    menu_style.width = 2 * menu_style.padding + m.content_inset() + m.menu_icon + std::max(120.0f, widest);
  }
  // dialog_lines doubles as the mark that the dialog's labels exist; it has to be emptied before
  // another prompt can get its own.
  if (prompt.visible() && prompt.spec && dialog_lines.empty()) {
    const ui_core::PromptSpec& spec = *prompt.spec;
    dialog_title = Label::make(spec.title, prompt.title_font_size, prompt.title_line_height, fonts);
    dialog_title->set_weight(600, fonts);
    dialog_title->layout(fonts);
    std::size_t start = 0;
    // Splits the message at line breaks and keeps blank lines: "a\n\nb" gives three labels. Even
    // an empty message yields one, so dialog_lines is never empty afterwards and the block does
    // not run each frame.
    for (;;) {
      const std::size_t end = spec.message.find('\n', start);
      Label l = Label::make(spec.message.substr(start, end == std::string::npos ? std::string::npos : end - start),
                            m.body_size(), m.body_line(), fonts);
      l.layout(fonts);
      dialog_lines.push_back(std::move(l));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    dialog_captions.clear();
    for (const ui_core::PromptButton& b : spec.buttons) {
      Label l = Label::make(b.label, prompt.font_size, prompt.line_height, fonts);
      l.set_weight(500, fonts);
      l.layout(fonts);
      dialog_captions.push_back(std::move(l));
    }
  }
  // The text is kept next to the label, so a tooltip that stays up is laid out once.
  if (tooltip.state == 1 && (!tooltip_label || tooltip_label_text != tooltip.text)) {
    tooltip_label = small_label(tooltip.text, m, fonts, kUnbounded);
    tooltip_label->width(fonts);
    tooltip_label_text = tooltip.text;
  }
  // The painters must be in place before the two grids paint below.
  install_cell_painters(look);
  // Both grids share this style; the agents grid differs by its accent-coloured header and
  // selection.
  const table::TableStyle plain = table_ui::palette_grid_style(look.palette, look.palette.raised, look.palette.panel);
  table::TableStyle accent = plain;
  accent.header_fill = table_linear(look.palette.accent_soft);
  accent.selection = table_linear(look.palette.accent_soft);
  // Sizes are refreshed each frame ahead of painting, so a change of metrics or grid width takes
  // effect at once. The tree column fills the grid up to the scrollbar, at least 40 wide.
  for (table::Table* t : {&agents_table, &memory_table}) {
    t->scrollbar_width = m.scrollbar_width;
    t->scrollbar_thickness = m.thumb_thickness;
    t->scrollbar_inset = m.thumb_inset;
    t->text_metrics = {m.body_size(), m.body_line()};
    t->tree_column_width = std::max(t->rect.width - m.scrollbar_width, 40.0f);
  }
  agents_table.paint(fonts, accent, pixel_scale);
  if (tab == 1) memory_table.paint(fonts, plain, pixel_scale);
}

// ---------------------------------------------------------------------------
// 6. Chart region

Rect AgentPane::chart_rect() const {
  // The frame's 1 px border, snapped to device pixels.
  return ui_core::geom::snap_inset(chart_content, 1, scale).first;
}

namespace {

// Forwards the chart's paint with every position moved by (dx, dy). Links
// are stroked at least `min_stroke` wide (one device pixel in chart units):
// a fitted chart is zoomed out, and a thinner stroke covers no pixel centre,
// so links would break up or vanish between the cards they join.
class ChartPainter final : public ui_paint::Paint {
 public:
  ChartPainter(ui_paint::Paint& p, float dx, float dy, float min_stroke)
      : p_(p), dx_(dx), dy_(dy), min_stroke_(min_stroke) {}
  // Moves a rectangle and leaves its size alone; zooming is not done here. Every override has to
  // pass positions and clips through this offset, or that shape would part from the rest of the
  // chart.
  Rect m(Rect r) const { return {r.x + dx_, r.y + dy_, r.width, r.height}; }
  void fill_rect(Rect r, ui_paint::Rgba c) override { p_.fill_rect(m(r), c); }
  void fill_rounded_rect(Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override { p_.fill_rounded_rect(m(r), radii, c); }
  void stroke_rect(Rect r, float w, ui_paint::Rgba c) override { p_.stroke_rect(m(r), w, c); }
  void bordered_rounded_rect(Rect r, float w, ui_paint::Radii radii, ui_paint::Rgba b, ui_paint::Rgba f) override {
    p_.bordered_rounded_rect(m(r), w, radii, b, f);
  }
  std::pair<Rect, float> inset_rect(Rect r, float w) override {
    // The target works on the moved rectangle, but the caller will draw with the result through
    // this class again, so the offset is taken off. With dx 10, x 5 goes in as 15, comes back as
    // perhaps 16 and is returned as 6; otherwise the offset would count twice.
    auto [in, width] = p_.inset_rect(m(r), w);
    return {{in.x - dx_, in.y - dy_, in.width, in.height}, width};
  }
  void text(const text_engine::Buffer& b, float x, float y, Rect clip, ui_paint::Rgba c) override {
    p_.text(b, x + dx_, y + dy_, m(clip), c);
  }
  void icon(std::string_view n, Rect r, Rect clip, ui_paint::Rgba c) override { p_.icon(n, m(r), m(clip), c); }
  void embed(std::uint32_t id, Rect r, void* extra) override { p_.embed(id, m(r), extra); }
  void placeholder(ui_paint::PlaceholderTag t, Rect r, Rect clip) override { p_.placeholder(t, m(r), m(clip)); }
  void image(std::uint64_t i, Rect r, Rect clip, float radius, float alpha) override {
    p_.image(i, m(r), m(clip), radius, alpha);
  }
  void layer_fill_rounded_rect(Rect r, ui_paint::Radii radii, ui_paint::Rgba c) override {
    p_.layer_fill_rounded_rect(m(r), radii, c);
  }
  void layer_bordered_rounded_rect(Rect r, float w, ui_paint::Radii radii, ui_paint::Rgba b,
                                   ui_paint::Rgba f) override {
    p_.layer_bordered_rounded_rect(m(r), w, radii, b, f);
  }
  void hairline(Rect r, ui_paint::Rgba c) override { p_.hairline(m(r), c); }
  void stroke_polyline(std::span<const ui_paint::Point> pts, float w, Rect clip, ui_paint::Rgba c) override {
    // The caller's points are read-only, so they are moved in a copy. The member vector keeps its
    // capacity from one link to the next.
    moved_.assign(pts.begin(), pts.end());
    for (auto& q : moved_) q = {q.x + dx_, q.y + dy_};
    p_.stroke_polyline(moved_, std::max(w, min_stroke_), m(clip), c);
  }
  void fill_triangle(std::array<ui_paint::Point, 3> pts, std::array<ui_paint::Rgba, 3> c, Rect clip) override {
    // The array came by value, so it can be moved in place.
    for (auto& q : pts) q = {q.x + dx_, q.y + dy_};
    p_.fill_triangle(pts, c, m(clip));
  }

 private:
  // Borrowed, not owned: the target painter must outlive this object, which paint_chart ensures by
  // making it on the stack.
  ui_paint::Paint& p_;
  float dx_, dy_;
  float min_stroke_;
  std::vector<ui_paint::Point> moved_;
};

}  // namespace

void AgentPane::paint_chart(ui_paint::Paint& painter, const AgentLook& look, std::uint8_t flag) {
  // The frame's border takes 1 px on each side, so a width of 2 or less leaves no room for the
  // chart.
  if (!chart_document || chart_content.width <= 2) return;
  const Rect inner = chart_rect();
  // The floor keeps the divisions below finite when the zoom is 0.
  const float z = std::max(state_chart.scale, 0.001f);
  const treechart::Point p = state_chart.origin;
  // A UI painter scales by the zoom itself, so positions move by the view
  // offset divided by it; other painters receive chart coordinates moved.
  auto* ui = dynamic_cast<ui_paint::UiPainter*>(&painter);
  const float old_scale = ui ? ui->scale : 1.0f;
  // The painter's own scale is changed for the duration of the chart and put back at the end.
  if (ui) ui->scale = old_scale * z;
  const float div = ui ? z : 1.0f;
  // One device pixel: the UI painter multiplies widths by its scale (the
  // zoom times the pixel scale); other painters draw chart units as given.
  const float device = ui ? old_scale * z * (ui->pixel_scale > 0 ? ui->pixel_scale : 1.0f) : 1.0f;
  // With an origin of 30, inner.x of 20 and zoom 0.5, a UI painter gets the offset 50 / 0.5 = 100,
  // which its scale brings back to 50. At old scale 1 and pixel scale 1, device is 0.5 and links
  // are at least 2 units wide, one pixel on screen.
  ChartPainter moved(painter, (p.x + inner.x) / div, (p.y + inner.y) / div, 1.0f / device);
  state_chart.paint(moved, look.palette, flag);
  // Without this, whatever the same painter draws next would be zoomed as well.
  if (ui) ui->scale = old_scale;
}

}  // namespace agent_pane

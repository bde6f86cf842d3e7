// The agent monitor pane's structure: construction, metrics and look
// updates, host options, the preparer link, the layout and the tick.
//
//   1. Looks and helpers
//   2. Construction
//   3. Metrics, look, options, preparer
//   4. Layout
//   5. Tick and paint answer
#include "agent-pane/pane.hpp"

#include <algorithm>
#include <cmath>

#include "agent-pane/node_styles.hpp"
#include "ui-paint/theme.hpp"

namespace agent_pane {

// ---------------------------------------------------------------------------
// 1. Looks and helpers

namespace {

AgentLook look_of(const ui_paint::Theme& theme, bool dark) {
  AgentLook l;
  l.palette = ui_paint::Palette::from_theme(theme);
  l.dark = dark;
  l.tokens = l.palette.categorical;
  return l;
}

// Sizes stop at zero, though the origin still moves by the full `d`: a width of 10 inset by 8
// becomes 0, not -6.
Rect inset(Rect r, float d) {
  return {r.x + d, r.y + d, std::max(r.width - 2 * d, 0.0f), std::max(r.height - 2 * d, 0.0f)};
}

// The divider is 1 thick but can be grabbed over 11. The target callback gives the extent less the
// divider, so 400 yields 399.
void setup_split(ui_core::Splitter& s, std::uint8_t axis, float min_first, float min_second) {
  s.axis = axis;
  s.fraction = 0.5f;
  s.thickness = 1.0f;
  s.hit_thickness = 11.0f;
  s.min_first = min_first;
  s.min_second = min_second;
  s.collapse_duration = 0.28f;
  s.blend_duration = 0.28f;
  s.target_fn = [](float extent, float thickness) { return extent - thickness; };
}

ui_core::FieldStyle filter_style() {
  ui_core::FieldStyle s;
  s.family = text_engine::Family::monospace();
  s.font_size = 12.5f;
  s.line_height = 18;
  s.height = 28;
  s.inset = 8;
  s.extra = {11.5f, 16, 11, 15};
  return s;
}

// Filled by position, so the order of `m.chart` must match the field order of `ChartMetrics`.
treechart::ChartMetrics chart_metrics(const AgentPaneMetrics& m) {
  return {m.chart[0], m.chart[1], m.chart[2], m.chart[3], m.chart[4], m.chart[5], m.chart[6]};
}

// Steps `v` toward `target` by `step`; answers whether it was away before.
bool approach(float& v, float target, float step) {
  // Exact comparison works because the min and max below land on `target` itself instead of
  // stepping past it.
  if (v == target) return false;
  if (v < target)
    v = std::min(v + step, target);
  else
    v = std::max(v - step, target);
  // The step that arrives still answers true, so the final value gets its frame: from 0.9 toward 1
  // by 0.2 sets 1 and answers true, and the next call answers false.
  return true;
}

}  // namespace

AgentLook AgentLook::light() { return look_of(ui_paint::Theme::light(), false); }
AgentLook AgentLook::dark_look() { return look_of(ui_paint::Theme::dark(), true); }
AgentLook AgentLook::of(const ui_paint::Theme& theme, bool dark) { return look_of(theme, dark); }

// The track hugs the right edge and is never wider than the view. Clamping comes last because it
// depends on the new viewport height: a taller view may leave the old offset past the end.
void ScrollView::set_rect(Rect r, float bar_width) {
  viewport = r;
  scroll.viewport = r.height;
  track = {r.x + std::max(r.width - bar_width, 0.0f), r.y, std::min(bar_width, r.width), r.height};
  scroll.clamp();
}

// States are 0 for waiting out the delay, 1 for shown and 2 for hidden. `tick` moves 0 to 1; this
// method does the rest.
void Tooltip::set_target(std::optional<std::pair<std::string, Rect>> target) {
  if (!target) {
    state = 2;
    return;
  }
  // Targets are told apart by anchor alone. The same anchor reported again keeps the running
  // count; restarting it on every pointer move would keep the tooltip from ever appearing.
  if (state != 2 && target->second == anchor) return;
  text = std::move(target->first);
  anchor = target->second;
  elapsed = 0;
  state = 0;
}

float ChartText::text_width(std::string_view text, float font_size, float line_height) {
  return ui_core::text::measure_width(text, font_size, line_height, fonts_);
}

// The line is shaped before it is handed out, since the result is const and a holder could not
// shape it later.
std::shared_ptr<const text_engine::Buffer> ChartText::layout_line(std::string_view text, float font_size,
                                                                  float line_height) {
  auto b = std::make_shared<text_engine::Buffer>(text_engine::Metrics{font_size, line_height});
  b->set_text(text, text_engine::Attrs{});
  b->shape(fonts_);
  return b;
}

// ---------------------------------------------------------------------------
// 2. Construction

AgentPane::AgentPane() : state_chart(node_kind_styles()) {}
// Hands the shared texts and the link to the retire handle before the members are destroyed, so
// that freeing them need not happen on this thread.
AgentPane::~AgentPane() { release_preparer(); }
// Declaring the destructor suppresses the implicit moves, and `make` returns a pane by value, so
// both are asked for explicitly.
AgentPane::AgentPane(AgentPane&&) noexcept = default;
AgentPane& AgentPane::operator=(AgentPane&&) noexcept = default;

AgentPane AgentPane::make(FontSystem& fonts) {
  AgentPane p;
  for (table::Table* t : {&p.agents_table, &p.memory_table}) {
    t->row_height = 24;
    t->header_row_height = 0;
    t->header_rule = false;
    t->reveal_mode = 2;
  }
  p.tab_strip.set_widths(std::array<float, 3>{24, 24, 24});
  p.tab_strip.enabled.assign(3, true);
  p.tab_strip.selected = 1;
  // The chart measures its labels during these calls, so metrics and mode are set first and
  // `relayout` then works from both.
  ChartText measure(fonts);
  p.state_chart.set_metrics(chart_metrics(p.metrics), measure);
  p.state_chart.set_mode(1, measure);
  p.state_chart.relayout(measure);
  p.filter_input = ui_core::TextField::make("", "", {}, filter_style(), fonts);
  setup_split(p.agents_split, 0, 160, 320);
  setup_split(p.detail_split, 0, 180, 260);
  setup_split(p.state_split, 1, 120, 120);
  setup_split(p.memory_split, 0, 100, 120);
  p.events_list = ui_core::ListBox::make(p.metrics.event_row_height);
  p.system_events_box.icon = "check";
  p.vertical_button.icon = "arrows-out-line-vertical";
  p.horizontal_button.icon = "arrows-out-line-horizontal";
  p.properties_button.icon = "sliders-horizontal";
  p.notice_close.icon = "x";
  // Every button starts with an empty rectangle and gets its place from `layout`;
  // `system_events_box` gets one only while tab 0 is laid out.
  for (ui_paint::IconButton* b :
       std::initializer_list<ui_paint::IconButton*>{&p.system_events_box, &p.vertical_button, &p.horizontal_button,
                                                    &p.properties_button, &p.notice_close}) {
    b->icon_size = 16;
    b->rect = {};
    b->enabled = 1;
  }
  p.vertical_button.active = true;
  p.properties_button.active = true;
  p.system_events_box.toggled = false;
  p.memory_table.view = table::ViewState();
  return p;
}

// ---------------------------------------------------------------------------
// 3. Metrics, look, options, preparer

void AgentPane::forget_layouts() {
  // Shared end of `set_metrics` and `apply_look`. Nothing is rebuilt here: flags, keys and widths
  // are put in a state that counts as out of date, and `dirty` makes the next `tick` report a
  // change.
  label_widths_valid = false;
  ++look_generation;
  repaint = true;
  relabel = true;
  property_rows.clear();
  property_rows_valid = false;
  overview_width = 0;
  inline_memory_key.reset();
  rows_built = false;
  agent_cell_look.reset();
  memory_cell_look.reset();
  dirty = true;
}

void AgentPane::set_metrics(const AgentPaneMetrics& m, FontSystem& fonts) {
  // Without this test, setting equal metrics again would throw away every cached layout.
  if (m == metrics) return;
  metrics = m;
  // The event list is not updated here; `layout` passes it the row height along with its viewport.
  agents_table.row_height = m.row_height;
  memory_table.row_height = m.row_height;
  tab_strip.set_widths(std::array<float, 3>{m.tab_width, m.tab_width, m.tab_width});
  menu_style.item_height = m.menu_item_height;
  filter_input.apply_style(filter_style(), fonts);
  ChartText measure(fonts);
  state_chart.set_metrics(chart_metrics(m), measure);
  forget_layouts();
}

void AgentPane::apply_look(FontSystem& fonts) {
  if (preparer) {
    // The exchange leaves the link without fonts before `give_up` takes the old value, so nothing
    // here goes on using fonts that were given away.
    if (preparer->fonts) give_up(std::exchange(preparer->fonts, nullptr));
    preparing_label.reset();
    failed_label.reset();
  }
  for (table::Table* t : {&agents_table, &memory_table}) t->label_cache.clear();
  agent_cell_look.reset();
  memory_cell_look.reset();
  ChartText measure(fonts);
  state_chart.relayout(measure);
  filter_input.apply_style(filter_style(), fonts);
  forget_layouts();
  // Empty slots are a normal state until the labels are prepared again: `paint_overlay` skips a
  // missing tooltip or title, and `layout` assumes a width of 90 for a missing
  // `system_events_label`.
  for (auto* slot : {&banner_label, &agents_title, &state_title, &tab_title, &filter_placeholder,
                     &system_events_label, &tooltip_label})
    slot->reset();
  menu_labels.clear();
  dialog_lines.clear();
  dialog_captions.clear();
  dialog_title.reset();
  dirty = true;
}

void AgentPane::set_options(std::vector<std::pair<std::string, std::string>> actions) {
  // Compared before the move; an unchanged list does not mark the pane dirty, so a host may pass
  // its options every frame.
  if (actions == host_actions) return;
  host_actions = std::move(actions);
  dirty = true;
}

namespace {
// The texts a pane prepared on the frame thread before a preparer came.
struct InlineTexts {
  std::optional<Label> name;
  SharedOverview overview;
  std::optional<TextBlock> memory;
};
// Groups the shared pointers so that one hand-over carries them all. Whoever else still holds one
// of them keeps that value alive.
struct Snapshots {
  std::shared_ptr<const std::string> name, description;
  std::shared_ptr<const std::vector<OverviewSection>> sections;
  std::shared_ptr<const std::vector<MemoryEntry>> memory;
};

// Hands a link to its own retire handle. Its handles of the pool end here,
// on this thread, after the hand-over: a value the pool's retire thread
// frees must never hold the pool, or its last handle could end on that
// thread, as late as the process's exit.
void retire_link(Preparer link) {
  // Both handles are moved out first, so the boxed link no longer contains them. The local
  // `retire` also keeps its object alive during the call.
  const std::shared_ptr<JobSink> sink = std::move(link.sink);
  const std::shared_ptr<RetireHandle> retire = std::move(link.retire);
  // With no retire handle, the link is simply destroyed on this thread when the function returns.
  if (retire) retire->retire(boxed(std::move(link)));
}

}  // namespace

void AgentPane::attach_preparer(std::shared_ptr<JobSink> sink, std::shared_ptr<RetireHandle> retire) {
  // Texts prepared on the frame thread are given up, as the preparer supplies them from now on.
  // The exchanges leave the members empty, and with a null `retire` the old values are freed here.
  InlineTexts old{std::exchange(name_label, std::nullopt), std::exchange(inline_overview, nullptr),
                  std::exchange(inline_memory, std::nullopt)};
  if (retire) retire->retire(boxed(std::move(old)));
  if (preparer) {
    // The old link's adopted result and cache leave with it.
    retire_link(std::move(*preparer));
    // Moving out of the optional leaves it engaged, so it must be emptied explicitly.
    preparer.reset();
  }
  Preparer p;
  p.sink = std::move(sink);
  p.retire = std::move(retire);
  preparer = std::move(p);
  preparing_label.reset();
  failed_label.reset();
  dirty = true;
}

void AgentPane::release_preparer() {
  // Makes a second call harmless: the first one leaves `preparer` empty, so the destructor may
  // follow an explicit release.
  if (!preparer || !preparer->retire) return;
  // The members receive empty values in place of null, so code that dereferences them still works
  // after a release.
  Snapshots old{std::exchange(overview_name, std::make_shared<const std::string>()),
                std::exchange(overview_description, std::make_shared<const std::string>()),
                std::exchange(overview_sections, std::make_shared<const std::vector<OverviewSection>>()),
                std::exchange(memory_entries, std::make_shared<const std::vector<MemoryEntry>>())};
  // Must come before `retire_link`, which moves the retire handle out of the preparer.
  preparer->retire->retire(boxed(std::move(old)));
  retire_link(std::move(*preparer));
  preparer.reset();
}

// ---------------------------------------------------------------------------
// 4. Layout

void AgentPane::layout(Rect r, FontSystem&) {
  const AgentPaneMetrics& m = metrics;
  bounds = r;
  // With no notices the strip and its close button shrink to zero size. With a height of 600 and a
  // header of 30, the strip starts at 570 and the panes above get 570.
  const float b = notices.empty() ? 0.0f : m.header_height();
  notice_strip = {r.x, r.y + r.height - b, r.width, b};
  const float s = std::min(m.control_height, b);
  notice_close.rect = {r.x + r.width - m.panel_padding() - s, r.y + r.height - b + (b - s) / 2, s, s};

  agents_split.scale = detail_split.scale = state_split.scale = memory_split.scale = scale;
  // The splitters are nested, so order matters: each needs its rectangle before its halves are
  // read, and `detail_split` and `state_split` take theirs from the second half of the one before.
  agents_split.rect = {r.x, r.y, r.width, std::max(r.height - b, 0.0f)};
  const Rect a1 = agents_split.first_rect(), a2 = agents_split.second_rect();
  agents_panel = a1;
  const float ha = std::min(m.header_height(), a1.height);
  // A banner takes its height from the table below the header, not from the header.
  const float band = banner_text.empty() ? 0.0f : m.small_line() + m.small_gap();
  agents_rect = {a1.x, a1.y + ha + band, a1.width, std::max(a1.height - ha - band, 0.0f)};
  agents_table.rect = agents_rect;

  detail_split.rect = a2;
  overview_panel = detail_split.first_rect();
  overview_scroll.set_rect(inset(overview_panel, m.panel_padding()), m.scrollbar_width);
  state_split.rect = detail_split.second_rect();
  state_panel = state_split.first_rect();
  details_panel = state_split.second_rect();

  const Rect p = inset(state_panel, m.panel_padding());
  const float hs = std::min(m.header_height(), p.height);
  const float bs = m.header_button(), step = bs + m.header_button_gap();
  const float by = p.y + (hs - bs) / 2;
  // Placed from right to left, each one step before the last. With a right edge of 500, an inset
  // of 8, buttons of 24 and a gap of 4, they start at 468, 440 and 412.
  vertical_button.rect = {p.x + p.width - m.header_inset() - bs, by, bs, bs};
  horizontal_button.rect = {vertical_button.rect.x - step, by, bs, bs};
  properties_button.rect = {horizontal_button.rect.x - step, by, bs, bs};
  chart_content = {p.x, p.y + hs, p.width, std::max(p.height - hs, 0.0f)};
  const Rect inner = chart_rect();
  // A new view size fits the drawing again (the chart keeps its own zoom
  // and pan otherwise).
  if (state_chart.view.width != inner.width || state_chart.view.height != inner.height) {
    state_chart.view = {0, 0, inner.width, inner.height};
    state_chart.fit();
  }

  const Rect q = inset(details_panel, m.panel_padding());
  const float hd = std::min(m.header_height(), q.height);
  const float strip_w = tab_strip.total_width();
  tab_strip.rect = {q.x + q.width - m.header_inset() - strip_w, q.y + (hd - m.control_height) / 2, strip_w,
                    m.control_height};
  const float ci = m.content_inset();
  const Rect k{q.x + ci, q.y + hd + ci, std::max(q.width - 2 * ci, 0.0f), std::max(q.height - hd - 2 * ci, 0.0f)};
  tab_content = k;

  // Places the parts of the current tab only; those of the other tabs keep their earlier
  // rectangles until their tab is laid out.
  switch (tab) {
    case 0: {
      // The checkbox side is 0.72 of the control height, so a height of 25 gives 18. The group's
      // width `g` adds the inset and the label, and the filter field takes what is left, but at
      // least 40.
      const float c = 0.72f * m.control_height;
      const float lw = system_events_label ? system_events_label->natural_width : 90.0f;
      const float g = c + ci + lw;
      filter_input.rect = {k.x, k.y, std::max(k.width - g - m.filter_gap(), 40.0f), m.control_height};
      system_events_box.rect = {k.x + k.width - g, k.y + (m.control_height - c) / 2, c, c};
      // Starts where the box ends and covers the gap and the label, so that pointing at the label
      // counts as pointing at the box.
      system_events_box.extra_hit = Rect{k.x + k.width - g + c, k.y, ci + lw, m.control_height};
      system_events_group = {k.x + k.width - g, k.y, g, m.control_height};
      const Rect list{k.x, k.y + m.control_height + m.small_gap(), k.width,
                      std::max(k.height - m.control_height - m.small_gap(), 0.0f)};
      const Rect track{list.x + std::max(list.width - m.scrollbar_width, 0.0f), list.y,
                       std::min(m.scrollbar_width, list.width), list.height};
      events_list.set_viewport(list, track, m.event_row_height);
      break;
    }
    case 1: {
      const float band_h = m.small_line() + m.small_gap();
      // The band appears only if more than one table row still fits above it. With rows of 24 and
      // a band of 20, a height of 44 shows none, while 45 shows it and leaves the split 25.
      memory_band = k.height > m.row_height + band_h;
      memory_split.rect = {k.x, k.y, k.width, std::max(k.height - (memory_band ? band_h : 0.0f), 0.0f)};
      memory_table.rect = memory_split.first_rect();
      memory_scroll.set_rect(inset(memory_split.second_rect(), ci), m.scrollbar_width);
      break;
    }
    default: properties_scroll.set_rect(k, m.scrollbar_width); break;
  }
}

// ---------------------------------------------------------------------------
// 5. Tick and paint answer

bool AgentPane::tick(float dt) {
  bool moving = false;
  // `|=` does not short-circuit, so every animation advances even when an earlier one is already
  // moving; `||` would stall the later ones.
  moving |= agents_table.tick(dt);
  moving |= memory_table.tick(dt);
  moving |= state_chart.tick(dt);
  for (ui_core::Splitter* s : {&agents_split, &detail_split, &state_split, &memory_split}) moving |= s->tick(dt);
  for (ScrollView* v : {&overview_scroll, &memory_scroll, &properties_scroll}) {
    const float target = v->active ? 1.0f : 0.0f;
    // At speed 1 a bar fades in over 0.24 and out over 0.6, so a `dt` of 0.06 steps by 0.25 or
    // 0.1. A larger `speed` makes the fade longer, as it divides the step.
    const float step = (v->active ? dt / 0.24f : dt / 0.6f) / v->speed;
    moving |= approach(v->visibility, target, step);
  }
  moving |= events_list.tick(dt);
  moving |= prompt.tick(dt);
  if (tooltip.state == 0) {
    tooltip.elapsed += dt;
    // Becoming shown is a change of what is drawn: it asks for its frame.
    if (tooltip.elapsed >= tooltip.delay) {
      tooltip.state = 1;
      moving = true;
    }
  }
  // Read and cleared before the early return below, so a change is reported once and not again on
  // the tick after an animation frame.
  const bool was_dirty = std::exchange(dirty, false);
  if (moving) {
    needs_paint_flag = true;
    return true;
  }
  // A tooltip still waiting keeps asking for ticks, since its delay advances only here; without
  // that an idle pane could stop before the tooltip appears.
  const bool counting = tooltip.state == 0;
  // `repaint` alone raises the paint flag but does not make `tick` answer true, so it asks for a
  // paint and not for further ticks.
  needs_paint_flag = was_dirty || counting ? true : repaint;
  return counting || was_dirty;
}

bool AgentPane::needs_paint() const {
  if (needs_paint_flag) return true;
  if (!preparer) return false;
  // Results waiting in the mailbox call for a paint even if the last `tick` found nothing to do.
  return preparer->mailbox.waiting();
}

}  // namespace agent_pane

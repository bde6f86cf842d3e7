// The explorer view. Sections:
//   life        construction, job lanes, metrics, look
//   layout      dividing the rectangle
//   listing     listing states and adoption
//   focus       focus, history, canvas content, selection refresh
//   frame       tick and paint preparation
#include "explorer/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "table-ui/palette_style.hpp"
#include "ui-shell/worker.hpp"

namespace explorer {

namespace {

constexpr std::string_view kLoadingText = "Loading the graph\u2026";
constexpr std::string_view kLayoutFailed = "The graph layout could not be prepared.";

// The fraction is the first pane's share, clamped to 0..1, and the two minimums apply to the first
// and second pane. The line is 1 thick but is grabbed over 11.
ui_core::Splitter make_split(float fraction, float min_first, float min_second) {
  ui_core::Splitter s;
  s.axis = 0;
  s.fraction = std::clamp(fraction, 0.0f, 1.0f);
  s.min_first = min_first;
  s.min_second = min_second;
  s.thickness = 1;
  s.hit_thickness = 11;
  s.collapse_duration = 0.28f;
  return s;
}

ui_core::ItemStrip make_strip() {
  ui_core::ItemStripConfig c = ui_core::ItemStripConfig::issues();
  c.min_first = 120;
  c.min_second = 60;
  // Thickness, hit thickness and duration equal those in make_split; a change in one place alone
  // makes this divider look or move differently from the column dividers.
  c.thickness = 1;
  c.hit_thickness = 11;
  c.collapse_duration = 0.28f;
  ui_core::ItemStrip s = ui_core::ItemStrip::make(c, "Issues");
  s.set_collapsed(true);
  s.splitter.blend = 1;  // starts closed, without the animation
  return s;
}

}  // namespace

// ---- life -----------------------------------------------------------------------------

Explorer::Explorer(const explorer_core::ExplorerConfig& cfg, ui_core::FontSystem& fonts)
    : navigator(fonts, ExplorerMetrics::preset(1), cfg.spine_label),
      issues_strip(make_strip()),
      graph(explorer_core::Graph::build({}, {})),
      config(cfg),
      status_text(std::string(kLoadingText)),
      nav_split(make_split(0.2f, 180, 320)),
      inspector_split(make_split(0.62f, 260, 240)),
      fingerprint(cfg.fingerprint()) {
  canvas.auto_fit = config.auto_fit;
}

void Explorer::set_nav_jobs(std::optional<ui_shell::WorkerPool> pool, std::string lane) {
  // The navigator's pool takes precedence for retiring old data whichever setter runs first: this
  // one overwrites, while set_canvas_jobs only fills an empty slot. Passing no pool leaves an
  // earlier retire pool in place. The copy must precede the move below.
  if (pool) retire_pool_ = pool;
  navigator.set_pool(std::move(pool), std::move(lane));
}

void Explorer::set_canvas_jobs(std::optional<ui_shell::WorkerPool> pool, std::string lane) {
  if (pool && !retire_pool_) retire_pool_ = pool;
  canvas.set_pool(std::move(pool), std::move(lane));
}

void Explorer::set_metrics(const ExplorerMetrics& m) {
  metrics = m;
  menu_metrics.row_height = m.menu_row_height();
  // Must follow the two assignments above: cached labels have the old font sizes built in, so they
  // are dropped here and built again from the new metrics in prepare_paint.
  apply_look();
}

// Builds nothing itself. It invalidates cached looks and texts, and the next prepare_paint makes
// them again, so several calls within one frame cost a single rebuild.
void Explorer::apply_look() {
  canvas.restyle();
  navigator.restyle();
  navigator.kind_marks.reset();
  toolbar.request_relabel();
  legend.drop_texts();
  issues.restyle();
  inspector.restyle();
  menu_labels.clear();
  header_label.reset();
  status_label.reset();
}

// ---- layout ---------------------------------------------------------------------------

void Explorer::layout(ui_paint::Rect r) {
  rect = r;
  const ExplorerMetrics& m = metrics;
  // The splits nest, so order matters: the navigator takes the first part of the whole rectangle,
  // and the second part becomes the rectangle that the inspector split divides into canvas column
  // and inspector.
  nav_split.rect = r;
  navigator.layout(nav_split.first_rect(), m);
  inspector_split.rect = nav_split.second_rect();
  inspector_split.scale = nav_split.scale;
  const ui_paint::Rect col = inspector_split.first_rect();
  // Measured before the strip is laid out because the band's height depends on the column's width,
  // and both the legend's position and the canvas height below subtract it.
  legend_height = legend.band_height(col.width, m);
  toolbar.place({col.x, col.y, col.width, m.toolbar_height()}, m);
  ui_core::ItemStripMetrics sm;
  sm.header_height = m.strip_height();
  sm.title_font_size = m.text_size();
  sm.title_line_height = m.line_height();
  sm.inset = m.pad();
  sm.icon_size = m.small_size() + 1;
  sm.button_size = std::max(m.control_height(), 18.0f);
  sm.button_gap = 5;
  sm.title_weight = 600;
  issues_strip.layout({col.x, col.y + m.toolbar_height(), col.width, std::max(col.height - m.toolbar_height(), 0.0f)},
                      nav_split.scale, sm);
  strip_content = issues_strip.content_rect();
  const ui_paint::Rect S = strip_content;
  // The legend sits on the bottom edge of the strip's content: with a height of 500 and a band of
  // 30 it starts 470 down, and the canvas keeps those 470. If the content is shorter than the
  // band, the legend starts at its top and the canvas height is 0.
  legend.rect = {S.x, S.y + std::max(S.height - legend_height, 0.0f), S.width, legend_height};
  issues.rect = issues_strip.section_rect();
  // Refit only when the viewport moved by more than half a pixel, and then
  // only under auto-fit or when the content no longer fits.
  const float vw = S.width, vh = std::max(S.height - legend_height, 0.0f);
  // Compares with the size last handed to the canvas, not with the last frame's, so small moves
  // add up: three steps of 0.2 reach 0.6 and pass the threshold.
  const auto [old_w, old_h] = viewport_;
  if (std::fabs(vw - old_w) > 0.5f || std::fabs(vh - old_h) > 0.5f) {
    viewport_ = {vw, vh};
    canvas.set_view_size(vw, vh);
    const ViewTransform v = canvas.view();
    const CanvasPoint c = canvas.content_size();
    // Content size is unscaled, so it is multiplied by the view's scale first: 1000 wide at scale
    // 0.5 needs 500 and fits a viewport of 500. The half pixel absorbs rounding.
    const bool fits = c.x * v.scale <= vw + 0.5f && c.y * v.scale <= vh + 0.5f;
    if (canvas.placed() && (canvas.auto_fit || !fits)) canvas.animate_to_fit();
  }
  inspector.set_rect(inspector_split.second_rect());
}

ui_paint::Rect Explorer::canvas_rect() const {
  // Must subtract the legend exactly as layout does for the size it gives the canvas, or the
  // painted area and the fitted area would differ.
  return {strip_content.x, strip_content.y, strip_content.width, std::max(strip_content.height - legend_height, 0.0f)};
}

std::optional<Explorer::Preview> Explorer::payload_preview() const {
  if (!inspector.subject) return std::nullopt;
  // Other subject kinds give no preview, so the host has text to draw only while a markdown
  // subject is shown.
  const auto* md = std::get_if<InspectorSubject::Markdown>(&inspector.subject->v);
  if (!md) return std::nullopt;
  // The inspector's own bottom pane, below its header.
  return Preview{md->text, inspector.markdown_area(metrics)};
}

float Explorer::preview_cover_alpha(float colour_alpha) const {
  const float f = std::clamp(inspector.fade, 0.0f, 1.0f);
  // Worked through with a colour alpha of 1: fade 0 gives 1, fade 0.25 gives 0.84375, fade 0.5
  // gives 0.5 and fade 1 gives 0.
  return std::max((1 - f * f * (3 - 2 * f)) * colour_alpha, 0.0f);
}

// ---- listing --------------------------------------------------------------------------

void Explorer::set_listing(ListingState state) {
  // The label is a cache of status_text, so it goes whenever the text may change; prepare_paint
  // builds a new one. In the loaded state there is no text, hence no label.
  status_label.reset();
  switch (state.kind) {
    case ListingState::Kind::Loading:
      status_text = std::string(kLoadingText);
      break;
    case ListingState::Kind::Failed:
      status_text = "Couldn't load the graph.\n\n" + state.message;
      break;
    case ListingState::Kind::Loaded:
      status_text.reset();
      break;
  }
  // Moved last because the failed case above still reads the message.
  listing = std::move(state);
}

bool Explorer::set_missing_line(std::string text) {
  // An unchanged line keeps its label, so a host may send the same text repeatedly without causing
  // a rebuild.
  if (text == missing_text) return false;
  missing_text = std::move(text);
  missing_label.reset();
  return true;
}

bool Explorer::is_node(std::string_view id) const { return node_of(id) != nullptr; }

const explorer_core::AssetNode* Explorer::node_of(std::string_view id) const {
  const auto index = graph.node_index(id);
  // Null covers both an unknown id and an index that does not resolve. The pointer belongs to the
  // current graph, which adopt replaces, so callers look it up afresh instead of storing it.
  return index ? graph.resolve(*index) : nullptr;
}

bool Explorer::adopt(explorer_core::Prepared prepared) {
  // Checked before anything is touched, so a refused value leaves the shown graph, rows, focus and
  // listing as they were.
  if (prepared.fingerprint != fingerprint) {
    std::fprintf(stderr, "%s\n", std::string(kAdoptRefused).c_str());
    return false;
  }
  canvas.clear_pointer();
  graph = std::move(prepared.graph);
  set_listing(ListingState::loaded());
  explorer_core::IssueReport old_report = issues.set_report(std::move(prepared.report));
  // These copies are taken before adopt_entries replaces the pointers; without them the last
  // reference could go inside that call, freeing the old rows on the frame thread.
  std::shared_ptr<const std::vector<NavRow>> old_rows = navigator.entries;
  std::shared_ptr<const std::vector<std::string>> old_folders = navigator.extra_folders;
  navigator.adopt_entries(std::move(prepared.rows), config.skeleton);
  if (retire_pool_) {
    // The old report and rows die on the retire thread (the rows there only
    // when no job still holds them), not in this frame.
    ui_shell::retire_value(*retire_pool_, std::move(old_report));
    ui_shell::retire_value(*retire_pool_, std::move(old_rows));
    ui_shell::retire_value(*retire_pool_, std::move(old_folders));
  }

  if (graph.nodes.empty()) {
    // Nothing to show is a listing of its own: an empty canvas, not a
    // loading state that would never end.
    focused.reset();
    selection.reset();
    canvas.selected.reset();
    canvas.set_content(std::make_shared<const CardContent>());
    toolbar.clear_texts();
    inspector.set_connections({});
    return true;
  }
  std::optional<std::string> focus_id;
  // The user's focus survives a new graph if its node still exists; otherwise the prepared
  // suggestion is used. With neither, the explorer goes back to the loading text set aside a few
  // lines above.
  if (focused && is_node(*focused)) {
    focus_id = focused;
  } else if (prepared.focus && is_node(*prepared.focus)) {
    focus_id = prepared.focus;
  } else {
    focused.reset();
    selection.reset();
    set_listing(ListingState::loading());
    return true;
  }
  // A selection whose node is gone is dropped first, so that show_node, told to keep the
  // selection, falls back to the focused node. A surviving selection may differ from the focus and
  // stays.
  if (selection && !is_node(*selection)) selection.reset();
  show_node(*focus_id, true);
  return true;
}

// ---- focus ----------------------------------------------------------------------------

void Explorer::focus(std::string_view id) {
  if (!is_node(id)) {
    std::fprintf(stderr, "explorer: focus(%s) ignored \u2014 no such node in the current model\n",
                 base::log_safe(id, 200).c_str());
    return;
  }
  // Works like a browser's history: with back [A] and focus B, focusing C gives back [A, B] and an
  // empty forward list. Focusing the current node again adds no entry but still selects it and
  // refreshes.
  if (focused && *focused != id) {
    back.push_back(*focused);
    forward.clear();
  }
  show_node(id, false);
}

void Explorer::show_node(std::string_view id, bool keep_selection) {
  focused = std::string(id);
  if (!(keep_selection && selection)) selection = std::string(id);
  // A version chosen for the earlier record must not carry over; refresh_selection then requests
  // the latest one.
  shown_version.reset();
  // Focus and selection must be set by now, since the relayout reads both.
  relayout_canvas();
  navigator.reveal(selection ? *selection : *focused);
  refresh_selection();
}

void Explorer::history_back() {
  while (!back.empty()) {
    std::string id = std::move(back.back());
    back.pop_back();
    // Adoption does not prune the history, so ids missing from the current graph are discarded
    // here. With back [A, B] and B gone, one step lands on A; if none is left, the focus stays
    // put.
    if (!is_node(id)) continue;
    if (focused) forward.push_back(*focused);
    show_node(id, false);
    return;
  }
}

void Explorer::history_forward() {
  while (!forward.empty()) {
    std::string id = std::move(forward.back());
    forward.pop_back();
    if (!is_node(id)) continue;
    // Mirrors history_back: the node being left goes onto the other list, so a step back and a
    // step forward return to the same place.
    if (focused) back.push_back(*focused);
    show_node(id, false);
    return;
  }
}

void Explorer::relayout_canvas() {
  if (!focused || graph.nodes.empty()) return;
  const auto index = graph.node_index(*focused);
  if (!index || !graph.resolve(*index)) return;
  const explorer_core::Neighbourhood hood = graph.neighbourhood(*index, config.edge_kinds, spine_only);
  CardContent content;
  // Each card by its node's index: links find their ends in constant time,
  // not by a search of the cards per end.
  std::unordered_map<std::uint32_t, std::size_t> card_at;
  card_at.reserve(hood.nodes.size());
  for (const std::uint32_t n : hood.nodes) {
    const explorer_core::AssetNode* node = graph.resolve(n);
    // Skipped nodes make card positions differ from positions in hood.nodes: for nodes 7, 9, 12
    // with 9 unresolved, 7 maps to card 0 and 12 to card 1. The map therefore records the card
    // count at insertion.
    if (!node) continue;
    card_at.emplace(n, content.cards.size());
    content.cards.push_back(CanvasCard{node->id, node->title, node->summary, node->kind});
  }
  const auto card_of = [&](std::uint32_t end) -> std::optional<std::size_t> {
    const auto it = card_at.find(end);
    if (it == card_at.end()) return std::nullopt;
    return it->second;
  };
  for (const std::size_t li : hood.links) {
    if (li >= graph.edges.size()) continue;
    const auto& e = graph.edges[li];
    const auto a = card_of(e.from), b = card_of(e.to);
    // CanvasLink refers to cards by position, so a link with an end that has no card cannot be
    // expressed and is left out.
    if (!a || !b) continue;
    // A kind outside the configured table is drawn as a plain line; the bounds check must stay
    // ahead of the lookup.
    const bool dashed = e.kind.value < config.edge_kinds.size() && config.edge_kinds[e.kind.value].dashed;
    content.links.push_back(CanvasLink{*a, *b, dashed});
  }
  canvas.set_content(std::make_shared<const CardContent>(std::move(content)));
  canvas.selected = selection;
}

bool Explorer::editable(const explorer_core::AssetNode& node) const {
  // Either flag alone is not enough: a kind marked read-only overrides an editable node.
  return node.editable && config.kind(node.kind).editable;
}

void Explorer::refresh_selection() {
  if (!selection) {
    toolbar.clear_texts();
    return;
  }
  const explorer_core::AssetNode* node = node_of(*selection);
  if (!node) return;
  const explorer_core::KindSpec kind = config.kind(node->kind);
  std::string caption = kind.display;
  // A missing or empty owner leaves the kind's name alone, without a dangling separator.
  if (node->owner && !node->owner->empty()) caption = fmt::format("{} \u00b7 {}", kind.display, *node->owner);
  toolbar.set_texts(node->title, std::move(caption), node->summary);
  const auto index = graph.node_index(*selection);
  // The index can be dereferenced because node_of above succeeded through the same lookup.
  inspector.set_connections(connection_groups(graph, *index, config.edge_kinds));
  inspector.mode = editable(*node) ? ActionMode::Edit : ActionMode::None;
  canvas.selected = selection;
  request_record(*selection, std::nullopt);
}

std::uint64_t Explorer::text_layouts() const {
  const auto& b = inspector.builds;
  return label_builds + toolbar.relabels + legend.builds + issues.labels_made() + b.sections + b.chip + b.body +
         b.fields + navigator.placeholder_builds;
}

// ---- frame ----------------------------------------------------------------------------

bool Explorer::tick(float dt) {
  // The results are joined with |= rather than a short-circuiting ||, so every part advances on
  // each tick even when an earlier one already wants another frame. A running navigator rebuild
  // also asks for frames, so its result gets picked up.
  bool more = canvas.tick(dt);
  more |= navigator.tree.tick(dt);
  more |= navigator.rebuild_running();
  more |= nav_split.tick(dt);
  more |= inspector_split.tick(dt);
  more |= issues_strip.tick(dt);
  more |= inspector.tick(dt);
  return more;
}

void Explorer::prepare_paint(ui_core::FontSystem& fonts, const ui_paint::Palette& palette) {
  const ExplorerMetrics& m = metrics;
  // Layout option 1 lights caret-right and 0 lights caret-down, the same numbers the buttons
  // answer as codes.
  toolbar.buttons[CanvasToolbar::kCaretRight].active = canvas.layout_option() == 1;
  toolbar.buttons[CanvasToolbar::kCaretDown].active = canvas.layout_option() == 0;
  // Derived anew each frame, so code that changes the history need not update the buttons.
  toolbar.buttons[CanvasToolbar::kBack].enabled = back.empty() ? 0 : 1;
  toolbar.buttons[CanvasToolbar::kForward].enabled = forward.empty() ? 0 : 1;

  // The navigator's grid in the accent variant of its style.
  const table::TableStyle style = table_ui::palette_grid_accent(
      table_ui::palette_grid_style(palette, palette.sunken, palette.sunken), palette, palette.sunken, palette.sunken);
  const bool dark = ui_paint::is_dark(palette.panel);
  navigator.sync_kinds(m, config, dark, palette.error, ui_paint::Rgba::from_linear(palette.warning_edge));
  navigator.spine_box.toggled = spine_only;
  navigator.prepare(fonts, style, nav_split.scale, m);
  canvas.update(fonts, m);
  // Consumed once: left set, it would reset the status label on each frame and force a rebuild.
  // The check stands before the status label is built so that the failure text appears in this
  // same frame.
  if (canvas.layout_failed) {
    canvas.layout_failed = false;
    set_listing(ListingState::failed(std::string(kLayoutFailed)));
  }
  toolbar.relabel(fonts, m);
  legend.prepare(fonts, m.small_size(), m.small_line_height(), config.kinds);
  issues.rebuild(fonts, m);
  inspector.layout(fonts, m, syntax_colours(palette));
  if (!status_label && status_text) {
    status_label = ui_core::Label::make(*status_text, m.text_size(), m.line_height(), fonts);
    ++label_builds;
  }
  if (!missing_label && !missing_text.empty()) {
    missing_label = ui_core::Label::make(missing_text, m.small_size(), m.small_line_height(), fonts);
    ++label_builds;
  }
  if (missing_label) {
    // The width limit is renewed each frame because the strip's content may have been resized
    // since the label was built; the floor of 10 keeps it positive in a very narrow column.
    missing_label->max_width = std::max(strip_content.width - 2 * m.pad(), 10.0f);
    missing_label->layout(fonts);
  }
  if (!header_label) {
    header_label = ui_core::Label::make(config.spine_label, m.small_size(), m.small_line_height(), fonts);
    ++label_builds;
  }
  if (status_label) {
    status_label->max_width = std::max(strip_content.width - 2 * m.pad(), 10.0f);
    status_label->layout(fonts);
  }
  header_label->max_width = std::max(navigator.rect.width - m.control_height() - 3 * m.pad(), 10.0f);
  header_label->layout(fonts);
  // The shown width is known only after the header label's layout, so the navigator is laid out a
  // second time with it, within its unchanged rectangle.
  navigator.label_width = header_label->shown_width_px(fonts);
  navigator.layout(navigator.rect, m);
  // A count mismatch triggers the build. apply_look empties the list, so an open menu with items
  // also gets new labels after a change of look.
  if (menu.open && menu.items.size() != menu_labels.size()) {
    menu_labels.clear();
    float widest = 0;
    for (const auto& item : menu.items) {
      menu_labels.push_back(ui_core::Label::make(item.label, m.text_size(), m.line_height(), fonts));
      ++label_builds;
      menu_labels.back().layout(fonts);
      widest = std::max(widest, menu_labels.back().width(fonts));
    }
    // Fits the menu to its widest label within limits: a label of 100 gives 124 and is raised to
    // 140, 200 gives 224, and 400 is cut to 320.
    menu_metrics.content_width = std::clamp(24 + widest, 140.0f, 320.0f);
    menu_metrics.row_height = m.menu_row_height();
  }
}

}  // namespace explorer

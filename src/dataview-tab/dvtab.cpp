/*
 * Connects the dashboard host to one data view pane: painting, pointer, wheel and key calls become
 * pane calls, and what the pane answers becomes adapter changes and background requests. The pane
 * is laid out at its own origin, so painting passes the tab's offset along and the input methods
 * subtract it. A press leaves its position and modifiers in the tab, and the release that follows
 * reads them: sorts and menu commands reach the adapter there, with the build, expansion and
 * column fit requests after them. Presses, keys and ticks put the process clock into the pane
 * before it acts.
 */
#include "dataview-tab/dvtab.hpp"

#include <algorithm>
#include <any>
#include <atomic>
#include <cmath>
#include <cstdio>

#include <date/tz.h>

#include "base/debug.hpp"
#include "base/num.hpp"
#include "dataview-config/kit.hpp"
#include "dashboard-scene/clock.hpp"
#include "fmt/format.h"
#include "perf/perf.hpp"
#include "table/columns.hpp"
#include "table/style.hpp"

// Sections: construction; clock and identity texts; preparation and
// painting; tab operations; input.

namespace dataview_tab {

using dataview_pane::FocusRegion;
using dataview_pane::GridKind;
using dataview_pane::PaneCommand;

// ------------------------------------------------------------- construction

std::string next_tab_label(std::string_view instance_id) {
  // One counter serves all instance ids: tabs made for "a" and then "b" are labelled "a@1" and
  // "b@2". Relaxed order is enough, since the number only has to be unique and publishes no other
  // memory.
  static std::atomic<std::uint64_t> made{0};
  return fmt::format("{}@{}", instance_id, made.fetch_add(1, std::memory_order_relaxed) + 1);
}

DvTab* as_dvtab(const std::any& component) {
  // The pointer form of any_cast answers null on a mismatch instead of throwing. The match is
  // exact: the component must hold a `DvTab*`, which is what `as_any` stores.
  if (DvTab* const* tab = std::any_cast<DvTab*>(&component)) return *tab;
  return nullptr;
}

DvTab* as_dvtab(ui_core::TabContent& content) { return as_dvtab(content.as_any()); }

// Members are initialised in the order the class declares them, not in the order written here. The
// adapter therefore reads `ids.instance_id` before `instance_id` takes it by move, and `label` can
// copy the finished adapter's key; moving these declarations would break that. The font system is
// kept by pointer and must outlive the tab.
DvTab::DvTab(TabIds ids, text_engine::FontSystem& fonts)
    : pane(DataViewPane::make(fonts)),
      adapter(next_tab_label(ids.instance_id)),
      type_id(std::move(ids.type_id)),
      instance_id(std::move(ids.instance_id)),
      label(adapter.view_key),
      fonts_(&fonts) {
  // A tab carries out only these; the menu disables the rest. A tab is
  // configured through its host's strip (the ⋯ menu's "Configure…"), so
  // the pane's own menu entry is drawn disabled; the header's ⋮ still
  // reaches the tab, which says where the route is.
  using K = dataview_pane::PaneCommand::Kind;
  // One bit for each command kind: a kind of value 3 sets bit 3, which is 8.
  pane.routed_commands = (1u << unsigned(K::ShowChanges)) | (1u << unsigned(K::Configure)) |
                         (1u << unsigned(K::Refresh)) | (1u << unsigned(K::FitColumns));
  pane.menu_configure = false;
}

std::unique_ptr<DvTab> DvTab::with_spec(TabIds ids, text_engine::FontSystem& fonts, DataViewSpec spec) {
  // The constructor is private, so make_unique cannot reach it. The source is set before the build
  // request, which would otherwise go out for a tab without one.
  std::unique_ptr<DvTab> tab(new DvTab(std::move(ids), fonts));
  tab->adapter.set_spec(std::move(spec));
  tab->request_build();
  return tab;
}

std::unique_ptr<DvTab> DvTab::following(TabIds ids, text_engine::FontSystem& fonts, wire::FeedAddress feed,
                                        dataview::Presentation presentation) {
  std::unique_ptr<DvTab> tab(new DvTab(std::move(ids), fonts));
  tab->adapter.follow_feed(std::move(feed), std::move(presentation));
  tab->request_build();
  return tab;
}

void DvTab::log(std::string_view line) const {
  std::string text(line);
  // The newline joins the text first so that the line goes out in a single write.
  text += '\n';
  std::fputs(text.c_str(), stderr);
}

// ------------------------------------------------ clock and identity texts

void DvTab::stamp_clock() {
  const double ms = dashboard_scene::process_clock_ms();
  // A plain cast of a double outside the integer's range is undefined, hence the saturating one.
  pane.now_ms = base::saturating_cast<std::uint64_t>(ms);
  pane.clock_injected = true;
}

std::string clock_text(std::int64_t ms) {
  constexpr std::int64_t kMin = -377705023201000;
  constexpr std::int64_t kMax = 253402207200000;
  if (ms < kMin || ms > kMax) return {};
  // Rounding goes down, not toward zero: -1 ms becomes second -1, which is 23:59:59 in UTC, where
  // truncation would give 00:00:00. Whole seconds also keep a fraction out of the %S field.
  const auto at = std::chrono::floor<std::chrono::seconds>(
      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
  try {
    const date::time_zone* zone = date::current_zone();
    return date::format("%H:%M:%S", date::make_zoned(zone, at));
  } catch (const std::exception&) {  // no readable system zone: UTC
    return date::format("%H:%M:%S", at);
  }
}

std::array<std::optional<std::string>, 4> DvTab::identity_texts() const {
  // The slots are, in order, the feed's name, its `publishes` text, the time of its last run and a
  // sentence about its state. A slot without a value stays unset, and a tab without a feed status
  // leaves all four unset.
  std::array<std::optional<std::string>, 4> out;
  const auto& fs = adapter.status.feed_status;
  if (!fs) return out;
  // A feed that the catalogue does not list loses only its first two texts; the run time and the
  // state sentence come from the status itself.
  if (const dataview::FeedListing* f = feed_catalogue->find(fs->address.channel, fs->address.topic)) {
    out[0] = f->name.value_or(f->topic);
    out[1] = f->publishes;
  }
  if (fs->last_run_ms) out[2] = clock_text(base::saturating_cast<std::int64_t>(double(*fs->last_run_ms)));
  const std::string detail = fs->detail.value_or(std::string());
  // Only kinds 2 and 3 have a sentence; for other kinds the last slot stays unset.
  if (fs->kind == 2) {
    out[3] = "The feed could not be followed: " + detail;
  } else if (fs->kind == 3) {
    if (detail == "cancelled") {
      out[3] = "This feed has ended \xe2\x80\x94 its schedule was cancelled.";
    } else if (detail == "access") {
      out[3] = "This feed has ended for you \xe2\x80\x94 you no longer have access to its channel.";
    } else {
      out[3] = "This feed has ended \xe2\x80\x94 its last run failed: " + detail;
    }
  }
  return out;
}

// ------------------------------------------------- preparation and painting

void DvTab::prepare_frame(text_engine::FontSystem& fonts, const table::TableStyle& style) {
  pane.bounds = {0, 0, bounds.width, bounds.height};
  // The preset is taken again after `apply_look` or when the shared theme differs from the one
  // last used. A new density in the look cell does not by itself pass this test.
  if (!look_applied || look->theme != look_theme) {
    look_applied = true;
    look_theme = look->theme;
    // The density is an index into three presets; a larger value counts as 2.
    const std::uint8_t d = std::min<std::uint8_t>(look->density, 2);
    pane.apply_look_if_changed(pane_metrics::DataViewPaneMetrics::preset(d));
    const auto grid = pane_metrics::DataViewPaneMetrics::grid_text(d);
    // Both grids are updated, not just the shown one, so that switching between them needs no
    // further step. A second metric of 16 gives rows 24 high.
    for (table::Table* t : {&pane.tree_grid, &pane.pivot_grid}) {
      t->text_metrics = text_engine::Metrics{grid[0], grid[1]};
      t->row_height = grid[1] + 8;
    }
  }
  pane.set_identity(identity_texts());
  pane.prepare(fonts, style, scale);
}

void DvTab::paint(ui_core::PaintContext& ctx, ui_core::Rect clip) {
  (void)clip;
  table::TableStyle style = dataview_config::panel_grid_style(ctx.palette);
  // The grid's accent for this theme: the palette's, or its alternative
  // where the accent is no lighter than the background.
  const ui_paint::Linear accent = DataViewPane::accent_for(ctx.palette);
  style.accent = table::colour::from_linear({accent[0], accent[1], accent[2], accent[3]});
  {
    auto span = perf::span("dvtab.prepare");
    prepare_frame(ctx.fonts, style);
  }
  pane.paint(ctx.painter, ctx.fonts, ctx.palette, bounds.x, bounds.y);
}

void DvTab::paint_overlay(ui_core::PaintContext& ctx, ui_core::Rect) {
  // Nothing is prepared here: the overlay draws on what the last `paint` prepared.
  pane.paint_overlay(ctx.painter, ctx.fonts, ctx.palette, bounds.x, bounds.y);
}

// ---------------------------------------------------------- tab operations

void DvTab::set_bounds(ui_core::Rect rect) { bounds = rect; }
void DvTab::set_scale(float s) { scale = s; }

void DvTab::set_hidden(bool h) {
  if (h == hidden) return;
  hidden = h;
  pane.reduced_motion = h;
  pane.state_dirty = true;
  if (pane.chart) pane.chart->set_visible(!h);
}

void DvTab::set_clip(std::optional<ui_core::Rect> clip) {
  if (clip) {
    // The host's clip is moved into the pane's coordinates with the bounds of this moment: a clip
    // at x 130 in a tab at x 100 becomes 30. The bounds must therefore be set first.
    pane.bounds_override = ui_core::Rect{clip->x - bounds.x, clip->y - bounds.y, clip->width, clip->height};
  } else {
    pane.bounds_override.reset();
  }
}

bool DvTab::has_popup() { return pane.menu.open; }
bool DvTab::dismiss_popups() { return pane.close_popups(); }

bool DvTab::wheel(float x, float y, float delta, bool zoom) {
  (void)x;
  (void)y;
  if (zoom) {
    const float before = pane.zoom;
    pane.zoom_by(delta);
    // A zoom step that leaves the value where it was answers false.
    return pane.zoom != before;
  }
  const table::Table& grid = pane.grid_kind == GridKind::Pivot ? pane.pivot_grid : pane.tree_grid;
  // The sign turns and a step is three rows: delta 1 with rows 24 high scrolls by -72.
  return pane.scroll_y(delta * -3.0f * grid.row_height, false);
}

bool DvTab::pointer_down(float x, float y) {
  // Cleared so that the release after a plain press does not sort with the modifiers of an earlier
  // one.
  modifiers = 0;
  stamp_clock();
  last_pointer = {x, y};
  pane.pointer_down(x - bounds.x, y - bounds.y, false);
  return true;
}

bool DvTab::pointer_down_mods(float x, float y, std::uint32_t mods) {
  stamp_clock();
  // Kept for `pointer_up`, which gets no modifiers of its own; bit 0 goes to the pane now and to
  // the header sort on release.
  modifiers = mods;
  last_pointer = {x, y};
  pane.pointer_down(x - bounds.x, y - bounds.y, (mods & 1) != 0);
  return true;
}

void DvTab::pointer_up(float, float) {
  // The release is resolved at the last recorded position; the coordinates passed in are not used.
  const auto out = pane.pointer_up(last_pointer.first - bounds.x, last_pointer.second - bounds.y);
  if (out.grid && !out.grid->sort_column.empty()) {
    std::optional<std::string> field;
    // The pane names the sorted column by its label. The field id is looked up in the current data
    // and stays empty while there are none.
    if (adapter.data) field = table::build::field_id_for_label(adapter.data->second, out.grid->sort_column);
    adapter.header_sort(out.grid->sort_column, field, (modifiers & 1) != 0);
    request_build();
  }
  if (out.command) {
    const PaneCommand& c = *out.command;
    if (c.kind == PaneCommand::Kind::ShowChanges) {
      adapter.set_show_changes(c.on);
    } else if (c.kind == PaneCommand::Kind::Configure) {
      log(fmt::format("[dvtab] '{}': the pane's own Configure\xe2\x80\xa6 door is off in a tab (the strip's \xe2\x8b\xaf is the route)",
                      base::log_safe(instance_id)));
    } else if (c.kind == PaneCommand::Kind::Refresh) {
      adapter.submit();
    } else {
      log(fmt::format("[dvtab] '{}': pane event {} has no dashboard route", base::log_safe(instance_id), c.debug()));
    }
    request_build();
  }
  // Asked after every release, whether or not it gave a sort or a command.
  request_reprojection();
  request_fit();
}

bool DvTab::pointer_move(float x, float y) {
  last_pointer = {x, y};
  // Both coordinates at -10000 or below mean that the pointer has left. The position is already
  // recorded by then, so a release that follows is resolved far outside the pane.
  if (x <= -10000 && y <= -10000) {
    pane.pointer_leave();
    return true;
  }
  stamp_clock();
  return pane.pointer_move(x - bounds.x, y - bounds.y);
}

// Select All reaches a content as the bare "a" key: the chord held with it
// types no text (a plain "a" arrives with its text).
bool is_select_all(const window_loop::KeyEvent& event) {
  return event.named == window_loop::key::kNone && !event.text &&
         (event.character == "a" || event.character == "A");
}

bool DvTab::key(const window_loop::KeyEvent& event) {
  if (!event.pressed) return false;
  stamp_clock();
  bool handled = false;
  using namespace window_loop::key;
  // The pane takes its key actions as numbers. An event without a named key is Select All, typed
  // text or nothing.
  switch (event.named) {
    case kEscape: handled = pane.key_escape(); break;
    case kBackspace: handled = pane.key_action(2); break;
    case kDelete: handled = pane.key_action(3); break;
    case kArrowLeft: handled = pane.key_action(4); break;
    case kArrowRight: handled = pane.key_action(5); break;
    case kHome: handled = pane.key_action(6); break;
    case kEnd: handled = pane.key_action(7); break;
    case kNone:
      if (is_select_all(event)) {
        handled = pane.key_action(10);
      } else if (event.text) {
        handled = pane.text_input(*event.text);
      }
      break;
    default: break;
  }
  // A build is requested only when the handled key moved the filter generation, so keys that leave
  // the filters alone cost none.
  if (handled && pane.filter_generation != recorded_filter_generation()) {
    noted_filter_generation = pane.filter_generation;
    request_build();
  }
  return handled;
}

void DvTab::set_fronted(bool f) {
  if (f == pane.fronted) return;
  pane.fronted = f;
  pane.state_dirty = true;
  // An existing focus is kept; the table gets it only when nothing has it.
  if (f && pane.focus == FocusRegion::None) pane.focus = FocusRegion::Table;
  // A tab sent to the back keeps no hover or press marks.
  if (!f) pane.clear_marks();
}

bool DvTab::wants_frames() { return pane.takes_keys(); }

bool DvTab::double_click(float x, float y) {
  pane.open_context_menu(x - bounds.x, y - bounds.y);
  return true;
}

std::uint8_t DvTab::cursor_at(float x, float y) {
  // The first match wins, so the drawer is asked only where the pane itself claims no cursor.
  if (pane.cursor_at(x - bounds.x, y - bounds.y)) return 0;
  if (pane.drawer_cursor(x - bounds.x, y - bounds.y)) return 1;
  return 2;
}

bool DvTab::tick(float dt) {
  stamp_clock();
  return pane.tick(dt);
}

bool DvTab::needs_paint() { return pane.frames_wanted || pane.dirty; }

bool DvTab::has_pending() {
  // Both queues count, including that of the grid not shown.
  return !pane.tree_grid.fit_queue.empty() || !pane.pivot_grid.fit_queue.empty();
}

// The pane keeps the process clock in seconds (`stamp_clock`).
std::optional<double> DvTab::next_frame_at() {
  const std::optional<double> at = pane.next_frame_at();
  if (!at) return std::nullopt;
  return *at * 1000.0;
}

// Every laid-out text is made again with the new look; the metrics preset
// is taken again at the next preparation.
void DvTab::apply_look(const ui_core::TabMetrics&) {
  // The metrics passed in are not read: `prepare_frame` takes the density from the shared look
  // cell once this flag is down.
  look_applied = false;
  pane.apply_look(*fonts_);
}

std::optional<std::pair<std::string, std::string>> DvTab::ids() { return std::make_pair(type_id, instance_id); }

// `this` has the type `DvTab*` here, which `as_dvtab` needs; a base class pointer would not be
// found. The component does not own the tab.
std::any DvTab::as_any() { return this; }

std::uint64_t DvTab::delivery_count() const {
  // Each of the four mailboxes adds its replaced count, so a further mailbox has to be added here
  // too.
  return deliveries_ + build_mailbox.replaced() + fit_mailbox.replaced() + reprojection_mailbox.replaced() +
         capture_mailbox.replaced();
}

}  // namespace dataview_tab

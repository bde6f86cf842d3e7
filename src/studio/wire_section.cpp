/*
 * Connects a WirePane to the rest of the Studio: input goes into the pane, and the outcomes it
 * reports go out to the wire slot or the Studio outbox. Pointer handlers and handled keys change
 * the pane first, then drain its outcomes, then mark the section dirty. Painting pulls the slot's
 * model and the directory into the pane and remembers both revisions. needs_paint compares them
 * with the current ones, so a change from outside leads to a repaint without any input.
 */
#include "studio/wire_section.hpp"

#include <utility>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio {

namespace {

constexpr std::string_view kLogTarget = "tavrin_client::wiresection";

}  // namespace

bool theme_is_dark(const ui_paint::Theme& theme) {
  const ui_paint::Rgba& bg = theme.at(ui_paint::slot::kWindow);
  // Weighted brightness scaled to 0..1. A grey of 127 gives 0.498 and counts as dark; 128 gives
  // 0.502 and counts as light.
  return (0.299 * bg.r + 0.587 * bg.g + 0.114 * bg.b) / 255.0 < 0.5;
}

std::optional<wire_pane::PaneKey> pane_key(const document_host::EditKey& key) {
  using E = document_host::EditKey::Kind;
  using K = wire_pane::PaneKey::Kind;
  switch (key.kind) {
    case E::Text:
      // Only a lone tab character moves the focus; two tabs in one text event are typed as text.
      if (key.text == "\t") return wire_pane::PaneKey::of(K::Tab);
      return wire_pane::PaneKey::typed(key.text);
    case E::Tab: return wire_pane::PaneKey{K::Tab, {}, key.shift};
    case E::Enter: return wire_pane::PaneKey::of(K::Enter);
    case E::Escape: return wire_pane::PaneKey::of(K::Escape);
    case E::Backspace: return wire_pane::PaneKey::of(K::Backspace);
    case E::Delete: return wire_pane::PaneKey::of(K::Delete);
    case E::Move: {
      static constexpr K kMoves[] = {K::Left, K::Right, K::Up, K::Down, K::Home, K::End};
      // Directions 0 to 5 index the table. A 6 would read past its end, so it yields no key.
      if (key.direction >= std::size(kMoves)) return std::nullopt;
      return wire_pane::PaneKey{kMoves[key.direction], {}, key.shift};
    }
    case E::SelectAll: return wire_pane::PaneKey::of(K::SelectAll);
    case E::Copy: return wire_pane::PaneKey::of(K::Copy);
    case E::Cut: return wire_pane::PaneKey::of(K::Cut);
    case E::CtrlEnter: return std::nullopt;
  }
  return std::nullopt;
}

WireSection::WireSection(ThemeSource theme, std::shared_ptr<wire_slot::WireSlot> slot,
                         std::shared_ptr<StudioOutbox> outbox, std::shared_ptr<hub_slot::DirectoryCell> directory,
                         Fonts& fonts)
    : PaneSection(wire_pane::WirePane::make(fonts), std::move(theme), fonts),
      slot_(std::move(slot)),
      outbox_(std::move(outbox)),
      directory_(std::move(directory)) {
  dirty = true;
}

void WireSection::apply(wire_pane::WireOutcome outcome) {
  if (auto* show = std::get_if<wire_pane::WireOutcome::ShowOnDashboard>(&outcome.v)) {
    base::log::info(kLogTarget,
                    "[wire] show {} \u00b7 {} on a dashboard -- reported to the host (its `wire_picks` queue; the "
                    "one spawn, B5)",
                    base::debug_quote(show->channel), base::debug_quote(show->topic));
    // The strings are moved out here, so the log line above has to come first.
    outbox_->hold()->push_back({StudioRequest::ShowOnDashboard{std::move(show->channel), std::move(show->topic)}});
  } else {
    (void)slot_->apply(outcome);
  }
  dirty = true;
}

void WireSection::route_outcomes() {
  for (wire_pane::WireOutcome& o : pane.take_outcomes()) apply(std::move(o));
}

void WireSection::set_bounds(Rect body, Fonts& fonts) {
  bounds = body;
  pane.layout(body, fonts);
}

void WireSection::pointer_down(double x, double y, Fonts& fonts) {
  (void)pane.pointer_down(float(x), float(y), fonts);
  route_outcomes();
  dirty = true;
}

void WireSection::pointer_up(double x, double y, Fonts& fonts) {
  (void)pane.pointer_up(float(x), float(y), fonts);
  route_outcomes();
  dirty = true;
}

void WireSection::context_click(double x, double y) {
  (void)pane.context_click(float(x), float(y));
  route_outcomes();
  dirty = true;
}

bool WireSection::key(const document_host::EditKey& event, Fonts& fonts) {
  const std::optional<wire_pane::PaneKey> k = pane_key(event);
  // A key without a translation returns before dirty is touched, so it causes no repaint.
  if (!k) return false;
  const bool handled = pane.key(*k, fonts);
  if (handled) {
    ++keys_handled;
    route_outcomes();
    dirty = true;
  }
  return handled;
}

bool WireSection::tick(float dt) {
  // The pane is ticked before the slot is asked, so its animations advance even when the slot
  // alone would keep frames coming.
  const bool animating = pane.tick(dt);
  if (animating) perf::count("wire.pane", 1);
  if (slot_->wants_frame()) {
    perf::count("wire.ask", 1);
    return true;
  }
  return animating;
}

void WireSection::sync(Fonts& fonts) {
  // Held until the function returns, because sync_pane gets a pointer into it. The revision is
  // read under the same hold and so matches the directory that was passed.
  auto d = directory_->hold();
  directory_revision = d->revision;
  painted_revision = slot_->sync_pane(pane, &d->directory, d->revision, fonts);
}

void WireSection::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, float scale, Fonts& fonts) {
  (void)apply_metrics(fonts);
  sync(fonts);
  // Laid out again after the sync, since the rows may have changed since set_bounds.
  pane.layout(bounds, fonts);
  pane.prepare(palette, scale, fonts);
  // Must come before dirty is cleared: apply sets it, and draining afterwards would leave the
  // section asking for another paint.
  route_outcomes();
  // Reads and resets the flag in one step, so one dismissal is noted once.
  if (std::exchange(pane.form_dismissed, false)) slot_->note_form_dismissed();
  dirty = false;
  pane.needs_paint = false;
  pane.frame_dirty = false;
  // With empty bounds nothing is drawn, yet the flags above are already cleared, so a section
  // without area does not keep asking for frames.
  if (bounds.width > 0 && bounds.height > 0) pane.paint(painter, palette, fonts);
}

void WireSection::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette, Fonts& fonts) {
  pane.paint_overlay(painter, palette, fonts);
  pane.paint_lists(painter, palette);
}

void WireSection::apply_look(Fonts& fonts) {
  pane.apply_look(fonts);
  dirty = true;
}

bool WireSection::needs_paint() const {
  if (dirty || pane.needs_paint || pane.frame_dirty) return true;
  if (look_moved()) return true;
  if (slot_->revision() != painted_revision) return true;
  // Comes last, so the directory is held only when no other check has already answered.
  return directory_->hold()->revision != directory_revision;
}

std::optional<std::uint64_t> WireSection::focused_text() const {
  // The filter wins even while a form is open; the form's own focus counts only when the filter
  // has none.
  if (pane.filter_focused) return kWireFocusFilter;
  if (!pane.form.open) return std::nullopt;
  switch (pane.form.focus) {
    case wire_pane::FormFocus::Topic: return kWireFocusTopic;
    case wire_pane::FormFocus::Description: return kWireFocusDescription;
    case wire_pane::FormFocus::Schedule: return kWireFocusSchedule;
    case wire_pane::FormFocus::None: break;
  }
  return std::nullopt;
}

}  // namespace studio

// The Data section: construction, metrics and the dark test, the Open in
// Define reason, the asks' routing, and the section's share of the
// window-body calls.
#include "studio/data_section.hpp"

#include <utility>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "data-slot/slot.hpp"
#include "os/clipboard.hpp"
#include "perf/perf.hpp"

namespace studio {

namespace {

constexpr std::string_view kDataLogTarget = "tavrin_client::datasection";

}  // namespace

agentdata_pane::PaneKey data_key(const document_host::EditKey& key) {
  using E = document_host::EditKey::Kind;
  using K = agentdata_pane::PaneKey::Kind;
  using M = agentdata_pane::PaneKey::Move;
  using agentdata_pane::PaneKey;
  switch (key.kind) {
    case E::Text: return PaneKey::insert(key.text);
    case E::Enter: return PaneKey::of(K::Enter);
    case E::Escape: return PaneKey::of(K::Escape);
    case E::Backspace: return PaneKey::of(K::Backspace);
    case E::Delete: return PaneKey::of(K::Delete);
    case E::Move: {
      static constexpr M kMoves[] = {M::Left, M::Right, M::Up, M::Down, M::Home, M::End};
      return PaneKey::move(kMoves[key.direction < std::size(kMoves) ? key.direction : 0], key.shift);
    }
    case E::SelectAll: return PaneKey::of(K::SelectAll);
    case E::Copy: return PaneKey::of(K::Copy);
    case E::Cut: return PaneKey::of(K::Cut);
    case E::CtrlEnter: return PaneKey::of(K::Run);
    case E::Tab: return PaneKey::of(key.shift ? K::Unindent : K::Indent);  // the section keeps Tab (see `key`)
  }
  return PaneKey::of(K::Escape);
}

DataSection::DataSection(ThemeSource theme, std::shared_ptr<data_slot::DataSlot> slot,
                         std::shared_ptr<StudioOutbox> outbox, Fonts& fonts)
    : PaneSection(agentdata_pane::DataPane::make(fonts), std::move(theme), fonts),
      slot_(std::move(slot)),
      outbox_(std::move(outbox)) {
  (void)sync_define_reason();
  dirty = true;
}

bool DataSection::slot_live() const { return slot_->feed()->is_live(); }

void DataSection::opened() {
  slot_->section_opened();
  dirty = true;
}

bool DataSection::sync_define_reason() {
  const bool changed =
      pane.set_define_reason(slot_live() ? std::nullopt : std::optional<std::string>(kDefineNeedsLive));
  dirty = dirty || changed;
  return changed;
}

void DataSection::apply(agentdata_pane::DataAsk ask) {
  namespace a = agentdata_pane::ask;
  if (auto* define = std::get_if<a::OpenInDefine>(&ask)) {
    if (auto entry = slot_->schema_asset(define->schema)) {
      outbox_->hold()->push_back({StudioRequest::OpenSchemaInDefine{std::move(define->schema), entry->first}});
    } else {
      base::log::warn(kDataLogTarget, "[data] Open in Define on {}: the catalogue no longer lists it",
                      base::debug_quote(define->schema));
    }
  } else if (auto* share = std::get_if<a::ShareSchema>(&ask)) {
    if (auto entry = slot_->schema_asset(share->schema)) {
      base::log::info(kDataLogTarget, "[data] share schema {} (asset {}) -- reported to the host",
                      base::debug_quote(share->schema), base::log_safe(entry->first));
      outbox_->hold()->push_back(
          {StudioRequest::ShareSchema{std::move(share->schema), std::move(entry->first), std::move(entry->second)}});
    } else {
      base::log::warn(kDataLogTarget, "[data] Share\u2026 on {}: the catalogue no longer lists it -- nothing to share",
                      base::debug_quote(share->schema));
    }
  } else if (auto* drop = std::get_if<a::DropSchema>(&ask)) {
    // The application asks for the confirmation before anything is dropped.
    outbox_->hold()->push_back({StudioRequest::DropSchema{std::move(drop->schema)}});
  } else if (auto* entry = std::get_if<a::HostMenuEntry>(&ask)) {
    // This host gives the pane no menu entries of its own: any entry is
    // named by its label when the pane holds one, else by its number.
    std::string verb = std::to_string(entry->entry);
    for (const auto& [id, label] : pane.host_menu) {
      if (id == entry->entry) verb = label;
    }
    base::log::warn(kDataLogTarget, "[data] host menu entry {} chosen, but this host configured no such verb",
                    base::debug_quote(verb));
  } else if (auto* copy = std::get_if<a::CopyText>(&ask)) {
    os::clipboard::set_text(std::move(copy->text));
  } else if (auto* csv = std::get_if<a::ExportCsv>(&ask)) {
    outbox_->hold()->push_back({StudioRequest::ExportCsv{std::move(csv->page)}});
  } else {
    (void)slot_->handle_ask(std::move(ask));
  }
  dirty = true;
}

void DataSection::route_outbox() {
  if (pane.outbox.empty()) return;
  std::vector<agentdata_pane::DataAsk> asks = std::exchange(pane.outbox, {});
  for (agentdata_pane::DataAsk& a : asks) apply(std::move(a));
}

// ---------------------------------------------------------------------------
// The Studio's routing

void DataSection::set_bounds(Rect body, Fonts& fonts) {
  bounds = body;
  ++layouts;
  pane.layout(body, fonts);
  dirty = true;
}

void DataSection::pointer_down(double x, double y, bool shift, Fonts& fonts) {
  if (auto a = pane.pointer_down(x, y, shift, fonts)) apply(std::move(*a));
  route_outbox();
  if (pane.focused_text()) ++focus_id;
  dirty = true;
}

void DataSection::pointer_up(double x, double y, Fonts& fonts) {
  for (agentdata_pane::DataAsk& a : pane.pointer_up(x, y, fonts)) apply(std::move(a));
  route_outbox();
  dirty = true;
}

void DataSection::context_click(double x, double y) {
  pane.context_click(x, y);
  route_outbox();
  dirty = true;
}

bool DataSection::key(const document_host::EditKey& event, Fonts& fonts) {
  if (event.kind == document_host::EditKey::Kind::Tab) return false;  // the pane has no field order
  const bool handled = pane.key(data_key(event), fonts);
  if (handled) {
    ++focus_id;
    route_outbox();
    dirty = true;
  }
  return handled;
}

bool DataSection::tick(float dt) {
  const bool animating = pane.tick(dt);
  if (animating) perf::count("data.pane", 1);
  // Requests queued or awaiting their replies count the section's ask. It
  // keeps ticking only while requests wait to be sent: a reply awaited
  // wakes the loop when it lands, and a store that keeps failing keeps a
  // request awaited for as long as it is retried, which would draw every
  // frame meanwhile.
  bool queued = false, awaited = false;
  {
    auto feed = slot_->feed()->borrow();
    queued = !feed->adapter.outbox().empty();
    awaited = !feed->adapter.pending().empty();
  }
  if (queued || awaited) perf::count("data.ask", 1);
  // The last paint's prepare pass left work for the next frame (an editor's
  // lines still waiting for colour after a long paste): it keeps ticking
  // until the pass finishes it.
  const bool owed = pane.layout_changed;
  return animating || queued || owed;
}

void DataSection::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, float scale, Fonts& fonts) {
  if (std::exchange(look_owed, false)) pane.apply_look(fonts);
  (void)apply_metrics(fonts);
  (void)sync_define_reason();
  {
    auto feed = slot_->feed()->borrow();
    pane.sync(feed->adapter, fonts);
  }
  ++layouts;
  pane.layout(bounds, fonts);
  pane.prepare(fonts, palette, scale);
  route_outbox();
  slot_->retire(std::exchange(pane.retired, {}));
  dirty = false;
  // The frame just drawn is the one the pane's marks asked for. Its prepare
  // pass cleared the layout mark itself and set it again only for work it
  // left to the next frame (an editor's lines still waiting for colour).
  pane.needs_paint = false;
  if (bounds.width > 0 && bounds.height > 0) pane.draw(painter, palette);
}

void DataSection::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const {
  pane.paint_overlay(painter, palette);
}

void DataSection::apply_look(Fonts&) {
  // Taken at the next paint: a section that is not current lays nothing out.
  look_owed = true;
  dirty = true;
}

void DataSection::set_caret_visible(bool visible) {
  if (pane.window_focused == visible) return;
  pane.window_focused = visible;
  pane.dirty = true;
  dirty = true;
}

bool DataSection::needs_paint() const {
  if (dirty || pane.needs_paint || pane.dirty) return true;
  if (look_moved()) return true;
  // The arm changed under the pane (the boot replaced the feed): its
  // reason is owed.
  if (pane.define_reason.has_value() == slot_live()) return true;
  const auto& master = slot_->feed()->adapter.revisions().master;
  return pane.seen_revision != master;
}

std::optional<std::uint64_t> DataSection::focused_text() const {
  if (!pane.focused_text()) return std::nullopt;
  return focus_id;
}

document_host::CursorHint DataSection::cursor_at(double x, double y) const { return pane.cursor_at(x, y); }

}  // namespace studio

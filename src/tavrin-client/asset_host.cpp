// The asset slot's wiring in the application.
#include "tavrin-client/asset_host.hpp"

#include <algorithm>

#include "asset-slot/slot.hpp"
#include "perf/perf.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/editor_host.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client {

namespace {

// Milliseconds since the Unix epoch; 0 for a clock set before 1970.
std::uint64_t asset_wall_ms() {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace

std::shared_ptr<asset_slot::AssetSlot> make_asset_slot(std::shared_ptr<asset_slot::AssetSlot> live) {
  return live ? std::move(live) : asset_slot::AssetSlot::new_mock();
}

bool asset_step(asset_slot::AssetSlot& slot, bool studio_showing, std::uint64_t now_ms) {
  bool moved = false;
  {
    auto span = perf::span("asset.pump");
    moved = slot.pump(now_ms);
  }
  if (moved && studio_showing) perf::count("live.asset.moved", 1);
  return moved;
}

bool asset_step(asset_slot::AssetSlot& slot, bool studio_showing) {
  return asset_step(slot, studio_showing, asset_wall_ms());
}

std::optional<ui_shell::Instant> asset_next_wake(const asset_slot::AssetSlot& slot, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval) {
  return asset_next_wake(slot, now, interval, asset_wall_ms());
}

std::optional<ui_shell::Instant> asset_next_wake(const asset_slot::AssetSlot& slot, ui_shell::Instant now,
                                                 std::chrono::nanoseconds interval, std::uint64_t wall) {
  std::optional<ui_shell::Instant> wake;
  // The mock works a step a frame; the live arm's replies wake the loop, but
  // what it holds unsent waits for the next pump, due now.
  if (slot.is_live() ? slot.has_unsent() : slot.has_work())
    wake = now + (interval.count() > 0 ? interval : std::chrono::microseconds(16667));
  if (const auto due = slot.commit_deadline()) {
    // A time-out is never more than a day away; the clamp keeps the sum in range.
    const std::uint64_t left = *due > wall ? std::min<std::uint64_t>(*due - wall, 86'400'000) : 0;
    const ui_shell::Instant at = now + std::chrono::milliseconds(static_cast<std::int64_t>(left));
    if (!wake || at < *wake) wake = at;
  }
  return wake;
}

bool asset_mock_busy(const asset_slot::AssetSlot& slot) { return !slot.is_live() && slot.has_work(); }

std::optional<std::uint64_t> asset_door_due(const asset_slot::AssetSlot& slot) {
  const auto due = slot.next_due();
  if (!due || *due < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*due);
}

void asset_door_kick(asset_slot::AssetSlot& slot) { slot.schedule_pump(); }

}  // namespace tavrin_client

// ---------------------------------------------------------------------------
// The editor window refused at start: the slot's editing goes off for good,
// and the Define section derives its explorer again without the pencil.

namespace tavrin_client {

bool studio_showing(ui_shell::App& app) {
  if (app.roots.empty()) return false;
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck || root->deck->studio() == 0) return false;
  const document_host::Deck& deck = root->deck->deck();
  return deck.settled_on_slide() && deck.current() == root->deck->studio();
}

void run_asset_step(ui_shell::App& app, asset_slot::AssetSlot& slot) {
  const bool showing = studio_showing(app);
  if (!asset_step(slot, showing, app.clocks.wall_ms())) return;
  if (showing) app.roots[0].push_reason("sweep");
  // Whether or not the Studio shows, the editor window takes its asks.
  sync_editor(app);
}

void start_commit_clock(ui_shell::App& app, asset_slot::AssetSlot& slot) {
  if (!slot.is_live()) return;
  // What this pump takes is handed to the editor by the caller's step (it
  // takes the slot's asks next); a move still sweeps a showing Studio.
  const bool showing = studio_showing(app);
  if (asset_step(slot, showing, app.clocks.wall_ms()) && showing) app.roots[0].push_reason("sweep");
}

void ClientHooks::secondary_refused(ui_shell::App&, const ui_shell::WindowRequest& request) {
  if (request.kind == ui_shell::request_kinds::kEditor && state.assets) state.assets->disable_editing();
}

}  // namespace tavrin_client

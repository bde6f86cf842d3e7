#pragma once
// The Studio's Wire section: the host of the signals and subscriptions pane
// over the wire slot. Input goes to the pane; what the pane asks for goes
// to the wire slot's model (through `WireSlot::apply`) or, for a feed to
// show on a dashboard, onto the studio outbox (kind 7) for the application;
// painting first brings the pane up to date with the model.
//
// Owned by the Studio on the frame thread. The wire slot, the outbox and the
// people directory are shared cells taken for one call at a time. Never: hand
// a show-on-dashboard request to the model, or lay out, tick or paint while
// the Wire section is not the Studio's current section (the Studio sees to
// it).
#include <cstdint>
#include <memory>
#include <optional>

#include "document-host/deck/hosted_pane.hpp"
#include "hub-slot/hubcore.hpp"
#include "studio/cells.hpp"
#include "studio/pane_section.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "wire-pane/pane.hpp"

namespace wire_slot {
class WireSlot;
}

namespace studio {

using document_host::Fonts;
using ui_paint::Rect;

// The section's key translation: a typed text, where a text of exactly one
// tab is `Tab`; Enter, Escape, Backspace, Delete; the six moves. Anything
// else is not the pane's.
std::optional<wire_pane::PaneKey> pane_key(const document_host::EditKey& key);

// The focus ids `focused_text` answers: one per text field of the pane, so
// the caret's blink restarts when the focus moves between them.
inline constexpr std::uint64_t kWireFocusFilter = 0x5749'5245'0001;
inline constexpr std::uint64_t kWireFocusTopic = 0x5749'5245'0002;
inline constexpr std::uint64_t kWireFocusDescription = 0x5749'5245'0003;
inline constexpr std::uint64_t kWireFocusSchedule = 0x5749'5245'0004;

class WireSection : public PaneSection<wire_pane::WirePane, wire_pane::PaneMetrics> {
 public:
  WireSection(ThemeSource theme, std::shared_ptr<wire_slot::WireSlot> slot, std::shared_ptr<StudioOutbox> outbox,
              std::shared_ptr<hub_slot::DirectoryCell> directory, Fonts& fonts);

  // One outcome of the pane: show-on-dashboard onto the outbox as kind 7,
  // everything else to the wire slot's model.
  void apply(wire_pane::WireOutcome outcome);

  // ---- the Studio's routing ----
  void set_bounds(Rect body, Fonts& fonts);
  void pointer_down(double x, double y, Fonts& fonts);
  void pointer_up(double x, double y, Fonts& fonts);
  void context_click(double x, double y);
  bool key(const document_host::EditKey& key, Fonts& fonts);
  // Whether another frame is wanted: the pane animates or the model has
  // something to hand to the service.
  bool tick(float dt);
  // Brings the pane up to date with the wire slot (a pending selection, the
  // rows, the choices) without painting.
  void sync(Fonts& fonts);
  // Sync, layout, preparation, outcomes, the form-dismissed flag, paint.
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, float scale, Fonts& fonts);
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette, Fonts& fonts);
  void apply_look(Fonts& fonts);
  bool needs_paint() const;
  std::optional<std::uint64_t> focused_text() const;

  std::uint64_t keys_handled = 0;
  std::uint64_t directory_revision = kNever;
  std::uint64_t painted_revision = kNever;

  const std::shared_ptr<wire_slot::WireSlot>& slot() const { return slot_; }

 private:
  void route_outcomes();

  std::shared_ptr<wire_slot::WireSlot> slot_;
  std::shared_ptr<StudioOutbox> outbox_;
  std::shared_ptr<hub_slot::DirectoryCell> directory_;
};

}  // namespace studio

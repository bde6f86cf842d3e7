#pragma once
// The Studio's Data section: the host of the agent data pane over the data
// slot. Input goes to the pane; each ask the pane answers goes to the data
// slot or, for what only the application can serve (open a schema in
// Define, share it, drop it after a confirmation, export a result page as
// CSV), onto the studio outbox as kinds 3 to 6; a copy goes to the system
// clipboard. While the data slot runs its mock arm the pane's "Open in
// Define" is disabled with the reason `kDefineNeedsLive` (the mock's schemas
// have no node in the Define section); on the live arm it is enabled.
//
// Owned by the Studio on the frame thread. The data feed and the outbox
// are shared cells held for one call at a time. Never: lay out, tick or
// paint while the Data section is not the Studio's current section (the
// Studio sees to it), drop a result snapshot on the frame thread (retired
// snapshots go to the slot), or write another user's schema name or asset id
// into a log line unescaped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "agentdata-pane/pane.hpp"
#include "document-host/deck/hosted_pane.hpp"
#include "studio/cells.hpp"
#include "studio/pane_section.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace data_slot {
class DataSlot;
}

namespace studio {

using document_host::Fonts;
using ui_paint::Rect;

inline constexpr std::string_view kDefineNeedsLive =
    "Open in Define needs the live catalogue (the mock's schemas have no Define node)";


// The section's key translation: typed text → Insert, Enter, Escape,
// Backspace, Delete, the six moves (Shift extends), Ctrl+A/C/X, Ctrl+Enter
// → Run.
agentdata_pane::PaneKey data_key(const document_host::EditKey& key);

class DataSection : public PaneSection<agentdata_pane::DataPane, pane_metrics::DataPaneMetrics> {
 public:
  // The pane with the preset of the M size (until the Studio installs its
  // look) and the Open in Define reason of the slot's arm.
  DataSection(ThemeSource theme, std::shared_ptr<data_slot::DataSlot> slot, std::shared_ptr<StudioOutbox> outbox,
              Fonts& fonts);

  // One ask of the pane: kinds 14 to 19 are the section's, every other goes
  // to the data slot.
  void apply(agentdata_pane::DataAsk ask);
  // The Studio made the section current: a catalogue the data store has
  // not given yet is asked for now.
  void opened();
  // The Open in Define reason for the slot's current arm; true when it
  // changed (the pane then asks for its repaint).
  bool sync_define_reason();

  // ---- the Studio's routing ----
  void set_bounds(Rect body, Fonts& fonts);
  // `shift`: Shift held (the editor and the relation filter extend their
  // selection to the point).
  void pointer_down(double x, double y, bool shift, Fonts& fonts);
  void pointer_up(double x, double y, Fonts& fonts);
  void context_click(double x, double y);
  bool key(const document_host::EditKey& key, Fonts& fonts);
  bool tick(float dt);
  // Restyle, the reason, sync with the slot's model, layout, preparation,
  // the asks and retired snapshots, draw.
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, float scale, Fonts& fonts);
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  // The font choice changed: the pane takes it at the section's next paint.
  void apply_look(Fonts& fonts);
  void set_caret_visible(bool visible);
  bool needs_paint() const;
  std::optional<std::uint64_t> focused_text() const;
  document_host::CursorHint cursor_at(double x, double y) const;

  bool look_owed = false;
  std::uint64_t layouts = 0;
  // What `focused_text` answers while a field of the pane has the keys: a
  // press that leaves a field focused and every key the pane takes move it
  // on, so the deck restarts the caret's blink at each.
  std::uint64_t focus_id = 1;

  const std::shared_ptr<data_slot::DataSlot>& slot() const { return slot_; }

 private:
  void route_outbox();
  bool slot_live() const;

  std::shared_ptr<data_slot::DataSlot> slot_;
  std::shared_ptr<StudioOutbox> outbox_;
};

}  // namespace studio

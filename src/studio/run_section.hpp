#pragma once
// The Studio's Run section: the host of the agent monitor pane over the
// agent feed. Input goes to the pane; each action the pane answers goes to
// the feed's model (select, pause, resume, restart, delete, refresh memory,
// remove a notice) or, for what only the application can serve (review with
// AI, the row menu's "Share…"), onto the studio outbox as kinds 0 and 1.
// Painting first restyles the pane when the look moved and copies what
// moved in the feed's model.
//
// Owned by the Studio on the frame thread. The feed and the outbox are
// shared cells held for one call at a time: a section never holds one while
// it calls into the other. Never: lay out, tick or paint while the Run
// section is not the Studio's current section (the Studio sees to it), or
// write another user's agent name or id into a log line unescaped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "agent-pane/pane.hpp"
#include "document-host/deck/hosted_pane.hpp"
#include "studio/cells.hpp"
#include "studio/pane_section.hpp"
#include "ui-paint/paint.hpp"
#include "ui-shell/worker.hpp"

namespace agent_slot {
class AgentFeed;
}

namespace studio {

using document_host::Fonts;
using ui_paint::Rect;

// The row menu's extra action the Run section serves itself.
inline constexpr std::string_view kShareVerb = "share";
inline constexpr std::string_view kShareLabel = "Share\u2026";

// The section's key translation: typed text, Enter, Escape and Backspace;
// everything else is not the pane's.
std::optional<agent_pane::AgentKey> agent_key(const document_host::EditKey& key);

class RunSection : public PaneSection<agent_pane::AgentPane, pane_metrics::AgentPaneMetrics> {
 public:
  // The pane with its header buttons, the preset of the M size (until the
  // Studio installs its look), the "share" row action, and, with a pool,
  // its text preparation on a lane "run-text-{n}" of its own.
  RunSection(ThemeSource theme, std::shared_ptr<agent_slot::AgentFeed> feed, std::shared_ptr<StudioOutbox> outbox,
             const std::optional<ui_shell::WorkerPool>& pool, Fonts& fonts);

  // One action of the pane, to the feed or onto the outbox.
  void apply(agent_pane::AgentAction action);

  // ---- the Studio's routing ----
  void set_bounds(Rect body, Fonts& fonts);
  // The section became current (true) or stopped being current: the feed's
  // mock steps run only while it is shown.
  void set_shown(bool shown);
  void pointer_down(double x, double y, Fonts& fonts);
  void pointer_up(double x, double y, Fonts& fonts);
  void context_click(double x, double y);
  bool key(const document_host::EditKey& key, Fonts& fonts);
  bool tick(float dt);
  // Restyle, sync with the feed, layout, preparation, the panels and the
  // chart.
  void paint(ui_paint::Paint& painter, float scale, Fonts& fonts);
  void paint_overlay(ui_paint::Paint& painter);
  // The font choice changed: the pane takes it at the section's next paint.
  void apply_look(Fonts& fonts);
  bool needs_paint() const;
  document_host::CursorHint cursor_at(double x, double y) const;

  bool look_owed = false;
  // The feed's model revision the pane last copied.
  std::uint64_t synced_revision = ~std::uint64_t{0};
  // The pane's text lane, when a pool was given.
  std::optional<std::string> text_lane;
  // How many times the pane was laid out, for the idle-frame checks.
  std::uint64_t layouts = 0;

  const std::shared_ptr<agent_slot::AgentFeed>& feed() const { return feed_; }

 private:
  agent_pane::AgentLook look() const;

  std::shared_ptr<agent_slot::AgentFeed> feed_;
  std::shared_ptr<StudioOutbox> outbox_;
};

}  // namespace studio

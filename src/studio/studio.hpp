#pragma once
// The Studio: the window body of the deck's Studio slide. A header titled
// "Studio" with a tab strip of four sections, Define, Wire, Run and Data;
// every window-body call the deck makes goes to the tab strip when it
// concerns the strip and otherwise to the current section only. The Studio
// also drains its inbox of open-in requests (Open in Studio › Wire, the
// seeded New Subscription form, Open in Define), restyles its sections when
// the look changes and keeps its shared look cell in step with the
// application's look.
//
// The Wire section hosts the signals and subscriptions pane, the Run
// section the agent monitor over the agent feed and the Data section the
// agent data pane over the data slot; a Studio built without the feed or the
// slot shows the body's empty ground in that section. The Define section
// hosts the asset explorer over the asset slot (its preparations run on the
// Studio's worker pool, `DefineSection`).
//
// Built once at boot, owned by the deck until the process ends; frame
// thread only. Never: lay out, tick or paint a section that is not current
// (a section catches up through its version checks when shown again), or
// allocate while nothing changed (`needs_paint` compares flags and versions
// only).
//
//   studio/cells.hpp         the look cell, theme source, outbox and inbox
//   studio/tabs.hpp          the section tabs: geometry and painting
//   studio/define_section.hpp  the Define section
//   studio/job_submitters.hpp  the lanes the Studio's explorer submits on
//   studio/wire_section.hpp  the Wire section
//   studio/run_section.hpp   the Run section
//   studio/data_section.hpp  the Data section
//   studio/row_pick.hpp      the hub row pick
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "document-host/deck/hosted_pane.hpp"
#include "document-host/deck/window_header.hpp"
#include "explorer/markdown_page.hpp"
#include "studio/cells.hpp"
#include "studio/define_section.hpp"
#include "studio/data_section.hpp"
#include "studio/run_section.hpp"
#include "studio/tabs.hpp"
#include "studio/wire_section.hpp"
#include "ui-shell/worker.hpp"

namespace studio {

class Studio final : public document_host::HostedPane {
 public:
  // The Studio over the application's wire slot, its outbox and inbox, the
  // people directory and the look, with Define current; its look cell is
  // installed in every section. The agent feed and the data slot build the
  // Run and Data sections (none: that section stays empty); the pool, when
  // given, takes the sections' off-frame work. The Define section's explorer
  // works over `assets` (a fresh mock slot when none is given); with the
  // pool its preparations, navigator rebuilds and card layouts run there,
  // without one inline. A mock start without a pool shows the catalogue at
  // once; a live start shows "Loading the graph…" until the first world.
  Studio(ThemeSource theme, LookSource look, std::shared_ptr<wire_slot::WireSlot> wire,
         std::shared_ptr<StudioOutbox> outbox, std::shared_ptr<StudioInbox> inbox,
         std::shared_ptr<hub_slot::DirectoryCell> directory, Fonts& fonts,
         std::shared_ptr<agent_slot::AgentFeed> agent = nullptr, std::shared_ptr<data_slot::DataSlot> data = nullptr,
         std::optional<ui_shell::WorkerPool> pool = std::nullopt,
         std::shared_ptr<asset_slot::AssetSlot> assets = nullptr);
  // Defined in studio.cpp: the sections are dropped there, not in every
  // file that holds a Studio.
  ~Studio() override;

  // ---- HostedPane, in slot order ----
  void set_bounds(float width, float height, const document_host::HeaderMetrics& header, Fonts& fonts) override;
  bool hits_tab_strip(double x, double y) override;
  void paint(ui_paint::UiPainter& painter, Rect rect, float scale, Fonts& fonts) override;
  void paint_overlay(ui_paint::UiPainter& painter, Rect rect, Fonts& fonts) override;
  void pointer_down(double x, double y, bool shift, Fonts& fonts) override;
  void context_click(double x, double y, Fonts& fonts) override;
  bool pointer_move(double x, double y, Fonts& fonts) override;
  void pointer_up(double x, double y, Fonts& fonts) override;
  void pointer_cancel(Fonts& fonts) override;
  bool pointer_leave() override;
  bool wheel(double x, double y, float delta, std::uint32_t modifiers, Fonts& fonts) override;
  bool key(const document_host::EditKey& key, Fonts& fonts) override;
  bool tick(float dt) override;
  bool needs_paint() override;
  bool wants_frames() override { return false; }
  document_host::CursorHint cursor_at(double x, double y) override;
  std::optional<std::uint64_t> focused_text() override;
  void set_caret_visible(bool visible) override;
  void apply_look(Fonts& fonts) override;
  // The number of the Define preparation in flight, 0 when none.
  std::uint64_t pending_job() override;

  // ---- the Studio's own ----
  // Makes `section` current: the old one gets a pointer leave, the new one
  // its bounds.
  void select_section(StudioSection section, Fonts& fonts);
  // The header and the tab strip in the stored bounds.
  void layout_tabs(Fonts& fonts);
  // The look cell from the look source, and the define look's dark flag.
  void sync_look();
  // The explorer's metrics for the look's size and the Define markdown
  // style for the theme, rebuilt when the look's version or the theme's
  // darkness moved.
  void sync_define_look();

  StudioSection section() const { return section_; }
  const StudioTabs& tabs() const { return tabs_; }
  const document_host::WindowHeader& header() const { return header_; }
  WireSection& wire() { return wire_; }
  DefineSection& define() { return define_; }
  const explorer::MarkdownPage& define_page() const { return define_page_; }
  bool define_caret_visible() const { return define_caret_; }
  // The Run and Data sections (none when the Studio was built without the
  // agent feed or the data slot).
  RunSection* run() { return run_ ? &*run_ : nullptr; }
  DataSection* data() { return data_ ? &*data_ : nullptr; }
  float strip() const { return metrics_.height; }
  // The width the header takes from its title's left edge with the title
  // and the four tabs at their labels, the tight gap between them: what the
  // window's top bar leaves the Studio before it shows its clocks.
  float header_room() const;
  Rect body_rect() const;
  bool dirty() const { return dirty_; }
  bool tab_press() const { return tab_press_; }
  // How many times the header and the strip were laid out (each set_bounds,
  // paint and look change), for the idle-frame checks.
  std::uint64_t layouts() const { return layouts_; }

 private:
  void leave_section();
  // `section` is current and has its pane.
  bool current_is(StudioSection section) const;
  void take_inbox(Fonts& fonts);
  void open_in_define(const std::string& asset_id, Fonts& fonts);
  void paint_define(ui_paint::UiPainter& painter, const ui_paint::Palette& palette, Fonts& fonts);
  // Body coordinates to the explorer's own frame (laid out at (0, 0)).
  double define_y(double y) const { return y - double(strip()); }
  ui_paint::Palette palette() const;

  ThemeSource theme_;
  LookSource look_source_;
  std::shared_ptr<LookCell> look_;
  std::shared_ptr<StudioInbox> inbox_;
  document_host::WindowHeader header_;
  StudioTabs tabs_;
  WireSection wire_;
  std::optional<RunSection> run_;
  std::optional<DataSection> data_;
  DefineSection define_;
  // The markdown preview of the Define inspector, its style following the
  // look; the height of its body at the last paint bounds its scroll.
  explorer::MarkdownPage define_page_;
  float define_page_height_ = 0;
  std::int64_t define_look_seen_ = -1;
  bool define_dark_ = false;
  bool define_caret_ = true;
  // The Define section's focus id (its search field always holds the
  // keys): moved on by every press in the section and every key it takes,
  // so the caret shows at once and its blink starts afresh.
  std::uint64_t define_focus_ = 0x4445'4649'0001;
  StudioSection section_ = StudioSection::Define;
  float width_ = 0, height_ = 0;
  document_host::HeaderMetrics metrics_;
  std::int64_t look_seen_ = -1;  // the look version the Studio last styled for
  bool theme_dark_ = false;
  // The theme's colours at the last paint: a theme switch repaints.
  std::array<ui_paint::Rgba, ui_paint::slot::kCount> painted_theme_{};
  bool dirty_ = true;
  bool tab_press_ = false;
  bool ticking_ = false;
  std::uint64_t layouts_ = 0;
};

}  // namespace studio

#pragma once
// The content builder of the running client: a landed document becomes a
// titled placeholder entry with the stored layout restored into its docking
// pane (components made by the registry, the user's personal state put
// back), and a failed open becomes the "Unavailable" tile: one tab whose
// body says why and what happens to the reference.
//
// Frame thread only. It borrows the registry and the building context from
// the application, which outlive it.
#include <memory>
#include <string>
#include <vector>

#include "docking/pane.hpp"
#include "document-host/content.hpp"
#include "tabpane/tab_box.hpp"
#include "ui-core/label.hpp"
#include "ui-core/registry.hpp"
#include "ui-core/tab_content.hpp"

namespace document_host {

// The "Unavailable" tile's body: its text in the theme's text colour made
// opaque, 13 on 18, wrapped to the tab's width.
class UnavailableBody final : public ui_core::QuietContent {
 public:
  explicit UnavailableBody(std::string body);
  void set_bounds(ui_core::Rect rect) override { bounds_ = rect; }
  void paint(ui_core::PaintContext& ctx, ui_core::Rect rect) override;
  bool needs_paint() override { return false; }
  const std::string& body() const { return body_; }

 private:
  void relayout(float width, text_engine::FontSystem& fonts);

  std::string body_;
  std::vector<ui_core::Label> lines_;  // wrapped, one label per line
  float laid_width_ = -1;
  ui_core::Rect bounds_{};
};

class DockContentBuilder final : public ContentBuilder {
 public:
  DockContentBuilder(const ui_core::ComponentRegistry& registry, std::shared_ptr<const tabpane::TabBoxTemplate> kit,
                     tabpane::PanelCtx ctx, docking::PanelFactory panels);

  BuiltContent build_document(std::string title, const dashboard_persist::DefinitionDoc& doc,
                              const dashboard_persist::DashboardViewState& personal,
                              const ConfigHalves& foreign) override;
  // The data view tabs run their service pass when their pane next ticks;
  // the preview's first tick asks its data build.
  void service_data_tabs(dashboard::DashboardEntry&) override {}
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string_view body) override;

  void set_ctx(tabpane::PanelCtx ctx) { ctx_ = ctx; }

 private:
  const ui_core::ComponentRegistry* registry_;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit_;
  tabpane::PanelCtx ctx_;
  docking::PanelFactory panels_;
};

}  // namespace document_host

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

// Lines of text painted top to bottom (the docked browser's body): line i
// at (x + 16, y + 16 + i x line height), each cut to the width less 32; the
// lines below the bottom edge are not painted.
class TextLinesBody final : public ui_core::QuietContent {
 public:
  explicit TextLinesBody(std::vector<TextLine> lines) : source_(std::move(lines)) {}
  void set_bounds(ui_core::Rect rect) override { bounds_ = rect; }
  void apply_look(const ui_core::TabMetrics&) override { labels_.clear(); }
  void paint(ui_core::PaintContext& ctx, ui_core::Rect rect) override;
  bool needs_paint() override { return false; }
  // The tops of the lines painted in a rectangle (tests and the paint).
  static std::size_t painted_count(std::size_t lines, float y, float height, float line_height);

  static constexpr float kLineHeight = 18.0f;

 private:
  std::vector<TextLine> source_;
  std::vector<ui_core::Label> labels_;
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
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view body) override;
  dashboard::DashboardEntry build_text_lines(std::string title, std::string tab_title,
                                             std::vector<TextLine> lines) override;

  void set_ctx(tabpane::PanelCtx ctx) { ctx_ = ctx; }

 private:
  const ui_core::ComponentRegistry* registry_;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit_;
  tabpane::PanelCtx ctx_;
  docking::PanelFactory panels_;
};

}  // namespace document_host

#pragma once
// A dashboard's docking layout seen as a live dashboard: the layout tree of
// the docking content and each panel's tab snapshot, for the live view
// description and the close prompts; and the same content as a dashboard on
// screen (`DockScreen`: revision, busy state, panes and their data-view
// tabs) for reconcile and the data exchange. Frame thread only; both borrow
// the content and must not outlive it.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "docking/dashboard_content.hpp"
#include "document-host/content.hpp"
#include "document-host/screen.hpp"

namespace document_host {

class DockLive final : public LiveDashboard {
 public:
  explicit DockLive(docking::DashboardContent& content) : content_(&content) {}
  std::optional<LayoutNode> layout_tree() const override;
  std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> pane_tabs(
      std::uint64_t pane) const override;

 private:
  docking::DashboardContent* content_;
};

// Recognises a data-view tab among a panel's components (by the
// component's concrete type) and visits it through a `DataTab` view; other
// components are not visited. The application binds it to its data-view
// tab type.
using DataTabProbe =
    std::function<void(std::string_view instance_id, std::any component, const std::function<void(DataTab&)>& visit)>;

class DockScreen final : public ScreenDashboard {
 public:
  DockScreen(docking::DashboardContent& content, docking::PanelCtx ctx, DataTabProbe probe)
      : live_(content), content_(&content), ctx_(ctx), probe_(std::move(probe)) {}
  // Points the screen at `content` under `ctx`, as a fresh one over them
  // would be (its probe kept), so a caller can keep its screens.
  void rebind(docking::DashboardContent& content, const docking::PanelCtx& ctx) {
    live_ = DockLive(content);
    content_ = &content;
    ctx_ = ctx;
    panes_.clear();
  }

  std::optional<LayoutNode> layout_tree() const override { return live_.layout_tree(); }
  std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> pane_tabs(
      std::uint64_t pane) const override {
    return live_.pane_tabs(pane);
  }
  // The docking layout's hash over its version and every panel's content
  // revision: it moves whenever the layout or a component's state moves.
  std::optional<std::uint64_t> revision() const override { return content_->layout_hash(); }
  // A press, a divider drag or a carried panel in progress.
  bool busy() const override { return content_->is_busy(); }
  // Ends the gesture in progress, so a forced pass reads a settled layout.
  void settle() override { content_->pointer_cancel(ctx_); }
  std::vector<std::uint64_t> pane_ids() const override { return content_->panel_ids(); }
  void pane_ids_into(std::vector<std::uint64_t>& out) const override { content_->panel_ids_into(out); }
  ScreenPane* pane(std::uint64_t id) override;

 private:
  class Pane final : public ScreenPane {
   public:
    Pane(docking::PanelContent* panel, const DataTabProbe* probe) : panel_(panel), probe_(probe) {}
    void visit_data_tabs(const std::function<void(DataTab&)>& visit) override;
    std::optional<std::string> front_instance_id() const override { return panel_->active_instance_id(); }

   private:
    docking::PanelContent* panel_;
    const DataTabProbe* probe_;
  };

  DockLive live_;
  docking::DashboardContent* content_;
  docking::PanelCtx ctx_;
  DataTabProbe probe_;
  std::map<std::uint64_t, Pane> panes_;
};

}  // namespace document_host

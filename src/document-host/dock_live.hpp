#pragma once
// A dashboard's docking layout seen as a live dashboard: the layout tree of
// the docking content and each panel's tab snapshot, for the live view
// description and the close prompts. Frame thread only; it borrows the
// content and must not outlive it.
#include "docking/dashboard_content.hpp"
#include "document-host/content.hpp"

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

}  // namespace document_host

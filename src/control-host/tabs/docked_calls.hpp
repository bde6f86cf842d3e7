#pragma once
// One open dashboard of a viewer as the dashboard calls reach it: its data
// view tabs read from its docked panels (panels in layout order, each tab
// box's tabs in their order, with their captions), a new data view panel
// opened through the client's own step, and its dirty flag.
//
// Frame thread only; borrows the dashboard's content and flag for one call.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dataview-tab/dashboard_calls.hpp"
#include "docking/dashboard_content.hpp"

namespace control_host::dvtab {

class DockedDashboard final : public dataview_tab::calls::OpenDashboard {
 public:
  // Opens a data view panel from a configuration text on the dashboard:
  // the new tab's instance id, or none when the dashboard cannot add one.
  using AddView = std::function<std::optional<std::string>(docking::DashboardContent& content, std::string_view name,
                                                           std::string_view config_json)>;

  // Without `add`, the dashboard opens no new panel (the call is refused).
  DockedDashboard(std::string key, docking::DashboardContent& content, bool& dirty, AddView add = {})
      : key_(std::move(key)), content_(&content), dirty_(&dirty), add_(std::move(add)) {}

  std::string key() const override { return key_; }
  void visit_data_views(
      const std::function<bool(std::string_view id, std::string_view title, dataview_tab::DvTab& tab)>& visit) override;
  std::optional<std::string> add_data_view(std::string_view name, std::string_view config_json) override;
  void mark_dirty() override { *dirty_ = true; }

 private:
  std::string key_;
  docking::DashboardContent* content_;
  bool* dirty_;
  AddView add_;
};

}  // namespace control_host::dvtab

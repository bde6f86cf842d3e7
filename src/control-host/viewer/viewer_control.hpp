#pragma once
// A root window's dashboard viewer as the control host sees it: its open
// dashboards, the selection open flat, each dashboard's split leaves with
// their pane paths and panel tabs, and the light (focus), selection and
// pane-path overlay the control host changes.
//
// Frame thread only; it borrows the viewer, built fresh for each pump.
#include "control-host/addressing.hpp"
#include "dashboard/viewer.hpp"

namespace control_host {

class ViewerControl final : public ViewerPort {
 public:
  explicit ViewerControl(dashboard::Viewer& viewer) : v_(&viewer) {}

  std::vector<ViewerDashboard> dashboards() const override;
  std::optional<std::uint64_t> selected_id() const override;
  bool open_flat() const override { return v_->open_requested; }
  std::optional<std::vector<ViewerLeaf>> leaves(std::uint64_t dashboard) const override;
  std::optional<ViewerPanel> panel_at(std::uint64_t dashboard, std::uint64_t leaf) const override;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> focused_dashboard() const override {
    return v_->focused_dashboard();
  }
  void clear_focus() override { v_->clear_focus(); }
  void select_by_id(std::uint64_t id) override { v_->select_by_id(id); }
  void focus_leaf(std::uint64_t dashboard, std::uint64_t leaf) override { v_->focus_leaf(dashboard, leaf); }
  bool focus_pane(std::int32_t step) override { return v_->focus_pane(step).first; }
  void set_path_overlay(bool on) override { v_->ids_overlay = on; }

 private:
  dashboard::DashboardEntry* entry(std::uint64_t id) const;
  dashboard::Viewer* v_;
};

}  // namespace control_host

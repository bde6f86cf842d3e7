#include "dataview-pane/reprojection.hpp"

#include "dataview-pane/pane.hpp"
#include "perf/perf.hpp"

namespace dataview_pane {

namespace {
// The deferral window of the pane's tree grid. One window for the pane's
// life: a request also names its rows and expansion, which is what tells a
// stale answer apart.
constexpr std::uint64_t kExpansionWindow = 1;
}  // namespace

// ------------------------------------------------------------ pane side

void DataViewPane::set_reprojection_offloaded(bool offloaded) {
  tree_grid.offload_expansion(offloaded ? std::optional<std::uint64_t>(kExpansionWindow) : std::nullopt);
  dirty = true;
}

std::optional<table::ReprojectionRequest> DataViewPane::reprojection_request() {
  if (!tree_grid.reprojection) return std::nullopt;
  return tree_grid.reprojection_request();
}

bool DataViewPane::adopt_reprojection(table::Reprojection& finished) {
  if (!tree_grid.adopt_reprojection(finished)) return false;
  dirty = true;
  return true;
}

void DataViewPane::reprojection_collapse(std::uint64_t id) {
  if (!tree_grid.reprojection || tree_grid.reprojection_pending() != id) return;
  tree_grid.collapse_all();
  dirty = true;
}

// ------------------------------------------------------------- the job

ReprojectionOutcome reproject_view(const table::ReprojectionRequest& request) {
  return ReprojectionOutcome{request.id, table::reproject(request)};
}

ReprojectionOutcome reprojection_failed(std::uint64_t request_id) { return ReprojectionOutcome{request_id, {}}; }

bool deliver_reprojection(DataViewPane& pane, ReprojectionOutcome& outcome) {
  if (!outcome.finished) {
    pane.reprojection_collapse(outcome.request_id);
    return false;
  }
  if (pane.adopt_reprojection(*outcome.finished)) return true;
  perf::sample("reproject.rejected", 1);
  return false;
}

}  // namespace dataview_pane

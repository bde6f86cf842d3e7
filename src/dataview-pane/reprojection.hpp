#pragma once
// Reprojection of a data view's tree: the row index of an expansion, built
// on the "dataview-pipeline" pool instead of the frame thread.
//
// The pane's tree grid defers expands while the pane is offloaded
// (`DataViewPane::set_reprojection_offloaded`); the tab takes the pane's
// `reprojection_request`, runs `reproject_view` in a "reproject" job on its
// lane and delivers the job's outcome through its mailbox with
// `deliver_reprojection`. The job touches only the request's shared,
// immutable handles (the built tree and a copy-on-write set of collapsed
// keys); everything else stays on the frame thread.
#include <cstdint>
#include <optional>

#include "table-ui/grid.hpp"

namespace dataview_pane {

class DataViewPane;

// What the reproject job leaves in the tab's mailbox: the finished index of
// one request, or (`finished` none) the failure of that request's job.
struct ReprojectionOutcome {
  std::uint64_t request_id = 0;
  std::optional<table::Reprojection> finished;
};

// The job's body: the row index of the request's expansion. Any thread.
ReprojectionOutcome reproject_view(const table::ReprojectionRequest& request);
// The job's failure marker for the request it was answering.
ReprojectionOutcome reprojection_failed(std::uint64_t request_id);

// Frame thread. A failure collapses the tree grid when it still waits for
// that request (so an expand never hangs on an answer that will not come);
// a finished index is offered to the pane, and a refused one is counted as
// "reproject.rejected". True when the pane took the index; the index it
// replaced is then left in `outcome.finished->rank`, for the tab to drop on
// the pool's retire thread.
bool deliver_reprojection(DataViewPane& pane, ReprojectionOutcome& outcome);

}  // namespace dataview_pane

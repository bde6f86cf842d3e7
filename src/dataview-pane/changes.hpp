#pragma once
// The changes view: after the diff stage of a build, `changes::decorate`
// writes what changed since the previous reply into the freshly built view.
// Grouped views get a "{field} · Δ prev" column per numeric value field (and
// per qualifying pivot field, a Δ column in every pivot key's block) holding
// each group row's change; views without row groupings flag their new rows.
//
// Runs in the build that owns the view (a "dataview-pipeline" job, or the
// pane's inline rebuild on the frame thread) before the view is published:
// decorating a published view is a programming error and stops the program.
#include <string>
#include <utility>
#include <vector>

#include "dataview-pane/build.hpp"

namespace dataview_pane::changes {

// Every group row below the root in depth-first pre-order, with the display
// texts of its group keys from the top level down (the diff's row path).
std::vector<std::pair<table::NodeId, dataview::RowPath>> group_paths(const table::TreeBase& tree);

// Marks the changed cells of the view's rows from `diff` under `spec`.
void decorate(BuiltView& view, const DataViewSpec& spec, const ReplyDiff& diff);

}  // namespace dataview_pane::changes

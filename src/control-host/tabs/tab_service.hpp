#pragma once
// The data view tab service: the operations the rest of the client calls
// on a data view tab (`DvTab`) from outside its pane: applying a proposed
// view specification, rebuilding its per-user state text under a caller's
// key; and the data view tab behind a dashboard content, with which the
// dashboard calls reach the data view tabs among a dashboard's contents.
//
// Frame thread only, like the tabs themselves. Builds run where the tab
// builds (its pool, or the frame thread without one); nothing here blocks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dataview-tab/dvtab.hpp"

namespace control_host::dvtab {

using dataview::DataViewSpec;
using dataview::Presentation;
using dataview_tab::DvTab;
using wire::FeedAddress;

// How a proposal landed (the pane host logs it).
enum class Proposal : std::uint32_t {
  Unchanged = 0,    // nothing the view shows changed
  Local = 1,        // re-derived from what the tab holds, no round trip
  Resubmitted = 2,  // the data is asked for again
};

// Applies a proposed specification (`DvTab::apply_proposal`): classified
// against the current one, the pane's view state carried over the fields
// whose captions changed, and a build requested.
Proposal apply_proposal(DvTab& tab, const DataViewSpec& spec);

// The per-user state text, rebuilt now on the frame thread (timed under
// "dvtab.personal.rebuild"); none in default state. The tab caches it under
// its pane's state revision, which the tab's revision folds in: a cache keyed
// by the tab's revision itself would change the revision it is keyed by.
ui_core::SharedText rebuild_personal(DvTab& tab);

// Queues a column fit: with the tab's pool, the fit the pane waits for goes
// out as a "fit" job on the tab's lane and lands through the tab's job
// adoption; without a pool nothing happens (the grids fit in their frames).
void request_fit(DvTab& tab);

// ---- the tab behind a content ----------------------------------------------------

// The data view tab behind a dashboard content, when it is one.
DvTab* as_dvtab(ui_core::TabContent& content);

}  // namespace control_host::dvtab

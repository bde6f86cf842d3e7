#pragma once
// The short-lived visitors that walk the data view tabs of a dashboard: the
// build-pool binding (event drain, gallery), the promotion of a card to a
// feed (wire pump), the configuration of a newly opened tab, and the count
// of tabs whose build is still owed (frame tick).
//
// Each visitor is called with one tab content at a time, as the tab box
// hands its components out (`std::any` holding the concrete content's
// pointer); a content that is not a data view tab is passed over. Frame thread only; a visitor keeps
// the state it was made with and what it found, nothing else.
#include <cstdint>
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dataview-tab/dvtab.hpp"
#include "ui-shell/worker.hpp"

namespace docking {
class DashboardContent;
}
namespace dashboard {
struct PreviewSlot;
}

namespace tavrin_client {

// Attaches each tab to the pool (a new reference to it; the pane streams)
// or, with `attach` clear, detaches it (its build lane cancelled, its pool
// reference dropped).
struct PoolVisitor {
  bool attach = false;
  std::optional<ui_shell::WorkerPool> pool;
  void operator()(const std::any& content) const;
};

// The tab with this instance id follows the feed, every other part of its
// source left empty; `applied` says whether one did.
struct PromotionVisitor {
  std::string instance_id;
  wire::FeedAddress feed;
  bool applied = false;
  void operator()(const std::any& content);
};

// The first data view tab met gets a copy of the configuration; later tabs
// are passed over. `configured` is that tab's instance id.
struct ConfigureVisitor {
  dataview_tab::ConfigSnapshot config;
  std::optional<std::string> configured;
  void operator()(const std::any& content);
};

// Counts the tabs attached to the pool that hold a build state and whose
// wanted revision is neither the one built nor the one already requested.
struct PendingWorkCounter {
  std::uint64_t* counter = nullptr;
  void operator()(const std::any& content) const;
};

// Calls `visit` with every tab content of every panel of a dashboard, in
// panel order; answers the panels in which a visit happened.
std::size_t visit_tabs(docking::DashboardContent& dashboard, const std::function<void(const std::any&)>& visit);

// The browser's hosted previews bound to the build pool as `live_key`
// says: the preview with that key is live (its data view tabs attached to
// `pool`), every other one is not (its tabs detached); only a preview whose
// live state changes is visited, and it is drawn again. No key: none is
// live. True when any changed. The dashboards of the viewer are not
// touched.
bool bind_live_previews(std::vector<dashboard::PreviewSlot>& previews, std::optional<std::uint64_t> live_key,
                        const std::optional<ui_shell::WorkerPool>& pool);

}  // namespace tavrin_client

// The data-hub exchange of every data-view tab on screen, front tabs of the
// selected dashboards first, and the two tab queries of the input handler
// and the per-window frame.
#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "document-host/log.hpp"
#include "document-host/persist_host.hpp"
#include "perf/perf.hpp"

namespace document_host {

namespace {

struct ViewRef {
  std::size_t dashboard = 0;
  std::uint64_t pane = 0;
  std::uint8_t tag = 2;
  std::string instance;
};

// Stable by tag: insertion sort for short lists (no allocation), a stable
// merge sort beyond 20.
void order_by_tag(std::vector<ViewRef>& refs) {
  if (refs.size() <= 20) {
    for (std::size_t i = 1; i < refs.size(); ++i) {
      for (std::size_t j = i; j > 0 && refs[j - 1].tag > refs[j].tag; --j) std::swap(refs[j - 1], refs[j]);
    }
    return;
  }
  std::stable_sort(refs.begin(), refs.end(), [](const ViewRef& a, const ViewRef& b) { return a.tag < b.tag; });
}

template <class F>
void each_tab(const std::vector<ScreenEntry>& dashboards, F&& f) {
  for (const ScreenEntry& e : dashboards) {
    if (e.content == nullptr) continue;
    for (std::uint64_t id : e.content->pane_ids()) {
      if (ScreenPane* pane = e.content->pane(id)) pane->visit_data_tabs(f);
    }
  }
}

}  // namespace

bool PersistHost::exchange_data(const std::vector<ScreenEntry>& dashboards, bool retire,
                                const std::vector<std::uint64_t>& selected_keys) {
  if (!hub_) {
    data_hub_busy_ = false;
    return false;
  }
  DataHub& hub = *hub_;
  const std::uint64_t marker = hub.change_marker();
  const std::uint32_t unrouted = hub.unrouted();
  const std::uint32_t refused = hub.refused();

  // 1. Lanes are retired only while no dashboard is in the middle of a
  // rebuild.
  bool all_idle = retire;
  if (retire) {
    for (const ScreenEntry& e : dashboards) {
      if (e.content != nullptr && e.content->busy()) {
        all_idle = false;
        break;
      }
    }
  }

  // 2. Collect the tabs with outgoing work.
  std::set<std::string> seen;
  std::vector<ViewRef> refs;
  std::vector<std::string> report;
  for (std::size_t d = 0; d < dashboards.size(); ++d) {
    const ScreenEntry& e = dashboards[d];
    if (e.content == nullptr) continue;
    const bool selected = std::find(selected_keys.begin(), selected_keys.end(), e.key) != selected_keys.end();
    for (std::uint64_t id : e.content->pane_ids()) {
      ScreenPane* pane = e.content->pane(id);
      if (pane == nullptr) continue;
      report.clear();
      pane->visit_data_tabs([&](DataTab& tab) {
        seen.insert(tab.view_name());
        if (tab.has_outgoing()) report.push_back(tab.instance_id());
      });
      if (report.empty()) continue;
      const std::optional<std::string> front = pane->front_instance_id();
      for (std::string& instance : report) {
        std::uint8_t tag = 2;
        if (front && *front == instance) tag = selected ? 0 : 1;
        refs.push_back(ViewRef{d, id, tag, std::move(instance)});
      }
    }
  }

  // 3, 4. Front tabs of selected dashboards first, then other front tabs,
  // then the tabs behind them.
  order_by_tag(refs);
  for (const ViewRef& r : refs) {
    ScreenDashboard* content = dashboards[r.dashboard].content;
    ScreenPane* pane = content->pane(r.pane);
    if (pane == nullptr) continue;
    pane->visit_data_tabs([&](DataTab& tab) {
      if (tab.instance_id() == r.instance) tab.exchange();
    });
  }

  // 5. Service the hub.
  hub.pump();
  hub.feed_step();

  // 6. Adopt finished work.
  bool repaint = false;
  bool in_flight = false;
  for (const ScreenEntry& e : dashboards) {
    if (e.content == nullptr) continue;
    bool changed = false;
    for (std::uint64_t id : e.content->pane_ids()) {
      ScreenPane* pane = e.content->pane(id);
      if (pane == nullptr) continue;
      pane->visit_data_tabs([&](DataTab& tab) {
        auto [c, busy] = tab.adopt();
        changed = changed || c;
        in_flight = in_flight || busy;
      });
    }
    if (changed) {
      if (e.dirty != nullptr) *e.dirty = true;
      repaint = true;
    }
  }

  // 7. Views whose tab has gone give their lanes back.
  if (all_idle) {
    for (const std::string& view : hub.views()) {
      if (seen.contains(view)) continue;
      eprint(fmt::format("[persist] data view {} went with its tab -- lane retired", base::log_safe(view)));
      hub.retire_view(view);
    }
  }

  // 8, 9. Route what is left; report the counters when they moved.
  hub.route();
  if (hub.unrouted() != unrouted || hub.refused() != refused) {
    eprint(fmt::format("[persist] data hub: {} unrouted, {} refused (cumulative)", hub.unrouted(), hub.refused()));
  }

  // 10, 11.
  data_hub_busy_ = mode() != HostMode::Live && in_flight;
  return repaint || hub.change_marker() != marker;
}

bool PersistHost::any_tab_editing(const std::vector<ScreenEntry>& dashboards) const {
  bool editing = false;
  each_tab(dashboards, [&](DataTab& tab) { editing = editing || tab.editing(); });
  return editing;
}

std::uint64_t PersistHost::tab_work_count(const std::vector<ScreenEntry>& dashboards) const {
  std::uint64_t total = 0;
  each_tab(dashboards, [&](DataTab& tab) {
    for (std::uint32_t n : tab.work()) total += n;
  });
  return total;
}

}  // namespace document_host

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

// The exchange's lists live in the host between calls: strings and lists
// are refilled in place, so once they have grown to the screen's size a call
// allocates nothing of its own. The tab visits capture one pointer, small
// enough for the visitor to hold without allocating.
struct PersistHost::ExchangeScratch {
  struct Ref {
    std::size_t dashboard = 0;
    std::uint64_t pane = 0;
    std::uint8_t tag = 2;
    std::string instance;
  };
  std::vector<Ref> refs;
  std::size_t ref_count = 0;
  // View names of every tab on screen (only gathered when lanes may be
  // retired); sorted before lookups.
  std::vector<std::string> seen;
  std::size_t seen_count = 0;
  std::vector<std::uint64_t> panes;
  std::vector<std::string> views;
  std::string text;

  Ref& next_ref() {
    if (ref_count == refs.size()) refs.emplace_back();
    return refs[ref_count++];
  }
  std::string& next_seen() {
    if (seen_count == seen.size()) seen.emplace_back();
    return seen[seen_count++];
  }
  bool was_seen(const std::string& view) const {
    return std::binary_search(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(seen_count), view);
  }
};

bool PersistHost::exchange_data(const std::vector<ScreenEntry>& dashboards, bool retire,
                                const std::vector<std::uint64_t>& selected_keys) {
  if (!hub_) {
    data_hub_busy_ = false;
    return false;
  }
  DataHub& hub = *hub_;
  if (!exchange_scratch_) exchange_scratch_ = std::make_shared<ExchangeScratch>();
  ExchangeScratch& x = *exchange_scratch_;
  x.ref_count = 0;
  x.seen_count = 0;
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

  // 2. Collect the tabs with outgoing work (and, when lanes may go, the
  // views on screen).
  struct Collect {
    ExchangeScratch* x;
    std::size_t dashboard;
    std::uint64_t pane;
    bool gather_views;
  } collect{&x, 0, 0, all_idle};
  for (std::size_t d = 0; d < dashboards.size(); ++d) {
    const ScreenEntry& e = dashboards[d];
    if (e.content == nullptr) continue;
    const bool selected = std::find(selected_keys.begin(), selected_keys.end(), e.key) != selected_keys.end();
    e.content->pane_ids_into(x.panes);
    for (std::uint64_t id : x.panes) {
      ScreenPane* pane = e.content->pane(id);
      if (pane == nullptr) continue;
      const std::size_t first = x.ref_count;
      collect.dashboard = d;
      collect.pane = id;
      pane->visit_data_tabs([c = &collect](DataTab& tab) {
        if (c->gather_views) tab.view_name_into(c->x->next_seen());
        if (!tab.has_outgoing()) return;
        ExchangeScratch::Ref& r = c->x->next_ref();
        r.dashboard = c->dashboard;
        r.pane = c->pane;
        tab.instance_id_into(r.instance);
      });
      for (std::size_t i = first; i < x.ref_count; ++i) {
        ExchangeScratch::Ref& r = x.refs[i];
        r.tag = pane->front_is(r.instance) ? (selected ? 0 : 1) : 2;
      }
    }
  }

  // 3, 4. Front tabs of selected dashboards first, then other front tabs,
  // then the tabs behind them; collection order within each group.
  struct Trade {
    ExchangeScratch* x;
    const std::string* instance;
  } trade{&x, nullptr};
  for (std::uint8_t tag = 0; tag <= 2; ++tag) {
    for (std::size_t i = 0; i < x.ref_count; ++i) {
      const ExchangeScratch::Ref& r = x.refs[i];
      if (r.tag != tag) continue;
      ScreenPane* pane = dashboards[r.dashboard].content->pane(r.pane);
      if (pane == nullptr) continue;
      trade.instance = &r.instance;
      pane->visit_data_tabs([t = &trade](DataTab& tab) {
        tab.instance_id_into(t->x->text);
        if (t->x->text == *t->instance) tab.exchange();
      });
    }
  }

  // 5. Service the hub.
  hub.pump();
  hub.feed_step();

  // 6. Adopt finished work.
  bool repaint = false;
  struct Adopt {
    bool changed = false;
    bool in_flight = false;
  } adopt;
  for (const ScreenEntry& e : dashboards) {
    if (e.content == nullptr) continue;
    adopt.changed = false;
    e.content->pane_ids_into(x.panes);
    for (std::uint64_t id : x.panes) {
      ScreenPane* pane = e.content->pane(id);
      if (pane == nullptr) continue;
      pane->visit_data_tabs([a = &adopt](DataTab& tab) {
        auto [c, busy] = tab.adopt();
        a->changed = a->changed || c;
        a->in_flight = a->in_flight || busy;
      });
    }
    if (adopt.changed) {
      if (e.dirty != nullptr) *e.dirty = true;
      repaint = true;
    }
  }

  // 7. Views whose tab has gone give their lanes back.
  if (all_idle) {
    std::sort(x.seen.begin(), x.seen.begin() + static_cast<std::ptrdiff_t>(x.seen_count));
    hub.views_into(x.views);
    for (const std::string& view : x.views) {
      if (x.was_seen(view)) continue;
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
  data_hub_busy_ = mode() != HostMode::Live && adopt.in_flight;
  return repaint || hub.change_marker() != marker;
}

}  // namespace document_host

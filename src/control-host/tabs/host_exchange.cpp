/*
 * Trades requests and answers between the data view tabs and one shared hub, which works against
 * the data view service and, when there is one, the wire service. A tab's turn empties its inbox
 * before submitting what it has queued; once the hub has been pumped, a second step takes the new
 * arrivals and adopts finished jobs. Without a wire service the feed steps do nothing.
 */
#include "control-host/tabs/host_exchange.hpp"

#include <any>

#include "base/panic.hpp"
#include "dataview-tab/dvhost.hpp"

namespace control_host::dvtab {

using dataview_tab::DvTab;

HubExchange::HubExchange(std::shared_ptr<dataview::DataViewBackend> service, wire::WireService* wire)
    : service_(std::move(service)), wire_(wire) {
  TAVRIN_ASSERT(service_ != nullptr, "the data hub needs a data view service");
}

void HubExchange::pump() { hub_.pump(*service_); }

void HubExchange::feed_step() {
  if (wire_ != nullptr) hub_.pump_feeds(*wire_);
}

void HubExchange::retire_view(const std::string& name) { hub_.retire_view(*service_, name); }

void HubExchange::route() {
  if (wire_ != nullptr) hub_.flush_unfollows(*wire_);
}

bool HubExchange::has_outgoing(const DvTab& tab) const {
  const dataview_pane::DataViewAdapter& a = tab.adapter;
  // Feed requests count only with a wire: without one `exchange` never submits them, and the tab
  // would report outgoing work for good.
  return !a.requests.empty() || (wire_ != nullptr && !a.feed_requests.empty()) || hub_.inbox(a.view_key) != nullptr;
}

bool HubExchange::deliver(DvTab& tab) {
  if (hub_.inbox(tab.adapter.view_key) == nullptr) return false;
  dataview_tab::dvhost::HubDelivery port(hub_);
  if (!tab.deliver_hub(port)) return false;
  ++deliveries_;
  return true;
}

void HubExchange::exchange(DvTab& tab) {
  deliver(tab);
  hub_.submit(tab.adapter, *service_);
  if (wire_ != nullptr) hub_.submit_feeds(tab.adapter, *wire_);
}

std::pair<bool, bool> HubExchange::adopt(DvTab& tab) {
  bool changed = deliver(tab);
  // `adopt_jobs` stands left of the `||` so that it runs even after a delivery changed the tab;
  // swapped, short-circuiting would skip it.
  changed = tab.adopt_jobs() || changed;
  return {changed, tab.has_pending_work(wire_ != nullptr)};
}

document_host::DataTabProbe HubExchange::probe() {
  // The probe captures `this`, so the exchange must outlive it; the `TabView` lives only for the
  // visit.
  return [this](std::string_view, std::any component, const std::function<void(document_host::DataTab&)>& visit) {
    DvTab* tab = dataview_tab::as_dvtab(component);
    if (tab == nullptr) return;
    TabView view(*tab, *this);
    visit(view);
  };
}

// ---------------------------------------------------------------- TabView

void TabView::rebuild_personal_if_moved() {
  const std::uint64_t revision = tab_->pane.state_revision();
  if (tab_->personal_cache && tab_->personal_cache->first == revision) return;
  tab_->rebuild_personal();
}

}  // namespace control_host::dvtab

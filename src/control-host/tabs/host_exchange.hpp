#pragma once
// The document host's data view hub and the data view tabs as its data
// exchange sees them: `HubExchange` is the host's `DataHub` over the one
// `DataViewHub` of the run, the arm's data view service (the mock engine or
// the replay machine) and, when the run has one, the wire service; its
// `probe` recognises a `DvTab` among a panel's components and shows it to
// the exchange as a `DataTab`.
//
// One exchange call (`PersistHost::exchange_data`) runs, per tab: the tabs
// with work trade with the hub (inbox taken, queued requests submitted),
// the hub is pumped, then every tab takes what the pump filed for it and
// adopts its finished builds, so an answer that lands in a pump reaches its
// tab in the same call.
//
// Frame thread only. The exchange shares the service with the host's store
// arm, whose pump advances it; the exchange itself never advances it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dataview-pane/hub.hpp"
#include "dataview-tab/dvtab.hpp"
#include "document-host/dock_live.hpp"
#include "document-host/screen.hpp"

namespace control_host::dvtab {

class HubExchange final : public document_host::DataHub {
 public:
  // `wire` may be null: feed requests then stay with their tabs and a feed's
  // wait is not counted as work in flight.
  explicit HubExchange(std::shared_ptr<dataview::DataViewBackend> service, wire::WireService* wire = nullptr);

  // --- document_host::DataHub
  void pump() override;
  void feed_step() override;
  std::vector<std::string> views() const override { return hub_.views(); }
  void views_into(std::vector<std::string>& out) const override { hub_.views_into(out); }
  void retire_view(const std::string& name) override;
  // Replies wait in the views' inboxes until their tab takes them; what is
  // left here is the unfollows of views forgotten during the call.
  void route() override;
  // Service calls made plus deliveries that changed a tab.
  std::uint64_t change_marker() const override { return hub_.issued() + deliveries_; }
  std::uint32_t unrouted() const override { return hub_.unrouted(); }
  std::uint32_t refused() const override { return hub_.refused(); }

  // --- one tab's trade
  // Requests queued for the hub, or answers waiting in its inbox.
  bool has_outgoing(const dataview_tab::DvTab& tab) const;
  // Takes the tab's inbox, then submits its queued requests.
  void exchange(dataview_tab::DvTab& tab);
  // Takes the tab's inbox and adopts its finished jobs: {changed, still has
  // work in flight}.
  std::pair<bool, bool> adopt(dataview_tab::DvTab& tab);

  // Sees `DvTab` components (by concrete type) as data tabs of this hub.
  document_host::DataTabProbe probe();

  dataview_pane::DataViewHub& hub() { return hub_; }
  const dataview_pane::DataViewHub& hub() const { return hub_; }
  dataview::DataViewBackend& service() { return *service_; }

 private:
  bool deliver(dataview_tab::DvTab& tab);

  dataview_pane::DataViewHub hub_;
  std::shared_ptr<dataview::DataViewBackend> service_;
  wire::WireService* wire_;
  std::uint64_t deliveries_ = 0;
};

// A data view tab as the exchange and the tab queries see it; borrows both.
class TabView final : public document_host::DataTab {
 public:
  TabView(dataview_tab::DvTab& tab, HubExchange& hub) : tab_(&tab), hub_(&hub) {}
  std::string view_name() const override { return tab_->adapter.view_key; }
  std::string instance_id() const override { return tab_->instance_id; }
  // The exchange asks these every frame: copied into the caller's storage.
  void view_name_into(std::string& out) const override { out.assign(tab_->adapter.view_key); }
  void instance_id_into(std::string& out) const override { out.assign(tab_->instance_id); }
  bool has_outgoing() const override { return hub_->has_outgoing(*tab_); }
  void exchange() override { hub_->exchange(*tab_); }
  std::pair<bool, bool> adopt() override { return hub_->adopt(*tab_); }
  // Rebuilt when the pane's state moved since the cached text.
  void rebuild_personal_if_moved() override;

 private:
  dataview_tab::DvTab* tab_;
  HubExchange* hub_;
};

}  // namespace control_host::dvtab

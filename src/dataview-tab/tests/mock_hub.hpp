#pragma once
// A stand-in for the data view hub in tests: it takes a tab adapter's data
// requests to the mock engine and hands the answers back on the adapter's
// lane with the request's ticket.
#include <map>
#include <memory>

#include "dataview-tab/dvtab.hpp"
#include "dataview/mock.hpp"

namespace dataview_tab::testing {

class MockHub final : public HubPort {
 public:
  dataview::mock::MockEngine engine{"20260105"};
  std::map<dataview::RequestId, dataview_pane::Ticket> tickets;

  bool deliver(DataViewAdapter& a) override {
    for (auto& r : a.requests) {
      if (auto* d = std::get_if<dataview_pane::HubRequest::Data>(&r.kind))
        tickets[engine.request_data(d->lane, *d->spec)] = d->ticket;
    }
    a.requests.clear();
    engine.pump();
    bool changed = false;
    for (auto& reply : engine.take_data_replies()) {
      auto it = tickets.find(reply.request);
      if (it == tickets.end()) continue;
      dataview_pane::LaneEvent ev;
      ev.ticket = it->second;
      if (auto* f = reply.failure()) {
        ev.kind = dataview_pane::LaneEvent::Failed{f->errors, reply.warnings, f->error_messages};
      } else if (reply.kind() == dataview::DataKind::Pivot) {
        ev.kind = dataview_pane::LaneEvent::Pivot{std::make_shared<const dataview::Rows>(*reply.take_rows()), {}};
      } else {
        ev.kind = dataview_pane::LaneEvent::Tree{std::make_shared<const dataview::Rows>(*reply.take_rows()), {}};
      }
      changed = a.apply_lane_event(std::move(ev)) || changed;
    }
    return changed;
  }
};

// The mock's default view of a data type for a role (any role when none).
inline dataview::DataViewSpec default_view(std::string_view type, std::string_view role = {}) {
  dataview::mock::Fixtures f;
  if (!role.empty()) return f.default_views(type, role, "20260105").front();
  for (const auto& r : f.roles(type)) {
    auto views = f.default_views(type, r.id, "20260105");
    if (!views.empty()) return views.front();
  }
  return {};
}

}  // namespace dataview_tab::testing

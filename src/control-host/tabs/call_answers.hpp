#pragma once
// The dashboard calls slot's asks answered against the data views: each ask
// the slot hands over becomes one data view call (`dataview_tab::calls`),
// its answer becomes the reply frame the service waits for, and the frame
// goes back through the slot, once.
//
// The get and apply records name a view but no dashboard. Views are looked
// for only inside one dashboard, so the call is given the one open
// dashboard that holds a view of that id; a view id held by several open
// dashboards names none, and the call is refused rather than applied to a
// view the agent did not mean.
//
// Frame thread only, like the tabs.
#include <cstddef>
#include <functional>
#include <vector>

#include "control-host/rpc_slot.hpp"
#include "dataview-tab/dashboard_calls.hpp"
#include "tavrin/dashboard_rpc.hpp"

namespace control_host::dvtab {

namespace calls = dataview_tab::calls;

// The data view call an ask makes (its record read by the decoder).
calls::Call call_of(const tavrin::dashboard_rpc::DashboardRequest& request, const calls::Snapshot& snapshot);

// The reply record of a call's answer.
tavrin::dashboard_rpc::DashboardReply reply_of(const calls::Reply& reply);

// The reply frame to one ask, served from the record its decoder read.
RpcAnswer answer_ask(const RpcAsk& ask, calls::Snapshot& snapshot);

// What one batch did: the asks taken, and the open dashboards the calls
// changed and gave a new panel (indexes in the snapshots' dashboard order,
// which every snapshot of a batch shares; each index once, in the order
// first met).
struct BatchOutcome {
  std::size_t taken = 0;
  std::vector<std::size_t> changed;
  std::vector<std::size_t> gained_panel;
};

// One slot pump's share: takes a batch (at most 8 asks) and answers each
// once, over a snapshot of the open dashboards made for that ask. Each
// answer is announced ("[rpc] {kind} {correlation id} answered with
// {answer}") and sent.
BatchOutcome answer_batch(RpcAsks& asks, const std::function<calls::Snapshot()>& snapshot);

}  // namespace control_host::dvtab

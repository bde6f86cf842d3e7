#pragma once
// The live data view service behind the one back-end interface.
//
// `LiveDataView` owns a `DataViewMachine` and speaks `DataViewBackend` for
// it: requests pass straight through, `pump` lets the machine see the
// session's state (read through a port each pump) and then hands its tool
// calls to the borrowed REST submitter. The REST client is shared with other
// parts of the host, so the host takes its replies and offers each one here;
// the view keeps the REST ids it submitted and claims only those.
//
// Everything runs on the owner's thread, like the machine. The submitter
// must outlive the view. Never: take a reply that is not one of its own, or
// decide anything the machine decides (queueing, dropping, decoding).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "auth/rest.hpp"
#include "dataview/backend.hpp"
#include "tavrin-dataview/machine.hpp"

namespace tavrin_dataview {

// What the machine needs to know of the session at each pump.
struct LiveSession {
  bool ready_seen = false;
  bool connected = false;
};
using SessionPort = std::function<LiveSession()>;
// The owner's clock in milliseconds since 1970: failed fetches are asked
// for again on it.
using ClockPort = std::function<std::int64_t()>;

class LiveDataView final : public dataview::DataViewBackend {
 public:
  LiveDataView(ToolSource source, RestSubmitter& rest, SessionPort session, ClockPort clock = {});

  RequestId request_types() override { return machine_.request_types(); }
  RequestId request_fields(std::string_view data_type) override { return machine_.request_fields(data_type); }
  RequestId request_properties(std::string_view data_type) override { return machine_.request_properties(data_type); }
  RequestId request_roles(std::string_view data_type) override { return machine_.request_roles(data_type); }
  RequestId request_defaults(std::string_view data_type, std::string_view role) override {
    return machine_.request_defaults(data_type, role);
  }
  RequestId request_values(const dataview::DataSpec& data, std::string_view field_id) override {
    return machine_.request_values(data, field_id);
  }
  RequestId request_data(std::string_view key, const dataview::DataViewSpec& spec) override {
    return machine_.request_data(key, spec);
  }
  void cancel(std::string_view key) override { machine_.cancel(key); }

  // Polls the machine with the session's state, then submits its tool calls.
  void pump() override;
  std::vector<CatalogueResult> take_replies() override { return machine_.take_catalogue_results(); }
  std::vector<DataResult> take_data_replies() override { return machine_.take_data_results(); }
  dataview::Retrying retrying() const override { return machine_.retrying(); }
  // When the machine next wants a pump for a failed fetch; none while
  // nothing waits.
  std::optional<std::int64_t> next_deadline() const { return machine_.next_deadline(); }

  // Takes `reply` (moving it out) and returns true when it answers one of
  // this view's submissions; otherwise leaves it untouched and returns false.
  bool offer_reply(auth::RestReply& reply);

  // For what the interface does not carry (the capture store, counts).
  DataViewMachine& machine() { return machine_; }
  std::size_t awaiting_replies() const { return submitted_.size(); }

 private:
  DataViewMachine machine_;
  RestSubmitter& rest_;
  SessionPort session_;
  ClockPort clock_;
  std::map<auth::RestId, LocalId> submitted_;
};

}  // namespace tavrin_dataview

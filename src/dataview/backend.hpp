#pragma once
// The data view service as the dashboards see it: catalogue and data
// requests answered later, through polling.
//
// Three back ends implement it: the mock engine (MOCK), the live dashboard
// service client (LIVE) and the replay source (REPLAY). The host that owns a
// back end calls every operation from its own thread and pumps it once per
// pump of its own; nothing here is thread-safe. Requests never fail at once:
// each returns its id, and its outcome (a failure included) arrives later.
// When a view key is requested again, the earlier request's result may still
// arrive: hosts drop data results whose id is not the key's latest.
#include <string>
#include <string_view>
#include <vector>

#include "dataview/catalogue.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"

namespace dataview {

using ViewRequestId = RequestId;
// A data request's answer is the one result set.
using DataReply = DataResult;

// The data half of the service: what a host that only loads views (the mock
// wire) holds.
class DataRequests {
 public:
  virtual ~DataRequests() = default;
  // Loads the view's data; `key` names the view (a tab's identity).
  virtual ViewRequestId request_data(std::string_view key, const DataViewSpec& spec) = 0;
  // Forgets the key's latest data request; its result will not arrive.
  virtual void cancel(std::string_view key) = 0;
  // One step of the back end.
  virtual void pump() = 0;
  // The data results ready, oldest first.
  virtual std::vector<DataReply> take_data_replies() = 0;
};

// What a back end is asking for again after a failed answer (waiting for the
// next try, or the try out): the view keys whose data request is retried, in
// key order, and whether the data type catalogue is.
struct Retrying {
  std::vector<std::string> data;
  bool catalogue = false;
  friend bool operator==(const Retrying&, const Retrying&) = default;
};

// The whole service. `pump` is the one operation of `DataRequests`.
class DataViewBackend : public DataRequests {
 public:
  virtual ViewRequestId request_types() = 0;
  virtual ViewRequestId request_fields(std::string_view data_type) = 0;
  virtual ViewRequestId request_properties(std::string_view data_type) = 0;
  virtual ViewRequestId request_roles(std::string_view data_type) = 0;
  virtual ViewRequestId request_defaults(std::string_view data_type, std::string_view role) = 0;
  // The distinct values of a field for the data a data spec selects.
  virtual ViewRequestId request_values(const DataSpec& data_spec, std::string_view field_id) = 0;
  // The catalogue answers ready, oldest first.
  virtual std::vector<CatalogueReply> take_replies() = 0;
  // What is being asked for again after a failed answer, as of the last
  // pump; a back end that never retries (the mock engine, a replay) has
  // nothing.
  virtual Retrying retrying() const { return {}; }
};

}  // namespace dataview

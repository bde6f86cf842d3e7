#pragma once
// The data service contract between the data slot and the two arms of the
// agent data store (the live vask machine and the mock store): request
// payloads, reply records and the ten-operation interface. Request ids are
// unique within an arm; replies of kinds Catalogue..Failed carry the id of
// the request they answer. The slot drives an arm on the frame thread.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/records.hpp"

namespace agentdata {

using RequestId = std::uint64_t;

struct QueryPayload {
  std::string schema;
  std::string sql;
  std::vector<Value> params;  // for the live arm; the mock ignores them
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
};

struct ExecutePayload {
  std::string schema;
  std::string sql;
  std::vector<Value> params;
  std::optional<std::string> confirm_token;
};

enum class LinkState : std::uint8_t { Connecting = 0, Up = 1, Lost = 2 };

namespace reply {
struct Catalogue {
  agentdata::Catalogue catalogue;
  RequestId request = 0;
};
struct Described {
  SchemaDescription schema;
  RequestId request = 0;
};
struct Page {
  ResultPage page;
  RequestId request = 0;
};
struct Plan {
  std::string text;
  RequestId request = 0;
};
struct Executed {
  std::optional<std::string> batch;
  std::uint64_t affected = 0;
  RequestId request = 0;
};
struct NeedsConfirm {
  std::string token;
  std::uint64_t estimate = 0;
  RequestId request = 0;
};
struct History {
  std::vector<HistoryEntry> entries;
  RequestId request = 0;
};
struct Failed {
  StoreError error;
  RequestId request = 0;
};
struct DataChanged {
  std::string schema;
  std::optional<std::string> table;
};
struct SchemaDropped {
  std::string schema;
};
struct Link {
  LinkState state = LinkState::Connecting;
};
}  // namespace reply

// The reply kinds in their numbered order (the variant index is the kind).
using ServiceReply = std::variant<reply::Catalogue, reply::Described, reply::Page, reply::Plan, reply::Executed,
                                  reply::NeedsConfirm, reply::History, reply::Failed, reply::DataChanged,
                                  reply::SchemaDropped, reply::Link>;

// The request a reply answers; none for notifications.
std::optional<RequestId> reply_request(const ServiceReply& r);

// A page of query rows as the data service hands it over: the store's page
// record, whose `truncated` flag is the page's "more" (further rows exist).
using QueryPage = ResultPage;

namespace request {
struct Catalogue {};
struct Describe {
  std::string schema;
};
struct Query {
  std::uint64_t tab = 0;
  bool append = false;
  QueryPayload payload;
};
struct Explain {
  std::uint64_t tab = 0;
  QueryPayload payload;
};
struct Execute {
  std::uint64_t tab = 0;
  ExecutePayload payload;
};
struct History {
  std::string schema;
  std::string table;
  std::string key;  // the row's key text (`row_label` of its key values)
};
struct Cancel {
  RequestId request = 0;
};
}  // namespace request

// One queued service request; the variant index is the kind byte.
using DataRequest = std::variant<request::Catalogue, request::Describe, request::Query, request::Explain,
                                 request::Execute, request::History, request::Cancel>;

namespace pending {
struct Catalogue {};
struct Describe {
  std::string schema;
};
struct Query {
  std::uint64_t tab = 0;
  bool append = false;
};
struct Explain {
  std::uint64_t tab = 0;
};
// The write's statement and tab, and the schema it ran against: a write
// whose tab closed while it was in flight still names the relation it wrote,
// so its answer can re-query the tabs that show it.
struct Execute {
  std::string sql;
  std::uint64_t tab = 0;
  std::string schema;
};
struct History {};
}  // namespace pending

// What a sent request will answer, kept under the id the service returned.
using PendingRequest = std::variant<pending::Catalogue, pending::Describe, pending::Query, pending::Explain,
                                    pending::Execute, pending::History>;

class DataService {
 public:
  virtual ~DataService() = default;
  virtual RequestId catalogue() = 0;
  virtual RequestId describe(const std::string& schema) = 0;
  virtual RequestId query(const QueryPayload& q) = 0;
  virtual RequestId explain(const QueryPayload& q) = 0;
  virtual RequestId execute(const ExecutePayload& e) = 0;
  virtual RequestId history(const std::string& schema, const std::string& table, const std::string& row_id) = 0;
  virtual void cancel(RequestId id) = 0;
  // Lets the arm answer what is due; `now_ms` is ms since 1970-01-01 UTC.
  virtual void poll(std::int64_t now_ms) = 0;
  virtual std::vector<ServiceReply> take_replies() = 0;
  virtual bool busy() const = 0;
};

}  // namespace agentdata

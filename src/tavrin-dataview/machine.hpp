#pragma once
// The data view machine: the live data service as the dashboards see it.
//
// Its owner (the dashboard machine's shell) keeps one machine and drives it
// from its pump: `poll`, then `on_reply` for each REST reply it recorded for
// the machine, then `submit_outbound`. Every call runs on that one thread and
// the machine takes no locks. Requests become tool calls (params.hpp) held
// until the session is up; data and values replies are decoded on the REST
// workers by finish steps that share nothing with the machine (they own
// copies of what they need), and come back as typed payloads. Catalogue
// replies are decoded here, on the owner's thread.
//
// A data request whose answer failed in a way that may pass (the service not
// reached, its answer lost, cut short or not read, a time-out on either
// side) is sent again with backoff on the owner's clock (`set_now`), capped
// and jittered, and at once after a sign-in; its result arrives only when an
// answer reads or is the service's own refusal. While it waits, `retrying`
// names its view key so the view can say so.
//
// Never: touch the network itself, throw from a finish step (a decoder fault
// is a `Failed` result naming it), or re-decode a hooked reply whose body the
// REST client already handed to the finish step.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "machine-shell/retry.hpp"
#include "auth/rest.hpp"
#include "dataview/backend.hpp"
#include "dataview/reply.hpp"
#include "dataview/spec.hpp"
#include "tavrin-dataview/capture.hpp"
#include "tavrin-dataview/catalogue_records.hpp"
#include "tavrin-dataview/tools.hpp"

namespace tavrin_dataview {

inline constexpr std::string_view kMachineLog = "tavrin_dataview::machine";
inline constexpr std::string_view kReplyLog = "tavrin_dataview";
inline constexpr std::string_view kMemoryLog = "tavrin_dataview::memory";

// What the machine needs of a REST client. `RestClientSubmitter` forwards to
// the real one; tests put a fake here that runs finish steps on their thread.
class RestSubmitter {
 public:
  virtual ~RestSubmitter() = default;
  virtual auth::RestId submit(auth::RestRequest request) = 0;
  virtual auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) = 0;
};

class RestClientSubmitter final : public RestSubmitter {
 public:
  explicit RestClientSubmitter(auth::RestClient& client) : client_(client) {}
  auth::RestId submit(auth::RestRequest request) override { return client_.submit(std::move(request)); }
  auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) override {
    return client_.submit_with_finish(std::move(request), std::move(finish));
  }

 private:
  auth::RestClient& client_;
};

using LocalId = std::uint64_t;
using dataview::DataResult;
using dataview::RequestId;

// RequestId(7)
std::string debug_text_request(RequestId id);

namespace job {
struct Types {
  std::vector<RequestId> waiters;  // none for the warm-up
};
struct Fields {
  std::vector<RequestId> waiters;
  std::string data_type;
};
struct Properties {
  std::string data_type;
  RequestId request = 0;
};
struct Roles {
  std::string data_type;
  RequestId request = 0;
};
struct Defaults {
  std::string data_type;
  std::string role;
  RequestId request = 0;
};
struct Values {
  std::string field_id;
  RequestId request = 0;
  std::shared_ptr<const std::string> capture;  // spec text, with a capture store
};
struct Data {
  std::string key;
  RequestId request = 0;
  std::shared_ptr<const std::string> capture;
  // The tool call as first sent, sent again when the answer failed.
  std::shared_ptr<const auth::RestRequest> call;
};
}  // namespace job
using ServiceJob = std::variant<job::Types, job::Fields, job::Properties, job::Roles, job::Defaults, job::Values, job::Data>;

struct CancelCounts {
  std::uint64_t queued = 0;     // removed from the pending queue
  std::uint64_t in_flight = 0;  // removed from jobs (outbound or given to the service)
  friend bool operator==(const CancelCounts&, const CancelCounts&) = default;
};

struct Submitted {
  auth::RestId rest;
  LocalId local = 0;
};

// A data reply's outcome as the finish step reads it: the result, and for a
// failure whether it may pass when asked again (`passing`: the service not
// reached, a 5xx, 408 or 429, a time-out on either side, an answer cut short
// or not read as its envelope or its document) and how it failed for the
// warning (`failure`: the status and the body's length or the transport's
// text, with our reader's error; never the service's text). The tool's own
// failure, any other status and the service's errors in a document that
// reads are the answer.
struct DataAnswer {
  DataResult result;
  bool passing = false;
  std::string failure;
};

// The finish steps' bodies, callable on any thread: a data reply's outcome to
// its answer, and a values reply's to its catalogue answer. With a capture
// store and a spec text the document is captured first.
DataAnswer read_data_answer(const auth::RestOutcome& outcome, RequestId request,
                            const std::shared_ptr<CaptureStore>& capture,
                            const std::shared_ptr<const std::string>& capture_text);
DataResult decode_data_outcome(const auth::RestOutcome& outcome, RequestId request,
                               const std::shared_ptr<CaptureStore>& capture,
                               const std::shared_ptr<const std::string>& capture_text);
CatalogueResult values_result(DataResult decoded, std::string field_id);

class DataViewMachine {
 public:
  explicit DataViewMachine(ToolSource source);

  RequestId request_types();
  RequestId request_fields(std::string_view data_type);
  RequestId request_properties(std::string_view data_type);
  RequestId request_roles(std::string_view data_type);
  RequestId request_defaults(std::string_view data_type, std::string_view role);
  RequestId request_values(const dataview::DataSpec& data, std::string_view field_id);
  RequestId request_data(std::string_view key, const dataview::DataViewSpec& spec);
  CancelCounts cancel(std::string_view key);

  void poll(bool ready_seen, bool connected);
  // The pump's clock (milliseconds since 1970), set before `poll`: a failed
  // catalogue warm-up is asked for again on it.
  void set_now(std::int64_t now_ms) { now_ = now_ms; }
  // When the next failed fetch (the warm-up, a view's data) is due again;
  // none while nothing waits.
  std::optional<std::int64_t> next_deadline() const;
  // The view keys whose data is asked for again (waiting or in its try), and
  // whether the catalogue is: from the first failure in a row until an
  // answer reads or is refused.
  dataview::Retrying retrying() const;
  std::vector<Submitted> submit_outbound(RestSubmitter& rest);
  void on_reply(LocalId local, auth::RestReply reply);

  std::vector<CatalogueResult> take_catalogue_results() { return std::exchange(catalogue_results_, {}); }
  std::vector<DataResult> take_data_results() { return std::exchange(data_results_, {}); }

  void set_capture(std::shared_ptr<CaptureStore> store) { capture_ = std::move(store); }

  bool online() const { return online_; }
  std::size_t pending_count() const { return pending_.size(); }

 private:
  struct Pending {
    ServiceJob job;
    LocalId local;
    auth::RestRequest request;
  };
  struct Outbound {
    LocalId local;
    auth::RestRequest request;
  };

  RequestId next_request() { return next_request_id_++; }
  void enqueue(ServiceJob job, auth::RestRequest request);
  auth::RestRequest catalogue_call(RequestKind kind, json::Value parameters) const;
  template <class J, class Match>
  J* find_job(Match&& match);
  void warm_up();
  // `message` answers the job's waiters; the warm-up's warning says
  // `failure` instead when given (how the answer failed: status, body
  // length, decoder error), since a refusal's message is the service's text.
  void fail_job(ServiceJob job, const std::string& message, std::string_view failure = {});
  // A data request's failure: asked for again when it may pass, else the
  // view's result.
  void data_failed(job::Data job, DataResult result, bool passing, std::string_view failure);
  void data_landed(const job::Data& job) { data_retries_.erase(job.key); }
  void take_due_data_retries(bool signed_in);
  void answer_catalogue(ServiceJob job, std::string_view text);
  void adopt_data(LocalId local, DataAnswer answer);
  void adopt_values(LocalId local, CatalogueResult result);
  void dispatch(LocalId local, const auth::RestOutcome& outcome, bool hooked_body_taken);
  void capture_discovery(const ServiceJob& job, std::string_view text);
  std::optional<ServiceJob> take_job(LocalId local);

  std::deque<Pending> pending_;
  std::vector<Outbound> outbound_;
  std::vector<CatalogueResult> catalogue_results_;
  std::vector<DataResult> data_results_;
  std::optional<std::vector<DataTypeEntry>> types_cache_;
  std::unordered_map<LocalId, ServiceJob> jobs_;
  std::map<std::string, RequestId, std::less<>> latest_by_key_;
  std::map<std::string, std::vector<dataview::FieldSpec>, std::less<>> fields_cache_;
  LocalId next_local_id_ = 1;
  RequestId next_request_id_ = 1;
  ToolSource source_;
  bool online_ = false;
  bool warm_up_started_ = false;
  std::int64_t now_ = 0;
  // The warm-up's types answer that failed (a held, cut or retyped reply),
  // asked for again with backoff until one reads.
  machine_shell::Retry warm_up_retry_{0x6476'7775ull};
  // A view's data request that failed, by view key: its backoff, and the
  // request while it waits for its next try (none while the try is out). A
  // new request for the key, or its cancel, ends it.
  struct DataRetry {
    machine_shell::Retry retry;
    std::optional<job::Data> waiting;
  };
  std::map<std::string, DataRetry, std::less<>> data_retries_;
  std::uint64_t data_retries_made_ = 0;
  std::shared_ptr<CaptureStore> capture_;
};

}  // namespace tavrin_dataview

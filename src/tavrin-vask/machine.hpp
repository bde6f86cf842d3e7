#pragma once
// The data-store machine: the data slot's requests as tool calls, one job
// per call, replies read into the store's model, drop confirmation, and the
// data channels that announce changes.
//
// Single-threaded: touched only under the shell's machine lock, except
// `decode_reply`, which runs on a REST worker over a copy of the job's kind
// and the reply alone. It never blocks, never touches a thread or a socket,
// and never resends a drop the server asked to confirm: that ask goes to the
// slot, whose user decides.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "agentdata-model/service.hpp"
#include "auth/rest.hpp"
#include "machine-shell/retry.hpp"
#include "machine-shell/shell.hpp"
#include "tavrin-vask/wire.hpp"

namespace tavrin_vask {

inline constexpr std::string_view kMachineLog = "tavrin_vask::machine";

using machine_shell::RequestId;
using StoreReply = agentdata::ServiceReply;
using LinkState = agentdata::LinkState;  // Connecting, Up (Ready), Lost (Disconnected)

namespace vask_request {
struct Catalogue {
  RequestId id = 0;
};
struct Describe {
  RequestId id = 0;
  std::string schema;
};
struct Query {
  RequestId id = 0;
  QueryArgs args;
};
struct Explain {
  RequestId id = 0;
  QueryArgs args;
};
struct Execute {
  RequestId id = 0;
  ExecuteArgs args;
};
struct History {
  RequestId id = 0;
  std::string schema, table, row_id;
};
// A drop; with the token the server gave, the confirmed attempt.
struct DropSchema {
  RequestId id = 0;
  std::string schema;
  std::optional<std::string> confirm_token;
};
struct Forget {
  RequestId id = 0;
};
}  // namespace vask_request

using VaskRequest = std::variant<vask_request::Catalogue, vask_request::Describe, vask_request::Query,
                                 vask_request::Explain, vask_request::Execute, vask_request::History,
                                 vask_request::DropSchema, vask_request::Forget>;

namespace vask_notice {
struct Dropped {
  RequestId id = 0;
  DropOutcome outcome;
};
struct DropFailed {
  RequestId id = 0;
  std::string schema;
  std::string message;
};
// The server asks to confirm a drop: the slot asks its user and, on yes,
// drops again with the token.
struct DropConfirm {
  RequestId id = 0;
  std::string schema;
  std::uint64_t estimate = 0;
  std::string token;
};
struct SubscribeRefused {
  std::string channel;
  std::string reason;
};
// The catalogue failed in passing and is being asked for again
// (`retrying`), or that ended: it arrived, it was refused, or it is no
// longer asked for.
struct CatalogueRetry {
  bool retrying = false;
};
}  // namespace vask_notice

using VaskNotice = std::variant<vask_notice::Dropped, vask_notice::DropFailed, vask_notice::DropConfirm,
                                vask_notice::SubscribeRefused, vask_notice::CatalogueRetry>;

// The notice's request id; none for SubscribeRefused and CatalogueRetry.
std::optional<RequestId> notice_request(const VaskNotice& n);

namespace job_kind {
struct Catalogue {};
struct Describe {
  std::string schema;
};
struct Query {};
struct Explain {};
struct Execute {};
struct History {};
struct Drop {
  std::string schema;
  bool confirmed = false;
};
}  // namespace job_kind

using JobKind = std::variant<job_kind::Catalogue, job_kind::Describe, job_kind::Query, job_kind::Explain,
                             job_kind::Execute, job_kind::History, job_kind::Drop>;

// A drop's reply read both ways (an opening error is carried by both).
struct DropReading {
  std::expected<ExecuteOutcome, ToolError> execute;
  std::expected<DropOutcome, ToolError> drop;
};

// A catalogue reply that failed, with how it failed as a warning may say it
// (the status and the body's length, or the transport's text; the decoder's
// error for a reply it could not read): the error's message may be the
// service's own text, which no log line repeats.
struct CatalogueFailure {
  ToolError error;
  std::string failure;
};

// One decoded reply: the reading of the job kind's reader, or its error.
using JobOutcome = std::variant<std::expected<std::vector<agentdata::SchemaEntry>, ToolError>,
                                std::expected<agentdata::SchemaDescription, ToolError>,
                                std::expected<agentdata::ResultPage, ToolError>,
                                std::expected<std::string, ToolError>,  // plan
                                std::expected<ExecuteOutcome, ToolError>,
                                std::expected<std::vector<agentdata::HistoryEntry>, ToolError>, DropReading,
                                CatalogueFailure>;

class VaskMachine {
 public:
  using Request = VaskRequest;
  using Update = StoreReply;
  using Side = VaskNotice;
  using Outcome = JobOutcome;

  static JobOutcome decode_reply(const JobKind& kind, const auth::RestOutcome& reply);

  // ---- the shell's pump ----
  void set_now(std::int64_t now) { now_ = now; }
  void on_items(std::vector<machine_shell::SessionItem> items);
  void on_item(const machine_shell::SessionItem& item);
  void on_request(VaskRequest request);
  // After the replies: the first pump tells the slot the link is connecting.
  void tick(std::int64_t now);
  std::optional<auth::FinishStep> job_decoder(std::uint64_t job) const;
  void on_job_outcome(std::uint64_t job, JobOutcome outcome);
  void decode_inline(std::uint64_t job, const auth::RestReply& reply);
  std::vector<machine_shell::OutboundFrame> take_frames() { return std::exchange(frames_, {}); }
  std::vector<machine_shell::OutboundRest> take_rest() { return std::exchange(rest_, {}); }
  bool pending() const { return !jobs_.empty(); }
  // The failed catalogue's retry; none while nothing waits.
  std::optional<std::int64_t> next_deadline() const { return catalogue_retry_.deadline(); }
  std::vector<StoreReply> take_outbox() { return std::exchange(replies_, {}); }
  // Drop notices first, in order, then one SubscribeRefused per refusal.
  std::vector<VaskNotice> take_side();

  void subscribe_wanted();

  // ---- reads for tests and benchmarks ----
  bool ready() const { return ready_; }
  const std::set<std::string>& wanted() const { return wanted_; }
  const std::set<std::string>& subscribed() const { return subscribed_; }
  std::size_t jobs() const { return jobs_.size(); }
  std::size_t held() const { return held_.size(); }

 private:
  void dispatch(VaskRequest request);
  void start_job(RequestId id, JobKind kind, auth::RestRequest request);
  void forget(RequestId id);
  void drop_step(RequestId id, const job_kind::Drop& kind, DropReading reading);
  void set_link(LinkState state);

  struct Job {
    RequestId id = 0;
    JobKind kind;
  };

  std::vector<VaskRequest> held_;
  // A catalogue that failed in passing (the service unreachable, its answer
  // cut or unreadable, timed out) is asked for again with the machines'
  // backoff under the same request id until one answer reads: the Data
  // section has nothing to show without it, and a failure answered after a
  // few seconds would leave it empty for the rest of the run. A refusal is
  // answered at once. A new catalogue request (the section opened, a
  // refresh) is sent at once, whatever an older one waits for, and keeps
  // the count of failures in a row.
  machine_shell::Retry catalogue_retry_{0x7661'736bull};
  std::vector<RequestId> catalogue_again_;  // the ids waiting for the retry
  void ask_catalogue_again();
  // A catalogue is asked for: held, out, or waiting for its retry.
  bool catalogue_wanted() const;
  std::map<std::uint64_t, Job> jobs_;
  std::uint64_t job_counter_ = 0;
  std::vector<machine_shell::OutboundRest> rest_;
  std::vector<machine_shell::OutboundFrame> frames_;
  std::vector<StoreReply> replies_;
  std::vector<VaskNotice> drop_notices_;
  bool catalogue_retry_told_ = false;  // the last CatalogueRetry published
  std::vector<std::pair<std::string, std::string>> refusals_;
  std::set<std::string> wanted_;
  std::set<std::string> subscribed_;
  std::int64_t now_ = 0;
  bool ready_ = false;
  std::optional<LinkState> link_;
};

}  // namespace tavrin_vask

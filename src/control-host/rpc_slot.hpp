#pragma once
// The dashboard calls slot: the agent tools' asks queued as session messages
// arrive and handed to the frame loop at most 8 at a time (the queue holds
// at most 64), each answer sent once on the session; and the backend's
// arms: the mock data engine of mock runs, and the replay of a capture
// directory (its captured corpus, principal and data replies).
//
// Frame thread only; the session's send is the session's own and safe to
// call from here. The replay arm's worker thread is the data view replay
// machine's.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard-persist/mock.hpp"
#include "dataview/backend.hpp"
#include "document-host/persist_host.hpp"
#include "document-host/service.hpp"
#include "os/env.hpp"
#include "tavrin/dashboard_rpc.hpp"

namespace control_host {

inline constexpr std::size_t kAskQueueBound = 64;
inline constexpr std::size_t kAskBatch = 8;
// The most documents `DASH_REPLAY`'s copy count may ask for.
inline constexpr std::uint64_t kMaxReplayCopies = 10'000;
inline constexpr std::uint32_t kMockEnginePacing = 20;

struct RpcAsk {
  enum class Kind : std::uint8_t {
    ListDashboardViews = 0,
    GetDashboardView = 1,
    ApplyDataViewToDashboard = 2,
    CreateDashboardView = 3,
    ListDataTypes = 4,
  };
  Kind kind = Kind::ListDashboardViews;
  std::string correlation_id;
  std::string body;  // the request record's JSON
  // The record as the decoder read it; the answering code reads this, never
  // the body again.
  tavrin::dashboard_rpc::DashboardRequest request;
  // "ListDashboardViewsRequest", ...
  std::string_view kind_name() const;
};

struct RpcAnswer {
  std::string name;
  std::string body;  // the whole answer frame's JSON
};

// The session's send of one JSON text; false when it refused (not
// connected or not authenticated).
class RpcSession {
 public:
  virtual ~RpcSession() = default;
  virtual bool send(std::string_view json) = 0;
};

// What the session's dashboard-call decoder made of a message.
struct NotADashboardCall {};
using DecodedCall = std::variant<NotADashboardCall, std::string /* the decoder's error */, RpcAsk>;

// The session's dashboard-call decoder over one server message (its type
// name and JSON body): parsed once, the ask carrying the record. With the
// session's reading of the body (`auth::session::ServerMessage::document`)
// the call is read from it and the text is not read again.
DecodedCall decode_call(std::string_view type, std::string_view body, const json::Value* reading = nullptr);

class RpcAsks {
 public:
  RpcAsks() = default;
  explicit RpcAsks(std::shared_ptr<RpcSession> session) : session_(std::move(session)) {}

  void offer(DecodedCall call);
  // One server message of the dashboard-call channel, decoded and offered.
  void offer_message(std::string_view type, std::string_view body, const json::Value* reading = nullptr) {
    offer(decode_call(type, body, reading));
  }
  std::vector<RpcAsk> take_batch();
  bool send_answer(const RpcAnswer& answer);

  std::size_t queued() const { return asks_.size(); }
  std::uint64_t dropped_total() const { return dropped_total_; }
  std::uint64_t dropped_in_storm() const { return dropped_in_storm_; }

 private:
  std::deque<RpcAsk> asks_;
  std::shared_ptr<RpcSession> session_;
  std::uint64_t dropped_total_ = 0;
  std::uint64_t dropped_in_storm_ = 0;
};

// `DASH_REPLAY`: a directory, optionally ":" and a copy count.
struct ReplayArg {
  std::string dir;
  std::optional<std::uint64_t> copies;
  friend bool operator==(const ReplayArg&, const ReplayArg&) = default;
};

struct ReplayError {
  dashboard_persist::IoError::Kind kind = dashboard_persist::IoError::Kind::Other;
  std::string message;
};

class RpcSlot {
 public:
  enum class Arm : std::uint8_t { Mock, Live, Replay };

  // The `Mock` arm: the mock data engine for `today`, paced 20, with
  // `DASH_MOCK_ROWS`'s multiplier.
  static RpcSlot open_mock_engine(std::string today, const os::Env& env);
  static RpcSlot live() { return RpcSlot(Arm::Live); }
  // The `Replay` arm and the captured corpus as a store for the host.
  struct Replayed;
  static std::expected<Replayed, ReplayError> open_replay(const std::filesystem::path& dir,
                                                          std::optional<std::uint64_t> copies);

  Arm arm() const { return arm_; }
  // The data view service of the arm (the mock engine or the replay
  // machine); none in `Live`.
  dataview::DataViewBackend* data() const { return data_.get(); }
  std::shared_ptr<dataview::DataViewBackend> shared_data() const { return data_; }
  // One step of the data view service beside the store (the host's pump).
  document_host::StoreArm::DataStep data_step() const;
  std::size_t documents() const { return documents_; }

 private:
  explicit RpcSlot(Arm arm) : arm_(arm) {}
  Arm arm_;
  std::shared_ptr<dataview::DataViewBackend> data_;
  std::size_t documents_ = 0;
};

struct RpcSlot::Replayed {
  RpcSlot slot;
  dashboard_persist::MockStore store;
};

// The `Replay` start as boot runs it: the capture opened (an error stops the
// start: boot prints "[app] DASH_REPLAY: {} -- refusing to start the MOCK in
// its place" and exits with 1), the document host built over its corpus with
// the copy count as the dashboard limit, and the slot whose data view service
// the host's pump steps.
struct ReplayStart {
  std::unique_ptr<document_host::PersistHost> host;
  RpcSlot slot;
};
std::expected<ReplayStart, ReplayError> start_replay(const ReplayArg& arg, document_host::HostContext ctx,
                                                     std::string today);

// The principal's user id: the live shell's once registered, else the store's.
std::optional<std::string> principal_id(const document_host::DocumentService& arm);
// (user id, display name): ("—", "connecting…") before a live principal; the
// store user's name in mock and replay (the principal itself when absent).
std::pair<std::string, std::string> whoami(const document_host::DocumentService& arm);
// The same answer written into `out`, whose texts keep their storage: on the
// mock and replay arms an unchanged principal allocates nothing.
void whoami_into(const document_host::DocumentService& arm, std::pair<std::string, std::string>& out);

}  // namespace control_host

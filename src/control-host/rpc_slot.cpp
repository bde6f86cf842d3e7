// The dashboard calls slot.
//
// Sections:
//   1. The ask queue
//   2. Counts
//   3. The arms: mock engine, replay
//   4. Identity and row lookup
#include "control-host/rpc_slot.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/white_space.hpp"
#include "dashboard-persist/file_io.hpp"
#include "dataview/mock.hpp"
#include "document-host/log.hpp"
#include "json/reader.hpp"
#include "tavrin-dataview/replay.hpp"

namespace control_host {

namespace dp = dashboard_persist;
using document_host::eprint;

namespace {
// Log target of the two warnings about a full ask queue, the first drop and the end of the storm.
// The other lines here go straight to standard error through `eprint`.
constexpr std::string_view kTarget = "tavrin_client::rpc_slot";
constexpr std::size_t kEchoCap = 400;  // outside text echoed to stderr is capped
}  // namespace

// ---- 1. The ask queue ---------------------------------------------------------------------

std::string_view RpcAsk::kind_name() const {
  // No default case, so a compiler that checks enum switches can point out a kind added without a
  // name. The return after the switch serves only a value outside the enumerators.
  switch (kind) {
    case Kind::ListDashboardViews: return "ListDashboardViewsRequest";
    case Kind::GetDashboardView: return "GetDashboardViewRequest";
    case Kind::ApplyDataViewToDashboard: return "ApplyDataViewToDashboardRequest";
    case Kind::CreateDashboardView: return "CreateDashboardViewRequest";
    case Kind::ListDataTypes: return "ListDataTypesRequest";
  }
  return "ListDashboardViewsRequest";
}

// Sorts a message into the three alternatives that `RpcAsks::offer` tells apart: not a dashboard
// call, the decoder's error text, or a filled ask.
DecodedCall decode_call(std::string_view type, std::string_view body, const json::Value* reading) {
  namespace rpc = tavrin::dashboard_rpc;
  rpc::RequestParse parsed = rpc::parse_request(type, body, reading);
  if (std::holds_alternative<rpc::NotDashboardRequest>(parsed)) return NotADashboardCall{};
  if (auto* bad = std::get_if<rpc::Invalid>(&parsed)) return std::move(bad->text);
  auto& request = std::get<rpc::DashboardRequest>(parsed);
  RpcAsk ask;
  // The kind is the index of the request's alternative, so `RpcAsk::Kind` must list its values in
  // the order of the `DashboardRequest` variant: index 2 becomes `ApplyDataViewToDashboard`.
  // Reordering one without the other mislabels asks in the log.
  ask.kind = static_cast<RpcAsk::Kind>(request.index());
  // Each request record carries a correlation id, so one generic visitor serves them all. It must
  // be copied out before `request` is moved into the ask below.
  ask.correlation_id = std::visit([](const auto& r) { return r.correlation_id; }, request);
  ask.body = std::string(body);
  ask.request = std::move(request);
  return ask;
}

// Only a decoded ask can enter the queue. Other messages are ignored silently, and a decode error
// is logged but gets no answer on the session.
void RpcAsks::offer(DecodedCall call) {
  if (std::holds_alternative<NotADashboardCall>(call)) return;
  if (auto* err = std::get_if<std::string>(&call)) {
    eprint(fmt::format("[rpc] {}", base::log_safe(*err, kEchoCap)));
    return;
  }
  RpcAsk ask = std::move(std::get<RpcAsk>(call));
  // With 64 asks waiting the new one is dropped and the older ones keep their places, so the
  // queue's memory stays bounded however fast messages arrive.
  if (asks_.size() < kAskQueueBound) {
    asks_.push_back(std::move(ask));
    return;
  }
  // Read before the counters move, so just the first drop of a storm is logged. If 70 asks arrive
  // with no batch taken between them, 6 are dropped and one warning is written.
  const bool first = dropped_in_storm_ == 0;
  dropped_total_ += 1;
  dropped_in_storm_ += 1;
  if (first) {
    base::log::warn(kTarget,
                    "[rpc] {} {} dropped: {} asks already queued (the server's call will time out); further drops in "
                    "this storm are counted, not said",
                    ask.kind_name(), base::log_safe(ask.correlation_id, kEchoCap), kAskQueueBound);
  }
}

// Hands over the oldest asks first and keeps the rest for later calls: 20 queued asks leave in
// batches of 8, 8 and 4. An empty queue gives an empty vector.
std::vector<RpcAsk> RpcAsks::take_batch() {
  const std::size_t n = std::min(asks_.size(), kAskBatch);
  std::vector<RpcAsk> out(std::make_move_iterator(asks_.begin()), std::make_move_iterator(asks_.begin() + n));
  asks_.erase(asks_.begin(), asks_.begin() + n);
  // A storm ends when the queue has drained completely, not when it first has room again. Ending
  // it earlier would write a new pair of warnings each time a nearly full queue wavered around its
  // bound.
  if (asks_.empty() && dropped_in_storm_ != 0) {
    base::log::warn(kTarget, "[rpc] the storm passed: {} ask(s) were dropped while the queue was full ({} in all this "
                             "session)",
                    dropped_in_storm_, dropped_total_);
    // Only the storm's count restarts, which also arms the warning for the next first drop.
    // `dropped_total_` keeps growing.
    dropped_in_storm_ = 0;
  }
  return out;
}

// Each way to fail writes one line and returns false. The answer is not kept or queued again, so a
// caller that gets false has nothing further to wait for.
bool RpcAsks::send_answer(const RpcAnswer& answer) {
  const std::string name = base::log_safe(answer.name, kEchoCap);
  if (!session_) {
    eprint(fmt::format("[rpc] {} has no session to answer on (the mock arm composes none); dropped", name));
    return false;
  }
  // The body is parsed only to prove that it is well-formed JSON; the text that goes out is the
  // original, unchanged.
  if (auto parsed = json::parse(answer.body); !parsed) {
    eprint(fmt::format("[rpc] unserialisable reply {}: {}", name, base::log_safe(parsed.error().display(), kEchoCap)));
    return false;
  }
  if (!session_->send(answer.body)) {
    eprint(fmt::format("[rpc] transport refused {} (guard closed); dropped -- the server's call will time out", name));
    return false;
  }
  return true;
}

// ---- 2. Counts -----------------------------------------------------------------------------

namespace {

// An unsigned decimal with an optional leading "+", trimmed; none for a lone
// sign, any "-", other characters, an empty text or an overflow.
std::optional<std::uint64_t> unsigned_count(std::string_view text) {
  text = base::trim_white_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // `from_chars` stops at the first character that is no digit without reporting an error, so the
  // end must be compared too: "12x" yields 12 but ends early and is refused. Overflow shows in
  // `ec`, while " +12 " has become "12" by now and passes.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// ---- 3. The arms: mock engine, replay --------------------------------------------------------

RpcSlot RpcSlot::open_mock_engine(std::string today, const os::Env& env) {
  auto engine = std::make_shared<dataview::mock::MockEngine>(std::move(today));
  engine->set_delay(kMockEnginePacing);
  if (auto rows = env.text("DASH_MOCK_ROWS")) {
    if (auto n = unsigned_count(*rows)) {
      // A multiplier of 0 is raised to 1, and the line below prints the value in force. Text that
      // is no count leaves the engine's own multiplier and prints nothing.
      const std::uint64_t m = std::max<std::uint64_t>(*n, 1);
      engine->set_row_multiplier(m);
      eprint(fmt::format("[app] mock rows x{} (DASH_MOCK_ROWS)", m));
    }
  }
  RpcSlot slot(Arm::Mock);
  slot.data_ = std::move(engine);
  return slot;
}

// The step holds its own share of the data service, so it stays valid after the slot is moved or
// destroyed. Without a service, as in `Live`, the returned function is empty and must be tested
// before it is called.
document_host::StoreArm::DataStep RpcSlot::data_step() const {
  if (!data_) return {};
  return [data = data_] { data->pump(); };
}

std::expected<RpcSlot::Replayed, ReplayError> RpcSlot::open_replay(const std::filesystem::path& dir,
                                                                   std::optional<std::uint64_t> copies) {
  // 1. The principal: "principal.json"'s string "id", else the default.
  std::optional<std::string> principal;
  // A missing file, broken JSON or an "id" that is no string is not an error here. Each leaves
  // `principal` empty, and the default takes over.
  if (auto text = dp::read_text_file(dir / "principal.json")) {
    if (auto v = json::parse(*text); v && v->is_object()) {
      if (const json::Value* id = v->as_object().find("id"); id != nullptr && id->is_string()) principal = id->as_string();
    }
  }
  const bool defaulted = !principal;
  // 2. The corpus: what an earlier replay of this folder saved, when it
  // saved anything (the start line promises that saves are kept), else the
  // capture as it was captured.
  dp::MockStore store{principal.value_or("replay")};
  const auto store_file = dir / "mock-store.json";
  const auto saved_file = document_host::replay_state_dir(dir) / "mock-store.json";
  // The result has three outcomes: an error stops the replay, true means the store was filled from
  // the saved file, and false means there was nothing to read, which leads on to the captured
  // corpus.
  const std::expected<bool, dp::IoError> saved = dp::mock::read_store(store, saved_file);
  if (!saved) {
    // The earlier replay's saves are the user's work: never replayed over.
    return std::unexpected(ReplayError{
        saved.error().kind,
        fmt::format("what an earlier replay of this folder saved, {}, does not read ({}) -- move that file away to "
                    "replay the capture as it was captured",
                    saved_file.string(), saved.error().message)});
  }
  if (*saved) {
    eprint(fmt::format("[app] replay: opening what an earlier replay saved in {} (remove that folder to replay the "
                       "capture as it was captured)",
                       base::log_safe(saved_file.parent_path().string())));
  } else {
    auto read = dp::mock::read_store(store, store_file);
    if (!read) {
      const dp::IoError& e = read.error();
      // `InvalidData` means that the file was read but its content was not a store, so the message
      // says so. Other kinds pass on the I/O error's own words.
      const std::string why = e.kind == dp::IoError::Kind::InvalidData
                                  ? fmt::format("it does not read as a dashboard store ({})", e.message)
                                  : e.message;
      return std::unexpected(
          ReplayError{e.kind, fmt::format("the captured corpus {} is unreadable: {}", store_file.string(), why)});
    }
    if (!*read) {
      return std::unexpected(
          ReplayError{dp::IoError::Kind::NotFound,
                      fmt::format("no captured corpus at {} -- run once with DASH_CAPTURE=<dir> under TAVRIN_LIVE=1",
                                  store_file.string())});
    }
  }
  // 3. A defaulted principal becomes the store's first user.
  if (defaulted && !store.users().empty()) store.set_principal(store.users().front().first);
  // 4, 5. Copies for load tests, capped; nothing to copy from an empty corpus.
  const std::size_t captured = store.to_store().docs.size();
  // The cap is checked before the cast and before any copying, so an excessive count costs no
  // memory. It is inclusive: 10000 passes and 10001 is refused.
  if (copies) {
    if (*copies > kMaxReplayCopies) {
      return std::unexpected(ReplayError{dp::IoError::Kind::InvalidData,
                                         fmt::format("the copy count {} is above the most this build opens ({})",
                                                     *copies, kMaxReplayCopies)});
    }
    // `captured` was counted before duplication, so the line can name both the old number and the
    // requested one. It is printed only when copies were really made.
    if (captured > 0 && store.duplicate_to(static_cast<std::size_t>(*copies)).size() > 0) {
      eprint(fmt::format("[app] replay: {} captured dashboard(s) duplicated to {} (DASH_REPLAY :N)", captured, *copies));
    }
  }
  // 6-9. The data and discovery replies, indexed once, served by the replay
  // worker ("dataview-replay").
  auto machine = tavrin_dataview::ReplayMachine::open(dir);
  if (!machine) return std::unexpected(ReplayError{dp::IoError::Kind::Other, machine.error()});
  // 10.
  eprint(fmt::format("[app] replay: {} data document(s), {} discovery document(s) from {}",
                     (*machine)->data_documents(), (*machine)->discovery_documents(), base::log_safe(dir.string())));
  // 11.
  RpcSlot slot(Arm::Replay);
  // Counted again here so that the copies are included, and before the store is moved into the
  // result.
  slot.documents_ = store.to_store().docs.size();
  slot.data_ = std::shared_ptr<dataview::DataViewBackend>(std::move(*machine));
  return Replayed{std::move(slot), std::move(store)};
}

// Opens the capture, then splits it: the store moves into the arm that the host owns, while the
// slot goes back to the caller. Both share one data service, which the host steps through
// `data_step`.
std::expected<ReplayStart, ReplayError> start_replay(const ReplayArg& arg, document_host::HostContext ctx,
                                                     std::string today) {
  const std::filesystem::path dir = arg.dir;
  auto opened = RpcSlot::open_replay(dir, arg.copies);
  if (!opened) return std::unexpected(std::move(opened.error()));
  auto arm = std::make_unique<document_host::StoreArm>(document_host::HostMode::Replay, std::move(opened->store),
                                                       std::move(today), opened->slot.data_step());
  std::optional<std::size_t> limit;
  // `open_replay` has already refused counts above its cap, so this cast cannot truncate.
  if (arg.copies) limit = static_cast<std::size_t>(*arg.copies);
  auto host = document_host::PersistHost::replayed(dir, std::move(arm), limit, std::move(ctx));
  return ReplayStart{std::move(host), std::move(opened->slot)};
}

// ---- 4. Identity and row lookup -----------------------------------------------------------------

std::optional<std::string> principal_id(const document_host::DocumentService& arm) { return arm.principal(); }

std::pair<std::string, std::string> whoami(const document_host::DocumentService& arm) {
  std::pair<std::string, std::string> out;
  whoami_into(arm, out);
  return out;
}

// Fills both texts on every path, so nothing of an earlier answer remains in `out`. It uses
// `assign` rather than new strings to reuse their storage.
void whoami_into(const document_host::DocumentService& arm, std::pair<std::string, std::string>& out) {
  if (arm.mode() == document_host::HostMode::Live) {
    auto id = arm.principal();
    // No principal yet is a normal state while connecting, so placeholders are written instead of
    // an error. Once there is one, its id stands in for a missing display name.
    if (!id) {
      out.first.assign("\xE2\x80\x94");
      out.second.assign("connecting\xE2\x80\xA6");
      return;
    }
    out.second.assign(arm.principal_display().value_or(*id));
    out.first.assign(*id);
    return;
  }
  if (const dp::MockStore* store = arm.store()) {
    const std::string& id = store->principal();
    out.first.assign(id);
    // A linear search by id. With the principal "u2" and users ("u1", "Ann") and ("u2", "Bo") the
    // name is "Bo"; an id not in the list is shown as its own name.
    for (const auto& [uid, name] : store->users()) {
      if (uid == id) {
        out.second.assign(name);
        return;
      }
    }
    out.second.assign(id);
    return;
  }
  // Reached on an arm that is not live and has no store. The principal serves as both id and name,
  // and both are empty when there is none.
  out.first.assign(arm.principal().value_or(std::string()));
  out.second.assign(out.first);
}

}  // namespace control_host

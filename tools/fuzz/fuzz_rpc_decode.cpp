// libFuzzer target: the dashboard calls slot's decoder of server messages
// (`control_host::decode_call`) and its ask queue.
//
// The input's first line is the message's type name, the rest its body; the
// body is also decoded under each request type the client answers. Each
// message is decoded twice: from its text alone and with the session's one
// reading of it (`auth::session::decode_server_message`), and both roads
// must give the same answer: not a call, the same refusal, or an ask of the
// same kind with the same record. An ask names its type, keeps the body
// whole and carries the record it was read as; the queue never holds more
// than its bound nor hands out more than a batch.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "auth/frames.hpp"
#include "control-host/rpc_slot.hpp"

namespace {

namespace rq = tavrin::dashboard_rpc::request;
using control_host::DecodedCall;
using control_host::RpcAsk;

bool same_record(const rq::ListDashboardViews& a, const rq::ListDashboardViews& b) {
  return a.correlation_id == b.correlation_id;
}
bool same_record(const rq::GetDashboardView& a, const rq::GetDashboardView& b) {
  return a.correlation_id == b.correlation_id && a.view_id == b.view_id;
}
bool same_record(const rq::ApplyDataViewToDashboard& a, const rq::ApplyDataViewToDashboard& b) {
  return a.correlation_id == b.correlation_id && a.view_id == b.view_id &&
         a.data_view_spec_json == b.data_view_spec_json;
}
bool same_record(const rq::CreateDashboardView& a, const rq::CreateDashboardView& b) {
  return a.correlation_id == b.correlation_id && a.dashboard_id == b.dashboard_id && a.name == b.name &&
         a.data_view_spec_json == b.data_view_spec_json && a.feed == b.feed;
}
bool same_record(const rq::ListDataTypes& a, const rq::ListDataTypes& b) {
  return a.correlation_id == b.correlation_id;
}

bool same_request(const tavrin::dashboard_rpc::DashboardRequest& a, const tavrin::dashboard_rpc::DashboardRequest& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) { return same_record(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

// An ask as the decoder must make it from this type and body.
void check_ask(const RpcAsk& ask, std::string_view type, std::string_view body) {
  if (ask.kind_name() != type) std::abort();
  if (ask.body != body) std::abort();
  if (static_cast<std::size_t>(ask.kind) != ask.request.index()) std::abort();
  const std::string& id = std::visit([](const auto& r) -> const std::string& { return r.correlation_id; }, ask.request);
  if (id != ask.correlation_id) std::abort();
}

bool same_call(const DecodedCall& a, const DecodedCall& b) {
  if (a.index() != b.index()) return false;
  if (const auto* e = std::get_if<std::string>(&a)) return *e == std::get<std::string>(b);
  if (const auto* x = std::get_if<RpcAsk>(&a)) {
    const auto& y = std::get<RpcAsk>(b);
    return x->kind == y.kind && x->correlation_id == y.correlation_id && x->body == y.body &&
           same_request(x->request, y.request);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\n');
  const std::string_view type = cut == std::string_view::npos ? text : text.substr(0, cut);
  const std::string_view body = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);

  control_host::RpcAsks asks;
  auto one = [&](std::string_view t, std::string_view b) {
    const auto message = auth::session::decode_server_message(b);
    const json::Value* reading = message ? message->document.get() : nullptr;
    DecodedCall from_text = control_host::decode_call(t, b);
    DecodedCall from_reading = control_host::decode_call(t, b, reading);
    if (!same_call(from_text, from_reading)) std::abort();
    if (const auto* ask = std::get_if<RpcAsk>(&from_text)) check_ask(*ask, t, b);
    asks.offer(std::move(from_text));
    if (asks.queued() > control_host::kAskQueueBound) std::abort();
  };
  one(type, body);
  for (std::string_view known : {"ListDashboardViewsRequest", "GetDashboardViewRequest",
                                 "ApplyDataViewToDashboardRequest", "CreateDashboardViewRequest",
                                 "ListDataTypesRequest"}) {
    one(known, text);
  }
  const std::size_t queued = asks.queued();
  const auto batch = asks.take_batch();
  if (batch.size() > control_host::kAskBatch || batch.size() + asks.queued() != queued) std::abort();
  return 0;
}

// Field tables of the five request records, the request reader and the reply
// writer. Keys are the wire format: keep them byte-exact.
#include "tavrin/dashboard_rpc.hpp"

#include <array>

#include <fmt/format.h>

#include "json/record.hpp"
#include "json/writer.hpp"
#include "tavrin/field_table.hpp"
#include "tavrin/replies.hpp"
#include "tavrin/wire_write.hpp"

namespace tavrin::dashboard_rpc {
namespace wire {

// The wire records stay apart from the public request types, so that presence rules belong to
// reading and `parse_request` decides what an absent member becomes.
struct ViewWire {
  std::string correlation_id;
  std::string view_id;
};
struct ApplyWire {
  std::string correlation_id;
  std::string view_id;
  std::optional<std::string> data_view_spec_json;
};
// The specification stays optional all the way into the request here, so absent and empty remain
// distinct; the apply request folds both into an empty string.
struct CreateWire {
  std::string correlation_id;
  std::string dashboard_id;
  std::string name;
  std::optional<std::string> data_view_spec_json;
  std::optional<FeedRef> feed;
};

}  // namespace wire
}  // namespace tavrin::dashboard_rpc

namespace json {

using tavrin::dashboard_rpc::FeedRef;
using namespace tavrin::dashboard_rpc::wire;
using namespace tavrin::field_table;

// Both members are required, so a "feed" object without a "topic" fails the whole create request,
// while a request with no "feed" at all still reads.
template <>
struct Schema<FeedRef> {
  static constexpr std::string_view name = "FeedRef";
  static constexpr std::array fields{
      field<k::Text, &FeedRef::channel>("channel", Presence::Required),
      field<k::Text, &FeedRef::topic>("topic", Presence::Required),
  };
};

// "correlationId" is defaulted rather than required, here and in the two tables below. A request
// without one still reads and is then refused by `checked`, with a message that names the real
// problem instead of a decoding error.
template <>
struct Schema<ViewWire> {
  static constexpr std::string_view name = "ViewWire";
  static constexpr std::array fields{
      field<k::Text, &ViewWire::correlation_id>("correlationId", kDefaulted),
      field<k::Text, &ViewWire::view_id>("viewId", kDefaulted),
  };
};

template <>
struct Schema<ApplyWire> {
  static constexpr std::string_view name = "ApplyWire";
  static constexpr std::array fields{
      field<k::Text, &ApplyWire::correlation_id>("correlationId", kDefaulted),
      field<k::Text, &ApplyWire::view_id>("viewId", kDefaulted),
      field<k::Opt<k::Text>, &ApplyWire::data_view_spec_json>("dataViewSpecJson", kOptDefault),
  };
};

template <>
struct Schema<CreateWire> {
  static constexpr std::string_view name = "CreateWire";
  static constexpr std::array fields{
      field<k::Text, &CreateWire::correlation_id>("correlationId", kDefaulted),
      field<k::Text, &CreateWire::dashboard_id>("dashboardId", kDefaulted),
      field<k::Text, &CreateWire::name>("name", kDefaulted),
      field<k::Opt<k::Text>, &CreateWire::data_view_spec_json>("dataViewSpecJson", kOptDefault),
      field<k::Opt<k::Record<FeedRef>>, &CreateWire::feed>("feed", kOptDefault),
  };
};

}  // namespace json

namespace tavrin::dashboard_rpc {
namespace {

// The record from the session's reading, when the reading reads: the same
// record the text gives, since the reading holds no repeated name (the
// session keeps none that does) and passed the same syntax and nesting
// checks. A record the reading refuses is read from the text, whose errors
// carry the position. The reading is shared: each read takes a copy.
template <class R>
std::optional<R> read_reading(const json::Value& reading) {
  // The record type picks the reader at compile time: `BareWire` goes through `read_reply`, the
  // others through the tables above.
  Read<R> r;
  if constexpr (std::is_same_v<R, BareWire>) r = read_reply<BareWire>(reading);  // its table lives with the replies
  else r = json::record_from_value<R>(json::Value(reading), kWording);
  // The error is dropped on purpose, since `read` goes on to the text and reports the failure from
  // there.
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Tries the shared reading first and falls back to the text, so a malformed request is read twice
// but a good one normally once. Only the text path can produce an error, and `type` serves only to
// label it.
template <class R>
std::expected<R, std::string> read(std::string_view type, std::string_view body, const json::Value* reading) {
  if (reading != nullptr) {
    if (auto r = read_reading<R>(*reading)) return std::move(*r);
  }
  Read<R> r;
  if constexpr (std::is_same_v<R, BareWire>) r = read_reply<BareWire>(body);  // its table lives with the replies
  else r = json::record_from_text<R>(body, kWording);
  if (!r) return std::unexpected(fmt::format("undecodable {}: {}", type, r.error().display()));
  return std::move(*r);
}

// The test for an empty id covers both a missing "correlationId" and one sent as "". Without an id
// no reply could be matched to the server's call, so the request is turned into `Invalid` here
// rather than handed on.
RequestParse checked(std::string_view type, const std::string& correlation_id, DashboardRequest request) {
  if (correlation_id.empty())
    return Invalid{fmt::format("{} without a correlationId; dropped (the server's call will time out)", type)};
  return request;
}

// The common path of all five requests: read the wire record, let `make` turn it into its public
// request, then check the id. A decoding failure returns before `make` runs.
template <class R, class Make>
RequestParse parse_as(std::string_view type, std::string_view body, const json::Value* reading, Make make) {
  auto r = read<R>(type, body, reading);
  if (!r) return Invalid{std::move(r.error())};
  // A copy, because `make` moves the whole record, its id included, into the request, and
  // `checked` still needs the id afterwards.
  std::string cid = r->correlation_id;
  return checked(type, cid, make(std::move(*r)));
}

// Writes the members that follow "correlationId" into an object the caller has already opened and
// will close. Each overload ends with "error" and returns the frame's type name. `std::visit`
// needs an overload for every alternative, so a new reply type without one does not compile.
struct ReplyWriter {
  json::Writer& w;

  std::string_view operator()(const reply::ListDashboardViews& r) const {
    w.key("views");
    w.begin_array();
    // A failed listing still writes "views", as an empty array, so the member is present in both
    // outcomes and "error" tells a failure from a client with no views.
    if (r.result) {
      for (const auto& v : *r.result) {
        w.begin_object();
        w.key("dashboardId");
        w.string(v.dashboard_id);
        w.key("dashboardName");
        w.string(v.dashboard_name);
        w.key("selected");
        w.boolean(v.selected);
        w.key("viewId");
        optional_text(w, v.view_id);
        w.key("viewName");
        optional_text(w, v.view_name);
        w.key("locked");
        w.boolean(v.locked);
        w.end_object();
      }
    }
    w.end_array();
    // `error()` may be called only when the `expected` holds no value, hence the condition;
    // success passes `nullopt`.
    error(r.result ? std::nullopt : std::optional<std::string>(r.result.error()));
    return "ListDashboardViewsReply";
  }
  std::string_view operator()(const reply::GetDashboardView& r) const {
    w.key("dataViewSpecJson");
    // A view without a specification and a failed read both pass `nullopt` here; only "error"
    // tells them apart.
    optional_text(w, r.result ? *r.result : std::nullopt);
    error(r.result ? std::nullopt : std::optional<std::string>(r.result.error()));
    return "GetDashboardViewReply";
  }
  std::string_view operator()(const reply::ApplyDataViewToDashboard& r) const {
    w.key("ok");
    // This reply has no result value, so success is simply the absence of error text, and "ok" and
    // "error" cannot disagree.
    w.boolean(!r.error);
    error(r.error);
    return "ApplyDataViewToDashboardReply";
  }
  std::string_view operator()(const reply::CreateDashboardView& r) const {
    w.key("ok");
    w.boolean(r.result.has_value());
    w.key("viewId");
    optional_text(w, r.result ? std::optional<std::string>(*r.result) : std::nullopt);
    error(r.result ? std::nullopt : std::optional<std::string>(r.result.error()));
    return "CreateDashboardViewReply";
  }
  std::string_view operator()(const reply::ListDataTypes& r) const {
    w.key("types");
    w.begin_array();
    if (r.result) {
      for (const auto& t : *r.result) {
        w.begin_object();
        w.key("id");
        w.string(t.id);
        w.key("name");
        w.string(t.name);
        w.key("description");
        w.string(t.description);
        w.end_object();
      }
    }
    w.end_array();
    w.key("sampleSpecJson");
    // "sampleSpecJson" is written as null whether the listing succeeded or failed.
    w.null();
    error(r.result ? std::nullopt : std::optional<std::string>(r.result.error()));
    return "ListDataTypesReply";
  }

  // The key is written on success too, so every reply has an "error" member.
  void error(const std::optional<std::string>& e) const {
    w.key("error");
    optional_text(w, e);
  }
};

// The names must stand in the order of the alternatives in `DashboardReply`: index 2 is
// `ApplyDataViewToDashboard` and gives "ApplyDataViewToDashboardReply". Reordering the variant
// without this array would mislabel replies, and each name must equal the one its `ReplyWriter`
// overload returns.
std::string_view reply_type_of(const DashboardReply& reply) {
  static constexpr std::array<std::string_view, 5> kNames = {
      "ListDashboardViewsReply", "GetDashboardViewReply", "ApplyDataViewToDashboardReply",
      "CreateDashboardViewReply", "ListDataTypesReply"};
  return kNames[reply.index()];
}

}  // namespace

RequestParse parse_request(std::string_view type, std::string_view body) { return parse_request(type, body, nullptr); }

// Type names are compared exactly, and the body is not touched until one matches, so a frame of
// another type costs only five comparisons even when its body is malformed.
RequestParse parse_request(std::string_view type, std::string_view body, const json::Value* reading) {
  if (type == "ListDashboardViewsRequest") {
    return parse_as<BareWire>(type, body, reading, [](BareWire r) {
      return DashboardRequest(request::ListDashboardViews{std::move(r.correlation_id)});
    });
  }
  if (type == "GetDashboardViewRequest") {
    return parse_as<wire::ViewWire>(type, body, reading, [](wire::ViewWire r) {
      return DashboardRequest(request::GetDashboardView{std::move(r.correlation_id), std::move(r.view_id)});
    });
  }
  if (type == "ApplyDataViewToDashboardRequest") {
    return parse_as<wire::ApplyWire>(type, body, reading, [](wire::ApplyWire r) {
      // `value_or` turns an absent specification into "", so the server of this request sees no
      // difference between none and an empty one.
      return DashboardRequest(request::ApplyDataViewToDashboard{std::move(r.correlation_id), std::move(r.view_id),
                                                                std::move(r.data_view_spec_json).value_or("")});
    });
  }
  if (type == "CreateDashboardViewRequest") {
    return parse_as<wire::CreateWire>(type, body, reading, [](wire::CreateWire r) {
      return DashboardRequest(request::CreateDashboardView{std::move(r.correlation_id), std::move(r.dashboard_id),
                                                           std::move(r.name), std::move(r.data_view_spec_json),
                                                           std::move(r.feed)});
    });
  }
  if (type == "ListDataTypesRequest") {
    return parse_as<BareWire>(type, body, reading, [](BareWire r) {
      return DashboardRequest(request::ListDataTypes{std::move(r.correlation_id)});
    });
  }
  return NotDashboardRequest{};
}

// The type name is needed twice: inside the body before the reply's members, and as the frame's
// type. The visit that returns it also writes those members, so `reply_type_of` supplies the first
// use. A successful apply for id "a1" has "ApplyDataViewToDashboardReply" in both places, with
// "ok" true after the id.
Frame encode_reply(std::string_view correlation_id, const DashboardReply& reply) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("clientOriginatingMessageTypeId");
  w.string(reply_type_of(reply));
  w.key("correlationId");
  w.string(correlation_id);
  const std::string_view type = std::visit(ReplyWriter{w}, reply);
  w.end_object();
  return Frame{std::string(type), std::move(body)};
}

std::string unknown_channel_message(std::string_view channel) {
  return fmt::format(
      "No channel '{}' is known to this client, so a view cannot follow a feed on it. Use the channel's id or its "
      "exact name as the Hub lists it (listScheduledMcpCallsTargetChannels maps ids to names).",
      channel);
}

// `reader_message` lands in the middle of the text with only a space after it, so its own closing
// punctuation is what separates it from the advice that follows.
std::string invalid_view_message(std::string_view reader_message) {
  return fmt::format(
      "The proposed view could not be read as a valid DataViewSpec: {} Fix that field and use the exact ids and "
      "values from the discovery tools.",
      reader_message);
}

}  // namespace tavrin::dashboard_rpc

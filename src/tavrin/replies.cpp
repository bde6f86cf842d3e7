// Field tables of the reply records, and the reply helpers built on them.
// Keys are the wire format: keep them byte-exact.

#include "tavrin/replies.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "json/record.hpp"
#include "tavrin/field_table.hpp"
#include "tavrin/record_read.hpp"

namespace json {

using namespace tavrin;
using namespace tavrin::field_table;

template <>
struct Schema<SendReplyWire> {
  static constexpr std::string_view name = "SendReplyWire";
  static constexpr std::array fields{
      field<Text, &SendReplyWire::response_type>("responseType", kDefaulted),
      field<Text, &SendReplyWire::message>("message", kDefaulted),
      field<Text, &SendReplyWire::event_id>("eventId", kDefaulted),
  };
};

template <>
struct Schema<SubscribeReplyWire> {
  static constexpr std::string_view name = "SubscribeReplyWire";
  static constexpr std::array fields{
      field<Text, &SubscribeReplyWire::response_type>("responseType", kDefaulted),
      field<Text, &SubscribeReplyWire::subscription_id>("subscriptionId", kDefaulted),
      field<Text, &SubscribeReplyWire::message>("message", kDefaulted),
  };
};

template <>
struct Schema<NewChannelReplyWire> {
  static constexpr std::string_view name = "NewChannelReplyWire";
  static constexpr std::array fields{
      field<Text, &NewChannelReplyWire::response_type>("responseType", kDefaulted),
      field<OptText, &NewChannelReplyWire::channel_id>("channelId", kOptDefault),
      field<Text, &NewChannelReplyWire::channel_name>("channelName", kDefaulted),
      field<Text, &NewChannelReplyWire::text>("text", kDefaulted),
  };
};

template <>
struct Schema<NewSessionDataWire> {
  static constexpr std::string_view name = "NewSessionDataWire";
  static constexpr std::array fields{
      field<OptText, &NewSessionDataWire::input_channel_id>("inputChannelId", kOptDefault),
      field<OptText, &NewSessionDataWire::output_channel_id>("outputChannelId", kOptDefault),
  };
};

template <>
struct Schema<NewSessionReplyWire> {
  static constexpr std::string_view name = "NewSessionReplyWire";
  static constexpr std::array fields{
      field<Text, &NewSessionReplyWire::response_type>("responseType", kDefaulted),
      field<OptText, &NewSessionReplyWire::session_id>("sessionId", kOptDefault),
      field<Text, &NewSessionReplyWire::text>("text", kDefaulted),
      field<k::Opt<k::Record<NewSessionDataWire>>, &NewSessionReplyWire::session_data>("sessionData", kOptDefault),
  };
};

template <>
struct Schema<RemoveReplyWire> {
  static constexpr std::string_view name = "RemoveReplyWire";
  static constexpr std::array fields{
      field<Text, &RemoveReplyWire::response_type>("responseType", kDefaulted),
      field<Text, &RemoveReplyWire::text>("text", kDefaulted),
  };
};

template <>
struct Schema<RemoveChannelReplyWire> {
  static constexpr std::string_view name = "RemoveChannelReplyWire";
  static constexpr std::array fields{
      field<Text, &RemoveChannelReplyWire::response_type>("responseType", kDefaulted),
      field<Text, &RemoveChannelReplyWire::text>("text", kDefaulted),
      field<k::Opt<k::List<Text>>, &RemoveChannelReplyWire::downstream_session_ids>("downstreamSessionIds",
                                                                                    kOptDefault),
      field<k::Opt<k::List<Text>>, &RemoveChannelReplyWire::upstream_session_ids>("upstreamSessionIds",
                                                                                  kOptDefault),
  };
};

template <>
struct Schema<CorrelatedWire> {
  static constexpr std::string_view name = "CorrelatedWire";
  static constexpr std::array fields{
      field<Text, &CorrelatedWire::correlation_id>("correlationId", kDefaulted),
  };
};

template <>
struct Schema<BareWire> {
  static constexpr std::string_view name = "BareWire";
  static constexpr std::array fields{
      field<Text, &BareWire::correlation_id>("correlationId", kDefaulted),
  };
};

}  // namespace json

namespace tavrin {

namespace {

bool accepts(std::string_view response_type) { return response_type == "Accept"; }

}  // namespace

template <class R>
Read<R> read_reply(std::string_view body) {
  return json::record_from_text<R>(body, kWording);
}

template Read<SendReplyWire> read_reply<SendReplyWire>(std::string_view);
template Read<SubscribeReplyWire> read_reply<SubscribeReplyWire>(std::string_view);
template Read<NewChannelReplyWire> read_reply<NewChannelReplyWire>(std::string_view);
template Read<NewSessionReplyWire> read_reply<NewSessionReplyWire>(std::string_view);
template Read<NewSessionDataWire> read_reply<NewSessionDataWire>(std::string_view);
template Read<RemoveReplyWire> read_reply<RemoveReplyWire>(std::string_view);
template Read<RemoveChannelReplyWire> read_reply<RemoveChannelReplyWire>(std::string_view);
template Read<CorrelatedWire> read_reply<CorrelatedWire>(std::string_view);
template Read<BareWire> read_reply<BareWire>(std::string_view);

template <class R>
Read<R> read_reply(const json::Value& body) {
  return json::record_from_value<R>(json::Value(body), kWording);
}

template Read<BareWire> read_reply<BareWire>(const json::Value&);

Read<SendReplyWire> SendReplyWire::visit_map_text(json::Reader& r) { return read_record_at<SendReplyWire>(r); }
Read<SubscribeReplyWire> SubscribeReplyWire::visit_map_text(json::Reader& r) {
  return read_record_at<SubscribeReplyWire>(r);
}
Read<NewChannelReplyWire> NewChannelReplyWire::visit_map_text(json::Reader& r) {
  return read_record_at<NewChannelReplyWire>(r);
}
Read<NewSessionDataWire> NewSessionDataWire::visit_map_text(json::Reader& r) {
  return read_record_at<NewSessionDataWire>(r);
}
Read<std::optional<NewSessionDataWire>> NewSessionDataWire::read(json::Reader& r) {
  std::optional<NewSessionDataWire> out;
  if (auto f = json::kind::Opt<json::kind::Record<NewSessionDataWire>>::read(r, out)) {
    return std::unexpected(std::move(*f));
  }
  return out;
}
Read<NewSessionReplyWire> NewSessionReplyWire::visit_map_text(json::Reader& r) {
  return read_record_at<NewSessionReplyWire>(r);
}
Read<RemoveReplyWire> RemoveReplyWire::visit_map_text(json::Reader& r) { return read_record_at<RemoveReplyWire>(r); }
Read<RemoveChannelReplyWire> RemoveChannelReplyWire::visit_map_text(json::Reader& r) {
  return read_record_at<RemoveChannelReplyWire>(r);
}
Read<CorrelatedWire> CorrelatedWire::visit_map_text(json::Reader& r) { return read_record_at<CorrelatedWire>(r); }
Read<BareWire> BareWire::visit_map_text(json::Reader& r) { return read_record_at<BareWire>(r); }

bool ReplyMatcher::operator()(std::string_view type, std::string_view body) const {
  if (predicate_) return predicate_(type, body);
  if (!armed_ || type != expected_type_) return false;
  auto wire = read_reply<CorrelatedWire>(body);
  return wire && wire->correlation_id == correlation_id_;
}

namespace commands {

bool is_reply_type(std::string_view type) {
  static constexpr std::array<std::string_view, 7> kNames{kSendReply,          kNewChannelReply,
                                                          kNewSessionReply,    kRemoveSessionReply,
                                                          kRemoveChannelReply, kSubscribeReply,
                                                          kUnsubscribeReply};
  return std::find(kNames.begin(), kNames.end(), type) != kNames.end();
}

ReplyMatcher reply_matcher(std::string_view expected_type, std::string correlation_id) {
  return ReplyMatcher(std::string(expected_type), std::move(correlation_id));
}

namespace {
std::string rejected_text(std::string_view message) {
  return fmt::format("channel subscription rejected: {}", message.empty() ? "(no reason given)" : message);
}
}  // namespace

std::optional<std::string> subscription_outcome(const ReplyFrame& reply) {
  if (!reply.subscribe || reply.subscribe->accepted) return std::nullopt;
  return rejected_text(reply.subscribe->message);
}

ReplyFrame read_reply_frame(std::string_view type, std::string_view body) {
  ReplyFrame out;
  out.type = type;
  json::Reader r(body, kWording);
  json::Value buffered;
  if (r.read_buffered(buffered) || r.finish()) return out;
  // A record read consumes what it reads, so each reads a copy and the
  // document itself travels on.
  if (auto w = json::record_from_value<CorrelatedWire>(json::Value(buffered), kWording)) {
    out.correlation_id = std::move(w->correlation_id);
  }
  if (type == kSubscribeReply) out.subscribe = decode_subscribe_reply(type, ReplyBody{body, &buffered});
  out.document = std::move(buffered);
  return out;
}

namespace {

// One wire record of a reply body: from the kept reading (a copy, since a
// record read consumes it) or, without one, from the text.
template <class W>
Read<W> read_body(const ReplyBody& body) {
  if (body.document != nullptr) return json::record_from_value<W>(json::Value(*body.document), kWording);
  return read_reply<W>(body.text);
}

}  // namespace

std::optional<SendReply> decode_send_reply(std::string_view type, const ReplyBody& body) {
  if (type != kSendReply) return std::nullopt;
  auto w = read_body<SendReplyWire>(body);
  if (!w) return std::nullopt;
  return SendReply{std::move(w->message), std::move(w->event_id), accepts(w->response_type)};
}

std::optional<SubscribeReply> decode_subscribe_reply(std::string_view type, const ReplyBody& body) {
  if (type != kSubscribeReply) return std::nullopt;
  auto w = read_body<SubscribeReplyWire>(body);
  if (!w) return std::nullopt;
  return SubscribeReply{std::move(w->subscription_id), std::move(w->message), accepts(w->response_type)};
}

std::optional<NewChannelReply> decode_new_channel_reply(std::string_view type, const ReplyBody& body) {
  if (type != kNewChannelReply) return std::nullopt;
  auto w = read_body<NewChannelReplyWire>(body);
  if (!w) return std::nullopt;
  NewChannelReply out{std::move(w->channel_name), std::move(w->text), std::move(w->channel_id),
                      accepts(w->response_type)};
  if (out.channel_id && out.channel_id->empty()) out.channel_id.reset();
  return out;
}

std::optional<NewSessionReply> decode_new_session_reply(std::string_view type, const ReplyBody& body) {
  if (type != kNewSessionReply) return std::nullopt;
  auto w = read_body<NewSessionReplyWire>(body);
  if (!w) return std::nullopt;
  NewSessionReply out;
  out.session_id = w->session_id.value_or(std::string());
  out.text = std::move(w->text);
  if (w->session_data) {
    out.input_channel_id = std::move(w->session_data->input_channel_id);
    out.output_channel_id = std::move(w->session_data->output_channel_id);
  }
  out.accepted = accepts(w->response_type);
  return out;
}

std::optional<RemoveChannelReply> decode_remove_channel_reply(std::string_view type, const ReplyBody& body) {
  if (type != kRemoveChannelReply) return std::nullopt;
  auto w = read_body<RemoveChannelReplyWire>(body);
  if (!w) return std::nullopt;
  RemoveChannelReply out;
  out.text = std::move(w->text);
  out.downstream_session_ids = std::move(w->downstream_session_ids).value_or(std::vector<std::string>{});
  out.upstream_session_ids = std::move(w->upstream_session_ids).value_or(std::vector<std::string>{});
  std::sort(out.downstream_session_ids.begin(), out.downstream_session_ids.end());
  std::sort(out.upstream_session_ids.begin(), out.upstream_session_ids.end());
  out.accepted = accepts(w->response_type);
  return out;
}

namespace {
std::optional<RemoveReply> decode_remove(std::string_view expected, std::string_view type, const ReplyBody& body) {
  if (type != expected) return std::nullopt;
  auto w = read_body<RemoveReplyWire>(body);
  if (!w) return std::nullopt;
  return RemoveReply{std::move(w->text), accepts(w->response_type)};
}
}  // namespace

std::optional<RemoveReply> decode_remove_session_reply(std::string_view type, const ReplyBody& body) {
  return decode_remove(kRemoveSessionReply, type, body);
}

std::optional<RemoveReply> decode_unsubscribe_reply(std::string_view type, const ReplyBody& body) {
  return decode_remove(kUnsubscribeReply, type, body);
}

// The text forms: the same decoders over a body with no reading kept.
std::optional<SendReply> decode_send_reply(std::string_view type, std::string_view body) {
  return decode_send_reply(type, ReplyBody{body});
}
std::optional<SubscribeReply> decode_subscribe_reply(std::string_view type, std::string_view body) {
  return decode_subscribe_reply(type, ReplyBody{body});
}
std::optional<NewChannelReply> decode_new_channel_reply(std::string_view type, std::string_view body) {
  return decode_new_channel_reply(type, ReplyBody{body});
}
std::optional<NewSessionReply> decode_new_session_reply(std::string_view type, std::string_view body) {
  return decode_new_session_reply(type, ReplyBody{body});
}
std::optional<RemoveChannelReply> decode_remove_channel_reply(std::string_view type, std::string_view body) {
  return decode_remove_channel_reply(type, ReplyBody{body});
}
std::optional<RemoveReply> decode_remove_session_reply(std::string_view type, std::string_view body) {
  return decode_remove_session_reply(type, ReplyBody{body});
}
std::optional<RemoveReply> decode_unsubscribe_reply(std::string_view type, std::string_view body) {
  return decode_unsubscribe_reply(type, ReplyBody{body});
}

}  // namespace commands

}  // namespace tavrin

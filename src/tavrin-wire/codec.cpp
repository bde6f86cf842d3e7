/*
 * Turns what the service sends into the wire model, and the client's requests into new schedules.
 * A pushed frame is decoded as an event, narrowed by extract_fire to a data feed's fire, and
 * passed to decode_publication, which parses the result with the decoder the caller supplies. REST
 * outcomes become either a body or a failure kind, and scheduled calls become display rows. The
 * functions keep no state between calls; ownership moves along the frame path, so the order of the
 * moves matters.
 */
#include "tavrin-wire/codec.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/overloaded.hpp"
#include "base/white_space.hpp"
#include "tavrin-dataview/feed_document.hpp"
#include "tavrin-dataview/rows.hpp"

namespace tavrin_wire {
namespace {

constexpr std::string_view kNotANotification = "the frame is not an event notification";
// Given both for an event that was not decoded and for a decoded one that extract_fire turns down.
constexpr std::string_view kNotAFire = "the event is not a data feed's fire";
// Counted in Unicode scalar values, not bytes; the ellipsis comes on top, so a shortened text has
// 201.
constexpr std::size_t kShortenLimit = 200;
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kReplacement = "\uFFFD";

bool is_data_feed_tool(std::string_view service) {
  return service == scheduled::kVaskRequestData || service == scheduled::kScriptRequestData ||
         service == scheduled::kDataviewRequestData;
}

// Bytes as UTF-8 text, each ill-formed sequence (its longest valid prefix)
// replaced by U+FFFD, so a server's body can be cut and shown safely.
std::string lossy_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    // Stays 0 for a byte that cannot start a sequence (80 to C1, F5 to FF); such a byte is
    // replaced on its own.
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2;
      // After E0 a second byte below A0 would be an overlong form of a shorter sequence; the F0
      // limit does the same for four bytes, and the F4 limit stops at U+10FFFF.
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    // Counts the lead byte plus the continuation bytes accepted so far, and is also how far the
    // scan advances. For E2 82 41, 82 fits and 41 does not, so len is 2: one U+FFFD is written and
    // 41 is then read afresh as "A". The offending byte is never swallowed.
    std::size_t len = 1;
    bool complete = need > 0;
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= s.size()) {
        complete = false;
        break;
      }
      const auto b = static_cast<unsigned char>(s[i + k]);
      const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
      if (!ok) {
        complete = false;
        break;
      }
      ++len;
    }
    if (complete) {
      out.append(s.substr(i, len));
    } else {
      out += kReplacement;
    }
    i += len;
  }
  return out;
}

std::string http_status_text(std::uint16_t status) { return fmt::format("server answered HTTP {}", status); }

using base::Overloaded;

}  // namespace

DecodedFrame decode_feed_frame(std::string frame, const DocumentDecoder& decode_document) {
  return decode_feed_frame(std::move(frame), nullptr, decode_document);
}

DecodedFrame decode_feed_frame(std::string frame, std::shared_ptr<const json::Value> reading,
                               const DocumentDecoder& decode_document) {
  tavrin::DecodeOutcome decoded = tavrin::decode_event(tavrin::kEventNotification, frame, reading.get());
  // Swapping with a temporary gives up the buffer, where clear() would usually keep its capacity,
  // so a large frame is not held while its document is decoded. The reset below drops only this
  // function's share of the reading.
  std::string().swap(frame);  // neither is needed past the decode
  reading.reset();
  if (std::holds_alternative<tavrin::Malformed>(decoded)) {
    return {DecodedFrame::NotAFire{std::string(kNotANotification)}};
  }
  // A well-formed notification of an event type the client does not decode
  // (a schedule status event, say) is a notification, just not a fire.
  auto* event = std::get_if<tavrin::Decoded>(&decoded);
  if (event == nullptr) return {DecodedFrame::NotAFire{std::string(kNotAFire)}};

  std::optional<FireNotice> fire = extract_fire(std::move(event->event));
  if (!fire) return {DecodedFrame::NotAFire{std::string(kNotAFire)}};

  // Address and id are copied out first because the fire is moved into decode_publication, and
  // both the failed and the published result need them.
  wire::FeedAddress address{fire->channel, fire->topic};
  std::string fire_id = fire->fire_id;
  auto published = decode_publication(std::move(*fire), decode_document);
  if (!published) return {DecodedFrame::Failed{std::move(address), std::move(fire_id), std::move(published.error())}};
  return {DecodedFrame::Published{std::move(address), std::move(fire_id),
                                  std::make_unique<wire::FeedFire>(std::move(*published))}};
}

// Yields a fire only for a completed scheduled call whose request names one of the data feed
// tools. A failed run still counts as a fire: its success flag is passed on, and
// decode_publication turns it into an error. Nothing is moved out of the event until every check
// has passed.
std::optional<FireNotice> extract_fire(tavrin::InboundEvent event) {
  if (event.type != tavrin::EventType::ScheduledMcpComplete) return std::nullopt;
  auto* payload = std::get_if<tavrin::ScheduledWire>(&event.payload);
  if (payload == nullptr || !payload->request || !payload->request->service_name) return std::nullopt;
  if (!is_data_feed_tool(*payload->request->service_name)) return std::nullopt;
  // Fire times are unsigned: a time before 1970 is no fire's.
  if (event.timestamp < 0) return std::nullopt;

  FireNotice fire;
  fire.channel = std::move(event.channel_id);
  // A call without properties gets an empty topic and is still accepted.
  fire.topic = payload->properties ? scheduled::topic_property(*payload->properties) : std::string();
  fire.fire_id = std::move(event.event_id);
  fire.result = std::move(payload->result);
  fire.fired_at = static_cast<std::uint64_t>(event.timestamp);
  fire.success = payload->success;
  return fire;
}

std::optional<DecodedDocument> decode_data_document(std::string_view text) {
  std::optional<tavrin_dataview::DecodedDocument> doc = tavrin_dataview::wire::decode_document(text);
  if (!doc) return std::nullopt;
  DecodedDocument out;
  out.document = std::make_shared<const wire::FeedDocument>(wire::FeedDocument{std::move(doc->rows)});
  out.spec = std::move(doc->spec);
  out.notes = std::move(doc->warnings);
  return out;
}

std::expected<wire::FeedFire, std::string> decode_publication(FireNotice fire,
                                                              const DocumentDecoder& decode_document) {
  // Checked before decoding, so a failed run's text is reported as the failure reason and never
  // parsed as a document.
  if (!fire.success) {
    return std::unexpected("the publisher's run failed: " + shorten(base::trim_white_space(fire.result)));
  }
  std::optional<DecodedDocument> doc = decode_document(fire.result);
  if (!doc) {
    return std::unexpected(fmt::format(
        "the published result is not a data document ({} bytes; the run reported success)", fire.result.size()));
  }
  wire::FeedFire out;
  out.document = std::move(doc->document);
  out.id = std::move(fire.fire_id);
  out.spec = std::move(doc->spec);
  out.notes = std::move(doc->notes);
  out.fired_at = fire.fired_at;
  return out;
}

// On success the view points into the outcome's own body, so the caller must keep the outcome
// alive while using it.
std::expected<std::string_view, wire::WireFailure> classify_reply(const auth::RestOutcome& outcome) {
  using wire::WireFailure;
  return std::visit(
      Overloaded{
          [](const auth::outcome::Reply& r) -> std::expected<std::string_view, WireFailure> {
            if (r.status >= 200 && r.status <= 299) return std::string_view(r.body);
            // The specific codes must come before the general 4xx test, which would otherwise
            // report them as rejected. Whatever is left, such as 3xx or 5xx, counts as
            // unavailable.
            if (r.status == 401 || r.status == 403) return std::unexpected(WireFailure::permission_denied());
            if (r.status == 404) return std::unexpected(WireFailure::not_found());
            if (r.status >= 400 && r.status <= 499) {
              // Repaired before trimming and shortening, because shorten finds character
              // boundaries by byte pattern. The named string also has to outlive the trimmed view.
              const std::string text = lossy_utf8(r.body);
              const std::string_view trimmed = base::trim_white_space(text);
              return std::unexpected(
                  WireFailure::rejected(trimmed.empty() ? http_status_text(r.status) : shorten(trimmed)));
            }
            return std::unexpected(WireFailure::unavailable());
          },
          [](const auth::outcome::Binary& b) -> std::expected<std::string_view, WireFailure> {
            if (b.status == 401 || b.status == 403) return std::unexpected(WireFailure::permission_denied());
            if (b.status == 404) return std::unexpected(WireFailure::not_found());
            if (b.status >= 400 && b.status <= 499) {
              return std::unexpected(WireFailure::rejected(http_status_text(b.status)));
            }
            // A binary reply with a 2xx status lands here too, since callers expect text.
            return std::unexpected(WireFailure::unavailable());
          },
          [](const auth::outcome::Failed& f) -> std::expected<std::string_view, WireFailure> {
            base::log::info(kCodecLog, "[tavrin-wire] transport failure: {}", base::log_safe(f.text));
            return std::unexpected(WireFailure::unavailable());
          },
      },
      outcome);
}

std::string shorten(std::string_view text) {
  std::size_t scalars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    // Reached at the first byte of the 201st character, so the cut never splits one. A text of
    // exactly 200 leaves the loop and is returned whole.
    if (scalars == kShortenLimit) {
      std::string out(text.substr(0, i));
      out += kEllipsis;
      return out;
    }
    ++scalars;
  }
  return std::string(text);
}

// Builds a row even when the call's spec cannot be read. The flag behind spec_unread may be null
// and is only ever set to true, so the caller must clear it beforehand and can share one across
// several rows.
wire::WireSchedule schedule_row(const scheduled::ScheduledCall& call, bool* spec_unread) {
  using Frequency = scheduled::FrequencyKind;
  wire::WireSchedule row;
  const bool push = std::holds_alternative<Frequency::Push>(call.frequency.kind);
  // A push schedule has no next fire time even if the call carries a timestamp; zero or negative
  // timestamps also leave it unset.
  if (call.next_trigger_timestamp > 0 && !push) row.next_fire = call.next_trigger_timestamp;

  row.trigger = std::visit(Overloaded{
                               [](const Frequency::Once&) { return wire::Trigger{wire::Trigger::Once{}}; },
                               [&](const Frequency::Cron&) {
                                 return wire::Trigger{wire::Trigger::Cron{call.cron.value_or(std::string())}};
                               },
                               [](const Frequency::Push&) { return wire::Trigger{wire::Trigger::Live{}}; },
                               [](const Frequency::Other& o) { return wire::Trigger{wire::Trigger::Other{o.text}}; },
                           },
                           call.frequency.kind);

  using Status = scheduled::ScheduleStatus::Kind;
  using Shown = wire::ScheduleStatus;
  switch (call.status.kind) {
    case Status::Pending: row.status = {Shown::Pending{}}; break;
    case Status::Ok: row.status = {Shown::Ok{}}; break;
    // An error shows the call's info text, while an unrecognised status shows its own text.
    case Status::Error: row.status = {Shown::Error{call.info_text}}; break;
    case Status::Other: row.status = {Shown::Other{call.status.text}}; break;
  }

  row.id = call.schedule_id;
  row.feed = {call.destination_channel_id, call.topic()};
  row.is_signal = call.is_signal();
  if (row.is_signal) row.description = call.input();

  // A call with no request body leaves the spec unset without raising the flag; only a body that
  // fails to parse does.
  if (std::optional<json::Value> body = call.request_body()) {
    auto spec = dataview::DataViewSpec::from_value(std::move(*body));
    if (spec) {
      row.spec = std::move(*spec);
    } else {
      if (spec_unread != nullptr) *spec_unread = true;
      base::log::warn(kCodecLog,
                      "[tavrin-wire] schedule {} carries a requestBody the v0 codec cannot read ({}); listing it "
                      "without its spec",
                      base::log_safe(call.schedule_id), base::log_safe(spec.error().display()));
    }
  }

  // The range is tested before narrowing, so an id is never wrapped into another user's:
  // 4294967295 is kept, while -1 and 4294967296 leave the owner unset.
  if (call.user_id && *call.user_id >= 0 && *call.user_id <= std::int64_t{UINT32_MAX}) {
    row.owner = static_cast<std::uint32_t>(*call.user_id);
  }
  // Narrower than is_data_feed_tool: kDataviewRequestData is a feed tool there but does not make a
  // row schedule-only.
  row.schedule_only =
      call.service_name == scheduled::kVaskRequestData || call.service_name == scheduled::kScriptRequestData;
  return row;
}

scheduled::NewSchedule signal_request(const wire::NewSignal& request) {
  return {scheduled::NewSchedule::Signal{request.channel, request.topic, request.description, request.cron}};
}

// The spec travels as the JSON that write_json produces. Values are matched by position, so their
// order must follow the Subscription type.
scheduled::NewSchedule subscription_request(const wire::NewSubscription& request) {
  return {scheduled::NewSchedule::Subscription{request.channel, request.topic, request.cron,
                                               request.spec.write_json(), request.schedule_only}};
}

}  // namespace tavrin_wire

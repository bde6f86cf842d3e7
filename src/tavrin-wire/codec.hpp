#pragma once
// The live wire arm's codec: pushed frames into fires, REST outcomes into
// bodies or failures, listed schedules into rows, the pane's requests into
// create requests.
//
// Every function is pure (no state of its own) and safe on any thread:
// `decode_feed_frame` runs on the decode lane's workers, the rest on the
// frame thread. Failures are values, never exceptions. The only log lines
// (target `tavrin_wire::wire`) are a REST transport failure (Info) and a
// listed schedule whose view specification does not read (Warn); outside
// text in them is escaped.
//
// The view specification travels inside schedule traffic in its own JSON
// form, written by `DataViewSpec::write_json` into a create request's
// "requestBody" and read back by `DataViewSpec::from_value` from a listed
// data-view schedule; this codec adds no form of its own.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "auth/rest.hpp"
#include "dataview/spec.hpp"
#include "tavrin-wire/scheduled.hpp"
#include "tavrin/events.hpp"
#include "wire/records.hpp"

namespace tavrin_wire {

inline constexpr std::string_view kCodecLog = "tavrin_wire::wire";

// A data feed's fire read out of an event notification.
struct FireNotice {
  std::string channel;  // the envelope's channelId
  std::string topic;    // the "topic" property, as text
  std::string fire_id;  // the routing details' eventId
  std::string result;
  std::uint64_t fired_at = 0;
  bool success = false;
};

// What one pushed frame decoded into.
struct DecodedFrame {
  struct Published {
    wire::FeedAddress address;
    std::string fire_id;
    std::unique_ptr<wire::FeedFire> fire;
  };
  // A data feed's fire whose publication did not decode.
  struct Failed {
    wire::FeedAddress address;
    std::string fire_id;
    std::string message;
  };
  // Not a data feed's fire at all.
  struct NotAFire {
    std::string message;
  };
  std::variant<Published, Failed, NotAFire> outcome;
};

// A published data document as the data view layer decodes it: its rows,
// the view specification it answers, and the notes that came with it.
struct DecodedDocument {
  std::shared_ptr<const wire::FeedDocument> document;
  dataview::DataViewSpec spec;
  std::vector<std::string> notes;
};

// The data view layer's document decoder (nothing for a text that is no
// usable data document). Called on the decode lane's workers, so it must be
// safe to call from several threads at once.
using DocumentDecoder = std::function<std::optional<DecodedDocument>(std::string_view text)>;

// The live decoder: the data view layer's `decode_document` (spec, rows and
// warnings as the notes). Pure; safe on several threads at once.
std::optional<DecodedDocument> decode_data_document(std::string_view text);

// One pushed frame's text (consumed) → a published fire, a failed one, or
// the reason it is no fire.
DecodedFrame decode_feed_frame(std::string frame, const DocumentDecoder& decode_document);
// The same, from the session's reading of the frame when it kept one
// (`auth::session::ServerMessage::document`; null reads the text): the
// notification is decoded without another pass over the text. Both are
// released once decoded.
DecodedFrame decode_feed_frame(std::string frame, std::shared_ptr<const json::Value> reading,
                               const DocumentDecoder& decode_document);

// The fire of a "ScheduledMcpComplete" event whose request names one of the
// three data-view tools; nothing for any other event.
std::optional<FireNotice> extract_fire(tavrin::InboundEvent event);

// A successful run's result decoded as a data document, or the failure text.
std::expected<wire::FeedFire, std::string> decode_publication(FireNotice fire,
                                                              const DocumentDecoder& decode_document);

// A 2xx text reply's body (viewing `outcome`), or why the request failed.
std::expected<std::string_view, wire::WireFailure> classify_reply(const auth::RestOutcome& outcome);

// At most 200 Unicode scalar values; a longer text is cut to 200 and "…"
// appended.
std::string shorten(std::string_view text);

// A listed schedule as the pane shows it. A data feed whose view
// specification does not read is listed without its spec (logged), and
// `spec_unread`, when given, is set.
wire::WireSchedule schedule_row(const scheduled::ScheduledCall& call, bool* spec_unread = nullptr);

// The create request of a signal.
scheduled::NewSchedule signal_request(const wire::NewSignal& request);

// The create request of a subscription, its view specification written in
// its JSON form. The specification writer is total, so this cannot fail.
scheduled::NewSchedule subscription_request(const wire::NewSubscription& request);

}  // namespace tavrin_wire

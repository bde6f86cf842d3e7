// The inspector's work: a payload decoded and built into a view, or two
// fires compared into a change table and built; pure over owned inputs, run
// in a pool job or inline.
#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "dataview/inspection.hpp"
#include "inspector-window/inspector_window.hpp"
#include "json/reader.hpp"
#include "tavrin-dataview/rows.hpp"

namespace inspector_window {

namespace {

// The spec and serial must be the ones the view was built with: the pane installs a build only
// when its spec equals spec_in_effect.
dataview_pane::RequestState request_for(dataview::SharedRows data, dataview::DataViewSpec spec, std::uint64_t serial) {
  dataview_pane::RequestState r;
  r.data = std::move(data);
  r.spec_in_effect = std::move(spec);
  r.model_serial = serial;
  return r;
}

// Why a payload is no data document, as far as its text tells.
std::string no_document_reason(std::string_view payload) {
  if (payload.empty()) return "the payload is empty";
  // The second value is the parsed tree, null when the text gives none; this parse runs only after
  // decoding as a document has failed.
  if (!hub::inspect::make_payload(payload).second) return "the payload is not a JSON object or array";
  return "the payload is JSON but no data document";
}

// A fire's time as the user reads it; a stamp past the calendar's range
// keeps its number.
std::string fire_time(std::uint64_t at_ms, base::TimeZone zone) {
  // A stamp above the signed 64-bit maximum would turn negative in the cast, so it skips the
  // calendar: 2^63 reads "9223372036854775808 ms after 1970", while 5000 with a null zone reads "1
  // Jan 1970 00:00:05".
  const bool in_range = at_ms <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::string text = in_range ? base::date_time_text(static_cast<std::int64_t>(at_ms), zone) : "";
  return text.empty() ? fmt::format("{} ms after 1970", at_ms) : text;
}

}  // namespace

Body build_body(std::string_view text) {
  auto [shared, tree] = hub::inspect::make_payload(text);
  return Body{std::move(shared), std::move(tree)};
}

Body build_body(hub::inspect::SharedText payload) {
  // A null payload is shown as empty text, since the parse below dereferences the pointer.
  if (!payload) return build_body(std::string_view());
  Body body;
  // Parsed before the pointer is moved away; the text that make_payload also returns is dropped,
  // so the body holds the caller's own buffer.
  body.tree = hub::inspect::make_payload(*payload).second;
  body.text = std::move(payload);
  return body;
}

InspectorResult resolve_payload(std::uint64_t serial, std::string_view payload, bool want_chart, bool want_paths) {
  InspectorResult out;
  out.serial = serial;
  std::optional<tavrin_dataview::DecodedDocument> doc = tavrin_dataview::wire::decode_document(payload);
  if (!doc) {
    out.reason = no_document_reason(payload);
    return out;
  }
  auto data = std::make_shared<const dataview::Rows>(std::move(doc->rows));
  // The build reads the rows and the spec by reference, so it has to come before request_for,
  // which moves both away.
  out.build = dataview_pane::build::run_view(*data, doc->spec, serial, want_chart, want_paths, {});
  out.resolved = request_for(std::move(data), std::move(doc->spec), serial);
  return out;
}

InspectorResult compute_changes(std::uint64_t serial, ChangesAsk ask, bool want_paths, base::TimeZone zone) {
  InspectorResult out;
  out.serial = serial;
  // Only the fires are consumed here; the name in the ask is still read below.
  auto decoded = tavrin_wire::inspect::decode_fire_pair(std::move(ask.fires));
  if (!decoded) {
    // This early return leaves reset_view false, so a failed comparison does not switch the pane
    // to its table.
    out.body = build_body(fmt::format("Changes could not be computed: {}", decoded.error()));
    out.reason = decoded.error();
    return out;
  }
  // A feed without a name borrows the one in the decoded spec, such as "Desk".
  const std::string& name = ask.name.empty() ? decoded->spec.name : ask.name;
  const std::size_t changed = decoded->changes ? decoded->changes->rows.size() : 0;
  out.body = build_body(fmt::format(
      "Changes \u00b7 {}\n\nPrevious: {} at {}\nCurrent: {} at {}\n\n{} changed row paths. Open Data for "
      "previous, current and \u0394 prev values.",
      name, decoded->previous_id, fire_time(decoded->previous_at, zone), decoded->current_id,
      fire_time(decoded->current_at, zone), changed));
  // Stands in for an absent change set, so two equal fires count 0 changed paths and still get a
  // table view.
  static const dataview::ChangeSet kNone{};
  dataview::inspection::TableDocument table =
      dataview::inspection::changes(decoded->changes ? *decoded->changes : kNone, decoded->spec);
  // Only the rows leave the table here; its spec is needed by the two calls that follow.
  auto data = std::make_shared<const dataview::Rows>(dataview::TreeRows::from(std::move(table.rows)));
  out.build = dataview_pane::build::run_view(*data, table.spec, serial, false, want_paths, {});
  out.resolved = request_for(std::move(data), std::move(table.spec), serial);
  out.reset_view = true;
  return out;
}

}  // namespace inspector_window

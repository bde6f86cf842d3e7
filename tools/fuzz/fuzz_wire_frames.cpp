// libFuzzer target: what the live wire arm reads from the service.
//
// The input is offered as a pushed notification to a machine that follows a
// feed (the prefix filter, the queue, decoding and in-order landing), as the
// body of each REST job kind's reply (the schedule listing, a created
// schedule, a history page), and as a schedule status event. Every path
// ends in a value or a logged drop, never a crash or a throw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tavrin-wire/machine.hpp"

namespace {

std::optional<tavrin_wire::DecodedDocument> no_document(std::string_view) { return std::nullopt; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tavrin_wire::DocumentDecoder decode = tavrin_wire::decode_data_document;

  tavrin_wire::WireMachine m(decode);
  m.follow({"Desk", "eu"});
  m.on_notification(text);
  for (tavrin_wire::QueuedFrame& f : m.take_frames()) {
    m.land_decoded(f.seq, tavrin_wire::decode_feed_frame(std::move(f.text), decode));
  }
  m.tick(1);

  const auth::RestOutcome reply = auth::outcome::Reply{200, text};
  const wire::FeedAddress feed{"Desk", "eu"};
  for (const tavrin_wire::JobKind& kind :
       {tavrin_wire::JobKind{tavrin_wire::JobKind::Listing{}}, tavrin_wire::JobKind{tavrin_wire::JobKind::Create{1}},
        tavrin_wire::JobKind{tavrin_wire::JobKind::History{feed}}}) {
    (void)tavrin_wire::decode_reply(kind, reply, decode);
  }
  (void)tavrin_wire::decode_history_page(feed, text, no_document);
  (void)tavrin_wire::scheduled::on_status_event(text);
  return 0;
}

#include "tavrin-wire/fire_pair.hpp"

#include "dataview/diff.hpp"
#include "tavrin-dataview/feed_document.hpp"

namespace tavrin_wire::inspect {

std::expected<wire::FeedFire, std::string> fire_of_event(StoredEvent event, const DocumentDecoder& decode_document) {
  if (!event) return std::unexpected(std::string(kNotAPublication));
  tavrin::InboundEvent copy = *event;  // the stored notification stays the frame thread's
  event.reset();
  std::optional<FireNotice> fire = extract_fire(std::move(copy));
  if (!fire) return std::unexpected(std::string(kNotAPublication));
  try {
    return decode_publication(std::move(*fire), decode_document);
  } catch (...) {  // the decoder's boundary: a panicked decode is no publication, never a lost job
    return std::unexpected(std::string(kDecodePanicked));
  }
}

std::expected<FireChanges, std::string> decode_fire_pair(FirePair pair, const DocumentDecoder& decode_document) {
  wire::FeedFire previous, current;
  if (auto* events = std::get_if<FirePair::Events>(&pair.fires)) {
    StoredEvent prev = std::move(events->previous);
    StoredEvent curr = std::move(events->current);
    auto p = fire_of_event(std::move(prev), decode_document);
    if (!p) return std::unexpected(std::move(p.error()));  // `curr` is released undecoded
    auto c = fire_of_event(std::move(curr), decode_document);
    if (!c) return std::unexpected(std::move(c.error()));
    previous = std::move(*p);
    current = std::move(*c);
  } else {
    FirePair::Decoded& box = std::get<FirePair::Decoded>(pair.fires);
    if (!box) return std::unexpected(std::string(kNotAPublication));
    previous = std::move(box->first);
    current = std::move(box->second);
    box.reset();
  }
  const dataview::diff::Precisions precisions = dataview::diff::precisions(current.spec);
  static const dataview::Rows kNoRows{};
  const dataview::Rows& before = previous.document ? previous.document->rows : kNoRows;
  const dataview::Rows& after = current.document ? current.document->rows : kNoRows;
  auto changes = std::make_shared<const dataview::ChangeSet>(dataview::diff::compare(before, after, precisions));

  FireChanges out;
  out.spec = std::move(current.spec);
  out.previous_id = std::move(previous.id);
  out.current_id = std::move(current.id);
  out.changes = std::move(changes);
  out.previous_at = previous.fired_at;
  out.current_at = current.fired_at;
  return out;
}

}  // namespace tavrin_wire::inspect

/*
 * Turns feed addresses and failures into quoted text for logs, and reads the feed out of a landed
 * item whichever kind it holds.
 */
#include "wire/records.hpp"

#include "base/debug.hpp"

namespace wire {

std::string FeedAddress::debug() const {
  return base::debug_record("FeedAddress", {{"channel", base::debug_quote(channel)},
                                            {"topic", base::debug_quote(topic)}});
}

const FeedAddress& LandedItem::feed() const {
  // The spelled-out return type keeps this a reference into the item; a deduced one would copy the
  // address and leave feed() dangling.
  return std::visit([](const auto& i) -> const FeedAddress& { return i.feed; }, item);
}

std::string WireFailure::debug() const {
  switch (kind) {
    case Kind::NotFound: return "NotFound";
    case Kind::PermissionDenied: return "PermissionDenied";
    case Kind::Rejected: return base::debug_tuple("Rejected", {base::debug_quote(text)});
    case Kind::Unavailable: return "Unavailable";
    case Kind::Refused: return base::debug_tuple("Refused", {base::debug_quote(text)});
    case Kind::Unsupported: return "Unsupported";
  }
  // Reached only if kind holds a value outside the enumerators, as each case above returns.
  return "Unavailable";
}

}  // namespace wire

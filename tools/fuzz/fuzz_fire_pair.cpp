// libFuzzer target: the event inspector's fire-pair decode over two stored
// notifications (the input cut at its first 0x1e byte: previous, current),
// and over the same two fires once decoded. Each ends in the changes
// between the two published documents or a failure text, never a crash or
// a throw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "tavrin-wire/fire_pair.hpp"
#include "tavrin/events.hpp"

namespace ti = tavrin_wire::inspect;

namespace {

ti::StoredEvent stored(std::string_view text) {
  auto decoded = tavrin::decode_event(tavrin::kEventNotification, text);
  auto* d = std::get_if<tavrin::Decoded>(&decoded);
  if (!d) return nullptr;
  return std::make_shared<const tavrin::InboundEvent>(std::move(d->event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find('\x1e');
  if (cut == std::string_view::npos) return 0;
  ti::StoredEvent previous = stored(all.substr(0, cut));
  ti::StoredEvent current = stored(all.substr(cut + 1));
  if (!previous || !current) return 0;

  (void)ti::decode_fire_pair(ti::FirePair{ti::FirePair::Events{previous, current}});
  auto a = ti::fire_of_event(previous);
  auto b = ti::fire_of_event(current);
  if (a && b) {
    (void)ti::decode_fire_pair(ti::FirePair{
        std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(std::move(*a), std::move(*b))});
  }
  return 0;
}

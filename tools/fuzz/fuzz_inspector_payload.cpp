// libFuzzer target: the event inspector's preparation of what it shows, past
// the JSON reader: a payload decoded as a data document and built into its
// view (chart and row paths on), and, when the input holds a 0x1e byte, the
// two notifications either side of it compared into the change table and
// built. Each ends in a result (a view, or a reason and a text body), never
// a crash or a throw.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "inspector-window/inspector_window.hpp"
#include "tavrin/events.hpp"

namespace {

tavrin_wire::inspect::StoredEvent stored(std::string_view text) {
  auto decoded = tavrin::decode_event(tavrin::kEventNotification, text);
  auto* d = std::get_if<tavrin::Decoded>(&decoded);
  if (!d) return nullptr;
  return std::make_shared<const tavrin::InboundEvent>(std::move(d->event));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  (void)inspector_window::resolve_payload(1, all, true, true);

  const std::size_t cut = all.find('\x1e');
  if (cut == std::string_view::npos) return 0;
  auto previous = stored(all.substr(0, cut));
  auto current = stored(all.substr(cut + 1));
  if (!previous || !current) return 0;
  inspector_window::ChangesAsk ask;
  ask.fires = tavrin_wire::inspect::FirePair{tavrin_wire::inspect::FirePair::Events{previous, current}};
  (void)inspector_window::compute_changes(2, std::move(ask), true, nullptr);  // UTC
  return 0;
}

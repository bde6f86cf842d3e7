// libFuzzer target: the live hub's readers of outside data. The input is
// one event notification body, rendered into a hub model and inspected, and
// the same bytes as an inspector payload (its structured value, tree, raw
// fence and summary).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "hub/inspect.hpp"
#include "tavrin-hub/cards.hpp"
#include "tavrin-hub/inspect_docs.hpp"
#include "tavrin-hub/model.hpp"
#include "tavrin/events.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto decoded = tavrin::decode_event(tavrin::kEventNotification, text);
  if (auto* d = std::get_if<tavrin::Decoded>(&decoded)) {
    tavrin_hub::HubModel model("fuzz@example.com");
    tavrin_hub::SessionRecord s;
    s.session_id = d->event.source.id;
    s.input_channel_id = "in";
    s.output_channel_id = d->event.channel_id;
    model.set_sessions({s});
    const std::vector<tavrin_hub::TranscriptEvent> rows{d->event, d->event};
    model.set_events(rows);
    for (const auto& [id, item] : model.items) {
      (void)tavrin_hub::live::inspect_payload(model, id);
      (void)tavrin_hub::message_spec_of(item);
    }
  }

  auto [payload, value] = hub::inspect::make_payload(text);
  if (value) (void)hub::inspect::build_tree(*value);
  (void)hub::inspect::raw_markdown(text);
  (void)tavrin_hub::payload_summary(text);
  return 0;
}

/*
 * Supplies the per-kind row styles and the factories that turn a transcript item into its card.
 * Both tables are keyed by the same kind names, and the factories pick between three builders:
 * EventCard, StatusCard and the shared message card.
 */
#include "tavrin-hub/kinds.hpp"

#include "tavrin-hub/cards.hpp"

namespace tavrin_hub::transcript {

KindStyles kind_defaults() {
  KindStyles k;
  k.emplace(kind::message, KindStyle{0, "", true, true});
  k.emplace(kind::email, KindStyle{0, "", true, true});
  k.emplace(kind::file, KindStyle{0, "", true, true});
  // This kind gets a style only; kind_table registers no factory for it.
  k.emplace(kind::event, KindStyle{0, "", true, true});
  k.emplace(kind::scheduled, KindStyle{0, "", true, false});
  k.emplace(kind::tool_call, KindStyle{0, "", true, false});
  k.emplace(kind::tool_result, KindStyle{0, "", true, false});
  k.emplace(kind::processing, KindStyle{0, "", true, false});
  k.emplace(kind::question, KindStyle{2, "answer", true, false});
  return k;
}

// Each factory captures its own copy of the style handle, and the message ones also the
// presentation, since they run after this call has returned. To switch to another handle or
// presentation, call this again so the factories are replaced.
void kind_table(hub::ItemRenderers& registry, std::uint8_t presentation, hub::CardStyleHandle style) {
  registry.register_renderer(std::string(kind::scheduled),
                             [style](const hub::TranscriptItem& item, const hub::MarkdownTheme& theme) {
                               return hub::TranscriptBlock(EventCard::make(item, theme, style));
                             });
  for (std::string_view k : {kind::tool_call, kind::tool_result, kind::processing})
    registry.register_renderer(std::string(k),
                               [style](const hub::TranscriptItem& item, const hub::MarkdownTheme& theme) {
                                 return hub::TranscriptBlock(StatusCard::make(item, theme, style));
                               });
  for (std::string_view k : {kind::message, kind::email, kind::file, kind::question})
    registry.register_renderer(
        std::string(k), [style, presentation](const hub::TranscriptItem& item, const hub::MarkdownTheme& theme) {
          return hub::TranscriptBlock(message_card_from_item(item, theme, style, presentation));
        });
}

}  // namespace tavrin_hub::transcript

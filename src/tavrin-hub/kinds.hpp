#pragma once
// The live transcript's kind tables: the kind styles (shown, counts as
// unread, the row's action) and the card factories the hub slot registers
// into its item renderer table. Frame thread.
#include <cstdint>

#include "hub/cards.hpp"
#include "hub/renderers.hpp"
#include "tavrin-hub/model.hpp"

namespace tavrin_hub::transcript {

// The nine live kinds; "question" alone offers an action ("answer").
KindStyles kind_defaults();

// Registers the eight card factories in the order "scheduled", "tool-call",
// "tool-result", "processing", "message", "email", "file", "question"; a
// kind registered before has its factory replaced. `presentation` 0 gives
// the message kinds the compact card, any other value the header card.
void kind_table(hub::ItemRenderers& registry, std::uint8_t presentation, hub::CardStyleHandle style);

}  // namespace tavrin_hub::transcript

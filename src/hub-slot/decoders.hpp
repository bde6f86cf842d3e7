#pragma once
// The hub slot's REST reply decoders: each request the live arm sends
// (a channel's history page, the grants, the assistants' asset listing, a
// specialist prompt) carries a finish step that runs once on the REST
// worker that completed it and turns the outcome into a decoded value or an
// error text. The frame thread only reads finished values, recognised by
// their result type.
//
// The decoders never throw and touch nothing but their own input. A reply
// that reaches the frame thread without a payload (the client was shut down,
// or the finish step never ran) is a failure of that request, never decoded
// again from its emptied body.
#include <expected>
#include <string>
#include <vector>

#include "auth/rest.hpp"
#include "kernel/kernel.hpp"
#include "tavrin-hub/specialist.hpp"
#include "tavrin/assets.hpp"
#include "tavrin/command.hpp"
#include "tavrin/grants.hpp"

namespace hub_slot {

// A channel's history page: its events as notification frames, oldest
// first, each with its event decoded on the REST worker (the kernel routes
// the outcome without reading the text again). A page whose events all fail
// to read (an answer that lost its shape on the way) is a failure like a
// bad status, so it is asked for again instead of replaying nothing.
struct HistoryPageResult {
  std::expected<std::vector<kernel::ReadFrame>, std::string> value;
};
struct GrantsResult {
  std::expected<std::vector<tavrin::asset::Grant>, std::string> value;
};
// The listing's readable assets and the reader errors of the entries that
// were not.
struct AssetListingResult {
  std::expected<tavrin::asset::AssetListing, std::string> value;
};
struct SpecialistPromptResult {
  tavrin_hub::SpecialistPrompt value;
};

// Exactly 200 is decoded (for the held channel id).
auth::FinishStep decode_history_page(std::string channel_id);
// 200 to 299 are decoded.
auth::FinishStep decode_grants();
auth::FinishStep decode_asset_listing();
// Every status goes to the specialist prompt's own reader.
auth::FinishStep decode_specialist_prompt();

}  // namespace hub_slot

// libFuzzer target: the hub slot's REST reply decoders, as the live arm's
// finish steps run them on the REST workers: a channel's history page, the
// grants, the assistants' asset listing and a specialist prompt. The first
// two bytes choose the status; the rest is the body. Each step ends in a
// decoded value or an error text, never a crash or a throw.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hub-slot/decoders.hpp"

namespace {

template <class R>
void run(auth::FinishStep step, std::uint16_t status, const std::string& body) {
  std::optional<auth::Payload> p = step(auth::outcome::Reply{status, body});
  // A reply with a status and a body always finishes with its result.
  if (!p || p->get<R>() == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t status = static_cast<std::uint16_t>(100 + (data[0] | (data[1] << 8)) % 500);
  const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  run<hub_slot::HistoryPageResult>(hub_slot::decode_history_page("ch-general"), status, body);
  run<hub_slot::GrantsResult>(hub_slot::decode_grants(), status, body);
  run<hub_slot::AssetListingResult>(hub_slot::decode_asset_listing(), status, body);
  run<hub_slot::SpecialistPromptResult>(hub_slot::decode_specialist_prompt(), status, body);
  return 0;
}

// libFuzzer target: the dashboard service's replies the dashboard machine
// decodes: the asset listing, and a dashboard payload down to its layout in
// the current form (through the legacy layout converter).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/json.hpp"
#include "tavrin-dashboard/legacy_layout.hpp"
#include "tavrin/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)tavrin::asset::decode_asset_listing(text);
  auto doc = json::parse(text);
  if (!doc) return 0;
  (void)tavrin::asset::decode_asset(*doc);
  (void)tavrin::asset::decode_dashboard_asset(*doc);
  if (auto layout = tavrin::asset::dashboard_layout(*doc)) {
    (void)tavrin_dashboard::legacy_layout::from_legacy(*layout);
  }
  // A payload may also be the layout itself.
  (void)tavrin_dashboard::legacy_layout::from_legacy(*doc);
  return 0;
}

// libFuzzer target: the pushed asset and capability frames
// (`pipeline::asset::apply_event`) and the store writes they answer
// (`pipeline::ingest::apply_changes`), over a store that earlier frames of
// the same input filled.
//
// The input is cut into frames at each 0x1e byte: a frame's first byte picks
// its type (one of the eight names, or one that is none of them), the rest
// is its body. Each frame must:
// - answer a batch exactly when its type is one of the eight names;
// - leave the store as it found it when it comes a second time at once (the
//   store already holds what the frame says);
// - answer nothing but notes the second time when it is one asset record
//   ("tavrin:Asset", "tavrin:CapabilityAsset"): an unchanged asset marks no
//   slot.
// The diagnostics slot keeps its newest lines only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pipeline/asset_events.hpp"
#include "pipeline/client_store.hpp"

namespace {

namespace pa = pipeline::asset;

constexpr std::string_view kTypes[] = {"tavrin:Asset",           "tavrin:AssetList",      "tavrin:AssetGone",
                                       "tavrin:AssetPayload",    "tavrin:CapabilityAsset", "tavrin:CapabilityList",
                                       "tavrin:CapabilityGone",  "tavrin:CapabilityPayload",
                                       "tavrin:asset",           "EventNotificationDTO"};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// What the two asset slots hold, in slot order.
struct Snapshot {
  std::vector<std::pair<std::int64_t, pipeline::DashboardAsset>> dashboards;
  std::vector<std::pair<std::int64_t, pipeline::CapabilityAsset>> capabilities;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const pipeline::ClientStore& store) {
  Snapshot s;
  store.dashboard.for_each([&](std::int64_t id, const pipeline::DashboardAsset& d) { s.dashboards.emplace_back(id, d); });
  store.capability_asset.for_each(
      [&](std::int64_t id, const pipeline::CapabilityAsset& c) { s.capabilities.emplace_back(id, c); });
  return s;
}

bool only_notes(const pipeline::ChangeBatch& batch) {
  for (const pipeline::StoreChange& c : batch)
    if (!std::holds_alternative<pipeline::DiagnosticNote>(c)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  pipeline::ClientStore store;
  std::uint64_t now = 1'700'000'000'000;
  std::size_t from = 0;
  for (int frames = 0; from <= all.size() && frames < 64; ++frames) {
    const std::size_t cut = all.find('\x1e', from);
    const std::string_view step = all.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
    from = cut == std::string_view::npos ? all.size() + 1 : cut + 1;
    if (step.empty()) continue;
    const std::string_view type = kTypes[static_cast<std::uint8_t>(step[0]) % kTypeCount];
    const std::string_view body = step.substr(1);

    auto first = pa::apply_event(type, body, store);
    if (first.has_value() != pa::is_asset_frame(type)) std::abort();
    if (!first) continue;
    pipeline::ingest::apply_changes(store, std::move(*first), now++);
    const Snapshot after = snapshot(store);

    auto again = pa::apply_event(type, body, store);
    if (!again) std::abort();
    const bool one_record = type == "tavrin:Asset" || type == "tavrin:CapabilityAsset";
    if (one_record && !only_notes(*again)) std::abort();
    pipeline::ingest::apply_changes(store, std::move(*again), now++);
    if (!(snapshot(store) == after)) std::abort();
    (void)store.flush();
  }
  if (store.diagnostics.size() > pipeline::ClientStore::kDiagnosticsKept) std::abort();
  return 0;
}

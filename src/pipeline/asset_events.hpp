#pragma once
// The eight asset and capability frames of the session.
//
// "tavrin:Asset", "tavrin:AssetList", "tavrin:AssetGone",
// "tavrin:AssetPayload" keep the store's `dashboard` slot; the four
// "tavrin:Capability…" frames its `capability_asset` slot. The handler reads
// the body, compares it with what the store holds and answers the changes
// (an unchanged asset or listing answers none, so the slots stay unmarked).
// It only reads the store: it never writes, logs or fails; a body it cannot
// use becomes one `DiagnosticNote`.

#include <optional>
#include <string_view>

#include "json/value.hpp"
#include "pipeline/client_store.hpp"

namespace pipeline::asset {

// Nothing when `type` is none of the eight names (exact, case-sensitive);
// otherwise the change batch, possibly empty.
std::optional<ChangeBatch> apply_event(std::string_view type, std::string_view body, const ClientStore& store);
// The same for a body its owner has already read (a document, never read
// again here).
std::optional<ChangeBatch> apply_document(std::string_view type, const json::Value& body, const ClientStore& store);
// Whether `type` is one of the eight names.
bool is_asset_frame(std::string_view type);

// Whether the record differs from what `dashboard` holds under its id. When
// the stored record has a loaded payload whose version `incoming` still
// lists, the payload is first carried over into `incoming`.
bool dashboard_differs(DashboardAsset& incoming, const ClientStore& store);
// The same for `capability_asset`.
bool capability_differs(CapabilityAsset& incoming, const ClientStore& store);
// [DashboardGone id] when `dashboard` holds the id, else an empty batch.
ChangeBatch dashboard_gone_if_known(std::int64_t id, const ClientStore& store);

}  // namespace pipeline::asset

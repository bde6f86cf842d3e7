/*
 * Turns the body of an asset or capability frame into a batch of store changes, leaving the store
 * itself untouched. apply_event filters by frame name and parses the text, apply_document takes a
 * body already parsed, and both end in apply_read, which picks the handler by name. Handlers for
 * records and listings decode, compare with the stored record and emit a put only on a difference.
 * Payload handlers require the asset to be known, while gone frames are answered without
 * consulting the store.
 */
#include "pipeline/asset_events.hpp"

#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "tavrin/assets.hpp"

namespace pipeline::asset {

namespace {

namespace ta = tavrin::asset;

// Used both by the list handler and by apply_read, so a body that does not parse and one that
// parses to something other than an array give the same note.
constexpr const char* kNotAnAssetList = "tavrin:AssetList body is not a JSON array; dropped";
constexpr const char* kNotACapabilityList = "tavrin:CapabilityList body is not a JSON array; dropped";

// Carries the stored payload over when its version is still listed.
template <class Record>
void carry_loaded(Record& incoming, const Record& stored, const std::vector<ta::AssetVersion>& versions) {
  if (!stored.loaded) return;
  for (const ta::AssetVersion& v : versions) {
    // With a stored payload of version 3, an incoming record listing 3 and 4 receives it; one
    // listing only 4 keeps its loaded field as it came.
    if (v.version == stored.loaded->version) {
      incoming.loaded = stored.loaded;
      return;
    }
  }
}

// The id and version of a payload frame. A version beyond 32 bits cannot be
// held (the store keeps u32 versions) and narrowing it would attach the
// payload to another version, so it is refused like a missing one.
bool read_id_version(const json::Value& v, std::int64_t& id, std::uint32_t& version) {
  // Read into 64 bits first so the range check sees the full value: 4294967297 narrowed directly
  // would become version 1.
  std::uint64_t wide = 0;
  if (!ta::integer_of(v.get("assetId"), id) || !ta::integer_of(v.get("version"), wide)) return false;
  if (wide > 0xFFFF'FFFFull) return false;
  version = static_cast<std::uint32_t>(wide);
  return true;
}

ChangeBatch on_asset(const json::Value& v, const ClientStore& store) {
  auto r = ta::decode_dashboard_asset(v);
  if (!r) return note_batch(fmt::format("tavrin:Asset dropped: {}", r.error()));
  // An asset that is no longer a dashboard, or has no versions left, is removed if the store holds
  // it; otherwise the batch is empty.
  if (auto* nd = std::get_if<ta::NotDashboard>(&*r)) return dashboard_gone_if_known(nd->id, store);
  if (auto* nv = std::get_if<ta::NoVersions>(&*r)) return dashboard_gone_if_known(nv->id, store);
  auto& d = std::get<ta::DashboardAsset>(*r);
  ChangeBatch b;
  // The comparison has to come before the move. It may also write the stored payload into d, so
  // the record that is put keeps its payload.
  if (dashboard_differs(d, store)) b.push_back(DashboardPut{std::move(d)});
  return b;
}

// A listing that names an id twice stands for its last record of that id:
// only that one is compared with the store and written. (Comparing each
// against the store as it was made the outcome depend on what the store
// held: the same listing twice could leave another record the second time.)
template <class Reading, class Id>
std::unordered_map<std::int64_t, std::size_t> last_of_each_id(const std::vector<Reading>& readings, Id&& id_of) {
  std::unordered_map<std::int64_t, std::size_t> last;
  // Later positions overwrite earlier ones: ids 7, 9, 7 give 7 at index 2 and 9 at index 1.
  // Readings without an id are skipped.
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (const std::optional<std::int64_t> id = id_of(readings[i])) last[*id] = i;
  return last;
}

ChangeBatch on_asset_list(const json::Value& v, const ClientStore& store) {
  if (!v.is_array()) return note_batch(kNotAnAssetList);
  std::vector<std::expected<ta::DashboardReading, std::string>> readings;
  readings.reserve(v.as_array().size());
  // All entries are decoded before any change is emitted, because whether a record counts depends
  // on the entries after it.
  for (const json::Value& entry : v.as_array()) readings.push_back(ta::decode_dashboard_asset(entry));
  // Not a dashboard, or no version: not seen.
  const auto seen = last_of_each_id(readings, [](const auto& r) -> std::optional<std::int64_t> {
    const auto* d = r ? std::get_if<ta::DashboardAsset>(&*r) : nullptr;
    return d ? std::optional<std::int64_t>(d->id) : std::nullopt;
  });
  ChangeBatch b;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    auto& r = readings[i];
    if (!r) {
      b.push_back(DiagnosticNote{fmt::format("asset in listing dropped: {}", r.error())});
      continue;
    }
    auto* d = std::get_if<ta::DashboardAsset>(&*r);
    // at() cannot throw here, since each dashboard reading has entered its id in the map. Earlier
    // duplicates are dropped by the index comparison.
    if (d == nullptr || seen.at(d->id) != i) continue;
    if (dashboard_differs(*d, store)) b.push_back(DashboardPut{std::move(*d)});
  }
  // Stored ids missing from the map are reported gone. An entry that failed to decode adds no id,
  // so it does not keep its stored record, and an empty array removes every stored dashboard. The
  // map holds plain ids and indexes, so the moves above do not disturb it.
  store.dashboard.for_each([&](std::int64_t id, const DashboardAsset&) {
    if (!seen.contains(id)) b.push_back(DashboardGone{id});
  });
  return b;
}

template <class Gone>
ChangeBatch on_gone(const json::Value* v, std::string_view frame) {
  // A null v means the body did not parse; it shares the note for a missing id. The id is not
  // looked up, so the batch can name one the store does not hold.
  std::int64_t id = 0;
  if (v && ta::integer_of(v->get("id"), id)) {
    ChangeBatch b;
    b.push_back(Gone{id});
    return b;
  }
  return note_batch(fmt::format("{} without id; dropped", frame));
}

ChangeBatch on_asset_payload(const json::Value& v, const ClientStore& store) {
  std::int64_t id = 0;
  std::uint32_t version = 0;
  if (!read_id_version(v, id, version)) return note_batch("tavrin:AssetPayload without assetId/version; dropped");
  const json::Value* payload = v.get("payload");
  if (payload == nullptr) return note_batch(fmt::format("tavrin:AssetPayload for asset {} without payload; dropped", id));
  // The layout is decoded before the store lookup, so a malformed payload for an unknown asset is
  // reported by its layout error.
  auto layout = ta::dashboard_layout(*payload);
  if (!layout) return note_batch(fmt::format("tavrin:AssetPayload for asset {}: {}; dropped", id, layout.error()));
  if (store.dashboard.get(id) == nullptr) {
    return note_batch(fmt::format("tavrin:AssetPayload for unknown asset {}; dropped", id));
  }
  ChangeBatch b;
  b.push_back(DashboardPayload{std::move(*layout), id, version});
  return b;
}

ChangeBatch on_capability(const json::Value& v, const ClientStore& store) {
  auto r = ta::decode_asset(v);
  if (!r) return note_batch(fmt::format("tavrin:CapabilityAsset dropped: {}", r.error()));
  ChangeBatch b;
  // A record whose type is no longer a capability removes the stored one under that id, and is
  // otherwise ignored without a note.
  if (!ta::is_capability_type(r->type)) {
    if (store.capability_asset.get(r->id) != nullptr) b.push_back(CapabilityGone{r->id});
    return b;
  }
  // Starts without a payload; capability_differs fills it in from the store when its version is
  // still listed.
  CapabilityAsset c{std::move(*r), std::nullopt};
  if (capability_differs(c, store)) b.push_back(CapabilityPut{std::move(c)});
  return b;
}

ChangeBatch on_capability_list(const json::Value& v, const ClientStore& store) {
  if (!v.is_array()) return note_batch(kNotACapabilityList);
  std::vector<std::expected<ta::AssetRecord, std::string>> readings;
  readings.reserve(v.as_array().size());
  for (const json::Value& entry : v.as_array()) readings.push_back(ta::decode_asset(entry));
  const auto seen = last_of_each_id(readings, [](const auto& r) -> std::optional<std::int64_t> {
    return r && ta::is_capability_type(r->type) ? std::optional<std::int64_t>(r->id) : std::nullopt;
  });
  ChangeBatch b;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    auto& r = readings[i];
    if (!r) {
      b.push_back(DiagnosticNote{fmt::format("asset in capability listing dropped: {}", r.error())});
      continue;
    }
    // The type test must stay first: an id seen only with other types is not in the map, and at()
    // would throw for it.
    if (!ta::is_capability_type(r->type) || seen.at(r->id) != i) continue;
    CapabilityAsset c{std::move(*r), std::nullopt};
    if (capability_differs(c, store)) b.push_back(CapabilityPut{std::move(c)});
  }
  store.capability_asset.for_each([&](std::int64_t id, const CapabilityAsset&) {
    if (!seen.contains(id)) b.push_back(CapabilityGone{id});
  });
  return b;
}

ChangeBatch on_capability_payload(const json::Value& v, const ClientStore& store) {
  std::int64_t id = 0;
  std::uint32_t version = 0;
  if (!read_id_version(v, id, version)) return note_batch("tavrin:CapabilityPayload without assetId/version; dropped");
  const json::Value* payload = v.get("payload");
  if (payload == nullptr) {
    return note_batch(fmt::format("tavrin:CapabilityPayload for asset {} without payload; dropped", id));
  }
  if (store.capability_asset.get(id) == nullptr) {
    return note_batch(fmt::format("tavrin:CapabilityPayload for unknown asset {}; dropped", id));
  }
  ChangeBatch b;
  // The payload is handed on as raw JSON, with no layout decoding as there is for dashboards.
  b.push_back(CapabilityPayload{*payload, id, version});
  return b;
}

}  // namespace

bool dashboard_differs(DashboardAsset& incoming, const ClientStore& store) {
  const DashboardAsset* stored = store.dashboard.get(incoming.id);
  if (stored == nullptr) return true;
  // Carrying over first lets a repeated frame, which brings no payload of its own, compare equal
  // to the stored record. Without it the repeat would count as a difference and the put would lose
  // the loaded payload. The incoming record may be changed even when the answer is false.
  carry_loaded(incoming, *stored, incoming.versions);
  return !(incoming == *stored);
}

bool capability_differs(CapabilityAsset& incoming, const ClientStore& store) {
  const CapabilityAsset* stored = store.capability_asset.get(incoming.record.id);
  if (stored == nullptr) return true;
  carry_loaded(incoming, *stored, incoming.record.versions);
  return !(incoming == *stored);
}

ChangeBatch dashboard_gone_if_known(std::int64_t id, const ClientStore& store) {
  ChangeBatch b;
  if (store.dashboard.get(id) != nullptr) b.push_back(DashboardGone{id});
  return b;
}

namespace {

// The eight handlers over a body already read. A body that did not read is
// `nullptr`: each handler's own word for that.
std::optional<ChangeBatch> apply_read(std::string_view type, const json::Value* v, const ClientStore& store) {
  // The null check sits in each branch because the note differs by frame; the gone handlers take
  // the null pointer and deal with it themselves.
  if (type == "tavrin:Asset") return v ? on_asset(*v, store) : note_batch("tavrin:Asset body is not JSON; dropped");
  if (type == "tavrin:AssetList") return v ? on_asset_list(*v, store) : note_batch(kNotAnAssetList);
  if (type == "tavrin:AssetGone") return on_gone<DashboardGone>(v, type);
  if (type == "tavrin:AssetPayload") {
    return v ? on_asset_payload(*v, store) : note_batch("tavrin:AssetPayload body is not JSON; dropped");
  }
  if (type == "tavrin:CapabilityAsset") {
    return v ? on_capability(*v, store) : note_batch("tavrin:CapabilityAsset body is not JSON; dropped");
  }
  if (type == "tavrin:CapabilityList") return v ? on_capability_list(*v, store) : note_batch(kNotACapabilityList);
  if (type == "tavrin:CapabilityGone") return on_gone<CapabilityGone>(v, type);
  if (type == "tavrin:CapabilityPayload") {
    return v ? on_capability_payload(*v, store) : note_batch("tavrin:CapabilityPayload body is not JSON; dropped");
  }
  return std::nullopt;
}

}  // namespace

std::optional<ChangeBatch> apply_event(std::string_view type, std::string_view body, const ClientStore& store) {
  // Checked before parsing so that the body of an unrelated frame is never read.
  if (!is_asset_frame(type)) return std::nullopt;
  auto v = json::parse(body);
  return apply_read(type, v ? &*v : nullptr, store);
}

std::optional<ChangeBatch> apply_document(std::string_view type, const json::Value& body, const ClientStore& store) {
  return apply_read(type, &body, store);
}

bool is_asset_frame(std::string_view type) {
  // Must list the same names as apply_read: apply_event never reaches a branch whose name is
  // absent here, and a name present only here would be parsed and still answer nothing.
  static constexpr std::string_view kTypes[] = {"tavrin:Asset",           "tavrin:AssetList",
                                                "tavrin:AssetGone",       "tavrin:AssetPayload",
                                                "tavrin:CapabilityAsset", "tavrin:CapabilityList",
                                                "tavrin:CapabilityGone",  "tavrin:CapabilityPayload"};
  for (std::string_view t : kTypes)
    if (t == type) return true;
  return false;
}

}  // namespace pipeline::asset

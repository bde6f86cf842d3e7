#include "pipeline/asset_events.hpp"

#include <unordered_set>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "tavrin/assets.hpp"

namespace pipeline::asset {

namespace {

namespace ta = tavrin::asset;

// Carries the stored payload over when its version is still listed.
template <class Record>
void carry_loaded(Record& incoming, const Record& stored, const std::vector<ta::AssetVersion>& versions) {
  if (!stored.loaded) return;
  for (const ta::AssetVersion& v : versions) {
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
  std::uint64_t wide = 0;
  if (!ta::integer_of(v.get("assetId"), id) || !ta::integer_of(v.get("version"), wide)) return false;
  if (wide > 0xFFFF'FFFFull) return false;
  version = static_cast<std::uint32_t>(wide);
  return true;
}

ChangeBatch on_asset(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v) return note_batch("tavrin:Asset body is not JSON; dropped");
  auto r = ta::decode_dashboard_asset(*v);
  if (!r) return note_batch(fmt::format("tavrin:Asset dropped: {}", r.error()));
  if (auto* nd = std::get_if<ta::NotDashboard>(&*r)) return dashboard_gone_if_known(nd->id, store);
  if (auto* nv = std::get_if<ta::NoVersions>(&*r)) return dashboard_gone_if_known(nv->id, store);
  auto& d = std::get<ta::DashboardAsset>(*r);
  ChangeBatch b;
  if (dashboard_differs(d, store)) b.push_back(DashboardPut{std::move(d)});
  return b;
}

ChangeBatch on_asset_list(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v || !v->is_array()) return note_batch("tavrin:AssetList body is not a JSON array; dropped");
  std::unordered_set<std::int64_t> seen;
  ChangeBatch b;
  for (const json::Value& entry : v->as_array()) {
    auto r = ta::decode_dashboard_asset(entry);
    if (!r) {
      b.push_back(DiagnosticNote{fmt::format("asset in listing dropped: {}", r.error())});
      continue;
    }
    auto* d = std::get_if<ta::DashboardAsset>(&*r);
    if (d == nullptr) continue;  // not a dashboard, or no version: not seen
    seen.insert(d->id);
    if (dashboard_differs(*d, store)) b.push_back(DashboardPut{std::move(*d)});
  }
  store.dashboard.for_each([&](std::int64_t id, const DashboardAsset&) {
    if (!seen.contains(id)) b.push_back(DashboardGone{id});
  });
  return b;
}

template <class Gone>
ChangeBatch on_gone(std::string_view body, std::string_view frame) {
  auto v = json::parse(body);
  std::int64_t id = 0;
  if (v && ta::integer_of(v->get("id"), id)) {
    ChangeBatch b;
    b.push_back(Gone{id});
    return b;
  }
  return note_batch(fmt::format("{} without id; dropped", frame));
}

ChangeBatch on_asset_payload(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v) return note_batch("tavrin:AssetPayload body is not JSON; dropped");
  std::int64_t id = 0;
  std::uint32_t version = 0;
  if (!read_id_version(*v, id, version)) return note_batch("tavrin:AssetPayload without assetId/version; dropped");
  const json::Value* payload = v->get("payload");
  if (payload == nullptr) return note_batch(fmt::format("tavrin:AssetPayload for asset {} without payload; dropped", id));
  auto layout = ta::dashboard_layout(*payload);
  if (!layout) return note_batch(fmt::format("tavrin:AssetPayload for asset {}: {}; dropped", id, layout.error()));
  if (store.dashboard.get(id) == nullptr) {
    return note_batch(fmt::format("tavrin:AssetPayload for unknown asset {}; dropped", id));
  }
  ChangeBatch b;
  b.push_back(DashboardPayload{std::move(*layout), id, version});
  return b;
}

ChangeBatch on_capability(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v) return note_batch("tavrin:CapabilityAsset body is not JSON; dropped");
  auto r = ta::decode_asset(*v);
  if (!r) return note_batch(fmt::format("tavrin:CapabilityAsset dropped: {}", r.error()));
  ChangeBatch b;
  if (!ta::is_capability_type(r->type)) {
    if (store.capability_asset.get(r->id) != nullptr) b.push_back(CapabilityGone{r->id});
    return b;
  }
  CapabilityAsset c{std::move(*r), std::nullopt};
  if (capability_differs(c, store)) b.push_back(CapabilityPut{std::move(c)});
  return b;
}

ChangeBatch on_capability_list(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v || !v->is_array()) return note_batch("tavrin:CapabilityList body is not a JSON array; dropped");
  std::unordered_set<std::int64_t> seen;
  ChangeBatch b;
  for (const json::Value& entry : v->as_array()) {
    auto r = ta::decode_asset(entry);
    if (!r) {
      b.push_back(DiagnosticNote{fmt::format("asset in capability listing dropped: {}", r.error())});
      continue;
    }
    if (!ta::is_capability_type(r->type)) continue;
    seen.insert(r->id);
    CapabilityAsset c{std::move(*r), std::nullopt};
    if (capability_differs(c, store)) b.push_back(CapabilityPut{std::move(c)});
  }
  store.capability_asset.for_each([&](std::int64_t id, const CapabilityAsset&) {
    if (!seen.contains(id)) b.push_back(CapabilityGone{id});
  });
  return b;
}

ChangeBatch on_capability_payload(std::string_view body, const ClientStore& store) {
  auto v = json::parse(body);
  if (!v) return note_batch("tavrin:CapabilityPayload body is not JSON; dropped");
  std::int64_t id = 0;
  std::uint32_t version = 0;
  if (!read_id_version(*v, id, version)) return note_batch("tavrin:CapabilityPayload without assetId/version; dropped");
  const json::Value* payload = v->get("payload");
  if (payload == nullptr) {
    return note_batch(fmt::format("tavrin:CapabilityPayload for asset {} without payload; dropped", id));
  }
  if (store.capability_asset.get(id) == nullptr) {
    return note_batch(fmt::format("tavrin:CapabilityPayload for unknown asset {}; dropped", id));
  }
  ChangeBatch b;
  b.push_back(CapabilityPayload{*payload, id, version});
  return b;
}

}  // namespace

bool dashboard_differs(DashboardAsset& incoming, const ClientStore& store) {
  const DashboardAsset* stored = store.dashboard.get(incoming.id);
  if (stored == nullptr) return true;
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

std::optional<ChangeBatch> apply_event(std::string_view type, std::string_view body, const ClientStore& store) {
  if (type == "tavrin:Asset") return on_asset(body, store);
  if (type == "tavrin:AssetList") return on_asset_list(body, store);
  if (type == "tavrin:AssetGone") return on_gone<DashboardGone>(body, type);
  if (type == "tavrin:AssetPayload") return on_asset_payload(body, store);
  if (type == "tavrin:CapabilityAsset") return on_capability(body, store);
  if (type == "tavrin:CapabilityList") return on_capability_list(body, store);
  if (type == "tavrin:CapabilityGone") return on_gone<CapabilityGone>(body, type);
  if (type == "tavrin:CapabilityPayload") return on_capability_payload(body, store);
  return std::nullopt;
}

}  // namespace pipeline::asset

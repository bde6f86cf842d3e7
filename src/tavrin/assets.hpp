#pragma once
// Asset records of the service's asset library, as the client reads them.
//
// Three readings of one asset object: the general `AssetRecord` (any asset),
// the stricter `DashboardAsset` (type "DASHBOARD" with at least one readable
// version; the value of the store's `dashboard` slot) and `CapabilityAsset`
// (the value of the `capability_asset` slot), plus whole listing bodies, the
// DASHBOARD payload document and the shape that messages about bad entries
// give in place of their content.
//
// Pure functions of a parsed value or a text: nothing here logs, blocks or
// touches a store. Failures are error texts; the caller decides what they
// cost (the asset event handler turns them into diagnostics).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.hpp"

namespace tavrin::asset {

// One entry of an asset's "versions". `payload` is the version's payload
// reference, passed unchanged as the `payloadURI` of a payload fetch.
struct AssetVersion {
  std::uint32_t version = 0;
  std::int64_t id = 0;
  std::int64_t created_by = 0;
  std::int64_t created_at = 0;
  std::string payload;
  friend bool operator==(const AssetVersion&, const AssetVersion&) = default;
};

struct AssetRecord {
  std::int64_t id = 0;
  std::string type;
  std::string name;
  std::string description;
  std::vector<AssetVersion> versions;  // ascending by version, stable
  friend bool operator==(const AssetRecord&, const AssetRecord&) = default;
};

// The content of one version, once fetched: for a dashboard the layout taken
// out of its payload document, for a capability the whole payload.
struct LoadedPayload {
  std::uint32_t version = 0;
  json::Value value;
  friend bool operator==(const LoadedPayload& a, const LoadedPayload& b) {
    return a.version == b.version && json::value_eq(a.value, b.value);
  }
};

struct DashboardAsset {
  std::int64_t id = 0;
  std::string name;
  std::string description;
  std::vector<AssetVersion> versions;  // never empty
  std::int64_t created_by = 0;
  std::int64_t created_at = 0;
  std::int64_t last_modified = 0;
  std::optional<LoadedPayload> loaded;  // never read from the asset object
  friend bool operator==(const DashboardAsset&, const DashboardAsset&) = default;
};

struct CapabilityAsset {
  AssetRecord record;
  std::optional<LoadedPayload> loaded;
  friend bool operator==(const CapabilityAsset&, const CapabilityAsset&) = default;
};

// An asset of another type than "DASHBOARD" (`type` empty when "type" is
// absent or not text).
struct NotDashboard {
  std::string type;
  std::int64_t id = 0;
};
// A dashboard without a readable version.
struct NoVersions {
  std::int64_t id = 0;
};

using DashboardReading = std::variant<DashboardAsset, NotDashboard, NoVersions>;

struct AssetListing {
  std::vector<AssetRecord> assets;   // body order
  std::vector<std::string> dropped;  // one reader error per bad entry, body order
};

std::expected<AssetRecord, std::string> decode_asset(const json::Value& v);
std::expected<DashboardReading, std::string> decode_dashboard_asset(const json::Value& v);
std::expected<AssetListing, std::string> decode_asset_listing(std::string_view body);
// The same from a reading of the body (`json::parse` of it), for a caller
// that hands that reading on (the kernel's "tavrin:CapabilityList" takes it)
// instead of having the text read twice.
std::expected<AssetListing, std::string> decode_asset_listing(const json::Value& listing);

// {"payloadType":"DASHBOARD","layout":<layout>}.
json::Value dashboard_payload(json::Value layout);
// The layout out of a DASHBOARD payload document (a copy).
std::expected<json::Value, std::string> dashboard_layout(const json::Value& payload);

// "ROLE", "AGENT", "SKILL", "PROMPT", "TEMPLATE", "SPECIALIST", "RECORD_SPEC",
// "DATA_SCHEMA", "SESSION_CONFIGURATION"; exact and case-sensitive.
bool is_capability_type(std::string_view type);

// What a value is, never what it holds, for the messages about entries the
// readers drop (the service's rows carry names and descriptions that logs
// must not copy): "null", "a boolean", "a number of 3 characters", "a string
// of 5 bytes", "a list of 2 entries (9 bytes)", "an object of 3 members (41
// bytes)" (the byte counts are of the compact JSON text).
std::string shape_of(const json::Value& v);

// An integer member: a number whose text is an optional minus and digits
// within the type's range (no fraction, no exponent). Shared with the asset
// event frames, which read their ids and versions by the same rule.
bool integer_of(const json::Value* v, std::int64_t& out);
bool integer_of(const json::Value* v, std::uint64_t& out);

}  // namespace tavrin::asset

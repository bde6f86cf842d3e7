/*
 * Turns the JSON of assets into typed records and reports failures as texts. Both asset readers
 * take the id first, because later errors quote it, and then the versions. Those two are read
 * strictly, while other members fall back to empty text or zero. The listing reader runs the
 * general asset reader on each entry and keeps the error of a bad one beside the good records. No
 * mutable state is shared, so calls can come in any order.
 */
#include "tavrin/assets.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace tavrin::asset {

namespace {

constexpr std::string_view kNotAList = "asset list body is not a JSON array";

// Writes `out` only on success, so a caller's default survives a failed read. A null pointer
// counts as a failed read, which lets callers pass a member lookup straight in.
template <class T>
bool integer_text(const json::Value* v, T& out) {
  if (v == nullptr) return false;
  const json::Number* n = v->if_number();
  if (n == nullptr || n->text.empty() || n->text[0] == '+') return false;
  const char* first = n->text.data();
  const char* last = first + n->text.size();
  T value{};
  const auto res = std::from_chars(first, last, value);
  // Both checks are needed. Out-of-range digits set `ec`, while "1.5" or "1e3" parses the leading
  // 1 without error and stops short of `last`. A minus sign fails for unsigned types.
  if (res.ec != std::errc{} || res.ptr != last) return false;
  out = value;
  return true;
}

std::string text_or_empty(const json::Value& object, std::string_view key) {
  const json::Value* v = object.get(key);
  if (v == nullptr) return {};
  const std::string* s = v->if_string();
  return s != nullptr ? *s : std::string();
}

// An absent, fractional or out-of-range member gives 0, which callers cannot tell from a real 0.
// Use it only for members that may be missing.
std::int64_t integer_or_zero(const json::Value& object, std::string_view key) {
  std::int64_t out = 0;
  return integer_text(object.get(key), out) ? out : 0;
}

std::expected<std::int64_t, std::string> read_id(const json::Value& v) {
  std::int64_t id = 0;
  if (!integer_text(v.get("id"), id)) {
    // Looked up again only to word the error: an id of "7" in quotes is reported as a string of 1
    // bytes, a missing one as absent.
    const json::Value* given = v.get("id");
    return std::unexpected(fmt::format("asset without id: \"id\" {}, in {}", given ? shape_of(*given) : "absent",
                                       shape_of(v)));
  }
  return id;
}

// A missing or non-array list gives no versions rather than an error. Entries that are not
// objects, or whose version is absent or null, are skipped, but one malformed version fails the
// whole asset.
std::expected<std::vector<AssetVersion>, std::string> read_versions(const json::Value& v, std::int64_t id) {
  std::vector<AssetVersion> out;
  const json::Value* list = v.get("versions");
  if (list == nullptr || !list->is_array()) return out;
  for (const json::Value& entry : list->as_array()) {
    if (!entry.is_object()) continue;
    const json::Value* version = entry.get("version");
    if (version == nullptr || version->is_null()) continue;
    std::uint64_t number = 0;
    // Reading into 64 bits first lets 4294967296 reach the range check and be refused, so the cast
    // below never truncates. 4294967295 still passes.
    if (!integer_text(version, number) || number > 0xFFFF'FFFFull) {
      return std::unexpected(fmt::format("asset {}: malformed version ({})", id, shape_of(*version)));
    }
    AssetVersion av;
    av.version = static_cast<std::uint32_t>(number);
    av.id = integer_or_zero(entry, "id");
    av.created_by = integer_or_zero(entry, "createdBy");
    av.created_at = integer_or_zero(entry, "createdAt");
    av.payload = text_or_empty(entry, "payload");
    out.push_back(std::move(av));
  }
  // Versions 2, 1, 2 become 1, 2, 2, with the two equal ones in body order; duplicates are kept.
  // The highest version is therefore the last element.
  std::stable_sort(out.begin(), out.end(),
                   [](const AssetVersion& a, const AssetVersion& b) { return a.version < b.version; });
  return out;
}

}  // namespace

bool integer_of(const json::Value* v, std::int64_t& out) { return integer_text(v, out); }
bool integer_of(const json::Value* v, std::uint64_t& out) { return integer_text(v, out); }

std::expected<AssetRecord, std::string> decode_asset(const json::Value& v) {
  auto id = read_id(v);
  if (!id) return std::unexpected(std::move(id.error()));
  auto versions = read_versions(v, *id);
  if (!versions) return std::unexpected(std::move(versions.error()));
  AssetRecord r;
  r.id = *id;
  r.versions = std::move(*versions);
  r.type = text_or_empty(v, "type");
  r.name = text_or_empty(v, "name");
  r.description = text_or_empty(v, "description");
  return r;
}

std::expected<DashboardReading, std::string> decode_dashboard_asset(const json::Value& v) {
  auto id = read_id(v);
  if (!id) return std::unexpected(std::move(id.error()));
  std::string type = text_or_empty(v, "type");
  // The type is checked before the versions, so an asset of another type is reported as such even
  // when its versions are malformed. This outcome and the one for no versions are values, not
  // errors.
  if (type != "DASHBOARD") return DashboardReading(NotDashboard{std::move(type), *id});
  auto versions = read_versions(v, *id);
  if (!versions) return std::unexpected(std::move(versions.error()));
  // Upholds the rule that a dashboard's version list is never empty, so holders may take its last
  // element without a check.
  if (versions->empty()) return DashboardReading(NoVersions{*id});
  DashboardAsset d;
  d.id = *id;
  d.versions = std::move(*versions);
  d.name = text_or_empty(v, "name");
  d.description = text_or_empty(v, "description");
  d.created_by = integer_or_zero(v, "createdBy");
  d.created_at = integer_or_zero(v, "createdAt");
  d.last_modified = integer_or_zero(v, "lastModified");
  return DashboardReading(std::move(d));
}

std::expected<AssetListing, std::string> decode_asset_listing(std::string_view body) {
  auto parsed = json::parse(body);
  // Text that does not parse and text that parses to something else give the same message; the
  // parser's own error is not passed on.
  if (!parsed) return std::unexpected(std::string(kNotAList));
  return decode_asset_listing(*parsed);
}

// Fails only when the value is not an array. A list of good, bad, good gives two assets and one
// dropped text, and an empty list succeeds with both vectors empty.
std::expected<AssetListing, std::string> decode_asset_listing(const json::Value& listing) {
  if (!listing.is_array()) return std::unexpected(std::string(kNotAList));
  AssetListing out;
  for (const json::Value& entry : listing.as_array()) {
    auto r = decode_asset(entry);
    if (r) out.assets.push_back(std::move(*r));
    else out.dropped.push_back(std::move(r.error()));
  }
  return out;
}

// The counterpart of `dashboard_layout`, which accepts what this builds and hands back the layout.
json::Value dashboard_payload(json::Value layout) {
  json::Object o;
  o.insert("payloadType", json::Value("DASHBOARD"));
  o.insert("layout", std::move(layout));
  return json::Value(std::move(o));
}

std::expected<json::Value, std::string> dashboard_layout(const json::Value& payload) {
  const json::Value* type = payload.get("payloadType");
  if (type == nullptr || !type->is_string()) return std::unexpected(std::string("payload without payloadType"));
  if (type->as_string() != "DASHBOARD") {
    return std::unexpected(fmt::format("payloadType '{}' is not DASHBOARD", type->as_string()));
  }
  const json::Value* layout = payload.get("layout");
  // Only absence is refused; what the layout holds is not checked here.
  if (layout == nullptr) return std::unexpected(std::string("DASHBOARD payload without layout"));
  return *layout;
}

bool is_capability_type(std::string_view type) {
  static constexpr std::array<std::string_view, 9> kKinds{
      "ROLE", "AGENT", "SKILL", "PROMPT", "TEMPLATE", "SPECIALIST", "RECORD_SPEC", "DATA_SCHEMA",
      "SESSION_CONFIGURATION"};
  return std::find(kKinds.begin(), kKinds.end(), type) != kKinds.end();
}

std::string shape_of(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: return "null";
    case json::Kind::Bool: return "a boolean";
    case json::Kind::Number: return fmt::format("a number of {} characters", v.number_text().size());
    case json::Kind::String: return fmt::format("a string of {} bytes", v.as_string().size());
    case json::Kind::Array:
      // The byte count is found by writing the whole value out as text, so the cost grows with its
      // size. Here and for objects, that text is only measured and never enters the message.
      return fmt::format("a list of {} entries ({} bytes)", v.as_array().size(), json::to_text(v).size());
    case json::Kind::Object:
      return fmt::format("an object of {} members ({} bytes)", v.as_object().size(), json::to_text(v).size());
  }
  return "null";
}

}  // namespace tavrin::asset

// The explorer's world of the loopback back-end: listing, records, payloads,
// save-version with its conflict answer, and the asset notifications.
#include "explorer_world.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"

namespace fake_backend {

namespace {

// Answers the asset library's requests from one in-memory world that saves can change.
// serve_explorer_world registers the routes; the listing, record, payload and save handlers share
// an ExplorerWorldState and take its lock while they read or change it. The directory, grants and
// tool catalogue are written out once at registration. A save checks its base against the newest
// version, appends the next one and pushes a notification after releasing the lock, so later reads
// show the new version.
constexpr std::int64_t kSeedV1 = 1785196800000;  // 2026-07-28 00:00 UTC
constexpr std::int64_t kSeedV2 = 1785888000000;  // 2026-08-05 00:00 UTC
constexpr std::int64_t kSeedV3 = 1786492800000;  // 2026-08-12 00:00 UTC
// Every save gets this same time, so answers are repeatable. It lies after the three seed times,
// which keeps a saved version the latest.
constexpr std::int64_t kSavedAt = 1790000000000;

std::string json_text(std::string_view s) {
  std::string out;
  json::write_string(out, s);
  return out;
}

// The member that holds a payload's text depends on the asset type. payload_of writes under this
// key and the save route reads under it, so both must keep using this function.
std::string text_key(std::string_view type) { return type == "PROMPT" ? "content" : "text"; }

std::string record_of(const ExplorerAsset& a) {
  std::string versions = "[";
  for (std::size_t i = 0; i < a.versions.size(); ++i) {
    const ExplorerVersion& v = a.versions[i];
    if (i > 0) versions += ",";
    // The version id is the asset id times 100 plus the version: asset 31, version 2 gives 3102.
    // Ids stay distinct between assets only while versions are below 100. The payload is named
    // "p/31/2", the form parse_payload_uri takes apart again.
    versions += fmt::format(R"({{"id":{},"version":{},"createdBy":{},"createdAt":{},"payload":"p/{}/{}"}})",
                            a.id * 100 + v.version, v.version, v.created_by, v.created_at, a.id, v.version);
  }
  versions += "]";
  // Creation data comes from the first version and the last change from the last one, which relies
  // on the ascending order. An asset without versions gets zeros.
  const std::int64_t first_by = a.versions.empty() ? 0 : a.versions.front().created_by;
  const std::int64_t first_at = a.versions.empty() ? 0 : a.versions.front().created_at;
  const std::int64_t last_at = a.versions.empty() ? 0 : a.versions.back().created_at;
  return fmt::format(
      R"({{"id":{},"type":{},"name":{},"description":{},"createdBy":{},"createdAt":{},"lastModified":{},"versions":{}}})",
      a.id, json_text(a.type), json_text(a.name), json_text(a.description), first_by, first_at, last_at, versions);
}

std::string payload_of(const ExplorerAsset& a, const ExplorerVersion& v) {
  // `members` goes in as it stands, so it must already be valid JSON member text; the comma before
  // it is written only when there is some. The sample prompt gives
  // {"payloadType":"PROMPT","content":"Good morning"}.
  return fmt::format(R"({{"payloadType":{},{}:{}{}{}}})", json_text(a.type), json_text(text_key(a.type)),
                     json_text(v.text), v.members.empty() ? "" : ",", v.members);
}

// The asset types the listing's "filter" parameters name, in order; empty
// when it names none.
std::vector<std::string> listing_filters(std::string_view target) {
  std::vector<std::string> out;
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    // "?filter=ROLE&filter=PROMPT" gives ROLE, PROMPT. Values are not percent-decoded and are
    // compared with the asset type as sent; other parameters are skipped.
    if (pair.starts_with("filter=")) out.emplace_back(pair.substr(7));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

std::string user_record(const WorldUser& u) {
  return fmt::format(R"({{"id":{},"email":{},"name":{},"displayName":{}}})", u.id, json_text(u.email),
                     json_text(u.display_name), json_text(u.display_name));
}

// An "Asset" UPDATE for the "asset" channel, as the service pushes it.
std::string asset_event(const ExplorerAsset& a, std::size_t n) {
  // `n` is the running number of the save and keeps events apart: the first has the ids
  // "tr-asset-1" and "asset-1" and a timestamp one millisecond after kSavedAt.
  const std::string event = fmt::format(
      R"({{"eventTypeId":"Asset","routingDetails":{{"sourceId":"system","targetId":"asset","topic":"",)"
      R"("timestamp":{},"traceId":"tr-asset-{}","eventId":"asset-{}"}},"verb":"UPDATE","assetType":{},"id":{}}})",
      kSavedAt + static_cast<std::int64_t>(n), n, n, json_text(a.type), a.id);
  return event_notification("asset", event);
}

// "p%2F{asset}%2F{version}" (or unescaped) from the payload fetch's query.
bool parse_payload_uri(std::string_view target, std::int64_t& asset, std::uint32_t& version) {
  const std::size_t at = target.find("payloadURI=");
  if (at == std::string_view::npos) return false;
  std::string uri;
  // Starts behind the 11 characters of "payloadURI=" and stops at the next parameter. Only the
  // escape "%2F" is decoded, so "p%2F31%2F2" becomes "p/31/2".
  for (std::size_t i = at + 11; i < target.size() && target[i] != '&'; ++i) {
    if (target[i] == '%' && i + 2 < target.size() && target.substr(i + 1, 2) == "2F") {
      uri += '/';
      i += 2;
    } else {
      uri += target[i];
    }
  }
  unsigned long long a = 0, v = 0;
  char tail = 0;
  // The extra %c catches trailing text: "p/31/2" converts two fields and passes, "p/31/2x"
  // converts three and is refused, as is a URI with a number missing.
  if (std::sscanf(uri.c_str(), "p/%llu/%llu%c", &a, &v, &tail) != 2) return false;
  asset = static_cast<std::int64_t>(a);
  version = static_cast<std::uint32_t>(v);
  return true;
}

// The asset id of "/api/asset/{id}" or "/api/asset/{id}/save-version".
std::optional<std::int64_t> asset_in_path(std::string_view target, std::string_view tail) {
  constexpr std::string_view kHead = "/api/asset/";
  if (!target.starts_with(kHead)) return std::nullopt;
  std::string_view rest = target.substr(kHead.size());
  if (!rest.ends_with(tail)) return std::nullopt;
  rest.remove_suffix(tail.size());
  // Eighteen digits always fit a 64-bit integer, so the sum below cannot overflow.
  if (rest.empty() || rest.size() > 18) return std::nullopt;
  std::int64_t id = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

}  // namespace

ExplorerWorld sample_explorer_world() {
  ExplorerWorld w;
  w.me = WorldUser{7, "user@example.test", "Ana Lind"};
  w.people = {w.me, {12, "tomas.berg@tavrin.example", "Tomas Berg"}};
  // Versions must be listed in ascending order, since the save route takes the last entry as the
  // newest.
  w.assets = {
      {31, "ROLE", "system/role/orchestrator", "The single interactive orchestrator",
       {{1, 7, kSeedV1, "# Orchestrator\n\nOne."}, {2, 12, kSeedV2, "# Orchestrator\n\nTwo."},
        {3, 7, kSeedV3, "# Orchestrator\n\nThree."}}},
      {32, "PROMPT", "Library/desk/morning-note", "The desk's morning note", {{1, 7, kSeedV1, "Good morning"}}},
  };
  w.tools = R"({"tools":[{"name":"fetchData","group":"Market data"}]})";
  return w;
}

ExplorerWorld ExplorerWorldState::snapshot() const {
  // The returned copy is made before the lock is released, so a test can read it while handlers go
  // on saving.
  std::lock_guard lock(mu_);
  return world_;
}

// Counts only saves that added a version; refused ones leave it unchanged.
std::size_t ExplorerWorldState::saves_written() const {
  std::lock_guard lock(mu_);
  return saves_;
}

void serve_explorer_world(FakeBackend& backend, std::shared_ptr<ExplorerWorldState> state) {
  backend.answer("GET", "/api/asset", [state](const Recorded& r) {
    const std::vector<std::string> filters = listing_filters(r.target);
    std::lock_guard lock(state->mu_);
    // The override wins over any filter and is sent as it is, without a check that it is JSON.
    if (!state->world_.listing_override.empty()) return Route{.body = state->world_.listing_override};
    std::string listing = "[";
    for (const ExplorerAsset& a : state->world_.assets) {
      if (!filters.empty() && std::find(filters.begin(), filters.end(), a.type) == filters.end()) continue;
      // Tests the text's length, not the loop index, because a filter may have skipped the first
      // assets; more than the "[" means a record is already there.
      if (listing.size() > 1) listing += ",";
      listing += record_of(a);
    }
    return Route{.body = listing + "]"};
  });
  {
    // These texts are fixed from here on. Saves do not make them stale, because a save only adds a
    // version and none of them mentions versions.
    std::lock_guard lock(state->mu_);
    std::string directory = "[";
    std::string grants = "[";
    for (std::size_t i = 0; i < state->world_.people.size(); ++i) {
      if (i > 0) directory += ",";
      directory += user_record(state->world_.people[i]);
    }
    for (std::size_t i = 0; i < state->world_.assets.size(); ++i) {
      const ExplorerAsset& a = state->world_.assets[i];
      if (i > 0) grants += ",";
      // Each asset gets two grants, VERSION and READ, such as "ASSET_ROLE" with id "31"; the comma
      // between them is part of the first literal.
      grants += fmt::format(
          R"({{"grantType":"VERSION","resourceType":"ASSET_{}","resourceId":"{}"}},)"
          R"({{"grantType":"READ","resourceType":"ASSET_{}","resourceId":"{}"}})",
          a.type, a.id, a.type, a.id);
    }
    backend.route("GET", "/api/auth/user", Route{.body = directory + "]"});
    // The signed-in user is served under id 0 in the path, while the record carries the real id, 7
    // in the sample.
    backend.route("GET", "/api/auth/user/id/0", Route{.body = user_record(state->world_.me)});
    backend.route("GET", "/api/auth/user/id/0/grant", Route{.body = grants + "]"});
    backend.route("GET", "/api/mcp", Route{.body = state->world_.tools});
    for (const ExplorerAsset& a : state->world_.assets) {
      const std::string record_path = fmt::format("/api/asset/{}", a.id);
      // The handler keeps the id and looks the asset up on each call, so it answers with the
      // versions saved since registration.
      backend.answer("GET", record_path, [state, id = a.id](const Recorded&) {
        std::lock_guard lock(state->mu_);
        for (const ExplorerAsset& x : state->world_.assets) {
          if (x.id == id) return Route{.body = record_of(x)};
        }
        return Route{.status = 404, .body = "no such asset"};
      });
      // The handler holds a reference to the backend for the push, so it must not run after the
      // backend is gone.
      backend.answer("POST", record_path + "/save-version", [state, &backend](const Recorded& r) {
        const std::optional<std::int64_t> id = asset_in_path(r.target, "/save-version");
        auto body = json::parse(r.body);
        const json::Value* base = body ? body->get("baseVersion") : nullptr;
        const json::Value* payload = body ? body->get("payload") : nullptr;
        if (!id || base == nullptr || !base->is_number() || payload == nullptr || !payload->is_object()) {
          return Route{.status = 400, .body = "malformed save"};
        }
        std::string frame;
        Route answer;
        {
          std::lock_guard lock(state->mu_);
          ExplorerAsset* asset = nullptr;
          for (ExplorerAsset& x : state->world_.assets) {
            if (x.id == *id) asset = &x;
          }
          if (asset == nullptr) return Route{.status = 404, .body = "no such asset"};
          // Finding the newest version and appending the next happen under one lock, so of two
          // saves based on version 3 one becomes version 4 and the other gets a 409. An asset
          // without versions expects base 0.
          const std::uint32_t head = asset->versions.empty() ? 0 : asset->versions.back().version;
          // Compares the number as written: "3" matches version 3, "3.0" does not. This comes
          // before the text check, so a stale save without its text answers 409, not 400.
          if (base->number_text() != std::to_string(head)) return Route{.status = 409, .body = "stale base"};
          const json::Value* text = payload->get(text_key(asset->type));
          if (text == nullptr || !text->is_string()) return Route{.status = 400, .body = "payload without its text"};
          asset->versions.push_back(ExplorerVersion{head + 1, state->world_.me.id, kSavedAt, text->as_string()});
          ++state->saves_;
          // Built under the lock because it reads the asset, and after the count goes up, so the
          // first event is number 1.
          frame = asset_event(*asset, state->saves_);
          answer.body = fmt::format(R"({{"version":{{"version":{},"createdAt":{}}}}})", head + 1, kSavedAt);
        }
        // Pushed with the lock released, so sending to the sessions does not hold up other
        // requests for the world.
        backend.push(std::move(frame));
        return answer;
      });
    }
  }
  backend.answer("GET", "/api/asset-payload", [state](const Recorded& r) {
    std::int64_t asset = 0;
    std::uint32_t version = 0;
    // The URI is read before the lock is taken; a malformed one answers 400, while a well-formed
    // one that names no stored version ends in the 404 below.
    if (!parse_payload_uri(r.target, asset, version)) return Route{.status = 400, .body = "bad payloadURI"};
    std::lock_guard lock(state->mu_);
    for (const ExplorerAsset& a : state->world_.assets) {
      if (a.id != asset) continue;
      for (const ExplorerVersion& v : a.versions) {
        if (v.version == version) return Route{.body = payload_of(a, v)};
      }
    }
    return Route{.status = 404, .body = "no such payload"};
  });
}

}  // namespace fake_backend

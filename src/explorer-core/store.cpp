/*
 * Keeps each asset's history in a map and answers requests through two lists. A request works out
 * its reply at once and parks it in flight; `pump` moves due replies to the ready list, and
 * `take_ready` hands that list over. A reply is therefore a snapshot of the moment of the request,
 * not of its delivery. Version numbers are positions plus one, so a history either grows at its
 * end or is replaced whole.
 */
#include "explorer-core/store.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "base/debug.hpp"

namespace explorer_core {

std::string debug_text(const StoreError& e) {
  switch (e.kind) {
    case StoreError::Kind::Conflict: return fmt::format("Conflict {{ latest: {} }}", e.latest);
    case StoreError::Kind::NotFound: return "NotFound";
    case StoreError::Kind::Unavailable: return "Unavailable";
  }
  return "NotFound";
}

AssetStore::AssetStore(std::string user) : user_(std::move(user)) {}

void AssetStore::seed(std::string_view id, std::string_view author, std::uint64_t at_ms, std::string_view text) {
  std::vector<AssetVersion> history;
  history.push_back(AssetVersion{std::string(author), 1, at_ms, std::string(text)});
  if (auto it = assets_.find(id); it != assets_.end()) {
    it->second = std::move(history);
  } else {
    assets_.emplace(std::string(id), std::move(history));
  }
}

void AssetStore::seed_version(std::string_view id, std::string_view author, std::uint64_t at_ms,
                              std::string_view text) {
  auto it = assets_.find(id);
  if (it == assets_.end()) {
    std::fprintf(stderr, "explorer-store mock: seed_version(%s) ignored \u2014 unknown asset\n",
                 base::log_safe(id, 200).c_str());
    return;
  }
  auto& history = it->second;
  history.push_back(AssetVersion{std::string(author), history.size() + 1, at_ms, std::string(text)});
  // Ticket 0 matches no request, since `queue` increments before use and starts at 1. The notice
  // bypasses `pump` and can be taken at once.
  ready_.push_back(ReadyReply{StoreReply{StoreReply::Changed{std::string(id)}}, 0});
}

bool AssetStore::contains(std::string_view id) const { return assets_.find(id) != assets_.end(); }

const std::vector<AssetVersion>* AssetStore::history(std::string_view id) const {
  auto it = assets_.find(id);
  // Points into the map: a later commit or seeding shows through it and may invalidate references
  // to single entries.
  return it == assets_.end() ? nullptr : &it->second;
}

Ticket AssetStore::queue(StoreReply reply) { return queue_with(++last_ticket_, std::move(reply)); }

Ticket AssetStore::queue_with(Ticket ticket, StoreReply reply) {
  in_flight_.push_back(InFlight{latency_, std::move(reply), ticket});
  return ticket;
}

Ticket AssetStore::versions(std::string_view id) {
  const auto* h = history(id);
  if (!h) return queue(StoreReply{StoreReply::Versions{StoreError::not_found()}});
  std::vector<VersionInfo> list;
  list.reserve(h->size());
  for (auto it = h->rbegin(); it != h->rend(); ++it) list.push_back(VersionInfo{it->author, it->number, it->at_ms});
  return queue(StoreReply{StoreReply::Versions{std::move(list)}});
}

Ticket AssetStore::version_text(std::string_view id, std::optional<std::uint64_t> version) {
  const auto* h = history(id);
  if (!h) return queue(StoreReply{StoreReply::Text{version.value_or(0), StoreError::not_found()}});
  const std::uint64_t v = version.value_or(h->size());
  // Ruling out 0 first keeps `v - 1` from wrapping. With three versions, 3 reads index 2 and 4
  // gets NotFound.
  if (v >= 1 && v <= h->size()) return queue(StoreReply{StoreReply::Text{v, (*h)[v - 1].text}});
  return queue(StoreReply{StoreReply::Text{v, StoreError::not_found()}});
}

Ticket AssetStore::commit_version(std::string_view id, std::uint64_t base, std::string text) {
  auto it = assets_.find(id);
  if (it == assets_.end()) return queue(StoreReply{StoreReply::Commit{StoreError::not_found()}});
  auto& history = it->second;
  const std::uint64_t n = history.size();
  // With three versions, base 2 yields a conflict naming 3, while base 3 goes on to create version
  // 4.
  if (base != n) return queue(StoreReply{StoreReply::Commit{StoreError::conflict(n)}});
  history.push_back(AssetVersion{user_, n + 1, now_ms_, std::move(text)});
  const Ticket t = queue(StoreReply{StoreReply::Commit{Committed{user_, n + 1, now_ms_}}});
  // Shares the commit's ticket and is queued after it, so one pump releases both, the commit reply
  // first.
  queue_with(t, StoreReply{StoreReply::Changed{std::string(id)}});
  return t;
}

void AssetStore::pump(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  std::vector<InFlight> waiting;
  for (InFlight& f : in_flight_) {
    // A countdown of 1 is due now; 3 would sit through two pumps and leave on the third.
    if (f.countdown < 2) {
      ready_.push_back(ReadyReply{std::move(f.reply), f.ticket});
    } else {
      --f.countdown;
      waiting.push_back(std::move(f));
    }
  }
  in_flight_ = std::move(waiting);
}

std::vector<ReadyReply> AssetStore::take_ready() {
  std::vector<ReadyReply> out;
  out.swap(ready_);
  return out;
}

}  // namespace explorer_core

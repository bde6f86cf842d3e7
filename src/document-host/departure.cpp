/*
 * Hands a departing dashboard to the persistence host, then tells from the open dialog, the queued
 * questions and the pending writes whether the host is still occupied with that dashboard's key.
 */
#include "document-host/departure.hpp"

#include <concepts>
#include <set>
#include <variant>

namespace document_host {

namespace {

std::optional<std::uint64_t> ask_key(const Ask& ask) {
  return std::visit(
      [](const auto& a) -> std::optional<std::uint64_t> {
        // An alternative without a convertible `key` yields none, which compares unequal to every
        // key, 0 included.
        if constexpr (requires { { a.key } -> std::convertible_to<std::uint64_t>; }) {
          return a.key;
        } else {
          return std::nullopt;
        }
      },
      ask.v);
}

std::optional<std::uint64_t> write_key(const PendingRequest& p) {
  return std::visit(
      [](const auto& r) -> std::optional<std::uint64_t> {
        if constexpr (requires { { r.key } -> std::convertible_to<std::uint64_t>; }) {
          return r.key;
        } else {
          return std::nullopt;
        }
      },
      p.kind);
}

}  // namespace

bool depart_dashboard(PersistHost& host, const ScreenEntry& entry) {
  std::set<std::uint64_t> walked;
  // Comes before the prompts so that they are queued with the dashboard's last state already
  // reconciled.
  host.reconcile_window({entry}, true, walked);
  host.queue_close_prompts({WindowDashboard{entry.key, entry.title, entry.content}});
  return asks_about(host, entry.key);
}

bool asks_about(PersistHost& host, std::uint64_t key) {
  if (const auto& open = host.dialog(); open && ask_key(*open) == key) return true;
  for (const Ask& a : host.asks())
    if (ask_key(a) == key) return true;
  // A pending request that is not a write doesn't count, even with the same key.
  for (const PendingRequest& p : host.pending())
    if (p.is_write() && write_key(p) == key) return true;
  return false;
}

}  // namespace document_host

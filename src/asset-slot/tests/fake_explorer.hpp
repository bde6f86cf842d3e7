/*
 * Answers explorer requests from the `nodes` map in memory. Each history, read or save draws an id
 * from one counter, works out its answer at once and parks it in `queued`; `kick` moves it to
 * `ready`, and `take_answers` hands it over and empties the list. A save therefore changes `nodes`
 * when it is called, not when its answer is taken. Tests steer the outcome by setting the public
 * fields between calls, and nothing here locks, so calls must not overlap.
 */
#pragma once
// A scripted explorer shell for the live arm: a few listed nodes with their
// versions, answering reads, histories and saves the way the explorer
// machine does (newest first, a conflict names the head, a written save is
// followed by the node's change notice), each answer ready only after the
// next kick, as a pump job would make it.
#include <map>
#include <string>
#include <vector>

#include "asset-slot/explorer_port.hpp"

namespace asset_slot::testing {

class FakeExplorer final : public ExplorerPort {
 public:
  struct Version {
    std::string author;
    std::uint32_t number = 0;
    std::int64_t created_at = 0;
    std::string text;
  };
  struct Node {
    std::int64_t asset_id = 0;
    std::string kind;
    // The last element is taken as the head: reads without a version return it, and saves compare
    // their base with it.
    std::vector<Version> versions;  // ascending
  };

  std::map<std::string, Node, std::less<>> nodes;
  // A held save still changes `nodes`; its answers go to `held`, which `kick` leaves alone until a
  // test moves them to `ready` itself.
  bool hold_saves = false;                    // saves are never answered
  std::optional<std::string> failure_notice;  // saves fail Unavailable with this notice
  std::vector<tavrin_explorer::ExplorerAnswer> held;
  std::vector<tavrin_explorer::ExplorerAnswer> queued;  // ready at the next kick
  std::vector<tavrin_explorer::ExplorerAnswer> ready;
  // Room for one detail: a later failed save overwrites one nobody has taken.
  std::optional<std::string> notice;
  // `saves_seen` and `requests_seen` count calls before any check, refused ones included;
  // histories are not counted.
  std::size_t ingested = 0, kicks = 0, requests_seen = 0, saves_seen = 0, pumps_scheduled = 0;
  std::optional<std::int64_t> due;

  void ingest(machine_shell::SessionItem) override { ++ingested; }
  void kick() override {
    ++kicks;
    unkicked_ = false;
    // Appends, so answers not yet taken stay ahead of the new ones.
    for (auto& a : queued) ready.push_back(std::move(a));
    queued.clear();
  }
  void schedule_pump() override { ++pumps_scheduled; }
  std::optional<std::int64_t> next_due() const override { return due; }
  // Held answers don't count, so with `hold_saves` the shell looks idle while the slot still
  // waits.
  bool is_busy() const override { return !queued.empty(); }
  // A request taken since the last kick, as the shell's wake flag.
  bool woken() const override { return unkicked_; }

  machine_shell::RequestId history(std::string node_id) override {
    const auto id = next();
    namespace ans = tavrin_explorer::answer;
    const Node* n = find(node_id);
    if (n == nullptr) {
      // An unknown node is answered too, so the caller's ticket always ends.
      queued.emplace_back(ans::History{id, std::unexpected(tavrin_explorer::ExplorerError(tavrin_explorer::error::NotFound{}))});
      return id;
    }
    std::vector<tavrin_explorer::VersionEntry> list;
    for (auto it = n->versions.rbegin(); it != n->versions.rend(); ++it) list.push_back({it->author, it->number, it->created_at});
    queued.emplace_back(ans::History{id, std::move(list)});
    return id;
  }
  machine_shell::RequestId request(std::string node_id, std::optional<std::uint32_t> version) override {
    ++requests_seen;
    const auto id = next();
    namespace ans = tavrin_explorer::answer;
    const Node* n = find(node_id);
    const Version* v = nullptr;
    if (n != nullptr && !n->versions.empty()) {
      // Without a version the head is read; with one, only an exact number matches. For the seeded
      // orchestrator, none gives v3, 2 gives "two", and 9 leaves `v` null, which becomes NotFound.
      if (!version) v = &n->versions.back();
      for (const Version& x : n->versions) {
        if (version && x.number == *version) v = &x;
      }
    }
    if (v == nullptr) {
      queued.emplace_back(ans::Read{id, std::unexpected(tavrin_explorer::ExplorerError(tavrin_explorer::error::NotFound{}))});
    } else {
      // Carries the number found, so a caller that asked for the head learns which version it got.
      queued.emplace_back(ans::Read{id, tavrin_explorer::ReadText{v->number, v->text}});
    }
    return id;
  }
  machine_shell::RequestId save(std::string node_id, std::uint64_t base, std::string text) override {
    ++saves_seen;
    const auto id = next();
    namespace ans = tavrin_explorer::answer;
    namespace err = tavrin_explorer::error;
    // Chosen at the time of the call: changing `hold_saves` later doesn't move answers already
    // placed.
    auto& out = hold_saves ? held : queued;
    Node* n = find(node_id);
    if (n == nullptr) {
      out.emplace_back(ans::Save{id, std::unexpected(tavrin_explorer::ExplorerError(err::NotFound{}))});
    } else if (failure_notice) {
      // The error itself has no text; the detail travels apart, through `take_notice`, and is
      // there even before the kick.
      notice = failure_notice;
      out.emplace_back(ans::Save{id, std::unexpected(tavrin_explorer::ExplorerError(err::Unavailable{}))});
    } else if (n->versions.empty() || base != n->versions.back().number) {
      out.emplace_back(ans::Save{id, std::unexpected(tavrin_explorer::ExplorerError(err::Conflict{n->versions.back().number}))});
    } else {
      // With head v3, base 3 passes the check above and is stored as v4.
      const std::uint32_t number = n->versions.back().number + 1;
      n->versions.push_back({"Ana Lind", number, 1'790'000'000'000, std::move(text)});
      out.emplace_back(ans::Save{id, tavrin_explorer::Committed{"Ana Lind", number, 1'790'000'000'000}});
      // Queued behind the save's answer in the same list, so the commit is seen before the change
      // it caused.
      out.emplace_back(ans::NodeChanged{node_id});
    }
    return id;
  }

  std::vector<tavrin_explorer::ExplorerAnswer> take_answers() override { return std::exchange(ready, {}); }
  std::optional<std::string> take_notice() override { return std::exchange(notice, std::nullopt); }
  std::optional<explorer_core::Graph> take_outcome() override { return std::nullopt; }
  std::optional<std::string> take_world_failure() override { return std::nullopt; }

  bool serves_node(std::string_view node_id) override { return find(node_id) != nullptr; }
  std::optional<std::string> node_of_asset(std::int64_t asset_id) override {
    // Scans in key order, so the lowest node id wins if two nodes share a number.
    for (const auto& [id, n] : nodes) {
      if (n.asset_id == asset_id) return id;
    }
    return std::nullopt;
  }
  std::optional<tavrin_explorer::NodeRef> node_ref(std::string_view node_id) override {
    const Node* n = find(node_id);
    if (n == nullptr) return std::nullopt;
    return tavrin_explorer::NodeRef{n->kind, n->asset_id};
  }
  std::optional<tavrin_explorer::ToolDetails> tool_details(std::string_view) override { return std::nullopt; }
  std::vector<std::string> missing_parts() override { return {}; }

  // The id of the latest request, 0 before the first; a test uses it to forge an answer for a real
  // ticket.
  machine_shell::RequestId last_id() const { return next_id_; }

 private:
  machine_shell::RequestId next() {
    // Each kind of request passes here, so `woken` holds from any request until the next kick.
    unkicked_ = true;
    return ++next_id_;
  }
  Node* find(std::string_view id) {
    const auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : &it->second;
  }
  machine_shell::RequestId next_id_ = 0;
  bool unkicked_ = false;
};

// The orchestrator role as the mock seeds it: three versions on 28 Jul,
// 5 Aug and 12 Aug 2026, and one more asset.
inline std::shared_ptr<FakeExplorer> seeded_explorer() {
  auto fake = std::make_shared<FakeExplorer>();
  fake->nodes["system/role/orchestrator"] = FakeExplorer::Node{
      31, "ROLE",
      {{"system", 1, 1785196800000, "one"}, {"tomas.berg", 2, 1785888000000, "two"},
       {"Ana Lind", 3, 1786492800000, "three"}}};
  // The negative number lets lookups by number be tested with a sign.
  fake->nodes["prompt/Library/desk/note"] = FakeExplorer::Node{-5, "PROMPT", {{"Ana Lind", 1, 5, "note"}}};
  return fake;
}

}  // namespace asset_slot::testing

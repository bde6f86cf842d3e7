#pragma once
// The asset library as the explorer machine fetches it from the loopback
// back-end: the listing, each asset's record (its version history), each
// version's payload, the save-version route (a stale base answers 409) and
// an "Asset" notification on the "asset" channel after every save, plus the
// directory, the tool catalogue and the grants the world needs.
//
// The world is held behind a lock and answered on the connections' threads;
// the test reads it back through `ExplorerWorldState`.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_backend.hpp"

namespace fake_backend {

struct ExplorerVersion {
  std::uint32_t version = 0;
  std::int64_t created_by = 0;  // a directory id
  std::int64_t created_at = 0;  // ms since the Unix epoch
  std::string text;             // the payload's "text" (ROLE, SKILL) or "content" (PROMPT)
  // The payload's other members as JSON member text without braces ("" for
  // none): a role's "links", an agent's "instructions" and "tools", ...
  std::string members;
};
struct ExplorerAsset {
  std::int64_t id = 0;
  std::string type;  // "ROLE", "SKILL", "PROMPT", ...
  std::string name;
  std::string description;
  std::vector<ExplorerVersion> versions;  // ascending
};
struct ExplorerWorld {
  WorldUser me;
  std::vector<WorldUser> people;  // the directory (me included)
  std::vector<ExplorerAsset> assets;
  std::string tools = R"({"tools":[]})";  // the MCP catalogue body
  // Answered verbatim for the listing instead of the assets (a malformed
  // world); empty: the listing of `assets`.
  std::string listing_override;
};

// The orchestrator role with the mock's three versions (28 Jul, 5 Aug and
// 12 Aug 2026 by the signed-in user), and one playbook.
ExplorerWorld sample_explorer_world();

class ExplorerWorldState {
 public:
  explicit ExplorerWorldState(ExplorerWorld world) : world_(std::move(world)) {}
  // A copy of the world as it stands (saves included).
  ExplorerWorld snapshot() const;
  std::size_t saves_written() const;

 private:
  friend void serve_explorer_world(FakeBackend& backend, std::shared_ptr<ExplorerWorldState> state);
  mutable std::mutex mu_;
  ExplorerWorld world_;
  std::size_t saves_ = 0;
};

// Routes the explorer machine's requests for the world; every written save
// is pushed to the open sessions as an asset notification. The listing
// answers the types its "filter" parameters name (every asset without one).
void serve_explorer_world(FakeBackend& backend, std::shared_ptr<ExplorerWorldState> state);

}  // namespace fake_backend

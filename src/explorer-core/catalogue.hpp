#pragma once
// The built-in asset catalogue of mock mode: the platform's system agents
// and specialists, the roles they compose, the skills those roles draw on,
// the default playbook, configurations and templates, the tools agents are
// granted, three record specs and two demo entries, with the typed
// relations between them; and the built-in knowledge documents, looked up
// by exact asset id.
//
// `seed` takes no input and returns a fresh, self-contained value on every
// call, so preparation jobs may build and own their copy on any thread. The
// documents are one block of static text compiled into the program (nothing
// is read at run time); `document_text` answers views into it and never
// allocates.
#include <optional>
#include <string_view>
#include <vector>

#include "explorer-core/graph.hpp"

namespace explorer_core {

struct AssetCatalogue {
  std::vector<AssetNode> nodes;  // 136 entries in catalogue order
  std::vector<AssetEdge> edges;  // 261 relations in catalogue order
};

namespace catalogue {

inline constexpr std::size_t kEntryCount = 136;
inline constexpr std::size_t kRelationCount = 261;
inline constexpr std::size_t kDocumentCount = 57;

AssetCatalogue seed();

// The built-in body of a catalogue asset, or none. The whole id must match
// byte for byte: no trimming, no case folding, no prefixes.
std::optional<std::string_view> document_text(std::string_view id);

// Every document id, in the fixed order of the lookup's candidates (tests
// and the benchmark walk it).
const std::vector<std::string_view>& document_ids();

}  // namespace catalogue
}  // namespace explorer_core

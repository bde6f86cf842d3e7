#pragma once
// An agent's memory as the Memory tab lists it: one entry per leaf, its key
// path and its value as text. Pure; any thread (the agent feed runs the
// flatten on a worker).
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "json/value.hpp"

namespace agent {

struct MemoryEntry {
    std::vector<std::string> path;
    std::string text;
    friend bool operator==(const MemoryEntry&, const MemoryEntry&) = default;
};

// Depth first, keys in byte order at every level.
std::vector<MemoryEntry> flatten_memory(const json::Value& memory);
// Appends the entries of one value below `path` (restored on return).
void flatten_value(const json::Value& value, std::vector<std::string>& path, std::vector<MemoryEntry>& out);
// null, the bare string, compact JSON of containers, the JSON text of
// bools and numbers (numbers keep their written text).
std::string leaf_text(const json::Value& value);
std::string dotted_path(const MemoryEntry& entry);
// The first entry whose last segment ends (ASCII case-blind) in "CURRENTPROMPT".
std::optional<std::size_t> current_prompt_entry(const std::vector<MemoryEntry>& entries);

}  // namespace agent

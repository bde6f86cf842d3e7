#pragma once
// Level expand and collapse: open the shallowest collapsed level, close the
// deepest expanded level, or close every group. They change only the view
// state's collapsed keys; the grid's rank upkeep and toggle animation follow
// from its change log. Frame thread only.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "table/tree.hpp"
#include "table/view_state.hpp"

namespace table {

using PathEntry = std::pair<const std::string*, NodeId>;

// The group index entries (key, node) in the index's iteration order.
std::vector<PathEntry> path_entries(const TreeBase& tree);
std::uint16_t shallowest_collapsed_depth(std::span<const PathEntry> entries, std::uint16_t start,
                                         const ViewState& state, const TreeBase& tree);
std::uint16_t deepest_expanded_depth(std::span<const PathEntry> entries, std::uint16_t start, const ViewState& state,
                                     const TreeBase& tree);
std::vector<PathEntry> groups_at_depth(std::span<const PathEntry> entries, std::uint16_t depth, const TreeBase& tree);
std::vector<PathEntry> non_root_groups(std::span<const PathEntry> entries);

// `tree` is null when the grid has no rows: nothing happens.
void expand_level(const TreeBase* tree, ViewState& state);
void collapse_level(const TreeBase* tree, ViewState& state);
void collapse_all(const TreeBase* tree, ViewState& state);

}  // namespace table

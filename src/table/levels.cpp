/*
 * Opens or closes tree groups one depth at a time by editing the view state's expansion keys. Both
 * level commands go through level_op, which finds a group that would change, works out the target
 * depth from there, and sets every group at that depth. collapse_all skips the depth search and
 * closes all groups but the root. The entries passed between the steps point at keys owned by the
 * tree's path index, so they are only good while that index is unchanged.
 */
#include "table/levels.hpp"

#include <algorithm>

namespace table {

std::vector<PathEntry> path_entries(const TreeBase& tree) {
  std::vector<PathEntry> out;
  const PathIndex& index = tree.path_index();
  out.reserve(index.size());
  for (const auto& [key, node] : index) out.emplace_back(&key, node);
  return out;
}

// The start depth is an upper bound and is returned when no collapsed group is shallower. The root
// is ignored.
std::uint16_t shallowest_collapsed_depth(std::span<const PathEntry> entries, std::uint16_t start,
                                         const ViewState& state, const TreeBase& tree) {
  std::uint16_t d = start;
  for (const auto& [key, node] : entries)
    if (node != 0 && !state.is_expanded(*key)) d = std::min(d, tree.depth(node));
  return d;
}

std::uint16_t deepest_expanded_depth(std::span<const PathEntry> entries, std::uint16_t start, const ViewState& state,
                                     const TreeBase& tree) {
  std::uint16_t d = start;
  for (const auto& [key, node] : entries)
    if (node != 0 && state.is_expanded(*key)) d = std::max(d, tree.depth(node));
  return d;
}

std::vector<PathEntry> groups_at_depth(std::span<const PathEntry> entries, std::uint16_t depth, const TreeBase& tree) {
  std::vector<PathEntry> out;
  for (const auto& e : entries)
    if (e.second != 0 && tree.depth(e.second) == depth) out.push_back(e);
  return out;
}

std::vector<PathEntry> non_root_groups(std::span<const PathEntry> entries) {
  std::vector<PathEntry> out;
  for (const auto& e : entries)
    if (e.second != 0) out.push_back(e);
  return out;
}

namespace {

// The keys are collected before the state changes, so the index is never
// read while the key set is being edited.
void set_all(ViewState& state, const std::vector<PathEntry>& entries, bool expanded) {
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const auto& e : entries) keys.push_back(*e.first);
  for (const auto& k : keys) state.set_expanded(k, expanded);
}

// Does nothing when no group besides the root would change.
void level_op(const TreeBase* tree, ViewState& state, bool expand) {
  if (!tree) return;
  const auto entries = path_entries(*tree);
  if (entries.empty()) return;
  auto first = std::find_if(entries.begin(), entries.end(), [&](const PathEntry& e) {
    return e.second != 0 && state.is_expanded(*e.first) != expand;
  });
  // Entries before the first match cannot qualify, so the depth search starts there, seeded with
  // that group's depth.
  if (first == entries.end()) return;
  std::span<const PathEntry> rest(first, entries.end());
  const std::uint16_t start = tree->depth(first->second);
  const std::uint16_t d = expand ? shallowest_collapsed_depth(rest, start, state, *tree)
                                 : deepest_expanded_depth(rest, start, state, *tree);
  // Takes all entries, not just the rest. With A open and B closed at depth 1 and C closed at
  // depth 2, expanding picks depth 1 and opens B; C waits for the next call.
  set_all(state, groups_at_depth(entries, d, *tree), expand);
}

}  // namespace

void expand_level(const TreeBase* tree, ViewState& state) { level_op(tree, state, true); }

void collapse_level(const TreeBase* tree, ViewState& state) { level_op(tree, state, false); }

void collapse_all(const TreeBase* tree, ViewState& state) {
  if (!tree) return;
  set_all(state, non_root_groups(path_entries(*tree)), false);
}

}  // namespace table

/*
 * Translates between tree nodes and visible row indexes while groups are collapsed and one subtree
 * may be excluded. It stores just what is hidden: hidden_ holds the hidden rows inside a subtree,
 * and offsets_ holds, per parent, running totals of them by child position. build computes both
 * from scratch and collapse patches them; node_at and index_of subtract them from the tree's full
 * ranks. RankKeeper holds the current Rank with the tree, node count and expansion generation it
 * belongs to, and decides between keeping, patching and rebuilding it.
 */
#include "table/rank.hpp"

#include <algorithm>

#include "perf/perf.hpp"

namespace table {

// ------------------------------------------------------------------ Offsets

std::size_t Offsets::count_below(std::uint32_t position) const {
  // The binary search relies on entries_ being sorted by position with no position twice; build
  // and add both keep it so.
  auto it = std::lower_bound(entries_.begin(), entries_.end(), position,
                             [](const Entry& e, std::uint32_t p) { return e.position < p; });
  return static_cast<std::size_t>(it - entries_.begin());
}

// Totals are cumulative, so the last entry before the position already holds the sum. With entries
// (2, 5) and (6, 9), position 2 gives 0, position 6 gives 5 and position 7 gives 9.
std::uint64_t Offsets::lower_bound(std::uint32_t position) const {
  std::size_t k = count_below(position);
  return k == 0 ? 0 : entries_[k - 1].total;
}

// Adds hidden rows at one child and raises the total of each later entry by the same amount.
// Adding 3 at position 4 to (2, 5), (6, 9) gives (2, 5), (4, 8), (6, 12).
void Offsets::add(std::uint32_t position, std::uint64_t amount) {
  std::size_t k = count_below(position);
  if (k < entries_.size() && entries_[k].position == position) {
    for (std::size_t i = k; i < entries_.size(); ++i) entries_[i].total += amount;
    return;
  }
  std::uint64_t base = k == 0 ? 0 : entries_[k - 1].total;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(k), Entry{position, base + amount});
  for (std::size_t i = k + 1; i < entries_.size(); ++i) entries_[i].total += amount;
}

// --------------------------------------------------------------------- Rank

std::uint64_t Rank::hidden(NodeId node) const {
  auto it = hidden_.find(node);
  return it == hidden_.end() ? 0 : it->second;
}

// Null means that nothing is hidden below this parent's children; callers take it as an offset of
// 0.
const Offsets* Rank::offsets(NodeId parent) const {
  auto it = offsets_.find(parent);
  return it == offsets_.end() ? nullptr : &it->second;
}

// Looks at strict ancestors only. A collapsed group therefore still counts as visible itself, and
// callers test separately whether the node is the excluded one.
bool Rank::hidden_by_ancestor(const TreeBase& tree, NodeId node) const {
  if (collapsed_.empty() && !excluded_) return false;
  for (NodeId a = node; a != 0;) {
    a = tree.parent(a);
    if (collapsed_.contains(a) || (excluded_ && *excluded_ == a)) return true;
  }
  return false;
}

// Number of visible rows taken up by the siblings before this position, relative to the first
// child row of the parent.
std::uint64_t Rank::visible_start(const TreeBase& tree, NodeId parent, std::uint64_t position) const {
  if (position == 0) return 0;
  const Offsets* o = offsets(parent);
  return tree.child_rank(parent, position) - (o ? o->lower_bound(static_cast<std::uint32_t>(position)) : 0);
}

Rank Rank::build(const TreeBase& tree, const KeySet& collapsed_keys, std::optional<NodeId> excluded) {
  Rank r;
  r.excluded_ = excluded;
  const PathIndex& index = tree.path_index();
  for (const std::string& key : collapsed_keys) {
    // Empty keys, keys not found in this tree and the root are passed over, so collapsed_ holds
    // only non-root nodes that exist here.
    if (key.empty()) continue;
    auto it = index.find(key);
    if (it != index.end() && it->second != 0) r.collapsed_.insert(it->second);
  }
  auto ancestor_collapsed = [&](NodeId n) {
    for (NodeId a = n; a != 0;) {
      a = tree.parent(a);
      if (r.collapsed_.contains(a)) return true;
    }
    return false;
  };
  // Unlike ancestor_collapsed, this counts the node itself, so a collapsed group that is also the
  // excluded node is not seeded a second time.
  auto inside_excluded = [&](NodeId n) {
    if (!excluded) return false;
    for (NodeId a = n;; a = tree.parent(a)) {
      if (a == *excluded) return true;
      if (a == 0) return false;
    }
  };
  // Seeds are the outermost causes of hiding. An excluded node hides its whole subtree, a
  // collapsed group all but its own row. Causes nested in another are skipped so that no row is
  // counted twice: if A with 10 nodes contains collapsed B with 4, only A's 9 are counted.
  std::vector<std::pair<NodeId, std::uint64_t>> seeds;
  if (excluded && !ancestor_collapsed(*excluded)) seeds.emplace_back(*excluded, tree.subtree_size(*excluded));
  for (NodeId c : r.collapsed_) {
    if (inside_excluded(c) || ancestor_collapsed(c)) continue;
    seeds.emplace_back(c, tree.subtree_size(c) - 1);
  }
  const SiblingCache& cache = tree.sibling_cache();
  std::unordered_map<NodeId, std::vector<Offsets::Entry>> raw;
  std::uint64_t hidden_total = 0;
  r.hidden_.reserve(seeds.size() * 4);
  for (auto [s, amount] : seeds) {
    if (amount == 0) continue;
    hidden_total += amount;
    // Charges the amount to the seed and each ancestor up to the root, and at each parent to the
    // child position on the path.
    for (NodeId x = s;;) {
      r.hidden_[x] += amount;
      if (x == 0) break;
      NodeId p = tree.parent(x);
      raw[p].push_back(Offsets::Entry{cache.child_position[x], amount});
      x = p;
    }
  }
  r.offsets_.reserve(raw.size());
  // Up to here an entry's total is a single amount. Sorting and summing makes it cumulative, and
  // entries for the same child merge: (3, 4), (1, 2), (3, 5) become (1, 2), (3, 11).
  for (auto& [parent, pairs] : raw) {
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Offsets::Entry& a, const Offsets::Entry& b) { return a.position < b.position; });
    Offsets o;
    std::uint64_t sum = 0;
    for (const auto& e : pairs) {
      sum += e.total;
      if (!o.entries_.empty() && o.entries_.back().position == e.position) {
        o.entries_.back().total = sum;
      } else {
        o.entries_.push_back({e.position, sum});
      }
    }
    r.offsets_.emplace(parent, std::move(o));
  }
  // The root is not a row, hence the minus one.
  r.total_ = tree.subtree_size(0) - 1 - hidden_total;
  return r;
}

// Patches the rank to what build would give with n collapsed as well. There is no matching expand;
// opening a group takes a rebuild.
void Rank::collapse(const TreeBase& tree, NodeId n) {
  if (n == 0 || !tree.is_group(n)) return;
  if (!collapsed_.insert(n).second) return;
  // n is remembered as collapsed, but its rows are already hidden by something above it, so the
  // amounts must not change.
  if ((excluded_ && *excluded_ == n) || hidden_by_ancestor(tree, n)) return;
  // Only rows still visible below n get hidden now. With a subtree of 10 and 3 already hidden, e
  // is 6 and hidden_ for n ends at 9, all but its own row.
  const std::uint64_t e = tree.subtree_size(n) - hidden(n) - 1;
  total_ -= e;
  if (e == 0) return;
  for (NodeId x = n;;) {
    hidden_[x] += e;
    if (x == 0) break;
    NodeId p = tree.parent(x);
    offsets_[p].add(tree.child_position(x), e);
    x = p;
  }
}

// Descends one level per round, with r as the index relative to the current parent's first child
// row.
std::optional<VisibleRow> Rank::node_at(const TreeBase& tree, std::uint64_t index) const {
  if (index >= total_ || tree.children(0).empty()) return std::nullopt;
  NodeId parent = 0;
  std::uint64_t r = index;
  for (;;) {
    const auto& kids = tree.children(parent);
    std::uint64_t lo = 0;
    std::uint64_t hi = kids.size();
    // Finds the last child whose visible start is at or before r. A fully hidden child shares its
    // start with the next sibling, so taking the last match steps past it.
    while (lo + 1 < hi) {
      std::uint64_t mid = lo + (hi - lo) / 2;
      if (visible_start(tree, parent, mid) <= r) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const NodeId c = kids[lo];
    const std::uint64_t rel = r - visible_start(tree, parent, lo);
    const std::uint64_t vis = tree.subtree_size(c) - hidden(c);
    if (rel >= vis) return std::nullopt;
    if (rel == 0) return VisibleRow{c, tree.depth(c)};
    // Takes the child's own row off before going down. If r is 7 and the child starts at 4, rel is
    // 3 and the search goes on at 2 among its children.
    r = rel - 1;
    parent = c;
    if (tree.children(c).empty()) return std::nullopt;
  }
}

// Inverse of node_at: sums the visible rows before the node at each level up to the root. Nodes
// without a visible row, the root included, give nullopt.
std::optional<std::uint64_t> Rank::index_of(const TreeBase& tree, NodeId node) const {
  if (node == 0 || (excluded_ && *excluded_ == node) || hidden_by_ancestor(tree, node)) return std::nullopt;
  std::uint64_t sum = 0;
  for (NodeId x = node;;) {
    const NodeId p = tree.parent(x);
    sum += visible_start(tree, p, tree.child_position(x));
    if (p == 0) return sum;
    // The parent's own row comes before its children; the root has none, so the loop returns
    // before adding it.
    sum += 1;
    x = p;
  }
}

std::uint64_t Rank::visible_below(const TreeBase& tree, NodeId node) const {
  if (node == 0) return total_;
  if ((excluded_ && *excluded_ == node) || hidden_by_ancestor(tree, node)) return 0;
  const std::uint64_t v = tree.subtree_size(node) - hidden(node);
  // Leaves out the node's own row. The zero test prevents the unsigned subtraction from wrapping.
  return v == 0 ? 0 : v - 1;
}

std::uint64_t Rank::subtree_rows(std::optional<NodeId> node, const TreeBase* tree, const Rank* rank) {
  // index_of serves as the visibility test here, so a missing argument, a hidden node and the root
  // all give 0.
  if (!node || !tree || !rank || !rank->index_of(*tree, *node)) return 0;
  return rank->visible_below(*tree, *node) + 1;
}

std::vector<VisibleRow> Rank::rows_from(const TreeBase& tree, std::uint64_t start, std::uint64_t count) const {
  std::vector<VisibleRow> out;
  WalkPath path;
  rows_from(tree, start, count, out, path);
  return out;
}

// Looks up just the first row by rank and then walks the tree in display order, so later rows need
// no search. Clearing out and stack keeps their capacity for callers that pass the same buffers
// again.
void Rank::rows_from(const TreeBase& tree, std::uint64_t start, std::uint64_t count, std::vector<VisibleRow>& out,
                     WalkPath& stack) const {
  out.clear();
  stack.clear();
  if (start >= total_) return;
  out.reserve(static_cast<std::size_t>(std::min(count, total_ - start)));
  auto first = node_at(tree, start);
  if (!first) return;
  // (parent, position of the child on the path), root at the bottom.
  for (NodeId x = first->node; x != 0; x = tree.parent(x)) stack.emplace_back(tree.parent(x), tree.child_position(x));
  std::reverse(stack.begin(), stack.end());
  out.push_back(*first);
  auto skip_excluded = [&](const std::vector<NodeId>& kids, std::uint64_t from) {
    while (from < kids.size() && excluded_ && kids[from] == *excluded_) ++from;
    return from;
  };
  NodeId x = first->node;
  while (out.size() < count) {
    const auto& kids = tree.children(x);
    if (tree.is_group(x) && !collapsed_.contains(x) && !kids.empty()) {
      std::uint64_t p = skip_excluded(kids, 0);
      // If the excluded node is the only child, the group has nothing to enter and the walk moves
      // on to the next sibling.
      if (p < kids.size()) {
        stack.emplace_back(x, p);
        x = kids[p];
        out.push_back({x, tree.depth(x)});
        continue;
      }
    }
    bool advanced = false;
    // Climbs until some level has a next sibling. pos is updated in place, so the stack stays the
    // path to x.
    while (!stack.empty()) {
      auto& [parent, pos] = stack.back();
      const auto& siblings = tree.children(parent);
      std::uint64_t next = skip_excluded(siblings, pos + 1);
      if (next < siblings.size()) {
        pos = next;
        x = siblings[next];
        out.push_back({x, tree.depth(x)});
        advanced = true;
        break;
      }
      stack.pop_back();
    }
    if (!advanced) break;
  }
}

// --------------------------------------------------------------- RankKeeper

void RankKeeper::reset() {
  // generation_ keeps its old value, which does no harm because a false made_ makes ensure
  // rebuild.
  rank_.reset();
  all_rows_.reset();
  tree_ = nullptr;
  tree_nodes_ = 0;
  made_ = false;
}

// Takes over a finished rank together with the tree state it was made for, and hands the previous
// one back to the caller. Without a tree it is stored but not marked as made.
std::optional<Rank> RankKeeper::install(Rank rank, const TreeBase* tree, std::uint64_t generation) {
  std::optional<Rank> old = std::move(rank_);
  rank_ = std::move(rank);
  all_rows_.reset();
  tree_ = tree;
  tree_nodes_ = tree ? tree->node_count() : 0;
  generation_ = generation;
  made_ = tree != nullptr;
  return old;
}

// Tries to bring the rank from before a transition up to date by replaying the logged changes on a
// copy. Where that cannot be done it clears made_, which leaves the rebuild to the next ensure.
void RankKeeper::finish_transition(Transition& t, const TreeBase* tree, ViewState& state, std::uint64_t g0,
                                   bool second_gap_open, bool record_remains) {
  const std::uint64_t now = state.expansion_generation();
  if (!t.log) {
    made_ = false;
    return;
  }
  // The log must cover each generation step since g0. With 5 steps and 4 entries a change would be
  // missed, so the log is dropped.
  if (t.log->size() != now - g0) {
    t.log.reset();
    made_ = false;
    return;
  }
  // An entry's second member is true for a collapse. One expansion rules out patching, since Rank
  // can only collapse.
  const bool only_collapses =
      std::all_of(t.log->begin(), t.log->end(), [](const auto& entry) { return entry.second; });
  const bool incremental = !t.log->empty() && t.log->size() <= 32 && only_collapses && !second_gap_open &&
                           !record_remains && t.old && !t.old->excluded() && tree && tree == tree_ &&
                           tree->node_count() == tree_nodes_;
  if (!incremental) {
    made_ = false;
    return;
  }
  const PathIndex& index = tree->path_index();
  Rank patched = *t.old;
  for (const auto& [key, collapsed] : *t.log) {
    auto it = index.find(key);
    if (it != index.end()) patched.collapse(*tree, it->second);
  }
  rank_ = std::move(patched);
  all_rows_.reset();
  generation_ = now;
}

// Brings the rank in line with the tree, the collapsed keys and the wanted exclusion; returns true
// if it changed anything, so callers know when to refresh what depends on it.
bool RankKeeper::ensure(const TreeBase* tree, ViewState& state, const Want& want) {
  if (!tree) {
    bool had = made_;
    reset();
    return had;
  }
  const bool same_tree = tree == tree_ && tree->node_count() == tree_nodes_;
  const bool same_exclusion = rank_ && rank_->excluded() == want.excluded;
  if (made_ && same_tree && same_exclusion && generation_ == state.expansion_generation()) return false;

  auto log = state.take_changes();
  // Compared with the log size below: patching is allowed only if the log holds exactly the
  // changes made since the rank was last current.
  const std::uint64_t diff = state.expansion_generation() - generation_;
  const bool dragging = want.excluded.has_value() || want.row_drag_record;
  bool incremental = !dragging && made_ && same_tree && rank_ && !rank_->excluded() && log && !log->empty() &&
                     log->size() <= 32 && log->size() == diff;
  if (incremental) {
    for (const auto& entry : *log) incremental = incremental && entry.second;
  }
  if (incremental) {
    const PathIndex& index = tree->path_index();
    for (const auto& [key, collapsed] : *log) {
      auto it = index.find(key);
      if (it != index.end()) rank_->collapse(*tree, it->second);
    }
    all_rows_.reset();
  } else {
    const auto started = perf::Clock::now();
    rank_ = Rank::build(*tree, state.collapsed_keys(), want.excluded);
    const auto elapsed = std::chrono::duration_cast<perf::Duration>(perf::Clock::now() - started);
    if (perf::enabled() && perf::whole_ms(elapsed) > 16) {
      perf::note_rows(perf::RowsNote{tree->node_count(), state.collapsed_keys().size(), rank_->total(), elapsed});
    }
    if (dragging) {
      // During a drag the complete list of visible rows is kept as well. The other paths clear it,
      // since it would no longer match the rank.
      all_rows_ = rank_->rows_from(*tree, 0, rank_->total());
    } else {
      all_rows_.reset();
    }
    // Counts full rebuilds; patched updates do not raise it.
    ++refreshes_;
  }
  // Recorded after patch and rebuild alike, so the early return at the top can recognise an
  // unchanged state next time.
  tree_ = tree;
  tree_nodes_ = tree->node_count();
  generation_ = state.expansion_generation();
  made_ = true;
  return true;
}

}  // namespace table

#pragma once
// Visible-row ranking: the flat, virtually scrolled row list of a row tree
// without storing it.
//
// A `Rank` answers row index -> node, node -> row index, visible rows below a
// node and runs of rows from an index, in O(depth x log) per query and O(1)
// per row of a run. It holds no reference to its tree: every call takes the
// tree again, and it must be the tree it was built for. Owned by the grid on
// its UI thread (or by a build job, handed over by value); no locks.
//
// Names: `visible` -> total, `row_of` -> index_of, `visible_descendants` ->
// visible_below, `rows` -> rows_from, `drag_block_rows` -> subtree_rows;
// `excluding` + `excluded` -> one optional `excluded`.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "table/tree.hpp"
#include "table/view_state.hpp"

namespace table {

struct VisibleRow {
  NodeId node = 0;
  std::uint16_t depth = 0;
  friend bool operator==(const VisibleRow&, const VisibleRow&) = default;
};

// Hidden-row totals by child position of one parent, ascending, one entry
// per position; an entry's total covers its position and every lower one.
class Offsets {
 public:
  struct Entry {
    std::uint32_t position = 0;
    std::uint64_t total = 0;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  // The total of the last entry below `position` (0 when none).
  std::uint64_t lower_bound(std::uint32_t position) const;
  void add(std::uint32_t position, std::uint64_t amount);
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  friend class Rank;
  std::size_t count_below(std::uint32_t position) const;
  std::vector<Entry> entries_;
};

class Rank {
 public:
  static Rank build(const TreeBase& tree, const KeySet& collapsed_keys, std::optional<NodeId> excluded);

  void collapse(const TreeBase& tree, NodeId node);
  std::optional<VisibleRow> node_at(const TreeBase& tree, std::uint64_t index) const;
  std::optional<std::uint64_t> index_of(const TreeBase& tree, NodeId node) const;
  std::uint64_t visible_below(const TreeBase& tree, NodeId node) const;
  std::vector<VisibleRow> rows_from(const TreeBase& tree, std::uint64_t start, std::uint64_t count) const;
  // The same into `out` (cleared first), with the walk's path kept in
  // `path`: a caller that keeps both between frames allocates nothing once
  // they have grown.
  using WalkPath = std::vector<std::pair<NodeId, std::uint64_t>>;
  void rows_from(const TreeBase& tree, std::uint64_t start, std::uint64_t count, std::vector<VisibleRow>& out,
                 WalkPath& path) const;
  static std::uint64_t subtree_rows(std::optional<NodeId> node, const TreeBase* tree, const Rank* rank);
  bool is_collapsed(NodeId node) const { return !collapsed_.empty() && collapsed_.contains(node); }

  std::uint64_t total() const { return total_; }
  std::optional<NodeId> excluded() const { return excluded_; }
  std::uint64_t hidden(NodeId node) const;
  const Offsets* offsets(NodeId parent) const;

 private:
  // Whether a proper ancestor is collapsed or excluded.
  bool hidden_by_ancestor(const TreeBase& tree, NodeId node) const;
  std::uint64_t visible_start(const TreeBase& tree, NodeId parent, std::uint64_t position) const;

  std::optional<NodeId> excluded_;
  std::unordered_map<NodeId, std::uint64_t> hidden_;
  std::unordered_map<NodeId, Offsets> offsets_;
  std::unordered_set<NodeId> collapsed_;
  std::uint64_t total_ = 0;
};

// The grid's rank upkeep: patches the held `Rank` with collapses when the
// view state's change log proves that only collapses happened, and rebuilds
// it otherwise. Drop it (reset) whenever the row source changes: a rank must
// never outlive its tree.
class RankKeeper {
 public:
  struct Want {
    std::optional<NodeId> excluded;  // the dragged row's node during a row drag
    bool row_drag_record = false;    // a row drag record exists
  };
  // Brings the rank up to date with `state`; true when it changed. With no
  // tree the rank is dropped.
  bool ensure(const TreeBase* tree, ViewState& state, const Want& want);
  void reset();
  // Takes a rank built elsewhere (off the frame thread) for `tree` at the
  // view state's expansion `generation`, excluding nothing; answers the rank
  // it replaces, for the caller to drop where a large free does no harm.
  std::optional<Rank> install(Rank rank, const TreeBase* tree, std::uint64_t generation);

  using ChangeLog = std::vector<std::pair<std::string, bool>>;
  struct Transition {
    std::optional<Rank> old;       // the rank before the change, for the animation
    std::optional<ChangeLog> log;  // the view state's log, for the animation
  };
  // The rank side of a row-drag record change: detaches the rank, runs
  // `change` (which returns whether a row-drag record remains), consumes the
  // view state's log and, when the log proves that only 1 to 32 collapses
  // happened, no gap or drag remains and the old rank excludes nothing,
  // patches a copy of the old rank; otherwise the next `ensure` rebuilds.
  template <class Change>
  Transition transition(const TreeBase* tree, ViewState& state, bool second_gap_open, Change&& change) {
    const std::uint64_t g0 = made_ ? generation_ : state.expansion_generation();
    Transition t;
    t.old = std::move(rank_);
    rank_.reset();
    const bool record_remains = change();
    t.log = state.take_changes();
    finish_transition(t, tree, state, g0, second_gap_open, record_remains);
    return t;
  }

  const Rank* rank() const { return rank_ ? &*rank_ : nullptr; }
  // The complete visible list; kept only after a rebuild during a row drag.
  const std::optional<std::vector<VisibleRow>>& all_rows() const { return all_rows_; }
  std::uint64_t refreshes() const { return refreshes_; }
  bool made() const { return made_; }

 private:
  void finish_transition(Transition& t, const TreeBase* tree, ViewState& state, std::uint64_t g0,
                         bool second_gap_open, bool record_remains);

  std::optional<Rank> rank_;
  std::optional<std::vector<VisibleRow>> all_rows_;
  const TreeBase* tree_ = nullptr;  // the tree the rank was made for
  std::size_t tree_nodes_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t refreshes_ = 0;
  bool made_ = false;
};

}  // namespace table

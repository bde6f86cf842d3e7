#pragma once
// The dock tree: the shape of a docking layout. A binary tree whose leaves
// are panel ids and whose splits divide a rectangle in two along one axis.
//
// The tree knows nothing about what panels show; the pane keeps the panels
// in its panel list. Geometry (leaf rects, ancestor chains, dividers) is
// recomputed from the tree on every call from a bounds rect, a display
// scale and a table of per-panel minimum sizes; only `version` is kept,
// bumped on every structural change and every divider move, so the host can
// tell that the layout changed. Frame thread only; no locks.
//
// Never: hold an empty child under a split (a removed leaf collapses its
// parent), or reuse a panel id (the pane issues them; the tree never does).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui-paint/rect.hpp"

namespace docking {

using Rect = ui_paint::Rect;
using PanelId = std::uint64_t;

// 0: a left of b (a vertical divider); 1: a above b (a horizontal divider).
// The same values as the dashboard document's "h" and "v".
enum class Axis : std::uint8_t { H = 0, V = 1 };

// Where something goes relative to a target: code = axis * 2 + (1 when the
// new node becomes child b).
enum class Side : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };

struct DockNode {
  enum class Kind : std::uint8_t { Empty, Leaf, Split };
  Kind kind = Kind::Empty;
  PanelId panel = 0;  // Leaf
  Axis axis = Axis::H;  // Split
  float fraction = 0.5f;  // Split: share of `a` along the axis, stored unclamped
  std::unique_ptr<DockNode> a;
  std::unique_ptr<DockNode> b;

  DockNode() = default;
  DockNode(const DockNode& other);  // deep copy
  DockNode(DockNode&&) noexcept = default;
  DockNode& operator=(const DockNode& other);
  DockNode& operator=(DockNode&&) noexcept = default;
  ~DockNode() = default;

  static DockNode empty() { return {}; }
  static DockNode leaf(PanelId id);
  static DockNode split(Axis axis, float fraction, DockNode a, DockNode b);

  bool is_empty() const { return kind == Kind::Empty; }
  bool is_leaf() const { return kind == Kind::Leaf; }
  bool is_split() const { return kind == Kind::Split; }
  friend bool operator==(const DockNode& x, const DockNode& y);
};

// The place a leaf occupies: enough to put it back with `insert_beside`.
struct Home {
  enum class Kind : std::uint8_t { Root, Anchored };
  Kind kind = Kind::Root;
  PanelId anchor = 0;
  std::uint64_t depth = 0;
  float fraction = 1.0f;
  Side side = Side::Left;
  friend bool operator==(const Home&, const Home&) = default;
};

// A panel's minimum size; panels missing from the table count as 0 x 0.
struct MinSize {
  PanelId id = 0;
  float width = 0;
  float height = 0;
};
using MinTable = std::vector<MinSize>;

struct LeafRect {
  Rect rect;
  PanelId id = 0;
  friend bool operator==(const LeafRect&, const LeafRect&) = default;
};

// A leaf's own rect, then its parent split's rect, then the grandparent's,
// up to the root split (innermost first).
struct AncestorChain {
  PanelId id = 0;
  std::vector<Rect> rects;
};

struct Divider {
  std::vector<std::uint8_t> path;  // 0 = into a, 1 = into b, from the root
  Rect grab;
  Rect split;  // the rect the split divides
  float min_a = 0;
  float min_b = 0;
  Axis axis = Axis::H;
};

// The size of a subtree's minimums: sums along a split's axis, the larger
// across it (a NaN operand is ignored).
struct Extent {
  float width = 0;
  float height = 0;
};

// Where a point splits `r` for a split's axis and fraction, given the two
// sides' minimum extents along the axis, snapped to the device pixel grid.
float split_boundary(const Rect& r, Axis axis, float fraction, float min_a, float min_b, float scale);

// Follows a-children down from `subtree`: the first leaf and the number of
// splits passed.
std::pair<PanelId, std::uint64_t> leftmost_leaf(const DockNode& subtree);

class DockTree {
 public:
  const DockNode& root() const { return root_; }
  std::uint64_t version() const { return version_; }
  bool is_empty() const { return root_.is_empty(); }

  bool contains(PanelId id) const;
  // The tree must be empty ("insert_root on a non-empty tree" otherwise).
  void insert_root(PanelId id);
  // Splits the ancestor `depth` levels above `target` (0: the target leaf)
  // with the new leaf at `side`, the new leaf taking `fraction`. False, and
  // nothing changes, for an absent target or a depth beyond its ancestors.
  bool insert_beside(PanelId target, std::uint64_t depth, PanelId id, Side side, float fraction);
  // Removes the leaf; its sibling takes the parent's place.
  bool remove(PanelId id);
  // Depth first, a before b: the tree order used everywhere.
  std::vector<PanelId> leaf_ids() const;
  // The same into the caller's list, reusing its storage.
  void leaf_ids_into(std::vector<PanelId>& out) const;

  struct Parent {
    const DockNode* split = nullptr;
    int which = 0;  // 1: the leaf is child a; 0: child b
  };
  std::optional<Parent> parent_of(PanelId id) const;
  std::optional<Home> home_of(PanelId id) const;

  std::vector<LeafRect> layout_rects(const Rect& bounds, float scale, const MinTable& mins) const;
  std::vector<AncestorChain> ancestor_chains(const Rect& bounds, float scale, const MinTable& mins) const;
  // Pre-order: a split's record, then all of a's, then all of b's.
  std::vector<Divider> dividers(const Rect& bounds, float scale, float half_gap, const MinTable& mins) const;

  // Stores the fraction of the split at `path` when it differs bit for bit.
  bool set_fraction_at(const std::vector<std::uint8_t>& path, float fraction);
  // Moves divider `d` so its boundary follows pointer coordinate `p` less
  // the grab offset `k`, held between the two sides' minimums.
  bool drag_divider(const Divider& d, float p, float k);

  DockNode snapshot() const { return root_; }
  // Replaces the whole tree (a restore); version + 1.
  void replace(DockNode root);

  // SplitMix64 over the version and each leaf's id and content revision;
  // none when a leaf's revision is unknown (`revision_of` answers none).
  std::optional<std::uint64_t> layout_hash(
      const std::function<std::optional<std::uint64_t>(PanelId)>& revision_of) const;

 private:
  DockNode root_;
  std::uint64_t version_ = 0;
};

}  // namespace docking

// The dock tree: structure (insert, remove, homes), geometry (the split step
// with minimums and pixel snapping, leaf rects, chains, dividers) and the
// layout hash.
#include "docking/tree.hpp"

#include <cmath>
#include <cstring>

#include "base/hash.hpp"
#include "base/panic.hpp"

namespace docking {

// ---- nodes ---------------------------------------------------------------------

DockNode::DockNode(const DockNode& o)
    : kind(o.kind),
      panel(o.panel),
      axis(o.axis),
      fraction(o.fraction),
      a(o.a ? std::make_unique<DockNode>(*o.a) : nullptr),
      b(o.b ? std::make_unique<DockNode>(*o.b) : nullptr) {}

DockNode& DockNode::operator=(const DockNode& o) {
  // The copy is finished before the old children are released, so assigning from a node inside
  // this same tree works, and a failed allocation leaves this node as it was. The temporary picks
  // the move assignment, so this does not call itself.
  if (this != &o) *this = DockNode(o);
  return *this;
}

DockNode DockNode::leaf(PanelId id) {
  DockNode n;
  n.kind = Kind::Leaf;
  n.panel = id;
  return n;
}

// Takes both children by value and moves them to the heap. The fraction is kept as given, even
// outside 0 to 1; split_boundary clamps it when a layout is computed.
DockNode DockNode::split(Axis axis, float fraction, DockNode a, DockNode b) {
  DockNode n;
  n.kind = Kind::Split;
  n.axis = axis;
  n.fraction = fraction;
  n.a = std::make_unique<DockNode>(std::move(a));
  n.b = std::make_unique<DockNode>(std::move(b));
  return n;
}

bool operator==(const DockNode& x, const DockNode& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case DockNode::Kind::Empty: return true;
    case DockNode::Kind::Leaf: return x.panel == y.panel;
    case DockNode::Kind::Split:
      // Dereferences the children unchecked: a Split node must have both.
      return x.axis == y.axis && x.fraction == y.fraction && *x.a == *y.a && *x.b == *y.b;
  }
  return false;
}

// ---- geometry --------------------------------------------------------------------

namespace {

// A linear scan per leaf; when an id is listed twice, the first entry wins.
Extent min_of_table(const MinTable& mins, PanelId id) {
  for (const MinSize& m : mins) {
    if (m.id == id) return {m.width, m.height};
  }
  return {};
}

// Minimums of every split, in pre-order, so the layout walk reads them in
// the same order instead of recomputing each subtree at every level.
Extent collect_mins(const DockNode& n, const MinTable& mins, std::vector<std::pair<Extent, Extent>>& out) {
  if (n.is_leaf()) return min_of_table(mins, n.panel);
  if (!n.is_split()) return {};
  // The slot is reserved before the recursion so that a split precedes its descendants. It is kept
  // as an index because the nested emplace_back calls can reallocate the vector and would leave a
  // reference dangling.
  const std::size_t at = out.size();
  out.emplace_back();
  const Extent a = collect_mins(*n.a, mins, out);
  const Extent b = collect_mins(*n.b, mins, out);
  out[at] = {a, b};
  // For an H split over minimums 100 x 50 and 80 x 70 this gives 180 x 70: widths add up side by
  // side, while the height must suit the taller one.
  if (n.axis == Axis::H) return {a.width + b.width, std::fmax(a.height, b.height)};
  return {std::fmax(a.width, b.width), a.height + b.height};
}

float snap(float c, float scale) {
  // Written as a negation so that a NaN scale also lands here; without a usable scale the
  // coordinate rounds to a whole unit. Otherwise, at scale 1.5, 100.4 becomes 150.6, rounds to 151
  // and returns as about 100.67.
  if (!(scale > 0.0f) || !std::isfinite(scale)) return std::round(c);
  return std::round(c * scale) / scale;
}

// Walks the tree laying out every node: `on_split(node, rect, ra, rb, mins,
// path)` before the children, `on_leaf(node, rect, path)` at each leaf,
// `on_leave()` after a split's children.
template <class OnSplit, class OnLeaf, class OnLeave>
struct Walker {
  const std::vector<std::pair<Extent, Extent>>& mins;
  float scale;
  OnSplit& on_split;
  OnLeaf& on_leaf;
  OnLeave& on_leave;
  // Position in `mins`, advanced once per split. It stays in step only while walk visits splits in
  // the order collect_mins stored them: the node, then a, then b.
  std::size_t next = 0;
  std::vector<std::uint8_t> path;

  void walk(const DockNode& n, const Rect& r) {
    if (n.is_leaf()) {
      on_leaf(n, r);
      return;
    }
    if (!n.is_split()) return;
    const auto [ea, eb] = mins[next++];
    const bool h = n.axis == Axis::H;
    const float ma = h ? ea.width : ea.height;
    const float mb = h ? eb.width : eb.height;
    const float c = split_boundary(r, n.axis, n.fraction, ma, mb, scale);
    // Both halves are cut at the same snapped `c`, so they share an edge and rounding opens no gap
    // between them.
    Rect ra = r, rb = r;
    if (h) {
      ra.width = c - r.x;
      rb.x = c;
      rb.width = r.x + r.width - c;
    } else {
      ra.height = c - r.y;
      rb.y = c;
      rb.height = r.y + r.height - c;
    }
    // `path` still names this split here. It is one vector changed throughout the walk, so a
    // callback that keeps it must copy it.
    on_split(n, r, ra, rb, ma, mb, path);
    path.push_back(0);
    walk(*n.a, ra);
    path.back() = 1;
    walk(*n.b, rb);
    path.pop_back();
    on_leave();
  }
};

template <class OnSplit, class OnLeaf, class OnLeave>
void walk_layout(const DockNode& root, const Rect& bounds, float scale, const MinTable& table, OnSplit on_split,
                 OnLeaf on_leaf, OnLeave on_leave) {
  std::vector<std::pair<Extent, Extent>> mins;
  collect_mins(root, table, mins);
  Walker<OnSplit, OnLeaf, OnLeave> w{mins, scale, on_split, on_leaf, on_leave};
  w.walk(root, bounds);
}

}  // namespace

float split_boundary(const Rect& r, Axis axis, float fraction, float min_a, float min_b, float scale) {
  const bool h = axis == Axis::H;
  const float o = h ? r.x : r.y;
  const float len = h ? r.width : r.height;
  float c = 0;
  if (min_a + min_b >= len) {
    // Both sides cannot fit: share the room in proportion to the minimums.
    c = o + len * min_a / std::fmax(min_a + min_b, 0.000001f);
  } else {
    // clamp would let a NaN fraction through, so it becomes an even split first.
    const float f = std::isnan(fraction) ? 0.5f : std::clamp(fraction, 0.0f, 1.0f);
    // With x 0, width 200, fraction 0.1 and minimums 50 and 60, the wanted 20 is held to the range
    // 50 to 140 and becomes 50. The branch above took the cases where that range would be
    // reversed, which clamp does not allow.
    c = std::clamp(o + len * f, o + min_a, o + len - min_b);
  }
  return snap(c, scale);
}

std::pair<PanelId, std::uint64_t> leftmost_leaf(const DockNode& subtree) {
  const DockNode* n = &subtree;
  std::uint64_t depth = 0;
  // For a split whose a is a split of leaves 1 and 2, the result is leaf 1 at depth 2. Climbing
  // that many levels from the leaf leads back to `subtree`, which is what home_of relies on.
  while (n->is_split()) {
    n = n->a.get();
    ++depth;
  }
  return {n->panel, depth};
}

// ---- structure -----------------------------------------------------------------------

namespace {

bool contains_in(const DockNode& n, PanelId id) {
  if (n.is_leaf()) return n.panel == id;
  if (n.is_split()) return contains_in(*n.a, id) || contains_in(*n.b, id);
  return false;
}

// `fraction` is the new leaf's share, but a split stores the share of child a. A leaf placed Right
// with 0.25 becomes child b, so 0.75 is stored.
DockNode beside(DockNode existing, PanelId id, Side side, float fraction) {
  const Axis axis = side == Side::Top || side == Side::Bottom ? Axis::V : Axis::H;
  if (side == Side::Left || side == Side::Top) return DockNode::split(axis, fraction, DockNode::leaf(id), std::move(existing));
  return DockNode::split(axis, 1.0f - fraction, std::move(existing), DockNode::leaf(id));
}

// Carried up the recursion: `levels` counts the splits climbed since the target leaf, and
// `inserted` stops the ancestors above from wrapping a second time.
struct InsertState {
  bool found = false;
  std::uint64_t levels = 0;
  bool inserted = false;
};

// Finds the target on the way down and picks the node to wrap on the way back up. With depth 2 the
// leaf reports 0 levels, its parent makes it 1, and the grandparent reaches 2 and is wrapped. If
// the root is passed first, `found` is true but `inserted` stays false and the tree is untouched.
InsertState insert_in(DockNode& n, PanelId target, std::uint64_t depth, PanelId id, Side side, float fraction) {
  if (n.is_leaf()) {
    if (n.panel != target) return {};
    if (depth == 0) {
      // beside takes its node by value, so the old contents have left `n` before the new split is
      // assigned to it.
      n = beside(std::move(n), id, side, fraction);
      return {true, 0, true};
    }
    return {true, 0, false};
  }
  if (!n.is_split()) return {};
  for (DockNode* child : {n.a.get(), n.b.get()}) {
    InsertState s = insert_in(*child, target, depth, id, side, fraction);
    if (!s.found) continue;
    s.levels += 1;
    if (!s.inserted && s.levels == depth) {
      n = beside(std::move(n), id, side, fraction);
      s.inserted = true;
    }
    return s;
  }
  return {};
}

// The matching leaf only turns itself Empty; its parent sees that and collapses into the sibling,
// and higher ancestors just pass the result on. A leaf at the root has no parent, so the whole
// tree becomes empty.
bool remove_in(DockNode& n, PanelId id) {
  if (n.is_leaf()) {
    if (n.panel != id) return false;
    n = DockNode::empty();
    return true;
  }
  if (!n.is_split()) return false;
  if (remove_in(*n.a, id)) {
    // The temporary takes over the sibling's contents first, because `n` owns the sibling and
    // assigning to `n` destroys its old children.
    if (n.a->is_empty()) n = DockNode(std::move(*n.b));
    return true;
  }
  if (remove_in(*n.b, id)) {
    if (n.b->is_empty()) n = DockNode(std::move(*n.a));
    return true;
  }
  return false;
}

void leaves_of(const DockNode& n, std::vector<PanelId>& out) {
  if (n.is_leaf()) {
    out.push_back(n.panel);
  } else if (n.is_split()) {
    leaves_of(*n.a, out);
    leaves_of(*n.b, out);
  }
}

// `which` is written only when a parent is found. A leaf at the root has none and gives null.
const DockNode* parent_in(const DockNode& n, PanelId id, int& which) {
  if (!n.is_split()) return nullptr;
  if (n.a->is_leaf() && n.a->panel == id) {
    which = 1;
    return &n;
  }
  if (n.b->is_leaf() && n.b->panel == id) {
    which = 0;
    return &n;
  }
  if (const DockNode* p = parent_in(*n.a, id, which)) return p;
  return parent_in(*n.b, id, which);
}

}  // namespace

bool DockTree::contains(PanelId id) const { return contains_in(root_, id); }

void DockTree::insert_root(PanelId id) {
  TAVRIN_ASSERT(root_.is_empty(), "insert_root on a non-empty tree");
  root_ = DockNode::leaf(id);
  ++version_;
}

bool DockTree::insert_beside(PanelId target, std::uint64_t depth, PanelId id, Side side, float fraction) {
  if (!insert_in(root_, target, depth, id, side, fraction).inserted) return false;
  ++version_;
  return true;
}

bool DockTree::remove(PanelId id) {
  if (!remove_in(root_, id)) return false;
  ++version_;
  return true;
}

std::vector<PanelId> DockTree::leaf_ids() const {
  std::vector<PanelId> out;
  leaves_of(root_, out);
  return out;
}

void DockTree::leaf_ids_into(std::vector<PanelId>& out) const {
  out.clear();
  leaves_of(root_, out);
}

std::optional<DockTree::Parent> DockTree::parent_of(PanelId id) const {
  int which = 0;
  const DockNode* p = parent_in(root_, id, which);
  if (!p) return std::nullopt;
  return Parent{p, which};
}

// Must be asked while the leaf is still in the tree. Once it is removed, the sibling subtree takes
// the parent's place, and climbing `depth` levels from `anchor` reaches the top of that subtree,
// where insert_beside can split again.
std::optional<Home> DockTree::home_of(PanelId id) const {
  if (root_.is_leaf() && root_.panel == id) return Home{Home::Kind::Root, 0, 0, 1.0f, Side::Left};
  const auto parent = parent_of(id);
  if (!parent) return std::nullopt;
  const DockNode& p = *parent->split;
  const bool was_a = parent->which == 1;
  const auto [anchor, depth] = leftmost_leaf(was_a ? *p.b : *p.a);
  // Inverts the Side code: a leaf that was child b of a V split gives 1 * 2 + 1 = 3, Bottom. With
  // a stored fraction of 0.7, its own share is 0.3.
  const auto side = static_cast<Side>(static_cast<int>(p.axis) * 2 + (was_a ? 0 : 1));
  return Home{Home::Kind::Anchored, anchor, depth, was_a ? p.fraction : 1.0f - p.fraction, side};
}

void DockTree::replace(DockNode root) {
  root_ = std::move(root);
  ++version_;
}

bool DockTree::set_fraction_at(const std::vector<std::uint8_t>& path, float fraction) {
  DockNode* n = &root_;
  // An empty path means the root. A path that no longer fits the tree and runs into a leaf fails
  // without changing anything.
  for (const std::uint8_t step : path) {
    if (!n->is_split()) return false;
    n = step == 0 ? n->a.get() : n->b.get();
  }
  if (!n->is_split()) return false;
  std::uint32_t old_bits = 0, new_bits = 0;
  // Comparing bits rather than values lets an identical NaN count as unchanged, so repeating a
  // call does not bump the version.
  std::memcpy(&old_bits, &n->fraction, 4);
  std::memcpy(&new_bits, &fraction, 4);
  if (old_bits == new_bits) return false;
  n->fraction = fraction;
  ++version_;
  return true;
}

bool DockTree::drag_divider(const Divider& d, float p, float k) {
  const bool h = d.axis == Axis::H;
  const float o = h ? d.split.x : d.split.y;
  const float len = h ? d.split.width : d.split.height;
  // Also rejects a NaN length, and keeps the clamp bounds in order and the division below valid.
  if (!(len > 0.0f) || d.min_a + d.min_b >= len) return false;
  // Works from the rect and minimums recorded in `d`. For x 100, width 400, minimums 50 and 80, a
  // pointer at 530 less offset 5 is held to 420, which stores 320 / 400 = 0.8.
  const float boundary = std::clamp(p - k, o + d.min_a, o + len - d.min_b);
  return set_fraction_at(d.path, (boundary - o) / len);
}

// ---- layouts ---------------------------------------------------------------------------

std::vector<LeafRect> DockTree::layout_rects(const Rect& bounds, float scale, const MinTable& mins) const {
  std::vector<LeafRect> out;
  walk_layout(
      root_, bounds, scale, mins, [](auto&&...) {}, [&](const DockNode& n, const Rect& r) { out.push_back({r, n.panel}); },
      [] {});
  return out;
}

std::vector<AncestorChain> DockTree::ancestor_chains(const Rect& bounds, float scale, const MinTable& mins) const {
  std::vector<AncestorChain> out;
  std::vector<Rect> stack;
  walk_layout(
      root_, bounds, scale, mins,
      [&](const DockNode&, const Rect& r, const Rect&, const Rect&, float, float, const std::vector<std::uint8_t>&) {
        stack.push_back(r);
      },
      [&](const DockNode& n, const Rect& r) {
        AncestorChain chain{n.panel, {r}};
        // `stack` holds the enclosing splits outermost first, hence the reversed copy after the
        // leaf's own rect.
        chain.rects.insert(chain.rects.end(), stack.rbegin(), stack.rend());
        out.push_back(std::move(chain));
      },
      [&] { stack.pop_back(); });
  return out;
}

std::vector<Divider> DockTree::dividers(const Rect& bounds, float scale, float g, const MinTable& mins) const {
  std::vector<Divider> out;
  walk_layout(
      root_, bounds, scale, mins,
      [&](const DockNode& n, const Rect& r, const Rect& ra, const Rect&, float ma, float mb,
          const std::vector<std::uint8_t>& path) {
        Divider d;
        d.path = path;
        d.split = r;
        d.min_a = ma;
        d.min_b = mb;
        d.axis = n.axis;
        if (n.axis == Axis::H) {
          // Centred on the snapped boundary: an edge at 120 with g 4 can be grabbed from 116 to
          // 124, over the split's full height.
          d.grab = Rect{ra.x + ra.width - g, r.y, 2 * g, r.height};
        } else {
          d.grab = Rect{r.x, ra.y + ra.height - g, r.width, 2 * g};
        }
        out.push_back(std::move(d));
      },
      [](const DockNode&, const Rect&) {}, [] {});
  return out;
}

// Covers the version, leaf order, ids and revisions, but not bounds, scale or minimums. An empty
// tree hashes its version alone.
std::optional<std::uint64_t> DockTree::layout_hash(
    const std::function<std::optional<std::uint64_t>(PanelId)>& revision_of) const {
  constexpr std::uint64_t phi = base::kSplitMixIncrement;
  std::uint64_t acc = base::splitmix64_mix(version_ + phi);
  // The leaves in tree order, walked in place: the hash is asked every
  // frame and must not build a list.
  auto fold = [&](auto& self, const DockNode& n) -> bool {
    if (n.is_leaf()) {
      const std::optional<std::uint64_t> rev = revision_of(n.panel);
      // Returning false short-circuits the && below, so no further leaves are asked.
      if (!rev) return false;
      // Mixing between the id and the revision, on top of the running value, makes the result
      // depend on leaf order and on which panel has which revision.
      acc = base::splitmix64_mix(base::splitmix64_mix(acc ^ (n.panel + phi)) ^ (*rev + phi));
      return true;
    }
    if (n.is_split()) return self(self, *n.a) && self(self, *n.b);
    return true;
  };
  if (!fold(fold, root_)) return std::nullopt;
  return acc;
}

}  // namespace docking

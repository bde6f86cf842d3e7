// Reconciliation of a live layout with its definition and the user's overlay.
//
// Sections: live tree constructors; shape comparison; rebuilding the
// definition; gathering personal state; config halves; the pass itself.
#include "dashboard-persist/reconcile.hpp"

#include <cmath>

namespace dashboard_persist {

// ---------------------------------------------------------------------------
// Live tree constructors

LiveNode LiveNode::split(Axis axis, float fraction, LiveNode a, LiveNode b) {
  // Children go to the heap because a node cannot hold another node by value. Both arguments are
  // moved from, so the caller's nodes are spent.
  Split s;
  s.a = std::make_unique<LiveNode>(std::move(a));
  s.b = std::make_unique<LiveNode>(std::move(b));
  s.fraction = fraction;
  s.axis = axis;
  return LiveNode{std::move(s)};
}

LiveNode LiveNode::panel(std::vector<LiveTab> tabs, std::optional<std::size_t> selected) {
  return LiveNode{Panel{selected, std::move(tabs)}};
}

// The scratch entry is only read, so it can go on being reconciled afterwards. Of what remains of
// the overlay only the personal halves are passed on; the remembered front tabs are dropped.
CreatePayload create_payload_of_scratch(const ScratchEntry& scratch) {
  auto [doc, rest] = DefinitionDoc::fold_view_state(scratch.doc, scratch.view);
  return CreatePayload{std::move(doc), std::move(rest.component)};
}

namespace reconcile {

namespace {

// Both ids must be present before a tab can take part in a definition. same_shape and tab_def
// apply this one test, so a tab that build_node leaves out is also skipped when the result is
// compared on the next pass.
bool addressable(const LiveTab& t) { return t.type_id && t.instance_id; }

}  // namespace

// ---------------------------------------------------------------------------
// Shape comparison

bool same_shape(const LiveNode& live, const Node& node) {
  // Fractions, front tabs, config halves and unknown keys are not compared. Dragging a divider
  // therefore leaves the shape equal and goes to the overlay without a rebuild.
  const LiveNode* l = &live;
  const Node* n = &node;
  // The b side is walked in the loop, the a side by recursion, so a long
  // chain of splits down one side costs no stack.
  while (const LiveNode::Split* ls = l->if_split()) {
    const Node::Split* ns = n->if_split();
    if (!ns || ns->axis != ls->axis) return false;
    if (!same_shape(*ls->a, *ns->a)) return false;
    l = ls->b.get();
    n = ns->b.get();
  }
  // The live side is known to be a panel here, but the stored side may still be a split, which
  // counts as a different shape.
  const Node::Panel* np = n->if_panel();
  if (!np) return false;
  // The addressable tabs are walked in place, not collected: this runs for
  // every open dashboard on every pass and must not allocate.
  std::size_t i = 0;
  for (const LiveTab& t : l->if_panel()->tabs) {
    if (!addressable(t)) continue;
    // The live side has more addressable tabs than the stored one. With live tabs [no id, A, B]
    // against stored [A], the first is skipped, A matches at 0, and B arrives with i = 1 and fails
    // here.
    if (i >= np->tabs.size()) return false;
    const TabDef& d = np->tabs[i++];
    if (d.title != t.title || d.type_id != *t.type_id || d.instance_id != *t.instance_id) return false;
  }
  // Stored tabs left unmatched mean that a tab was closed or moved away.
  return i == np->tabs.size();
}

// ---------------------------------------------------------------------------
// Rebuilding the definition

TabIndex index_tabs(const Node& old) {
  TabIndex index;
  std::vector<const Node*> stack{&old};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (const Node::Split* s = n->if_split()) {
      stack.push_back(s->b.get());  // a before b
      stack.push_back(s->a.get());
    } else {
      // When an instance id occurs twice, the later tab in a-before-b order wins, so the order of
      // the pushes decides the result. The index holds copies and does not depend on the old tree
      // staying alive.
      for (const TabDef& t : n->if_panel()->tabs) index.insert_or_assign(t.instance_id, t);
    }
  }
  return index;
}

// Title and type come from the live tab and only the unknown keys from the old one. The lookup is
// by instance id over the whole old tree, so those keys follow a tab that was dragged to another
// panel.
std::optional<TabDef> tab_def(const LiveTab& tab, const TabIndex& index) {
  if (!addressable(tab)) return std::nullopt;
  TabDef d{tab.title, *tab.type_id, *tab.instance_id, {}};
  if (auto it = index.find(d.instance_id); it != index.end()) d.extra = it->second.extra;
  return d;
}

Node build_node(const LiveNode& live, const Node* old, const TabIndex& index) {
  if (const LiveNode::Split* ls = live.if_split()) {
    const Node::Split* os = old ? old->if_split() : nullptr;
    // An old split is matched by position and axis. If either differs, both children get no old
    // node: wrapping an old H root in a new V split makes every split below take its live fraction
    // instead of the stored one.
    const bool kept = os && os->axis == ls->axis;
    Node a = build_node(*ls->a, kept ? os->a.get() : nullptr, index);
    Node b = build_node(*ls->b, kept ? os->b.get() : nullptr, index);
    // A non-finite live fraction must never reach a stored definition.
    const float fraction = kept ? os->fraction : (std::isfinite(ls->fraction) ? ls->fraction : 0.5f);
    // A kept split carries the stored fraction, not the live one, since a moved divider is a
    // personal change and belongs in the overlay.
    Node n = Node::split(ls->axis, fraction, std::move(a), std::move(b));
    if (kept) n.if_split()->extra = os->extra;
    return n;
  }
  std::vector<TabDef> tabs;
  for (const LiveTab& t : live.if_panel()->tabs) {
    // A panel whose tabs are all skipped still becomes an empty panel. Dropping it would make the
    // stored tree differ from the live one on every pass.
    if (auto d = tab_def(t, index)) tabs.push_back(std::move(*d));
  }
  Node n = Node::panel(std::move(tabs));
  if (old && old->if_panel()) n.if_panel()->extra = old->if_panel()->extra;
  return n;
}

// ---------------------------------------------------------------------------
// Gathering personal state

bool gather_personal(const LiveNode& live, const Node& node, DashboardViewState& view, std::string& path) {
  // Both trees are walked in step. Where a split meets a panel the branch is skipped and reports
  // no change, which lets the caller pass a stored tree of another shape.
  if (const LiveNode::Split* ls = live.if_split()) {
    const Node::Split* ns = node.if_split();
    if (!ns) return false;
    bool changed = false;
    // NaN differs from everything; storing it would dirty the overlay on
    // every pass, so a non-finite live fraction is left alone.
    if (std::isfinite(ls->fraction)) {
      auto it = view.fractions.find(path);
      // An existing entry follows the live value even back to the stored one. With 0.5 stored, a
      // live 0.5 adds nothing, 0.6 adds an entry, and a return to 0.5 overwrites that entry with
      // 0.5.
      if (it != view.fractions.end()) {
        if (it->second != ls->fraction) {
          it->second = ls->fraction;
          changed = true;
        }
      } else if (ls->fraction != ns->fraction) {
        view.fractions.emplace(path, ls->fraction);
        changed = true;
      }
    }
    path.push_back('a');
    // The compound assignment does not short-circuit, so both children are visited even after a
    // change was found.
    changed |= gather_personal(*ls->a, *ns->a, view, path);
    path.back() = 'b';
    changed |= gather_personal(*ls->b, *ns->b, view, path);
    path.pop_back();
    return changed;
  }
  const LiveNode::Panel& lp = *live.if_panel();
  if (!node.if_panel()) return false;
  bool changed = false;
  // A missing or out-of-range index, or a front tab without an instance id, leaves the remembered
  // front tab as it was.
  if (lp.selected && *lp.selected < lp.tabs.size()) {
    if (const auto& front = lp.tabs[*lp.selected].instance_id) {
      auto it = view.selected.find(path);
      if (it == view.selected.end()) {
        view.selected.emplace(path, *front);
        changed = true;
      } else if (it->second != *front) {
        it->second = *front;
        changed = true;
      }
    }
  }
  for (const LiveTab& t : lp.tabs) {
    if (!t.instance_id || !t.personal) continue;
    // Pointers are compared before texts, so an unchanged shared half costs no text comparison,
    // and a new buffer with the same text does not count as a change. A stored null is replaced by
    // the live half.
    auto it = view.component.find(*t.instance_id);
    if (it == view.component.end()) {
      view.component.emplace(*t.instance_id, t.personal);
      changed = true;
    } else if (!it->second || (it->second != t.personal && *it->second != *t.personal)) {
      it->second = t.personal;
      changed = true;
    }
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Config halves

bool sync_configs(const LiveNode& live, std::map<std::string, json::Value>& config) {
  bool changed = false;
  std::vector<const LiveNode*> stack{&live};
  while (!stack.empty()) {
    const LiveNode* n = stack.back();
    stack.pop_back();
    if (const LiveNode::Split* s = n->if_split()) {
      stack.push_back(s->b.get());  // a before b
      stack.push_back(s->a.get());
      continue;
    }
    for (const LiveTab& t : n->if_panel()->tabs) {
      // A tab without a config half leaves the stored one untouched. The type id is not needed
      // here, because the halves are keyed by instance id alone.
      if (!t.instance_id || !t.config) continue;
      auto it = config.find(*t.instance_id);
      if (it == config.end()) {
        config.emplace(*t.instance_id, *t.config);
        changed = true;
      } else if (!json::value_eq(it->second, *t.config)) {
        it->second = *t.config;
        changed = true;
      }
    }
  }
  return changed;
}

// ---------------------------------------------------------------------------
// The pass

Flags reconcile(const LiveNode* live, DefinitionDoc& doc, DashboardViewState& view) {
  std::string path;
  Flags flags;
  if (!doc.root) {
    if (!live) return flags;
    // With no old tree the live fractions go straight into the definition. Gathering afterwards
    // finds them equal and adds no overlay entry for them.
    doc.root = build_node(*live, nullptr, TabIndex{});
    flags.personal = gather_personal(*live, *doc.root, view, path);
    flags.definition = true;
  } else if (!live) {
    // Only the root goes; config halves and the overlay stay. The early return is needed because
    // the code after the branches dereferences `live`.
    doc.root.reset();
    return Flags{true, false};
  } else if (same_shape(*live, *doc.root)) {
    flags.personal = gather_personal(*live, *doc.root, view, path);
  } else {
    // This compares with the old root. Branches it has to skip are gathered by a later pass over
    // the same layout, once the rebuilt root matches it.
    flags.personal = gather_personal(*live, *doc.root, view, path);
    const TabIndex index = index_tabs(*doc.root);
    // The old tree is read until build_node returns, and only then replaced by the finished
    // result.
    doc.root = build_node(*live, &*doc.root, index);
    flags.definition = true;
  }
  flags.definition |= sync_configs(*live, doc.config);
  return flags;
}

}  // namespace reconcile

}  // namespace dashboard_persist

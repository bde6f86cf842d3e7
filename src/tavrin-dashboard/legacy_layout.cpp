// The legacy layout reader and writer.
//
// Sections: reader helpers; node conversion; from_legacy; writer.
#include "tavrin-dashboard/legacy_layout.hpp"

#include <cmath>
#include <variant>

#include "base/debug.hpp"
#include "base/log.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "tavrin-dashboard/errors.hpp"

namespace tavrin_dashboard::legacy_layout {
namespace {

using dashboard_persist::Axis;
using dashboard_persist::DefinitionDoc;
using dashboard_persist::Node;
using dashboard_persist::TabDef;

LegacyLayoutError malformed(std::string message) { return {LegacyLayoutError::Kind::Malformed, std::move(message)}; }
LegacyLayoutError unsupported(std::string message) {
  return {LegacyLayoutError::Kind::Unsupported, std::move(message)};
}

// Null for a missing member and for one that isn't a string alike, so callers treat both as
// absent. The pointer refers into the JSON value, which must outlive it.
const std::string* string_of(const json::Value* v) { return v ? v->if_string() : nullptr; }

// JSON text already escapes every control character, so it is log-safe as is.
std::string json_text(const json::Value& v) { return json::to_text(v); }

struct Component {
  std::string legacy_type;
  std::string instance_id;
};

// `typeId` is checked first, so a component lacking both is reported for its type. The strings are
// copied, so the result doesn't depend on the JSON tree.
std::expected<Component, LegacyLayoutError> read_component(const json::Value& c, const std::string& path) {
  const std::string* type = string_of(c.get("typeId"));
  if (!type) return std::unexpected(malformed(path + ": component without typeId"));
  const std::string* id = string_of(c.get("instanceId"));
  if (!id) return std::unexpected(malformed(path + ": component without instanceId"));
  return Component{*type, *id};
}

// Only the type id is translated. The instance id passes through unchanged because it is the key
// that ties a tab to its properties.
TabDef tab_of(const Component& c, std::string title) {
  TabDef t;
  t.title = std::move(title);
  t.type_id = legacy_to_v1_type(c.legacy_type);
  t.instance_id = c.instance_id;
  return t;
}

// The inherited title is tested for presence, not for text: a card titled "" gives an empty title,
// and only a component with no titled card above it falls back to the default.
Node component_panel(const Component& c, const std::optional<std::string>& inherited, const json::Value& props) {
  return Node::panel({tab_of(c, inherited ? *inherited : default_title(c.legacy_type, c.instance_id, props))});
}

// The divider as a fraction: a finite number narrowed to float and clamped
// into [0, 1]; anything else 0.5 (non-numbers with a warning).
float divider_of(const json::Value* d, const std::string& path) {
  // A missing or null divider is normal and gets no warning; the writer itself emits null for a
  // fraction that isn't finite.
  if (!d || d->is_null()) return 0.5f;
  if (!d->is_number()) {
    base::log::warn(kLegacyLog, "[tavrin-dashboard] legacy layout {}: non-numeric divider {} -- 0.5",
                    base::log_safe(path), json_text(*d));
    return 0.5f;
  }
  double v = 0;
  const std::string& text = d->number_text();
  // `std::stod` throws when the number is out of double range, so 1e999 ends in the catch and
  // gives 0.5, whereas 1.7 parses and is clamped to 1 and -0.2 to 0.
  try {
    std::size_t used = 0;
    v = std::stod(text, &used);
  } catch (...) {
    return 0.5f;
  }
  if (!std::isfinite(v)) return 0.5f;
  const float f = json::narrow_to_float(v);
  // Checked again because a finite double can be too large for a float; without this an infinity
  // would be clamped to 1 instead of giving 0.5.
  if (!std::isfinite(f)) return 0.5f;
  return f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
}

// ---- node conversion --------------------------------------------------------------

std::expected<Node, LegacyLayoutError> convert_tabs(const json::Value& node, const std::string& path,
                                                    const json::Value& props) {
  // Warns only for a string other than "HORIZONTAL"; a missing or non-string orientation is
  // accepted quietly.
  if (const std::string* o = string_of(node.get("orientation")); o && *o != "HORIZONTAL")
    base::log::warn(kLegacyLog,
                    "[tavrin-dashboard] legacy layout {}: tab orientation {} is not held by v1 -- reads (and writes "
                    "back) as HORIZONTAL",
                    base::log_safe(path), json_text(*node.get("orientation")));
  std::vector<TabDef> tabs;
  const json::Value* entries = node.get("tabs");
  // A group without a usable tab list becomes an empty panel, whereas a bad entry inside a list
  // fails the whole conversion.
  if (!entries || !entries->is_array()) return Node::panel({});
  std::size_t i = 0;
  for (const json::Value& entry : entries->as_array()) {
    // The index goes into the error path: the second tab of a root group is reported as
    // "child/tabs[1]".
    const std::string at = path + "/tabs[" + std::to_string(i++) + "]";
    const std::string* name_p = string_of(entry.get("name"));
    const std::string name = name_p ? *name_p : std::string();
    const json::Value* child = entry.get("child");
    if (!child) return std::unexpected(malformed(at + ": tab without child"));
    if (!child->is_object()) return std::unexpected(malformed(at + ": tab child is not an object"));
    const std::string* kind = string_of(child->get("type"));
    if (!kind) return std::unexpected(malformed(at + ": child without type"));
    const json::Value* component = nullptr;
    std::optional<std::string> card_title;
    std::string component_path = at;
    // A v1 tab holds exactly one component, so an entry may be a component or a card directly
    // around one. Other typed content is Unsupported rather than Malformed: the input is readable
    // but has no v1 form.
    if (*kind == "component") {
      component = child;
    } else if (*kind == "card") {
      const json::Value* inner = child->get("child");
      if (!inner || !inner->is_object()) return std::unexpected(malformed(at + ": card without child"));
      const std::string* inner_type = string_of(inner->get("type"));
      if (!inner_type || *inner_type != "component")
        return std::unexpected(unsupported("tab '" + name + "' holds a layout (" + (inner_type ? *inner_type : "?") +
                                           "), which a v1 tab cannot"));
      component = inner;
      if (const std::string* t = string_of(child->get("title"))) card_title = *t;
      component_path = at + "/card";
    } else {
      return std::unexpected(unsupported("tab '" + name + "' holds a layout (" + *kind + "), which a v1 tab cannot"));
    }
    auto c = read_component(*component, component_path);
    if (!c) return std::unexpected(std::move(c.error()));
    std::string title;
    // The entry's own name wins, then the card's title, then the default. An empty name counts as
    // absent, but an empty card title is kept. With name "" and card title "Orders" the tab is
    // called "Orders".
    if (!name.empty()) title = name;
    else if (card_title) title = *card_title;
    else title = default_title(c->legacy_type, c->instance_id, props);
    tabs.push_back(tab_of(*c, std::move(title)));
  }
  return Node::panel(std::move(tabs));
}

// The tree walk keeps its own stack (never the call stack): a visit turns a
// node into a finished node, or asks for its children's visits and a build
// step that joins them. A split's divider is read (and warned about) before
// either child, its first child is finished before its second is visited,
// and the first error ends the walk.
std::expected<Node, LegacyLayoutError> convert_node(const json::Value& root, const std::string& root_path,
                                                    const json::Value& props) {
  // A node still to be read. `inherited` is the title of an enclosing card, waiting for the
  // component that will use it; `node` points into the caller's JSON, which must stay alive during
  // the walk.
  struct Visit {
    const json::Value* node;
    std::string path;
    std::optional<std::string> inherited;
    std::size_t depth;
  };
  // Combines the two most recently finished nodes into one split. It carries the axis and fraction
  // because the JSON node is no longer at hand when it runs.
  struct Join {
    Axis axis;
    float fraction;
  };
  std::vector<std::variant<Visit, Join>> work;
  std::vector<Node> done;
  work.push_back(Visit{&root, root_path, std::nullopt, 0});
  while (!work.empty()) {
    // Moved out before the pop because the pushes further down may reallocate `work`, which would
    // leave a reference into it dangling.
    auto task = std::move(work.back());
    work.pop_back();
    if (auto* j = std::get_if<Join>(&task)) {
      // The second child finished last, so it is on top and comes off first; swapping these pops
      // would mirror each split.
      Node b = std::move(done.back());
      done.pop_back();
      Node a = std::move(done.back());
      done.pop_back();
      done.push_back(Node::split(j->axis, j->fraction, std::move(a), std::move(b)));
      continue;
    }
    Visit v = std::move(std::get<Visit>(task));
    const json::Value& node = *v.node;
    const std::string& path = v.path;
    if (!node.is_object()) return std::unexpected(malformed(path + ": node is not an object"));
    // The root has depth 0 and each step into a split or card adds one, so with a limit of 64 a
    // node at depth 63 is still read and one at depth 64 is refused.
    if (v.depth >= kMaxDepth) return std::unexpected(malformed(path + ": layout nested too deeply"));
    const std::string* type = string_of(node.get("type"));
    if (!type) return std::unexpected(malformed(path + ": node without type"));
    if (*type == "tabs") {
      auto panel = convert_tabs(node, path, props);
      if (!panel) return panel;
      done.push_back(std::move(*panel));
    } else if (*type == "component") {
      auto c = read_component(node, path);
      if (!c) return std::unexpected(std::move(c.error()));
      done.push_back(component_panel(*c, v.inherited, props));
    } else if (*type == "card") {
      std::optional<std::string> title;
      if (const std::string* t = string_of(node.get("title"))) title = *t;
      const json::Value* child = node.get("child");
      if (!child) return std::unexpected(malformed(path + ": card without child"));
      const std::string* child_type = string_of(child->get("type"));
      if (!child_type || *child_type != "component")
        base::log::warn(kLegacyLog, "[tavrin-dashboard] legacy layout {}: a card around a layout loses its title {} (v1 has no card)",
                        base::log_safe(path), title ? "Some(" + base::debug_quote(*title) + ")" : std::string("None"));
      // In nested cards the innermost title wins, and a card without one passes on the title from
      // outside. Only a component uses it: splits reset it for their children and tab groups
      // ignore it.
      work.push_back(Visit{child, path + "/card", title ? title : v.inherited, v.depth + 1});
    } else if (*type == "hsplit" || *type == "vsplit") {
      const bool h = *type == "hsplit";
      const std::string_view k1 = h ? "left" : "top";
      const std::string_view k2 = h ? "right" : "bottom";
      const json::Value* a = node.get(k1);
      const json::Value* b = node.get(k2);
      if (!a) return std::unexpected(malformed(path + ": " + *type + " without " + std::string(k1)));
      if (!b) return std::unexpected(malformed(path + ": " + *type + " without " + std::string(k2)));
      const float fraction = divider_of(node.get("divider"), path);
      // Pushed in reverse of the order they run, since the stack is last in, first out. For a
      // split of A and B the stack holds Join, B, A: A's whole subtree is finished, then B's, and
      // only then does Join find both results on top of `done`.
      work.push_back(Join{h ? Axis::H : Axis::V, fraction});
      work.push_back(Visit{b, path + "/" + std::string(k2), std::nullopt, v.depth + 1});
      work.push_back(Visit{a, path + "/" + std::string(k1), std::nullopt, v.depth + 1});
    } else {
      return std::unexpected(malformed(path + ": unknown node type '" + *type + "'"));
    }
  }
  // Each visit ends up adding one finished node and each join turns two into one, so exactly one
  // node, the root, is left here.
  return std::move(done.back());
}

void collect_types(const Node& n, std::map<std::string, std::string>& out) {
  // An explicit stack: a document built in memory has no depth limit.
  std::vector<const Node*> stack{&n};
  while (!stack.empty()) {
    const Node* cur = stack.back();
    stack.pop_back();
    if (const auto* s = cur->if_split()) {
      // The second side is pushed first so that the first side is visited first. That order
      // decides duplicates: if both sides hold a tab with the same instance id, the second side's
      // type overwrites the first's.
      if (s->b) stack.push_back(s->b.get());
      if (s->a) stack.push_back(s->a.get());
    } else if (const auto* p = cur->if_panel()) {
      for (const TabDef& t : p->tabs) out[t.instance_id] = t.type_id;
    }
  }
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------

std::string legacy_to_v1_type(std::string_view type_id) {
  return type_id == "Data View" ? std::string("dataview.v1") : std::string(type_id);
}
std::string v1_to_legacy_type(std::string_view type_id) {
  return type_id == "dataview.v1" ? std::string("Data View") : std::string(type_id);
}

// Any missing link in the lookup falls back to the type id, so this can't fail. The writer applies
// the same rule to decide whether a title needs storing, so the two must change together.
std::string default_title(std::string_view legacy_type, std::string_view instance_id, const json::Value& properties) {
  const json::Value* p = properties.get(instance_id);
  const json::Value* spec = p ? p->get("dataViewSpec") : nullptr;
  if (const std::string* name = string_of(spec ? spec->get("name") : nullptr)) return *name;
  return std::string(legacy_type);
}

std::map<std::string, std::string> tab_types(const Node& root) {
  std::map<std::string, std::string> out;
  collect_types(root, out);
  return out;
}

// ---- from_legacy -----------------------------------------------------------------

std::expected<Converted, LegacyLayoutError> from_legacy(const json::Value& layout) {
  if (!layout.is_object()) return std::unexpected(malformed("layout is not an object"));
  // Static so that `props` can refer to it; a table that is missing or not an object is thereby
  // read as empty instead of as an error.
  static const json::Value kNoProps{json::Object{}};
  const json::Value* props_p = layout.get("componentProperties");
  const json::Value& props = props_p && props_p->is_object() ? *props_p : kNoProps;

  Converted out;
  out.doc.format = 1;
  // An absent or null child is a valid empty dashboard: the document gets no root. Its properties,
  // if there are any, are then dropped below with a warning, since no tab names them.
  if (const json::Value* child = layout.get("child"); child && !child->is_null()) {
    auto root = convert_node(*child, "child", props);
    if (!root) return std::unexpected(std::move(root.error()));
    out.doc.root = std::move(*root);
  }
  // Collected before the properties are read, because a property entry is kept only if a tab has
  // its instance id, and that tab's type decides how it is split.
  std::map<std::string, std::string> types;
  if (out.doc.root) types = tab_types(*out.doc.root);

  for (const json::Member& m : props.as_object()) {
    const auto t = types.find(m.key);
    if (t == types.end()) {
      base::log::warn(kLegacyLog,
                      "[tavrin-dashboard] legacy layout: componentProperties for '{}', which the tree does not name -- "
                      "dropped",
                      base::log_safe(m.key));
      continue;
    }
    // A null entry for a known tab is the same as no entry and is skipped without a warning.
    if (m.value.is_null()) continue;
    // Only an object belonging to a data view can be divided; anything else goes whole into the
    // shared config.
    if (!m.value.is_object() || t->second != "dataview.v1") {
      out.doc.config[m.key] = m.value;
      continue;
    }
    // For a data view with {"feed": 1, "zoom": 2, "source": null}, the config receives {"feed":
    // 1}, the personal half {"zoom": 2}, and the null is dropped. Keys outside the shared four
    // count as personal, so a new shared key must be added to this test.
    json::Object shared, personal;
    for (const json::Member& e : m.value.as_object()) {
      if (e.value.is_null()) continue;
      const bool is_shared = e.key == "feed" || e.key == "source" || e.key == "dataViewSpec" || e.key == "presentation";
      (is_shared ? shared : personal).insert(e.key, e.value);
    }
    // An empty half leaves no entry, so a reader of either map never meets an empty object
    // produced by this split.
    if (!shared.empty()) out.doc.config[m.key] = json::Value(std::move(shared));
    if (!personal.empty()) out.foreign_personal[m.key] = json::Value(std::move(personal));
  }
  return out;
}

// ---- writer ------------------------------------------------------------------------

namespace {

json::Value legacy_component(const TabDef& t) {
  const std::string legacy = v1_to_legacy_type(t.type_id);
  // Warns when the id has no legacy translation and contains ".v". "dataview.v1" is translated and
  // stays quiet, "chart.v1" would warn, and "Chart" would not. The component is written in either
  // case.
  if (legacy == t.type_id && t.type_id.find(".v") != std::string::npos)
    base::log::warn(kLegacyLog,
                    "[tavrin-dashboard] legacy layout: tab '{}' ({}) is a component that exists only in this client; "
                    "the older client cannot open this dashboard",
                    base::log_safe(t.title), base::log_safe(t.type_id));
  json::Object o;
  o.insert("type", json::Value("component"));
  o.insert("typeId", json::Value(legacy));
  o.insert("instanceId", json::Value(t.instance_id));
  return json::Value(std::move(o));
}

// JSON has no NaN or infinity, so such a fraction becomes null, which the reader takes as 0.5.
json::Value fraction_value(float f) { return std::isfinite(f) ? json::Value::from_f64(static_cast<double>(f)) : json::Value(); }

json::Value node_to_legacy(const Node& node, const std::map<std::string, json::Value>& config) {
  if (const auto* s = node.if_split()) {
    const bool h = s->axis == Axis::H;
    json::Object o;
    o.insert("type", json::Value(h ? "hsplit" : "vsplit"));
    o.insert("divider", fraction_value(s->fraction));
    o.insert(h ? "left" : "top", s->a ? node_to_legacy(*s->a, config) : json::Value());
    o.insert(h ? "right" : "bottom", s->b ? node_to_legacy(*s->b, config) : json::Value());
    return json::Value(std::move(o));
  }
  // Dereferenced without a check: a node that isn't a split must be a panel.
  const auto& p = *node.if_panel();
  // A lone tab is written without a tab group, as a bare component when its title is the one the
  // reader would derive, otherwise inside a card that carries the title. A data view with no spec
  // name is bare when titled "Data View" and gets a card when titled "Orders".
  if (p.tabs.size() == 1) {
    const TabDef& t = p.tabs.front();
    std::string fallback = v1_to_legacy_type(t.type_id);
    const auto c = config.find(t.instance_id);
    // The spec name can be found in the config because `dataViewSpec` is one of the keys the
    // reader puts in the shared half.
    const json::Value* spec = c != config.end() ? c->second.get("dataViewSpec") : nullptr;
    const std::string* spec_name = string_of(spec ? spec->get("name") : nullptr);
    const std::string& def = spec_name ? *spec_name : fallback;
    if (t.title == def) return legacy_component(t);
    json::Object card;
    card.insert("type", json::Value("card"));
    card.insert("title", json::Value(t.title));
    card.insert("child", legacy_component(t));
    return json::Value(std::move(card));
  }
  // Reached with no tabs or with several. An empty list is still written as a group, which reads
  // back as an empty panel.
  json::Object o;
  o.insert("type", json::Value("tabs"));
  o.insert("orientation", json::Value("HORIZONTAL"));
  o.insert("tabs", named_children(p.tabs));
  return json::Value(std::move(o));
}

}  // namespace

// No cards are needed here, since the entry's "name" carries the title and the reader prefers it
// over a card's.
json::Value named_children(const std::vector<TabDef>& tabs) {
  json::Array out;
  out.reserve(tabs.size());
  for (const TabDef& t : tabs) {
    json::Object e;
    e.insert("name", json::Value(t.title));
    e.insert("child", legacy_component(t));
    out.push_back(json::Value(std::move(e)));
  }
  return json::Value(std::move(out));
}

// Covers splits, panels and tabs but not the document's own extra fields, which the caller adds.
std::size_t count_extra_fields(const Node& root) {
  std::size_t n = 0;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* cur = stack.back();
    stack.pop_back();
    if (const auto* s = cur->if_split()) {
      n += s->extra.size();
      if (s->b) stack.push_back(s->b.get());
      if (s->a) stack.push_back(s->a.get());
    } else if (const auto* p = cur->if_panel()) {
      n += p->extra.size();
      for (const TabDef& t : p->tabs) n += t.extra.size();
    }
  }
  return n;
}

json::Value to_legacy(const DefinitionDoc& doc, std::string_view name) {
  json::Object o;
  o.insert("name", json::Value(name));
  // Counted only for the warning; the legacy shape has no place for these fields and the
  // conversion goes on without them.
  const std::size_t extras = doc.extra.size() + (doc.root ? count_extra_fields(*doc.root) : 0);
  if (extras != 0)
    base::log::warn(kLegacyLog,
                    "legacy layout '{}': {} extra field(s) of the v1 document have no home in the Java shape -- dropped "
                    "at the wire",
                    base::log_safe(name), extras);
  // "child" and "componentProperties" are left out when there is nothing to put in them, and the
  // reader accepts both omissions. The properties come from the document's config alone, so
  // personal halves split off by the reader aren't written back here.
  if (doc.root) o.insert("child", node_to_legacy(*doc.root, doc.config));
  if (!doc.config.empty()) {
    json::Object props;
    for (const auto& [id, value] : doc.config) props.insert(id, value);
    o.insert("componentProperties", json::Value(std::move(props)));
  }
  return json::Value(std::move(o));
}

}  // namespace tavrin_dashboard::legacy_layout

// The definition document: reading (format probe, then the tagged tree),
// writing (pretty layout, known keys first), tree queries and fractions.
//
// Sections:
//   equality and construction
//   lenient_f32
//   reading nodes and tabs (from held values)
//   reading the document
//   writing
//   queries and fractions
#include "dashboard-persist/doc.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/panic.hpp"
#include "json/document.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace dashboard_persist {

// ---- equality and construction ---------------------------------------------

Node::Split::Split() = default;
// Takes both subtrees by value and moves each into its own heap node, so a split built this way
// has both children; extra starts empty.
Node::Split::Split(Axis ax, float f, Node x, Node y)
    : axis(ax), fraction(f), a(std::make_unique<Node>(std::move(x))), b(std::make_unique<Node>(std::move(y))) {}
// Deep copy: each child is cloned recursively, so the two trees share no nodes. A child may be
// null, as in a default-constructed split, and then stays null in the copy.
Node::Split::Split(const Split& o)
    : axis(o.axis),
      fraction(o.fraction),
      a(o.a ? std::make_unique<Node>(*o.a) : nullptr),
      b(o.b ? std::make_unique<Node>(*o.b) : nullptr),
      extra(o.extra) {}
Node::Split::Split(Split&&) noexcept = default;
Node::Split& Node::Split::operator=(const Split& o) {
  // The full copy is built before the old children are released. Assigning a split from one of its
  // own descendants therefore works, and an exception while copying leaves this split unchanged.
  if (this != &o) *this = Split(o);
  return *this;
}
Node::Split& Node::Split::operator=(Split&&) noexcept = default;
// Defined here rather than in the class because destroying the unique_ptr children needs the
// complete Node type, which is not yet available inside Node's own definition.
Node::Split::~Split() = default;

bool operator==(const Node::Split& x, const Node::Split& y) {
  auto same_child = [](const std::unique_ptr<Node>& p, const std::unique_ptr<Node>& q) {
    // Compares children by content, not by address: two null children are equal, and a null child
    // never equals a present one.
    if (!p || !q) return !p && !q;
    return *p == *q;
  };
  return x.axis == y.axis && x.fraction == y.fraction && same_child(x.a, y.a) && same_child(x.b, y.b) &&
         x.extra == y.extra;
}

Node Node::split(Axis axis, float fraction, Node a, Node b) {
  return Node{Split(axis, fraction, std::move(a), std::move(b))};
}

Node Node::panel(std::vector<TabDef> tabs) { return Node{Panel{std::move(tabs), {}}}; }

bool operator==(const DashboardViewState& x, const DashboardViewState& y) {
  // The sizes are compared before the walk below, which advances both iterators together but tests
  // only j against its end.
  if (x.fractions != y.fractions || x.selected != y.selected || x.component.size() != y.component.size()) return false;
  auto i = x.component.begin();
  for (auto j = y.component.begin(); j != y.component.end(); ++i, ++j) {
    if (i->first != j->first) return false;
    const std::string empty;
    // An unset component value counts as equal to a set but empty one, so such a difference alone
    // does not make two states unequal.
    if ((i->second ? *i->second : empty) != (j->second ? *j->second : empty)) return false;
  }
  return true;
}

std::string DocError::debug() const {
  if (kind == Kind::FutureFormat) return base::debug_tuple("FutureFormat", {std::to_string(format)});
  return base::debug_tuple("Malformed", {base::debug_quote(message)});
}

// ---- lenient_f32 -------------------------------------------------------------

namespace {

// Shared by the readers in parse and by the decoders of held values, so wrong-type messages use
// one wording wherever they arise.
constexpr json::NumberWording kWording = json::NumberWording::Detailed;

json::Error not_a_number(std::string_view text) { return json::Error{fmt::format("not a number: {}", text)}; }

// The nearest float to a decimal text, or nothing when the text is not a
// decimal number or names a value a float cannot hold finitely.
std::optional<float> float_of_decimal(std::string_view text) {
  // from_chars does not accept a leading plus, so one is dropped first: "+0.5" reads as 0.5, and
  // "+" alone becomes empty and is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // from_chars also takes "inf" and "nan"; a stored fraction never is one.
  const char c = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
  // Looks at the first character after an optional minus. "-inf" is refused at its "i" and a lone
  // "-" at the minus itself, while ".5" passes on to from_chars.
  if (!(c >= '0' && c <= '9') && c != '.') return std::nullopt;
  float f = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto res = std::from_chars(first, last, f);
  // The whole text must be consumed, so "0.5x" and "0.5 " are refused rather than read as 0.5.
  if (res.ptr != last) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range) {
    // Below the float range the value rounds towards zero; above it there
    // is no finite float to give.
    double d = 0;
    auto wide = std::from_chars(first, last, d);
    if (wide.ptr != last || (wide.ec != std::errc{} && wide.ec != std::errc::result_out_of_range)) return std::nullopt;
    if (!std::isfinite(d) || std::fabs(d) >= 1.0) return std::nullopt;
    f = json::narrow_to_float(d);
  } else if (res.ec != std::errc{}) {
    return std::nullopt;
  }
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

}  // namespace

json::Failure lenient_f32(const json::Value& v, float& out) {
  if (const json::Number* n = v.if_number()) {
    auto f = float_of_decimal(n->text);
    if (!f) return not_a_number(n->text);
    out = *f;
    return {};
  }
  if (const std::string* s = v.if_string()) {
    auto f = float_of_decimal(*s);
    if (!f) return not_a_number(*s);
    out = *f;
    return {};
  }
  if (const json::Object* o = v.if_object()) {
    // The empty map needs its own answer because the next message names the first member, which an
    // empty object does not have.
    if (o->empty()) return json::Error{"an empty map is not a number"};
    return json::Error{fmt::format("a map is not a number: {}", o->members().front().key)};
  }
  return json::invalid_type(json::describe_found(v, kWording), "a float, or an arbitrary-precision number");
}

json::Failure lenient_f32(json::Reader& r, float& out) {
  json::Value held;
  // The value is taken in whole before it is judged, so the reader has already passed it when the
  // decoding below refuses it.
  if (auto f = r.read_value(held)) return f;
  return lenient_f32(held, out);
}

// ---- reading nodes and tabs ----------------------------------------------------
// A node is taken in whole first (its tag may come after its other members),
// as a buffered copy that keeps a repeated key twice, so a known key given
// twice is still refused. The reader's nesting limit bounded that copy, which
// bounds the recursion below.

namespace {

json::Error unknown_variant(std::string_view got, std::string_view one, std::string_view other) {
  return json::Error{fmt::format("unknown variant `{}`, expected `{}` or `{}`", got, one, other)};
}

// Unknown keys are not checked for repeats: insert_or_assign lets the last value win, unlike known
// keys, which are refused when given twice. into_document turns the buffered value into the
// document form that Extra holds.
void keep_extra(Extra& extra, std::string key, json::Value v) {
  extra.insert_or_assign(std::move(key), json::into_document(std::move(v)));
}

json::Failure read_text(json::Value&& v, std::string& out) {
  if (std::string* s = v.if_string()) {
    out = std::move(*s);
    return {};
  }
  return json::invalid_type(json::describe_found(v, kWording), "a string");
}

json::Failure tab_from_value(json::Value&& v, TabDef& out) {
  json::Object* o = v.if_object();
  if (!o) return json::invalid_type(json::describe_found(v, kWording), "struct TabDef");
  bool seen[3] = {false, false, false};
  static constexpr std::string_view kKeys[3] = {"title", "type_id", "instance_id"};
  // The same index i is used for kKeys, seen and slots, so the three arrays must keep the same
  // order. A new required field needs an entry in each, and the three bounds of 3 raised.
  std::string* slots[3] = {&out.title, &out.type_id, &out.instance_id};
  for (json::Member& m : o->take_members()) {
    int i = 0;
    while (i < 3 && m.key != kKeys[i]) ++i;
    if (i == 3) {
      keep_extra(out.extra, std::move(m.key), std::move(m.value));
      continue;
    }
    // Checked before the value is read, so a repeated key is reported as such even if its second
    // value also has the wrong type.
    if (seen[i]) return json::duplicate_field(m.key);
    seen[i] = true;
    if (auto f = read_text(std::move(m.value), *slots[i])) return f;
  }
  // Missing fields are reported in kKeys order, not text order: a tab holding only "type_id" fails
  // on "title".
  for (int i = 0; i < 3; ++i) {
    if (!seen[i]) return json::missing_field(kKeys[i]);
  }
  return {};
}

// Declared ahead because the decoding is mutually recursive: a node hands its members to
// split_from_members, which calls back here for "a" and "b".
json::Failure node_from_value(json::Value&& v, Node& out);

// Receives the members with "kind" already taken out, so that key cannot end up in extra. Members
// are judged in their given order, and only then are missing ones looked for, first axis, then a,
// then b.
json::Failure split_from_members(std::vector<json::Member>&& members, Node::Split& out) {
  bool seen_axis = false, seen_fraction = false;
  for (json::Member& m : members) {
    if (m.key == "axis") {
      if (seen_axis) return json::duplicate_field(m.key);
      seen_axis = true;
      const std::string* s = m.value.if_string();
      if (!s) return json::invalid_type(json::describe_found(m.value, kWording), "variant identifier");
      if (*s == "h") {
        out.axis = Axis::H;
      } else if (*s == "v") {
        out.axis = Axis::V;
      } else {
        return unknown_variant(*s, "h", "v");
      }
    } else if (m.key == "fraction") {
      if (seen_fraction) return json::duplicate_field(m.key);
      seen_fraction = true;
      if (auto f = lenient_f32(m.value, out.fraction)) return f;
    } else if (m.key == "a" || m.key == "b") {
      std::unique_ptr<Node>& child = m.key == "a" ? out.a : out.b;
      // The child pointer doubles as the seen flag. It is set before the child is decoded, so a
      // second "a" or "b" is caught here without a separate bool.
      if (child) return json::duplicate_field(m.key);
      child = std::make_unique<Node>();
      if (auto f = node_from_value(std::move(m.value), *child)) return f;
    } else {
      keep_extra(out.extra, std::move(m.key), std::move(m.value));
    }
  }
  if (!seen_axis) return json::missing_field("axis");
  if (!out.a) return json::missing_field("a");
  if (!out.b) return json::missing_field("b");
  // An absent fraction means the middle. This matches write_node, which leaves the key out when
  // the value is not finite.
  if (!seen_fraction) out.fraction = 0.5f;
  return {};
}

json::Failure panel_from_members(std::vector<json::Member>&& members, Node::Panel& out) {
  bool seen_tabs = false;
  for (json::Member& m : members) {
    if (m.key != "tabs") {
      keep_extra(out.extra, std::move(m.key), std::move(m.value));
      continue;
    }
    if (seen_tabs) return json::duplicate_field(m.key);
    seen_tabs = true;
    json::Array* items = m.value.if_array();
    if (!items) return json::invalid_type(json::describe_found(m.value, kWording), "a sequence");
    out.tabs.reserve(items->size());
    for (json::Value& item : *items) {
      // The tab is added first and decoded in place. If decoding fails, the half-filled tab goes
      // away with the local panel in node_from_value.
      out.tabs.emplace_back();
      if (auto f = tab_from_value(std::move(item), out.tabs.back())) return f;
    }
  }
  if (!seen_tabs) return json::missing_field("tabs");
  return {};
}

// Splits the members into the "kind" tag and the rest, then picks the decoder by tag. The result
// is built in a local and moved into out only on success, so a failed read leaves out.content as
// it was.
json::Failure node_from_value(json::Value&& v, Node& out) {
  json::Object* o = v.if_object();
  if (!o) return json::invalid_type(json::describe_found(v, kWording), "internally tagged enum Node");
  std::vector<json::Member> members = o->take_members();
  std::optional<std::string> tag;
  std::vector<json::Member> rest;
  rest.reserve(members.size());
  for (json::Member& m : members) {
    if (m.key != "kind") {
      rest.push_back(std::move(m));
      continue;
    }
    // The buffered copy keeps repeated keys, so a second "kind" reaches this test instead of
    // silently replacing the first.
    if (tag) return json::duplicate_field("kind");
    const std::string* s = m.value.if_string();
    if (!s) return json::invalid_type(json::describe_found(m.value, kWording), "variant identifier");
    tag = *s;
  }
  if (!tag) return json::missing_field("kind");
  if (*tag == "split") {
    Node::Split split;
    if (auto f = split_from_members(std::move(rest), split)) return f;
    out.content = std::move(split);
    return {};
  }
  if (*tag == "panel") {
    Node::Panel panel;
    if (auto f = panel_from_members(std::move(rest), panel)) return f;
    out.content = std::move(panel);
    return {};
  }
  return unknown_variant(*tag, "split", "panel");
}

}  // namespace

// ---- reading the document ----------------------------------------------------------

json::Failure read_definition(json::Reader& r, DefinitionDoc& out) {
  // These flags make a repeated "format", "root" or "config" an error. A repeated unknown key, or
  // a repeated name inside "config", instead keeps its last value.
  bool seen_format = false, seen_root = false, seen_config = false;
  auto failed = json::read_members(r, "struct DefinitionDoc", [&](std::string key) -> json::Failure {
    if (key == "format") {
      if (seen_format) return json::duplicate_field(key);
      seen_format = true;
      return r.read_u32(out.format);
    }
    if (key == "root") {
      if (seen_root) return json::duplicate_field(key);
      seen_root = true;
      bool was_null = false;
      // Null is tested for first because it stands for an empty dashboard and is not a node;
      // node_from_value would refuse it as the wrong type.
      if (auto f = r.read_null(was_null)) return f;
      if (was_null) {
        out.root.reset();
        return {};
      }
      json::Value held;
      // Read buffered, unlike the config and unknown values below, so that repeated keys inside
      // the tree survive for the duplicate checks of the node decoders.
      if (auto f = r.read_buffered(held)) return f;
      Node node;
      if (auto f = node_from_value(std::move(held), node)) return f;
      out.root = std::move(node);
      return {};
    }
    if (key == "config") {
      if (seen_config) return json::duplicate_field(key);
      seen_config = true;
      return json::read_members(r, "a map", [&](std::string name) -> json::Failure {
        json::Value v;
        if (auto f = r.read_value(v)) return f;
        out.config.insert_or_assign(std::move(name), std::move(v));
        return {};
      });
    }
    json::Value v;
    if (auto f = r.read_value(v)) return f;
    out.extra.insert_or_assign(std::move(key), std::move(v));
    return {};
  });
  if (failed) return failed;
  // Only "format" is required. Read into a fresh document, {"format":1} gives an empty dashboard
  // with no config.
  if (!seen_format) return r.fix(json::missing_field("format"));
  return {};
}

namespace {

// Only "format" is read; everything else is checked for syntax and skipped,
// so a newer document is recognised whatever its other members hold.
json::Failure probe_format(json::Reader& r, std::uint32_t& format) {
  bool seen = false;
  // A text without "format" leaves 0 here, which passes the version test in parse; read_definition
  // then reports the missing field.
  format = 0;
  auto failed = json::read_members(r, "struct FormatProbe", [&](std::string key) -> json::Failure {
    if (key != "format") return r.skip_value();
    if (seen) return json::duplicate_field(key);
    seen = true;
    return r.read_u32(format);
  });
  if (failed) return failed;
  // Text after the object is refused in the probe already, so such input is malformed whatever
  // format it names.
  return r.finish();
}

}  // namespace

std::expected<DefinitionDoc, DocError> DefinitionDoc::parse(std::string_view text) {
  std::uint32_t format = 0;
  {
    json::Reader probe(text, kWording);
    if (auto f = probe_format(probe, format)) return std::unexpected(DocError::malformed(f->display()));
  }
  // Must come before the full read: a format 2 document with a node kind unknown here gives
  // FutureFormat(2), while the same tree under format 1 is malformed.
  if (format > CURRENT_FORMAT) return std::unexpected(DocError::future_format(format));
  // A second reader starts again at the beginning of the text, as the probe has consumed its own.
  json::Reader r(text, kWording);
  DefinitionDoc doc;
  if (auto f = read_definition(r, doc)) return std::unexpected(DocError::malformed(r.fix(std::move(*f)).display()));
  if (auto f = r.finish()) return std::unexpected(DocError::malformed(f->display()));
  return doc;
}

namespace {

// "format" as `read_u32` reads it from text: digits only, within u32.
bool format_of(const json::Value& v, std::uint32_t& out) {
  const json::Number* n = v.if_number();
  if (n == nullptr || n->text.empty()) return false;
  const char* first = n->text.data();
  const char* last = first + n->text.size();
  if (*first < '0' || *first > '9') return false;
  const auto res = std::from_chars(first, last, out);
  // Both tests are needed: "1.0" stops at the point and leaves text over, and 4294967296 is
  // consumed whole but is out of range for 32 bits.
  return res.ec == std::errc{} && res.ptr == last;
}

// The document road of `read_definition`: true when every member decodes as
// the text road would decode it; false for anything else (the caller then
// takes the text road, which gives the answer and its message).
bool definition_from_value(const json::Value& value, DefinitionDoc& out) {
  const json::Object* o = value.if_object();
  if (o == nullptr) return false;
  bool seen_format = false;
  for (const json::Member& m : *o) {
    if (m.key == "format") {
      if (!format_of(m.value, out.format)) return false;
      seen_format = true;
    } else if (m.key == "root") {
      if (m.value.is_null()) {
        out.root.reset();
        continue;
      }
      Node node;
      // The decoder takes its input apart, so it gets a copy and the caller's value stays intact.
      // A failure is dropped here because the text road produces the message.
      if (node_from_value(json::Value(m.value), node)) return false;
      out.root = std::move(node);
    } else if (m.key == "config") {
      const json::Object* config = m.value.if_object();
      if (config == nullptr) return false;
      for (const json::Member& c : *config) out.config.insert_or_assign(c.key, c.value);
    } else {
      out.extra.insert_or_assign(m.key, m.value);
    }
  }
  // A newer format also answers false, so that parse is the one place that turns it into the
  // future-format error.
  return seen_format && out.format <= CURRENT_FORMAT;
}

}  // namespace

std::expected<DefinitionDoc, DocError> DefinitionDoc::from_value(const json::Value& value) {
  // An object holds each name once, so the text road's repeated-name
  // errors cannot arise here.
  DefinitionDoc doc;
  if (definition_from_value(value, doc)) return doc;
  // Starts over with a new document, so whatever the failed attempt had already put into doc is
  // discarded.
  return parse(json::to_text(value));
}

// ---- writing -------------------------------------------------------------------------

namespace {

// Writes the entries in the map's key order, which keeps the output stable between saves. It
// serves for "config" too, which has the same map type.
void write_extra(json::Writer& w, const Extra& extra) {
  for (const auto& [key, value] : extra) {
    w.key(key);
    w.value(value);
  }
}

// Writes "kind" first and the kept unknown keys last, recursing once per level of the tree. The
// key names must match those the node decoders look for, or a saved layout would not read back.
void write_node(json::Writer& w, const Node& node) {
  w.begin_object();
  w.key("kind");
  if (const Node::Split* s = node.if_split()) {
    w.string("split");
    w.key("axis");
    w.string(s->axis == Axis::H ? "h" : "v");
    // A fraction that is not finite has no JSON number; left out, it reads
    // back as the middle instead of failing the whole document.
    if (std::isfinite(s->fraction)) {
      w.key("fraction");
      w.f32(s->fraction);
    }
    // Both children are dereferenced right below, and the reader demands both. A
    // default-constructed split has neither, so it must be filled before it is written.
    TAVRIN_ASSERT(s->a && s->b, "a DefinitionDoc always serializes: plain data, no non-string keys");
    w.key("a");
    write_node(w, *s->a);
    w.key("b");
    write_node(w, *s->b);
    write_extra(w, s->extra);
  } else {
    // Content is either a split or a panel, so the pointer is not null in this branch.
    const Node::Panel& p = *node.if_panel();
    w.string("panel");
    w.key("tabs");
    w.begin_array();
    for (const TabDef& t : p.tabs) {
      w.begin_object();
      w.key("title");
      w.string(t.title);
      w.key("type_id");
      w.string(t.type_id);
      w.key("instance_id");
      w.string(t.instance_id);
      write_extra(w, t.extra);
      w.end_object();
    }
    w.end_array();
    write_extra(w, p.extra);
  }
  w.end_object();
}

}  // namespace

void write_definition(json::Writer& w, const DefinitionDoc& doc) {
  w.begin_object();
  w.key("format");
  // Writes the document's own format, not CURRENT_FORMAT: one read as format 0 is saved as 0
  // again.
  w.u64(doc.format);
  w.key("root");
  // The root is written even when there is none, as null, whereas an empty config is left out
  // altogether. Both read back to the same state.
  if (doc.root) {
    write_node(w, *doc.root);
  } else {
    w.null();
  }
  if (!doc.config.empty()) {
    w.key("config");
    w.begin_object();
    write_extra(w, doc.config);
    w.end_object();
  }
  write_extra(w, doc.extra);
  w.end_object();
}

std::string DefinitionDoc::to_json() const {
  std::string out;
  out.reserve(256);
  json::Writer w(out, json::Layout::Pretty);
  write_definition(w, *this);
  return out;
}

// ---- queries and fractions ---------------------------------------------------------

namespace {

// Visits a before b, so tabs come out in tree order. The pointers refer into the tree itself and
// are good only while the document lives and its layout is not changed.
void collect_tabs(const Node& node, std::vector<const TabDef*>& out) {
  if (const Node::Split* s = node.if_split()) {
    if (s->a) collect_tabs(*s->a, out);
    if (s->b) collect_tabs(*s->b, out);
    return;
  }
  for (const TabDef& t : node.if_panel()->tabs) out.push_back(&t);
}

// One path buffer is shared by the whole walk and copied at each panel. For a split whose a is a
// split of two panels and whose b is a panel, the result is "aa", "ab", "b".
void collect_paths(const Node& node, std::string& path, std::vector<std::string>& out) {
  const Node::Split* s = node.if_split();
  if (!s) {
    out.push_back(path);
    return;
  }
  path.push_back('a');
  if (s->a) collect_paths(*s->a, path, out);
  // The recursive call returns path at the length it was given, so the last character is still
  // this level's step and can be overwritten in place.
  path.back() = 'b';
  if (s->b) collect_paths(*s->b, path, out);
  path.pop_back();
}

// The split a pane path addresses, or nullptr (a path that steps out of a
// panel, holds another character, or ends on a panel addresses no split).
Node::Split* split_at(std::optional<Node>& root, std::string_view path) {
  // The empty path addresses the root itself. With a root split whose a is a split of two panels,
  // "" gives the root, "a" the inner split, and "aa" nullptr because it ends on a panel.
  if (!root) return nullptr;
  Node* at = &*root;
  for (const char c : path) {
    Node::Split* s = at->if_split();
    if (!s) return nullptr;
    if (c == 'a') {
      at = s->a.get();
    } else if (c == 'b') {
      at = s->b.get();
    } else {
      return nullptr;
    }
    if (!at) return nullptr;
  }
  return at->if_split();
}

}  // namespace

std::vector<std::string> Node::panel_paths() const {
  std::vector<std::string> out;
  std::string path;
  collect_paths(*this, path, out);
  return out;
}

std::vector<const TabDef*> DefinitionDoc::tabs() const {
  std::vector<const TabDef*> out;
  if (root) collect_tabs(*root, out);
  return out;
}

const json::Value* DefinitionDoc::config_of(const TabDef& tab) const {
  // Config is matched by instance_id alone, so tabs with the same id share one entry. The returned
  // pointer refers into this document's map.
  auto it = config.find(tab.instance_id);
  return it == config.end() ? nullptr : &it->second;
}

DefinitionDoc DefinitionDoc::with_fractions(const std::map<std::string, float>& fractions) const {
  DefinitionDoc copy = *this;
  for (const auto& [path, value] : fractions) {
    if (!std::isfinite(value)) continue;
    // Setting a fraction never changes the shape of the tree, so each path still addresses the
    // same split whatever was applied before it.
    if (Node::Split* s = split_at(copy.root, path)) s->fraction = value;
  }
  return copy;
}

bool DefinitionDoc::absorb_fractions(std::map<std::string, float>& fractions) {
  bool applied = false;
  for (auto it = fractions.begin(); it != fractions.end();) {
    // The finite test comes first, so a NaN or infinite entry is treated like a path that matches
    // nothing: it stays in the map and the split keeps its fraction.
    Node::Split* s = std::isfinite(it->second) ? split_at(root, it->first) : nullptr;
    if (!s) {
      ++it;
      continue;
    }
    s->fraction = it->second;
    applied = true;
    // erase returns the following entry, which keeps the loop valid. With a root split of two
    // panels, {"": 0.3, "ab": 0.7} sets the root to 0.3 and leaves only "ab" in the map.
    it = fractions.erase(it);
  }
  return applied;
}

std::pair<DefinitionDoc, DashboardViewState> DefinitionDoc::fold_view_state(const DefinitionDoc& doc,
                                                                            const DashboardViewState& state) {
  // Built field by field so that fractions stays empty. A field added to the view state must be
  // copied here too, or folding would drop it.
  DashboardViewState rest;
  rest.selected = state.selected;
  rest.component = state.component;
  return {doc.with_fractions(state.fractions), std::move(rest)};
}

}  // namespace dashboard_persist

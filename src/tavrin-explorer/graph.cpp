// Index: tool catalogue; reference scanners; node ids, titles and folders;
// the derivation's four passes.
#include "tavrin-explorer/graph.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/utf8.hpp"
#include "base/white_space.hpp"
#include "json/reader.hpp"
#include "tavrin/assets.hpp"
#include "text-engine/unicode.hpp"

namespace tavrin_explorer {

namespace {

// The pointer borrows from `v` and lives no longer than it. Null covers both an absent member and
// one that is not a text, so callers cannot tell the two apart.
const std::string* string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  return m ? m->if_string() : nullptr;
}

// For members where absent, wrongly typed and empty mean the same; use `string_member` where the
// difference counts.
std::string string_or_empty(const json::Value& v, std::string_view key) {
  const std::string* s = string_member(v, key);
  return s ? *s : std::string();
}

// Accepts null and non-array values as an empty list. Elements that are not texts are dropped
// silently, so the result may be shorter than the array and its indexes need not match;
// `texts_problem` is what reports such elements.
std::vector<std::string> string_elements(const json::Value* v) {
  std::vector<std::string> out;
  if (const json::Array* a = v ? v->if_array() : nullptr) {
    for (const json::Value& e : *a) {
      if (const std::string* s = e.if_string()) out.push_back(*s);
    }
  }
  return out;
}

bool is_blank(std::string_view s) { return base::trim_white_space(s).empty(); }

}  // namespace

// ---- tool catalogue ------------------------------------------------------------

std::optional<ToolProperty> parse_tool_property(const json::Value& v, int depth) {
  // The name is the one required member: without a text there, the property is refused and the
  // caller drops it. Each other member falls back to a default.
  const std::string* name = v.is_object() ? string_member(v, "name") : nullptr;
  if (!name) return std::nullopt;
  ToolProperty p;
  p.name = *name;
  const std::string* type = string_member(v, "type");
  if (type && *type == "array") {
    const json::Value* items = v.get("items");
    const std::string* item_type = items && items->is_object() ? string_member(*items, "type") : nullptr;
    // An array shows its element type: items of type "string" give "string[]". Without a usable
    // item type the text stays plain "array".
    p.type_text = item_type && !item_type->empty() ? *item_type + "[]" : std::string("array");
  } else if (type) {
    p.type_text = *type;
  }
  if (const std::string* format = string_member(v, "format"); format && !format->empty()) {
    // Appended after the type, so "string" with format "date" reads "string (date)".
    p.type_text += fmt::format(" ({})", *format);
  }
  p.description = string_or_empty(v, "description");
  p.enum_values = string_elements(v.get("enum"));
  // A "required" that is not a boolean is ignored and leaves the field's default.
  if (const json::Value* r = v.get("required"); r && r->is_bool()) p.required = r->as_bool();
  // The depth cap bounds the recursion on nested input. A property at the cap is still kept, only
  // without its children.
  if (const json::Value* props = v.get("properties"); props && props->is_array() && depth < kMaxDepth) {
    for (const json::Value& e : props->as_array()) {
      if (auto nested = parse_tool_property(e, depth + 1)) p.properties.push_back(std::move(*nested));
    }
  }
  return p;
}

// Fails only when the body as a whole cannot be used: not JSON, or no "tools" array. A bad row
// costs that row and adds a warning, so one faulty entry does not hide the rest of the catalogue.
std::expected<ToolCatalogue, std::string> parse_tool_catalogue(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return std::unexpected(std::string("mcp catalogue body is not JSON"));
  // `tools` and the names read below point into `parsed`, which must outlive the loop; whatever
  // goes into a row is copied.
  const json::Value* tools = parsed->is_object() ? parsed->get("tools") : nullptr;
  if (!tools || !tools->is_array()) return std::unexpected(std::string("mcp catalogue body has no tools array"));
  ToolCatalogue out;
  for (const json::Value& e : tools->as_array()) {
    const std::string* name = e.is_object() ? string_member(e, "name") : nullptr;
    if (!name || name->empty()) {
      out.warnings.push_back(fmt::format("catalogue row without a name: {}", tavrin::asset::shape_of(e)));
      continue;
    }
    ToolRow row;
    row.group = string_or_empty(e, "group");
    row.name = *name;
    row.description = string_or_empty(e, "description");
    row.requiredGrantTypes = string_elements(e.get("requiredGrantTypes"));
    // Sorted so that two replies listing the same grants in another order give equal rows in
    // `catalogues_equal`. Duplicates are kept.
    std::stable_sort(row.requiredGrantTypes.begin(), row.requiredGrantTypes.end());
    if (const json::Value* props = e.get("properties"); props && props->is_array()) {
      for (const json::Value& p : props->as_array()) {
        // A property without a name is left out with no warning, unlike a row without one.
        if (auto prop = parse_tool_property(p)) row.properties.push_back(std::move(*prop));
      }
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Builds the display form of one row. The facts come in a fixed order, "Group" first, and
// "Requires" appears only when the row names at least one grant type.
ToolDetails tool_details(const ToolRow& row) {
  ToolDetails d;
  d.description = row.description;
  d.facts.emplace_back("Group", row.group.empty() ? std::string("tool") : row.group);
  if (!row.requiredGrantTypes.empty()) {
    std::string joined;
    for (const std::string& g : row.requiredGrantTypes) {
      if (!joined.empty()) joined += ", ";
      joined += g;
    }
    d.facts.emplace_back("Requires", std::move(joined));
  }
  d.parameters = row.properties;
  return d;
}

// Order counts: the same tools listed in a different sequence compare unequal.
bool catalogues_equal(const std::vector<ToolRow>& a, const std::vector<ToolRow>& b) { return a == b; }

// ---- reference scanners --------------------------------------------------------

namespace {

// Plain ASCII ranges, independent of the locale. Bytes of multi-byte UTF-8 characters fall outside
// them, so a path ends at the first such byte.
bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool path_char(char c) { return ascii_alnum(c) || c == '/' || c == '-' || c == '_'; }

// The caller must ensure that nine bytes are readable from `at`, since the indexing is unchecked.
// `loadskill_before` does so by starting no later than `n - 9`.
bool loadskill_at(std::string_view text, std::size_t at) {
  static constexpr std::string_view kWord = "loadskill";
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kWord[i]) return false;
  }
  return true;
}

// Whether a "loadskill" (ASCII case ignored) lies wholly before `n` and
// starts no more than 200 bytes before it. Searched in the text itself, so
// offsets never drift after characters whose case forms differ in length.
bool loadskill_before(std::string_view text, std::size_t n) {
  // A word of nine bytes cannot fit before a smaller offset, and the subtraction in the loop below
  // would wrap around.
  if (n < 9) return false;
  const std::size_t lowest = n >= 200 ? n - 200 : 0;
  // Walks backwards from `n - 9` to `lowest`, both included. The test compares before it
  // decrements, which keeps the unsigned index from being used after passing zero: with n = 250,
  // `s` starts at 242, the first offset tried is 241 and the last is 50.
  for (std::size_t s = n - 9 + 1; s-- > lowest;) {
    if (loadskill_at(text, s)) return true;
  }
  return false;
}

}  // namespace

// Returns the distinct asset paths that follow a "loadskill", in order of first appearance. In
// "loadSkill system/data/clean/ first" the prefix is found at offset 10, the path runs up to the
// space, and the trailing slash is cut, giving "system/data/clean". Prefixes match with their
// case, the word itself without.
std::vector<std::string> scan_text_references(std::string_view text) {
  static constexpr std::string_view kPrefixes[] = {"system/", "Library/", "Users/"};
  std::vector<std::string> out;
  std::size_t n = 0;
  while (n < text.size()) {
    std::size_t at = std::string_view::npos;
    std::size_t prefix_len = 0;
    for (std::string_view p : kPrefixes) {
      const std::size_t f = text.find(p, n);
      // Picks the earliest match of the three prefixes. `npos` is the largest value, so a prefix
      // that is not found never wins.
      if (f < at) {
        at = f;
        prefix_len = p.size();
      }
    }
    if (at == std::string_view::npos) break;
    n = at;
    const std::size_t b = n + prefix_len;
    // A bare prefix, at the end of the text or followed by something like "/" or a space, names no
    // asset. The search goes on one byte further.
    if (b >= text.size() || !ascii_alnum(text[b])) {
      ++n;
      continue;
    }
    std::size_t d = n;
    while (d < text.size() && path_char(text[d])) ++d;
    // Trailing slashes are cut so that "system/a" and "system/a/" count as one reference. The cut
    // cannot reach into the prefix, because a letter or digit was seen right after it.
    std::string_view candidate = text.substr(n, d - n);
    while (candidate.ends_with('/')) candidate.remove_suffix(1);
    if (loadskill_before(text, n) && std::find(out.begin(), out.end(), candidate) == out.end()) {
      out.emplace_back(candidate);
    }
    // Resumes behind the whole path, so a prefix inside it starts no second reference:
    // "Library/Users/x" is one candidate. The lower bound of `n + 1` keeps the loop advancing.
    n = std::max(d, n + 1);
  }
  return out;
}

namespace {

// A linear search that keeps first-seen order, which in turn fixes the order of the edges made
// from the list.
void add_unique(std::vector<std::string>& out, std::string_view name) {
  if (std::find(out.begin(), out.end(), name) == out.end()) out.emplace_back(name);
}

// Gathers the names a shape refers to, at this level, through its "items" chain and inside its
// "properties". Anything that is not an object ends the walk, including null.
void collect_shape(const json::Value* v, std::vector<std::string>& out, int depth) {
  // "items" is followed in a loop; only "properties" nests, and only to the cap.
  while (v && v->is_object()) {
    // "ref" holds the name itself and is taken as it stands. "$ref" counts only with the "asset:"
    // scheme, whose six characters are cut: "asset:Library/orders" adds "Library/orders". Other
    // "$ref" forms are passed over.
    if (const std::string* ref = string_member(*v, "ref")) add_unique(out, *ref);
    if (const std::string* ref = string_member(*v, "$ref"); ref && ref->starts_with("asset:")) {
      add_unique(out, std::string_view(*ref).substr(6));
    }
    // Here "properties" is an object keyed by member name, unlike the array of the tool catalogue.
    // Only the values are visited; the keys are not references.
    if (const json::Value* props = v->get("properties"); props && props->is_object() && depth < kMaxDepth) {
      for (const json::Member& m : props->as_object()) collect_shape(&m.value, out, depth + 1);
    }
    v = v->get("items");
  }
}

}  // namespace

// Appends to `out` without clearing it; names already present are not added again.
void collect_shape_refs(const json::Value& shape, std::vector<std::string>& out) { collect_shape(&shape, out, 0); }

// ---- node ids, titles and folders ---------------------------------------------

std::optional<std::string> node_id(std::string_view type, std::string_view name) {
  // Roles and skills use their bare name as id, which is why links, role chains and scanned
  // references can serve as edge targets unchanged. It also means a role and a skill of the same
  // name share one id, as do an agent and a specialist.
  if (type == "ROLE" || type == "SKILL") return std::string(name);
  if (type == "AGENT" || type == "SPECIALIST") return fmt::format("agent/SYSTEM/{}", name);
  if (type == "PROMPT") return fmt::format("prompt/{}", name);
  if (type == "TEMPLATE") return fmt::format("template/{}", name);
  if (type == "RECORD_SPEC") return fmt::format("recordspec/{}", name);
  if (type == "DATA_SCHEMA") return fmt::format("dataschema/{}", name);
  if (type == "SESSION_CONFIGURATION") return fmt::format("config/{}", name);
  // An unlisted type has no node. `derive_graph` skips its edges, but pass 2 dereferences the
  // result unchecked, so every type in `kTypeOrder` needs a branch here.
  return std::nullopt;
}

// The tool's path without its last segment: "files/text/read" goes to "System/Tools/files/text",
// and a name with no slash goes to the root folder of the tools.
std::string tool_folder(std::string_view tool_name) {
  const std::size_t slash = tool_name.rfind('/');
  if (slash == std::string_view::npos) return "System/Tools";
  return fmt::format("System/Tools/{}", tool_name.substr(0, slash));
}

namespace {

// Removes the prefix once, and returns `s` whole when it does not start with it.
std::string_view strip_prefix(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix) ? s.substr(prefix.size()) : s;
}

}  // namespace

std::string node_title(std::string_view type, std::string_view name) {
  if (type == "ROLE" || type == "SKILL") {
    // Knowledge titles keep their path, since the name has no other display form:
    // "system/data/clean-up" becomes "data / clean-up". Names under "system/role/" lose that part
    // and are otherwise untouched, so "system/role/writer" is "writer".
    const std::string_view rest = strip_prefix(name, "system/");
    if (rest.starts_with("role/")) return std::string(rest.substr(5));
    std::string out;
    for (char c : rest) {
      if (c == '/') {
        out += " / ";
      } else {
        out += c;
      }
    }
    return out;
  }
  // Other kinds are titled by their last segment, with dashes turned to spaces and each word
  // capitalised: "Library/ops/weekly-report" becomes "Weekly Report".
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string out;
  std::size_t start = 0;
  // `<=` admits one last round with an empty piece after a trailing dash. Empty pieces add
  // nothing, so "a--b-" gives "A B" without stray spaces.
  while (start <= last.size()) {
    std::size_t dash = last.find('-', start);
    if (dash == std::string_view::npos) dash = last.size();
    const std::string_view piece = last.substr(start, dash - start);
    if (!piece.empty()) {
      if (!out.empty()) out += ' ';
      // Through `unsigned char`, as a plain `char` may be negative for bytes from 0x80 up and
      // would pass the ASCII test.
      const unsigned char first = static_cast<unsigned char>(piece[0]);
      if (first < 0x80) {
        // ASCII maps to itself but for a-z; no case map needed.
        out += static_cast<char>(first >= 'a' && first <= 'z' ? first - ('a' - 'A') : first);
        out += piece.substr(1);
      } else {
        // The first character may span several bytes. `decode` moves `at` past it, so the case map
        // gets a whole character and the rest of the piece is copied unchanged.
        std::size_t at = 0;
        base::utf8::decode(piece, at);
        out += text_engine::to_upper(piece.substr(0, at));
        out += piece.substr(at);
      }
    }
    start = dash + 1;
  }
  return out;
}

// Builds root, label, then the inner folders of the name. The prompt "Library/ops/weekly" with
// label "Playbooks" lands in "Library/Playbooks/ops"; the skill "system/data/clean" with label
// "Skills" lands in "System/Skills/data".
std::string node_folder(std::string_view type, std::string_view name, std::string_view label) {
  const std::string_view first = name.substr(0, name.find('/'));
  // Any first segment other than "Library" or "Users" is filed under "System", including a name
  // with no slash at all.
  const std::string_view root = first == "Library" ? "Library" : first == "Users" ? "Users" : "System";
  std::string_view relative = name;
  if (type == "SKILL") {
    relative = strip_prefix(name, "system/");
  } else if (type == "ROLE") {
    // The longer prefix is tried first, so "system/role/writer" leaves "writer" and adds no "role"
    // folder. A role directly under "system/" loses just that part.
    relative = strip_prefix(strip_prefix(name, "system/role/"), "system/");
  }
  std::string_view remainder;
  // A name equal to its root has no inner folders, so the remainder stays empty.
  if (relative != root) {
    remainder = relative;
    // The slash is required so that only a whole segment is cut: "Systems/x" keeps its first
    // segment under the root "System".
    if (relative.size() > root.size() && relative.starts_with(root) && relative[root.size()] == '/') {
      remainder = relative.substr(root.size() + 1);
    }
  }
  std::string folder = fmt::format("{}/{}", root, label);
  // The last segment is the asset itself and is not a folder; a remainder without a slash adds
  // nothing.
  if (const std::size_t slash = remainder.rfind('/'); slash != std::string_view::npos) {
    folder += '/';
    folder += remainder.substr(0, slash);
  }
  return folder;
}

// ---- derivation ----------------------------------------------------------------

const json::Value* ListedAsset::current_payload() const {
  // The last entry of `versions` counts as the current one. A payload held for another version
  // yields null, so neither edges nor subtitles are derived from outdated content. Callers must
  // handle null.
  const std::uint32_t head = versions.empty() ? 0 : versions.back().version;
  return payload && payload->version == head ? payload->value : nullptr;
}

// Appends the edge unless the same from, to and kind are already there. `seen` maps a hash to an
// index in `edges`, so the two must be used together, and `edges` must not be reordered or
// shortened while `seen` is in use.
void add_edge(std::vector<AssetEdge>& edges, EdgeSet& seen, std::string_view from, std::string_view to,
              EdgeKindId kind) {
  // Hashing `to` onto the hash of `from` sees only the joined bytes, where "ab" + "c" equals "a" +
  // "bc". Mixing in the length of `from` tells such pairs apart.
  const std::uint64_t h = base::fnv1a64_word(base::fnv1a64(to, base::fnv1a64(from)) ^ (from.size() << 32), kind.value);
  const auto [first, last] = seen.equal_range(h);
  // Equal hashes do not prove equal edges, so each candidate is compared in full.
  for (auto it = first; it != last; ++it) {
    const AssetEdge& e = edges[it->second];
    if (e.kind == kind && e.from == from && e.to == to) return;
  }
  seen.emplace(h, static_cast<std::uint32_t>(edges.size()));
  edges.push_back(AssetEdge{std::string(from), std::string(to), kind});
}

namespace {

namespace kinds = explorer_core::kind;
namespace edges = explorer_core::edge;

// One step of pass 2: the asset type it picks up, the node kind it gives and the label used as
// folder name by `node_folder`. Two types may share a label, as the "Data" rows do.
struct TypeRow {
  std::string_view type;
  KindId kind;
  std::string_view label;
};
// Pass 2's fixed order: a SPECIALIST wins its shared id over an AGENT, a
// ROLE over a SKILL.
constexpr TypeRow kTypeOrder[] = {
    {"SPECIALIST", kinds::kSpecialist, "Specialists"},
    {"AGENT", kinds::kAgent, "Agents"},
    {"ROLE", kinds::kRole, "Roles"},
    {"SKILL", kinds::kSkill, "Skills"},
    {"PROMPT", kinds::kPrompt, "Playbooks"},
    {"SESSION_CONFIGURATION", kinds::kConfiguration, "Configurations"},
    {"TEMPLATE", kinds::kTemplate, "Templates"},
    {"RECORD_SPEC", kinds::kRecordSpec, "Data"},
    {"DATA_SCHEMA", kinds::kDataSchema, "Data"},
};

// Separates two cases: no current payload gives an empty subtitle, while a payload without a
// "delivery" text counts as "worker".
std::string delivery_subtitle(const json::Value* payload) {
  if (!payload) return {};
  const std::string* d = string_member(*payload, "delivery");
  return d ? *d : std::string("worker");
}

std::string subtitle_of(std::string_view type, const ListedAsset& a) {
  if (type == "AGENT" || type == "SPECIALIST") return delivery_subtitle(a.current_payload());
  if (type == "ROLE" || type == "SKILL") return a.description;
  if (type == "PROMPT") return "playbook";
  if (type == "RECORD_SPEC") return "collection";
  if (type == "SESSION_CONFIGURATION") return "configuration";
  if (type == "TEMPLATE") return "template";
  // Within `kTypeOrder` only DATA_SCHEMA gets this far; a new type in that table would also read
  // "schema" until it has its own line.
  return "schema";
}

// A trimmed decimal: an optional sign, then digits only, in range.
std::optional<std::int64_t> decimal_i64(std::string_view s) {
  s = base::trim_white_space(s);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Reached by a blank text and by a lone sign; neither is a number.
  if (s.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Checks before multiplying that the new value stays within 2^63, one above INT64_MAX, because
    // a negative number may reach that far. At 922337203685477580 a next digit 8 passes and 9 is
    // refused.
    if (magnitude > (static_cast<std::uint64_t>(INT64_MAX) + 1 - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // 2^63 itself is allowed only with a minus sign.
  if (!negative && magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  // INT64_MIN is returned directly, because its magnitude has no positive `int64_t` form that
  // could be negated.
  if (negative) return magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN
                                                                              : -static_cast<std::int64_t>(magnitude);
  return static_cast<std::int64_t>(magnitude);
}

bool holds(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The growing result of `derive_graph`. `taken` holds the ids in `nodes` and `seen` the hashes of
// `edges`, so additions must go through the methods to keep each pair in step. Nothing is ever
// replaced: the first node of an id and the first copy of an edge stay.
struct Derivation {
  std::vector<AssetNode> nodes;
  std::vector<AssetEdge> edges;
  std::unordered_set<std::string> taken;
  EdgeSet seen;

  void add_node(AssetNode n) {
    // The id is copied into `taken` before the node is moved away; a node whose id is taken is
    // dropped.
    if (taken.insert(n.id).second) nodes.push_back(std::move(n));
  }
  void tool_node(std::string id, std::string title, std::string subtitle, std::string folder) {
    // A tool already known keeps its first title, subtitle and folder. Catalogue entries are added
    // before grants, so a granted tool shows its catalogue group when it has one.
    if (taken.contains(id)) return;
    AssetNode n;
    n.id = std::move(id);
    n.title = std::move(title);
    n.summary = std::move(subtitle);
    n.folder = std::move(folder);
    n.kind = kinds::kTool;
    n.editable = false;
    add_node(std::move(n));
  }
  void edge(std::string_view from, std::string_view to, EdgeKindId kind) { add_edge(edges, seen, from, to, kind); }
};

// The shapes the derivation reads members as. Each check passes a member
// that is absent or null (the derivation's "none").
struct MemberCheck {
  std::string_view where;  // the member's path, for the text
  const json::Value* value;
};

// Reports what `string_elements` would pass over in silence. Stops at the first bad entry, counted
// from zero; an empty list is fine.
std::optional<std::string> texts_problem(MemberCheck m) {
  if (!m.value || m.value->is_null()) return std::nullopt;
  const json::Array* list = m.value->if_array();
  if (!list) return fmt::format("\"{}\" is {}, not a list of texts", m.where, tavrin::asset::shape_of(*m.value));
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (!(*list)[i].is_string()) {
      return fmt::format("\"{}\" entry {} is {}, not a text", m.where, i, tavrin::asset::shape_of((*list)[i]));
    }
  }
  return std::nullopt;
}

std::optional<std::string> text_problem(MemberCheck m) {
  if (!m.value || m.value->is_null() || m.value->is_string()) return std::nullopt;
  return fmt::format("\"{}\" is {}, not a text", m.where, tavrin::asset::shape_of(*m.value));
}

std::optional<std::string> object_problem(MemberCheck m) {
  if (!m.value || m.value->is_null() || m.value->is_object()) return std::nullopt;
  return fmt::format("\"{}\" is {}, not an object", m.where, tavrin::asset::shape_of(*m.value));
}

std::optional<std::string> integer_problem(MemberCheck m) {
  // The parsed number is discarded. Using the same `integer_of` as the derivation makes both
  // accept the same values.
  std::int64_t id = 0;
  if (!m.value || m.value->is_null() || tavrin::asset::integer_of(m.value, id)) return std::nullopt;
  return fmt::format("\"{}\" is {}, not an integer", m.where, tavrin::asset::shape_of(*m.value));
}

}  // namespace

// Mirrors pass 4 of `derive_graph` (and pass 1's "delivery", pass 2's
// "layer"): a member read there is checked here, in the same shape.
std::optional<std::string> payload_member_problem(std::string_view type, const json::Value& p) {
  if (!p.is_object()) return fmt::format("the payload is {}, not an object", tavrin::asset::shape_of(p));
  std::optional<std::string> problem;
  // Keeps the first problem found. The later checks still run, but cannot replace it, so the order
  // of the calls decides which message is returned.
  const auto first = [&problem](std::optional<std::string> found) {
    if (!problem) problem = std::move(found);
  };
  if (type == "ROLE" || type == "SKILL") {
    first(texts_problem({"links", p.get("links")}));
    first(text_problem({"text", p.get("text")}));
    if (type == "SKILL") first(text_problem({"layer", p.get("layer")}));
  } else if (type == "AGENT" || type == "SPECIALIST") {
    const json::Value* instructions = p.get("instructions");
    first(object_problem({"instructions", instructions}));
    // The inner members are looked up only in a real object; for any other value the line above
    // has already recorded the problem.
    if (instructions && instructions->is_object()) {
      first(texts_problem({"instructions.roleChain", instructions->get("roleChain")}));
      first(integer_problem({"instructions.promptVersionId", instructions->get("promptVersionId")}));
    }
    first(texts_problem({"tools", p.get("tools")}));
    first(text_problem({"configuration", p.get("configuration")}));
    first(text_problem({"delivery", p.get("delivery")}));
  } else if (type == "RECORD_SPEC") {
    first(object_problem({"shape", p.get("shape")}));
  } else if (type == "SESSION_CONFIGURATION") {
    first(integer_problem({"templateVersionId", p.get("templateVersionId")}));
    first(object_problem({"properties", p.get("properties")}));
  }
  // Types without a branch, such as PROMPT or TEMPLATE, need only be objects to pass.
  return problem;
}

// Names the payload member that holds a type's editable text. A type without one is never marked
// editable by `derive_graph`, even when its id is writable.
std::optional<std::string_view> text_key(std::string_view type) {
  if (type == "ROLE" || type == "SKILL") return "text";
  if (type == "PROMPT") return "content";
  return std::nullopt;
}

// Turns the listed assets and the tool catalogue into nodes and edges. The passes depend on their
// order: the indexes must be complete before edges are resolved, since an asset may refer to one
// listed after it, and nodes added earlier win a shared id.
Graph derive_graph(const std::vector<ListedAsset>& assets, const std::vector<ToolRow>& catalogue,
                   const std::unordered_set<std::int64_t>& writable) {
  // Pass 1: indexes.
  std::unordered_set<std::string> knowledge, record_specs;
  std::unordered_map<std::int64_t, std::string> prompts, templates;
  std::vector<std::string> headless, handover;
  for (const ListedAsset& a : assets) {
    if (a.type == "ROLE" || a.type == "SKILL") knowledge.insert(a.name);
    if (a.type == "RECORD_SPEC") record_specs.insert(a.name);
    if (a.type == "PROMPT" || a.type == "TEMPLATE") {
      auto& map = a.type == "PROMPT" ? prompts : templates;
      // Every version id is indexed, not just the newest, so a reference pinned to an older
      // version still leads to the asset's single node.
      for (const ListedAsset::Version& v : a.versions) map[v.id] = a.name;
    }
    if (a.type == "SPECIALIST") {
      if (const json::Value* p = a.current_payload()) {
        if (const std::string* d = string_member(*p, "delivery")) {
          // Only these two delivery modes can be delegated to. A specialist without "delivery" is
          // in neither list.
          if (*d == "headless") headless.push_back(a.name);
          if (*d == "handover") handover.push_back(a.name);
        }
      }
    }
  }

  Derivation g;
  g.nodes.reserve(assets.size() + catalogue.size());
  g.edges.reserve(assets.size() * 4);
  g.seen.reserve(assets.size() * 4);
  // Pass 2: asset nodes, kind by kind.
  for (const TypeRow& row : kTypeOrder) {
    for (const ListedAsset& a : assets) {
      if (a.type != row.type) continue;
      AssetNode n;
      // Every type in `kTypeOrder` has an id, so the dereference holds for the rows that pass the
      // filter above.
      n.id = *node_id(a.type, a.name);
      n.title = node_title(a.type, a.name);
      n.summary = subtitle_of(a.type, a);
      n.folder = node_folder(a.type, a.name, row.label);
      if (a.type == "SKILL") {
        if (const json::Value* p = a.current_payload()) {
          if (const std::string* layer = string_member(*p, "layer")) n.tag = *layer;
        }
      }
      if (a.type == "AGENT" || a.type == "SPECIALIST") n.owner = "SYSTEM";
      n.kind = row.kind;
      n.editable = writable.contains(a.id) && text_key(a.type).has_value();
      g.add_node(std::move(n));
    }
  }
  // Pass 3: catalogued tools.
  for (const ToolRow& t : catalogue) {
    g.tool_node("tool/" + t.name, t.name, is_blank(t.group) ? std::string("tool") : t.group, tool_folder(t.name));
  }
  // Pass 4: edges from current payloads.
  const auto prompt_edge = [&](std::string_view from, std::int64_t id) {
    // Tells the caller whether the id belongs to a prompt, even if the edge was a duplicate. An
    // unknown id adds no edge.
    if (auto it = prompts.find(id); it != prompts.end()) {
      g.edge(from, "prompt/" + it->second, edges::kUsesPrompt);
      return true;
    }
    return false;
  };
  const auto template_edge = [&](std::string_view from, std::int64_t id) {
    if (auto it = templates.find(id); it != templates.end()) g.edge(from, "template/" + it->second, edges::kUsesTemplate);
  };
  for (const ListedAsset& a : assets) {
    const std::optional<std::string> from = node_id(a.type, a.name);
    const json::Value* p = a.current_payload();
    // Without an id or a current payload an asset adds no outgoing edges, though it can still be
    // the target of others.
    if (!from || !p) continue;
    if (a.type == "ROLE" || a.type == "SKILL") {
      // Declared links become edges as written, with no check against the known names. References
      // scanned from free text are less certain, so those must name a listed role or skill other
      // than the asset itself.
      for (const std::string& link : string_elements(p->get("links"))) g.edge(*from, link, edges::kDrawsOn);
      if (const std::string* text = string_member(*p, "text")) {
        for (const std::string& ref : scan_text_references(*text)) {
          if (knowledge.contains(ref) && ref != a.name) g.edge(*from, ref, edges::kMayLoad);
        }
      }
    } else if (a.type == "AGENT" || a.type == "SPECIALIST") {
      const json::Value* instructions = p->get("instructions");
      if (instructions && instructions->is_object()) {
        for (const std::string& role : string_elements(instructions->get("roleChain"))) {
          g.edge(*from, role, edges::kComposes);
        }
      }
      const json::Value* tools = p->get("tools");
      const json::Array* tool_list = tools ? tools->if_array() : nullptr;
      // A list, even an empty one, grants exactly what it names. With "tools" absent the agent has
      // an unrestricted grant, shown as an edge to one shared "All tools" node rather than to
      // every tool.
      if (tool_list) {
        for (const std::string& t : string_elements(tools)) {
          g.tool_node("tool/" + t, t, "tool", tool_folder(t));
          g.edge(*from, "tool/" + t, edges::kGrantsTool);
        }
      } else {
        g.tool_node("tool/*all*", "All tools", "unrestricted grant", "System/Tools");
        g.edge(*from, "tool/*all*", edges::kGrantsTool);
      }
      if (instructions && instructions->is_object()) {
        std::int64_t id = 0;
        if (tavrin::asset::integer_of(instructions->get("promptVersionId"), id)) prompt_edge(*from, id);
      }
      const std::string* configuration = string_member(*p, "configuration");
      // Only the blank test trims; the name goes into the id exactly as written.
      if (configuration && !is_blank(*configuration)) {
        g.edge(*from, "config/" + *configuration, edges::kUsesConfig);
      } else {
        // An agent that names no configuration gets the default one, under its own edge kind so
        // that it can be told from an explicit choice.
        g.edge(*from, "config/System/Default/Multi Action", edges::kInheritsConfig);
      }
      // Points into `headless` and `handover`, which stay unchanged after pass 1. Passing a
      // temporary list to `add_all` would leave dangling pointers.
      std::vector<const std::string*> delegates;
      const auto add_all = [&](const std::vector<std::string>& names) {
        for (const std::string& s : names) delegates.push_back(&s);
      };
      if (!tool_list) {
        add_all(headless);
        add_all(handover);
      } else if (!tool_list->empty()) {
        const std::vector<std::string> granted = string_elements(tools);
        // Each of the two tools opens its own list: "runSpecialist" the headless specialists,
        // "handOverToSpecialist" the handover ones. With both granted the headless come first;
        // with neither there are no delegates.
        const bool hand = holds(granted, "handOverToSpecialist");
        if (holds(granted, "runSpecialist")) {
          add_all(headless);
          if (hand) add_all(handover);
        } else if (hand) {
          add_all(handover);
        }
      }
      for (const std::string* s : delegates) {
        // Compared by name, which also leaves out a specialist that shares its id with an agent,
        // so no node delegates to itself.
        if (*s != a.name) g.edge(*from, "agent/SYSTEM/" + *s, edges::kCanDelegate);
      }
    } else if (a.type == "RECORD_SPEC") {
      if (const json::Value* shape = p->get("shape")) {
        std::vector<std::string> refs;
        collect_shape_refs(*shape, refs);
        for (const std::string& r : refs) {
          // Names that are not listed record specs are skipped, and so is a spec's reference to
          // itself.
          if (record_specs.contains(r) && r != a.name) g.edge(*from, "recordspec/" + r, edges::kReferences);
        }
      }
    } else if (a.type == "SESSION_CONFIGURATION") {
      std::int64_t id = 0;
      if (tavrin::asset::integer_of(p->get("templateVersionId"), id)) template_edge(*from, id);
      if (const json::Value* props = p->get("properties"); props && props->is_object()) {
        // Property values may carry version ids as text. " 42 " is read as 42 and looked up among
        // the prompts first, then among the templates; an id known to neither adds nothing. Values
        // that are not texts are skipped.
        for (const json::Member& m : props->as_object()) {
          const std::string* s = m.value.if_string();
          if (!s) continue;
          const std::optional<std::int64_t> n = decimal_i64(*s);
          if (n && !prompt_edge(*from, *n)) template_edge(*from, *n);
        }
      }
    }
  }
  // The node and edge lists are moved out, so `g` must not be used after this.
  return Graph::build(std::move(g.nodes), std::move(g.edges));
}

}  // namespace tavrin_explorer

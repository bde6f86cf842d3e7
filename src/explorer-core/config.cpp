/*
 * Builds the explorer's live configuration, renders configuration values as one-line text, hashes
 * that text into a fingerprint, and decides how a menu action appears on a given row. The
 * rendering is a set of `append` overloads that call one another from the whole configuration down
 * to single colours, all writing into one string; the public `debug_text` functions start that
 * descent. `fingerprint` hashes the result, so a changed name, field order or separator in an
 * `append` changes it just as a changed value does. Kinds and relation kinds are known by their
 * position in the lists, which ties `explorer_config` to the index constants in the header.
 * Nothing here keeps state between calls.
 */
#include "explorer-core/config.hpp"

#include <charconv>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "base/hash.hpp"

namespace explorer_core {

namespace {

// Takes 0xRRGGBB; each cast keeps the low 8 bits of the shifted value. 0xEEEDFE gives r = 0xEE
// (238), g = 0xED (237) after the cast drops the leading EE, and b = 0xFE (254). Alpha is always
// 1.
Rgba hex(std::uint32_t rgb) {
  return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), 1.0f};
}

// Light fill, hover and ink come first, then the same three for dark. All six have one type, so
// swapped arguments still compile.
KindInk ink(std::uint32_t lf, std::uint32_t lh, std::uint32_t li, std::uint32_t df, std::uint32_t dh,
            std::uint32_t di) {
  return KindInk{InkTriple{hex(lf), hex(lh), hex(li)}, InkTriple{hex(df), hex(dh), hex(di)}};
}

// The renderings append into one text: the fingerprint renders the whole
// configuration at every preparation and adoption, and a text per field
// would cost an allocation each.
using namespace std::string_view_literals;

void put(std::string& out, std::string_view s) { out.append(s); }
void put_quoted(std::string& out, std::string_view s) { base::debug_quote_into(out, s); }
void put_bool(std::string& out, bool b) { out.append(b ? "true"sv : "false"sv); }
void put_u64(std::string& out, std::uint64_t v) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no check. `to_chars` writes no terminator; the length comes from the returned end
  // pointer.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// These declarations must precede the two templates below. Argument-dependent lookup does not
// search an unnamed namespace, so the templates find only the overloads declared before them; a
// new element type needs its declaration here too.
void append(std::string& out, const Rgba& v);
void append(std::string& out, const InkTriple& v);
void append(std::string& out, const KindInk& v);
void append(std::string& out, KindId v);
void append(std::string& out, EdgeKindId v);
void append(std::string& out, PayloadKind v);
void append(std::string& out, Severity v);
void append(std::string& out, const Placement& v);
void append(std::string& out, const KindSpec& v);
void append(std::string& out, const EdgeKindSpec& v);
void append(std::string& out, const RequiredIncoming& v);
void append(std::string& out, const MenuAction& v);
void append(std::string& out, const ExplorerConfig& v);
void append(std::string& out, const std::string& v) { put_quoted(out, v); }

template <class T>
void append_list(std::string& out, const std::vector<T>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The separator goes before every item but the first, so an empty list renders as `[]`.
    if (i) out += ", ";
    append(out, items[i]);
  }
  out += ']';
}

template <class T>
void append_option(std::string& out, const std::optional<T>& v) {
  // The wrapper keeps an absent value apart from an empty one: an unset `deep_from` gives `None`,
  // while the configuration kind gives `Some(KindId(6))`.
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  append(out, *v);
  out += ')';
}

// "Name { " ... " }" around the fields the callback writes; `field` opens
// each with its name.
struct Fields {
  // Held by reference, so the string must outlive this object.
  std::string& out;
  bool first = true;
  Fields(std::string& o, std::string_view name) : out(o) {
    out.append(name);
    out.append(" { "sv);
  }
  // Returns the shared string so the caller can write the value right behind the name. That value
  // must be complete before the next `field` call, since everything lands in the text in call
  // order.
  std::string& field(std::string_view name) {
    if (!first) out.append(", "sv);
    first = false;
    out.append(name);
    out.append(": "sv);
    return out;
  }
  // The closing brace is written when the `append` that owns this object returns. A nested value
  // is therefore closed before its parent goes on to the next field.
  ~Fields() { out.append(" }"sv); }
};

void append(std::string& out, const Rgba& v) {
  Fields f(out, "Rgba");
  put_u64(f.field("r"), v.r);
  put_u64(f.field("g"), v.g);
  put_u64(f.field("b"), v.b);
  put(f.field("a"), base::debug_float_text(v.a));
}

void append(std::string& out, const InkTriple& v) {
  Fields f(out, "InkTriple");
  append(f.field("fill"), v.fill);
  append(f.field("fill_hover"), v.fill_hover);
  append(f.field("ink"), v.ink);
}

void append(std::string& out, const KindInk& v) {
  Fields f(out, "KindInk");
  append(f.field("light"), v.light);
  append(f.field("dark"), v.dark);
}

void append(std::string& out, KindId v) {
  out += "KindId(";
  put_u64(out, v.value);
  out += ')';
}

void append(std::string& out, EdgeKindId v) {
  out += "EdgeKindId(";
  put_u64(out, v.value);
  out += ')';
}

void append(std::string& out, PayloadKind v) {
  switch (v) {
    case PayloadKind::PlainText: out += "PlainText"; return;
    case PayloadKind::Markdown: out += "Markdown"; return;
    case PayloadKind::Yaml: out += "Yaml"; return;
    case PayloadKind::Tree: out += "Tree"; return;
    case PayloadKind::Data: out += "Data"; return;
  }
  // Reached only by a number outside the named enumerators, which the fixed underlying type
  // allows; such a value renders the same as `PlainText`.
  out += "PlainText";
}

void append(std::string& out, Severity v) { out += v == Severity::Error ? "Error" : "Warning"; }

void append(std::string& out, const Placement& v) {
  switch (v.tag) {
    case Placement::Tag::Leaf:
      out += "Leaf(";
      // Only a leaf placement prints its kinds: one for agents gives `Leaf([KindId(0)])`, one for
      // every leaf `Leaf([])`. Kinds stored beside another tag leave no trace in the text.
      append_list(out, v.kinds);
      out += ')';
      return;
    case Placement::Tag::Folder: out += "Folder"; return;
    case Placement::Tag::Both: out += "Both"; return;
  }
  out += "Both";
}

void append(std::string& out, const KindSpec& v) {
  Fields f(out, "KindSpec");
  put_quoted(f.field("key"), v.key);
  put_quoted(f.field("display"), v.display);
  append_option(f.field("icon"), v.icon);
  append(f.field("ink"), v.ink);
  put_bool(f.field("entry_point"), v.entry_point);
  put_bool(f.field("editable"), v.editable);
  append(f.field("payload"), v.payload);
}

void append(std::string& out, const EdgeKindSpec& v) {
  Fields f(out, "EdgeKindSpec");
  put_quoted(f.field("key"), v.key);
  put_quoted(f.field("outgoing"), v.outgoing);
  put_quoted(f.field("incoming"), v.incoming);
  put_bool(f.field("dashed"), v.dashed);
  put_bool(f.field("deep"), v.deep);
  append_option(f.field("deep_from"), v.deep_from);
  put_bool(f.field("spine"), v.spine);
}

void append(std::string& out, const RequiredIncoming& v) {
  Fields f(out, "RequiredIncoming");
  append(f.field("node_kind"), v.node_kind);
  append_option(f.field("exempt_tag"), v.exempt_tag);
  append_list(f.field("any_of"), v.any_of);
  put_quoted(f.field("heading"), v.heading);
  append(f.field("severity"), v.severity);
}

void append(std::string& out, const MenuAction& v) {
  Fields f(out, "MenuAction");
  put_quoted(f.field("id"), v.id);
  put_quoted(f.field("label"), v.label);
  append(f.field("applies"), v.applies);
}

void append(std::string& out, const ExplorerConfig& v) {
  Fields f(out, "ExplorerConfig");
  append_list(f.field("kinds"), v.kinds);
  append_list(f.field("edge_kinds"), v.edge_kinds);
  append_list(f.field("lint"), v.lint);
  append_list(f.field("menu"), v.menu);
  put_bool(f.field("auto_fit"), v.auto_fit);
  append_list(f.field("skeleton"), v.skeleton);
  put_quoted(f.field("spine_label"), v.spine_label);
}

template <class T>
std::string render(const T& v) {
  std::string out;
  append(out, v);
  return out;
}

}  // namespace

// ---- rendering ---------------------------------------------------------------

std::string debug_text(const Rgba& v) { return render(v); }
std::string debug_text(const InkTriple& v) { return render(v); }
std::string debug_text(const KindInk& v) { return render(v); }
std::string debug_text(KindId v) { return render(v); }
std::string debug_text(EdgeKindId v) { return render(v); }
std::string debug_text(PayloadKind v) { return render(v); }
std::string debug_text(Severity v) { return render(v); }
std::string debug_text(const Placement& v) { return render(v); }
std::string debug_text(const KindSpec& v) { return render(v); }
std::string debug_text(const EdgeKindSpec& v) { return render(v); }
std::string debug_text(const RequiredIncoming& v) { return render(v); }
std::string debug_text(const MenuAction& v) { return render(v); }
std::string debug_text(const ExplorerConfig& v) {
  std::string out;
  // A starting capacity that spares regrowth while the text is built, not a limit: a longer text
  // still grows the buffer.
  out.reserve(8192);
  append(out, v);
  return out;
}

// ---- the configuration ----------------------------------------------------------

std::uint64_t ExplorerConfig::fingerprint() const { return base::sip13_str(debug_text(*this)); }

KindSpec placeholder_kind() {
  KindSpec k;
  k.display = "?";
  // The same six colours as `grey` in `explorer_config`, written in decimal (0xF1EFE8 is 241, 239,
  // 232). The two are separate copies, so a change to one does not reach the other.
  k.ink = KindInk{InkTriple{Rgba{241, 239, 232, 1.0f}, Rgba{211, 209, 199, 1.0f}, Rgba{68, 68, 65, 1.0f}},
                  InkTriple{Rgba{40, 40, 42, 1.0f}, Rgba{56, 56, 58, 1.0f}, Rgba{199, 199, 194, 1.0f}}};
  return k;
}

KindSpec ExplorerConfig::kind(KindId index) const {
  // The comparison uses the full 64-bit index before the cast, so a huge value cannot be narrowed
  // into range. With ten kinds, 9 is the last real entry and 10 yields the placeholder.
  if (index.value < kinds.size()) return kinds[static_cast<std::size_t>(index.value)];
  return placeholder_kind();
}

// A case-sensitive test of the leading bytes, not of a whole path segment: "System/Agents" and
// "Systems" are refused, while "system/x", "Users/System" and the empty path are accepted.
bool system_test(std::string_view folder_path) {
  return folder_path.size() < 6 || folder_path.substr(0, 6) != "System";
}

// Works in two stages: first whether the placement covers the row, then whether the path test
// accepts its folder. An action that fails the first stage never has its test called.
ActionState action_state(const MenuAction& action, const MenuTarget& target) {
  bool applies = false;
  switch (action.applies.tag) {
    case Placement::Tag::Leaf:
      // Every node row when the list is empty, else a node of a listed kind.
      if (!target.folder_row) {
        applies = action.applies.kinds.empty();
        // A node without a known kind matches no listed kind, so only actions with an empty list
        // apply to it.
        for (KindId k : action.applies.kinds) applies = applies || (target.node_kind && k == *target.node_kind);
      }
      break;
    case Placement::Tag::Folder: applies = target.folder_row; break;
    case Placement::Tag::Both: applies = true; break;
  }
  // The hide flag counts only here. "delete" is Hidden on a folder row, but on a node in
  // "System/Agents" it applies, fails its path test below and stays visible as Disabled.
  if (!applies) return action.hide_when_inapplicable ? ActionState::Hidden : ActionState::Disabled;
  if (action.enabled_if && !action.enabled_if(target.folder_path)) return ActionState::Disabled;
  return ActionState::Enabled;
}

ExplorerConfig explorer_config() {
  using PK = PayloadKind;
  const KindInk grey = ink(0xF1EFE8, 0xD3D1C7, 0x444441, 0x28282A, 0x38383A, 0xC7C7C2);
  const KindInk amber = ink(0xFBF3E0, 0xF2DCA4, 0x6B4E0E, 0x332B18, 0x403620, 0xEDD9A0);
  ExplorerConfig c;
  // Row order is the kind's id: it must match the constants in `kind`, which the lint rules and
  // menu below use as indices. The two flags after the colours are `entry_point`, then `editable`.
  c.kinds = {
      {"AGENT", "Agent", "robot", ink(0xEEEDFE, 0xCECBF6, 0x3C3489, 0x2A2545, 0x353052, 0xC9C2F5), true, true,
       PK::PlainText},
      {"SPECIALIST", "Specialist", "target", ink(0xE6F1FB, 0xB5D4F4, 0x0C447C, 0x1D2B3D, 0x263849, 0xA9CEF4), true,
       true, PK::PlainText},
      {"ROLE", "Role", "git-branch", ink(0xFAECE7, 0xF5C4B3, 0x712B13, 0x3A241C, 0x473026, 0xF0B49E), false, true,
       PK::Markdown},
      {"SKILL", "Skill", "magic-wand", ink(0xE1F5EE, 0x9FE1CB, 0x085041, 0x15332B, 0x1E4237, 0x9FE1CB), false, true,
       PK::Markdown},
      {"PROMPT", "Playbook", "book-open-text", ink(0xFBEAF0, 0xF4C0D1, 0x72243E, 0x38202B, 0x452B37, 0xF2B7CC),
       false, true, PK::Markdown},
      {"RECORD_SPEC", "Record spec", "database", amber, false, false, PK::Data},
      {"CONFIGURATION", "Config", "gear", ink(0xEAF3DE, 0xC0DD97, 0x27500A, 0x24301A, 0x2F3D23, 0xC4E39B), false,
       true, PK::PlainText},
      {"TEMPLATE", "Template", "code", grey, false, true, PK::Tree},
      {"TOOL", "Tool", "wrench", grey, false, false, PK::PlainText},
      {"DATA_SCHEMA", "Data", "database", amber, false, false, PK::PlainText},
  };
  // Row order must match the constants in `edge`. The flags are `dashed`, `deep`, then the
  // optional `deep_from` and `spine`. The playbook and template relations leave `deep` false and
  // name the configuration kind, so they are followed only from configurations.
  c.edge_kinds = {
      {"COMPOSES", "Composes", "Composed by", false, false, std::nullopt, true},
      {"DRAWS_ON", "Draws on", "Drawn on by", false, true, std::nullopt, true},
      {"MAY_LOAD", "May load", "May be loaded by", true, true, std::nullopt, true},
      {"USES_PROMPT", "Uses playbook", "Playbook for", false, false, kind::kConfiguration, false},
      {"USES_CONFIG", "Uses configuration", "Configuration for", false, false, std::nullopt, false},
      {"INHERITS_CONFIG", "Inherits configuration (default)", "Default configuration for", false, false,
       std::nullopt, false},
      {"USES_TEMPLATE", "Uses template", "Template for", false, false, kind::kConfiguration, false},
      {"GRANTS_TOOL", "Grants", "Granted to", false, false, std::nullopt, false},
      {"CAN_DELEGATE", "Can delegate to", "Delegated to by", false, false, std::nullopt, false},
      {"REFERENCES", "References", "Referenced by", false, false, std::nullopt, false},
  };
  // A skill passes with either an incoming "Draws on" or "May load" relation, or with the tag
  // "framework"; a role has no exempt tag and needs an incoming "Composes".
  c.lint = {
      {kind::kSkill, std::string("framework"), {edge::kDrawsOn, edge::kMayLoad}, "Orphaned knowledge",
       Severity::Warning},
      {kind::kRole, std::nullopt, {edge::kComposes}, "Unused roles", Severity::Warning},
  };
  // Every action is an asset's own: a folder row offers none, so it opens
  // no menu. Nothing here makes a new asset, so no "New" is offered.
  c.menu = {
      {"launch", "Launch", Placement::leaf({kind::kAgent}), "robot", std::nullopt, nullptr, true},
      {"edit", "Edit", Placement::leaf({}), "pencil-simple", std::nullopt, nullptr, true},
      {"share", "Share\u2026", Placement::leaf({}), "user", std::nullopt, nullptr, true},
      {"delete", "Delete", Placement::leaf({}), "x", std::nullopt, &system_test, true},
  };
  c.auto_fit = true;
  static constexpr std::string_view kSkeleton[] = {
      "Library/Agents", "Library/Specialists", "Library/Roles", "Library/Skills", "Library/Playbooks",
      "Library/Data",   "Users/Agents",        "Users/Specialists", "Users/Roles", "Users/Skills",
      "Users/Playbooks", "Users/Data"};
  // `emplace_back` is needed because a string's constructor from a view is explicit. The folder
  // order enters the fingerprint.
  for (std::string_view s : kSkeleton) c.skeleton.emplace_back(s);
  c.spine_label = "Composition only";
  return c;
}

}  // namespace explorer_core

#include "explorer-core/config.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/float_text.hpp"
#include "base/hash.hpp"

namespace explorer_core {

namespace {

Rgba hex(std::uint32_t rgb) {
  return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb), 1.0f};
}

KindInk ink(std::uint32_t lf, std::uint32_t lh, std::uint32_t li, std::uint32_t df, std::uint32_t dh,
            std::uint32_t di) {
  return KindInk{InkTriple{hex(lf), hex(lh), hex(li)}, InkTriple{hex(df), hex(dh), hex(di)}};
}

template <class T>
std::string list_text(const std::vector<T>& items) {
  std::vector<std::string> parts;
  parts.reserve(items.size());
  for (const T& item : items) {
    if constexpr (std::is_same_v<T, std::string>) {
      parts.push_back(base::debug_quote(item));
    } else {
      parts.push_back(debug_text(item));
    }
  }
  return base::debug_list(parts);
}

std::string optional_text(const std::optional<std::string>& v) {
  return base::debug_option(v ? std::optional<std::string>(base::debug_quote(*v)) : std::nullopt);
}

}  // namespace

// ---- rendering ---------------------------------------------------------------

std::string debug_text(const Rgba& v) {
  return base::debug_record("Rgba", {{"r", std::to_string(v.r)},
                                     {"g", std::to_string(v.g)},
                                     {"b", std::to_string(v.b)},
                                     {"a", base::debug_float_text(v.a)}});
}

std::string debug_text(const InkTriple& v) {
  return base::debug_record(
      "InkTriple", {{"fill", debug_text(v.fill)}, {"fill_hover", debug_text(v.fill_hover)}, {"ink", debug_text(v.ink)}});
}

std::string debug_text(const KindInk& v) {
  return base::debug_record("KindInk", {{"light", debug_text(v.light)}, {"dark", debug_text(v.dark)}});
}

std::string debug_text(KindId v) { return fmt::format("KindId({})", v.value); }
std::string debug_text(EdgeKindId v) { return fmt::format("EdgeKindId({})", v.value); }

std::string debug_text(PayloadKind v) {
  switch (v) {
    case PayloadKind::PlainText: return "PlainText";
    case PayloadKind::Markdown: return "Markdown";
    case PayloadKind::Yaml: return "Yaml";
    case PayloadKind::Tree: return "Tree";
    case PayloadKind::Data: return "Data";
  }
  return "PlainText";
}

std::string debug_text(Severity v) { return v == Severity::Error ? "Error" : "Warning"; }

std::string debug_text(const Placement& v) {
  switch (v.tag) {
    case Placement::Tag::Leaf: return "Leaf(" + list_text(v.kinds) + ")";
    case Placement::Tag::Folder: return "Folder";
    case Placement::Tag::Both: return "Both";
  }
  return "Both";
}

std::string debug_text(const KindSpec& v) {
  return base::debug_record("KindSpec", {{"key", base::debug_quote(v.key)},
                                         {"display", base::debug_quote(v.display)},
                                         {"icon", optional_text(v.icon)},
                                         {"ink", debug_text(v.ink)},
                                         {"entry_point", base::debug_bool(v.entry_point)},
                                         {"editable", base::debug_bool(v.editable)},
                                         {"payload", debug_text(v.payload)}});
}

std::string debug_text(const EdgeKindSpec& v) {
  return base::debug_record(
      "EdgeKindSpec",
      {{"key", base::debug_quote(v.key)},
       {"outgoing", base::debug_quote(v.outgoing)},
       {"incoming", base::debug_quote(v.incoming)},
       {"dashed", base::debug_bool(v.dashed)},
       {"deep", base::debug_bool(v.deep)},
       {"deep_from", base::debug_option(v.deep_from ? std::optional<std::string>(debug_text(*v.deep_from))
                                                    : std::nullopt)},
       {"spine", base::debug_bool(v.spine)}});
}

std::string debug_text(const RequiredIncoming& v) {
  return base::debug_record("RequiredIncoming", {{"node_kind", debug_text(v.node_kind)},
                                                 {"exempt_tag", optional_text(v.exempt_tag)},
                                                 {"any_of", list_text(v.any_of)},
                                                 {"heading", base::debug_quote(v.heading)},
                                                 {"severity", debug_text(v.severity)}});
}

std::string debug_text(const MenuAction& v) {
  return base::debug_record(
      "MenuAction",
      {{"id", base::debug_quote(v.id)}, {"label", base::debug_quote(v.label)}, {"applies", debug_text(v.applies)}});
}

std::string debug_text(const ExplorerConfig& v) {
  return base::debug_record("ExplorerConfig", {{"kinds", list_text(v.kinds)},
                                               {"edge_kinds", list_text(v.edge_kinds)},
                                               {"lint", list_text(v.lint)},
                                               {"menu", list_text(v.menu)},
                                               {"auto_fit", base::debug_bool(v.auto_fit)},
                                               {"skeleton", list_text(v.skeleton)},
                                               {"spine_label", base::debug_quote(v.spine_label)}});
}

// ---- the configuration ----------------------------------------------------------

std::uint64_t ExplorerConfig::fingerprint() const { return base::sip13_str(debug_text(*this)); }

KindSpec placeholder_kind() {
  KindSpec k;
  k.display = "?";
  k.ink = KindInk{InkTriple{Rgba{241, 239, 232, 1.0f}, Rgba{211, 209, 199, 1.0f}, Rgba{68, 68, 65, 1.0f}},
                  InkTriple{Rgba{40, 40, 42, 1.0f}, Rgba{56, 56, 58, 1.0f}, Rgba{199, 199, 194, 1.0f}}};
  return k;
}

KindSpec ExplorerConfig::kind(KindId index) const {
  if (index.value < kinds.size()) return kinds[static_cast<std::size_t>(index.value)];
  return placeholder_kind();
}

std::optional<KindId> ExplorerConfig::kind_by_key(std::string_view key) const {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i].key == key) return KindId{i};
  }
  return std::nullopt;
}

bool system_test(std::string_view folder_path) {
  return folder_path.size() < 6 || folder_path.substr(0, 6) != "System";
}

ActionState action_state(const MenuAction& action, const MenuTarget& target) {
  bool applies = false;
  switch (action.applies.tag) {
    case Placement::Tag::Leaf:
      if (target.node_kind) {
        applies = action.applies.kinds.empty();
        for (KindId k : action.applies.kinds) applies = applies || k == *target.node_kind;
      }
      break;
    case Placement::Tag::Folder: applies = !target.node_kind.has_value(); break;
    case Placement::Tag::Both: applies = true; break;
  }
  if (!applies) return action.hide_when_inapplicable ? ActionState::Hidden : ActionState::Disabled;
  if (action.enabled_if && !action.enabled_if(target.folder_path)) return ActionState::Disabled;
  return ActionState::Enabled;
}

ExplorerConfig explorer_config() {
  using PK = PayloadKind;
  const KindInk grey = ink(0xF1EFE8, 0xD3D1C7, 0x444441, 0x28282A, 0x38383A, 0xC7C7C2);
  const KindInk amber = ink(0xFBF3E0, 0xF2DCA4, 0x6B4E0E, 0x332B18, 0x403620, 0xEDD9A0);
  ExplorerConfig c;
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
  c.lint = {
      {kind::kSkill, std::string("framework"), {edge::kDrawsOn, edge::kMayLoad}, "Orphaned knowledge",
       Severity::Warning},
      {kind::kRole, std::nullopt, {edge::kComposes}, "Unused roles", Severity::Warning},
  };
  c.menu = {
      {"launch", "Launch", Placement::leaf({kind::kAgent}), "robot", std::nullopt, nullptr, true},
      {"new", "New", Placement::both(), "plus", std::nullopt, &system_test, false},
      {"edit", "Edit", Placement::leaf({}), "pencil-simple", std::nullopt, nullptr, false},
      {"share", "Share\u2026", Placement::leaf({}), "user", std::nullopt, nullptr, false},
      {"delete", "Delete", Placement::leaf({}), "x", std::nullopt, &system_test, false},
  };
  c.auto_fit = true;
  static constexpr std::string_view kSkeleton[] = {
      "Library/Agents", "Library/Specialists", "Library/Roles", "Library/Skills", "Library/Playbooks",
      "Library/Data",   "Users/Agents",        "Users/Specialists", "Users/Roles", "Users/Skills",
      "Users/Playbooks", "Users/Data"};
  for (std::string_view s : kSkeleton) c.skeleton.emplace_back(s);
  c.spine_label = "Composition only";
  return c;
}

}  // namespace explorer_core

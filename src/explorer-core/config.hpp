#pragma once
// The explorer's configuration: which kinds of library entries exist and how
// they look, which relation kinds connect them (worded from both ends),
// which lint rules report issues, which actions the navigator's context menu
// offers, and a few view settings. `explorer_config()` is the one live
// configuration every caller shares.
//
// Content for the explorer is prepared on a worker under some configuration
// and adopted on the frame thread; the configuration's `fingerprint` (a
// SipHash-1-3 of its one-line debug rendering) is stamped on the prepared
// value and compared at adoption. The rendering is therefore a contract:
// every printed field enters it, the menu's presentation fields (icon,
// secondary text, enabled test, hide flag) never do.
//
// Plain values, immutable once built, readable from any thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace explorer_core {

// An index into `ExplorerConfig::kinds`.
struct KindId {
  std::uint64_t value = 0;
  friend bool operator==(const KindId&, const KindId&) = default;
};
// An index into `ExplorerConfig::edge_kinds`.
struct EdgeKindId {
  std::uint64_t value = 0;
  friend bool operator==(const EdgeKindId&, const EdgeKindId&) = default;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0;
  float a = 1.0f;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Card fill, fill under the pointer, and the ink of text and marks.
struct InkTriple {
  Rgba fill, fill_hover, ink;
  friend bool operator==(const InkTriple&, const InkTriple&) = default;
};

struct KindInk {
  InkTriple light, dark;
  friend bool operator==(const KindInk&, const KindInk&) = default;
};

// How an asset text of the kind is edited; the numbers are fixed.
enum class PayloadKind : std::uint8_t { PlainText = 0, Markdown = 1, Yaml = 2, Tree = 3, Data = 4 };
enum class Severity : std::uint8_t { Warning = 0, Error = 1 };

struct KindSpec {
  std::string key;
  std::string display;
  std::optional<std::string> icon;  // an icon name of the embedded set
  KindInk ink;
  bool entry_point = false;
  bool editable = false;
  PayloadKind payload = PayloadKind::PlainText;
  friend bool operator==(const KindSpec&, const KindSpec&) = default;
};

struct EdgeKindSpec {
  std::string key;
  std::string outgoing;  // read from the source node
  std::string incoming;  // read from the target node
  bool dashed = false;
  bool deep = false;  // the neighbourhood follows the kind transitively
  std::optional<KindId> deep_from;  // ... or only from sources of this kind
  bool spine = false;
  friend bool operator==(const EdgeKindSpec&, const EdgeKindSpec&) = default;
};

// Every node of `node_kind` needs one incoming relation of a kind in
// `any_of`, unless its tag equals `exempt_tag`.
struct RequiredIncoming {
  KindId node_kind;
  std::optional<std::string> exempt_tag;
  std::vector<EdgeKindId> any_of;
  std::string heading;
  Severity severity = Severity::Warning;
  friend bool operator==(const RequiredIncoming&, const RequiredIncoming&) = default;
};

// Which navigator rows offer an action: leaves of the listed kinds (an empty
// list: every leaf), folders, or both.
struct Placement {
  enum class Tag : std::uint8_t { Leaf, Folder, Both };
  Tag tag = Tag::Both;
  std::vector<KindId> kinds;  // Leaf only
  static Placement leaf(std::vector<KindId> kinds) { return {Tag::Leaf, std::move(kinds)}; }
  static Placement folder() { return {Tag::Folder, {}}; }
  static Placement both() { return {Tag::Both, {}}; }
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A folder-path test: true when the action is enabled there.
using PathTest = bool (*)(std::string_view folder_path);

struct MenuAction {
  std::string id;
  std::string label;
  Placement applies;
  // Presentation only; never rendered, never in the fingerprint.
  std::optional<std::string_view> icon;
  std::optional<std::string_view> secondary;
  PathTest enabled_if = nullptr;
  bool hide_when_inapplicable = false;
};

// What a context menu makes of one action on one target.
enum class ActionState : std::uint8_t { Enabled, Disabled, Hidden };

struct ExplorerConfig {
  std::vector<KindSpec> kinds;
  std::vector<EdgeKindSpec> edge_kinds;
  std::vector<RequiredIncoming> lint;
  std::vector<MenuAction> menu;
  bool auto_fit = false;
  std::vector<std::string> skeleton;
  std::string spine_label;

  // SipHash-1-3 (zero keys) of `debug_text(*this)` followed by 0xFF.
  std::uint64_t fingerprint() const;
  // A copy of kinds[index], or the neutral "?" placeholder when out of range.
  KindSpec kind(KindId index) const;
};

// The placeholder of an out-of-range kind.
KindSpec placeholder_kind();

// The one-line debug renderings the fingerprint hashes.
std::string debug_text(const Rgba& v);
std::string debug_text(const InkTriple& v);
std::string debug_text(const KindInk& v);
std::string debug_text(KindId v);
std::string debug_text(EdgeKindId v);
std::string debug_text(PayloadKind v);
std::string debug_text(Severity v);
std::string debug_text(const Placement& v);
std::string debug_text(const KindSpec& v);
std::string debug_text(const EdgeKindSpec& v);
std::string debug_text(const RequiredIncoming& v);
std::string debug_text(const MenuAction& v);
std::string debug_text(const ExplorerConfig& v);

// Accepts a path shorter than 6 bytes, and otherwise one whose first 6 bytes
// are not exactly "System".
bool system_test(std::string_view folder_path);

// The row a context menu opens on: a node row (the node's kind, none when
// its id is not a node of the graph, and the folder it lies in, possibly
// empty) or a folder row (its own path).
struct MenuTarget {
  bool folder_row = false;
  std::optional<KindId> node_kind;
  std::string_view folder_path;
};
// Enabled when the action applies and its test (if any) accepts the path;
// an action that does not apply is Disabled, or Hidden with its hide flag.
ActionState action_state(const MenuAction& action, const MenuTarget& target);

// The live configuration: ten kinds, ten relation kinds, two lint rules,
// five menu actions, the twelve skeleton folders. Equal on every call.
ExplorerConfig explorer_config();

// Fixed positions in `explorer_config()`'s lists, which the asset graph
// emits.
namespace kind {
inline constexpr KindId kAgent{0}, kSpecialist{1}, kRole{2}, kSkill{3}, kPrompt{4}, kRecordSpec{5},
    kConfiguration{6}, kTemplate{7}, kTool{8}, kDataSchema{9};
}
namespace edge {
inline constexpr EdgeKindId kComposes{0}, kDrawsOn{1}, kMayLoad{2}, kUsesPrompt{3}, kUsesConfig{4},
    kInheritsConfig{5}, kUsesTemplate{6}, kGrantsTool{7}, kCanDelegate{8}, kReferences{9};
}

}  // namespace explorer_core

/*
 * Holds the table of scripted scenes and turns the DASH_GOLDEN environment settings into the
 * record that drives one such run. `GoldenRun::from_env` looks the value up in the table and keeps
 * only the scene's index; the paths, the boot line and the tick logic in golden_script.cpp read
 * the scene back through that index. The `text` methods render steps and states for the run's log
 * lines. Apart from reading the environment, the code here has no side effects: it neither ticks
 * the run nor writes the picture.
 */
#include "tavrin-client/golden_run.hpp"

#include <fmt/format.h>

#include "base/debug.hpp"
#include "tavrin-client/env_rules.hpp"

namespace tavrin_client {
namespace {

using K = GoldenStep::Kind;
using W = GoldenScene::Window;

// A scene's position is its index, as stored in `GoldenRun::scene`. Acts left out of a row are
// zero, which is `None` and ends the list; "asset-commit" fills all four slots, so a reader must
// also stop at the array's size. The slide number reaches only a `Deck` act. A running scene
// performs its acts first and its running step last: "flip" selects a dashboard, settles, then
// runs `FlipNext` for 1 frame. Aliases are written in lower case, because the lookup folds the key
// and not the table.
constexpr GoldenScene kScenes[] = {
    {"ring", {}, {K::None, K::None}, 0, false, K::None, 0, false, W::Main},
    {"spin", {}, {K::None, K::None}, 0, true, K::AutoRotate, 90, false, W::Main},
    {"flat", {}, {K::SelectFirst, K::None}, 0, false, K::None, 0, false, W::Main},
    {"segue", {}, {K::None, K::None}, 0, true, K::SelectFirst, 12, false, W::Main},
    {"flip", {}, {K::SelectFirst, K::None}, 0, true, K::FlipNext, 1, false, W::Main},
    {"flat-return", {"flat_return", "flatreturn"}, {K::SelectFirst, K::Deselect}, 0, false, K::None, 0, false, W::Main},
    {"browser", {}, {K::OpenBrowser, K::None}, 0, false, K::None, 0, false, W::Main},
    {"browser-row", {"browser_row", "browserrow"}, {K::OpenBrowser, K::SelectBrowserRow}, 0, false, K::None, 0, false,
     W::Main},
    {"hub", {}, {K::Deck, K::OpenMembers}, 1, false, K::None, 0, false, W::Main},
    {"studio", {}, {K::Deck, K::None}, 2, false, K::None, 0, false, W::Main},
    {"flat-path", {"flat_path", "flatpath"}, {K::SelectFirst, K::ShowPath}, 0, false, K::None, 0, false, W::Main},
    {"modal", {}, {K::SelectFirst, K::OpenSettings}, 0, false, K::None, 0, false, W::Main},
    {"rail-tip", {"rail_tip", "railtip"}, {K::HoverBadge, K::None}, 0, false, K::None, 0, false, W::Main},
    {"dialog", {}, {K::Gallery, K::None}, 0, false, K::None, 0, false, W::Main},
    {"browser-win", {"browser_win", "browserwin"}, {K::OpenBrowser, K::SelectBrowserRow}, 0, false, K::None, 0, true,
     W::Main},
    {"flat-focus", {"flat_focus", "flatfocus"}, {K::SelectFirst, K::LatchFirstPanel}, 0, false, K::None, 0, false,
     W::Main},
    {"studio-wire", {"studio_wire", "studiowire"}, {K::OpenWire, K::None}, 0, false, K::None, 0, false, W::Main},
    {"studio-wire-menu", {"studio_wire_menu", "studiowiremenu"}, {K::OpenWire, K::WireMenu}, 0, false, K::None, 0,
     false, W::Main},
    {"share", {"share_dialog", "sharedialog"}, {K::ShareRow, K::AddTeam, K::ExpandTeam}, 0, false, K::None, 0, false,
     W::Main},
    {"share-search", {"share_search", "sharesearch"}, {K::ShareRow, K::TypeName}, 0, false, K::None, 0, false, W::Main},
    {"access-picker", {"access_picker", "accesspicker"}, {K::None, K::None}, 0, true, K::NewDashboard, 240, false,
     W::Main},
    {"studio-define", {"studio_define", "studiodefine"}, {K::Deck, K::OpenDefine}, 2, false, K::None, 0, false,
     W::Main},
    {"studio-run", {"studio_run", "studiorun"}, {K::OpenRun, K::None}, 0, false, K::None, 0, false, W::Main},
    {"studio-data", {"studio_data", "studiodata"}, {K::OpenData, K::None}, 0, false, K::None, 0, false, W::Main},
    {"event-inspector", {"event_inspector", "eventinspector"}, {K::Deck, K::PressEventId}, 1, false, K::None, 0,
     false, W::Inspector},
    {"event-inspector-changes", {"event_inspector_changes", "eventinspectorchanges"}, {K::PublishPair, K::ShowChanges},
     0, false, K::None, 0, false, W::Inspector},
    {"editor-view", {"editor_view", "editorview"}, {K::Deck, K::OpenDefine, K::ViewAsset}, 2, false, K::None, 0, false,
     W::Editor},
    {"asset-editor", {"asset_editor", "asseteditor"}, {K::Deck, K::OpenDefine, K::EditAsset}, 2, false, K::None, 0,
     false, W::Editor},
    {"asset-commit", {"asset_commit", "assetcommit"}, {K::Deck, K::EditAsset, K::TypeInEditor, K::CommitAsset}, 2, false,
     K::None, 0, false, W::Main},
    {"event-inspector-data", {"event_inspector_data", "eventinspectordata"},
     {K::Deck, K::ShowRunsChannel, K::PressSnapshotId}, 1, false, K::None, 0, false, W::Inspector},
    {"event-inspector-summary", {"event_inspector_summary", "eventinspectorsummary"},
     {K::PublishPair, K::ShowChanges, K::PressRawTab}, 0, false, K::None, 0, false, W::Inspector},
};

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a name here.
std::string_view kind_name(K kind) {
  switch (kind) {
    case K::None: return "None";
    case K::SelectFirst: return "SelectFirst";
    case K::Deselect: return "Deselect";
    case K::AutoRotate: return "AutoRotate";
    case K::FlipNext: return "FlipNext";
    case K::OpenBrowser: return "OpenBrowser";
    case K::SelectBrowserRow: return "SelectBrowserRow";
    case K::Deck: return "Deck";
    case K::ShowPath: return "ShowPath";
    case K::LatchFirstPanel: return "LatchFirstPanel";
    case K::OpenSettings: return "OpenSettings";
    case K::HoverBadge: return "HoverBadge";
    case K::Gallery: return "Gallery";
    case K::Dump: return "Dump";
    case K::Fail: return "Fail";
    case K::OpenMembers: return "OpenMembers";
    case K::OpenWire: return "OpenWire";
    case K::WireMenu: return "WireMenu";
    case K::OpenRun: return "OpenRun";
    case K::OpenData: return "OpenData";
    case K::ShareRow: return "ShareRow";
    case K::ExpandTeam: return "ExpandTeam";
    case K::TypeName: return "TypeName";
    case K::AddTeam: return "AddTeam";
    case K::NewDashboard: return "NewDashboard";
    case K::OpenDefine: return "OpenDefine";
    case K::PressEventId: return "PressEventId";
    case K::PublishPair: return "PublishPair";
    case K::ShowChanges: return "ShowChanges";
    case K::ViewAsset: return "ViewAsset";
    case K::EditAsset: return "EditAsset";
    case K::TypeInEditor: return "TypeInEditor";
    case K::CommitAsset: return "CommitAsset";
    case K::ShowRunsChannel: return "ShowRunsChannel";
    case K::PressSnapshotId: return "PressSnapshotId";
    case K::PressRawTab: return "PressRawTab";
  }
  // Reached only for a value that is no enumerator; without it the function would run off its end,
  // which is undefined.
  return "None";
}

}  // namespace

// Only `Deck` and `Fail` carry a payload worth showing; the other kinds print as their bare name.
std::string GoldenStep::text() const {
  if (kind == Kind::Deck) return fmt::format("Deck({})", slide);
  if (kind == Kind::Fail) return fmt::format("Fail({})", base::debug_quote(failure));
  return std::string(kind_name(kind));
}

// One overload per alternative: a state added to the variant does not compile until it is given a
// text here. `Settling` counts acts already issued, while `Holding` counts down the frames left.
std::string GoldenState::text() const {
  struct Visitor {
    std::string operator()(const Boot&) const { return "Boot"; }
    std::string operator()(const Settling& s) const { return fmt::format("Settling({})", s.acts); }
    std::string operator()(const Running& s) const { return fmt::format("Running({})", s.frames); }
    std::string operator()(const Holding& s) const { return fmt::format("Holding({})", s.frames_left); }
    std::string operator()(const Done&) const { return "Done"; }
  };
  return std::visit(Visitor{}, value);
}

std::span<const GoldenScene> golden_scenes() { return kScenes; }

// Scans the table in order and takes the first match. " Browser_Row " trims and folds to
// "browser_row", an alias of "browser-row", and gives index 7.
std::optional<std::uint8_t> golden_scene_index(std::string_view value) {
  std::string key = ascii_lower(trim_space(value));
  // An unused alias slot is an empty string, so an empty key must not reach the comparisons.
  if (key.empty()) return std::nullopt;
  // The index is narrowed to 8 bits on return, which holds for up to 256 scenes.
  for (std::size_t i = 0; i < std::size(kScenes); ++i) {
    const GoldenScene& s = kScenes[i];
    if (key == s.name || (!s.aliases[0].empty() && key == s.aliases[0]) ||
        (!s.aliases[1].empty() && key == s.aliases[1]))
      return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::string GoldenRun::capture_path(double scale_factor) const {
  return fmt::format("{}/{}@{:.2f}.png", dir, kScenes[scene].name, scale_factor);
}

// The printed time step is computed here as 1/60 and not read from `step`, so a change to that
// field does not show in this line.
std::string GoldenRun::boot_line(double scale_factor) const {
  return fmt::format(
      "[golden] scene {} ({}) -> {} (fixed dt {:.4f} s; the animation ledger is NOT the R11 gate's on this run)",
      kScenes[scene].name, kScenes[scene].running ? "a running dump at a fixed frame" : "a settled dump",
      capture_path(scale_factor), 1.0 / 60.0);
}

std::expected<std::optional<GoldenRun>, Refusal> GoldenRun::from_env(const os::Env& env) {
  // Set at all, the variable turns the fixed clock on (`golden_clock_requested`
  // reads the raw bytes), so a value that is not UTF-8 names no scene and is
  // refused like any other: a run on the fixed clock without a scene would
  // never end.
  const auto raw = env.raw("DASH_GOLDEN");
  // Success with an empty optional means no golden run was asked for, as distinct from the refusal
  // below.
  if (!raw) return std::optional<GoldenRun>();
  auto value = env.text("DASH_GOLDEN");
  auto scene = value ? golden_scene_index(*value) : std::nullopt;
  if (!scene) {
    std::string names;
    // The refusal lists main names only, joined from the table itself, so a new scene appears
    // without an edit here.
    for (const GoldenScene& s : kScenes) {
      if (!names.empty()) names += " | ";
      names += s.name;
    }
    // Quotes the raw bytes, since `value` may hold nothing at this point.
    return std::unexpected(Refusal{fmt::format("[golden] DASH_GOLDEN=\"{}\" is not a scene ({})",
                                               base::log_safe(*raw, 200), names),
                                   2, RefusalChannel::StderrOnly});
  }
  // The other fields keep their defaults, so the run starts in `Boot` with no ticks counted.
  GoldenRun run;
  run.scene = *scene;
  auto dir = env.text("DASH_GOLDEN_DIR");
  run.dir = dir && !dir->empty() ? *dir : ".";
  if (auto hold = env.text("DASH_GOLDEN_HOLD")) {
    // Unlike a bad scene, a bad hold is ignored and leaves 0, which means no holding. "+3" is
    // accepted, " 3" is not because nothing trims it, and 4294967296 is dropped rather than
    // wrapped to 0. A hold of 3 dumps on the third frame counted; running scenes do not use it.
    auto n = parse_unsigned(*hold);
    if (n && *n <= 0xFFFFFFFFull) run.hold = static_cast<std::uint32_t>(*n);
  }
  return std::optional<GoldenRun>(std::move(run));
}

}  // namespace tavrin_client

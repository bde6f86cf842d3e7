#pragma once
// Golden run settings: the scripted run that brings the main window into one
// fixed state and writes one frame as a PNG.
//
// This is what the boot needs before the run starts: the run record, its
// states and steps, the scene table and the choice of scene from
// DASH_GOLDEN. The `App` owns the run on the frame thread; the ticking and
// the capture live with the scripted run itself.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "os/env.hpp"
#include "tavrin-client/refusal.hpp"

namespace tavrin_client {

// What the run asks the application to do next.
struct GoldenStep {
  enum class Kind : std::uint8_t {
    None,
    SelectFirst,
    Deselect,
    AutoRotate,
    FlipNext,
    OpenBrowser,
    SelectBrowserRow,
    Deck,
    ShowPath,
    LatchFirstPanel,
    OpenSettings,
    HoverBadge,
    Gallery,
    Dump,
    Fail,
    OpenMembers,  // the Hub slide's members panel, opened as its header button would
    OpenWire,     // the Studio's slide, its Wire section, the mock's "trades" opened in it
    WireMenu,     // the row menu of the Wire section's selected row
    ShareRow,     // the browser's Share… on its first listed dashboard
    ExpandTeam,   // the Share dialog's first team row expanded
    TypeName,     // a name typed into the Share dialog's search
    AddTeam,      // the quant team added through the Share dialog's search
    NewDashboard, // a New card's dashboard saved under the name the prompt proposes
    OpenDefine,   // the Studio's Define section: the orchestrator role opened in it
    OpenRun,      // the Studio's slide with its Run section (the mock agents)
    OpenData,     // the Studio's slide with its Data section (the mock store)
    PressEventId, // the Hub slide's conversation on show: its first message's id pressed, as its link is
    PublishPair,  // the Wire section's Publish now on the mock's first feed, twice
    ShowChanges,  // the hub row menu's Show changes on that feed
    ViewAsset,    // Define's View on the orchestrator role it shows
    EditAsset,    // Define's Edit on it
    TypeInEditor, // a word typed into the open editor
    CommitAsset,  // the editor's Commit pressed
    ShowRunsChannel,   // the Hub slide's rail: the commentary agent's runs channel selected
    PressSnapshotId,   // that channel's positions snapshot (a data document): its id pressed
    PressRawTab,       // the event inspector's "Raw" tab pressed (the changes' summary)
  };
  Kind kind = Kind::None;
  std::uint64_t slide = 0;  // Deck
  std::string failure;      // Fail

  static GoldenStep deck(std::uint64_t n) { return GoldenStep{Kind::Deck, n, {}}; }
  static GoldenStep fail(std::string why) { return GoldenStep{Kind::Fail, 0, std::move(why)}; }
  // "SelectFirst", "Deck(1)", "Fail(\"...\")".
  std::string text() const;
  friend bool operator==(const GoldenStep&, const GoldenStep&) = default;
};

struct GoldenState {
  struct Boot {};
  struct Settling { std::uint64_t acts = 0; };
  struct Running { std::uint32_t frames = 0; };
  struct Holding { std::uint32_t frames_left = 0; };
  struct Done {};
  std::variant<Boot, Settling, Running, Holding, Done> value;
  // "Boot", "Settling(2)", "Holding(3)".
  std::string text() const;
};

struct GoldenScene {
  std::string_view name;
  std::string_view aliases[2];     // the other accepted spellings ("" when none)
  GoldenStep::Kind acts[4];        // performed one per settle (None ends the list)
  std::uint64_t deck_slide;        // payload of a Deck act
  bool running;                    // captured at a fixed frame of an animation
  GoldenStep::Kind running_step;   // the running scenes' step
  std::uint32_t running_frames;    // and how many frames it runs
  // The browser window (not the main window) is captured.
  bool captures_browser_window;
  // Another secondary window captured instead of the main window: the
  // event inspector's or the editor's, at its own size.
  enum class Window : std::uint8_t { Main, Inspector, Editor };
  Window captured_window;
};

// The scenes, by index.
std::span<const GoldenScene> golden_scenes();
// The scene index for a DASH_GOLDEN value: trimmed, A-Z folded, matched
// against names and accepted spellings.
std::optional<std::uint8_t> golden_scene_index(std::string_view value);

struct GoldenRun {
  std::optional<std::uint64_t> previous_revision;
  std::optional<std::uint64_t> previous_activity;
  std::string dir;
  std::optional<std::string> last_written_path;
  GoldenState state;
  std::chrono::nanoseconds step{16'667'000};
  std::optional<std::chrono::steady_clock::time_point> quiet_start;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::uint32_t ticks = 0;
  std::uint32_t quiet = 0;
  float settle_seconds = 5.0f;
  std::uint32_t hold = 0;
  // The main window's next question is answered with its proposal (a
  // scene that saves a new dashboard).
  bool answer_prompt = false;
  bool capture_requested = false;
  bool readback_sent = false;  // the read-back of the capture was asked for
  // The capture's frame was reached while its cards or panes were still
  // being made: the clock stays at that instant until they are.
  bool capture_held = false;
  bool captured = false;
  std::uint8_t scene = 0;

  // "{dir}/{scene}@{scale:.2f}.png": where the capture is written.
  std::string capture_path(double scale_factor) const;
  // The boot's announcement: "[golden] scene {scene} ({kind}) -> {path}
  // (fixed dt 0.0167 s; ...)". No trailing newline.
  std::string boot_line(double scale_factor) const;

  // Nothing when DASH_GOLDEN is unset or not UTF-8; a refusal (exit code 2,
  // standard error only, nothing logged) when it names no scene.
  static std::expected<std::optional<GoldenRun>, Refusal> from_env(const os::Env& env);
};

}  // namespace tavrin_client

#pragma once
// Frame tick and wake deadlines.
//
// `frame_tick` is the application's side of the moment the event loop is
// about to wait: it keeps the secondary windows in step with their bodies,
// steps a scripted run, pumps the service slots when due, blinks carets,
// arms settle redraws and watches the services' scheduled work, then works
// out the one instant at which the loop must wake next (`App.next_wake`).
// It never blocks and never draws; it returns the redraw requests that
// accumulated in the windows. Frame thread only.
#include "ui-shell/app.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ui_shell {

std::vector<std::pair<WindowId, Reason>> frame_tick(App& app, Instant now, bool anim_requested);

// Carets blink 0.53 s on and 0.53 s off for six seconds after the focused
// input changed, then stay shown.
inline constexpr std::chrono::nanoseconds kCaretHalfPeriod{530'000'000};
inline constexpr std::chrono::nanoseconds kCaretBlinkFor{6'000'000'000};

struct CaretPhase {
  bool shown = true;
  // Time after `started` of the next change; none once blinking stopped.
  std::optional<std::chrono::nanoseconds> next_change;
};
CaretPhase caret_phase(std::chrono::nanoseconds elapsed);

// A stored deadline that still lies ahead is never pulled earlier; a fresh
// none clears it.
std::optional<Instant> keep_or_replace(std::optional<Instant> stored, std::optional<Instant> fresh, Instant now);

// The scripted run's content fingerprint over the dashboards' revisions.
std::uint64_t content_fingerprint(const std::vector<std::optional<std::uint64_t>>& revisions);

}  // namespace ui_shell

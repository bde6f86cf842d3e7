#pragma once
// The frame of a secondary window (browser, assistants, inspector, editor,
// teams): its render target measured, its content rectangle in logical
// pixels, and its frame published to the render side only when something
// changed, so an idle secondary window costs the render side nothing.
//
// Frame thread only. The window's executor and window library are reached
// through `FrameTarget`; the frame descriptor is the caller's type, with
// `serial` and `time` fields and an equality that ignores neither.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui-paint/rect.hpp"

namespace document_host {

struct WindowMeasure {
  std::uint32_t width = 1, height = 1;  // device pixels
  float scale = 1.0f;
  friend bool operator==(const WindowMeasure&, const WindowMeasure&) = default;
};

class FrameTarget {
 public:
  virtual ~FrameTarget() = default;
  // Re-configures the window's surface (a no-op on the threaded executor).
  virtual void configure() = 0;
  // The target's pixel size; none when the window has no target.
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> target_size() const = 0;
  virtual float scale_factor() const = 0;
  // Host command 4 carrying the window's id.
  virtual void force_redraw(std::uint64_t window_id) = 0;
};

inline WindowMeasure measure_window(FrameTarget& target) {
  target.configure();
  const auto size = target.target_size().value_or(std::make_pair(std::uint32_t{1}, std::uint32_t{1}));
  return WindowMeasure{size.first, size.second, target.scale_factor()};
}

// (0, 0, width / scale, height / scale) and the scale.
inline std::pair<ui_paint::Rect, float> window_content_rect(FrameTarget& target) {
  const WindowMeasure m = measure_window(target);
  return {ui_paint::Rect{0, 0, float(m.width) / m.scale, float(m.height) / m.scale}, m.scale};
}

struct PreviewRequest {
  std::uint64_t id = 0;
  std::uint32_t value = 0;
};

// The parts of a secondary window record the publishing touches.
template <class Descriptor, class Card>
struct SecondaryFrame {
  std::uint64_t window_id = 0;
  std::vector<PreviewRequest> preview_requests;
  std::vector<Card> cards;  // pending cards, taken by each publish
  std::uint64_t frame_serial = 0;
  bool unchanged = false;
  std::optional<Descriptor> last;
};

// Publishes the window's frame: the pending cards become preview requests,
// a forced frame asks the render side to redraw, and the new descriptor is
// adopted when it differs from the last one or a force flag is set. The
// adopted descriptor carries the next serial and the scene clock's time.
template <class Descriptor, class Card>
std::optional<Descriptor> publish_window_frame(
    SecondaryFrame<Descriptor, Card>& window, FrameTarget& target, bool force, bool force_flag,
    const std::function<std::optional<std::vector<PreviewRequest>>(std::vector<Card>&&, std::uint64_t)>& collect,
    const std::function<Descriptor()>& build, const std::function<double()>& scene_now) {
  std::vector<Card> cards = std::exchange(window.cards, {});
  if (auto requests = collect(std::move(cards), window.window_id)) {
    window.preview_requests.insert(window.preview_requests.end(), requests->begin(), requests->end());
  }
  if (force_flag) target.force_redraw(window.window_id);
  Descriptor next = build();
  next.serial = 0;
  const bool adopt = force || force_flag || !window.last || !(*window.last == next);
  window.unchanged = !adopt;
  if (!adopt) return std::nullopt;
  window.frame_serial += 1;
  window.last = next;  // compared with serial 0, as built
  next.serial = window.frame_serial;
  next.time = scene_now();
  return next;
}

}  // namespace document_host

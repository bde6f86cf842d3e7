#pragma once
// The orbiting camera that looks at the card cylinder, the projection of a
// card's quad to pixels and the placement of a card's name-label pill.
//
// Matrices are 16 floats, column-major (element (row r, column c) at
// c * 4 + r), the GPU side's storage. The leaf stays below the paint layer:
// the camera frame takes the paint layer's one 4x4 inverse as an argument
// (`ui_paint::mat4::inverse` has exactly the `InverseFn` shape) rather than
// carrying a second copy. Pure functions, any thread.
#include <array>
#include <optional>

#include "dashboard-scene/channels.hpp"

namespace dashboard_scene {

using Mat4 = std::array<float, 16>;
using Vec3 = std::array<float, 3>;
using InverseFn = Mat4 (*)(const Mat4&);

struct Rect4 {
  float x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect4&, const Rect4&) = default;
};

namespace preview_labels {

struct Orbit {
  float distance = 0, yaw = 0, pitch = 0;
};

struct CameraFrame {
  Mat4 projection{};
  Mat4 view{};
  std::array<float, 4> orientation{0, 0, 0, 1};  // camera to world
  Vec3 eye{};
  Vec3 right{};
  Vec3 up{};
};

// View T(0, 0, -distance) * Rx(pitch) * Ry(yaw); 30-degree perspective with
// depth 0..1 between the near (0.1) and far (100) planes; eye, orientation
// and axes from the view's inverse.
CameraFrame card_matrix(const Orbit& orbit, Rect4 viewport, InverseFn inverse);

}  // namespace preview_labels

// The pixel size of the bounding box of a quad with extents (ex, ey) from
// its centre, transformed by `m`; absent when any corner has w <= 0.0001.
std::optional<std::array<float, 2>> project_quad(const Mat4& m, float ex, float ey, float width, float height);

// What the label placement reads of the camera.
struct LabelCamera {
  preview_labels::CameraFrame frame;
  std::array<float, 4> passthrough{};
};

// The label's metrics: insets, heights, text size, corner radius, and the
// two values that bound its scale (the least scale and its divisor).
struct LabelMetrics {
  float inset_x = 10, inset_top = 4;
  float pill_height = 24, text_height = 16;
  float text_size = 13;
  float corner_radius = 12;
  float min_scale = 0.5f;
  float scale_divisor = 1;
};

struct LabelPlacement {
  Rect4 pill;        // pixels
  Rect4 text;        // pixels, inside the pill
  float corner_radius = 0;
  std::array<float, 2> box_extent{};  // scene units, scaled by the depth left
  float gap = 0;                      // vertical gap under the card, pixels
  float scale = 0;                    // 1.6 / k
  Vec3 corner{};                      // the (moved) top-left corner of the box
  float facing = 0;                   // cosine between card normal and view direction
  // How plainly the card's face shows its name: edge_fade of the signed
  // facing cosine (a card seen from behind or well to the side gives 0) and
  // of the card normal against the camera's back axis.
  float fade = 0;
  float ratio_text = 0, ratio_scale = 0;
  std::array<float, 4> passthrough{};
};

std::optional<LabelPlacement> label_placement(const LabelCamera& camera, const CardPose& pose, Rect4 stage,
                                              const LabelMetrics& metrics, float scale, float text_width);

// The label metrics of the twelve values a Cards scene carries (the
// viewer's metric values 11, 0, 1, 2, 3, 5, 4, 9, 6, 39, 7 and 8, in this
// order): insets value 2 and value 3, pill height 2 x value 3 + value 1,
// text height value 1, text size value 0, corner value 7; the least text
// size value 11 over the text size value 0, so a pill shrinks with its card
// down to a name of value 11 px and never below. The viewer's pointer
// zones and the render side's pills place labels from this one reading.
LabelMetrics pill_metrics(const std::array<float, 12>& packed);

// Scalar helpers of the frame builder.
float fade_band(float x);
float edge_fade(float a, float b);
float mix_toward_one(float a, float b, float c);

// A name pill's visibility, 0..1: the placement's fade lifted toward 1 by
// how flat the arrangement is (1 - the cylinder amount: on the grid every
// name shows) and by the card's emphasis (its hover ring), then banded.
// Only the pill of a card that faces the camera shows at rest on the
// cylinder, so neighbouring names never stack over the front card's. The
// render side draws with it and the viewer's pointer zones test it.
float pill_lift(const LabelPlacement& placed, float flatness, float emphasis);
float pill_visibility(const LabelPlacement& placed, float flatness, float emphasis);

}  // namespace dashboard_scene

#pragma once
// The card canvas's layout: cards placed in layers by the layered diagram
// layout, links as cubic curves between card sides with spread ports and
// cut dashes, and everything the transition between two layouts needs
// (where each card comes from, which cards enter or leave, which links fade).
//
// `layout_cards` is pure: it reads the shown layout and the new content
// (both shared and never changed) and returns new shared layouts; it keeps
// nothing between calls. It runs on a worker under the job's own font
// system (held under its lock for the whole call) or inline on the frame
// thread with the frame's font system. Card texts are measured only for new
// or changed cards; everything else reuses the shared `CardText`.
//
// Other names for these records, as the explorer's other code knows them: `CanvasInput` is `CardContent`,
// `CanvasCache` is `CanvasLayout`, `LayoutOutcome` is `LayoutResult` (an
// unchanged layout is outcome 1), `settled` is `next`, the canvas metrics
// are the `CanvasLook`, the direction flag is the layout option.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagram/layered.hpp"
#include "explorer-core/config.hpp"
#include "explorer/metrics.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/label.hpp"

namespace explorer {

using CanvasPoint = diagram::Point;
// What the canvas lays out with: the explorer's metrics record.
using CanvasLook = ExplorerMetrics;

struct CanvasCard {
  std::string id;
  std::string title;
  std::string body;  // the node's summary; empty: no second line
  explorer_core::KindId kind;
  friend bool operator==(const CanvasCard&, const CanvasCard&) = default;
};

struct CanvasLink {
  std::size_t first = 0;   // card index
  std::size_t second = 0;  // card index
  bool dashed = false;
  friend bool operator==(const CanvasLink&, const CanvasLink&) = default;
};

// Shared and never changed once built.
struct CardContent {
  std::vector<CanvasCard> cards;
  std::vector<CanvasLink> links;
};

struct CardText {
  ui_core::Label title;
  std::optional<ui_core::Label> body;
  explorer_core::KindId kind;
  float width = 0;   // whole numbers
  float height = 0;

  // Title at metric 7, body at metric 8, width clamped to metrics 12..13.
  // Never fails: metrics whose card widths are unusable (NaN, or the
  // smallest above the largest) are refused before they reach a layout,
  // and here they leave the natural width unclamped.
  static CardText measure(text_engine::FontSystem& fonts, const ExplorerMetrics& metrics, const CanvasCard& card);
};

enum class PlaceState : std::uint8_t { Kept = 0, Entering = 1, Leaving = 2 };

struct CardPlace {
  std::string id;
  CanvasPoint from;
  CanvasPoint to;
  PlaceState state = PlaceState::Kept;
  friend bool operator==(const CardPlace&, const CardPlace&) = default;
};

struct LinkPath {
  std::vector<CanvasPoint> points;               // 25 along the curve, first card to second
  std::vector<std::vector<CanvasPoint>> dashes;  // dashed links only
  std::string first_id;
  std::string second_id;
  bool dashed = false;
};

struct CanvasLayout {
  std::vector<CardPlace> places;  // input cards in card order, then the leaving ones
  std::vector<LinkPath> links;
  std::vector<LinkPath> fading;
  std::vector<std::string> kept_order;
  std::unordered_map<std::string, std::shared_ptr<const CardText>> texts;
  std::shared_ptr<const CardContent> input;

  // Empty lists and an empty shared input.
  static std::shared_ptr<const CanvasLayout> make_empty();
};

struct LayoutResult {
  static constexpr std::uint8_t kAnimate = 0;
  static constexpr std::uint8_t kShowAtOnce = 1;  // unchanged
  static constexpr std::uint8_t kFailed = 2;
  std::uint64_t generation = 0;
  std::shared_ptr<const CanvasLayout> layout;  // to show now
  std::shared_ptr<const CanvasLayout> next;    // as it is once the transition ends
  CanvasPoint extent;                          // the drawing's size, no margin
  std::uint8_t outcome = kAnimate;
};

struct LayoutSpacing {
  static constexpr float kNodeGap = 30, kNodeDummyGap = 15, kDummyGap = 10, kMinLayerGap = 30;
};

// `option` 1: layers left to right; 0: top to bottom. `relayout` re-measures
// every card.
LayoutResult layout_cards(text_engine::FontSystem& fonts, const CanvasLook& look,
                          std::shared_ptr<const CardContent> content, const std::shared_ptr<const CanvasLayout>& current,
                          std::uint8_t option, bool relayout);

// 5 units drawn, 4 skipped, from the first point on.
std::vector<std::vector<CanvasPoint>> dash_polyline(const std::vector<CanvasPoint>& points);

// The port fraction of entry k (0-based) of m on one card side.
float port_fraction(std::size_t k, std::size_t m);

// One link's curve between card rectangles A and B (x, y, w, h) with port
// fractions pa and pb: from the far side of A to the near side of B when A's
// centre on the layer axis is not past B's (`ahead`), else the reverse.
struct LinkCurve {
  CanvasPoint start, c1, c2, end;
  std::vector<CanvasPoint> points;  // 25
};
struct CardBox {
  float x = 0, y = 0, w = 0, h = 0;
};
LinkCurve link_curve(const CardBox& a, const CardBox& b, float pa, float pb, bool across);

// The 25 points of the cubic from `start` over `c1`, `c2` to `end`.
std::vector<CanvasPoint> bezier_points(CanvasPoint start, CanvasPoint c1, CanvasPoint c2, CanvasPoint end);

}  // namespace explorer

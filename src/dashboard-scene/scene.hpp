#pragma once
// dashboard-scene: the viewer's frames as data any thread can read.
//
// A `Scene` is the complete, immutable description of one frame of the
// dashboard viewer (or of the deck of open dashboards). Everything that
// moves is an animation channel (channels.hpp) sampled in closed form at any
// process time (clock.hpp), so the render thread draws in-between frames on
// its own and sleeps when `active_channel` reports none; the frame thread
// publishes a new scene only when its snapshot (`SceneDescriptor`) differs.
// The scene references recorded draw lists through shared bodies; when the
// render side replaces a scene, `retire` hands back the bodies nobody else
// holds, for the pool.
//
// Ownership: a scene is built on the frame thread and, once published,
// owned and only read by the render side, which alone sets its one atomic
// mark. This leaf includes no UI or GPU header and never blocks.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dashboard-scene/camera.hpp"
#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/clock.hpp"
#include "dashboard-scene/draw_list.hpp"

namespace dashboard_scene {

inline constexpr std::array<std::string_view, 10> kChannelNames = {
    "spin", "poses", "curve", "sel", "presence", "flip", "birth", "pill", "ghost", "flight"};
// The index of a channel name in that table; absent for any other text.
std::optional<std::size_t> channel_index(std::string_view name);

// ---- Records ----------------------------------------------------------------

struct RasterRequest {
  std::uint32_t present = 0, width = 0, height = 0;
  float factor = 0;
  friend bool operator==(const RasterRequest&, const RasterRequest&) = default;
};

struct LookWords {
  std::uint64_t ref = 0;
  std::uint32_t value = 0;
  friend bool operator==(const LookWords&, const LookWords&) = default;
};

// The label pill's springs when the card has no label record.
inline constexpr Approach kRestingPill{0, 0, 0, 12, 0.003f};

// A card's values, without its bodies (what the descriptor compares).
struct CardValues {
  RasterRequest raster;
  Tween presence;
  std::uint64_t key = 0;
  Approach pill_a = kRestingPill;  // opacity
  Approach pill_b = kRestingPill;  // lift
  float pill_width = 0;
  LookWords look;
  std::uint8_t flags = 0;
  friend bool operator==(const CardValues&, const CardValues&) = default;
};

struct SceneCard : CardValues {
  Body layer0, layer1;
  Body layer2, layer3, layer4;  // present together or not at all
};

struct SceneTextItem {
  std::string text;
  Rect4 rect;
  float size = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const SceneTextItem&, const SceneTextItem&) = default;
};

struct RecordCounters {
  float record_ms = 0;
  std::uint32_t records = 0, layer_commits = 0, direct = 0;
  friend bool operator==(const RecordCounters&, const RecordCounters&) = default;
};

struct FlightInner {
  std::vector<std::array<std::uint64_t, 2>> records;
  Tween tween;
  std::uint64_t word = 0;
  std::uint32_t a = 0;
  std::uint8_t b = 0;
  std::uint32_t c = 0;
  friend bool operator==(const FlightInner&, const FlightInner&) = default;
};
struct FlightBody {
  std::uint64_t word = 0;
  std::uint64_t key = 0;
  Body body;
};

struct GhostValues {
  float width = 0, height = 0;
  std::uint64_t version = 0;
  Tween tween = Tween::absent();  // ease 255: the ghost is absent
  float title_width = 0;          // its title width + 3
  friend bool operator==(const GhostValues&, const GhostValues&) = default;
};

struct WindowValues {
  std::uint64_t id = 0, zero = 0;
  std::uint32_t width = 0, height = 0;
  Rect4 area;  // right of the rail
  float scale = 1;
  friend bool operator==(const WindowValues&, const WindowValues&) = default;
};

struct StageValues {
  Rect4 rect;  // logical pixels
  std::array<std::uint32_t, 2> extent{};
  std::uint32_t busy = 0;  // 1 while a dashboard is selected or a switch runs
  friend bool operator==(const StageValues&, const StageValues&) = default;
};

struct SceneColours {
  std::array<float, 4> surface{}, stage{}, pill{}, accent{}, clear{};
  std::uint32_t packed_a = 0, packed_b = 0;  // 0xAABBGGRR
  friend bool operator==(const SceneColours&, const SceneColours&) = default;
};

struct SceneFlags {
  bool open_requested = false;
  bool fill_legacy = false;
  bool frozen = false;  // every channel but "flight" counts as settled
  bool more_frames = false;
  friend bool operator==(const SceneFlags&, const SceneFlags&) = default;
};

// The overlay image the viewer overlay's kind-0 layer shows (the scene's
// image flag is its presence): an image by key, its rectangle (logical px),
// a linear tint and the corner radius of the square it fills (the identity
// avatar's picture over the rail's rounded avatar square).
struct OverlayImage {
  std::uint64_t key = 0;
  Rect4 rect;
  std::array<float, 4> tint{1, 1, 1, 1};
  float radius = 0;
  friend bool operator==(const OverlayImage&, const OverlayImage&) = default;
};

// An image item of the kind-6 overlay record: a preview picture by key, with
// its rectangle, corner radius, alpha and clip rectangle (logical px).
struct PreviewImageItem {
  std::uint64_t preview_key = 0;
  Rect4 rect;
  float radius = 0;
  float alpha = 1;
  Rect4 clip;
  friend bool operator==(const PreviewImageItem&, const PreviewImageItem&) = default;
};

// An extra rectangle of the flat dashboard's overlay: logical px, a linear
// colour and corner radii (top-left, top-right, bottom-right, bottom-left).
struct ExtraRect {
  Rect4 rect;
  std::array<float, 4> colour{};
  std::array<float, 4> radii{};
  friend bool operator==(const ExtraRect&, const ExtraRect&) = default;
};

// A stage that belongs to a foreign view: the render side records no
// cylinder pass there, it only clears the stage to `colour` (with `clear`)
// or keeps what it holds.
struct ForeignStage {
  bool clear = false;
  std::array<float, 3> colour{};  // linear
  friend bool operator==(const ForeignStage&, const ForeignStage&) = default;
};

// Every value of a Cards scene except its cards, bodies and lists of
// bodies: copied whole into the descriptor.
struct CardsValues {
  std::optional<std::uint64_t> open;
  std::vector<SceneTextItem> text_items;
  RecordCounters recording;
  Channels channels;
  std::optional<FlightInner> flight;  // present only with a flight
  bool has_flight = false;
  GhostValues ghost;
  Rect4 avatar_slot;
  WindowValues window;
  StageValues stage;
  SceneColours colours;
  std::uint32_t picture = 0;  // 0 direct drawing, 1 pictures
  std::array<float, 12> label_metrics{};
  std::uint8_t label_buttons = 0;
  SceneFlags flags;
  // The viewer overlay's further values: the foreign stage (absent: the
  // stage is the viewer's own), the overlay image, the kind-6 record's
  // preview items and the flat dashboard's extra rectangles.
  std::optional<ForeignStage> foreign_stage;
  std::optional<OverlayImage> image;
  std::vector<PreviewImageItem> preview_items;
  std::vector<ExtraRect> extra_rects;
  friend bool operator==(const CardsValues&, const CardsValues&) = default;
};

struct TaggedBody {
  std::uint8_t tag = 0;
  Body body;
};
struct KeyedBody {
  Body body;
  std::uint64_t key = 0;
  std::array<std::uint64_t, 2> words{};
};

struct CardsScene : CardsValues {
  std::vector<SceneCard> cards;
  std::vector<TaggedBody> tagged;
  std::vector<KeyedBody> keyed;
  std::vector<FlightBody> flight_bodies;  // only while has_flight
  Body ghost_body;
  Body flat_body;    // role 6
  Body second_body;  // role 10
  Body hud_body;     // role 12: the head-up display's record
};

struct SingleValues {
  std::uint64_t target = 0;
  std::array<float, 4> params{};
  friend bool operator==(const SingleValues&, const SingleValues&) = default;
};
struct SingleScene : SingleValues {
  Body body;  // the deck's recorded frame (role 11)
};

// One entry of a scene's body list: role (see `bodies`), its tag or key,
// and a new reference to the body.
struct SceneBody {
  std::uint8_t role = 0;
  std::uint64_t key = 0;
  Body body;
};

struct BodyIdentity {
  std::uint8_t role = 0;
  std::uint64_t key = 0;
  const void* id = nullptr;
  friend bool operator==(const BodyIdentity&, const BodyIdentity&) = default;
};

// The scene's comparable form: values copied, bodies by identity.
struct SceneDescriptor {
  std::uint8_t kind = 0;  // 0 empty, 1 single, 2 cards
  SingleValues single;
  CardsValues cards;
  std::vector<CardValues> card_values;
  std::vector<std::array<std::uint64_t, 2>> keyed_words;
  std::vector<std::uint64_t> flight_words;
  std::vector<BodyIdentity> bodies;
  friend bool operator==(const SceneDescriptor&, const SceneDescriptor&) = default;
};

struct RetireResult {
  std::vector<DrawList> recycled;
  std::uint32_t kept = 0;  // bodies released but still held elsewhere
};

// A mark the render side sets on the scene it holds; copies carry its value.
class SceneMark {
 public:
  SceneMark() = default;
  SceneMark(const SceneMark& o) : v_(o.get()) {}
  SceneMark& operator=(const SceneMark& o) {
    v_.store(o.get(), std::memory_order_relaxed);
    return *this;
  }
  void set() { v_.store(true, std::memory_order_release); }
  bool get() const { return v_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> v_{false};
};

struct Scene {
  std::variant<SingleScene, CardsScene> content;
  SceneMark mark;

  // Appends the scene's bodies in role order (new references).
  void bodies(std::vector<SceneBody>& out) const;
  std::vector<SceneBody> bodies() const;
  void snapshot(SceneDescriptor& out) const;
  SceneDescriptor snapshot() const;
  // The first active channel at t; none when settled (always none for a
  // Single scene, which changes only by republishing).
  std::optional<std::string_view> active_channel(double t) const;
  // True as soon as any sampled value differs between the two times.
  bool changes_between(double a, double b) const;
  // Card i's pose at t (fatal beyond the list).
  CardPose card_pose(std::size_t i, double t) const;

  // Retires `old`, recycling the draw lists of its bodies that `next` does
  // not hold under the same role and key and that nobody else references.
  static RetireResult retire(const Scene* next, Scene&& old);
  // The same for a shared scene: its reference is released (the scene goes
  // with its last holder), and only the bodies that no one else holds then
  // give up their lists.
  static RetireResult retire(const Scene* next, std::shared_ptr<const Scene> old);
};

}  // namespace dashboard_scene

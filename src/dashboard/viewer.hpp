#pragma once
// The dashboard viewer of one root window.
//
// A `Viewer` holds the window's open dashboards (each a `DashboardEntry`
// whose content is a docking pane behind `docking::DashboardContent`),
// shows them as preview cards placed by a card layout (cylinder or grid)
// under one orbit camera, opens one of them flat at 1:1 and routes keys,
// wheel turns and presses to it. It ticks once per frame and names the
// reasons it needs further frames; the per-frame update fills a
// `dashboard_scene::Scene` from this state, and the render side draws it.
//
// Ownership: a plain structure owned by the frame thread of its window.
// Only reference-counted records leave it (draw-list bodies, cut sinks, the
// theme cell); nothing in it is locked except a card's cut sink, and only
// to read or swap its one slot. It must never block the frame thread, and
// never reach a content from another thread.
//
// Sources: viewer.cpp (construction, settings, restyling, raster reports,
// hand-ins, theme), viewer_camera.cpp (orbit camera, fit, spin, poses,
// picking), viewer_tick.cpp (tick, liveness, freeze), viewer_input.cpp
// (modes, selection, spotlight, input for the open dashboard),
// viewer_chrome.cpp (rail, top bar, avatar, footer band, their hit zones),
// viewer_layers.cpp (curtain, hover tip, browser and the other layers),
// viewer_cards.cpp (the cards' selection by the arrow keys, the stage's
// brief notice).
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dashboard-scene/budget.hpp"
#include "dashboard-scene/camera.hpp"
#include "dashboard-scene/channels.hpp"
#include "dashboard-scene/report.hpp"
#include "dashboard-scene/scene.hpp"
#include "dashboard/browser.hpp"
#include "dashboard/card_layout.hpp"
#include "dashboard/chrome.hpp"
#include "dashboard/dialog.hpp"
#include "dashboard/direct.hpp"
#include "dashboard/footer.hpp"
#include "dashboard/layout.hpp"
#include "dashboard/preview_labels.hpp"
#include "docking/pane.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"

namespace dashboard {

// ---- Settings records -------------------------------------------------------

// The 42 size values of the viewer, chosen by the Size setting.
struct ViewerMetrics {
  std::array<float, 42> v{};

  static ViewerMetrics small();
  static ViewerMetrics medium();
  static ViewerMetrics large();
  // 0 small, 2 large, anything else medium.
  static ViewerMetrics preset(std::uint64_t size);

  float operator[](std::size_t i) const { return v[i]; }
  float card_title_size() const { return v[39]; }
  float card_title_line() const { return v[40]; }
  float card_title_layout() const { return v[41]; }
  float rail_width() const { return v[20]; }
  // The label band under the cards: value 3 twice, plus values 1 and 5.
  float label_band() const { return 2 * v[3] + v[1] + v[5]; }
};

// The theme record of a content-theme number taken modulo 3 (0 light,
// 1 dark, 2 terminal); its palette is `ui_paint::theme_for_pane`.
ui_paint::Theme theme_preset(std::uint64_t index);

// The style every dashboard content gets (`apply_look`): built from the
// theme's slots 14, 10 or 11, 25, 15 and 39, the card title metrics and the
// content flag.
docking::DockLook content_style(const ui_paint::Theme& theme, const ViewerMetrics& metrics, bool content_flag,
                                std::string_view icon);

// The rendering skips of a measurement run (`DASH_AB`), in the order the
// render side's switches take them.
inline constexpr std::array<std::string_view, 7> kAbSkipNames = {"nofar",  "notext",     "norects", "noground",
                                                                  "noband", "novignette", "nopills"};

// The render side's placements report, as the viewer reads it.
struct RasterResult {
  std::uint64_t id = 0;
  std::uint32_t measured_width = 0, measured_height = 0, target_width = 0, target_height = 0;
  float raster_ms = 0;
  std::uint8_t flag_a = 0, flag_b = 0;
};
struct AvatarRequest {
  std::uint64_t key = 0;
  std::uint32_t size = 0;
  friend bool operator==(const AvatarRequest&, const AvatarRequest&) = default;
};
struct RasterReport {
  std::vector<RasterResult> cards;
  std::vector<RasterResult> previews;
  std::vector<AvatarRequest> avatars;
  std::vector<std::uint64_t> values;
  std::uint8_t flag = 0;
};

struct ExecutorInfo {
  std::uint32_t max_texture = 0;
  bool flag = false;
};

// The pool of emptied draw lists the render executor lends every viewer:
// the render side gives back the lists of the scenes it retires, and the
// viewer's recordings take theirs from it before they allocate.
using BufferPool = dashboard_scene::DrawListPool;

// ---- Modes and tweens -------------------------------------------------------

// The flat-open amount: a straight line from `from` to `to`; kind 255 absent.
struct OpenTween {
  std::size_t index = 0;
  double start_ms = 0, duration_ms = 0;
  float from = 0, to = 0;
  std::uint8_t kind = 255;

  bool present() const { return kind != 255; }
  bool finished(double t) const { return from == to || duration_ms <= 0 || t >= start_ms + duration_ms; }
  float value_at(double t) const;
};

struct SwitchTween {
  std::uint64_t from_id = 0, to_id = 0;
  double start_ms = 0, duration_ms = 250.0;
  float from = 0, to = 1;
  std::uint8_t kind = 255;
};

enum class ViewerMode : std::uint8_t { Frozen, NoSelection, Selected, Flat };
struct ModeState {
  ViewerMode mode = ViewerMode::NoSelection;
  bool open_requested = false;
  bool switching = false;
  // 5 Frozen, 2 NoSelection, 4 Flat, Selected: `open_requested` as 0 or 1.
  std::uint8_t code() const;
};

enum class PressKind : std::uint8_t { Background = 0, Card = 1, Content = 2, Idle = 3 };

// A card pose tagged with its dashboard's id, captured for a transition.
struct CapturedPose {
  std::uint64_t id = 0;
  dashboard_scene::CardPose pose;
};

// A running layout transition: the poses and camera values blended from.
struct LayoutTransition {
  dashboard_scene::Tween tween;
  std::vector<CapturedPose> poses;
  float from_distance = 0, from_yaw = 0, from_tilt = 0;
  std::optional<dashboard_scene::CardPose> new_card_pose;
  float from_arrangement = 1;
  float from_radius = 1;
};

// What a list or layout change captures before it changes anything.
struct LayoutCapture {
  std::vector<CapturedPose> poses;
  std::optional<dashboard_scene::CardPose> new_card_pose;
  float radius = 1, distance = 0, yaw = 0, tilt = 0, arrangement = 1;
  float old_fit = 0;
};

struct OrbitValues {
  float distance = 0, yaw = 0, tilt = 0;
};

// Camera record: matrices, the camera's rotation, eye and axes.
using CameraRecord = dashboard_scene::preview_labels::CameraFrame;

// A value moving linearly towards a target at 1 / ramp per second.
struct Ramp {
  float amount = 0;
  float ramp_s = 0.25f;
  bool at(float target) const { return amount == target; }
  void step(float target, float dt);
};

struct HoverTip {
  float elapsed = 0;
  bool pending = false;
  bool shown = false;
};

// The liveness reasons a tick can name, in the table's order.
enum class LiveReason : std::uint8_t { Panes, Browser, Dialog, Modal, Overlay, Minimap, Boost, Chrome, Tip, Cap };
inline constexpr std::array<std::string_view, 10> kLiveCounters = {
    "live.viewer.panes",   "live.viewer.browser", "live.viewer.dialog", "live.viewer.modal", "live.viewer.overlay",
    "live.viewer.minimap", "live.viewer.boost",   "live.viewer.chrome", "live.viewer.tip",   "live.viewer.cap"};

// The window's modal host as the viewer uses it.
class FrameHook {
 public:
  virtual ~FrameHook() = default;
  virtual bool is_active() const = 0;
  virtual bool captures_keys() const = 0;
  virtual bool animate(float dt) = 0;
  virtual bool pointer_move(float x, float y) = 0;
  virtual bool pointer_down(float x, float y) = 0;
  virtual bool pointer_up(float x, float y) = 0;
  // `delta` in notches; `flag`: Shift is held (the window passes Shift
  // rather than Ctrl while the host is active).
  virtual bool wheel(float x, float y, float delta, bool flag) = 0;
  virtual void pointer_leave() = 0;
  virtual std::uint8_t cursor_at(float x, float y) = 0;
  // Lays the host out over the viewport for this frame's two paints.
  virtual void prepare(ui_paint::Rect viewport, const ui_paint::Palette& theme, float scale,
                       text_engine::FontSystem& fonts) = 0;
  // The host's panes, then what floats over them; each paint goes into a
  // layer of its own.
  virtual void paint_panes(ui_paint::Paint& painter) = 0;
  virtual void paint_overlay(ui_paint::Paint& painter) = 0;
};

// A card label's box as the chrome laid it out for the last frame: its
// rectangle, its second line, its opacity and its order key.
struct LabelBox {
  bool present = false;
  float x = 0, y = 0, w = 0, h = 0;
  float w2 = 0, h2 = 0;
  float opacity = 0;
  float order = 0;
  float layout_width = 0;  // laid-out width in pixels
  float scale = 1;
  // The close button's rectangle in pixels: the button body (value 9
  // square) at the pill's right end, one inner margin in, centred, scaled
  // with the pill as it is drawn.
  float bx = 0, by = 0, bw = 0, bh = 0;
};

// a + t (b - a) per component with t clamped to 0..1; the fourth is 1.
std::array<float, 4> lerp_point(const std::array<float, 3>& a, const std::array<float, 3>& b, float t);

// One of the viewer's eight paint layers: painted into `next` each frame,
// published into `body` only when it differs from what was published. A
// layer painted through the chrome canvas leaves its vertices in the canvas
// mesh (`flush_painted_keep_vertices`) and hands them to `commit`, which
// compares them in place and copies them only into a new body: an unchanged
// frame copies no vertex.
struct LayerRecord {
  DrawList next;
  Body body = Body::make(DrawList{});
  std::uint64_t version = 0;
  float opacity = 1.0f;
  void reset(float width, float height);
  // True when a new body was published: `next`, with `tail` after its own
  // vertices.
  bool commit(std::span<const render_core::MeshVertex> tail = {});
};

// The cut statistics the periodic line prints.
struct CutTotals {
  std::uint64_t last_opaque = 0, last_blended = 0;
  std::array<std::uint64_t, 6> cover_sums{};
  float ms_sum = 0;
  std::uint32_t landings = 0, dropped = 0, failed = 0;
  float latency_sum = 0, latency_max = 0;
  std::uint32_t latency_count = 0;
  std::uint64_t total = 0;
};

// The direct report's window counters (120 frames), reset after each report.
struct DirectWindow {
  std::uint32_t records = 0;
  float ms = 0, worst = 0;
  std::uint32_t flat_records = 0, flat_builds = 0;
  float flat_ms = 0, flat_worst = 0;
  std::uint32_t lod_rasters = 0;
  float lod_ms = 0;
  std::uint32_t thumbnails = 0, rebuilds = 0, deferred = 0;
  std::uint64_t allocations_at_last = 0;
};

// The deck's title strip.
struct TitleStrip {
  float height = 48;
  float block_height = 28;
  float text_size = 0, line_height = 0;
  float title_width = 0;
};

// The content's cursor answer: 0 column resize, 1 row resize, 2 none.
using CursorKind = std::uint8_t;
inline constexpr CursorKind kCursorNone = 2;

// A dashboard shown in the browser drawer's preview: its card record and,
// while it is shown, its own content.
struct PreviewPayload {
  std::string title;
  std::unique_ptr<docking::DashboardContent> content;
  docking::Rect rect;
};
//
// `dashboard_id` is the preview's key (the host's hash of the dashboard id
// and version); the render side rasters `body` under that key and the
// drawer's picture area shows it. `live`: the slot's data view tabs were
// last bound to the build pool ("Load data" made it the host's view).
struct PreviewSlot {
  CardRecord card;
  std::optional<PreviewPayload> payload;
  std::uint64_t dashboard_id = 0;
  std::uint64_t uses = 0;
  bool planned = false, recorded = false;
  bool dirty = false, animating = false;
  Body body;
  std::uint64_t generation = 0;  // of `body`, moved at every recording
  bool live = false;
  std::uint32_t waits = 0;  // frames its record has waited behind the cards' work
  double record_ms = 0;     // of its last record
};

// The estimated cost in ms of rastering a preview again, from its last
// placement report: the last raster's time scaled by the texels wanted
// over the texels it measured, or `ms_per_mtexel` per million texels
// wanted, whichever is larger (the first when the comparison is undecided).
// Before any report the texels wanted are the preview texture's.
float preview_raster_estimate(const CardPlacement& placement, float ms_per_mtexel);

// The logical size a browser preview is laid out and recorded at, and the
// texture the render side rasters it into (half of it, exactly: the raster
// scale is a power of two, so the recording fills the texture whole). Both
// 16:10, as the drawer's picture area.
inline constexpr float kPreviewLayoutWidth = 1600, kPreviewLayoutHeight = 1000;
inline constexpr std::uint64_t kPreviewTextureWidth = 800, kPreviewTextureHeight = 500;

// ---- Feeds --------------------------------------------------------------------

// A world clock as the chrome shows it.
struct Clock {
  std::string time, tip, name, short_name;
  bool highlighted = false;
  friend bool operator==(const Clock&, const Clock&) = default;
};

// 0 online, 1 reconnecting, 2 signed out. `word`: what the bar says beside
// the dot when it is not the state's own word ("Reconnecting…", "Signed
// out"), as while the service was never reached.
struct ConnectionStatus {
  std::string tip, text;
  std::uint8_t state = 0;
  std::string word;
  friend bool operator==(const ConnectionStatus&, const ConnectionStatus&) = default;
};
// The word the bar draws beside the dot of `status` (empty while online).
std::string_view connection_word(const ConnectionStatus& status);

// A person's picture as the chrome draws it: two 32-bit halves of a handle.
struct AvatarPicture {
  std::uint32_t a = 0, b = 0;
  friend bool operator==(const AvatarPicture&, const AvatarPicture&) = default;
};

// Where the application delivers people pictures; every root window's
// viewer is one.
class PeopleSink {
 public:
  virtual ~PeopleSink() = default;
  virtual void put(std::uint64_t key, AvatarPicture picture) = 0;
  virtual void forget(std::uint64_t key) = 0;
  // The pending requests sorted by key then size, duplicates dropped.
  virtual std::vector<AvatarRequest> take_requests() = 0;
  virtual void release_handle(std::shared_ptr<void> handle) = 0;
};

// A pane taken out of a dashboard for a window of its own (its panel's
// pop-out button): the source dashboard's id (0 when the leaf had no place
// in the split tree), where it sat, the window's title ("Pane" when the
// panel gives none) and the panel itself, now the caller's.
struct PopOut {
  std::uint64_t dashboard_id = 0;  // 0: the leaf had no place
  std::optional<docking::Home> place;
  std::string title = "Pane";
  std::unique_ptr<docking::PanelContent> pane;

  // Where the pane goes back with `add_at_placement` on the dashboard
  // `dashboard_id`: beside its old neighbour, or as the root.
  std::optional<docking::Placement> home_placement() const {
    if (!place) return std::nullopt;
    return docking::Placement{place->kind == docking::Home::Kind::Anchored ? 1u : 0u, place->anchor, place->depth,
                              place->fraction, place->side};
  }
};

// A pane dragged out of the open dashboard towards another window.
struct DraggedPane {
  std::uint64_t source_dashboard = 0;
  docking::Cargo cargo;
};

// A pane carried out of the open dashboard and let go past every drop zone
// (off the window, or over its chrome), which its layout would have let go
// of: the source dashboard's id, the pane with where it sat (`cargo`), and
// where it was let go (a point of this window; `outside`: off the window).
struct TornPane {
  std::uint64_t source_dashboard = 0;
  docking::Cargo cargo;
  float x = 0, y = 0;
  bool outside = false;
};

// A line of the scripted runs' description: a card's recorded preview (or
// the flat view's recording) measured by its glyph records, its blended rect
// vertices, its opaque vertices and the content's floating items; zeros
// while nothing is recorded.
struct ScriptRecord {
  std::string title;
  bool recorded = false;
  std::uint64_t glyphs = 0, rects = 0, opaque = 0, quads = 0;
};

// ---- The viewer ---------------------------------------------------------------

class Viewer final : public PeopleSink {
 public:
  // Builds a viewer; `names` are the titles of dashboards to open at once
  // (the boot and the window shell pass none and add dashboards later).
  // Every content is an empty docking pane making its panels through
  // `factory`.
  static std::unique_ptr<Viewer> create(text_engine::FontSystem& fonts, const std::vector<std::string>& names,
                                        const ViewerMetrics& metrics, docking::PanelFactory factory);
  explicit Viewer(text_engine::FontSystem& fonts);
  // Defined in viewer.cpp: the browser, the dashboards and the caches are
  // dropped there, not in every file that holds a viewer.
  ~Viewer() override;
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // ---- Construction and settings (viewer.cpp)
  void set_texture_limit(const ExecutorInfo& info);
  void set_buffer_pool(std::shared_ptr<BufferPool> pool);
  void set_frame_hook(std::unique_ptr<FrameHook> hook);
  void start_curtain_fade();
  void set_metrics(const ViewerMetrics& metrics);
  void refresh_fonts(text_engine::FontSystem& fonts);
  void reset_caches();
  void apply_raster_report(const RasterReport& report);
  // Hand-ins by dashboard id; what the content (or no dashboard) refuses
  // comes back.
  std::optional<docking::Cargo> insert_pane(std::uint64_t id, docking::Cargo pane);
  std::unique_ptr<docking::PanelContent> deliver_to_pane(std::uint64_t id, docking::PanelId key,
                                                         std::unique_ptr<docking::PanelContent> payload,
                                                         const docking::PanelCtx& ctx);
  // Every content: the dashboards' first, then the browser previews'.
  std::vector<docking::DashboardContent*> contents();
  // Appends a dashboard at the end of the list with its card and label; the
  // new entry's id. (The animated list changes build on this.)
  std::uint64_t push_dashboard(DashboardEntry entry);
  void set_content_theme(std::uint64_t theme);
  void apply_content_look();
  // The current style record for contents.
  docking::DockLook current_style() const;

  // ---- Camera and layout (viewer_camera.cpp)
  // Slots the layout arranges: dashboards, plus one for the New card.
  std::uint64_t slot_count() const { return dashboards.size() + (new_card_shown ? 1 : 0); }
  // The area right of the rail, top bar included: the layouts' W and H,
  // and the rectangle the render side draws the cards in (the camera,
  // picking and the name-pill zones read it, so a point picks what is
  // drawn there).
  dashboard_scene::Rect4 stage() const;
  CardLayoutParams layout_params() const;
  double now() const;
  float yaw_at(double t) const { return spin.at(t); }
  OrbitValues orbit_now() const;
  CameraRecord camera_now() const;
  dashboard_scene::Mat4 view_matrix() const;
  dashboard_scene::Mat4 projection() const;
  float fit_distance() const;
  std::pair<float, float> distance_range() const;
  // The first fit, or a refit with a transition after a resize of more
  // than half a pixel; true when the stage size changed.
  bool fit_step();
  void drag_yaw(float yaw, double t);
  // Pointer drag of the camera by (dx, dy) pixels.
  void drag_camera(float dx, float dy);
  void rebase_transition_orbit();
  void toggle_curve();
  float curve_amount(double t) const { return curve_tween.eased_at(t); }
  // Auto-rotation's target rate and the spin's rebase towards it.
  void auto_rotate_step(double t);
  // Card i's place in the active layout, with no transition or drag.
  dashboard_scene::CardPose target_pose(std::size_t index) const;
  dashboard_scene::CardPose card_pose(std::size_t index) const;
  std::optional<dashboard_scene::Vec3> unproject(float x, float y, float plane_z) const;
  // A world point in window pixels now; none behind the camera.
  std::optional<std::array<float, 2>> project(const dashboard_scene::Vec3& p) const;
  bool pick_new_card(float x, float y) const;
  std::optional<std::size_t> pick_card(float x, float y) const;
  std::optional<std::size_t> hover_card(float x, float y) const;
  bool keep_hover(std::size_t index, float x, float y) const;
  std::pair<bool, std::size_t> nearest_slot(float x, float y) const;
  // The current poses with their ids (the input of a transition).
  std::vector<CapturedPose> capture_poses() const;
  // 1 for the cylinder, 0 for the grid, blended during a transition.
  float arrangement_blend() const;
  // The grid toggle: the grid when on, a new cylinder (10, 19) when off.
  void switch_layout(bool grid) { set_grid(grid); }
  // The grid when on, the cylinder (10, 19) when off; nothing when the flag
  // already has that value.
  void set_grid(bool on);
  // The footer's five view toggles checked and enabled from the grid flag
  // and the viewer's own switches; nothing without toggles.
  void sync_view_toggles(bool grid);
  // The card nearest the camera, in deep zoom only.
  std::pair<bool, std::size_t> frontmost_card();

  // ---- List changes and layout switching (viewer_list.cpp)
  // Appends a dashboard with its card fading in over 250 ms; its index.
  std::size_t add_dashboard(DashboardEntry entry);
  // Removes and returns the dashboard at `index` (none past the end); the
  // caller (the document host) stores or closes its content.
  std::optional<DashboardEntry> remove_dashboard(std::size_t index);
  // The dashboard at `index` takes `name`: its card's title, its label and
  // the header (when it is the one shown) show it from the next frame. False
  // when there is no such dashboard or it has that name already.
  bool rename_dashboard(std::size_t index, std::string name);
  void set_layout(std::unique_ptr<CardLayout> next);
  bool select_by_id(std::uint64_t id);
  // What is on screen now: poses, radius, camera and arrangement as drawn,
  // and the layout's fit for the current count.
  LayoutCapture capture_stock() const;
  void keep_zoom(float old_fit);
  void begin_layout_blend(LayoutCapture capture);
  float ring_radius() const;

  // ---- Pointer gestures and commands (viewer_pointer.cpp)
  // Pointer motion; true when the frame must be redrawn.
  bool pointer_move(float x, float y, const docking::PanelCtx& ctx);
  // The pointer's hover of a card (its label's button and the New card's
  // included) let go where the cards move under a resting pointer by
  // something else: an arrow key's turn, another arrangement, a fit, a
  // dashboard added. The render side moves the cards without the frame
  // thread seeing each step, so a hover kept would stay lit on the card
  // that moved away, its name drawn over whatever card it passes. The next
  // pointer move takes the hover up again where the pointer is.
  void drop_pointer_hover();
  // The New card's hover fading out from where its fade is now.
  void end_new_card_hover(double t);
  void on_press(float x, float y, float scale, std::uint32_t mods, const docking::PanelCtx& ctx);
  void on_press_plain(float x, float y, float scale, const docking::PanelCtx& ctx) { on_press(x, y, scale, 0, ctx); }
  void on_release(const docking::PanelCtx& ctx, float scale);
  // A wheel turn at the pointer; `zoom_flag`: Ctrl without Alt.
  bool on_wheel_turn(float delta, bool zoom_flag);
  ui_paint::Rect footer_rect() const;
  ui_paint::Rect close_button_rect(std::size_t index) const;
  std::optional<std::uint64_t> close_cell_hit(float x, float y) const;
  // Fades the card out; the tick retires it and the application removes
  // the dashboard through the document host (`take_retired_ids`).
  void close_card(std::uint64_t id);
  std::vector<std::uint64_t> take_retired_ids();
  void reorder(std::size_t from, std::size_t to);
  // Ctrl+Left (-1) or Ctrl+Right (+1) over the cards: the hovered card moves
  // one place along (never below the first); false with no card hovered.
  bool reorder_hovered(std::int32_t step);
  void fit();
  void set_deep_zoom(bool on);

  // A floating frame's edge shape under the point: 0 horizontal, 1
  // vertical, 2 and 3 the diagonal resizes; 255 none.
  std::uint8_t frame_cursor(float x, float y);
  // The browser drawer's hover answers packed in bytes: its hover (lowest),
  // its item strip's (1 while the drawer runs a gesture of its own), its row
  // hit; 0 when the drawer is not shown in this window.
  std::uint32_t browser_hover(float x, float y);
  // Attaches the window's shared prompt (none detaches it).
  void attach_prompt(ui_core::Prompt* shared) { prompt = shared; }
  bool prompt_open() const { return prompt != nullptr && prompt->open; }

  // ---- Feeds and pane hand-offs (viewer_feeds.cpp)
  void put(std::uint64_t key, AvatarPicture picture) override;
  void forget(std::uint64_t key) override;
  std::vector<AvatarRequest> take_requests() override;
  void release_handle(std::shared_ptr<void> handle) override;
  bool set_clocks(std::vector<Clock> next);
  bool set_connection(std::optional<ConnectionStatus> next);
  // What the service did not give while its dashboards are fetched again
  // (the dashboard machine's missing parts, "the dashboards"); empty once
  // they arrived. The stage and the browser's list say so with
  // `missing_line`. True when the line changed.
  bool set_missing(const std::vector<std::string>& missing);
  // The stage's line while something is missing (empty for none).
  const std::string& missing_text() const { return missing_text_; }
  // The stage's line while the service cannot be reached at all, drawn
  // where the missing line stands when there is none ("The service at
  // {address} cannot be reached — retrying…"); empty once it is reached.
  // True when it changed.
  bool set_unreachable_line(std::string text);
  const std::string& unreachable_line() const { return unreachable_text_; }
  // A lasting notice of the run (a capture whose folder can no longer be
  // written: "Recording stopped — …"), drawn where the stage's line stands
  // when neither line above is; empty for none. True when it changed.
  bool set_run_notice(std::string text);
  const std::string& run_notice() const { return run_notice_; }
  // A slide of the window's deck covers the stage: the stage's lines are
  // the dashboards' and are not drawn over the slide. True when it changed.
  bool set_stage_covered(bool covered);
  // Where the stage's line was painted last (none without one).
  const std::optional<ui_paint::Rect>& missing_rect() const { return missing_rect_; }
  void prune_previews(const std::vector<std::uint64_t>& ids);
  // A payload to show in the browser's preview; none empties every slot.
  void place_preview(std::optional<PreviewPayload> payload, std::uint64_t id);
  // True while the drawer shows a selected row whose rendered preview is
  // hosted here but not recorded yet (its content new or changed).
  bool browser_preview_owed() const;
  // The shown preview's key and recording folded into one value (0: none
  // shown): a window that draws the picture by key draws again when it moves.
  std::uint64_t browser_preview_mark() const;
  // The hosted preview with this key, or none.
  PreviewSlot* preview_slot(std::uint64_t key);
  std::optional<PopOut> take_pop_out();
  std::optional<DraggedPane> take_dragged_pane();
  // The pane let go past every drop zone of the open dashboard, once.
  std::optional<TornPane> take_torn_pane();
  bool is_dragging_pane() const;
  std::unique_ptr<docking::PanelContent> offer_pane_drop(float x, float y,
                                                         std::unique_ptr<docking::PanelContent> payload);
  std::unique_ptr<docking::PanelContent> take_drop_return();
  bool modal_active() const { return frame_hook && frame_hook->is_active(); }
  std::vector<ScriptRecord> describe_for_script() const;
  std::optional<dashboard_scene::CardPose> new_card_pose() const;

  // ---- Tick and liveness (viewer_tick.cpp)
  bool tick(float dt, float scale);
  void set_frozen(bool on);
  bool is_settled() const;
  bool captures_keys() const;
  // When the viewer next needs a frame with no input, later than `t`
  // (process-clock ms): the end of its earliest running tween
  // (`next_tween_end`), or the earliest frame one of its contents or live
  // browser previews waits for; none while frozen or when nothing waits.
  std::optional<double> needs_frame(double t);
  // The open tween and the switch tween as the scene's channels carry them.
  dashboard_scene::Tween open_channel() const;
  dashboard_scene::Tween flip_channel() const;
  // The animation block the scene carries, from the transition to the orbit,
  // written into `block` (its pose list, further pose blend and layout pairs
  // are the frame's and left as they are).
  void fill_animation_block(dashboard_scene::Channels& block) const;
  std::optional<std::string_view> active_channel(double t) const;
  bool any_content_busy() const;
  // The phase loop (DASH_PHASE_LOOP), a diagnostic that keeps an idle open
  // dashboard drawing: while a dashboard is open on the settled viewer and
  // its content has no work of its own, the content's panels in layout
  // order (into `out`, reusing its storage); empty otherwise.
  void phase_items(std::vector<std::uint64_t>& out) const;
  // One turn of the loop on panel `item` of the open dashboard: the
  // dashboard is recorded anew in the next frame. False, changing nothing,
  // when the open dashboard holds no such panel.
  bool phase_step(std::uint64_t item);
  bool cut_pending() const;
  std::vector<CutRequest> take_cut_requests();
  std::uint64_t cuts_in_flight() const;
  bool clock_shown() const { return clocks_width > 0; }
  TitleStrip title_strip() const;
  // The reasons the last tick named.
  const std::array<bool, 10>& live_reasons() const { return reasons_; }

  // ---- The per-frame update (viewer_frame.cpp)
  // Adopts every landed cut result; stale ones are dropped and recycled.
  std::size_t land_cuts();
  // No card is seen: a dashboard is open flat with no switch running, or
  // the viewer is paused. Their recordings wait (their dirty marks stay),
  // but for the open dashboard's flat record.
  bool cards_hidden() const;
  // Dashboard `i`'s change waits for its card to be seen again (nothing
  // records it now).
  bool change_waits(std::size_t i) const;
  // The render side's figures of this window's frames, for the periodic
  // "[viewer] direct:" line.
  void add_render_figures(const dashboard_scene::RenderFigures& figures);
  // Advances the viewer by a frame: recording work, the flat record, the
  // card titles and layer records, and the scene for the render side,
  // filled in place: a scene handed back frame after frame (one the render
  // side no longer holds) keeps the storage of its lists, so an idle frame
  // allocates none.
  void update_frame(dashboard_scene::Scene& scene, const RecordPainter& painter, std::uint64_t window_id,
                    std::uint32_t width_px, std::uint32_t height_px, float scale);

  // ---- Chrome (viewer_chrome.cpp)
  // Paints the chrome and cap layer records and commits them; the number of
  // layers that changed. `flat_tag` is the selection's tag in flat view, 0
  // otherwise; `flat_index` the selected dashboard.
  std::uint32_t paint_chrome(const RecordPainter& painter, float scale, std::array<float, 2> logical_size,
                             std::uint64_t flat_tag, std::size_t flat_index, float footer_alpha);
  RailLayout rail_layout() const;
  // Places one group of rail entries from `start`; the group's height.
  static float stack_rail_group(const std::vector<RailKind>& kinds, const std::vector<float>& heights,
                                const std::vector<std::size_t>& group, ui_paint::Rect column, float start, float gap,
                                float square, std::vector<ui_paint::Rect>& rects);
  ClockLayout clock_layout(float scale) const;
  void set_identity(std::string id, std::string display);
  // Where the open dashboard's title starts.
  float title_x() const;
  // The avatar square, snapped as a square at `scale` (unsnapped at 0).
  ui_paint::Rect avatar_rect(float scale) const;
  ui_paint::Rect top_bar_rect() const;
  bool rail_item_enabled(RailKind kind, std::size_t index) const;
  // The enabled entry drawn at (x, y); the overflow entry is the one past
  // the last.
  std::optional<std::size_t> rail_hit(float x, float y) const;
  // The same in a layout already made (`rail_layout`).
  std::optional<std::size_t> rail_hit(const RailLayout& l, float x, float y) const;
  // An entry's kind; the overflow entry is a tile.
  RailKind rail_entry_kind(std::size_t index) const;
  // True when the chrome's hover state changed; updates the tip target.
  bool chrome_hover(float x, float y);
  void clear_chrome_hover();
  bool captures_pointer(float x, float y);
  bool window_drag_area(float x, float y);
  bool caption_press(float x, float y);
  std::optional<std::size_t> caption_release(float x, float y);
  bool tip_visible() const { return chrome_tip.shown; }
  // The fitted flat-view title for `room` (cached by name, font and room).
  const std::string& fitted_title(float room);
  void measure_title(std::size_t index);

  // ---- Card labels (viewer_labels.cpp)
  LabelBox label_layout(std::size_t index, const CameraRecord& camera, float scale) const;
  // The label metric values the scene carries (values 11, 0, 1, 2, 3, 5, 4,
  // 9, 6, 39, 7, 8): the render side and `label_layout` read them through
  // `dashboard_scene::pill_metrics`, one reading for the pills and the zones.
  std::array<float, 12> label_metric_values() const;
  // The pill under card `index`: the label's width and its margins.
  float pill_width(std::size_t index) const;
  // The room a pill keeps beside its name: the insets (and the close
  // button's, when labels carry buttons).
  float pill_margins() const;

  // ---- Raster extents and the deep zoom boost (viewer_extents.cpp)
  void raster_step(float stage_w, float stage_h, float scale);
  // The tier-2 reference: the ring's front card on screen times the margin.
  std::optional<std::array<std::uint32_t, 2>> front_extent(float scale) const;

  // ---- Modes, selection and input (viewer_input.cpp)
  ModeState mode() const;
  bool flat_focus() const;
  bool focus_state() const { return flat_focus(); }
  // With a settled selection, the first entry whose content is the
  // selected entry's content; otherwise none.
  std::optional<std::size_t> selected_group() const;
  void select(std::size_t index);
  void select_now(std::size_t index);
  void activate(std::size_t index, const docking::PanelCtx& ctx);
  void cycle_selection(std::int32_t step, const docking::PanelCtx& ctx);
  void close_flat(const docking::PanelCtx& ctx);
  std::optional<std::size_t> last_closed_index() const;
  std::pair<bool, docking::PanelId> focus_pane(std::int64_t step);
  bool focus_leaf(std::uint64_t dashboard_id, docking::PanelId leaf);
  void clear_focus();
  std::optional<std::pair<std::uint64_t, docking::PanelId>> focused_dashboard() const;
  // A pane of the dashboard open flat holds the keys (a press into it, or
  // the spotlight, gave them): they go to it before the window's shortcuts.
  bool pane_holds_keys() const;
  // That pane lets go of the keys (Escape's step once it has nothing of its
  // own left to close).
  void release_pane_keys();
  bool on_key(const docking::KeyEvent& event);
  bool on_context_click(float x, float y, float scale, const docking::PanelCtx& ctx);
  bool add_drag_wheel(std::int32_t notches);
  bool cancel_gestures(const docking::PanelCtx& ctx);
  bool cancel_card_drag();
  CursorKind splitter_cursor(float x, float y);
  CursorKind content_cursor(float x, float y);
  docking::Rect content_rect(float scale) const;
  // The open dashboard's share of a primary press, its release and moves.
  bool press_content(float x, float y, std::uint32_t mods, float scale, const docking::PanelCtx& ctx);
  bool release_content();
  // Before the release reaches the open dashboard: a pane it carries past
  // every drop zone is taken (`torn_pane`) rather than let go.
  bool keep_released_pane();
  bool move_content(float x, float y, const docking::PanelCtx& ctx);
  void pointer_leave(const docking::PanelCtx& ctx);
  void reset_transient(const docking::PanelCtx& ctx);

  // ---- The cards' selection by keys and the brief notice (viewer_cards.cpp)
  // The card the arrow keys chose while no dashboard is open: none until a
  // key chose one, and none once its dashboard left or its card closes.
  std::optional<std::size_t> picked_index() const;
  // The shown card the keys start from while none is chosen: on the
  // cylinder the one nearest the camera (the ring's front card), in the
  // grid the first. None without a shown card.
  std::optional<std::size_t> front_card() const;
  // Left (-1) or Right (+1) over the cards: the choice moves to the next
  // shown card from the chosen one, or from the front card while none is
  // chosen (a lone card is chosen itself); on the cylinder the ring turns
  // until it faces the camera. Nothing while a dashboard is open flat or
  // the viewer is frozen; true when the choice moved.
  bool step_picked(std::int32_t step);
  // Turns the ring, by the shorter way, until card `index` faces the
  // camera; nothing in the grid.
  void face_card(std::size_t index);
  // A line said over the stage for `kNoticeMs` and then gone (what a key
  // could not do, "Nothing selected to save"); a new one replaces it.
  void show_notice(std::string text);
  // The notice's text while it shows (empty otherwise), and how opaque it
  // is now: it fades in and out at its ends.
  std::string_view notice_text() const;
  float notice_opacity() const;
  // The notice's pill as the last frame laid it out (none while none shows).
  const std::optional<ui_paint::Rect>& notice_rect() const { return notice_rect_; }
  static constexpr double kNoticeMs = 2600, kNoticeFadeMs = 200;

  // ---- State -------------------------------------------------------------------
  text_engine::FontSystem& fonts;
  std::vector<DashboardEntry> dashboards;
  std::vector<CardRecord> cards;
  PreviewLabels labels;
  std::vector<PreviewSlot> browser_previews;
  bool new_card_shown = false;
  float new_card_title_width = 0;
  std::deque<std::uint64_t> retired_ids;
  std::vector<dashboard_scene::RasterRequest> raster_extents;  // {1, w, h, factor} per card
  std::vector<dashboard_scene::RasterRequest> raster_requests;  // this frame's, per card
  std::uint32_t extent_retargets = 0;
  bool extents_pending = false;
  std::vector<LabelBox> label_boxes;  // filled by the frame update
  bool frontmost_found = false;

  // Selection, modes and pointer.
  std::optional<std::size_t> selected;
  bool open_requested = false;
  OpenTween open_tween;
  SwitchTween switch_tween;
  dashboard_scene::Tween curtain = dashboard_scene::Tween::absent();
  std::optional<std::uint64_t> last_closed;
  // The card the arrow keys chose, by dashboard id (`picked_index`).
  std::optional<std::uint64_t> picked;
  std::optional<std::size_t> hovered;
  bool new_card_hovered = false;
  dashboard_scene::Tween new_card_fade = dashboard_scene::Tween::absent();
  bool label_button_hovered = false;
  float pointer_x = 0, pointer_y = 0, press_x = 0, press_y = 0;
  // The pointer is over the window: it moved there and has not left since
  // (the last position is kept after it leaves, and hovers nothing).
  bool pointer_inside = false;
  bool pressed = false;
  PressKind drag = PressKind::Idle;
  std::size_t drag_index = 0;
  struct CardDrag {
    bool active = false;
    std::uint64_t id = 0;
    std::size_t target = 0;
    float grab_x = 0, grab_y = 0;
  } card_drag;
  bool hook_captured = false, prompt_captured = false, browser_captured = false;
  std::optional<std::uint64_t> pending_close;  // a label's close button pressed, by dashboard id
  // The window's shared prompt, owned by the application and attached here:
  // it takes the pointer before every other layer while open, and the
  // viewer paints it in its prompt layer.
  ui_core::Prompt* prompt = nullptr;
  float wheel_remainder = 0;
  // The press lifted a new pane out of the rail (a release past every drop
  // zone makes none).
  bool rail_carry = false;
  // Outputs the application takes.
  bool new_card_clicked = false;
  std::optional<TornPane> torn_pane;
  std::optional<std::size_t> footer_clicked;
  // Seconds ticked, in f64 so clicks keep their meaning after days.
  double running_seconds = 0;
  double last_background_click = -3.4028234663852886e38;

  // Camera and layout.
  std::unique_ptr<CardLayout> layout;
  float distance = 6.0f;
  float tilt = -0.12f;
  dashboard_scene::Orbit spin = rest_spin();
  std::optional<LayoutTransition> transition;
  dashboard_scene::Rect4 viewport;
  bool fitted = false;
  std::array<float, 2> fit_size{0, 0};
  OrbitValues orbit_snapshot;
  float still_s = 0, tilt_still_s = 0;
  float ui_scale = 1.0f;
  bool curve = true;
  dashboard_scene::Tween curve_tween{0, 0, 1, 1, dashboard_scene::kLinear};
  bool auto_rotate = false;
  bool name_labels = true;
  bool deep_zoom = false;
  bool ids_overlay = false;
  bool grid = false;  // the grid layout is shown (`set_grid`)
  Ramp overlay{0, 0.25f};
  Ramp minimap{0, 0.18f};

  // Time.
  bool frozen = false;
  std::optional<double> frozen_at;
  float total_s = 0;
  bool live = false;

  // Widgets, chrome and look.
  Browser browser;
  Footer footer;
  HoverTip footer_tip, chrome_tip;
  std::vector<AvatarRequest> avatar_requests;
  std::unordered_map<std::uint64_t, AvatarPicture> avatar_images;
  std::unordered_set<std::uint64_t> forgotten_avatars;
  std::vector<Clock> clocks;
  std::optional<ConnectionStatus> connection;
  std::uint64_t preview_counter = 0;
  float clocks_width = 0;  // the clocks' layout width; 0 without clocks
  // What the header of a slide covering the stage needs from the title's
  // left edge (its title and its tabs with their labels): the clock line
  // takes only the room the bar has beyond it, and gives way first, so a
  // narrow window keeps every tab of the slide. 0: a slide with nothing
  // but its title, or none.
  float slide_title_room = 0;
  // The top bar's right part as last painted, from its right edge to the
  // leftmost of the clocks, the connection dot and the window buttons.
  float bar_keep = 0;
  float identity_initials_width = -1, connection_word_width = -1;
  std::unordered_map<std::string, float> rail_label_widths;  // tile labels by text
  std::array<std::vector<float>, 3> clock_widths;           // long, short, time; empty: not measured
  TipCache tip_cache;
  // Chrome inputs and hover state.
  std::vector<RailItem> rail_items;
  std::optional<std::size_t> rail_current, rail_hover, rail_pressed;
  bool avatar_hovered = false, avatar_pressed = false, connection_hovered = false;
  std::optional<std::size_t> clock_hovered;
  std::optional<Identity> identity;
  std::string identity_initials;  // of `identity`, made once by `set_identity`
  TipTarget tip_target;
  CaptionStrip caption;  // the window's title-bar buttons, from construction
  std::array<double, 3> backdrop{0, 0, 0};  // behind the bar while frozen
  ChromeColours chrome_colours = ChromeColours::from_theme(ui_paint::Theme::light());
  std::optional<TitleCache> title_cache;
  bool footer_measured = false;
  bool drag_strip = false;
  // Outputs of the chrome the application takes.
  AvatarSlot avatar_slot;
  std::optional<std::size_t> rail_clicked;
  bool avatar_clicked = false;
  std::uint64_t title_fits = 0;  // title fittings that shaped text
  std::uint64_t theme_index = 0;
  ui_paint::Theme theme_record;
  ui_paint::Palette theme;
  ui_paint::Linear stage_clear{};
  ViewerMetrics metrics;
  std::string style_icon = "arrow-square-out";
  bool content_flag = true;
  bool chrome_dirty = true;

  // Render-side links and tuning.
  std::uint32_t texture_limit = 8192;
  bool texture_flag = false;
  std::shared_ptr<BufferPool> buffer_pool;
  std::uint8_t report_flag = 0;
  bool report_seen = false;
  std::unique_ptr<FrameHook> frame_hook;
  std::uint64_t raster_budget_k = 8;
  std::uint64_t glass_cap_g = 3;
  float raster_allowance_ms = 6.0f;
  float gpu_ms_per_mtexel = 1.0f;
  std::uint64_t round_robin = 0;
  std::optional<std::size_t> carried_candidate;
  float preview_margin = 4.0f;
  bool preview_breath = false;
  bool tier2 = true;
  float cut_slow_ms = 8.0f;
  bool cuts_inline = false;
  bool direct_draw = true;
  bool fill_legacy = false;
  std::uint64_t fresh_allocations = 0;

  // The per-frame update's own state.
  CutTotals cut_stats;
  std::array<float, 2> stage_size{-1, -1};
  float last_scale = 0;
  std::uint64_t chrome_records = 0;
  std::array<std::uint32_t, 2> stage_extent{};
  bool records_pending = false;
  bool preview_pending = false;
  float frame_record_ms = 0;
  std::uint32_t frame_records = 0;
  std::uint64_t direct_records = 0, direct_seen = 0;
  Body flat_body;
  bool flat_valid = false;
  // The frames recorded so far while the selected card opens (0 when none
  // opens): the flat recording starts with the opening's second.
  std::uint32_t opening_frames = 0;
  // The open dashboard's overlay quads (the spotlight shades, then each
  // pane's floating quads) as the flat recording left them, in window
  // logical px: the scene's extra rectangles while it is shown flat.
  std::vector<dashboard_scene::ExtraRect> flat_quads;
  Body new_card_body;  // the "New dashboard" card's title
  bool new_card_recorded = false;
  std::uint64_t flat_for = 0;
  bool label_buttons = true;
  std::array<LayerRecord, 8> layers;
  // The periodic report's window (120 frames) and the render side's
  // figures it quotes, as last reported.
  std::uint32_t report_records = 0, report_frames = 0;
  DirectWindow direct_window;
  CutTotals cut_at_report;  // the cut totals when the last report was written
  std::uint64_t render_kits_live = 0, render_textures_pending = 0;
  // The render side's glyph atlas figures since the last report (taken and
  // zeroed by it); its other figures go into `direct_window` as they come.
  dashboard_scene::RenderFigures render_figures;

  static dashboard_scene::Orbit rest_spin() {
    dashboard_scene::Orbit o;
    o.decay = 1;
    o.epsilon = 0.0001f;
    return o;
  }

 private:
  void restyle_cards_and_labels();
  // Card `i`'s title measured and its label laid out again for its name,
  // the label's fades carried over.
  void relabel(std::size_t i);
  void count_reason(LiveReason r);
  bool tick_frozen(float dt);
  std::array<bool, 10> reasons_{};
  // The label width caps of the last tick.
  std::vector<float> label_caps_;
  void record_step(const RecordPainter& painter, float stage_w, float stage_h, float scale);
  void flat_record(const RecordPainter& painter, float scale, bool dirty);
  // The browser preview the drawer shows when its record is owed (the
  // candidate for this frame's preview record), its estimated cost and
  // whether the cards' budget was lowered by it; set by `record_step`.
  struct PreviewPlan {
    PreviewSlot* slot = nullptr;
    float estimate_ms = 0;
    bool reserved = false;
  };
  PreviewPlan plan_preview(bool pending_before);
  // Records the planned preview when the budget allows it (see
  // `record_step`); otherwise its wait goes up by one.
  void record_browser_preview(const RecordPainter& painter, const PreviewPlan& plan, bool cards_chosen,
                              float spent_ms);
  // Keeps the open content's overlay quads as the scene's extra rectangles.
  void collect_flat_quads(docking::DashboardContent& content);
  void record_titles(const RecordPainter& painter, float stage_w);
  void record_pills(const RecordPainter& painter, bool titles_ran);
  void periodic_report();
  void chrome_caches(float scale);
  void rail_layout_into(RailLayout& out) const;
  void clock_layout_into(ClockLayout& out, float scale) const;
  mutable std::vector<RailKind> rail_kinds_;
  mutable std::vector<float> rail_heights_;
  mutable std::array<std::vector<std::size_t>, 3> rail_groups_;
  // The overflow's scratch: the groups as given, the order entries are left
  // off in, and which are (a frame at a small size allocates nothing).
  mutable std::array<std::vector<std::size_t>, 3> rail_all_groups_;
  mutable std::vector<std::size_t> rail_off_order_;
  mutable std::vector<bool> rail_off_;
  RailLayout rail_scratch_;
  ClockLayout clock_scratch_;
  // The cards' presence tweens `needs_frame` hands on (asked every frame
  // tick: kept, so a tick allocates nothing once the deck has its cards).
  std::vector<dashboard_scene::Tween> presence_scratch_;
  bool on_avatar(float x, float y) const;
  // Whether the avatar stands at the rail's foot (`RailLayout::avatar`).
  bool avatar_stands() const;
  // Where the tip of rail entry `index` points, for the entries that have
  // one: squares, entries whose label is left off and the overflow entry.
  std::optional<ui_paint::Rect> rail_tip_at(std::size_t index) const;
  std::optional<ui_paint::Rect> rail_tip_at(const RailLayout& l, std::size_t index) const;
  const text_engine::Buffer& chrome_text(std::string_view text, float size, float line, bool mono,
                                         std::uint16_t weight);
  float chrome_text_width(std::string_view text, float size, float line, bool mono, std::uint16_t weight);
  std::uint32_t paint_layers(const RecordPainter& painter, float scale, std::array<float, 2> logical_size);
  void paint_minimap(ui_paint::UiPainter& painter, docking::DashboardContent& content);
  void paint_ids_overlay(ui_paint::UiPainter& painter, docking::DashboardContent& content, text_engine::FontSystem& f);
  // The ids overlay's shaped labels by text; emptied between frames only.
  std::unordered_map<std::string, std::unique_ptr<text_engine::Buffer>> overlay_texts_;
  dialog::PromptLabels prompt_labels_;
  IconVertexCache chrome_icons_;  // the chrome's placed icon vertices, kept from frame to frame
  struct Canvas {
    render_core::Mesh mesh;
    ui_paint::DrawLists lists;
  } chrome_canvas_;
  struct ChromeText {
    std::string text;
    float size = 0, line = 0;
    bool mono = false;
    std::uint16_t weight = 400;
    std::unique_ptr<text_engine::Buffer> buffer;
  };
  std::unordered_multimap<std::uint64_t, ChromeText> chrome_texts_;
  std::string missing_text_;
  std::string unreachable_text_;
  std::string run_notice_;
  bool stage_covered_ = false;
  std::optional<ui_paint::Rect> missing_rect_;
  // A one-line pill over the stage, right of the rail: centred in the stage
  // without `above`, else standing 12 px above that edge; edge, fill and ink
  // at `alpha`. Its rectangle.
  ui_paint::Rect paint_stage_pill(ui_paint::UiPainter& painter, const ui_paint::Rect& vp, std::string_view text,
                                  std::optional<float> above, ui_paint::Linear edge, ui_paint::Linear fill,
                                  std::uint32_t ink, float alpha);
  void paint_missing(ui_paint::UiPainter& painter, const ui_paint::Rect& vp, const std::string& text);
  // The notice and the clock time it was said at.
  std::string notice_;
  double notice_at_ms_ = 0;
  std::optional<ui_paint::Rect> notice_rect_;
  void paint_notice(ui_paint::UiPainter& painter, const ui_paint::Rect& vp);
  FittedTitle fitted_title_;
  std::vector<dashboard_scene::budget::WorkCandidate> candidates_;
  dashboard_scene::budget::WorkSelection selection_;
  render_core::Mesh flat_mesh_, flat_overlay_mesh_;
};

// The ids overlay's label of a pane: "pane:" and its path ("(root)" for the
// root leaf), then "—" without a component, else the component's type (when
// it has one) and "comp:" with the first 8 characters of its id.
std::string ids_label(std::string_view path, const std::optional<std::string>& type,
                      const std::optional<std::string>& id, bool has_component);


// Closes the popup a panel of the content holds open; true when one was.
bool dismiss_popup(docking::DashboardContent& content);

// The open-tween retargeting of select (goal 1) and close (goal 0).
void retarget_open(OpenTween& tween, float goal, double now, std::optional<std::size_t> index);

}  // namespace dashboard

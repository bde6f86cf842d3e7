#pragma once
// inspector-window: the event inspector, a secondary window in which the
// user looks at one hub event in detail. It opens on the hub's two asks:
// inspect event n (the event's header and payload: "Raw", "Tree",
// "Rendered" and, when the payload is a data document, a data view on
// "Data") and Show changes (two fires of one feed compared: a text summary
// and a data view of the changed row paths with previous, current and
// Δ values). The body is the hub's `InspectPane` inside a `FloatingFrame`
// titled "Event"; the "Data" tab hosts a `DataViewPane` made the first time
// a result carries a view and kept for the window's life.
//
// Threads: the window and everything it shows live on the frame thread.
// Decoding, comparing, view builds and the payload tabs' preparation run as
// jobs on the worker pool when one is attached (lane "inspector": one at a
// time; label "inspect" for both asks, so a queued older ask is superseded),
// else inline. Jobs own their inputs (shared immutable buffers) and answer
// only through the window's mailboxes. Every result carries the serial of
// its ask; one older than the window's current serial is retired unread.
//
// Never: keep a result by address (results and bodies are held by shared
// ownership and told apart by serial, so a reused address never looks
// unchanged); drop a large value on the frame thread while a pool exists
// (old bodies, old views, stale results and the pane's retired lists go to
// the pool's retire thread); fail the window on a bad payload or ask (every
// failure arrives as a result with a body, a payload that is no document
// shows as text).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/date.hpp"
#include "dataview-pane/adapter.hpp"
#include "dataview-pane/build.hpp"
#include "dataview-pane/pane.hpp"
#include "dataview-pane/reprojection.hpp"
#include "hub/inspect.hpp"
#include "table/style.hpp"
#include "tavrin-wire/fire_pair.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/theme.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace ui_paint {
class Paint;
}

namespace inspector_window {

using text_engine::FontSystem;
using ui_paint::Rect;

inline constexpr std::string_view kTitle = "Event";
inline constexpr float kWidth = 560, kHeight = 460;
inline constexpr float kMinWidth = 360, kMinHeight = 240;
// The OS window size asked for once per adopted result with a view.
inline constexpr float kWishedWidth = 900, kWishedHeight = 620;

// ---- the asks and the one result type of both jobs --------------------------------------------

// Inspect event n: its header and its payload bytes.
struct ResolveAsk {
  hub::EventHeader header;
  std::shared_ptr<const std::string> payload;
};

// Show changes: the event's header, the feed's name and the two fires.
struct ChangesAsk {
  hub::EventHeader header;
  std::string name;
  tavrin_wire::inspect::FirePair fires;
};

// The body `InspectPane` shows: the text and, when it parses as JSON, its
// tree; both shared and immutable.
struct Body {
  hub::inspect::SharedText text;
  hub::inspect::SharedValue tree;
};
Body build_body(std::string_view text);
// The same over a shared payload, which the body keeps (never copied).
Body build_body(hub::inspect::SharedText payload);

struct InspectorResult {
  // The request a built view answers (its data, the spec in effect and the
  // serial; every other field at its default) and the build, together.
  std::optional<dataview_pane::RequestState> resolved;
  std::optional<dataview_pane::BuiltView> build;
  Body body;
  std::uint64_t serial = 0;
  bool reset_view = false;  // a changes result: the pane switches to table
  // Why a payload shows as text only (empty when it built a view).
  std::string reason;
};
using SharedResult = std::shared_ptr<InspectorResult>;

// The failure texts of the changes work.
inline constexpr std::string_view kChangesPanicText =
    "Changes could not be computed: the comparison job failed. Try Show changes again.";

// Decodes the payload as a data document and builds its view; no view (and
// no body: the caller adds it) when it is none.
InspectorResult resolve_payload(std::uint64_t serial, std::string_view payload, bool want_chart, bool want_paths);
// Decodes the pair, compares and builds the change table; a failure is a
// body "Changes could not be computed: {}" without view. The summary gives
// each fire's time as the user reads it in `zone` (null: UTC).
InspectorResult compute_changes(std::uint64_t serial, ChangesAsk ask, bool want_paths, base::TimeZone zone);

// ---- look ---------------------------------------------------------------------------------------

// The look as the window reads it: the theme, the size index (0..2), the
// font choice and a version raised on every change.
struct WindowLook {
  ui_paint::Theme theme = ui_paint::Theme::light();
  std::uint8_t size = 1;
  std::uint8_t font = 0;
  std::uint64_t version = 0;
};
using LookSource = std::function<WindowLook()>;

// The colours the window lends its body, from the theme each frame.
struct InspectorStyle {
  hub::InspectLook inspect;
  table::TableStyle table;
  table::TableStyle table_contrast;
  ui_paint::Rgba link{};

  static InspectorStyle from_theme(const ui_paint::Theme& theme, bool dark);
};

// (0.299 R + 0.587 G + 0.114 B) / 255 < 0.5 over the window colour's bytes.
bool is_dark_look(const ui_paint::Theme& theme);
// The caption's spacing for a size index (2, 3, 5, 7, 11, 14) ... .
std::array<float, 6> spacing_for(std::uint8_t size);
// The InspectPane's metrics preset for a size index.
hub::InspectLook inspect_preset(std::uint8_t size, const hub::InspectLook& colours);

// ---- input --------------------------------------------------------------------------------------

// A pending OS window move or resize (the application carries it out).
struct OsDrag {
  enum class Kind : std::uint8_t { None, Move, Resize };
  Kind kind = Kind::None;
  std::int8_t hx = 0, vy = 0;  // grabbed edges: -1 start, 1 end, 0 none
  friend bool operator==(const OsDrag&, const OsDrag&) = default;
};

namespace cursor {
inline constexpr std::uint8_t kHorizontal = 1, kVertical = 2, kDiagonalDown = 3, kDiagonalUp = 4, kColumn = 5,
                              kRowResize = 6;
}

// ---- the window ---------------------------------------------------------------------------------

class InspectorWindow {
 public:
  InspectorWindow(FontSystem& fonts, LookSource look_source);
  ~InspectorWindow();
  InspectorWindow(const InspectorWindow&) = delete;
  InspectorWindow& operator=(const InspectorWindow&) = delete;

  // Attaches the pool: payload tabs prepared off the thread, the pane
  // streaming.
  InspectorWindow& with_pool(ui_shell::WorkerPool pool);
  // The zone the changes' fire times are given in: the system's own from
  // construction (tests fix one).
  void set_time_zone(base::TimeZone zone) { zone_ = zone; }

  // ---- the asks (the application's, once per tick)
  void inspect_event(ResolveAsk ask, FontSystem& fonts);
  void show_changes(ChangesAsk ask, FontSystem& fonts);
  // Adopts what the jobs delivered and submits what the pane and the
  // InspectPane ask for; true when anything was adopted.
  bool on_due(FontSystem& fonts);

  // ---- per frame, in this order
  void layout(Rect window);
  bool animate(float dt, FontSystem& fonts);
  void prepare(FontSystem& fonts, float scale);
  void paint(ui_paint::Paint& painter, FontSystem& fonts);
  void paint_overlay(ui_paint::Paint& painter, FontSystem& fonts);
  // A new font or theme: every laid-out text is made again.
  void apply_look(FontSystem& fonts);

  // ---- input (window coordinates)
  bool pointer_move(float x, float y);
  void pointer_enter();
  void pointer_leave();
  bool pointer_down(float x, float y);
  bool pointer_up(float x, float y);
  bool wheel(float x, float y, float delta, bool zoom, bool shift);
  // Escape: the pane's popovers first, then the window.
  bool key_escape();
  std::optional<std::uint8_t> cursor_at(float x, float y) const;
  // The user closed the OS window: as the close button.
  void close() { close_window(); }

  // ---- the application's reads
  std::string title() const { return inspect_.title(); }
  std::optional<std::pair<float, float>> take_wished_size() { return std::exchange(wished_size_, std::nullopt); }
  OsDrag take_os_drag() { return std::exchange(os_drag_request_, {}); }
  void set_os_drag(bool on);
  std::uint64_t close_count() const { return close_count_; }
  bool take_closed() { return std::exchange(closed_, false); }

  bool is_open() const { return open_; }
  bool busy() const { return busy_; }
  // A payload, a changes set or a reprojection is still on the pool.
  bool in_flight() const { return busy_ || reprojecting_; }
  bool dirty() const { return dirty_; }
  bool dark() const { return dark_; }
  bool animating() const { return animating_; }
  std::uint64_t serial() const { return serial_; }
  bool has_pool() const { return pool_.has_value(); }
  const hub::InspectPane& inspect() const { return inspect_; }
  hub::InspectPane& inspect() { return inspect_; }
  const dataview_pane::DataViewPane* pane() const { return pane_.get(); }
  dataview_pane::DataViewPane* pane() { return pane_.get(); }
  const ui_core::FloatingFrame& frame() const { return frame_; }
  Rect frame_rect() const;
  Rect body_rect() const { return body_; }
  Rect pane_rect() const { return pane_rect_; }
  const Rect& window_rect() const { return window_; }
  const InspectorStyle& styles() const { return styles_; }
  const std::array<float, 6>& spacing() const { return spacing_; }
  std::uint64_t look_restyles() const { return look_restyles_; }
  std::uint64_t stale_results() const { return stale_results_; }
  const Body& body() const { return body_value_; }
  // Why the shown payload has no data view (empty when it has one).
  const std::string& reason() const { return reason_; }
  // What is waiting for the pool's retire thread (handed over each pump).
  std::size_t retire_backlog() const { return retire_list_.size(); }

 private:
  bool want_paths() const;
  void open_frame();
  void submit_or_run(SharedResult inline_result);
  void adopt(InspectorResult result, FontSystem& fonts);
  void retire(std::shared_ptr<const void> value);
  void apply_pane_metrics(std::uint8_t size);
  bool pump();
  void restyle_for(const WindowLook& look);
  bool on_data_tab() const { return inspect_.tab() == hub::inspect::kData && pane_ != nullptr; }
  void close_window();

  hub::InspectPane inspect_;
  LookSource look_source_;
  std::optional<std::uint64_t> look_key_;
  bool look_seen_ = false;
  std::unique_ptr<dataview_pane::DataViewPane> pane_;
  std::optional<ui_core::Label> title_label_;
  ui_core::FloatingFrame frame_;
  bool os_drag_ = false;
  OsDrag os_drag_request_;
  Rect window_{0, 0, kWidth, kHeight};
  Rect body_{};
  Rect pane_rect_{};
  WindowLook look_;
  ui_shell::ResultMailbox<InspectorResult> result_box_;
  ui_shell::ResultMailbox<hub::inspect::PrepareResult> tree_box_;
  ui_shell::ResultMailbox<dataview_pane::ReprojectionOutcome> reprojection_box_;
  ui_paint::Palette palette_ = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  std::array<float, 6> spacing_{};
  std::optional<ui_shell::WorkerPool> pool_;
  base::TimeZone zone_ = base::system_time_zone();
  // Held by preparation jobs while they use the shared job font system.
  std::shared_ptr<std::mutex> text_lock_ = std::make_shared<std::mutex>();
  float scale_ = 1;
  std::optional<std::pair<float, float>> wished_size_;
  InspectorStyle styles_;
  Body body_value_;
  std::string reason_;
  std::uint64_t serial_ = 0;
  bool busy_ = false;
  bool reprojecting_ = false;
  bool open_ = false;
  bool pressing_body_ = false;
  bool pressing_pane_ = false;
  bool dirty_ = true;
  bool dark_ = false;
  bool closed_ = false;
  bool animating_ = false;
  std::uint64_t close_count_ = 0;
  std::uint64_t look_restyles_ = 0;
  std::uint64_t stale_results_ = 0;
  std::vector<std::shared_ptr<const void>> retire_list_;
};

}  // namespace inspector_window

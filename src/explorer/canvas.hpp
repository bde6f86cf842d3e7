#pragma once
// The card canvas: the neighbourhood of the selected asset as cards and
// links on a pannable, zoomable view.
//
// This holds the view transform and its fitting, the pointer state machine
// (press, drag to pan, click, double click, hover), the timed transitions,
// and the pipeline that lays new content out on a worker pool without ever
// blocking the frame thread: every change of content or look raises the
// generation; one job runs per generation; a job that finds itself
// overtaken gives up before its work and discards its result after it;
// results come back through a one-slot mailbox that jobs hold only weakly,
// so a job of a dropped canvas posts nothing. Values that are costly to
// drop (layouts, contents, stale results, the old text context) go to the
// pool's retire thread.
//
// Frame thread only. Shared with jobs: the revision counter (atomic), the
// mailbox (mutex), the text context (mutex, held by a job for its whole
// layout; FreeType and HarfBuzz objects are never shared across threads,
// so the context owns its own font system) and the read-only layouts.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "explorer/canvas_layout.hpp"
#include "ui-paint/paint.hpp"
#include "ui-shell/worker.hpp"

namespace explorer {

struct CanvasClick {
  enum class Kind : std::uint8_t { Single, Double };
  Kind kind = Kind::Single;
  std::string id;
  friend bool operator==(const CanvasClick&, const CanvasClick&) = default;
};

struct ViewTransform {
  float scale = 1.0f;
  float pan_x = 0;
  float pan_y = 0;
  friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

// The font system layout jobs measure with, behind its lock.
struct CanvasTextContext {
  std::mutex mu;
  text_engine::FontSystem fonts;
  explicit CanvasTextContext(const text_engine::FontSetup& setup) : fonts(setup) {}
};

namespace canvas_timing {
inline constexpr float kTransition = 0.88f;
inline constexpr float kCardMove = 0.52f;
inline constexpr float kViewAnimation = 0.46f;
inline constexpr double kDoubleClick = 0.35;
inline constexpr double kDragThreshold = 4.0;  // the sum of both axis distances
inline constexpr float kFitMargin = 0.95f;
inline constexpr float kMinScale = 0.1f;
inline constexpr float kMaxScale = 1.0f;
}  // namespace canvas_timing

float smoothstep(float s);

// The colours the canvas paints with besides each kind's inks (from the
// explorer view's look).
struct CanvasPalette {
  ui_paint::Rgba link, selected_link, outline;
  explorer_core::InkTriple fallback;  // cards whose kind is out of range
  float radius = 6;
};

// The label of the card layout jobs on the canvas's lane: a newer layout
// takes the place of one still queued.
inline constexpr std::string_view kLayoutJobLabel = "picture";

class Canvas {
 public:
  // Seconds on a monotonic clock.
  using Clock = std::function<double()>;

  Canvas();
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Without a pool, layouts run inline in `update`; with one, on `lane`.
  void set_pool(std::optional<ui_shell::WorkerPool> pool, std::string lane);
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // The layout computation (`layout_cards` unless replaced): tests put a
  // failing one here to exercise the failure marker.
  using LayoutFn = std::function<LayoutResult(text_engine::FontSystem&, const CanvasLook&,
                                              std::shared_ptr<const CardContent>,
                                              const std::shared_ptr<const CanvasLayout>&, std::uint8_t, bool)>;
  void set_layout_function(LayoutFn fn) { layout_fn_ = std::move(fn); }
  void set_view_size(float w, float h);
  void set_layout_option(std::uint8_t option);
  // With auto-fit every adopted layout fits the view; without it the view
  // moves only when the new content no longer fits (0.5 px slack).
  bool auto_fit = false;
  // Zooms about (px, py) (view coordinates): ×1.1 for a negative delta,
  // ÷1.1 otherwise, clamped to 0.1..5; the pan keeps the point in place.
  void zoom_at(float px, float py, float delta);
  // Jumps to a transform, ending any view animation.
  void set_view(ViewTransform v);
  // Moves the view to the fit by the view animation (the explorer view's
  // refit after a viewport change); nothing while a size is 0 or less.
  void animate_to_fit();
  void clear_pointer();
  // Cards are hit only when the shown layout was made from the newest
  // content: while newer content waits, positions under the pointer are
  // about to change.
  bool input_current() const { return pending_ == nullptr; }

  std::optional<std::string> selected;

  void set_content(std::shared_ptr<const CardContent> content);
  // Once per frame. A look whose card widths are unusable is refused and
  // the previous one kept.
  void update(text_engine::FontSystem& fonts, const CanvasLook& look);
  bool tick(float dt);
  // After a change of fonts: every card is measured again.
  void restyle();

  void press(double x, double y);
  bool pointer_move(double x, double y);
  std::optional<CanvasClick> release(double x, double y);
  std::optional<std::string> card_at(double x, double y) const;
  ViewTransform fit() const;

  // Links, then cards, in content coordinates (the caller sets the view
  // transform on the painter). Reads only the shared layout: no text is
  // measured here.
  void paint(ui_paint::Paint& painter, const std::vector<explorer_core::KindSpec>& kinds, const CanvasLook& look,
             const CanvasPalette& palette, bool dark) const;

  // Read by the explorer view and the painter.
  const std::shared_ptr<const CanvasLayout>& current() const { return current_; }
  const std::shared_ptr<const CanvasLayout>& next_layout() const { return next_; }
  bool has_pending() const { return pending_ != nullptr; }
  ViewTransform view() const { return view_; }
  CanvasPoint content_size() const { return content_size_; }
  std::uint64_t generation() const { return generation_; }
  bool job_running() const { return job_running_; }
  bool transition_running() const { return transition_running_; }
  float transition_elapsed() const { return transition_elapsed_; }
  bool view_animating() const { return view_anim_running_; }
  bool placed() const { return placed_; }
  const std::optional<std::string>& hovered() const { return hovered_; }
  std::uint8_t layout_option() const { return option_; }
  // Set by a failed layout; the explorer view reports it and clears it.
  bool layout_failed = false;
  // Jobs submitted so far (one per generation at most).
  std::uint64_t jobs_submitted() const { return jobs_submitted_; }

 private:
  struct Mailbox {
    std::mutex mu;
    std::optional<LayoutResult> slot;
  };
  enum class PressTarget : std::uint8_t { Background, Card };
  struct Press {
    PressTarget target = PressTarget::Background;
    std::string id;
    double x = 0, y = 0;
    float pan_x = 0, pan_y = 0;
    bool dragging = false;
  };
  struct LastClick {
    double at = 0;
    PressTarget target = PressTarget::Background;
    std::string id;
  };

  void bump();
  void requeue_current();
  void adopt_layout(LayoutResult result, const CanvasLook& look);
  template <class T>
  void retire(T value);
  double now() const;
  bool mailbox_waiting() const;

  bool job_running_ = false;
  std::uint64_t job_generation_ = 0;
  std::optional<std::string> hovered_;
  std::optional<Press> press_;
  std::optional<LastClick> last_click_;
  bool transition_running_ = false;
  float transition_elapsed_ = 0;
  bool view_anim_running_ = false;
  ViewTransform view_from_, view_to_;
  float view_anim_elapsed_ = 0;
  std::shared_ptr<const CanvasLayout> current_;
  std::optional<ui_shell::WorkerPool> pool_;
  std::string lane_;
  std::shared_ptr<std::atomic<std::uint64_t>> revision_;
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<const CanvasLayout> next_;
  std::shared_ptr<const CardContent> pending_;
  CanvasPoint content_size_;
  float view_w_ = 0, view_h_ = 0;
  std::shared_ptr<CanvasTextContext> text_context_;
  std::uint64_t font_generation_ = 0;
  std::uint64_t adopted_font_generation_ = 0;
  std::uint64_t generation_ = 0;
  std::optional<CanvasLook> look_;
  std::optional<CanvasLook> adopted_look_;
  std::optional<CanvasLook> refused_look_;
  ViewTransform view_;
  std::uint8_t option_ = 1;
  bool placed_ = false;
  std::uint64_t jobs_submitted_ = 0;
  Clock clock_;
  LayoutFn layout_fn_ = &layout_cards;
};

}  // namespace explorer

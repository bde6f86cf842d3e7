#pragma once
// The asset editor: the floating panel of the editor window in which the
// user reads or edits the payload text of one version of a library asset.
// A header (title and subtitle), a body fitted to the payload kind (a plain
// text editor, YAML or JSON with highlighting, a markdown source beside its
// live preview, a tree document beside its tree chart), a status line and
// two footer buttons ("Commit" with "Cancel", or with "Close" when read-only).
//
// The editor never talks to the service. The asset slot decides what opens
// (the window turns each of its asks into `open`, `open_view`, `close`,
// `commit_failed` or `rebase`), and the window's editor step takes the
// pending `CommitReport` right after the input that made it and hands it to
// the slot. A commit names the version its text was based on.
//
// Owned by the editor window and touched only on the frame thread; every
// call that shapes text takes the window's one font system. It must never
// discard edited text silently: while the text differs from what was
// opened, a press outside the panel is ignored and Escape or the window's
// close request ask first (a second one closes).
//
// Sections of the implementation: asset_editor.cpp (construction, opening,
// closing, the answers, the keyboard), asset_editor_frame.cpp (geometry,
// prepare, tick, pointer), asset_editor_paint.cpp (base, text layer, overlay).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "explorer-core/commit_report.hpp"
#include "explorer-core/config.hpp"
#include "explorer/metrics.hpp"
#include "markdown/content.hpp"
#include "text/editor.hpp"
#include "treechart/chart.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/scroll.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace markdown {
class MarkdownPane;
class MarkdownView;
}  // namespace markdown
namespace treechart {
class TreeChartPreview;
}
namespace ui_paint {
class Paint;
}

namespace explorer {

using explorer_core::CommitReport;
using ui_paint::Rect;

// The caret shows for the first half of each period.
inline constexpr float kCaretPeriod = 1.06f;
inline constexpr float kCaretOn = 0.53f;
// Lines highlighted per frame at most; the answer keeps frames coming.
inline constexpr std::uint64_t kHighlightBudget = 2000;
// Two presses at most this far apart (seconds, pixels per axis) count on.
inline constexpr float kMultiClickSeconds = 0.4f;
inline constexpr double kMultiClickDistance = 4;
// The panel's requested size never goes below this nor above the cap.
inline constexpr float kPanelMinWidth = 320, kPanelMinHeight = 240;
inline constexpr float kPanelMaxWidth = 720, kPanelMaxHeight = 560;

// What the pointer drags since the last press.
enum class EditorDrag : std::uint8_t { SelectText = 0, Splitter = 1, Preview = 2, Nothing = 3 };

// Split modes of a markdown or tree body.
inline constexpr std::uint8_t kSplitEditor = 0, kSplitBoth = 1, kSplitPreview = 2;

// The view toggle's (bar height, button size, gap) and the tree chart's
// seven metrics, by text size (12, 13 or 15 within 0.5; any other is 13).
struct ToggleMetrics {
  float bar_height = 30, button_size = 22, gap = 8;
  // The strip the three buttons take at the right of the title row.
  float strip_width() const { return 3 * button_size + 3 * gap; }
};
ToggleMetrics toggle_metrics(float text_size);
treechart::ChartMetrics chart_metrics(float text_size);

// The panel's rectangles, computed from the window size, the metrics and
// the button label widths by every operation that needs them.
struct EditorGeometry {
  Rect frame, title, subtitle, status, body, commit, other;
  std::optional<Rect> toggle;  // the view toggle strip, when shown
};

// Where and how the window draws the source editor's glyphs this frame.
struct EditorTextLayer {
  Rect clip;
  float origin_x = 0, origin_y = 0;
  float alpha = 1;
  std::uint32_t colour = 0;  // ARGB
};

class AssetEditor {
 public:
  // A closed editor with an empty plain view, no labels and no outcome.
  AssetEditor(const ExplorerMetrics& metrics, text_engine::FontSystem& fonts);
  ~AssetEditor();
  AssetEditor(const AssetEditor&) = delete;
  AssetEditor& operator=(const AssetEditor&) = delete;

  // --- what the window hands over
  // The node kinds of tree documents; a copy goes to every tree body opened.
  void set_node_kinds(std::vector<treechart::NodeStyle> kinds);
  // The markdown style of the window's look; an open markdown body adopts it.
  void set_markdown_style(markdown::StyleHandle style);
  // After a look change: every label is built again, the source editor is
  // restyled and a tree chart laid out again without animation.
  void apply_look(text_engine::FontSystem& fonts);

  // --- the asset slot's asks
  void open(std::string title, std::string subtitle, std::string_view text, std::uint64_t base_version,
            std::uint8_t payload_kind, const ExplorerMetrics& metrics, text_engine::FontSystem& fonts);
  void open_view(std::string title, std::string subtitle, std::string_view text, std::uint8_t payload_kind,
                 const ExplorerMetrics& metrics, text_engine::FontSystem& fonts);
  // The commit was written: closes and reports nothing.
  void close();
  void commit_failed(std::string message);
  // A conflict: the next commit is based on `latest`; the baseline stays.
  void rebase(std::uint64_t latest, std::string subtitle);
  // The pending outcome, moved out (none is left).
  std::optional<CommitReport> take_outcome() { return std::exchange(outcome_, std::nullopt); }

  // --- keyboard (each does nothing on a closed panel)
  bool undo(text_engine::FontSystem& fonts);
  bool redo(text_engine::FontSystem& fonts);
  void delete_forward(text_engine::FontSystem& fonts);
  void backspace(text_engine::FontSystem& fonts);
  void newline(text_engine::FontSystem& fonts);
  void indent(text_engine::FontSystem& fonts);
  void unindent(text_engine::FontSystem& fonts);
  void insert_text(std::string_view text, text_engine::FontSystem& fonts);
  std::optional<std::string> cut(text_engine::FontSystem& fonts);
  std::optional<std::string> copy() const;
  void select_all(text_engine::FontSystem& fonts);
  void motion(text::EditorMotion motion, bool extend, text_engine::FontSystem& fonts);
  // Escape and the window's close request. Closes with a closed report when
  // open, not committing and the text is unchanged, or when the user was
  // already asked about the unsaved changes; otherwise a changed text asks
  // first (in the status line). Answers whether the panel was open.
  bool close_if_idle();
  // Closes with a closed report without looking at `committing`.
  void dismiss();
  bool can_commit() const;

  // --- per frame, in this order: tick, prepare, paint, text layer, the
  // window's preview, overlay
  bool tick(float dt);
  void prepare(float window_w, float window_h, const ExplorerMetrics& metrics, const ui_paint::Palette& palette,
               text_engine::FontSystem& fonts);
  void paint(ui_paint::Paint& painter, float window_w, float window_h, const ExplorerMetrics& metrics,
             const ui_paint::Palette& palette) const;
  std::optional<EditorTextLayer> text_layer(float window_w, float window_h, const ExplorerMetrics& metrics,
                                            const ui_paint::Palette& palette) const;
  void paint_overlay(ui_paint::Paint& painter, float window_w, float window_h, const ExplorerMetrics& metrics,
                     const ui_paint::Palette& palette) const;

  // --- pointer (window coordinates)
  ui_core::FrameHit frame_hit(float window_w, float window_h, const ExplorerMetrics& metrics, double x,
                              double y) const;
  // A resize cursor code of the frame, or 255 when the content decides.
  std::uint8_t cursor_at(float window_w, float window_h, const ExplorerMetrics& metrics, double x, double y) const;
  // Where the content decides: whether the pointer shows the split's
  // left-right resize shape. True while the divider of a markdown or tree
  // body is dragged, or when the point is on its grab band while both
  // sides show and no commit is in flight (a press there would grab it).
  bool over_divider(double x, double y) const;
  bool pointer_press(float window_w, float window_h, const ExplorerMetrics& metrics, double x, double y, bool extend,
                     text_engine::FontSystem& fonts);
  bool pointer_move(float window_w, float window_h, const ExplorerMetrics& metrics, double x, double y,
                    text_engine::FontSystem& fonts);
  // Completes button clicks (Commit, Cancel or Close) and ends drags.
  void pointer_release(double x, double y, text_engine::FontSystem& fonts);
  // The window passes −40 × the wheel's lines; `scroll_horizontal` with Shift.
  void wheel(double x, double y, float delta);
  void scroll_horizontal(float delta);

  // --- geometry and what the window reads
  EditorGeometry geometry(float window_w, float window_h, const ExplorerMetrics& metrics) const;
  // The source editor's rectangle: the body for a plain view, the editor
  // side of the split otherwise; none while the split shows the preview only.
  std::optional<Rect> text_area(float window_w, float window_h, const ExplorerMetrics& metrics) const;
  // The preview's rectangle of a markdown or tree body showing it.
  std::optional<Rect> preview_rect() const;
  const markdown::MarkdownView* markdown_view() const;
  const treechart::TreeChart* tree_chart() const;
  // The source editor (the plain view's, or the one inside the split).
  const text::TextEditor& source() const;

  bool is_open() const { return open_; }
  bool committing() const { return committing_; }
  bool read_only() const { return read_only_; }
  // Drawn while the fade target is 1 or the fade value above 0.
  bool visible() const { return frame_.fade_target == 1 || frame_.fade > 0; }
  bool animating() const { return animating_; }
  bool text_busy() const { return text_busy_; }
  bool preview_busy() const { return preview_busy_; }
  // The user was asked about unsaved changes and has not answered yet.
  bool discard_asked() const { return discard_asked_; }
  const std::string& title() const { return title_; }
  const std::string& subtitle() const { return subtitle_; }
  const std::string& baseline() const { return *baseline_; }
  std::uint64_t base_version() const { return base_version_; }
  std::uint8_t payload_kind() const { return payload_kind_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<CommitReport>& outcome() const { return outcome_; }
  const std::optional<std::string>& status_text() const { return status_text_; }
  EditorDrag drag() const { return drag_; }
  float caret_phase() const { return caret_phase_; }
  std::uint8_t click_count() const { return click_count_; }
  float scrollbar_fade() const { return scrollbar_fade_; }
  const ui_core::FloatingFrame& frame() const { return frame_; }
  const ui_paint::IconButton& commit_button() const { return commit_button_; }
  const ui_paint::IconButton& other_button() const { return other_button_; }
  const std::array<float, 2>& button_widths() const { return button_widths_; }
  // 0 editor alone, 1 side by side, 2 preview alone; none for a plain view.
  std::optional<std::uint8_t> split_mode() const;

 private:
  struct PlainView {
    std::unique_ptr<text::TextEditor> editor;
  };
  struct MarkdownBody {
    std::unique_ptr<markdown::MarkdownPane> pane;
  };
  struct TreeBody {
    std::unique_ptr<treechart::TreeChartPreview> preview;
  };
  using PayloadView = std::variant<PlainView, MarkdownBody, TreeBody>;

  // Content
  std::string title_, subtitle_;
  // The text as opened, shared with the editor's buffer (never null).
  std::shared_ptr<const std::string> baseline_ = std::make_shared<const std::string>();
  std::uint64_t base_version_ = 0;
  std::uint8_t payload_kind_ = 0;
  PayloadView view_;
  std::vector<treechart::NodeStyle> node_kinds_;
  bool node_kinds_set_ = false;
  markdown::StyleHandle markdown_style_;
  ToggleMetrics toggle_{};

  // State flags
  bool open_ = false;
  bool committing_ = false;
  bool read_only_ = false;
  bool discard_asked_ = false;
  std::optional<CommitReport> outcome_;
  std::optional<std::string> error_;
  EditorDrag drag_ = EditorDrag::Nothing;

  // Widgets and caches
  ui_core::FloatingFrame frame_;
  std::optional<ui_core::Label> title_label_, subtitle_label_, status_label_;
  std::optional<std::array<ui_core::Label, 2>> button_labels_;
  std::optional<std::string> status_text_;
  ui_paint::IconButton commit_button_, other_button_;
  std::array<float, 2> button_widths_{0, 0};
  ui_core::Scrollbar vbar_, hbar_;
  std::optional<std::array<std::uint32_t, 8>> text_colours_;
  // The text's checks for the source revision they were made at: a
  // whole-text comparison runs once per edit, not once per frame.
  struct TextCheck {
    std::uint64_t revision = 0;
    bool differs = false;    // from the baseline
    bool non_blank = false;  // holds something besides white space
  };
  mutable std::optional<TextCheck> text_check_;
  // What the source editor was last laid out for.
  struct LayoutKey {
    std::uint64_t revision = 0;
    float width = -1, height = -1, scroll_y = -1, scroll_x = -1;
    std::array<std::uint32_t, 8> colours{};
    friend bool operator==(const LayoutKey&, const LayoutKey&) = default;
  };
  LayoutKey layout_key_;

  // Timers and counters
  float caret_phase_ = 0;
  float clock_ = 0;
  float pending_dt_ = 0;
  float scrollbar_fade_ = 0;
  bool over_text_ = false;
  struct Click {
    double x = 0, y = 0;
    float time = 0;
  };
  std::optional<Click> last_click_;
  std::uint8_t click_count_ = 0;
  bool preview_busy_ = false, text_busy_ = false, animating_ = false;

  text::TextEditor& source_mut();
  const TextCheck& check_text() const;
  bool text_differs() const;
  void refresh_tree(text_engine::FontSystem& fonts, bool relayout);
  bool editor_side_shown() const;
  bool edits_allowed() const;
  void edited();  // an edit: caret shown, the discard question withdrawn
  void close_with_report();
  void close_panel();
  bool toggle_shown() const;
  std::pair<Rect, Rect> scroll_tracks(Rect area) const;
  void place_toggle(const EditorGeometry& g);
  std::optional<Rect> split_editor_rect() const;
};

}  // namespace explorer

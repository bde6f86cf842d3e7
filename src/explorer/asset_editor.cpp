// The asset editor's model: construction, opening, closing, the slot's
// answers and the keyboard.
//
// Sections: helpers | construction and hand-overs | opening | closing and
// answers | keyboard | reading
#include "explorer/asset_editor.hpp"

#include <cmath>

#include "markdown/pane.hpp"
#include "markdown/style.hpp"
#include "text-engine/unicode.hpp"
#include "text/highlight.hpp"
#include "treechart/editor.hpp"

namespace explorer {

using explorer_core::PayloadKind;

// ---------------------------------------------------------------------------
// Helpers

namespace {

// 0 for 12, 1 for 13 (and every size that is not listed), 2 for 15.
int editor_size_column(float text_size) {
  // Sizes within half a unit count as listed: 11.5 to 12.5 gives column 0 and 14.5 to 15.5 gives
  // column 2. A size of 14 falls between them and gets column 1, as does NaN, for which both
  // comparisons are false.
  if (std::fabs(text_size - 12) <= 0.5f) return 0;
  if (std::fabs(text_size - 15) <= 0.5f) return 2;
  return 1;
}

// Every CR LF pair becomes LF, then every remaining CR becomes LF. The
// result is the one copy of the opened text: the editor's buffer holds it
// and the baseline shares it (a big asset is not held twice).
std::shared_ptr<const std::string> normalise_line_ends(std::string_view text) {
  // Text without a CR is copied as it stands. Otherwise one pass does both replacements: CR LF CR
  // b becomes LF LF b.
  if (text.find('\r') == std::string_view::npos) return std::make_shared<const std::string>(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out.push_back(text[i]);
    } else {
      out.push_back('\n');
      // Skips the LF of a pair, which would otherwise be written as a second line break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return std::make_shared<const std::string>(std::move(out));
}

ui_core::FloatingFrame editor_frame(float header_height) {
  ui_core::FloatingFrame f = ui_core::FloatingFrame::make(ui_core::FrameMode::Floating, 0, 0, {});
  f.has_close = false;
  f.title_drag = true;
  f.resize = ui_core::ResizeMode::All;
  f.min_size = {kPanelMinWidth, kPanelMinHeight};
  f.title_height = header_height;
  return f;
}

// Two text lines, one padding and 2 extra units: a small line of 14, a pad of 8 and a title line
// of 20 give 44. The result depends on the metrics, which is why open() builds a new frame.
float editor_header_height(const ExplorerMetrics& m) { return m.small_line_height() + m.pad() + m.title_line_height() + 2; }

text::EditorConfig asset_editor_config(const ExplorerMetrics& m, bool monospace) {
  text::EditorConfig c;
  c.family = monospace ? text_engine::Family::monospace() : text_engine::Family::sans_serif();
  c.font_size = m.text_size();
  c.line_height = m.line_height();
  c.padding = m.pad();
  c.tab_width = 2;
  // Monospace bodies keep their long lines unwrapped; proportional ones wrap.
  c.no_wrap = monospace;
  return c;
}

}  // namespace

// Shares its size column with chart_metrics, so the toggle bar and the chart change step at the
// same text sizes.
ToggleMetrics toggle_metrics(float text_size) {
  switch (editor_size_column(text_size)) {
    case 0: return {26, 20, 6};
    case 2: return {34, 26, 10};
    default: return {30, 22, 8};
  }
}

treechart::ChartMetrics chart_metrics(float text_size) {
  switch (editor_size_column(text_size)) {
    case 0: return {11, 15, 10, 14, 6, 12, 1.0f};
    case 2: return {15, 20, 12, 16, 10, 16, 1.4f};
    default: return {13, 18, 11, 15, 8, 14, 1.2f};
  }
}

// ---------------------------------------------------------------------------
// Construction and hand-overs

AssetEditor::AssetEditor(const ExplorerMetrics& metrics, text_engine::FontSystem& fonts)
    : view_(PlainView{std::make_unique<text::TextEditor>(asset_editor_config(metrics, false), fonts)}),
      frame_(editor_frame(editor_header_height(metrics))) {
  // The icons are set once here, while toggle_ is computed again by each open(). The plain editor
  // made above gives source() something to return before the first open().
  commit_button_.icon = "check";
  other_button_.icon = "x";
  toggle_ = toggle_metrics(metrics.text_size());
}

// Defined here because destroying the pane and the preview through their unique pointers needs the
// complete types, which this file includes.
AssetEditor::~AssetEditor() = default;

// Just stores the kinds. open() passes them to the tree preview it builds; a preview that is
// already open is not touched here.
void AssetEditor::set_node_kinds(std::vector<treechart::NodeStyle> kinds) {
  node_kinds_ = std::move(kinds);
  node_kinds_set_ = true;
}

void AssetEditor::set_markdown_style(markdown::StyleHandle style) {
  // Handles are compared as pointers, so a new handle with equal contents still goes through. A
  // null handle is stored but not sent to an open pane, and the next open() then falls back to the
  // light style.
  if (style == markdown_style_) return;
  markdown_style_ = std::move(style);
  if (auto* md = std::get_if<MarkdownBody>(&view_); md && markdown_style_) md->pane->view.set_style(markdown_style_);
}

// Drops the cached labels, status text, colours and layout key, since all of them may hold results
// of the old look, and then restyles the source editor. The tree is laid out again even though its
// text is unchanged, because text widths may differ.
void AssetEditor::apply_look(text_engine::FontSystem& fonts) {
  title_label_.reset();
  subtitle_label_.reset();
  status_label_.reset();
  button_labels_.reset();
  status_text_.reset();
  text_colours_.reset();
  layout_key_ = {};
  source_mut().restyle(fonts);
  refresh_tree(fonts, true);
}

namespace {

// The tree chart's text measuring over the window's font system.
struct EditorChartMeasure final : treechart::TextMeasure {
  // Held by reference, so the font system must outlive this object. refresh_tree makes one on the
  // stack for the length of a call.
  text_engine::FontSystem& fonts;
  explicit EditorChartMeasure(text_engine::FontSystem& f) : fonts(f) {}
  float text_width(std::string_view t, float size, float line) override {
    return ui_core::text::measure_width(t, size, line, fonts);
  }
};

}  // namespace

void AssetEditor::refresh_tree(text_engine::FontSystem& fonts, bool relayout) {
  auto* tree = std::get_if<TreeBody>(&view_);
  if (tree == nullptr) return;
  EditorChartMeasure measure(fonts);
  // Refresh comes first so that the layout below works on the chart that the refresh leaves
  // behind.
  tree->preview->refresh(measure);
  if (relayout) tree->preview->chart.relayout(measure);
}

// ---------------------------------------------------------------------------
// Opening

void AssetEditor::open(std::string title, std::string subtitle, std::string_view text, std::uint64_t base_version,
                       std::uint8_t payload_kind, const ExplorerMetrics& metrics, text_engine::FontSystem& fonts) {
  // 1-2. The state starts over; an outcome not taken yet is discarded (the
  // window's editor step takes outcomes before it applies asks).
  open_ = true;
  // Flags of the previous session must not leak into this one: a leftover committing_ or
  // read_only_ would block all edits, and a leftover discard_asked_ would let the first Escape
  // drop them.
  committing_ = false;
  read_only_ = false;
  discard_asked_ = false;
  title_ = std::move(title);
  subtitle_ = std::move(subtitle);
  base_version_ = base_version;
  payload_kind_ = payload_kind;
  error_.reset();
  outcome_.reset();
  drag_ = EditorDrag::Nothing;
  caret_phase_ = 0;
  last_click_.reset();
  click_count_ = 0;
  vbar_.dragging = 0;
  hbar_.dragging = 0;
  scrollbar_fade_ = 0;
  over_text_ = false;
  commit_button_.pressed = other_button_.pressed = false;
  commit_button_.hover = other_button_.hover = false;

  // 3. A fresh frame at the centre, continuing the old one's opacity.
  ui_core::FloatingFrame f = editor_frame(editor_header_height(metrics));
  // Reads the old frame_, so it has to run before the move below replaces it.
  f.copy_fade(frame_);
  f.open();
  frame_ = std::move(f);

  // 4.
  text_colours_.reset();

  // 5-6. The body for the payload kind, holding the normalised text.
  std::shared_ptr<const std::string> normalised = normalise_line_ends(text);
  // Computed before the bodies are built, as both split bodies take their bar height, button size
  // and gap from it.
  toggle_ = toggle_metrics(metrics.text_size());
  const auto kind = static_cast<PayloadKind>(payload_kind);
  if (kind == PayloadKind::Markdown) {
    // The fallback is made for this pane alone and not stored in markdown_style_, so a style set
    // later still counts as new and reaches the pane.
    markdown::StyleHandle style =
        markdown_style_ ? markdown_style_ : std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
    auto pane = std::make_unique<markdown::MarkdownPane>(std::move(style), asset_editor_config(metrics, false), fonts);
    pane->set_header_hidden(true, fonts);
    pane->set_metrics(toggle_.bar_height, toggle_.button_size, toggle_.gap, fonts);
    pane->toggle.select_mode(kSplitBoth);
    pane->editor.set_text(normalised, fonts);
    view_ = MarkdownBody{std::move(pane)};
  } else if (kind == PayloadKind::Tree) {
    auto preview =
        std::make_unique<treechart::TreeChartPreview>(node_kinds_, asset_editor_config(metrics, true), fonts);
    preview->set_editing(true, fonts);
    preview->set_toggle_metrics(toggle_.bar_height, toggle_.button_size, toggle_.gap, fonts);
    preview->toggle.select_mode(kSplitBoth);
    preview->chart.metrics = chart_metrics(metrics.text_size());
    preview->editor.set_text(normalised, fonts);
    view_ = TreeBody{std::move(preview)};
  } else {
    // Every kind other than Markdown and Tree lands here. One that is neither Yaml nor Data gets
    // proportional, wrapping text without a highlighter, and so does a number that matches no
    // known kind.
    const bool mono = kind == PayloadKind::Yaml || kind == PayloadKind::Data;
    auto editor = std::make_unique<text::TextEditor>(asset_editor_config(metrics, mono), fonts);
    // Set before the text, so the highlighter is already in place when set_text runs.
    if (kind == PayloadKind::Yaml) editor->set_highlighter(&text::highlight::yaml(), fonts);
    if (kind == PayloadKind::Data) editor->set_highlighter(&text::highlight::json(), fonts);
    editor->set_text(normalised, fonts);
    view_ = PlainView{std::move(editor)};
  }

  // 7-8.
  baseline_ = std::move(normalised);
  // The editor holds the baseline as given (its text joins the same lines
  // again): the first check is known without reading a megabyte back.
  text_check_ = TextCheck{source().revision(), false, text_engine::has_non_white_space(*baseline_)};
  // An empty key keeps a layout made for the previous body from being taken as current.
  layout_key_ = {};
  pending_dt_ = 0;
  preview_busy_ = false;
  text_busy_ = true;
  animating_ = true;
  title_label_.reset();
  subtitle_label_.reset();
  status_label_.reset();
  button_labels_.reset();
  status_text_.reset();
}

void AssetEditor::open_view(std::string title, std::string subtitle, std::string_view text,
                            std::uint8_t payload_kind, const ExplorerMetrics& metrics,
                            text_engine::FontSystem& fonts) {
  // Version 0 is a filler: read_only_ makes can_commit() false, so no commit is based on it.
  open(std::move(title), std::move(subtitle), text, 0, payload_kind, metrics, fonts);
  // Has to follow open(), which clears read_only_ and selects the split mode that the lines below
  // override.
  read_only_ = true;
  // The preview alone, but not locked: the toggle still switches it.
  if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->toggle.select_mode(kSplitPreview);
  // A plain body has no toggle and keeps showing its editor; there read_only_ alone blocks the
  // edits.
  if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->toggle.select_mode(kSplitPreview);
}

// ---------------------------------------------------------------------------
// Closing and answers

void AssetEditor::close_panel() {
  // Changes flags and the frame but keeps the body, the title and the baseline, so source() stays
  // valid after closing until the next open() replaces the body.
  open_ = false;
  committing_ = false;
  discard_asked_ = false;
  preview_busy_ = false;
  text_busy_ = false;
  frame_.close();
}

// Closes without a report: outcome_ keeps whatever it held.
void AssetEditor::close() { close_panel(); }

void AssetEditor::close_with_report() {
  close_panel();
  // The empty report tells whoever takes the outcome that the panel closed without handing over a
  // text.
  outcome_ = CommitReport{std::nullopt, 0};
}

// The result says whether the request was used up, not whether the panel closed; it is false just
// when nothing is open. With unsaved edits the first call asks and the second closes. Typing in
// between clears discard_asked_ through edited(), so the question comes again.
bool AssetEditor::close_if_idle() {
  if (!open_) return false;
  // While a commit is pending the request is swallowed, so the answer still finds the panel open.
  if (committing_) return true;
  if (text_differs() && !discard_asked_) {
    // Unsaved edits are never dropped on one key: the status line asks, and
    // the next Escape or close request discards them.
    discard_asked_ = true;
    return true;
  }
  close_with_report();
  return true;
}

// Skips the checks of close_if_idle: it closes even over unsaved edits or a pending commit.
void AssetEditor::dismiss() { close_with_report(); }

// The panel stays open with its text and base version, and clearing committing_ allows edits and
// another commit. The cached status label and text are dropped so that the message can show.
void AssetEditor::commit_failed(std::string message) {
  committing_ = false;
  error_ = std::move(message);
  status_label_.reset();
  status_text_.reset();
}

// Moves the base and leaves baseline_ alone, so the edits still count as different and can be
// committed. With base 3 and a newer version 4, rebase(4) makes the next commit go over 4. A
// pending commit flag or error is not cleared here.
void AssetEditor::rebase(std::uint64_t latest, std::string subtitle) {
  base_version_ = latest;
  subtitle_ = std::move(subtitle);
  subtitle_label_.reset();
}

const AssetEditor::TextCheck& AssetEditor::check_text() const {
  const text::TextEditor& ed = source();
  // The full text is read at most once per editor revision, since joining and comparing a big
  // asset is costly. Contents are compared, so undoing back to the opened text gives differs =
  // false although the revision has moved on. The returned reference shows new values after a
  // later check.
  if (!text_check_ || text_check_->revision != ed.revision()) {
    const std::string now = ed.text();
    text_check_ = TextCheck{ed.revision(), now != *baseline_, text_engine::has_non_white_space(now)};
  }
  return *text_check_;
}

bool AssetEditor::text_differs() const { return check_text().differs; }

bool AssetEditor::can_commit() const {
  // The flags are tested first, which spares a closed or blocked panel the text comparison. For an
  // opened text "a", both an unchanged "a" and a text of blanks are refused: the first does not
  // differ, the second has no visible character.
  if (!open_ || committing_ || read_only_) return false;
  const TextCheck& t = check_text();
  return t.differs && t.non_blank;
}

// ---------------------------------------------------------------------------
// Keyboard

bool AssetEditor::editor_side_shown() const {
  const std::optional<std::uint8_t> mode = split_mode();
  // A plain body has no mode and counts as shown. In a split body just the preview-only mode hides
  // the editor, and keys must not change text the user cannot see.
  return !mode || *mode != kSplitPreview;
}

// The common gate for everything that changes the text. Copying, selecting and moving the caret
// use weaker tests of their own.
bool AssetEditor::edits_allowed() const { return open_ && !committing_ && !read_only_ && editor_side_shown(); }

void AssetEditor::edited() {
  // Restarts the caret's phase after a change, and withdraws a pending discard question, because a
  // yes to it would now cover newer edits.
  caret_phase_ = 0;
  discard_asked_ = false;
}

bool AssetEditor::undo(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return false;
  const bool changed = source_mut().undo(fonts);
  // An undo with nothing to take back leaves the discard question standing.
  if (changed) edited();
  return changed;
}

bool AssetEditor::redo(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return false;
  const bool changed = source_mut().redo(fonts);
  if (changed) edited();
  return changed;
}

void AssetEditor::delete_forward(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().delete_forward(fonts);
  // Runs whether or not a character was removed, unlike in undo, redo and cut, which look at the
  // result first.
  edited();
}

void AssetEditor::backspace(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().backspace(fonts);
  edited();
}

void AssetEditor::newline(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().newline(fonts);
  edited();
}

void AssetEditor::indent(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().indent(fonts);
  edited();
}

void AssetEditor::unindent(text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().unindent(fonts);
  edited();
}

void AssetEditor::insert_text(std::string_view text, text_engine::FontSystem& fonts) {
  if (!edits_allowed()) return;
  source_mut().insert_text(text, fonts);
  edited();
}

std::optional<std::string> AssetEditor::cut(text_engine::FontSystem& fonts) {
  // A blocked cut returns nothing and does not turn into a copy.
  if (!edits_allowed()) return std::nullopt;
  std::optional<std::string> out = source_mut().cut(fonts);
  if (out) edited();
  return out;
}

std::optional<std::string> AssetEditor::copy() const {
  if (!open_) return std::nullopt;
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) {
    // A selection in the rendered Markdown wins over one in the source editor; if it yields no
    // text, the source selection is used. Copying also works in a read-only panel and during a
    // commit.
    if (md->pane->view.has_selection()) {
      std::string s = md->pane->view.selected_text();
      if (!s.empty()) return s;
    }
  }
  return source().selected_text();
}

void AssetEditor::select_all(text_engine::FontSystem& fonts) {
  // Allowed when read-only, since no text changes, but blocked during a commit. discard_asked_ is
  // left alone for the same reason.
  if (!open_ || committing_) return;
  source_mut().select_all(fonts);
  caret_phase_ = 0;
}

void AssetEditor::motion(text::EditorMotion m, bool extend, text_engine::FontSystem& fonts) {
  if (!open_ || committing_) return;
  source_mut().motion(m, extend, fonts);
  caret_phase_ = 0;
}

// ---------------------------------------------------------------------------
// Reading

const text::TextEditor& AssetEditor::source() const {
  // The one place that maps the open body to its editor. The reference lasts until open() replaces
  // view_.
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) return md->pane->editor;
  if (const auto* tree = std::get_if<TreeBody>(&view_)) return tree->preview->editor;
  return *std::get<PlainView>(view_).editor;
}

// The cast removes just the const added by as_const on an object that is not const here, so both
// versions share one lookup.
text::TextEditor& AssetEditor::source_mut() { return const_cast<text::TextEditor&>(std::as_const(*this).source()); }

// Empty for a plain body, which has no split; callers read that as the editor being visible.
std::optional<std::uint8_t> AssetEditor::split_mode() const {
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) return md->pane->toggle.mode;
  if (const auto* tree = std::get_if<TreeBody>(&view_)) return tree->preview->toggle.mode;
  return std::nullopt;
}

// Null unless a Markdown body is open. The pointer is not owning and ends with the body at the
// next open(); the same holds for tree_chart.
const markdown::MarkdownView* AssetEditor::markdown_view() const {
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) return &md->pane->view;
  return nullptr;
}

const treechart::TreeChart* AssetEditor::tree_chart() const {
  if (const auto* tree = std::get_if<TreeBody>(&view_)) return &tree->preview->chart;
  return nullptr;
}

}  // namespace explorer

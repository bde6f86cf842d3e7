// The asset editor's panel geometry, its per-frame preparation and ticking,
// and its pointer handling.
//
// Sections: geometry | prepare | tick | pointer press | pointer move |
// release, wheel and cursor
#include <algorithm>
#include <cmath>

#include "base/ease.hpp"
#include "explorer/asset_editor.hpp"
#include "explorer/paint_util.hpp"
#include "fmt/format.h"
#include "markdown/pane.hpp"
#include "treechart/editor.hpp"

namespace explorer {

namespace {

// Moves `value` linearly towards `target`: dt / rise_s up, dt / fall_s down.
float editor_approach(float value, float target, float dt, float rise_s, float fall_s) {
  // Both branches clamp, so the value lands exactly on the target and never passes it; `tick`
  // depends on that when it compares the two with `!=`. With rise_s 0.24, a dt of 0.06 adds 0.25,
  // so going from 0 to 1 takes four such steps.
  if (value < target) return std::min(value + dt / rise_s, target);
  if (value > target) return std::max(value - dt / fall_s, target);
  return value;
}

// The eight span colours of the source editor (key, string, number,
// literal, comment, punctuation, tag, error).
std::array<std::uint32_t, 8> editor_span_colours(const ui_paint::Palette& p) {
  // The order is the contract here, since the colours are told apart by position alone.
  // `accent_text` stands twice, so literals and tags look the same.
  return {p.accent_argb, p.success, p.warning_text, p.accent_text, p.text_faint, p.text_muted, p.accent_text, p.danger};
}

// Scales only the alpha byte and keeps the colour bits. The clamp keeps the product within one
// byte before the shift; an opaque 255 with e = 0.4 becomes 102.
std::uint32_t editor_alpha_factor(std::uint32_t argb, float e) {
  const float a = std::clamp(static_cast<float>(argb >> 24) * e, 0.0f, 255.0f);
  return (static_cast<std::uint32_t>(a) << 24) | (argb & 0x00FFFFFFu);
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry

EditorGeometry AssetEditor::geometry(float window_w, float window_h, const ExplorerMetrics& m) const {
  const float pad = m.pad();
  EditorGeometry g;
  // 1. The requested size: 8 pads less than the window, within 320 × 240 and 720 × 560.
  const float req_w = std::min(std::max(kPanelMinWidth, window_w - 8 * pad), kPanelMaxWidth);
  // The minimum is applied even when the window is smaller than that. With a pad of 12, a window
  // height of 500 asks for 404, while 300 gives 204 and is raised to 240.
  const float req_h = std::min(std::max(kPanelMinHeight, window_h - 8 * pad), kPanelMaxHeight);
  // 2. Placed by the frame: centred until moved, inside the window's margins.
  g.frame = frame_.placed_rect(Rect{0, 0, window_w, window_h}, req_w, req_h);
  // Everything below is derived from the placed frame, so header, body and footer follow a move or
  // resize without any state of their own.
  const Rect& f = g.frame;
  // 3-4.
  g.title = {f.x + pad, f.y + pad, f.width - 2 * pad, m.title_line_height()};
  g.subtitle = {f.x + pad, f.y + pad + m.title_line_height() + 2, f.width - 2 * pad, m.small_line_height()};
  // 5.
  const float bh = std::max(m.control_height() + 6, 26.0f);
  // The widths stay 0 until `prepare` has measured the labels, and the floor of 84 stands in until
  // then. Index 0 is the commit button, index 1 the other one.
  const float wc = std::max(button_widths_[0], 84.0f);
  const float wx = std::max(button_widths_[1], 84.0f);
  // The footer is laid out from the right: this button is anchored to the bottom right corner, and
  // the commit button is then placed 8 pixels to its left.
  g.other = {f.x + f.width - pad - wx, f.y + f.height - pad - bh, wx, bh};
  g.commit = {g.other.x - 8 - wc, g.other.y, wc, bh};
  // 6-7.
  g.status = {f.x + pad, g.other.y - 6 - m.small_line_height(), f.width - 2 * pad, m.small_line_height()};
  // This sum ends one pad below the subtitle. It repeats the terms of the subtitle rectangle
  // above, so a change to the header's spacing has to be made in both.
  const float body_y = f.y + 2 * pad + m.title_line_height() + 2 + m.small_line_height();
  g.body = {f.x + pad, body_y, f.width - 2 * pad, std::max(g.status.y - 6 - body_y, 3 * m.line_height())};
  // 8.
  if (toggle_shown()) {
    // With the default metrics the strip is 3 × 22 + 3 × 8 = 90 pixels wide. It overlaps the right
    // end of the title rectangle, which is not narrowed here; `prepare` shortens the title label
    // instead.
    const float w = toggle_.strip_width();
    g.toggle = Rect{g.title.x + g.title.width - w, g.title.y, w, m.title_line_height()};
  }
  return g;
}

// While a commit is in flight the geometry has no toggle rectangle, and that alone switches off
// placing, pressing and hovering the mode buttons, because each of those paths tests the rectangle
// first.
bool AssetEditor::toggle_shown() const { return !committing_ && !std::holds_alternative<PlainView>(view_); }

// The split works out its own panes from the body rectangle that `prepare` hands it, so the answer
// reflects the last `prepare` rather than a window size passed in now.
std::optional<Rect> AssetEditor::split_editor_rect() const {
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) return md->pane->toggle.panes().editor;
  if (const auto* tree = std::get_if<TreeBody>(&view_)) return tree->preview->toggle.panes().editor;
  return std::nullopt;
}

// A plain view is computed afresh from the arguments, whereas a split body ignores them. Callers
// must handle an empty answer, which means there is no text to hit, scroll or lay out.
std::optional<Rect> AssetEditor::text_area(float window_w, float window_h, const ExplorerMetrics& m) const {
  if (std::holds_alternative<PlainView>(view_)) return geometry(window_w, window_h, m).body;
  return split_editor_rect();
}

std::optional<Rect> AssetEditor::preview_rect() const {
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) return md->pane->toggle.panes().preview;
  if (const auto* tree = std::get_if<TreeBody>(&view_)) return tree->preview->toggle.panes().preview;
  return std::nullopt;
}

// Vertical and horizontal tracks of the text area's scroll bars.
std::pair<Rect, Rect> AssetEditor::scroll_tracks(Rect a) const {
  // The vertical track gives up 10 pixels when the text is wider than its viewport, so that the
  // two tracks do not cross in the corner. For a 200 × 100 area at the origin it spans y 2 to 98,
  // or 2 to 88 with the horizontal track starting at 89.
  const text::TextEditor& ed = source();
  const bool wide = ed.scroll_x().content > ed.scroll_x().viewport;
  const Rect v{a.x + a.width - 11, a.y + 2, 10, a.height - 4 - (wide ? 10.0f : 0.0f)};
  const Rect h{a.x + 2, a.y + a.height - 11, a.width - 14, 10};
  return {v, h};
}

// The buttons keep the rectangles of the last call, so the pointer code calls this before it tests
// them. Without a toggle rectangle they are left as they are.
void AssetEditor::place_toggle(const EditorGeometry& g) {
  if (!g.toggle) return;
  if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->place_mode_buttons(*g.toggle);
  if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->place_toggle(*g.toggle);
}

// ---------------------------------------------------------------------------
// Prepare

void AssetEditor::prepare(float window_w, float window_h, const ExplorerMetrics& m, const ui_paint::Palette& palette,
                          text_engine::FontSystem& fonts) {
  // 1. Text colours, dimmed while committing and faded with the panel.
  if (visible()) {
    // This step hangs on `visible()` and not on `open_`, so the text goes on fading with the panel
    // after it has closed. During a commit a fully shown panel gives e = 0.4.
    const float e = base::smoothstep(frame_.fade) * (committing_ ? 0.4f : 1.0f);
    std::array<std::uint32_t, 8> colours = editor_span_colours(palette);
    if (e < 1) {
      for (std::uint32_t& c : colours) c = editor_alpha_factor(c, e);
    }
    // `text_colours_` starts empty, so the first pass hands the palette over; later passes do so
    // only when a colour differs. The colours are also part of the layout key further down.
    if (text_colours_ != colours) {
      source_mut().set_palette(colours, fonts);
      text_colours_ = colours;
    }
  }
  // 2-3.
  if (!open_) return;
  // The terms add up to the distance from the panel's top edge to the bottom of the subtitle, so
  // the frame's title height takes in both header lines.
  frame_.title_height = m.small_line_height() + m.pad() + m.title_line_height() + 2;
  // 4-5. Labels, only when absent.
  if (!button_labels_) {
    // The button labels must exist before `geometry` is called below, because their measured
    // widths size the footer buttons. The second caption depends on `read_only_` and is chosen
    // only when the labels are built.
    button_labels_ = std::array{ui_core::Label::make("Commit", m.text_size(), m.line_height(), fonts),
                                ui_core::Label::make(read_only_ ? "Close" : "Cancel", m.text_size(), m.line_height(),
                                                     fonts)};
    // A caption 70 pixels wide gives a 98 pixel button; one of 50 gives 78, which `geometry`
    // raises to 84.
    for (std::size_t i = 0; i < 2; ++i) button_widths_[i] = (*button_labels_)[i].width(fonts) + 28;
  }
  // A label is built once and kept, so new title or subtitle text shows only after the matching
  // label has been reset.
  if (!title_label_) title_label_ = ui_core::Label::make(title_, m.title_size(), m.title_line_height(), fonts);
  if (!subtitle_label_) subtitle_label_ = ui_core::Label::make(subtitle_, m.small_size(), m.small_line_height(), fonts);

  const EditorGeometry g = geometry(window_w, window_h, m);

  // 6. The preview follows the edited source.
  bool preview_busy = false;
  if (auto* md = std::get_if<MarkdownBody>(&view_)) {
    // The pane fills the body, but its mode buttons sit up in the title row and therefore have to
    // be placed separately.
    md->pane->set_rect(g.body, fonts);
    place_toggle(g);
    md->pane->sync();
    preview_busy = md->pane->tick(pending_dt_, fonts);
  } else if (auto* tree = std::get_if<TreeBody>(&view_)) {
    tree->preview->set_rect(g.body, fonts);
    place_toggle(g);
    refresh_tree(fonts, false);
    preview_busy = tree->preview->tick(pending_dt_);
  }
  // `tick` has no font system, so it only adds up time and the preview is advanced here. Two ticks
  // of 0.016 before one `prepare` reach it as a single step of 0.032; clearing the sum keeps time
  // from being counted twice.
  pending_dt_ = 0;
  preview_busy_ = preview_busy;

  // 7. The status line, first match.
  std::string status;
  if (committing_) {
    status = "Committing\u2026";
  } else if (discard_asked_) {
    // The question ranks above a stored error, so the error is hidden, not lost, while the
    // question stands.
    status = "Unsaved changes \u2014 press Escape or close again to discard them.";
  } else if (error_) {
    status = *error_;
  } else if (const auto* tree = std::get_if<TreeBody>(&view_); tree && tree->preview->error) {
    status = tree->preview->error->display();
  } else {
    const auto [line, col] = source().cursor_line_col();
    status = fmt::format("Ln {}, Col {}", line, col);
  }
  // Shaping is skipped while the wording stays the same. A label that was reset is rebuilt even
  // for equal text, and the string is moved away only after the label has been made from it.
  if (status_text_ != status || !status_label_) {
    status_label_ = ui_core::Label::make(status, m.small_size(), m.small_line_height(), fonts);
    status_text_ = std::move(status);
  }

  // 8. Label widths; labels cut with the ellipsis.
  const float row = std::max(g.frame.width - 2 * m.pad(), 10.0f);
  // The title must stop 8 pixels short of the toggle. For a 720 wide panel with a pad of 12 the
  // row is 696, and a 90 pixel strip leaves 598.
  const float title_w =
      g.toggle ? std::max(g.frame.width - 2 * m.pad() - (g.toggle->width + 8), 10.0f) : row;
  auto fit = [&](ui_core::Label& label, float w) {
    label.max_width = w;
    label.layout(fonts);
  };
  fit(*title_label_, title_w);
  fit(*subtitle_label_, row);
  fit(*status_label_, row);
  for (ui_core::Label& l : *button_labels_) fit(l, 200);

  // 9. The source editor, when its side shows.
  // Each pass walks the whole text, so it runs only when its inputs moved:
  // the text, the area, the scroll, the colours, a cursor to reveal or
  // lines still waiting for colour.
  if (const std::optional<Rect> area = text_area(window_w, window_h, m)) {
    text::TextEditor& ed = source_mut();
    // The key holds the scroll offsets too, so scrolling by wheel or bar leads to a new layout
    // although the text is unchanged.
    const LayoutKey key{ed.revision(), area->width, area->height, ed.scroll_y().offset, ed.scroll_x().offset,
                        text_colours_.value_or(std::array<std::uint32_t, 8>{})};
    if (key != layout_key_ || text_busy_ || ed.reveal_cursor()) {
      ed.set_width(area->width, fonts);
      text_busy_ = ed.refresh(fonts, true, kHighlightBudget);
      ed.measure(fonts);
      ed.layout_view(std::max(area->height - 2 * m.pad(), 1.0f), area->width);
      // The key is read again after the pass because the pass itself may move the scroll, for
      // instance to reveal the cursor. Storing the earlier `key` would then differ in the next
      // frame and repeat the work.
      layout_key_ = LayoutKey{ed.revision(), area->width, area->height, ed.scroll_y().offset, ed.scroll_x().offset,
                              key.colours};
    }
  } else {
    text_busy_ = false;
  }

  // 10. Buttons.
  commit_button_.rect = g.commit;
  other_button_.rect = g.other;
  // The pointer code reads these flags between frames, so a press judges a button by its state at
  // the last `prepare`.
  commit_button_.enabled = can_commit() ? 1 : 0;
  other_button_.enabled = committing_ ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Tick

bool AssetEditor::tick(float dt) {
  bool bar_moving = false;
  if (open_) {
    // The phase stays below the period: 1.0 plus a dt of 0.1 wraps to 0.04, which is in the half
    // where the caret shows.
    caret_phase_ = std::fmod(caret_phase_ + dt, kCaretPeriod);
    // This clock advances only while the panel is open and is what times double and triple clicks,
    // so they depend on `tick` being called.
    clock_ += dt;
    pending_dt_ += dt;
    const float target = over_text_ ? 1.0f : 0.0f;
    scrollbar_fade_ = editor_approach(scrollbar_fade_, target, dt, 0.24f, 0.6f);
    bar_moving = scrollbar_fade_ != target;
  }
  // The frame is ticked on a closed panel as well, so that its fade can run to the end.
  const bool frame_moving = frame_.tick(dt);
  animating_ = frame_moving || bar_moving;
  // An open panel always asks for another frame, as its caret blinks. `animating_` leaves the
  // caret out and covers only the frame and the scroll bar fade.
  if (animating_ || open_ || text_busy_) return true;
  return preview_busy_;
}

// ---------------------------------------------------------------------------
// Pointer press

bool AssetEditor::pointer_press(float window_w, float window_h, const ExplorerMetrics& m, double x, double y,
                                bool extend, text_engine::FontSystem& fonts) {
  // False is returned only for a closed panel. An open one takes every press, wherever it falls,
  // so nothing beneath reacts to it.
  if (!open_) return false;
  drag_ = EditorDrag::Nothing;
  const EditorGeometry g = geometry(window_w, window_h, m);
  // The window may have changed size since the last `prepare`, so the rectangles that
  // `pointer_release` tests are renewed here.
  commit_button_.rect = g.commit;
  other_button_.rect = g.other;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);

  // 1. The view toggle in the title row.
  if (g.toggle && inside(*g.toggle, x, y)) {
    // The strip lies in the frame's move band, so it is tested before the frame; otherwise a press
    // on a mode button could start a move. The buttons are placed before the press for its hit
    // test, and once more after it in case the split has changed.
    place_toggle(g);
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->press_header(fx, fy, fonts);
    if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->press(fx, fy, fonts);
    place_toggle(g);
    return true;
  }
  // 2. The frame: its move band and edges, or outside it.
  switch (frame_.on_press(g.frame, fx, fy)) {
    case ui_core::kPressDrag:
      return true;
    case ui_core::kPressOutside:
      // Unsaved edits are never dropped by a stray press: only a panel
      // whose text is unchanged closes.
      if (!committing_ && !text_differs()) close_with_report();
      // A press outside is consumed even when the panel stays open.
      return true;
    default:
      break;
  }
  // 3. The footer buttons act on release.
  if (commit_button_.enabled != 0 && inside(g.commit, x, y)) {
    commit_button_.pressed = true;
    return true;
  }
  if (other_button_.enabled != 0 && inside(g.other, x, y)) {
    other_button_.pressed = true;
    return true;
  }
  // 4. The split's own controls and its divider.
  if (!committing_ && !std::holds_alternative<PlainView>(view_)) {
    std::uint8_t code = ui_core::ViewToggle::kNothing;
    if (auto* md = std::get_if<MarkdownBody>(&view_)) code = md->pane->toggle.on_press(fx, fy);
    if (auto* tree = std::get_if<TreeBody>(&view_)) code = tree->preview->toggle.on_press(fx, fy);
    if (code == ui_core::ViewToggle::kDivider) {
      drag_ = EditorDrag::Splitter;
      return true;
    }
    // This is a range test, so it relies on the order of the `ViewToggle` constants: the divider
    // and `kNothing` must not fall at or below `kPreview`.
    if (code <= ui_core::ViewToggle::kPreview) {
      place_toggle(g);
      return true;
    }
  }
  // 5. The scroll bars.
  const std::optional<Rect> area = text_area(window_w, window_h, m);
  if (area) {
    const auto [vt, ht] = scroll_tracks(*area);
    text::TextEditor& ed = source_mut();
    // The bar works on a copy of the scroll state, and only the difference goes back through the
    // editor. If the press moves the copy from 100 to 160, the editor is scrolled by 60. The bars
    // come before the committing check, so text can still be scrolled during a commit.
    ui_core::Scroll sy = ed.scroll_y();
    if (sy.content > sy.viewport && vbar_.press(sy, vt, fx, fy)) {
      ed.scroll_by(sy.offset - ed.scroll_y().offset);
      return true;
    }
    ui_core::Scroll sx = ed.scroll_x();
    // The axis must be set before the press, since this bar runs along x and its drag is later fed
    // the x coordinate.
    hbar_.axis = 0;
    if (sx.content > sx.viewport && hbar_.press(sx, ht, fx, fy)) {
      ed.scroll_x_by(sx.offset - ed.scroll_x().offset);
      return true;
    }
  }
  // 6.
  if (committing_) return true;
  // 7. The text.
  if (area && inside(*area, x, y)) {
    drag_ = EditorDrag::SelectText;
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->view.pointer_cancel();
    if (last_click_ && clock_ - last_click_->time <= kMultiClickSeconds &&
        std::fabs(x - last_click_->x) <= kMultiClickDistance && std::fabs(y - last_click_->y) <= kMultiClickDistance) {
      // The count runs 1, 2, 3 and back to 1, so a fourth quick press is a plain click again. Each
      // press is compared with the one just before it, not with the first of the series.
      click_count_ = static_cast<std::uint8_t>(click_count_ % 3 + 1);
    } else {
      click_count_ = 1;
    }
    last_click_ = Click{x, y, clock_};
    // The editor takes coordinates relative to its area. `extend` matters only for a single click;
    // the double and triple click calls do not receive it.
    const float rx = fx - area->x, ry = fy - area->y;
    text::TextEditor& ed = source_mut();
    if (click_count_ == 2) {
      ed.double_click(rx, ry, fonts);
    } else if (click_count_ == 3) {
      ed.triple_click(rx, ry, fonts);
    } else {
      ed.click(rx, ry, extend, fonts);
    }
    // Restarting the phase makes the caret visible at once at its new place.
    caret_phase_ = 0;
    return true;
  }
  // 8. The preview.
  if (const std::optional<Rect> preview = preview_rect(); preview && inside(*preview, x, y)) {
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->pointer_press(fx, fy);
    if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->pointer_down(x, y);
    drag_ = EditorDrag::Preview;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Pointer move

bool AssetEditor::pointer_move(float window_w, float window_h, const ExplorerMetrics& m, double x, double y,
                               text_engine::FontSystem& fonts) {
  if (!open_) return false;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // 1. A frame move or resize.
  if (frame_.drag_to(0, 0, fx, fy)) return true;
  // 2. A scroll bar drag.
  const std::optional<Rect> area = text_area(window_w, window_h, m);
  // Once grabbed, a bar follows the pointer even off its track, because only the dragging flag is
  // asked and not the position.
  if (area && (vbar_.dragging != 0 || hbar_.dragging != 0)) {
    const auto [vt, ht] = scroll_tracks(*area);
    text::TextEditor& ed = source_mut();
    if (vbar_.dragging != 0) {
      ui_core::Scroll sy = ed.scroll_y();
      vbar_.drag_to(sy, vt, fy);
      ed.scroll_by(sy.offset - ed.scroll_y().offset);
    } else {
      ui_core::Scroll sx = ed.scroll_x();
      hbar_.drag_to(sx, ht, fx);
      ed.scroll_x_by(sx.offset - ed.scroll_x().offset);
    }
    return true;
  }
  // 3. The divider and the preview's own drag.
  if (drag_ == EditorDrag::Splitter) {
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->splitter_drag(fx, fy, fonts);
    if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->drag(fx, fy, fonts);
    return true;
  }
  if (drag_ == EditorDrag::Preview) {
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->pointer_drag(fx, fy);
    if (auto* tree = std::get_if<TreeBody>(&view_)) {
      // The chart is addressed directly here and gets coordinates relative to the preview, unlike
      // `pointer_down` in `pointer_press`, which is given window coordinates.
      if (const std::optional<Rect> p = preview_rect()) tree->preview->chart.pointer_move(x - p->x, y - p->y);
    }
    return true;
  }
  // 4. Hover.
  bool changed = false;
  // `tick` reads this flag as the target of the scroll bar fade, so the bars appear while the
  // pointer is over the text and fade after it leaves.
  const bool over = area && inside(*area, x, y);
  if (over != over_text_) {
    over_text_ = over;
    changed = true;
  }
  const EditorGeometry g = geometry(window_w, window_h, m);
  if (g.toggle) {
    place_toggle(g);
    if (auto* md = std::get_if<MarkdownBody>(&view_)) changed |= md->pane->hover_header(fx, fy);
    // The tree preview's bar is hidden while it edits (its own hover would
    // skip the buttons), yet they show here in the title row.
    if (auto* tree = std::get_if<TreeBody>(&view_)) {
      ui_core::ViewToggle& t = tree->preview->toggle;
      for (ui_paint::IconButton* b : {&t.edit_button, &t.split_button, &t.preview_button}) {
        // A button without width has not been placed, so it cannot be hovered.
        const bool h = b->rect.width > 0 && inside(b->rect, x, y);
        if (h != b->hover) {
          b->hover = h;
          changed = true;
        }
      }
    }
  }
  for (ui_paint::IconButton* b : {&commit_button_, &other_button_}) {
    // A disabled button drops its hover even if the pointer has not left it, for example once a
    // commit has begun.
    const bool h = b->enabled != 0 && inside(b->rect, x, y);
    if (h != b->hover) {
      b->hover = h;
      changed = true;
    }
  }
  if (drag_ == EditorDrag::SelectText && area) {
    // There is no test that the pointer is still inside: a selection goes on beyond the area, with
    // negative coordinates to the left of it or above.
    source_mut().drag_to(fx - area->x, fy - area->y, fonts);
    return true;
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Release, wheel and cursor

void AssetEditor::pointer_release(double x, double y, text_engine::FontSystem& fonts) {
  if (!open_) return;
  // 3. Every drag ends.
  frame_.end_drag();
  vbar_.dragging = 0;
  hbar_.dragging = 0;
  if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->toggle.splitter.dragging = 0;
  if (auto* tree = std::get_if<TreeBody>(&view_)) tree->preview->toggle.splitter.dragging = 0;
  if (drag_ == EditorDrag::Preview) {
    if (auto* md = std::get_if<MarkdownBody>(&view_)) md->pane->pointer_release();
    if (auto* tree = std::get_if<TreeBody>(&view_)) {
      if (tree->preview->pointer_up(x, y, fonts)) caret_phase_ = 0;
    }
  }
  // 4-5. A click completes only inside the button it started on.
  const bool commit_hit = commit_button_.pressed && commit_button_.enabled != 0 && inside(commit_button_.rect, x, y);
  const bool other_hit = other_button_.pressed && other_button_.enabled != 0 && inside(other_button_.rect, x, y);
  // The pressed flags are cleared only after both hits have been worked out from them; a release
  // elsewhere thus cancels the click.
  commit_button_.pressed = other_button_.pressed = false;
  drag_ = EditorDrag::Nothing;
  // 6.
  if (commit_hit && can_commit()) {
    // The panel stays open, dimmed and locked against edits by pointer, until the slot answers
    // with `close`, `commit_failed` or `rebase`. `can_commit` was asked again just before, as the
    // button's flag dates from the last `prepare`.
    committing_ = true;
    error_.reset();
    discard_asked_ = false;
    status_label_.reset();
    // The report names the version the text was based on. If 7 was opened, it says 7, unless
    // `rebase` has since put a later number in `base_version_`.
    outcome_ = CommitReport{source().text(), base_version_};
  } else if (other_hit && !committing_) {
    // Cancel (or Close) is the user's explicit choice: no question.
    dismiss();
  }
}

// Only a pointer over the preview scrolls the preview. Everywhere else the source scrolls, even if
// the pointer is not over the text.
void AssetEditor::wheel(double x, double y, float delta) {
  if (!open_) return;
  const std::optional<Rect> preview = preview_rect();
  const bool at_preview = preview && inside(*preview, x, y);
  if (auto* md = std::get_if<MarkdownBody>(&view_); md && at_preview) {
    md->pane->scroll_by(delta);
    return;
  }
  if (auto* tree = std::get_if<TreeBody>(&view_); tree && at_preview) {
    tree->preview->wheel(x, y, delta);
    return;
  }
  source_mut().scroll_by(delta);
}

// No pointer position comes in, so this moves the source editor even when the pointer is over a
// preview.
void AssetEditor::scroll_horizontal(float delta) {
  if (!open_) return;
  source_mut().scroll_x_by(delta);
}

ui_core::FrameHit AssetEditor::frame_hit(float window_w, float window_h, const ExplorerMetrics& m, double x,
                                         double y) const {
  return frame_.hit_test(geometry(window_w, window_h, m).frame, static_cast<float>(x), static_cast<float>(y));
}

std::uint8_t AssetEditor::cursor_at(float window_w, float window_h, const ExplorerMetrics& m, double x,
                                    double y) const {
  if (!open_) return ui_core::kCursorNone;
  const EditorGeometry g = geometry(window_w, window_h, m);
  // The toggle strip wins over the frame's edges, in the same order as in `pointer_press`, so the
  // cursor does not promise a resize where a press would go to the buttons.
  if (g.toggle && inside(*g.toggle, x, y)) return ui_core::kCursorNone;
  return frame_.resize_cursor(g.frame, static_cast<float>(x), static_cast<float>(y));
}

bool AssetEditor::over_divider(double x, double y) const {
  if (!open_) return false;
  const ui_core::ViewToggle* toggle = nullptr;
  if (const auto* md = std::get_if<MarkdownBody>(&view_)) toggle = &md->pane->toggle;
  if (const auto* tree = std::get_if<TreeBody>(&view_)) toggle = &tree->preview->toggle;
  if (toggle == nullptr) return false;
  // A running drag is answered before the hit test, so the resize shape stays when the pointer
  // leaves the band.
  if (drag_ == EditorDrag::Splitter) return true;
  const ui_core::Splitter& s = toggle->splitter;
  // `blend` must be exactly zero, so the divider is not offered while that value is anything else,
  // even if the mode is already the split.
  return !committing_ && toggle->mode == ui_core::ViewToggle::kSplit && !s.locked && !s.collapsed &&
         s.blend == 0.0f && s.hit(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace explorer

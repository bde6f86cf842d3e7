// Markdown pane: chunk sync into keyed preview blocks, the toggle's modes
// and header, and the split-mode scroll sync.
#include "markdown/pane.hpp"

#include <algorithm>
#include <cmath>

namespace markdown {

namespace {

// The kind "md" has to match the name under which the constructor registers `markdown_factory`;
// the key is what later replace and remove edits address the block by.
BlockSpec chunk_spec(std::uint64_t key, std::string text) {
  BlockSpec s;
  s.key = key;
  s.text = std::move(text);
  s.kind = "md";
  return s;
}

}  // namespace

MarkdownPane::MarkdownPane(StyleHandle style, const text::EditorConfig& config, text_engine::FontSystem& fonts)
    : view(std::move(style)), editor(config, fonts), toggle(ui_core::ViewToggle::make()) {
  view.follow_tail = false;
  view.register_factory("md", markdown_factory);
}

void MarkdownPane::sync() {
  // `synced_revision_` starts empty and so compares unequal to any revision: the first call does a
  // full sync, even at revision 0.
  if (synced_revision_ != editor.revision()) {
    const std::vector<ChunkEdit> edits = sync_chunks(chunks_, split_chunks(editor.text()), next_key_);
    for (const ChunkEdit& e : edits) {
      if (const auto* r = std::get_if<chunk_edit::Replace>(&e)) {
        view.replace_block(chunk_spec(r->key, r->text));
      } else if (const auto* d = std::get_if<chunk_edit::Remove>(&e)) {
        view.remove_block(d->key);
      } else if (const auto* i = std::get_if<chunk_edit::Insert>(&e)) {
        BlockSpec spec = chunk_spec(i->key, i->text);
        // The content is built from `spec` before the next line moves `spec` into the view; the
        // two steps cannot be swapped.
        auto content = view.make_content(spec);
        view.insert_block(i->index, std::move(spec), std::move(content));
      }
    }
    synced_revision_ = editor.revision();
  }
  // Runs even when the text is unchanged, since the editor may have scrolled without an edit.
  sync_scroll();
}

void MarkdownPane::sync_scroll() {
  if (toggle.mode != ui_core::ViewToggle::kSplit) return;
  const float offset = editor.scroll_y().offset;
  // The stored offset starts as NaN, which equals nothing, so the first call passes. Later the
  // preview keeps its own scroll position until the editor moves.
  if (offset == last_editor_scroll_) return;
  last_editor_scroll_ = offset;
  const auto& starts = editor.line_starts();
  if (starts.empty()) return;
  const std::uint64_t line = starts.front().line;
  const auto it = std::find_if(chunks_.begin(), chunks_.end(), [&](const Chunk& c) {
    // A chunk of zero lines counts as one, so that its own first line still finds it.
    return line < c.first_line + c.line_count + (c.line_count == 0 ? 1 : 0);
  });
  if (it == chunks_.end()) return;
  const std::size_t i = static_cast<std::size_t>(it - chunks_.begin());
  const std::size_t n = view.blocks().size();
  const auto& tops = view.tops();
  // Index n is read for the last block's end, so `tops` needs one entry more than there are
  // blocks.
  const float a = tops[std::min(i, n)], b = tops[std::min(i + 1, n)];
  // A line between chunks belongs to the following one at share 0; without the test the unsigned
  // subtraction would wrap.
  const float into = line < it->first_line ? 0.0f : static_cast<float>(line - it->first_line);
  const float f = into / static_cast<float>(std::max<std::uint64_t>(it->line_count, 1));
  view.scroll.offset = a + (b - a) * std::min(f, 1.0f);
  view.scroll.clamp();
}

bool MarkdownPane::tick(float dt, text_engine::FontSystem& fonts) {
  // Both ticks run before the results are joined; a direct `||` would skip the view while the
  // toggle animates.
  const bool t = toggle.tick(dt);
  const bool v = view.tick(dt, fonts);
  return t || v;
}

// Has to follow each change to the toggle's layout. A pane that is not shown keeps its last size.
void MarkdownPane::apply(text_engine::FontSystem& fonts) {
  const ui_core::ViewPanes p = toggle.panes();
  if (p.editor) editor.set_width(p.editor->width, fonts);
  if (p.preview) view.set_viewport(*p.preview);
}

void MarkdownPane::set_rect(Rect rect, text_engine::FontSystem& fonts) {
  toggle.set_rect(rect);
  apply(fonts);
}

void MarkdownPane::set_metrics(float header_height, float button_size, float button_gap,
                               text_engine::FontSystem& fonts) {
  toggle.set_metrics(header_height, button_size, button_gap);
  apply(fonts);
}

void MarkdownPane::set_header_hidden(bool hidden, text_engine::FontSystem& fonts) {
  toggle.set_bar_hidden(hidden);
  apply(fonts);
}

void MarkdownPane::lock_mode(std::uint8_t mode, text_engine::FontSystem& fonts) {
  toggle.set_mode(mode);
  apply(fonts);
}

std::uint8_t MarkdownPane::press_header(float x, float y, text_engine::FontSystem& fonts) {
  const std::uint8_t code = toggle.on_press(x, y);
  if (code <= ui_core::ViewToggle::kPreview) apply(fonts);
  return code;
}

void MarkdownPane::splitter_drag(float x, float y, text_engine::FontSystem& fonts) {
  toggle.on_drag(x, y);
  apply(fonts);
}

bool MarkdownPane::hover_header(float x, float y) {
  bool changed = false;
  for (ui_paint::IconButton* b : {&toggle.edit_button, &toggle.split_button, &toggle.preview_button}) {
    const bool hover = b->rect.width > 0 && b->rect.contains(x, y);
    if (hover != b->hover) {
      b->hover = hover;
      changed = true;
    }
  }
  return changed;
}

// Lays the buttons out from the right edge. With x 0, width 200, size 20 and gap 4, preview sits
// at 176, split at 152 and edit at 128, and the result is (20, 24).
std::pair<float, float> MarkdownPane::place_mode_buttons(Rect rect) {
  const float s = toggle.button_size, g = toggle.button_gap;
  const float px = rect.x + rect.width - g - s, py = rect.y + (rect.height - s) / 2;
  toggle.preview_button.rect = {px, py, s, s};
  toggle.split_button.rect = {px - (g + s), py, s, s};
  toggle.edit_button.rect = {px - 2 * (g + s), py, s, s};
  return {s, g + s};
}

void MarkdownPane::pointer_press(float x, float y) {
  view.pointer_press(x, y);
  // Cleared after the view's handler, so the flag ends false whatever the handler did to it.
  view.follow_tail = false;
}

void MarkdownPane::pointer_drag(float x, float y) {
  view.pointer_drag(x, y);
  view.follow_tail = false;
}

void MarkdownPane::pointer_release() {
  view.pointer_release();
  view.follow_tail = false;
}

void MarkdownPane::scroll_by(float dy) {
  view.scroll.scroll_by(dy);
  view.follow_tail = false;
}

}  // namespace markdown

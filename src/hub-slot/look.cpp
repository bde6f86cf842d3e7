// HubSlot: following the window's look, the keyboard dispatch, painting;
// and the hub tab ("hub.v1").
#include "hub-slot/look.hpp"

#include "os/clipboard.hpp"
#include "ui-paint/palette.hpp"

namespace hub_slot {

// --- Look -------------------------------------------------------------------------

void HubSlot::sync_look() {
  const WindowLook look = look_source_();
  const bool now_dark = look_is_dark(look.theme);
  std::uint64_t version = 0;
  std::size_t preset = 1;
  {
    auto settings = text_settings_->hold();
    version = settings->version;
    preset = settings->preset;
  }
  if (now_dark == dark && version == settings_seen) return;
  if (version != settings_seen) {
    dark = now_dark;
    settings_seen = version;
    pane_.apply_theme(look_preset(preset), *fonts_);
  } else {
    dark = now_dark;
  }
  pane_.set_markdown_theme(build_theme(look));
  pane_.apply_look(*fonts_);
  refresh();
}

// --- Keys ----------------------------------------------------------------------------

bool HubSlot::key(const document_host::EditKey& key) {
  using K = document_host::EditKey::Kind;
  bool answer = true;
  switch (key.kind) {
    case K::Text: pane_.insert_text(key.text, *fonts_); break;
    case K::Enter: pane_.enter(key.shift, *fonts_); break;
    case K::CtrlEnter: pane_.enter(false, *fonts_); break;
    case K::Tab:
      // Tab takes the highlighted mention into the composer; otherwise the
      // hub's fields have no order to step through and the key stays the
      // window's.
      if (!pane_.mentions().open() || key.shift) return false;
      pane_.insert_text("\t", *fonts_);
      break;
    case K::Escape:
      answer = pane_.has_popup();
      pane_.dismiss_popups();
      break;
    case K::Backspace: pane_.backspace(*fonts_); break;
    case K::Delete: pane_.delete_forward(*fonts_); break;
    case K::Move: {
      static constexpr text_engine::Motion kMotions[] = {text_engine::Motion::Left, text_engine::Motion::Right,
                                                         text_engine::Motion::Up,   text_engine::Motion::Down,
                                                         text_engine::Motion::Home, text_engine::Motion::End};
      pane_.move_cursor(kMotions[std::min<std::size_t>(key.direction, 5)], key.shift, *fonts_);
      break;
    }
    case K::SelectAll: pane_.select_all(*fonts_); break;
    case K::Copy:
      clipboard_text = pane_.copy_selection();
      if (clipboard_text) os::clipboard::set_text(*clipboard_text);
      break;
    case K::Cut:
      clipboard_text = pane_.cut_selection(*fonts_);
      if (clipboard_text) os::clipboard::set_text(*clipboard_text);
      break;
  }
  drain_intents();
  dirty = true;
  return answer;
}

// --- Painting ----------------------------------------------------------------------

void HubSlot::paint(ui_paint::Paint& painter, const hub::HubPalette&) {
  if (panel_background) painter.fill_rect(pane_.rect(), ground);
  pane_.paint(painter);
  const ui_paint::Rect content = pane_.content_rect();
  if (content.width > 0 && content.height > 0) pane_.paint_markdown(painter, content);
}

void HubSlot::paint_overlay(ui_paint::Paint& painter) { pane_.paint_overlay(painter); }

// --- The hub tab -------------------------------------------------------------------

std::optional<document_host::EditKey> edit_key_of(const window_loop::KeyEvent& event) {
  using K = document_host::EditKey::Kind;
  namespace key = window_loop::key;
  if (!event.pressed) return std::nullopt;
  const bool shift = (event.modifiers & window_loop::kModShift) != 0;
  // Ctrl as a command: with Alt it is AltGr on many layouts, typing text.
  const bool command =
      (event.modifiers & window_loop::kModCtrl) != 0 && (event.modifiers & window_loop::kModAlt) == 0;
  document_host::EditKey out;
  const auto move = [&](std::uint8_t direction) {
    out.kind = K::Move;
    out.direction = direction;
    out.shift = shift;
    return out;
  };
  switch (event.named) {
    case key::kEnter:
      // Ctrl+Enter sends whatever Shift says; Shift+Enter breaks the line.
      if (command) {
        out.kind = K::CtrlEnter;
      } else {
        out.kind = K::Enter;
        out.shift = shift;
      }
      return out;
    case key::kEscape: out.kind = K::Escape; return out;
    case key::kTab:
      // Ctrl+Tab is the dashboard's (it moves the keys between panes).
      if (command) return std::nullopt;
      out.kind = K::Tab;
      out.shift = shift;
      return out;
    case key::kBackspace: out.kind = K::Backspace; return out;
    case key::kDelete: out.kind = K::Delete; return out;
    case key::kArrowLeft: return move(0);
    case key::kArrowRight: return move(1);
    case key::kArrowUp: return move(2);
    case key::kArrowDown: return move(3);
    case key::kHome: return move(4);
    case key::kEnd: return move(5);
    default: break;
  }
  if (command) {
    // A character key as a command letter, in either case; any other
    // Ctrl key types nothing here.
    if (event.named != key::kNone || event.character.size() != 1) return std::nullopt;
    switch (event.character[0]) {
      case 'a': case 'A': out.kind = K::SelectAll; return out;
      case 'c': case 'C': out.kind = K::Copy; return out;
      case 'x': case 'X': out.kind = K::Cut; return out;
      default: return std::nullopt;
    }
  }
  if (event.text && !event.text->empty()) {
    out.kind = K::Text;
    out.text = *event.text;
    return out;
  }
  return std::nullopt;
}

HubTab::HubTab(std::unique_ptr<HubSlot> slot, std::string id) : slot_(std::move(slot)), id_(std::move(id)) {}

void HubTab::set_bounds(ui_paint::Rect rect) {
  // The pane is laid out in the dashboard's own coordinates at the tab's
  // rectangle, so input and painting need no shift.
  if (!(rect == bounds_)) slot_->pane().relayout(rect);
  bounds_ = rect;
}

void HubTab::set_hidden(bool hidden) {
  if (hidden != hidden_) slot_->dirty = true;
  hidden_ = hidden;
}

bool HubTab::refresh_if_stale() {
  slot_->sync_look();
  if (slot_->poll(false) || slot_->shell_version() != slot_->shell_seen) {
    slot_->refresh();
    return true;
  }
  return false;
}

void HubTab::replay() {
  std::vector<Input> inputs;
  inputs.swap(queue_);
  hub::HubPane& pane = slot_->pane();
  ui_core::FontSystem& fonts = slot_->fonts();
  for (const Input& in : inputs) {
    // The pane takes each event in the layout it was given in: a paint at
    // other bounds (a card's preview of the open dashboard) comes between
    // the press and the frame, and a press replayed there would land off
    // the point the user pressed.
    if (!(pane.rect() == in.bounds)) pane.relayout(in.bounds);
    switch (in.kind) {
      case Input::Kind::Press: pane.pointer_down(in.x, in.y, fonts); break;
      case Input::Kind::DoubleClick: pane.context_click(in.x, in.y, fonts); break;
      case Input::Kind::Move:
        if (pressed_) pane.pointer_drag(in.x, in.y, fonts);
        else pane.pointer_move(in.x, in.y);
        break;
      case Input::Kind::Release:
        pane.pointer_up();
        pressed_ = false;
        break;
      case Input::Kind::Wheel:
        pane.wheel(in.x, in.y, in.delta * -3 * pane.look().wheel_step());
        slot_->dirty = true;
        break;
      case Input::Kind::Key: slot_->key(in.key); break;
    }
  }
  if (!(pane.rect() == bounds_)) pane.relayout(bounds_);
}

void HubTab::paint(ui_core::PaintContext& ctx, ui_paint::Rect) {
  refresh_if_stale();
  replay();
  slot_->drain_intents();
  const hub::HubPalette palette = slot_->prepare(scale_);
  slot_->paint(ctx.painter, palette);
}

void HubTab::paint_overlay(ui_core::PaintContext& ctx, ui_paint::Rect) { slot_->paint_overlay(ctx.painter); }

bool HubTab::wheel(float x, float y, float delta, bool) {
  queue_.push_back({Input::Kind::Wheel, x, y, delta, {}, bounds_});
  return true;
}

bool HubTab::pointer_down(float x, float y) {
  queue_.push_back({Input::Kind::Press, x, y, 0, {}, bounds_});
  pressed_ = true;
  return true;
}

void HubTab::pointer_up(float, float) { queue_.push_back({Input::Kind::Release, 0, 0, 0, {}, bounds_}); }

bool HubTab::pointer_move(float x, float y) {
  if (pressed_ || !queue_.empty()) {
    queue_.push_back({Input::Kind::Move, x, y, 0, {}, bounds_});
    return true;
  }
  const bool changed = slot_->pane().pointer_move(x, y);
  slot_->dirty |= changed;
  return changed;
}

bool HubTab::key(const window_loop::KeyEvent& event) {
  const auto k = edit_key_of(event);
  if (!k) return false;
  if (queue_.empty()) return slot_->key(*k);
  queue_.push_back({Input::Kind::Key, 0, 0, 0, *k, bounds_});
  if (k->kind == document_host::EditKey::Kind::Escape) return slot_->pane().has_popup();
  if (k->kind == document_host::EditKey::Kind::Tab) return slot_->pane().mentions().open() && !k->shift;
  return true;
}

void HubTab::set_fronted(bool fronted) { fronted_ = fronted; }

bool HubTab::double_click(float x, float y) {
  queue_.push_back({Input::Kind::DoubleClick, x, y, 0, {}, bounds_});
  return true;
}

bool HubTab::tick(float dt) {
  if (!hidden_) slot_->pending_dt += dt;
  const bool refreshed = refresh_if_stale();
  const bool once = std::exchange(repaint_once_, false);
  bool repaint = false;
  if (hidden_) {
    repaint = !queue_.empty() || refreshed || once;
    settled_ = true;
  } else if (slot_->animating) {
    slot_->dirty = true;
    repaint = true;
    settled_ = true;
  } else {
    repaint = !queue_.empty() || refreshed || once;
    settled_ = queue_.empty();
  }
  return repaint;
}

bool HubTab::needs_paint() { return slot_->dirty || !queue_.empty() || slot_->stale(); }

void HubTab::apply_look(const ui_core::TabMetrics&) {
  if (slot_->settings_version() == slot_->settings_seen) slot_->pane().apply_look(slot_->fonts());
  slot_->dirty = true;
}

std::unique_ptr<HubTab> make_hub_tab(const HubTabInputs& in, std::string instance_id) {
  auto slot = std::make_unique<HubSlot>(in.look, in.directory, in.shell, HubHostOptions::hub_window(), *in.fonts);
  slot->panel_background = true;
  slot->dirty = true;
  if (in.text_settings) slot->share_text_settings(in.text_settings);
  slot->sync_look();
  return std::make_unique<HubTab>(std::move(slot), std::move(instance_id));
}

std::shared_ptr<const ui_core::ComponentFactory> hub_tab_factory(HubTabInputs inputs) {
  return std::make_shared<const ui_core::ComponentFactory>(
      [inputs = std::move(inputs)](ui_core::TabEnv*, const ui_core::TabMetrics&, std::string_view instance_id,
                                   ui_core::SharedText) -> std::unique_ptr<ui_core::TabContent> {
        return make_hub_tab(inputs, std::string(instance_id));
      });
}

}  // namespace hub_slot

// The modal host behind its viewer's frame hook. Sections:
//   1. which layer takes the pointer
//   2. pointer, wheel and cursor
//   3. the frame: animation, prepare and painting
#include "modal-host/modal_frame.hpp"

#include <cstdio>

#include "access-pane/access_picker.hpp"
#include "access-pane/share_dialog.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "dataview-tab/dvhost.hpp"
#include "team-slot/feed.hpp"

namespace modal_host {

ui_core::MenuMetrics modal_menu_metrics() { return ui_core::MenuMetrics{}; }

// ---------------------------------------------------------------------------
// 1. which layer takes the pointer

namespace {

bool config_shown(const dataview_tab::ConfigDialog* d) { return d != nullptr && (d->open || !d->frame.hidden()); }

}  // namespace

ModalFrameHook::Taker ModalFrameHook::open_taker() const {
  if (host_.picker_open()) return Taker::Picker;
  if (host_.share_open()) return Taker::Share;
  if (host_.settings.open) return Taker::Settings;
  if (host_.menu.open) return Taker::Menu;
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) return Taker::Config;
  return Taker::None;
}

ModalFrameHook::Taker ModalFrameHook::active_taker() const {
  if (host_.picker_visible()) return Taker::Picker;
  if (host_.share_visible()) return Taker::Share;
  if (host_.settings.open || !host_.settings.frame.hidden()) return Taker::Settings;
  if (host_.menu.open) return Taker::Menu;
  if (config_shown(host_.config_view())) return Taker::Config;
  return Taker::None;
}

bool ModalFrameHook::is_active() const { return active_taker() != Taker::None; }

bool ModalFrameHook::captures_keys() const { return host_.captures_keys(); }

// ---------------------------------------------------------------------------
// 2. pointer, wheel and cursor

bool ModalFrameHook::pointer_move(float x, float y) {
  switch (open_taker()) {
    case Taker::Picker: return host_.picker()->pointer_move(x, y);
    case Taker::Share: return host_.share_dialog()->pointer_move(x, y);
    case Taker::Settings: return host_.settings.pointer_move(window_, x, y);
    case Taker::Menu: return host_.menu.on_hover(x, y, modal_menu_metrics(), window_);
    case Taker::Config: return host_.config_view()->pointer_move(x, y);
    case Taker::None: return false;
  }
  return false;
}

bool ModalFrameHook::pointer_down(float x, float y) {
  switch (open_taker()) {
    case Taker::Picker: {
      const bool changed = host_.picker()->pointer_down(x, y);
      host_.post_picker_outcome();
      return changed;
    }
    case Taker::Share: {
      const bool changed = host_.share_dialog()->pointer_down(x, y, fonts_);
      host_.refresh_share();
      return changed;
    }
    case Taker::Settings: return host_.settings.pointer_down(window_, x, y);
    case Taker::Menu: {
      // A press outside the menu's box closes it and is spent.
      const ui_core::MenuMetrics m = modal_menu_metrics();
      if (!host_.menu.rect(m, window_).contains(x, y)) {
        host_.menu.open = false;
        host_.menu_context.reset();
        return true;
      }
      host_.menu.on_press(x, y, m, window_);
      return true;
    }
    case Taker::Config: return host_.config_view()->pointer_down(x, y);
    case Taker::None: return false;
  }
  return false;
}

bool ModalFrameHook::pointer_up(float x, float y) {
  switch (active_taker()) {
    case Taker::Picker: {
      const bool changed = host_.picker()->pointer_up(x, y);
      host_.post_picker_outcome();
      return changed;
    }
    case Taker::Share: {
      const bool changed = host_.share_dialog()->pointer_up(x, y, fonts_);
      host_.refresh_share();
      return changed;
    }
    case Taker::Settings: return host_.settings.pointer_up(window_, x, y);
    case Taker::Menu:
      if (auto chosen = host_.menu.on_release(x, y, modal_menu_metrics(), window_)) {
        host_.menu.open = false;
        host_.menu_choice = std::move(*chosen);
      }
      return true;
    case Taker::Config: take_dialog_outcome(host_.config_view()->pointer_up(x, y), dv_, host_); return true;
    case Taker::None: return false;
  }
  return false;
}

void take_dialog_outcome(dataview_tab::DialogOutcome outcome, dataview_tab::dvhost::HostState* dv, ModalHost& host) {
  if (auto* submitted = std::get_if<dataview_tab::DialogOutcome::Submitted>(&outcome.v)) {
    if (dv != nullptr) dv->submitted = std::move(*submitted);
    return;
  }
  // Publishing a view and opening its feed go to the Studio's Wire section
  // through the wire pump, which takes them on its next pass.
  if (auto* publish = std::get_if<dataview_tab::DialogOutcome::Publish>(&outcome.v)) {
    if (dv == nullptr || !dv->target) {
      std::fputs("[dvhost] publish as feed with no card under the dialog; dropped\n", stderr);
      return;
    }
    host.publish_requests.push_back(PublishRequest{dv->target->dashboard, dv->target->key, std::move(publish->spec)});
  } else if (auto* open = std::get_if<dataview_tab::DialogOutcome::OpenFeed>(&outcome.v)) {
    host.open_requests.push_back(std::move(open->feed));
  }
}

bool ModalFrameHook::wheel(float x, float y, float delta, bool shift) {
  // The picker ignores the wheel entirely, and a turn with a modifier held
  // over the share dialog does nothing.
  if (host_.picker_open()) return false;
  if (host_.share_open()) return !(modifier_ && modifier_()) && host_.share_dialog()->wheel(x, y, delta);
  if (host_.menu.open) {
    // Three rows a notch, a notch up (positive) moving towards the start.
    const ui_core::MenuMetrics mm = modal_menu_metrics();
    return host_.menu.scroll_by(-3.0f * delta * mm.row_height, mm, window_);
  }
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) {
    // The dialog scrolls in pixels, 60 to a notch, a notch up (positive)
    // moving the content down; with Shift held the field picker's lists
    // take the turn sideways.
    d->wheel(x, y, -60.0f * delta, shift);
    return true;
  }
  return false;
}

void ModalFrameHook::pointer_leave() {
  host_.menu.hovered.reset();
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) d->pointer_leave();
  SettingsWindow& s = host_.settings;
  s.frame.close_hover = s.frame.close_hot = s.frame.close_armed = false;
  s.frame.end_drag();
  for (ChoiceRow& row : s.rows) {
    row.strip.hovered.reset();
    row.strip.pressed.reset();
  }
  s.teams_button.hover = s.teams_button.pressed = false;
  s.done_button.hover = s.done_button.pressed = false;
  if (access_pane::ShareDialog* share = host_.share_dialog()) share->pointer_leave();
  if (access_pane::GeneralAccessPicker* picker = host_.picker()) picker->pointer_leave();
}

std::uint8_t ModalFrameHook::cursor_at(float x, float y) {
  if (host_.picker_open()) return host_.picker()->cursor_at(x, y);
  if (host_.share_open()) return host_.share_dialog()->cursor_at(x, y);
  if (host_.settings.open) return host_.settings.frame.resize_cursor(host_.settings.layout(window_).frame.frame, x, y);
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) return d->cursor_at(x, y);
  return ui_core::kCursorNone;
}

// ---------------------------------------------------------------------------
// 3. the frame

bool ModalFrameHook::animate(float dt) {
  bool moving = host_.settings.tick(dt);
  if (dataview_tab::ConfigDialog* d = host_.config_view(); config_shown(d)) moving = d->animate(dt) || moving;
  if (access_pane::ShareDialog* share = host_.share_dialog()) moving = share->animate(dt) || moving;
  if (access_pane::GeneralAccessPicker* picker = host_.picker()) moving = picker->animate(dt) || moving;
  return moving;
}

void ModalFrameHook::prepare(ui_paint::Rect viewport, const ui_paint::Palette& theme, float scale,
                             text_engine::FontSystem&) {
  window_ = viewport;
  palette_ = theme;
  // 1. The scale.
  host_.set_scale(scale);
  // 2. The settings dialog while shown or fading.
  if (!host_.settings.frame.hidden()) host_.settings.prepare(fonts_);
  // 3. The share dialog: the team slot's refresh, the caret, layout and
  // the grid's rows.
  if (host_.share_visible()) {
    host_.refresh_share();
    host_.step_caret();
    access_pane::ShareDialog& share = *host_.share_dialog();
    share.layout(window_, fonts_);
    share.prepare(fonts_, palette_, scale);
  }
  // 4. The picker: its options from the model, then its layout.
  if (host_.picker_visible()) {
    access_pane::GeneralAccessPicker& picker = *host_.picker();
    if (host_.teams_feed) {
      auto feed = host_.teams_feed->borrow();
      picker.refresh(feed->model, fonts_);
    }
    picker.layout(window_);
  }
  // 5. The configure dialog.
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden()) d->prepare(window_, palette_);
  // The menu's labels, shaped again when its items changed.
  if (host_.menu.open) {
    bool same = labelled_items_.size() == host_.menu.items.size();
    for (std::size_t i = 0; same && i < labelled_items_.size(); ++i)
      same = labelled_items_[i].label == host_.menu.items[i].label;
    if (!same) {
      labelled_items_ = host_.menu.items;
      menu_labels_ = labeller_ ? labeller_(labelled_items_, modal_menu_metrics(), fonts_) : std::vector<ui_core::Label>{};
    }
  }
}

void ModalFrameHook::paint_panes(ui_paint::Paint& painter) {
  // Bottom to top: the configure dialog and its chart preview, the settings
  // dialog, the share dialog, the picker.
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden()) {
    d->paint(painter, palette_);
    d->paint_chart_preview(painter, palette_);
  }
  host_.settings.paint(painter, window_, palette_, fonts_);
  if (host_.share_visible()) host_.share_dialog()->paint(painter, palette_);
  if (host_.picker_visible()) host_.picker()->paint(painter, palette_);
}

void ModalFrameHook::paint_overlay(ui_paint::Paint& painter) {
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden())
    d->paint_overlay(painter, palette_);
  if (host_.share_visible()) host_.share_dialog()->paint_overlay(painter, palette_);
  if (host_.menu.open) {
    ui_core::Menu::paint(painter, palette_, host_.menu, modal_menu_metrics(), window_, menu_labels_, kModalMenuIcon,
                         kModalMenuGap, host_.scale());
  }
}

}  // namespace modal_host

// A root window's modal host as its viewer's frame hook.
//
// Sections: which modal takes the pointer | pointer | frame and painting
#include "tavrin-client/modal_hook.hpp"

#include <fmt/format.h>

#include <cstdio>

#include "dataview-tab/config_dialog.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/menus.hpp"

namespace tavrin_client {

ui_core::MenuMetrics modal_menu_metrics() { return ui_core::MenuMetrics{}; }

// ---------------------------------------------------------------------------
// Which modal takes the pointer

ModalFrameHook::Taker ModalFrameHook::taker() const {
  if (host_.menu.open) return Taker::Menu;
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) return Taker::Config;
  if (host_.settings.open) return Taker::Settings;
  return Taker::None;
}

bool ModalFrameHook::is_active() const {
  // Open, or fading out: a closing window is still painted.
  if (host_.any_open() || !host_.settings.frame.hidden()) return true;
  const dataview_tab::ConfigDialog* d = host_.config_view();
  return d != nullptr && !d->frame.hidden();
}

bool ModalFrameHook::captures_keys() const {
  const dataview_tab::ConfigDialog* d = host_.config_view();
  return d != nullptr && d->open && d->captures_keys();
}

bool ModalFrameHook::animate(float dt) {
  bool moving = host_.settings.tick(dt);
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && (d->open || !d->frame.hidden()))
    moving = d->animate(dt) || moving;
  return moving;
}

// ---------------------------------------------------------------------------
// Pointer

bool ModalFrameHook::pointer_move(float x, float y) {
  switch (taker()) {
    case Taker::Menu: return host_.menu.on_hover(x, y, modal_menu_metrics(), window_);
    case Taker::Config: return host_.config_view()->pointer_move(x, y);
    case Taker::Settings: return host_.settings.pointer_move(window_, x, y);
    case Taker::None: return false;
  }
  return false;
}

bool ModalFrameHook::pointer_down(float x, float y) {
  switch (taker()) {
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
    case Taker::Settings: return host_.settings.pointer_down(window_, x, y);
    case Taker::None: return false;
  }
  return false;
}

bool ModalFrameHook::pointer_up(float x, float y) {
  switch (taker()) {
    case Taker::Menu:
      if (auto chosen = host_.menu.on_release(x, y, modal_menu_metrics(), window_)) {
        host_.menu.open = false;
        host_.menu_choice = std::move(*chosen);
      }
      return true;
    case Taker::Config: take_dialog_outcome(host_.config_view()->pointer_up(x, y), dv_, host_); return true;
    case Taker::Settings: return host_.settings.pointer_up(window_, x, y);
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

bool ModalFrameHook::wheel(float x, float y, float delta) {
  switch (taker()) {
    case Taker::Menu: return host_.menu.scroll_by(delta, modal_menu_metrics(), window_);
    case Taker::Config: host_.config_view()->wheel(x, y, delta); return true;
    case Taker::Settings:
    case Taker::None: return false;
  }
  return false;
}

void ModalFrameHook::pointer_leave() {
  host_.menu.hovered.reset();
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && d->open) d->pointer_leave();
}

std::uint8_t ModalFrameHook::cursor_at(float x, float y) {
  if (taker() == Taker::Config) return host_.config_view()->cursor_at(x, y);
  return 0;  // the arrow
}

// ---------------------------------------------------------------------------
// Frame and painting

void ModalFrameHook::prepare(ui_paint::Rect viewport, const ui_paint::Palette& theme, float scale,
                             text_engine::FontSystem&) {
  window_ = viewport;
  palette_ = theme;
  scale_ = scale;
  if (dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden()) d->prepare(window_, palette_);
  if (host_.menu.open && labelled_items_.size() != host_.menu.items.size()) labelled_items_.clear();
  if (host_.menu.open) {
    bool same = labelled_items_.size() == host_.menu.items.size();
    for (std::size_t i = 0; same && i < labelled_items_.size(); ++i)
      same = labelled_items_[i].label == host_.menu.items[i].label;
    if (!same) {
      labelled_items_ = host_.menu.items;
      menu_labels_ = menu_row_labels(labelled_items_, modal_menu_metrics(), fonts_);
    }
  }
}

void ModalFrameHook::paint_panes(ui_paint::Paint& painter) {
  host_.settings.paint(painter, window_, palette_, fonts_);
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden()) {
    d->paint(painter, palette_);
    d->paint_chart_preview(painter, palette_);
  }
}

void ModalFrameHook::paint_overlay(ui_paint::Paint& painter) {
  if (const dataview_tab::ConfigDialog* d = host_.config_view(); d != nullptr && !d->frame.hidden())
    d->paint_overlay(painter, palette_);
  if (host_.menu.open) {
    ui_core::Menu::paint(painter, palette_, host_.menu, modal_menu_metrics(), window_, menu_labels_, kModalMenuIcon,
                         kModalMenuGap, scale_);
  }
}

void attach_root_modals(ClientRoot& root, dashboard::Viewer& viewer, text_engine::FontSystem& fonts,
                        const ui_core::ComponentRegistry* registry) {
  root.dv = std::make_unique<dataview_tab::dvhost::HostState>();
  root.dv->dialog = root.modal.config_view();
  root.dv->registry = registry;
  root.dv->fonts = &fonts;
  viewer.attach_prompt(&root.prompt);
  viewer.set_frame_hook(std::make_unique<ModalFrameHook>(root.modal, fonts, root.dv.get()));
}

}  // namespace tavrin_client

// A root window's input port: what each question of the routing means for
// the window's viewer, its settings window and the shared root prompt.
//
// Sections: pointer | keys and toggles | the root prompt | the gallery's
// keys and the browser drawer | the modal host
#include "tavrin-client/root_input.hpp"

#include <string>

#include "dashboard/viewer.hpp"
#include "dataview-tab/config_dialog.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "tavrin-client/gallery.hpp"
#include "tavrin-client/keymaps.hpp"
#include "ui-core/field_keys.hpp"
#include "tavrin-client/look.hpp"
#include "access-pane/share_dialog.hpp"
#include "tavrin-client/modal_hook.hpp"

namespace tavrin_client {

ViewerInput::ViewerInput(ui_shell::App& app, ClientRoot& root, ClientApp& client)
    : app_(app), root_(root), client_(client) {}
ViewerInput::~ViewerInput() = default;

RootDashboards* ViewerInput::dashboards() const { return dynamic_cast<RootDashboards*>(root_.viewer.get()); }

// ---------------------------------------------------------------------------
// Pointer

bool ViewerInput::press_held() const {
  const RootDashboards* d = dashboards();
  return press_ && d != nullptr && d->viewer().pressed;
}

// The viewer routes every pointer event to the shared prompt first, then to
// its frame hook (the modal host: menu, configure-view dialog, settings
// window), then to itself.
bool ViewerInput::pointer_move(float x, float y) {
  root_.pointer = std::pair<double, double>{x, y};
  RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().pointer_move(x, y, d->ctx());
}

ui_shell::CursorHit ViewerInput::cursor_hit(float x, float y) const {
  ui_shell::CursorHit hit;
  RootDashboards* d = dashboards();
  if (d == nullptr || root_.prompt.open || d->viewer().modal_active()) return hit;
  dashboard::Viewer& v = d->viewer();
  // The drawer's: a grid's divider or resize spot, the versions strip's
  // handle, a row (which a click opens).
  const std::uint32_t drawer = v.browser_hover(x, y);
  hit.column_edge = (drawer & 0xffu) != 0;
  hit.row_edge = (drawer >> 8 & 0xffu) != 0;
  hit.clickable = (drawer >> 16 & 0xffu) != 0 || v.hovered.has_value() || v.new_card_hovered ||
                  v.rail_hover.has_value() || v.caption.hovered().has_value();
  return hit;
}

std::optional<std::uint32_t> ViewerInput::resize_zone(float x, float y) const {
  RootDashboards* d = dashboards();
  if (d == nullptr) return std::nullopt;
  const std::uint8_t zone = d->viewer().frame_cursor(x, y);
  if (zone > 3) return std::nullopt;
  return zone;
}

namespace {

std::optional<std::uint32_t> divider_answer(dashboard::CursorKind k) {
  if (k == dashboard::kCursorNone) return std::nullopt;
  return k;
}

}  // namespace

std::optional<std::uint32_t> ViewerInput::divider_at(float x, float y) const {
  RootDashboards* d = dashboards();
  if (d == nullptr || root_.prompt.open || d->viewer().modal_active()) return std::nullopt;
  return divider_answer(d->viewer().splitter_cursor(x, y));
}

std::optional<std::uint32_t> ViewerInput::pane_divider_at(float x, float y) const {
  RootDashboards* d = dashboards();
  if (d == nullptr || root_.prompt.open || d->viewer().modal_active()) return std::nullopt;
  return divider_answer(d->viewer().content_cursor(x, y));
}

void ViewerInput::pointer_leave() {
  root_.pointer.reset();
  if (RootDashboards* d = dashboards()) d->viewer().pointer_leave(d->ctx());
}

void ViewerInput::focus_lost() {
  press_ = false;
  if (RootDashboards* d = dashboards()) d->viewer().cancel_gestures(d->ctx());
}

void ViewerInput::dismiss_popups() {
  if (RootDashboards* d = dashboards()) d->viewer().reset_transient(d->ctx());
}

bool ViewerInput::overlay_covers(float x, float y) const {
  RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().captures_pointer(x, y);
}

bool ViewerInput::context_click(float x, float y, float scale) {
  RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().on_context_click(x, y, scale, d->ctx());
}

bool ViewerInput::chrome_press(float x, float y) {
  // The caption buttons answer only while no prompt or modal is up, all
  // but the close button, which closes what loses nothing or says why not.
  RootDashboards* d = dashboards();
  if (d == nullptr) return false;
  if (d->viewer().caption_press(x, y)) return true;
  for (std::size_t i = 0; i < app_.roots.size(); ++i)
    if (client_root(app_.roots[i]) == &root_) return press_close_under_modal(app_, i, x, y);
  return false;
}

bool ViewerInput::on_title_strip(float x, float y) const {
  RootDashboards* d = dashboards();
  if (d == nullptr || root_.prompt.open || d->viewer().modal_active()) return false;
  return d->viewer().window_drag_area(x, y);
}

void ViewerInput::pointer_down(float x, float y, float scale, std::uint32_t modifier_word) {
  RootDashboards* d = dashboards();
  if (d == nullptr) return;
  d->viewer().on_press(x, y, scale, modifier_word, d->ctx());
  press_ = true;
}

bool ViewerInput::title_button_pressed() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().caption.pressed_item.has_value();
}

std::optional<std::size_t> ViewerInput::title_button_at(float x, float y) const {
  RootDashboards* d = dashboards();
  if (d == nullptr) return std::nullopt;
  return d->viewer().caption_release(x, y);
}

void ViewerInput::pointer_up(float scale) {
  press_ = false;
  RootDashboards* d = dashboards();
  if (d == nullptr || !d->viewer().pressed) return;
  const dashboard::Browser& browser = d->viewer().browser;
  const bool drawer_open = browser.is_open() && !browser.own_window();
  d->viewer().on_release(d->ctx(), scale);
  // The in-window drawer closed by its ×: the document host hears of it as
  // from every other way to close it (its browser flag and a "Load data"
  // preview target go with the drawer).
  if (drawer_open && !browser.is_open()) {
    ui_shell::AppHooks& h = app_.hook();
    if (h.has_document_host(app_)) h.host_set_browser_open(app_, false);
  }
  // The settings window's choices are applied as soon as they are made.
  apply_settings_choices();
}

void ViewerInput::apply_settings_choices() {
  SettingsWindow& settings = root_.modal.settings;
  // Pending choices are applied at once: every window restyles.
  if (const auto t = settings.take_pending(kThemeRow)) apply_theme(app_, static_cast<std::uint32_t>(*t), "input");
  const auto s = settings.take_pending(kSizeRow);
  const auto f = settings.take_pending(kFontRow);
  const auto m = settings.take_pending(kMotionRow);
  if (s || f || m) {
    const Look& look = *client_.look;
    apply_look(app_, s ? static_cast<std::uint32_t>(*s) : look.size, f ? static_cast<std::uint32_t>(*f) : look.font,
               m ? *m != 0 : look.motion, "input");
    if (f) root_.chrome.restyle();
  }
}

bool ViewerInput::modal_active() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().modal_active();
}

void ViewerInput::wheel(float lines, bool flag) {
  if (RootDashboards* d = dashboards()) d->viewer().on_wheel_turn(lines, flag);
}

// ---------------------------------------------------------------------------
// Keys and toggles

void ViewerInput::focus_pane(int step) {
  if (RootDashboards* d = dashboards()) d->viewer().focus_pane(step);
}

namespace {

// Auto-rotation turned on lets go of the card the arrow keys chose: the
// choice holds the ring still, as the pointer over a card does.
void switch_auto_rotate(dashboard::Viewer& v) {
  v.auto_rotate = !v.auto_rotate;
  if (v.auto_rotate) v.picked.reset();
}

}  // namespace

void ViewerInput::toggle_auto_rotate() {
  if (RootDashboards* d = dashboards()) switch_auto_rotate(d->viewer());
}

void ViewerInput::sync_view_toggles(bool grid) {
  RootDashboards* d = dashboards();
  if (d == nullptr) return;
  dashboard::Viewer& v = d->viewer();
  // Checked and enabled alike: Auto-rotate and Curve are enabled again on
  // the cylinder after the grid disabled them.
  v.sync_view_toggles(grid);
  v.chrome_dirty = true;
}

void ViewerInput::vertical_step(int step) {
  if (RootDashboards* d = dashboards()) d->viewer().add_drag_wheel(step);
}

void ViewerInput::release_pane_keys() {
  if (RootDashboards* d = dashboards()) d->viewer().release_pane_keys();
  for (ui_shell::RootWindow& r : app_.roots)
    if (client_root(r) == &root_) r.push_reason("input");
}

bool ViewerInput::pane_holds_keys() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().pane_holds_keys();
}

int ViewerInput::focus_state() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().focus_state() ? 1 : 0;
}

void ViewerInput::cycle_selection(int step) {
  if (RootDashboards* d = dashboards()) d->viewer().cycle_selection(step, d->ctx());
}

void ViewerInput::step_cards(int step) {
  if (RootDashboards* d = dashboards()) d->viewer().step_picked(step);
}

bool ViewerInput::reorder_hovered(int step) {
  RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().reorder_hovered(step);
}

void ViewerInput::show_notice(std::string_view text) {
  if (RootDashboards* d = dashboards()) d->viewer().show_notice(std::string(text));
}

void ViewerInput::fit() {
  if (RootDashboards* d = dashboards()) d->viewer().fit();
}

bool ViewerInput::focused_dashboard() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().focused_dashboard().has_value();
}

void ViewerInput::clear_focus() {
  if (RootDashboards* d = dashboards()) d->viewer().clear_focus();
}

bool ViewerInput::send_key_to_selected() {
  RootDashboards* d = dashboards();
  if (d == nullptr) return false;
  window_loop::KeyEvent escape;
  escape.named = window_loop::key::kEscape;
  escape.pressed = true;
  return d->viewer().on_key(escape);
}

bool ViewerInput::flat_open() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().flat_focus();
}

void ViewerInput::back_out() {
  if (RootDashboards* d = dashboards()) d->viewer().close_flat(d->ctx());
}

std::optional<std::size_t> ViewerInput::last_fronted() const {
  const RootDashboards* d = dashboards();
  return d ? d->viewer().last_closed_index() : std::nullopt;
}

void ViewerInput::select(std::size_t dashboard) {
  RootDashboards* d = dashboards();
  if (d != nullptr && dashboard < d->viewer().dashboards.size()) d->viewer().select(dashboard);
}

std::optional<ui_shell::SelectedDashboard> ViewerInput::settled_selection() const {
  const RootDashboards* d = dashboards();
  if (d == nullptr) return std::nullopt;
  const dashboard::Viewer& v = d->viewer();
  // The dashboard open flat and settled (none while one opens, closes or
  // the flat view switches to another), else, on the cards, the one the
  // arrow keys chose.
  const std::optional<std::size_t> at = v.selected ? v.selected_group() : v.picked_index();
  if (!at) return std::nullopt;
  const dashboard::DashboardEntry& e = v.dashboards[*at];
  return ui_shell::SelectedDashboard{std::to_string(e.id), e.name};
}

void ViewerInput::toggle_curve() {
  if (RootDashboards* d = dashboards()) d->viewer().toggle_curve();
}

void ViewerInput::set_arrangement(bool grid) {
  if (RootDashboards* d = dashboards()) d->viewer().switch_layout(grid);
}

bool ViewerInput::ids_overlay() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().ids_overlay;
}

void ViewerInput::set_ids_overlay(bool on) {
  if (RootDashboards* d = dashboards()) d->viewer().ids_overlay = on;
}

bool ViewerInput::toggle_labels() {
  RootDashboards* d = dashboards();
  if (d == nullptr) return false;
  d->viewer().name_labels = !d->viewer().name_labels;
  d->viewer().chrome_dirty = true;
  return d->viewer().name_labels;
}

bool ViewerInput::deep_zoom() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().deep_zoom;
}

void ViewerInput::set_deep_zoom(bool on) {
  if (RootDashboards* d = dashboards()) d->viewer().set_deep_zoom(on);
}

namespace {

// A text field's key as a slide hears it; none for keys a slide has no
// use for (page motions, a bare Escape is its own kind).
std::optional<document_host::EditKey> slide_key(const FieldKey& action) {
  using K = document_host::EditKey::Kind;
  document_host::EditKey out;
  if (const auto* i = std::get_if<field_key::Insert>(&action)) {
    out.kind = K::Text;
    out.text = i->text;
  } else if (const auto* e = std::get_if<field_key::Enter>(&action)) {
    out.kind = K::Enter;
    out.shift = e->shift;
  } else if (std::holds_alternative<field_key::Submit>(action)) {
    out.kind = K::CtrlEnter;
  } else if (const auto* t = std::get_if<field_key::Tab>(&action)) {
    out.kind = K::Tab;
    out.shift = t->shift;
  } else if (std::holds_alternative<field_key::Escape>(action)) {
    out.kind = K::Escape;
  } else if (std::holds_alternative<field_key::DeleteBackward>(action)) {
    out.kind = K::Backspace;
  } else if (std::holds_alternative<field_key::DeleteForward>(action)) {
    out.kind = K::Delete;
  } else if (std::holds_alternative<field_key::SelectAll>(action)) {
    out.kind = K::SelectAll;
  } else if (std::holds_alternative<field_key::Copy>(action)) {
    out.kind = K::Copy;
  } else if (std::holds_alternative<field_key::Cut>(action)) {
    out.kind = K::Cut;
  } else if (const auto* m = std::get_if<field_key::Move>(&action)) {
    if (static_cast<std::uint8_t>(m->motion) > static_cast<std::uint8_t>(Motion::End)) return std::nullopt;
    out.kind = K::Move;
    out.direction = static_cast<std::uint8_t>(m->motion);
    out.shift = m->shift;
  } else {
    return std::nullopt;
  }
  return out;
}

}  // namespace

bool ViewerInput::deck_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  const std::uint32_t mods = (shift ? window_loop::kModShift : 0u) | (ctrl_only ? window_loop::kModCtrl : 0u);
  const auto viewer = [&] {
    if (key.named == window_loop::key::kEscape) return false;
    RootDashboards* d = dashboards();
    if (d == nullptr || !d->viewer().pane_holds_keys()) return false;
    // A tab is handed the key alone: it carries Shift and Ctrl with it, so
    // a hub tab's Shift+Enter breaks the line and its Ctrl+A selects.
    window_loop::KeyEvent held = key;
    held.modifiers = mods;
    return d->viewer().on_key(held);
  };
  DeckHost* deck = root_.deck.get();
  if (deck == nullptr || !deck->deck().settled_on_slide()) return viewer();
  const std::optional<FieldKey> action = text_field::key_action(key_press(key, mods));
  const std::optional<document_host::EditKey> edit = action ? slide_key(*action) : std::nullopt;
  if (!edit) return viewer();
  document_host::DeckCtx ctx = deck->ctx();
  bool redraw = false;
  const bool took = document_host::deck::viewer_hook(&deck->deck(), *edit, ctx, redraw, viewer);
  if (redraw) app_.roots[0].push_reason("input");
  return took;
}

// ---------------------------------------------------------------------------
// The deck of slides

bool ViewerInput::has_deck() const { return root_.deck != nullptr; }

bool ViewerInput::deck_shows_pages() const { return root_.deck && root_.deck->deck().covers(); }

bool ViewerInput::deck_hover(float x, float y) {
  if (!root_.deck) return false;
  document_host::DeckCtx ctx = root_.deck->ctx();
  return root_.deck->deck().pointer_move(x, y, ctx);
}

void ViewerInput::deck_pointer_left() {
  if (root_.deck) root_.deck->deck().pointer_leave();
}

void ViewerInput::deck_focus_lost() {
  if (!root_.deck) return;
  document_host::DeckCtx ctx = root_.deck->ctx();
  root_.deck->deck().focus_lost(ctx);
}

bool ViewerInput::deck_contains(float x, float y) const { return root_.deck && root_.deck->deck().hit(x, y); }

bool ViewerInput::deck_context_click(float x, float y) {
  if (!root_.deck) return false;
  document_host::DeckCtx ctx = root_.deck->ctx();
  return root_.deck->deck().context_click(x, y, ctx);
}

bool ViewerInput::deck_claims(float x, float y) const { return root_.deck && root_.deck->deck().hits_tab_strip(x, y); }

bool ViewerInput::deck_press(float x, float y) {
  if (!root_.deck) return false;
  document_host::DeckCtx ctx = root_.deck->ctx();
  return root_.deck->deck().pointer_down(x, y, ui_shell::shift_held(app_.modifiers), ctx);
}

bool ViewerInput::deck_release() {
  if (!root_.deck) return false;
  document_host::DeckCtx ctx = root_.deck->ctx();
  return root_.deck->deck().pointer_up(ctx);
}

bool ViewerInput::deck_wheel(float x, float y, float lines, bool flag) {
  if (!root_.deck) return false;
  document_host::DeckCtx ctx = root_.deck->ctx();
  return root_.deck->deck().wheel(x, y, lines, flag ? 1u : 0u, ctx);
}

std::optional<std::uint32_t> ViewerInput::deck_divider_at(float x, float y) const {
  if (!root_.deck) return std::nullopt;
  const document_host::CursorHint hint = root_.deck->deck().cursor_at(x, y);
  if (hint > 1) return std::nullopt;
  return static_cast<std::uint32_t>(hint);
}

bool ViewerInput::deck_paste(const std::string& text) {
  // The pane hears the paste as the text typed at once.
  const auto viewer = [&] {
    RootDashboards* d = dashboards();
    if (d == nullptr || !d->viewer().pane_holds_keys()) return false;
    window_loop::KeyEvent typed;
    typed.character = text;
    typed.text = text;
    typed.pressed = true;
    return d->viewer().on_key(typed);
  };
  if (!root_.deck) return viewer();
  document_host::DeckCtx ctx = root_.deck->ctx();
  bool redraw = false;
  const bool took = document_host::deck::viewer_hook(
      &root_.deck->deck(), document_host::EditKey{document_host::EditKey::Kind::Text, text}, ctx, redraw, viewer);
  if (redraw) app_.roots[0].push_reason("input");
  return took;
}

bool ViewerInput::toggle_slide_fade() { return root_.deck && root_.deck->deck().toggle_fade(); }

void ViewerInput::toggle_help() {
  if (root_.deck) root_.deck->toggle_help();
}

// A footer toggle chosen: Cylinder, Grid, Auto-rotate, Curve, Name labels.
// A choice outside the list does nothing.
bool view_toggle(ui_shell::RootWindow& window, dashboard::Viewer& v, std::size_t choice) {
  switch (choice) {
    case 0:
      if (window.grid) {
        window.grid = false;
        v.switch_layout(false);
      }
      return true;
    case 1:
      if (!window.grid) {
        window.grid = true;
        v.switch_layout(true);
      }
      return true;
    case 2: switch_auto_rotate(v); return true;
    case 3: v.toggle_curve(); return true;
    case 4: v.name_labels = !v.name_labels; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// The root prompt

bool ViewerInput::prompt_open() const { return root_.prompt.open; }

bool ViewerInput::prompt_answered() const { return root_.prompt.result.has_value(); }

void ViewerInput::prompt_enter() {
  root_.prompt.submit();
  ++root_.chrome_revision;
}

void ViewerInput::prompt_escape() {
  // The gallery's sample dialog keeps its field focused, so [Y] types into
  // it; Escape is the way out its start line promises ("[Y]/Esc exits"):
  // the gallery ends, dialog and sample drawer together.
  if (root_.prompt.owner == kGalleryPromptOwner && client_.gallery) {
    end_gallery(app_);
    ++root_.chrome_revision;
    return;
  }
  root_.prompt.cancel();
  ++root_.chrome_revision;
}

void ViewerInput::prompt_edit_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  // The sample dialog's field is a sample too: the gallery's keys are not
  // typed into it.
  if (root_.prompt.owner == kGalleryPromptOwner && gallery_key(key, ctrl_only)) return;
  const std::optional<ui_core::FieldKey> edit = ui_core::field_key(key, shift, ctrl_only);
  if (!edit || !root_.prompt.input) return;
  root_.prompt.edit(*edit, *client_.fonts);
  ++root_.chrome_revision;
}

// ---------------------------------------------------------------------------
// The gallery's keys and the browser drawer

bool ViewerInput::gallery_key(const window_loop::KeyEvent& key, bool ctrl_only) {
  if (!client_.gallery || ctrl_only || !ui_shell::no_ctrl_or_super(app_.modifiers)) return false;
  const bool escape = key.named == window_loop::key::kEscape;
  const bool letter = key.named == window_loop::key::kNone && key.character.size() == 1;
  const char c = letter ? static_cast<char>(key.character[0] | 0x20) : '\0';
  if (escape || c == 'y') {
    end_gallery(app_);
  } else if (c == 't') {
    ui_shell::AppHooks& h = app_.hook();
    h.toggle_theme(app_, (h.main_theme_index(app_) + 1) % 3, "input");
  } else {
    return false;
  }
  ++root_.chrome_revision;
  return true;
}

bool ViewerInput::browser_drawer_open() const {
  const RootDashboards* d = dashboards();
  return d != nullptr && d->viewer().browser.is_open() && !d->viewer().browser.own_window();
}

bool ViewerInput::browser_key(const window_loop::KeyEvent& key, bool shift, bool ctrl_only) {
  if (gallery_key(key, ctrl_only)) return false;
  RootDashboards* d = dashboards();
  if (d == nullptr || client_.fonts == nullptr) return false;
  dashboard::Browser& browser = d->viewer().browser;
  const bool was_open = browser.is_open();
  const bool closes = browser.on_key(key, shift, ctrl_only, *client_.fonts);
  d->viewer().chrome_dirty = true;
  // Escape closes the drawer itself and answers no: the caller tells the
  // document host when the drawer went.
  return closes || (was_open && !browser.is_open());
}

void ViewerInput::browser_set_open(bool open) {
  if (RootDashboards* d = dashboards()) d->viewer().browser.set_open(open);
}

// ---------------------------------------------------------------------------
// The modal host
//
// The routing asks these only while the viewer's modal is active. The
// window's modal is always its `ModalHost` (the viewer's frame hook), so
// every key goes through its layers here, the first taker first: the popup
// menu (Escape closes it, other keys do nothing), the settings window's
// frame (the same), then the configure-view dialog. The chrome revision
// moves with every change so the window's frame is built again.

dataview_tab::ConfigDialog* ViewerInput::open_dialog() const {
  dataview_tab::ConfigDialog* d = root_.modal.config_view();
  return d != nullptr && d->open ? d : nullptr;
}

bool ViewerInput::modal_is_dataview() const { return root_.dv != nullptr; }

bool ViewerInput::modal_rows_shown() const { return root_.modal.key_taker() == modal_host::KeyTaker::Menu; }

void ViewerInput::modal_clear_rows() {
  root_.modal.menu.open = false;
  root_.modal.menu.hovered.reset();
  root_.modal.menu_context.reset();
  ++root_.chrome_revision;
}

bool ViewerInput::modal_frame_open() const { return root_.modal.key_taker() == modal_host::KeyTaker::Settings; }

void ViewerInput::modal_close_frame() {
  root_.modal.settings.close();
  ++root_.chrome_revision;
}

bool ViewerInput::modal_access_prompt_open() const { return root_.modal.key_taker() == modal_host::KeyTaker::Picker; }

void ViewerInput::modal_close_prompt() {
  // The picker answers "Just me" as it closes; the answer is posted for the
  // next slot pump.
  root_.modal.close_picker();
  ++root_.chrome_revision;
}

bool ViewerInput::modal_share_focused() const { return root_.modal.key_taker() == modal_host::KeyTaker::Share; }

void ViewerInput::modal_share_key(const window_loop::KeyEvent& k, bool shift, bool ctrl_only) {
  const std::optional<access_pane::ShareKey> mapped = named_key_action(k, shift, ctrl_only);
  if (!mapped) return;
  root_.modal.share_key(*mapped);
  ++root_.chrome_revision;
}

void ViewerInput::config_enter() {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  outcome_ = std::make_unique<dataview_tab::DialogOutcome>(d->enter());
  ++root_.chrome_revision;
}

bool ViewerInput::config_captures_keys() const {
  const dataview_tab::ConfigDialog* d = open_dialog();
  return d != nullptr && d->captures_keys();
}

void ViewerInput::config_insert(const std::string& text) {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->insert_text(text);
  ++root_.chrome_revision;
}

void ViewerInput::config_move_caret(std::uint32_t motion, bool shift) {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->move_caret(static_cast<text_engine::Motion>(motion), shift);
  ++root_.chrome_revision;
}

void ViewerInput::config_backspace() {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->backspace();
  ++root_.chrome_revision;
}

void ViewerInput::config_delete_selected() {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->delete_selected();
  ++root_.chrome_revision;
}

void ViewerInput::config_dismiss_popups() {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->dismiss_popups();
  ++root_.chrome_revision;
}

void ViewerInput::config_select_all() {
  dataview_tab::ConfigDialog* d = open_dialog();
  if (d == nullptr) return;
  d->select_all();
  ++root_.chrome_revision;
}

void ViewerInput::modal_apply_outcome() {
  // Every key's outcome reaches the host's handler; only Enter's can be a
  // Submit (the others leave none).
  std::unique_ptr<dataview_tab::DialogOutcome> outcome = std::move(outcome_);
  if (outcome) take_dialog_outcome(std::move(*outcome), root_.dv.get(), root_.modal);
}

}  // namespace tavrin_client

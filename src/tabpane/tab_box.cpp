// The tab box: construction, presses and tear-off, fronting, layout, the
// panel interface, revision and painting.
//
// Sections: template and construction · selection, transitions, fronting ·
// layout · pointer · panel operations · paint.
#include "tabpane/tab_box.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "base/ease.hpp"
#include "base/hash.hpp"
#include "ui-icons/icon_set.hpp"

namespace tabpane {

namespace {

// Runs a set of tabs as one panel, handling the header itself and passing the remaining input to
// the selected tab's content. Paths that change the selection mostly follow it with
// bookkeep_transition, which may start a crossfade, and sync_fronting, which tells the old and new
// contents who is in front. A press sets pressed_header and possibly content_captured, and these
// route later moves until pointer_up clears them. paint stores the bounds that layout uses, also
// when layout is called from pointer handlers. tick advances the animations, and fade_overlay
// turns the running crossfade into a covering rectangle.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kDoublePress = 0.4;  // seconds between two presses of a rename
constexpr float kTearBand = 8;        // px above or below the header before a caption tears off

}  // namespace

// ---- template and construction --------------------------------------------

std::shared_ptr<const TabBoxTemplate> TabBoxTemplate::make(ComponentFactory factory, LookProvider provider,
                                                           std::vector<PanelButton> buttons, bool always_list) {
  auto t = std::make_shared<TabBoxTemplate>();
  // The parts are shared and const because one template serves several boxes: tear_off hands its
  // own kit to the box it creates.
  t->factory = std::make_shared<const ComponentFactory>(std::move(factory));
  t->look_provider = std::make_shared<const LookProvider>(std::move(provider));
  t->buttons = std::make_shared<const std::vector<PanelButton>>(std::move(buttons));
  // The process's one icon set, not a build of its own: a set holds every
  // icon's tessellation (0.85 MiB), and the windows draw from the shared
  // one already. The set lives as long as the process, so the pointer owns
  // nothing.
  t->icons = std::shared_ptr<const ui_icons::IconSet>(std::shared_ptr<const void>{}, &ui_icons::IconSet::shared());
  t->always_list = always_list;
  return t;
}

TabMetrics TabBox::look(const PanelCtx& ctx) const {
  // Default metrics are used when the kit, the provider pointer or the function inside it is
  // empty. The provider is asked on each call, since the result depends on the look in the
  // context.
  return kit && kit->look_provider && *kit->look_provider ? (*kit->look_provider)(ctx.look) : TabMetrics{};
}

std::unique_ptr<TabBox> TabBox::make(std::size_t initial, std::shared_ptr<const TabBoxTemplate> kit,
                                     const PanelCtx& ctx) {
  assert(ctx.fonts && "a tab box is made with the frame's font system");
  auto box = std::make_unique<TabBox>();
  box->kit = std::move(kit);
  const TabMetrics m = box->look(ctx);
  box->state.tabs.min_width = m.min_tab_width;
  // The kit must not be null from here on, although look accepts a missing one.
  box->state.always_list = box->kit->always_list;
  // The pointer starts far outside any rect, so no button or tab counts as hovered before the
  // first move.
  box->pointer = {kLowest, kLowest};
  if (box->kit->buttons) {
    for (const PanelButton& b : *box->kit->buttons) {
      HeaderButton hb;
      hb.icon = b.icon;
      hb.style = {m.button_style.second, m.button_style.first};
      box->state.buttons.push_back(std::move(hb));
    }
  }
  for (std::size_t i = 0; i < initial; ++i) {
    TabEntry e = (*box->kit->factory)(ctx.env, m, *ctx.fonts);
    header::add_tab(box->state, std::move(e), m, *ctx.fonts);
  }
  if (!box->state.tabs.empty()) {
    // The box opens on its first tab, whatever adding the others did to the selection. Setting
    // seen_selection to the same id keeps the next bookkeeping from taking this for a change and
    // starting a crossfade.
    box->state.tabs.selected = box->state.tabs.items.front().id;
    box->state.seen_selection = box->state.tabs.selected;
  }
  box->empty_label = ui_core::Label::make("no tabs \u2014 press + to add one", m.caption_text_size,
                                          m.caption_line_height + 2.0f, *ctx.fonts);
  box->sync_fronting();
  return box;
}

// Null means either that no tab is active or that the active tab has no content, so callers check
// before use.
TabContent* TabBox::selected_content() {
  const auto i = state.active_index();
  return i ? state.tabs.items[*i].value.content.get() : nullptr;
}

// ---- selection, transitions, fronting --------------------------------------

void TabBox::bookkeep_transition(const TabMetrics& m) {
  const auto now = state.tabs.selected;
  const auto seen = state.seen_selection;
  // A crossfade needs two different tabs, a positive slide_time and the old tab still present. If
  // the old tab has gone while another is selected, a running switch is left untouched here, which
  // is why the close path in pointer_down_mods stops it itself.
  if (seen && now && *seen != *now && m.slide_time > 0 && state.tabs.index_of(*seen)) {
    state.switching = {*seen, *now, 0, m.slide_time, SwitchTransition::kRunning};
    state.unselect = TabFade{*seen, 0.0f, 0.18f};
  } else if (!seen || !now) {
    state.switching.state = SwitchTransition::kIdle;
  }
  state.seen_selection = now;
}

void TabBox::sync_fronting() {
  const std::optional<std::uint64_t> target = fronted ? state.tabs.selected : std::nullopt;
  // fronted_tab remembers which tab was last told it is in front, so repeated calls cost nothing
  // and a content is not notified twice. When the target does change, the old content is told
  // first and the new one after it.
  if (target == fronted_tab) return;
  if (fronted_tab) {
    if (const auto i = state.tabs.index_of(*fronted_tab); i && state.tabs.items[*i].value.content) {
      state.tabs.items[*i].value.content->set_fronted(false);
    }
  }
  fronted_tab = target;
  if (target) {
    if (const auto i = state.tabs.index_of(*target); i && state.tabs.items[*i].value.content) {
      state.tabs.items[*i].value.content->set_fronted(true);
    }
  }
}

void TabBox::push_tab(TabEntry entry, const PanelCtx& ctx) {
  header::add_tab(state, std::move(entry), look(ctx), *ctx.fonts);
  sync_fronting();
}

bool TabBox::select_tab(std::uint64_t tab_id, const PanelCtx& ctx) {
  if (!state.tabs.index_of(tab_id)) return false;
  state.tabs.selected = tab_id;
  bookkeep_transition(look(ctx));
  sync_fronting();
  return true;
}

// This only removes the tab. Fronting is brought up to date by a later sync_fronting, for instance
// the one in tick.
TabEntry TabBox::remove_tab(std::size_t index) { return header::remove_tab(state, index); }

// Returns the first match and passes over tabs without content or ids. An index from here
// therefore has content behind it, and restore_personal and import_foreign_state rely on that when
// they dereference it.
std::optional<std::size_t> TabBox::find_instance(std::string_view instance_id) {
  for (std::size_t i = 0; i < state.tabs.size(); ++i) {
    auto& c = state.tabs.items[i].value.content;
    if (!c) continue;
    if (const auto ids = c->ids(); ids && ids->second == instance_id) return i;
  }
  return std::nullopt;
}

bool TabBox::replace_component(std::string_view instance_id, std::unique_ptr<TabContent> content) {
  const auto i = find_instance(instance_id);
  if (!i) return false;  // the offered content is dropped
  const std::uint64_t id = state.tabs.items[*i].id;
  state.tabs.items[*i].value.content = std::move(content);
  // The tab keeps its id, so without this reset layout would find the same tab and rect and never
  // give the new content its bounds.
  state.last_bounds = {};
  // Forgetting the fronted tab makes sync_fronting see a difference and notify the new content;
  // otherwise it would return early because the id has not changed.
  if (fronted_tab == id) fronted_tab.reset();
  sync_fronting();
  return true;
}

// ---- layout ------------------------------------------------------------------

void TabBox::layout(const TabMetrics& m, FontSystem& fonts) {
  LabelMetrics& lm = state.label_metrics;
  // Captions are restyled only when one of the metrics they are built from has changed, not on
  // each layout. apply_look clears this cache to force the work.
  if (!lm.cached || lm.font_size != m.caption_text_size || lm.line_height != m.caption_line_height ||
      lm.min_tab_width != m.min_tab_width || lm.weight != m.caption_weight) {
    lm = {true, m.caption_text_size, m.caption_line_height, m.min_tab_width, m.caption_weight};
    state.tabs.min_width = m.min_tab_width;
    for (auto& it : state.tabs.items) it.value.restyle(m, fonts);
  }
  const Rect& b = state.bounds;
  state.header = {b.x, b.y, b.width, m.header_height};
  header::measure(state, m, fonts);
  // Tabs get the width that tab_room grants rather than the full header.
  state.tabs.strip = {state.header.x, state.header.y, header::tab_room(state, m), state.header.height};
  state.tabs.scale = scale;
  const float i = m.content_inset;
  const Rect content{b.x + i, b.y + m.header_height + i, std::max(b.width - 2 * i, 0.0f),
                     std::max(b.height - m.header_height - 2 * i, 0.0f)};
  if (const auto ai = state.active_index()) {
    TabContent* c = state.tabs.items[*ai].value.content.get();
    const std::uint64_t id = state.tabs.items[*ai].id;
    if (c) {
      c->set_scale(scale);
      // Bounds are sent only when the tab or the rect differs from the last time, while the scale
      // above is sent on each layout.
      if (!state.last_bounds.valid || state.last_bounds.tab != id || state.last_bounds.rect != content) {
        c->set_bounds(content);
        state.last_bounds = {true, id, content};
      }
    }
  }
}

bool TabBox::on_header(float x, float y) const {
  const Rect& h = state.header;
  // All four edges are inclusive, so a point exactly on the header's bottom edge still belongs to
  // the header.
  return y >= h.y && y <= h.y + h.height && x >= h.x && x <= h.x + h.width;
}

// ---- pointer -----------------------------------------------------------------

PanelRequest TabBox::pointer_down_mods(float x, float y, std::uint32_t mods, const PanelCtx& ctx) {
  FontSystem& fonts = *ctx.fonts;
  const TabMetrics m = look(ctx);
  // Hit testing reads the laid-out header, so layout runs first in case tabs or metrics have
  // changed since the last paint.
  layout(m, fonts);
  pointer = {x, y};
  const HeaderHit hit = header::hit_test(state, x, y, m, fonts);
  if (hit.code == HeaderHit::kTab) state.tabs.press(x, y, true);
  if (hit.code == HeaderHit::kClose) {
    const std::uint64_t id = state.tabs.items[hit.index].id;
    if (state.switching.running() && (state.switching.from == id || state.switching.to == id)) {
      state.switching.state = SwitchTransition::kIdle;
    }
    // The closing content is not told that it loses the front, as it is about to be destroyed.
    // With fronted_tab cleared, the sync in the kClose case only has to notify the tab selected
    // next.
    if (fronted_tab == id) fronted_tab.reset();
    TabEntry gone = header::remove_tab(state, hit.index);
    (void)gone;  // caption and content dropped here
  }
  // One call after both branches picks up a selection change made by the tab press or by the
  // removal.
  bookkeep_transition(m);
  switch (hit.code) {
    case HeaderHit::kAdd: {
      TabEntry e = (*kit->factory)(ctx.env, m, fonts);
      std::optional<std::string> instance;
      if (e.content) {
        // The instance id is copied now because the entry is moved into the header state just
        // below, and the event still needs it.
        if (const auto ids = e.content->ids()) instance = ids->second;
      }
      header::add_tab(state, std::move(e), m, fonts);
      // The earlier call ran before the new tab existed, so a selection made by add_tab needs its
      // own bookkeeping.
      bookkeep_transition(m);
      if (instance) event = TabEvent{"tabpane:new", *instance};
      pressed_header = true;
      sync_fronting();
      return PanelRequest::None;
    }
    case HeaderHit::kMenu:
      event = TabEvent{"tabpane:tabs", active_instance_id().value_or("")};
      pressed_header = true;
      return PanelRequest::None;
    case HeaderHit::kButton: {
      if (!kit->buttons || hit.index >= kit->buttons->size()) return PanelRequest::None;
      const PanelButton& b = (*kit->buttons)[hit.index];
      switch (b.kind) {
        case PanelButton::Kind::Close:
        case PanelButton::Kind::PopOut:
          // These two requests end the press at once. The drag and the pressed flags are cleared
          // and pressed_header is not set, so following moves are not treated as a caption drag.
          // Maximize and Action instead stay pressed until pointer_up.
          state.tabs.drop();
          for (auto& hb : state.buttons) hb.pressed = false;
          return b.kind == PanelButton::Kind::Close ? PanelRequest::Close : PanelRequest::PopOut;
        case PanelButton::Kind::Maximize:
          pressed_header = true;
          return PanelRequest::ToggleMaximize;
        case PanelButton::Kind::Action:
          if (const auto id = active_instance_id()) event = TabEvent{b.action, *id};
          pressed_header = true;
          return PanelRequest::None;
      }
      return PanelRequest::None;
    }
    case HeaderHit::kBlank:
      return PanelRequest::DragPanel;
    case HeaderHit::kTab: {
      pressed_header = true;
      const std::uint64_t id = state.tabs.items[hit.index].id;
      // The stored press is taken out, so a rename uses it up. With presses on one tab at 0, 0.3
      // and 0.5 seconds, the second asks for a rename and the third begins a new pair, although it
      // follows by only 0.2 seconds.
      const auto last = std::exchange(last_click, std::nullopt);
      if (!last || last->first != id || ctx.now - last->second >= kDoublePress) {
        last_click = std::pair{id, ctx.now};
      } else {
        auto& c = state.tabs.items[hit.index].value.content;
        const auto ids = c ? c->ids() : std::nullopt;
        rename_request = ids ? std::optional(ids->second) : std::nullopt;
      }
      sync_fronting();
      return PanelRequest::None;
    }
    case HeaderHit::kNone: {
      pressed_header = true;
      TabContent* c = selected_content();
      // An open popup may cover the header, so content with one receives the press anywhere;
      // otherwise it does so only off the header. The return value decides whether later moves and
      // the release go to the content.
      if (c && (c->has_popup() || !on_header(x, y))) content_captured = c->pointer_down_mods(x, y, mods);
      sync_fronting();
      return PanelRequest::None;
    }
    case HeaderHit::kClose:
      sync_fronting();
      return PanelRequest::None;
  }
  return PanelRequest::None;
}

MoveOutcome TabBox::tear_off(const PanelCtx& ctx) {
  const TabMetrics m = look(ctx);
  const auto dragged = state.tabs.dragged_id();
  const auto i = dragged ? state.tabs.index_of(*dragged) : std::nullopt;
  if (!i) return {MoveOutcome::Kind::Repaint, nullptr};
  // Read before the tab is taken, while the selection and the index still describe the strip with
  // the tab in it.
  const bool was_selected = state.tabs.selected == *dragged;
  if (fronted_tab == *dragged) {
    // The content survives the move to another box, so unlike a closed one it is told that it is
    // no longer in front here.
    if (auto& c = state.tabs.items[*i].value.content) c->set_fronted(false);
    fronted_tab.reset();
  }
  auto taken = state.tabs.take_dragged();
  if (!taken) return {MoveOutcome::Kind::Repaint, nullptr};
  // The overflow list and the fades name tabs by id outside the item list, so entries for the
  // departing tab are removed by hand.
  std::erase(state.overflow, *dragged);
  if (state.appear && state.appear->tab == *dragged) state.appear.reset();
  if (state.unselect && state.unselect->tab == *dragged) state.unselect.reset();
  if (was_selected && !state.tabs.empty()) {
    // The left neighbour takes over, or the new first tab when the first one left: index 2 gives
    // 1, and index 0 gives 0. Positions below the removed one do not shift, so the old index is
    // still usable.
    state.tabs.selected = state.tabs.items[*i > 0 ? *i - 1 : 0].id;
    bookkeep_transition(m);
  }
  sync_fronting();
  // The new box starts with no tabs and receives the taken one through push_tab. Its always_list
  // comes from the template at first and is then overwritten with this box's current setting.
  auto box = TabBox::make(0, kit, ctx);
  box->push_tab(std::move(std::get<0>(*taken)), ctx);
  box->state.always_list = state.always_list;
  pressed_header = false;
  return {MoveOutcome::Kind::TornOff, std::move(box)};
}

MoveOutcome TabBox::pointer_move(float x, float y, const PanelCtx& ctx) {
  pointer = {x, y};
  // While a press is held, moves go either to the capturing content or to the caption drag, and
  // the hover tracking further down is skipped.
  if (pressed_header) {
    if (content_captured) {
      if (TabContent* c = selected_content()) c->pointer_move(x, y);
      return {MoveOutcome::Kind::Repaint, nullptr};
    }
    state.tabs.drag_to(x, y);
    const Rect& h = state.header;
    // With a header from y = 0 to 30, a caption tears off above -8 or below 38. The margin keeps
    // small vertical wobble during a sideways drag from detaching it.
    if (state.tabs.dragging() && (y < h.y - kTearBand || y > h.y + h.height + kTearBand)) {
      if (state.tabs.size() >= 2) return tear_off(ctx);
      // The only tab: the caption goes back into its strip and the panel
      // itself is carried from here on.
      state.tabs.drop();
      for (auto& b : state.buttons) b.pressed = false;
      pressed_header = false;
      return {MoveOutcome::Kind::Lift, nullptr};
    }
    return {MoveOutcome::Kind::Repaint, nullptr};
  }
  layout(look(ctx), *ctx.fonts);
  const bool over = on_header(x, y);
  // Leaving the header counts as a change too, because the hover drawn by the last paint has to be
  // cleared.
  const bool changed = over || over_header;
  over_header = over;
  if (TabContent* c = selected_content()) {
    const bool moved = c->pointer_move(x, y);
    return {moved || changed ? MoveOutcome::Kind::Repaint : MoveOutcome::Kind::Nothing, nullptr};
  }
  return {changed ? MoveOutcome::Kind::Repaint : MoveOutcome::Kind::Nothing, nullptr};
}

void TabBox::pointer_up(float x, float y) {
  pressed_header = false;
  // A captured press belongs to the content alone, so the strip and its buttons have nothing to
  // release.
  if (content_captured) {
    content_captured = false;
    if (TabContent* c = selected_content()) c->pointer_up(x, y);
    return;
  }
  state.tabs.drop();
  for (auto& b : state.buttons) b.pressed = false;
}

bool TabBox::wheel(float x, float y, float delta, bool zoom) {
  TabContent* c = selected_content();
  if (!c) return false;
  // Follows the same rule as a press: content with a popup gets the wheel even over the header.
  // False elsewhere tells the caller that it was not used.
  if (c->has_popup() || !on_header(x, y)) return c->wheel(x, y, delta, zoom);
  return false;
}

bool TabBox::key(const window_loop::KeyEvent& e) {
  TabContent* c = selected_content();
  return c && c->key(e);
}

void TabBox::set_fronted(bool f) {
  fronted = f;
  sync_fronting();
}

bool TabBox::wants_frames() {
  TabContent* c = selected_content();
  return fronted && c && c->wants_frames();
}

bool TabBox::double_click(float x, float y, const PanelCtx& ctx) {
  layout(look(ctx), *ctx.fonts);
  TabContent* c = selected_content();
  if (c && (c->has_popup() || !on_header(x, y))) return c->double_click(x, y);
  return false;
}

std::uint8_t TabBox::cursor_at(float x, float y) {
  TabContent* c = selected_content();
  if (!c) return ui_core::kDefaultCursor;
  // The order matters. A drag captured by the content keeps the content's cursor even over the
  // header, whereas a press that began on the header shows the default cursor even over the
  // content.
  if (content_captured) return c->cursor_at(x, y);
  if (pressed_header) return ui_core::kDefaultCursor;
  if (on_header(x, y) && !c->has_popup()) return ui_core::kDefaultCursor;
  return c->cursor_at(x, y);
}

// ---- panel operations -------------------------------------------------------

void TabBox::set_clip(std::optional<Rect> c) {
  clip = c;
  // Background tabs receive the clip as well, so switching to one does not require sending it
  // again.
  for (auto& it : state.tabs.items) {
    if (it.value.content) it.value.content->set_clip(c);
  }
}

bool TabBox::has_popup() {
  TabContent* c = selected_content();
  return c && c->has_popup();
}

bool TabBox::dismiss_popups() {
  bool any = false;
  for (auto& it : state.tabs.items) {
    // The compound assignment does not short-circuit, so each content closes its popups even after
    // an earlier one has reported some.
    if (it.value.content) any |= it.value.content->dismiss_popups();
  }
  return any;
}

void TabBox::absorb(std::unique_ptr<PanelContent> other, const PanelCtx& ctx) {
  // Tabs are then taken from the front one at a time, so they are pushed in their original order
  // with their contents intact.
  std::unique_ptr<TabBox> box = downcast<TabBox>(other);
  if (!box) return;  // any other content is dropped unchanged
  while (!box->state.tabs.empty()) push_tab(box->remove_tab(0), ctx);
}

std::pair<float, float> TabBox::min_size(const PanelCtx& ctx) {
  const TabMetrics m = look(ctx);
  const float buttons = state.buttons.empty() ? 0.0f : 2 * m.button_padding + float(state.buttons.size()) * m.button_size;
  const float reserve = state.always_list && state.tabs.size() >= 2 && m.button_size > 0 ? m.button_size + m.button_gap : 0.0f;
  // With a flare of 8, right padding 6, buttons of 22 with gap 4, button padding 4, two panel
  // buttons and a minimum tab of 80, the width is 8 + 6 + 26 + 52 + 80 = 172. When the list is
  // always shown and there are two or more tabs, another 26 is reserved.
  return {m.tab_flare + m.header_right_padding + (m.button_size + m.button_gap) + buttons + m.min_tab_width + reserve,
          m.header_height};
}

void TabBox::set_hidden(bool hidden) {
  for (auto& it : state.tabs.items) {
    if (it.value.content) it.value.content->set_hidden(hidden);
  }
}

void TabBox::set_maximized(bool maximized) {
  if (!kit->buttons) return;
  // Header buttons were created from the kit's list in the same order, so one index addresses
  // both; the double bound guards against differing lengths.
  for (std::size_t i = 0; i < kit->buttons->size() && i < state.buttons.size(); ++i) {
    const PanelButton& b = (*kit->buttons)[i];
    if (b.alt_icon) state.buttons[i].icon = maximized ? *b.alt_icon : b.icon;
  }
}

std::optional<std::string> TabBox::active_title() {
  const auto i = state.active_index();
  if (!i) return std::nullopt;
  return state.tabs.items[*i].value.caption.text;
}

void TabBox::apply_look(const PanelCtx& ctx) {
  const TabMetrics m = look(ctx);
  for (auto& it : state.tabs.items) {
    it.value.restyle(m, *ctx.fonts);
    if (it.value.content) it.value.content->apply_look(m);
  }
  empty_label.set_size(m.caption_text_size, m.caption_line_height + 2.0f, *ctx.fonts);
  // Clearing the cache makes the next layout refresh the strip's minimum tab width as well, which
  // this method does not set.
  state.label_metrics = {};
}

std::pair<std::optional<std::size_t>, std::vector<TabSnapshot>> TabBox::snapshot() {
  std::vector<TabSnapshot> out;
  for (auto& it : state.tabs.items) {
    // A tab without content still yields an entry with its title, so the active index returned
    // below matches the positions in the list.
    TabSnapshot s;
    s.title = it.value.caption.text;
    if (auto& c = it.value.content) {
      if (const auto ids = c->ids()) {
        s.type_id = ids->first;
        s.instance_id = ids->second;
      }
      s.config = c->config_json();
      s.personal = c->personal_json();
    }
    out.push_back(std::move(s));
  }
  return {state.active_index(), std::move(out)};
}

std::optional<std::string> TabBox::active_instance_id() {
  TabContent* c = selected_content();
  if (!c) return std::nullopt;
  const auto ids = c->ids();
  return ids ? std::optional(ids->second) : std::nullopt;
}

std::optional<std::uint64_t> TabBox::revision() {
  using base::splitmix64_mix;
  constexpr std::uint64_t G = base::kSplitMixIncrement;
  const auto sel = state.active_index();
  // No selection gets a seed of its own: it equals what an index of -1 would give, which no real
  // tab has.
  std::uint64_t f = sel ? splitmix64_mix(std::uint64_t(*sel) + G) : splitmix64_mix(G - 1);
  for (auto& it : state.tabs.items) {
    TabContent* c = it.value.content.get();
    const auto r = c ? c->revision() : std::nullopt;
    // One tab without content or without a revision makes the whole answer unknown, since a change
    // inside it could not be detected.
    if (!r) return std::nullopt;
    base::SipHasher13 h;
    h.write_str(it.value.caption.text);
    if (const auto ids = c->ids()) {
      h.write_str(ids->first);
      h.write_str(ids->second);
    } else {
      h.write_u8(0x00);
    }
    const std::uint64_t s = h.finish();
    // Each step mixes in the previous result, so the value depends on tab order as well as on ids,
    // captions and content revisions.
    f = splitmix64_mix(f ^ (it.id + G));
    f = splitmix64_mix(f ^ (s + G));
    f = splitmix64_mix(f ^ (*r + G));
  }
  return f;
}

std::pair<bool, bool> TabBox::restore_personal(std::string_view instance_id, std::string_view data) {
  const auto i = find_instance(instance_id);
  if (!i) return {false, false};
  // The first flag says whether the instance was found, the second is the content's own answer.
  return {true, state.tabs.items[*i].value.content->restore_personal(data)};
}

std::pair<bool, bool> TabBox::import_foreign_state(std::string_view instance_id, std::string_view data) {
  const auto i = find_instance(instance_id);
  if (!i) return {false, false};
  return {true, state.tabs.items[*i].value.content->import_foreign_state(data)};
}

bool TabBox::select_instance(std::string_view instance_id, const PanelCtx&) {
  const auto i = find_instance(instance_id);
  if (!i) return false;
  state.tabs.selected = state.tabs.items[*i].id;
  state.seen_selection = state.tabs.selected;  // no transition of its own
  sync_fronting();
  return true;
}

bool TabBox::rename_instance(std::string_view instance_id, std::string title, const PanelCtx& ctx) {
  const auto i = find_instance(instance_id);
  if (!i) return false;
  const TabMetrics m = look(ctx);
  TabEntry& e = state.tabs.items[*i].value;
  // The text is set before the width is measured, since natural_width works from the entry's
  // current caption.
  e.caption.set_text(title);
  state.tabs.set_width(*i, header::natural_width(e, m, *ctx.fonts));
  return true;
}

bool TabBox::tick(float dt, float x, float y, std::string_view pop_out_icon) {
  if (kit->buttons) {
    for (std::size_t i = 0; i < kit->buttons->size() && i < state.buttons.size(); ++i) {
      // Compared first: an unchanged icon must not cost a string per frame.
      if ((*kit->buttons)[i].kind == PanelButton::Kind::PopOut && state.buttons[i].icon != pop_out_icon) {
        state.buttons[i].icon = std::string(pop_out_icon);
      }
    }
  }
  // Catches selection changes that were made without a sync since the last frame.
  sync_fronting();
  const bool header_moving = header::animate(state, dt, x, y);
  bool content = false;
  // Header and content are advanced before the crossfade is examined, because a running crossfade
  // returns early and would otherwise hold them still.
  if (TabContent* c = selected_content()) content = c->tick(dt);
  if (state.switching.running()) {
    SwitchTransition& s = state.switching;
    s.t = std::min(s.t + (s.duration > 0 ? dt / s.duration : 1.0f), 1.0f);
    if (s.t < 1) {
      state.dirty = true;
      return true;
    }
    s.state = SwitchTransition::kIdle;
  }
  // dirty covers only the header's movement here; content that needs drawing reports it through
  // its own needs_paint.
  state.dirty = header_moving;
  return content || header_moving;
}

bool TabBox::needs_paint() {
  if (state.dirty) return true;
  TabContent* c = selected_content();
  return c && c->needs_paint();
}

bool TabBox::has_pending() {
  TabContent* c = selected_content();
  return c && c->has_pending();
}

std::optional<double> TabBox::next_frame_at() {
  TabContent* c = selected_content();
  return c ? c->next_frame_at() : std::nullopt;
}

std::optional<FadeOverlay> TabBox::fade_overlay() {
  if (!state.switching.running()) return std::nullopt;
  const float t = base::clamp01(state.switching.t);
  const float e = (3 - 2 * t) * t * t;
  // There is nothing to cover before the first paint has stored a content rect. The negated
  // comparison also rejects a NaN.
  if (!(e < 1) || !content_rect.valid) return std::nullopt;
  // The overlay is the background colour over the content, fading out as the new tab comes in: at
  // t = 0.25 its opacity is about 0.84, at t = 0.5 it is 0.5.
  return FadeOverlay{content_rect.rect, content_rect.background, 0, content_rect.radius, content_rect.radius, 1 - e};
}

void TabBox::for_each_component(const std::function<void(std::string_view, std::any)>& visit) {
  for (auto& it : state.tabs.items) {
    TabContent* c = it.value.content.get();
    if (!c) continue;
    if (const auto ids = c->ids()) visit(ids->second, c->as_any());
  }
}

// ---- paint -------------------------------------------------------------------

void TabBox::paint(PaintContext& ctx, Rect rect, const PanelCtx& pctx) {
  const TabMetrics m = look(pctx);
  // Stored before layout, which reads the bounds from the state; pointer handlers reuse them until
  // the next paint.
  state.bounds = rect;
  layout(m, ctx.fonts);
  if (state.tabs.empty()) {
    empty_rect = {rect.x + 16, rect.y + m.header_height, std::max(rect.width - 32, 0.0f),
                  std::max(rect.height - m.header_height, 0.0f)};
    empty_label.max_width = empty_rect.width;
    empty_label.layout(ctx.fonts);
    const auto& mc = m.muted_colour;
    // Packed as opaque ARGB: the colour (128, 64, 32) becomes 0xFF804020.
    empty_label.colour = 0xFF000000u | std::uint32_t(mc[0]) << 16 | std::uint32_t(mc[1]) << 8 | mc[2];
    ctx.painter.text(empty_label.buffer, empty_rect.x, empty_rect.y, empty_rect, {mc[0], mc[1], mc[2], ctx.opacity});
  }
  const float i = m.content_inset;
  const Rect content{rect.x + i, rect.y + m.header_height + i, std::max(rect.width - 2 * i, 0.0f),
                     std::max(rect.height - m.header_height - 2 * i, 0.0f)};
  // The intersection matters when the box is shorter than its header, because the content rect
  // then starts below the box. fade_overlay uses this stored rect, so the overlay stays inside the
  // box.
  content_rect = {true, ui_paint::intersect(content, rect), m.background, m.content_corner_radius};
  header::paint(ctx, state, m, paint_cache, pointer, rect, clip.value_or(rect));
}

void TabBox::paint_overlay(PaintContext& ctx, Rect rect, const PanelCtx&) {
  if (TabContent* c = selected_content()) c->paint_overlay(ctx, rect);
}

}  // namespace tabpane

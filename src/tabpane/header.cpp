// Tab header geometry: widths and overflow, button placement, hit test and
// animation.
#include "tabpane/header.hpp"

#include <algorithm>
#include <cmath>

#include "base/ease.hpp"

namespace tabpane {

TabEntry TabEntry::make(std::string title, std::unique_ptr<TabContent> content, const TabMetrics& look,
                        FontSystem& fonts) {
  TabEntry e{ui_core::Label::make(std::move(title), look.caption_text_size, look.caption_line_height, fonts),
             std::move(content)};
  if (look.caption_weight != 400) e.caption.set_weight(look.caption_weight, fonts);
  e.caption.colour = look.caption_argb();
  return e;
}

// Size and weight are compared first because changing them goes through the fonts and can shape
// the text again. The colour is a plain assignment and needs no check.
void TabEntry::restyle(const TabMetrics& look, FontSystem& fonts) {
  if (caption.font_size != look.caption_text_size || caption.line_height != look.caption_line_height) {
    caption.set_size(look.caption_text_size, look.caption_line_height, fonts);
  }
  if (caption.weight != look.caption_weight) caption.set_weight(look.caption_weight, fonts);
  caption.colour = look.caption_argb();
}

std::vector<PanelButton> PanelButton::application_list() {
  return {
      {PanelButton::Kind::Action, "dataview:configure", "dots-three", std::nullopt},
      {PanelButton::Kind::Maximize, "", "arrows-out-simple", "arrows-in-simple"},
      {PanelButton::Kind::PopOut, "", "arrow-square-out", std::nullopt},
      {PanelButton::Kind::Close, "", "x", std::nullopt},
  };
}

TabHeaderState::TabHeaderState() {
  tabs.threshold = 3.0f;
  tabs.settle_rate = 9.75f;
}

bool TabHeaderState::is_hidden(std::uint64_t id) const {
  return std::find(overflow.begin(), overflow.end(), id) != overflow.end();
}

float smooth(float t) {
  const float x = base::clamp01(t);
  return x * x * (3 - 2 * x);
}

namespace header {

// Padding stands at both ends with no gap between buttons: three buttons of 20 with padding 4 take
// 68. Without buttons the padding goes too.
float buttons_width(const TabHeaderState& s, const TabMetrics& m) {
  return s.buttons.empty() ? 0.0f : 2 * m.button_padding + float(s.buttons.size()) * m.button_size;
}

// Reads the overflow list, so the result, and tab_room with it, belongs to the last measure.
float menu_reserve(const TabHeaderState& s, const TabMetrics& m) {
  return !s.overflow.empty() && m.button_size > 0 ? m.button_gap + m.button_size : 0.0f;
}

float tab_room(const TabHeaderState& s, const TabMetrics& m) {
  return std::max(s.header.width - (m.tab_flare + m.button_gap + m.button_size + m.header_right_padding +
                                    buttons_width(s, m)) -
                      menu_reserve(s, m),
                  0.0f);
}

// Rounding the title up and adding 1 leaves the caption slightly more room than its text needs, so
// a title of 50.2 counts as 52 before paddings and close button.
float natural_width(TabEntry& tab, const TabMetrics& m, FontSystem& fonts) {
  return std::ceil(tab.caption.width(fonts)) + m.tab_left_padding + m.tab_right_padding + m.close_gap +
         m.close_size + 1;
}

namespace {

bool may_overflow(const TabHeaderState& s, const TabMetrics& m) {
  return s.always_list && m.button_size > 0 && m.button_gap + m.button_size > 0;
}

// Equals tab_room without the menu reserve. It has to leave that out because the overflow list
// still holds the previous result while measure decides the new one; measure subtracts the menu's
// space itself.
float overflow_limit(const TabHeaderState& s, const TabMetrics& m) {
  return std::max(s.header.width - (m.button_gap + m.tab_flare + m.button_size + m.header_right_padding +
                                    buttons_width(s, m)),
                  0.0f);
}

}  // namespace

// Caps the natural widths, picks the tabs that go into the menu and stores the result in the drag
// box. During a drag it changes nothing, so widths and overflow hold still under the pointer.
// Without an active tab nothing is hidden.
void measure(TabHeaderState& s, const TabMetrics& m, FontSystem& fonts) {
  if (s.tabs.dragging()) return;
  const std::size_t n = s.tabs.size();
  std::vector<float> shown(n);
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    shown[i] = std::min(natural_width(s.tabs.items[i].value, m, fonts), m.max_tab_width);
    sum += shown[i];
  }
  std::vector<std::uint64_t> hidden;
  const auto active = s.active_index();
  if (may_overflow(s, m)) {
    const float T = overflow_limit(s, m);
    if (sum > T + 0.001f && active) {
      // Once something is hidden the menu button needs room as well. With T = 300, a menu button
      // and gap of 30 and four tabs of 100, the fourth active, T2 is 270: the active tab takes
      // 100, the first brings it to 200, the second would reach 300, so the second and third are
      // hidden.
      const float T2 = std::max(T - (m.button_gap + m.button_size), 0.0f) + 0.001f;
      // The first tab that does not fit and every tab after it but the
      // active one go into the menu.
      float running = shown[*active];
      // n means that no tab failed to fit. That happens with a single active tab wider than the
      // room: it stays in the strip and visible_rect cuts it.
      std::size_t first = n;
      for (std::size_t i = 0; i < n && first == n; ++i) {
        if (i == *active) continue;
        if (running + shown[i] <= T2) {
          running += shown[i];
        } else {
          first = i;
        }
      }
      hidden = s.tabs.ids_except(first, n, *active);
    }
  }
  s.overflow = std::move(hidden);
  // Hidden tabs keep their index in the strip and get a stored width of 0. This must follow the
  // assignment to overflow, which is_hidden reads.
  for (std::size_t i = 0; i < n; ++i) s.tabs.set_width(i, s.is_hidden(s.tabs.items[i].id) ? 0.0f : shown[i]);
}

// Appends the tab and makes it active. The overflow list is not updated here; that is left to the
// next measure, which also caps the width stored below.
std::size_t add_tab(TabHeaderState& s, TabEntry tab, const TabMetrics& m, FontSystem& fonts) {
  const float w = natural_width(tab, m, fonts);
  bool overflows = false;
  if (may_overflow(s, m)) {
    float sum = std::min(w, m.max_tab_width);
    for (auto& it : s.tabs.items) sum += std::min(natural_width(it.value, m, fonts), m.max_tab_width);
    overflows = sum > overflow_limit(s, m) + 0.001f;
  }
  const std::uint64_t id = s.tabs.next_id++;
  const std::size_t index = s.tabs.size();
  s.tabs.insert(index, std::move(tab), id, w);
  s.tabs.selected = id;
  // A tab that pushes the row past its limit does not grow in, since the next measure rearranges
  // the strip by hiding tabs.
  if (m.slide_time > 0 && !overflows) s.appear = TabFade{id, 0.0f, 0.18f};
  return index;
}

TabEntry remove_tab(TabHeaderState& s, std::size_t index) {
  // The id is read before the removal because the index then names another tab or none. Fades and
  // the overflow list refer to tabs by id and are cleared of it below.
  const std::uint64_t id = s.tabs.items[index].id;
  TabEntry out = std::move(s.tabs.remove(index).value);
  if (!s.tabs.selected_index()) {
    s.tabs.selected = s.tabs.empty() ? std::nullopt : std::optional(s.tabs.items.back().id);
  }
  if (s.appear && s.appear->tab == id) s.appear.reset();
  if (s.unselect && s.unselect->tab == id) s.unselect.reset();
  std::erase(s.overflow, id);
  return out;
}

// Measured from the start of the strip, not in window coordinates. A growing tab counts at its
// eased width: at t = 0.25 a tab of 100 counts as 15.625, so the add button moves along with it.
float strip_end(const TabHeaderState& s) {
  if (s.tabs.empty()) return 0;
  const auto lay = s.tabs.layout();
  float e = lay.back().first + lay.back().second;
  if (s.appear) {
    if (const auto i = s.tabs.index_of(s.appear->tab)) e -= lay[*i].second * (1 - smooth(s.appear->t));
  }
  return std::max(e, 0.0f);
}

Rect visible_rect(const TabHeaderState& s, std::size_t index, const TabMetrics& m) {
  const Rect r = s.tabs.item_rects(index, index + 1).front();
  const float limit = s.header.x + tab_room(s, m);
  // A tab starting at 250 with width 120 and a limit of 300 shows 50; one that starts beyond the
  // limit gets 0, not a negative width.
  float w = std::max(std::min(r.x + r.width, limit) - r.x, 0.0f);
  if (s.appear && s.appear->tab == s.tabs.items[index].id) w = std::min(w, r.width * smooth(s.appear->t));
  return {r.x, r.y, w, r.height};
}

std::pair<Rect, Rect> label_layout(TabHeaderState& s, std::size_t index, const TabMetrics& m, FontSystem& fonts) {
  const Rect r = s.tabs.item_rects(index, index + 1).front();
  const Rect label{r.x + m.tab_left_padding, r.y,
                   std::max(r.width - m.tab_left_padding - m.close_gap - m.close_size - m.tab_right_padding, 0.0f),
                   r.height};
  // The layout must run before shown_width is read, as the close button sits right after the text
  // as shown.
  ui_core::Label& caption = s.tabs.items[index].value.caption;
  caption.max_width = label.width;
  caption.layout(fonts);
  // With a tab of 200 at x = 0, paddings 10 and 8, gap 6 and close size 16, the label gets 160. A
  // text of 60 puts the button at 76; a text filling the label puts it at 176, its rightmost
  // place.
  const float cx = std::min(label.x + caption.shown_width + m.close_gap, r.x + r.width - m.tab_right_padding - m.close_size);
  return {label, Rect{cx, (r.height - m.close_size) / 2 + r.y, m.close_size, m.close_size}};
}

std::vector<std::pair<Rect, Rect>> label_layouts(TabHeaderState& s, const TabMetrics& m, FontSystem& fonts) {
  std::vector<std::pair<Rect, Rect>> out;
  out.reserve(s.tabs.size());
  for (std::size_t i = 0; i < s.tabs.size(); ++i) out.push_back(label_layout(s, i, m, fonts));
  return out;
}

std::vector<Rect> button_rects(const TabHeaderState& s, const TabMetrics& m) {
  const Rect& h = s.header;
  const float B = buttons_width(s, m);
  std::vector<Rect> out;
  // Placed from the right edge: a header ending at 500 with three buttons of 20 and padding 4
  // starts them at 436, 456 and 476.
  float x = h.x + h.width - B + m.button_padding;
  for (std::size_t i = 0; i < s.buttons.size(); ++i) {
    out.push_back({x, h.y + (h.height - m.button_size) / 2, m.button_size, m.button_size});
    x += m.button_size;
  }
  return out;
}

Rect add_rect(const TabHeaderState& s, const TabMetrics& m) {
  const Rect& h = s.header;
  const float R = menu_reserve(s, m);
  const float B = buttons_width(s, m);
  // The button follows the tabs until it meets the panel buttons. The outer lower bound wins in a
  // header too narrow for both and keeps room for the menu button to its left.
  const float A = std::max(std::min(strip_end(s) + h.x + m.tab_flare + m.button_gap + R,
                                    h.x + h.width - B - m.header_right_padding - m.button_size),
                           h.x + R);
  return {A, (h.height - m.button_size) / 2 + h.y, m.button_size, m.button_size};
}

std::optional<Rect> menu_rect(const TabHeaderState& s, const TabMetrics& m) {
  if (s.overflow.empty()) return std::nullopt;
  Rect a = add_rect(s, m);
  // The reserve is one gap plus one button, so the menu ends one gap before the add button.
  a.x -= menu_reserve(s, m);
  return a;
}

HeaderHit hit_test(TabHeaderState& s, float x, float y, const TabMetrics& m, FontSystem& fonts) {
  // The close button lies inside the active tab, so it is tested before the tabs. It counts once
  // it is visible enough: a close_fade of 0.1 eases to 0.028 and misses, 0.2 eases to 0.104 and
  // counts. Both flags come from the last animate.
  if (const auto ai = s.active_index(); ai && s.over_active && smooth(s.close_fade) > 0.1f) {
    const Rect vis = visible_rect(s, *ai, m);
    const Rect close = label_layout(s, *ai, m, fonts).second;
    if (close.x + close.width <= vis.x + vis.width + 0.5f && close.contains(x, y)) return {HeaderHit::kClose, *ai};
  }
  if (const auto menu = menu_rect(s, m); menu && menu->contains(x, y)) return {HeaderHit::kMenu, 0};
  const Rect add = add_rect(s, m);
  if (add.contains(x, y)) return {HeaderHit::kAdd, 0};
  const auto rects = button_rects(s, m);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(x, y)) {
      s.buttons[i].pressed = true;
      return {HeaderHit::kButton, i};
    }
  }
  if (s.tabs.strip.contains(x, y)) {
    if (const auto [hit, i] = s.tabs.item_at(x, y); hit) return {HeaderHit::kTab, i};
  }
  const Rect& h = s.header;
  if (y >= h.y && y <= h.y + h.height && x >= add.x + add.width && x <= h.x + h.width - buttons_width(s, m)) {
    return {HeaderHit::kBlank, 0};
  }
  return {HeaderHit::kNone, 0};
}

Rect active_rect(TabHeaderState& s, std::size_t index) {
  // The memo must compare whatever item_rects depends on; a new layout input has to be added to
  // the test and to the store below.
  ActiveRectMemo& m = s.active_rect_memo;
  const auto& items = s.tabs.items;
  const std::uint64_t id = items[index].id;
  bool settled = !s.tabs.dragging();
  for (const auto& it : items) settled = settled && it.offset == 0;
  bool same = settled && m.valid && m.tab == id && m.index == index && m.strip == s.tabs.strip &&
              m.min_width == s.tabs.min_width && m.scale == s.tabs.scale && m.vertical == s.tabs.vertical &&
              m.widths.size() == items.size();
  for (std::size_t i = 0; same && i < items.size(); ++i) same = m.widths[i] == items[i].width;
  if (same) return m.rect;
  const Rect r = s.tabs.item_rects(index, index + 1).front();
  // A call during a slide or drag also drops the old entry, so the first settled call computes
  // afresh.
  m.valid = settled;
  if (settled) {
    m.tab = id;
    m.index = index;
    m.strip = s.tabs.strip;
    m.min_width = s.tabs.min_width;
    m.scale = s.tabs.scale;
    m.vertical = s.tabs.vertical;
    m.widths.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) m.widths[i] = items[i].width;
    m.rect = r;
  }
  return r;
}

// Advances the slides and fades by dt and returns whether something is still moving. Settling
// comes first, so the hover test uses this frame's tab positions.
bool animate(TabHeaderState& s, float dt, float px, float py) {
  bool moving = s.tabs.settle(dt);
  float target = 0;
  s.over_active = false;
  if (!s.tabs.dragging()) {
    if (const auto ai = s.active_index()) {
      s.over_active = active_rect(s, *ai).contains(px, py);
    }
    target = s.over_active ? 1.0f : 0.0f;
  }
  // The fade is linear here and eased where it is read. With dt = 0.016 and a fade time of 0.32 it
  // moves 0.05 a call; a time of 0 jumps to the target.
  const float step = s.close_fade_time > 0 ? dt / s.close_fade_time : 1.0f;
  if (s.close_fade < target) {
    s.close_fade = std::min(s.close_fade + step, target);
  } else if (s.close_fade > target) {
    s.close_fade = std::max(s.close_fade - step, target);
  }
  moving |= s.close_fade != target;
  for (std::optional<TabFade>* f : {&s.appear, &s.unselect}) {
    if (!*f) continue;
    (*f)->t = std::min((*f)->t + ((*f)->duration > 0 ? dt / (*f)->duration : 1.0f), 1.0f);
    if ((*f)->t >= 1) {
      // Removing a finished fade gives the tab its full width and opacity again in the functions
      // that look for it.
      f->reset();
    } else {
      moving = true;
    }
  }
  return moving;
}

}  // namespace header

}  // namespace tabpane

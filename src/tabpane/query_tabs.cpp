// The query tab strip: header behaviour plus the sliding underline.
#include "tabpane/query_tabs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tabpane {

// Lays out the tab header and the active content, tracks the selection, and works out an underline
// that eases from one caption to the next. A selection change is noticed twice: bookkeep compares
// it with seen_selection and starts the content switch, while tick compares it with underline_key
// and starts the slide. Drawing code then asks underline for the line, which mixes the slide's
// start with the tab's current rect. It relies on the bounds, strip and scale stored here, so
// layout has to come before it.
void QueryTabStrip::set_bounds_and_layout(Rect rect, const TabMetrics& m, float s, FontSystem& fonts) {
  state.bounds = rect;
  scale = s;
  LabelMetrics& lm = state.label_metrics;
  if (!lm.cached || lm.font_size != m.caption_text_size || lm.line_height != m.caption_line_height ||
      lm.min_tab_width != m.min_tab_width || lm.weight != m.caption_weight) {
    lm = {true, m.caption_text_size, m.caption_line_height, m.min_tab_width, m.caption_weight};
    state.tabs.min_width = m.min_tab_width;
    for (auto& it : state.tabs.items) it.value.restyle(m, fonts);
  }
  state.header = {rect.x, rect.y, rect.width, m.header_height};
  header::measure(state, m, fonts);
  state.tabs.strip = {state.header.x, state.header.y, header::tab_room(state, m), state.header.height};
  state.tabs.scale = s;
  const float i = m.content_inset;
  // The zero floor keeps a small pane from producing a negative size. A 400 by 300 rect at the
  // origin with a header of 30 and an inset of 4 gives content at (4, 34), sized 392 by 262.
  const Rect content{rect.x + i, rect.y + m.header_height + i, std::max(rect.width - 2 * i, 0.0f),
                     std::max(rect.height - m.header_height - 2 * i, 0.0f)};
  if (const auto ai = state.active_index()) {
    TabContent* c = state.tabs.items[*ai].value.content.get();
    const std::uint64_t id = state.tabs.items[*ai].id;
    if (c) {
      c->set_scale(s);
      // The tab id is compared as well as the rect, because a newly selected tab may never have
      // been given these bounds even though the rect is the same.
      if (!state.last_bounds.valid || state.last_bounds.tab != id || state.last_bounds.rect != content) {
        c->set_bounds(content);
        state.last_bounds = {true, id, content};
      }
    }
  }
}

void QueryTabStrip::restyle(const TabMetrics& look, FontSystem& fonts) {
  for (auto& it : state.tabs.items) {
    it.value.restyle(look, fonts);
    if (it.value.content) it.value.content->apply_look(look);
  }
  state.label_metrics = {};
}

void QueryTabStrip::bookkeep(const TabMetrics& m) {
  const auto now = state.tabs.selected;
  const auto seen = state.seen_selection;
  // A switch needs the old tab to be still in the strip, so closing the selected tab starts none.
  if (seen && now && *seen != *now && m.query_switch_time > 0 && state.tabs.index_of(*seen)) {
    state.switching = {*seen, *now, 0, m.query_switch_time, SwitchTransition::kRunning};
    state.unselect = TabFade{*seen, 0.0f, 0.18f};
  } else if (!seen || !now) {
    state.switching.state = SwitchTransition::kIdle;
  }
  state.seen_selection = now;
}

void QueryTabStrip::select_index(std::size_t i, const TabMetrics& look) {
  if (i >= state.tabs.size()) return;
  state.tabs.selected = state.tabs.items[i].id;
  bookkeep(look);
}

TabEntry QueryTabStrip::close_tab(std::size_t i, const TabMetrics& look) {
  // The index must be valid. The id is read before removal, and a switch that involves the tab is
  // stopped so that it does not go on naming a tab that is gone.
  const std::uint64_t id = state.tabs.items[i].id;
  if (state.switching.running() && (state.switching.from == id || state.switching.to == id)) {
    state.switching.state = SwitchTransition::kIdle;
  }
  TabEntry gone = header::remove_tab(state, i);
  bookkeep(look);
  return gone;
}

HeaderHit QueryTabStrip::press(float x, float y, const TabMetrics& look, FontSystem& fonts) {
  const HeaderHit hit = header::hit_test(state, x, y, look, fonts);
  if (hit.code == HeaderHit::kTab) state.tabs.press(x, y, true);
  if (hit.code == HeaderHit::kClose) {
    close_tab(hit.index, look);
    // close_tab has already done the bookkeeping. The returned index is the tab's position before
    // removal and no longer identifies it.
    return hit;
  }
  bookkeep(look);
  return hit;
}

void QueryTabStrip::reset_press() {
  state.tabs.drop();
  for (auto& b : state.buttons) b.pressed = false;
}

std::optional<std::pair<float, float>> QueryTabStrip::tab_span(std::uint64_t id) const {
  const auto i = state.tabs.index_of(id);
  if (!i) return std::nullopt;
  const Rect r = state.tabs.item_rects(*i, *i + 1).front();
  return std::pair{r.x, r.width};
}

std::pair<float, float> QueryTabStrip::shown_span() const {
  const auto now = state.tabs.selected ? tab_span(*state.tabs.selected) : std::nullopt;
  if (!now) return {0, 0};
  if (!slide.running) return *now;
  const float t = std::clamp(slide.t, 0.0f, 1.0f);
  // Smoothstep easing: t = 0.25 gives about 0.156 and t = 0.5 gives 0.5. The end point is the live
  // span, so a slide follows a caption that moves or changes width.
  const float e = (3 - 2 * t) * t * t;
  return {slide.from_x + (now->first - slide.from_x) * e, slide.from_w + (now->second - slide.from_w) * e};
}

bool QueryTabStrip::tick(float dt, float x, float y, const TabMetrics& look) {
  // The first selection has no earlier key and appears without a slide.
  if (const auto sel = state.tabs.selected; sel && sel != underline_key) {
    if (underline_key && look.underline_slide_time > 0) {
      // The slide starts from what is shown now: the old caption's span, or
      // the interpolated span of a slide still running.
      std::pair<float, float> from{0, 0};
      if (slide.running) {
        // shown_span cannot be used here, since it already aims at the new selection; the old
        // position is worked out again from underline_key.
        const auto old = tab_span(*underline_key);
        const float t = std::clamp(slide.t, 0.0f, 1.0f);
        const float e = (3 - 2 * t) * t * t;
        if (old) from = {slide.from_x + (old->first - slide.from_x) * e, slide.from_w + (old->second - slide.from_w) * e};
      } else if (const auto old = tab_span(*underline_key)) {
        from = *old;
      }
      slide = {true, from.first, from.second, 0, look.underline_slide_time};
    } else {
      slide.running = false;
    }
    underline_key = sel;
  }
  bool moving = false;
  if (slide.running) {
    slide.t = std::min(slide.t + (slide.duration > 0 ? dt / slide.duration : 1.0f), 1.0f);
    if (slide.t >= 1) slide.running = false;
    moving |= slide.running;
  }
  // With hover switching off, the header is animated with a pointer far outside any caption.
  constexpr float kNowhere = std::numeric_limits<float>::lowest();
  const bool hover = look.hover_switch > 0;
  moving |= header::animate(state, dt, hover ? x : kNowhere, hover ? y : kNowhere);
  if (const auto ai = state.active_index(); ai && state.tabs.items[*ai].value.content) {
    moving |= state.tabs.items[*ai].value.content->tick(dt);
  }
  if (state.switching.running()) {
    SwitchTransition& s = state.switching;
    s.t = std::min(s.t + (s.duration > 0 ? dt / s.duration : 1.0f), 1.0f);
    if (s.t >= 1) s.state = SwitchTransition::kIdle;
    moving |= s.running();
  }
  state.dirty = moving;
  return moving;
}

std::optional<Rect> QueryTabStrip::underline(const TabMetrics& look) const {
  if (!state.tabs.selected || !tab_span(*state.tabs.selected)) return std::nullopt;
  const auto [x, w] = shown_span();
  float h = look.underline_height;
  float y = state.bounds.y + look.row_height - h;
  const float s = scale;
  if (s > 0) {
    // A line no taller than the strip snaps its thickness to whole device
    // pixels (at least one); a taller one snaps both edges.
    if (h <= look.row_height) {
      y = std::round(y * s) / s;
      h = std::max(std::round(h * s), 1.0f) / s;
    } else {
      // Both edges are rounded and then subtracted, so the bottom also lands on a device pixel.
      const float y0 = std::round(y * s) / s;
      h = std::max(std::round((y + h) * s) / s - y0, 0.0f);
      y = y0;
    }
  }
  return Rect{x, y, w, h};
}

}  // namespace tabpane

// Pointer motion, presses, releases and the wheel over the viewer, and the
// viewer commands the window's keys invoke: the layers in the order they
// are offered the pointer (frame hook, browser drawer, footer, cards, the
// open dashboard's content), card drags and reordering, closing a card,
// fit and deep zoom.
//
// Sections: motion; press; release; wheel; card commands; camera commands.
#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "dashboard/viewer.hpp"

namespace dashboard {

namespace {

// Compared with squared lengths, so no root is needed. A move of 3 and 4 px gives 9 + 16 = 25 and
// is no longer a click. The card drag in pointer_move starts at the same value, so the two tests
// meet without a gap.
constexpr float kClickSq = 25.0f;  // a click moves less than 5 px

ui_paint::Rect window_rect(const Viewer& v) { return {v.viewport.x, v.viewport.y, v.viewport.w, v.viewport.h}; }

// The drawer is drawn by this viewer (not in a window of its own) and open.
bool drawer_here(const Viewer& v) { return !v.browser.own_window() && v.browser.is_open(); }

// The point lies on the drawer's panel as this window shows it; a drawer in
// a window of its own covers nothing here.
bool in_drawer(Viewer& v, float x, float y) {
  if (!drawer_here(v)) return false;
  return v.browser.layout(window_rect(v)).frame.contains(x, y);
}

}  // namespace

// The band lies along the bottom edge, right of the rail. Width and height are held to at least 1
// so a tiny window gives no negative width. With a viewport 800 high and a band of 60, the top
// edge is 740 below the viewport's top.
ui_paint::Rect Viewer::footer_rect() const {
  const float inset = metrics.rail_width();
  const float f = 2 * metrics[19] + metrics[14];
  return {viewport.x + inset, viewport.y + std::max(viewport.h, 1.0f) - f, std::max(viewport.w - inset, 1.0f), f};
}

// ---- Motion --------------------------------------------------------------------------------------

void Viewer::end_new_card_hover(double t) {
  new_card_hovered = false;
  const float v = new_card_fade.present() ? new_card_fade.eased_at(t) : 0.0f;
  // The fade out starts from the value shown now and takes a matching share of 260 ms: from 0.5 it
  // lasts 130 ms. A fade cut short thus keeps its speed and never jumps, and one already at zero
  // is simply dropped.
  new_card_fade = v < 0.000001f ? dashboard_scene::Tween::absent()
                                : dashboard_scene::Tween{t, 260.0 * v, v, 0, dashboard_scene::kSmoothstep};
}

void Viewer::drop_pointer_hover() {
  // Called when cards move under a resting pointer, where the old hit no longer holds. Nothing is
  // picked anew here; the next unpressed pointer_move does that.
  hovered.reset();
  label_button_hovered = false;
  if (new_card_hovered) end_new_card_hover(now());
}

bool Viewer::pointer_move(float x, float y, const docking::PanelCtx& ctx) {
  // The step is taken before the stored pointer is overwritten, because the camera drag below
  // needs the distance from the previous move. The returned flag tells the caller whether to draw
  // again.
  const float dx = x - pointer_x, dy = y - pointer_y;
  pointer_x = x;
  pointer_y = y;
  pointer_inside = true;
  bool redraw = false;
  // 2. Modal capture: the chrome's hovers end; the prompt, else the hook,
  // takes the move.
  if (prompt_open() || (frame_hook && frame_hook->is_active())) {
    clear_chrome_hover();
    // A prompt that took the press gets the move as a drag, otherwise as a plain hover. The prompt
    // is asked before the hook, the same order as in on_press and on_release.
    if (prompt_open())
      return prompt_captured ? prompt->on_move(window_rect(*this), x, y, fonts)
                             : prompt->on_hover(window_rect(*this), x, y);
    return frame_hook->pointer_move(x, y);
  }
  // 3. The browser drawer.
  const bool free = !pressed || browser_captured;
  // The call stands before "|| redraw" here and in the lines below, so it runs even when a redraw
  // is already due. The other way round, short-circuiting would skip it and leave its hover state
  // stale.
  if (free && drawer_here(*this)) redraw = browser.on_pointer_move(window_rect(*this), x, y) || redraw;
  // A drawer holding the press keeps the moves even outside its panel. A press held by something
  // else, such as a card drag, passes over the drawer undisturbed.
  if (free && (browser_captured || in_drawer(*this, x, y))) return redraw;
  // 4. Frozen: only the chrome.
  if (frozen) {
    if (caption.count() > 0 && !pressed) redraw = caption.on_move(top_bar_rect(), x, y) || redraw;
    if (!pressed || rail_pressed) redraw = chrome_hover(x, y) || redraw;
    return redraw;
  }
  const double t = now();
  // 5-6. Card and New card hover.
  if (!pressed) {
    std::optional<std::size_t> h = flat_focus() ? std::nullopt : hover_card(x, y);
    const bool on_new = !flat_focus() && pick_new_card(x, y);
    if (on_new != new_card_hovered) {
      const float v = new_card_fade.present() ? new_card_fade.eased_at(t) : 0.0f;
      const float goal = on_new ? 1.0f : 0.0f;
      const float change = std::fabs(goal - v);
      // Already at the goal, a constant tween holds it. Otherwise the time follows the distance
      // left: from 0.25 to 1 the change is 0.75 and takes 195 ms.
      new_card_fade = change < 0.000001f ? dashboard_scene::Tween{0, 0, goal, goal, dashboard_scene::kSmoothstep}
                                         : dashboard_scene::Tween{t, 260.0 * change, v, goal,
                                                                  dashboard_scene::kSmoothstep};
      new_card_hovered = on_new;
      redraw = true;
    }
    // The New card wins over a card at the same point, so the two are never hovered together.
    if (new_card_hovered) h.reset();
    if (h != hovered) {
      hovered = h;
      redraw = true;
    }
    // 7. The label's button: only where a label box was laid out.
    const bool on_button = hovered && label_buttons && *hovered < label_boxes.size() &&
                           label_boxes[*hovered].present && labels[*hovered].presence.value_at(t) > 0.05f &&
                           close_button_rect(*hovered).contains(x, y);
    // The button test reads hovered after its update above, so it is made against the card under
    // the pointer now and not the one of the last move.
    if (on_button != label_button_hovered) {
      label_button_hovered = on_button;
      redraw = true;
    }
  }
  // 8. Caption buttons.
  if (caption.count() > 0 && !pressed) redraw = caption.on_move(top_bar_rect(), x, y) || redraw;
  // 9. Footer.
  if (!pressed && !selected && !footer.items.empty()) redraw = footer.hover(footer_rect(), x, y) || redraw;
  // 10. Chrome hover.
  if (!pressed || rail_pressed) redraw = chrome_hover(x, y) || redraw;
  // 11. Drag state.
  switch (drag) {
    case PressKind::Background:
      // Only the ring arrangement turns with a background drag. In a flat layout, or with a
      // dashboard selected, a held background press moves nothing.
      if (pressed && !selected && !layout->is_flat()) {
        drag_camera(dx, dy);
        redraw = true;
      } else if (!pressed) {
        redraw = move_content(x, y, ctx) || redraw;
      }
      break;
    case PressKind::Card:
      if (!pressed) {
        redraw = move_content(x, y, ctx) || redraw;
        break;
      }
      if (!card_drag.active) {
        const float ddx = x - press_x, ddy = y - press_y;
        // The press becomes a drag only once it has moved 5 px, so a short click can still select
        // the card on release. The index is checked because the list may have shrunk since the
        // press.
        if (ddx * ddx + ddy * ddy >= kClickSq && drag_index < dashboards.size()) {
          const auto pose = card_pose(drag_index);
          const auto hit = unproject(x, y, 0);
          card_drag.active = true;
          // The id is kept, not the index, because dashboards can be added or removed while the
          // drag runs. on_release looks the index up again from it.
          card_drag.id = dashboards[drag_index].id;
          // The target starts as the card's own slot, so a drag dropped there leaves the order
          // alone.
          card_drag.target = drag_index;
          // The offset from the card's position to the grabbed point, so the card need not jump to
          // the pointer: a hit at 2.5 on a card at 2.0 gives 0.5. When the point cannot be
          // unprojected the offset is 0.
          card_drag.grab_x = hit ? (*hit)[0] - pose.position[0] : 0;
          card_drag.grab_y = hit ? (*hit)[1] - pose.position[1] : 0;
        }
      }
      if (card_drag.active) {
        const auto [found, slot] = nearest_slot(x, y);
        if (found && slot != card_drag.target) {
          // The stock is taken before the target changes, so the blend starts from what is drawn.
          // The lists themselves stay as they are until the release calls reorder.
          LayoutCapture stock = capture_stock();
          card_drag.target = slot;
          begin_layout_blend(std::move(stock));
        }
        redraw = true;
      }
      break;
    case PressKind::Content:
      if (selected && *selected < dashboards.size()) {
        // While the press is held the content is marked dirty on every move, whatever it returns.
        // The Idle case below marks it only when the content reports a change.
        dashboards[*selected].content->pointer_move(x, y, ctx);
        dashboards[*selected].dirty = true;
        redraw = true;
      }
      break;
    case PressKind::Idle:
      if (!pressed && selected && *selected < dashboards.size() && flat_focus() &&
          dashboards[*selected].content->pointer_move(x, y, ctx)) {
        dashboards[*selected].dirty = true;
        redraw = true;
      }
      break;
  }
  return redraw;
}

ui_paint::Rect Viewer::close_button_rect(std::size_t index) const {
  // A card without a laid out label box gets an empty rectangle. Callers either find no point
  // inside it or test its width.
  if (index >= label_boxes.size() || !label_boxes[index].present) return {};
  const LabelBox& b = label_boxes[index];
  return {b.bx, b.by, b.bw, b.bh};
}

// ---- Press ----------------------------------------------------------------------------------------

void Viewer::on_press(float x, float y, float scale, std::uint32_t mods, const docking::PanelCtx& ctx) {
  pressed = true;
  rail_carry = false;
  press_x = pointer_x = x;
  press_y = pointer_y = y;
  if (prompt_open()) {
    prompt->on_press(window_rect(*this), x, y, fonts);
    // The capture outlives the prompt: if it closes before the button comes up, on_release still
    // consumes that release instead of letting it click what lies beneath.
    prompt_captured = true;
    drag = PressKind::Idle;
    return;
  }
  if (frame_hook && frame_hook->is_active()) {
    frame_hook->pointer_down(x, y);
    hook_captured = true;
    drag = PressKind::Idle;
    return;
  }
  // 4. The avatar, unless the drawer covers the point.
  if (!in_drawer(*this, x, y) && on_avatar(x, y)) {
    // Only the press is noted. The click counts in on_release, and only if the pointer is still on
    // the avatar.
    avatar_pressed = true;
    drag = PressKind::Idle;
    return;
  }
  // A press the drawer declines falls through to the layers below.
  if (in_drawer(*this, x, y) && browser.on_press(window_rect(*this), x, y)) {
    browser_captured = true;
    drag = PressKind::Idle;
    return;
  }
  const auto rail = rail_hit(x, y);
  // Rows are not buttons. A row acts only while a dashboard is open flat, where it starts a pane
  // drag; elsewhere the press goes on to the later tests.
  const bool rail_button = rail && rail_entry_kind(*rail) != RailKind::Row;
  if (frozen) {
    if (rail_button) rail_pressed = rail;
    drag = PressKind::Idle;
    return;
  }
  if (flat_focus()) {
    if (rail_button) {
      rail_pressed = rail;
      drag = PressKind::Idle;
      return;
    }
    if (rail && selected && *selected < dashboards.size()) {
      // A row of the rail lifts a pane drag out of the open dashboard.
      DashboardEntry& e = dashboards[*selected];
      e.content->begin_new_carry(x, y);
      e.dirty = true;
      rail_carry = true;
      // Content sends the following moves and the release to the open dashboard, which now carries
      // the pane.
      drag = PressKind::Content;
      return;
    }
    if (!press_content(x, y, mods, scale, ctx)) drag = PressKind::Idle;
    return;
  }
  if (!selected && !footer.items.empty()) {
    const ui_paint::Rect band = footer_rect();
    const auto [item, enabled] = footer.hit_test(band, x, y);
    // A disabled item swallows the press too, so it cannot reach a card or the background behind
    // the footer.
    if (item < footer.items.size()) {
      if (enabled) footer.press(band, x, y);
      drag = PressKind::Idle;
      return;
    }
  }
  // Assigned on each press that gets this far, so an earlier value cannot linger. It holds an id,
  // which stays right if indices shift before the release.
  pending_close = close_cell_hit(x, y);
  if (pending_close) {
    drag = PressKind::Idle;
    return;
  }
  if (rail_button) {
    rail_pressed = rail;
    drag = PressKind::Idle;
    return;
  }
  // In a flat layout a press on a card may become a drag. In the ring the same press counts as
  // background, so moving turns the camera, while a click still selects the card through
  // on_release.
  if (layout->is_flat() && !selected) {
    if (auto card = pick_card(x, y)) {
      drag = PressKind::Card;
      drag_index = *card;
      return;
    }
  }
  drag = PressKind::Background;
}

// ---- Release ----------------------------------------------------------------------------------------

void Viewer::on_release(const docking::PanelCtx& ctx, float scale) {
  (void)scale;
  // Kept because drag is cleared at once, so that no early return below leaves a press held. The
  // content branches set it back to Content just before they call release_content.
  const PressKind before = drag;
  pressed = false;
  drag = PressKind::Idle;
  const float x = pointer_x, y = pointer_y;
  // A press on the open dashboard that opened the prompt, a menu or a
  // dialog (its strip's ⋯, say) still ends on the dashboard, whatever
  // takes the release: a pane left holding the press would send every
  // later move to the pressed pane alone (no hover on the others) until
  // the window lost the focus.
  if (before == PressKind::Content && (prompt_open() || (frame_hook && frame_hook->is_active()))) {
    drag = PressKind::Content;
    release_content();
  }
  if (prompt_captured || prompt_open()) {
    prompt_captured = false;
    if (prompt_open()) prompt->on_release(window_rect(*this), x, y);
    return;
  }
  if (hook_captured || (frame_hook && frame_hook->is_active())) {
    hook_captured = false;
    if (frame_hook && frame_hook->is_active()) frame_hook->pointer_up(x, y);
    return;
  }
  if (browser_captured) {
    browser_captured = false;
    browser.on_release(window_rect(*this), x, y);
    return;
  }
  if (avatar_pressed) {
    avatar_pressed = false;
    if (on_avatar(x, y)) avatar_clicked = true;
    return;
  }
  if (footer.press_index) {
    if (auto hit = footer.release(footer_rect(), x, y)) footer_clicked = *hit;
    return;
  }
  if (pending_close) {
    const std::uint64_t id = *pending_close;
    pending_close.reset();
    // The release must land on the button of the same card. Sliding off it, or onto another card's
    // button, closes nothing.
    if (close_cell_hit(x, y) == std::optional<std::uint64_t>(id)) close_card(id);
    return;
  }
  if (rail_pressed) {
    const std::size_t index = *rail_pressed;
    rail_pressed.reset();
    if (rail_hit(x, y) == std::optional<std::size_t>(index)) rail_clicked = index;
    return;
  }
  // Placed after the rail test, so rail buttons still answer while frozen and everything below
  // does not.
  if (frozen) return;
  if (card_drag.active) {
    std::optional<std::size_t> from;
    for (std::size_t i = 0; i < dashboards.size(); ++i)
      if (dashboards[i].id == card_drag.id) from = i;
    if (from && *from != card_drag.target) {
      // Copied out first, since clearing card_drag wipes the target.
      const std::size_t to = card_drag.target;
      card_drag = CardDrag{};
      reorder(*from, to);
    } else if (from) {
      cancel_card_drag();
    } else {
      // The dragged card is no longer in the list, so there is nothing to move or put back.
      card_drag = CardDrag{};
    }
    return;
  }
  const float ddx = x - press_x, ddy = y - press_y;
  const bool click = ddx * ddx + ddy * ddy < kClickSq;
  if (flat_focus()) {
    if (before == PressKind::Content) {
      keep_released_pane();
      drag = PressKind::Content;
      release_content();
      return;
    }
    if (!click) return;
    const docking::Rect r = content_rect(scale > 0 ? scale : 1.0f);
    const bool in_content = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    const bool on_rail = x >= viewport.x && x < viewport.x + metrics.rail_width();
    // With a dashboard open flat, a click outside both its content and the rail closes it. The
    // right and bottom edges count as outside.
    if (!in_content && !on_rail) close_flat(ctx);
    return;
  }
  if (!click) return;
  if (!selected) {
    // The order decides: New card, then a card, then the background, where two clicks less than
    // 0.4 s apart fit the view.
    if (pick_new_card(x, y)) {
      new_card_clicked = true;
    } else if (auto card = pick_card(x, y)) {
      select(*card);
    } else if (running_seconds - last_background_click < 0.4) {
      // The lowest float makes the next click too far away to pair. Clicks at 10.0 and 10.3 s fit
      // once; a third at 10.5 s only starts a new pair.
      last_background_click = -3.4028234663852886e38;
      fit();
    } else {
      last_background_click = running_seconds;
    }
    return;
  }
  close_flat(ctx);
}

// ---- Wheel --------------------------------------------------------------------------------------------

bool Viewer::on_wheel_turn(float delta, bool zoom_flag) {
  const float x = pointer_x, y = pointer_y;
  if (prompt_open()) return false;
  if (frame_hook && frame_hook->is_active()) return frame_hook->wheel(x, y, delta, zoom_flag);
  if (drawer_here(*this) && (!pressed || browser_captured) && browser.on_scroll(window_rect(*this), x, y, delta))
    return true;
  if (frozen) return false;
  if (flat_focus() && selected && *selected < dashboards.size()) {
    DashboardEntry& e = dashboards[*selected];
    if (e.content->is_dragging() && !zoom_flag) {
      // Fractions of a notch are saved up: two turns of 0.6 give 1.2, which sends one notch and
      // keeps 0.2. Truncation goes toward zero, so turning back works the same way with negative
      // values.
      const float total = delta + wheel_remainder;
      const float whole = std::trunc(total);
      const auto notches = base::saturating_cast<std::int32_t>(whole);
      // An infinite or NaN total would spoil every later sum, so the remainder starts again from
      // 0.
      wheel_remainder = std::isfinite(total) ? total - whole : 0.0f;
      return notches != 0 && add_drag_wheel(notches);
    }
    if (e.content->wheel(x, y, delta, zoom_flag)) {
      e.dirty = true;
      return true;
    }
    return false;
  }
  if (layout->is_flat()) return false;
  const float current = orbit_now().distance;
  const auto [lo, hi] = distance_range();
  // Zooming goes on from the distance drawn now, and a delta of 1 brings the camera 0.4 nearer.
  // std::clamp needs its bounds in order, hence the upper one is raised to at least the lower.
  distance = std::clamp(current - 0.4f * delta, lo, std::max(hi, lo));
  // With the blend's start set to the same distance, the wheel takes effect at once instead of
  // easing in.
  if (transition) transition->from_distance = distance;
  return true;
}

// ---- Pointer shapes ------------------------------------------------------------------------------------

std::uint8_t Viewer::frame_cursor(float x, float y) {
  const ui_paint::Rect w = window_rect(*this);
  if (prompt_open()) return prompt->cursor_at(w, x, y);
  if (frame_hook && frame_hook->is_active()) return frame_hook->cursor_at(x, y);
  if (drawer_here(*this)) return browser.frame_zone(w, x, y).value_or(ui_core::kCursorNone);
  return ui_core::kCursorNone;
}

std::uint32_t Viewer::browser_hover(float x, float y) {
  if (!drawer_here(*this)) return 0;
  const ui_paint::Rect w = window_rect(*this);
  const std::uint32_t hover = browser.on_hover(w, x, y) ? 1u : 0u;
  const std::uint32_t strip = browser.strip_wants_pointer(x, y) ? 1u : 0u;
  const std::uint32_t row = browser.hit_test(w, x, y) ? 1u : 0u;
  // Three flags in one number, at bits 0, 8 and 16. Hover and row without strip give 1 + 65536 =
  // 65537.
  return hover | strip << 8 | row << 16;
}

// ---- Card commands --------------------------------------------------------------------------------------

std::optional<std::uint64_t> Viewer::close_cell_hit(float x, float y) const {
  if (!label_buttons || selected || !hovered || *hovered >= dashboards.size() || cards[*hovered].hidden)
    return std::nullopt;
  if (labels[*hovered].highlight.value_at(now()) <= 0.05f) return std::nullopt;
  const ui_paint::Rect r = close_button_rect(*hovered);
  // Tested before growing, because an empty rectangle grown by 4 on each side would become an 8 px
  // target near the origin.
  if (r.width <= 0) return std::nullopt;
  const ui_paint::Rect grown{r.x - 4, r.y - 4, r.width + 8, r.height + 8};
  if (!grown.contains(x, y)) return std::nullopt;
  return dashboards[*hovered].id;
}

void Viewer::close_card(std::uint64_t id) {
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    if (dashboards[i].id != id) continue;
    CardRecord& c = cards[i];
    // The card is only hidden and faded here. Its entry stays in every list, so indices held
    // elsewhere remain valid, and close_cell_hit no longer offers its button.
    c.hidden = true;
    const double t = now();
    const float v = c.presence.present() ? c.presence.eased_at(t) : 1.0f;
    // The fade takes the share of 250 ms still visible: a card that had only come in to 0.4 leaves
    // in 100 ms.
    c.presence = v < 0.000001f ? dashboard_scene::Tween{0, 0, 0, 0, dashboard_scene::kSmoothstep}
                               : dashboard_scene::Tween{t, 250.0 * v, v, 0, dashboard_scene::kSmoothstep};
    if (hovered == i) hovered.reset();
    return;
  }
}

std::vector<std::uint64_t> Viewer::take_retired_ids() {
  std::vector<std::uint64_t> out(retired_ids.begin(), retired_ids.end());
  // Cleared after the copy, so an id is handed out once per time it was recorded.
  retired_ids.clear();
  return out;
}

void Viewer::reorder(std::size_t from, std::size_t to) {
  const std::size_t n = dashboards.size();
  // This also catches steps past the end, which reorder_hovered passes on unchecked.
  if (from == to || from >= n || to >= n) return;
  LayoutCapture stock = capture_stock();
  auto move = [&](auto& list) {
    // The target counts in the list after removal: moving 0 to 2 in A B C D gives B C A D. Every
    // list indexed by dashboard must make the same move, or cards would show another dashboard's
    // data.
    auto item = std::move(list[from]);
    list.erase(list.begin() + std::ptrdiff_t(from));
    list.insert(list.begin() + std::ptrdiff_t(to), std::move(item));
  };
  move(dashboards);
  move(cards);
  move(raster_extents);
  // The boxes may not match the dashboards in number, and moving by these indices could then run
  // out of range.
  if (label_boxes.size() == n) move(label_boxes);
  labels.move_label(from, to);
  auto fix = [&](std::size_t i) {
    // Maps an old index to its new one. For 0 to 2: 0 becomes 2, 1 becomes 0, 2 becomes 1, and 3
    // stays.
    if (i == from) return to;
    if (from < i && i <= to) return i - 1;
    if (to <= i && i < from) return i + 1;
    return i;
  };
  if (selected) selected = fix(*selected);
  if (hovered) hovered = fix(*hovered);
  if (open_tween.present()) open_tween.index = fix(open_tween.index);
  if (drag == PressKind::Card) drag_index = fix(drag_index);
  chrome_dirty = true;
  begin_layout_blend(std::move(stock));
}

bool Viewer::reorder_hovered(std::int32_t step) {
  if (!hovered) return false;
  const std::size_t h = *hovered;
  // Only the sign of step counts. At either end reorder finds nothing to do, yet the result is
  // still true because a card was hovered.
  reorder(h, step < 0 ? (h > 0 ? h - 1 : 0) : h + 1);
  return true;
}

// ---- Camera commands ------------------------------------------------------------------------------------

void Viewer::fit() {
  if (flat_focus()) return;
  LayoutCapture stock = capture_stock();
  distance = layout->fit_distance(slot_count(), layout_params());
  if (!layout->is_flat()) tilt = -0.12f;
  begin_layout_blend(std::move(stock));
  // Without a blend the cards have not moved, and the hover may stay.
  if (transition) drop_pointer_hover();  // the camera moves: the cards move under the pointer
}

void Viewer::set_deep_zoom(bool on) {
  deep_zoom = on;
  if (!on) {
    if (!layout->is_flat()) {
      // Leaving deep zoom moves a camera that is too close back to 3. The running blend gets the
      // same start, or it would still pass through the closer distance.
      distance = std::max(distance, 3.0f);
      if (transition) transition->from_distance = distance;
    }
    frontmost_found = false;
  }
  still_s = 0.25f;
  orbit_snapshot = {distance, yaw_at(now()), tilt};
}

}  // namespace dashboard

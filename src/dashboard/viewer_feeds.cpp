// What the application feeds the viewer (people pictures, clocks, the
// connection state, browser preview payloads) and the panes the viewer
// hands back or takes in (drags between windows, dropped cargo, retired
// cards), with the queries of scripted runs.
//
// Sections: people; clocks and connection; browser previews; pane
// hand-offs; queries.
#include <algorithm>
#include <utility>

#include "dashboard/viewer.hpp"
#include "ui-core/retry_line.hpp"

namespace dashboard {

// ---- People ------------------------------------------------------------------------------------

void Viewer::put(std::uint64_t key, AvatarPicture picture) {
  forgotten_avatars.erase(key);
  avatar_images[key] = picture;
}

void Viewer::forget(std::uint64_t key) {
  forgotten_avatars.insert(key);
  avatar_images.erase(key);
}

std::vector<AvatarRequest> Viewer::take_requests() {
  std::vector<AvatarRequest> out = std::move(avatar_requests);
  avatar_requests.clear();
  std::stable_sort(out.begin(), out.end(), [](const AvatarRequest& a, const AvatarRequest& b) {
    return a.key != b.key ? a.key < b.key : a.size < b.size;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

void Viewer::release_handle(std::shared_ptr<void> handle) { handle.reset(); }

// ---- Clocks and connection ----------------------------------------------------------------------

bool Viewer::set_clocks(std::vector<Clock> next) {
  if (next == clocks) return false;
  clocks = std::move(next);
  for (auto& w : clock_widths) w.clear();
  tip_cache = TipCache{};
  return true;
}

bool Viewer::set_connection(std::optional<ConnectionStatus> next) {
  if (next == connection) return false;
  connection = std::move(next);
  tip_cache = TipCache{};
  connection_word_width = -1.0f;
  return true;
}

std::string_view connection_word(const ConnectionStatus& status) {
  if (status.state == 0) return {};
  if (!status.word.empty()) return status.word;
  return status.state == 1 ? "Reconnecting\u2026" : "Signed out";
}

bool Viewer::set_unreachable_line(std::string text) {
  if (text == unreachable_text_) return false;
  unreachable_text_ = std::move(text);
  chrome_dirty = true;
  return true;
}

bool Viewer::set_run_notice(std::string text) {
  if (text == run_notice_) return false;
  run_notice_ = std::move(text);
  chrome_dirty = true;
  return true;
}

bool Viewer::set_stage_covered(bool covered) {
  if (covered == stage_covered_) return false;
  stage_covered_ = covered;
  chrome_dirty = true;
  return true;
}

bool Viewer::set_missing(const std::vector<std::string>& missing) {
  std::string text = ui_core::missing_line(missing);
  const bool browser_moved = browser.set_status_line(text);
  if (text == missing_text_) return browser_moved;
  missing_text_ = std::move(text);
  chrome_dirty = true;
  return true;
}

// ---- Browser previews ----------------------------------------------------------------------------

void Viewer::prune_previews(const std::vector<std::uint64_t>& ids) {
  if (ids.empty()) {
    browser_previews.clear();
    return;
  }
  for (PreviewSlot& p : browser_previews)
    if (p.payload && std::find(ids.begin(), ids.end(), p.dashboard_id) == ids.end()) {
      p.payload.reset();
      // The render side lets the picture go with the key.
      p.body = Body{};
      p.recorded = false;
      p.live = false;
    }
}

PreviewSlot* Viewer::preview_slot(std::uint64_t key) {
  for (PreviewSlot& p : browser_previews)
    if (p.payload && p.dashboard_id == key) return &p;
  return nullptr;
}

std::uint64_t Viewer::browser_preview_mark() const {
  const std::optional<std::uint64_t> shown = browser.preview_picture();
  if (!shown) return 0;
  for (const PreviewSlot& p : browser_previews)
    if (p.payload && p.dashboard_id == *shown && p.recorded) return (*shown ^ p.generation) * 1099511628211ull | 1;
  return 0;
}

bool Viewer::browser_preview_owed() const {
  if (!browser.is_open()) return false;
  const std::optional<std::uint64_t> shown = browser.preview_picture();
  if (!shown) return false;
  for (const PreviewSlot& p : browser_previews)
    if (p.payload && p.dashboard_id == *shown) return p.dirty || !p.recorded;
  return false;
}

void Viewer::place_preview(std::optional<PreviewPayload> payload, std::uint64_t id) {
  if (!payload) {
    for (PreviewSlot& p : browser_previews) {
      p.payload.reset();
      p.body = Body{};
      p.recorded = false;
      p.live = false;
    }
    return;
  }
  for (const PreviewSlot& p : browser_previews)
    if (p.payload && p.dashboard_id == id) return;  // already placed
  PreviewSlot* slot = nullptr;
  if (browser_previews.empty()) {
    PreviewSlot fresh{CardRecord::make(fonts, "preview", metrics.card_title_size(), metrics.card_title_line(),
                                       metrics.card_title_layout(), metrics.card_title_line())};
    browser_previews.push_back(std::move(fresh));
    slot = &browser_previews.back();
  } else {
    for (PreviewSlot& p : browser_previews)
      if (!p.payload) {
        slot = &p;
        break;
      }
    if (!slot) {
      slot = &browser_previews.front();
      for (PreviewSlot& p : browser_previews)
        if (p.uses < slot->uses) slot = &p;  // the least recently filled; the first of equals
    }
  }
  payload->content->apply_look(current_style());
  slot->payload = std::move(payload);
  slot->dashboard_id = id;
  slot->planned = false;
  slot->recorded = false;
  slot->dirty = true;
  slot->live = false;
  slot->uses = ++preview_counter;
}

// ---- Pane hand-offs --------------------------------------------------------------------------------

std::optional<PopOut> Viewer::take_pop_out() {
  // A pane asks to leave through its pop-out button: the layout fades it
  // out and then reports it (`take_close_report`, the request slot the
  // layout fills once the host may act). Each request is taken once; one
  // that yields no pane is dropped and the search goes on.
  for (DashboardEntry& e : dashboards) {
    const std::optional<docking::PanelId> leaf = e.content->take_close_report();
    if (!leaf) continue;
    e.dirty = true;
    PopOut out;
    if (docking::PanelContent* panel = e.content->content_of_mut(*leaf))
      if (std::optional<std::string> title = panel->active_title(); title && !title->empty()) out.title = *title;
    out.place = e.content->home_of(*leaf);
    out.pane = e.content->remove_panel(*leaf);
    if (!out.pane) continue;
    out.dashboard_id = out.place ? e.id : 0;
    return out;
  }
  return std::nullopt;
}

std::optional<DraggedPane> Viewer::take_dragged_pane() {
  if (!selected || *selected >= dashboards.size()) return std::nullopt;
  DashboardEntry& e = dashboards[*selected];
  auto cargo = e.content->take_carry_as_cargo(0);
  if (!cargo) return std::nullopt;
  e.dirty = true;
  return DraggedPane{e.id, std::move(*cargo)};
}

bool Viewer::keep_released_pane() {
  // Let go past every drop zone, the layout drops a carried tab and closes
  // a lifted pane. Taken here instead, the pane leaves for a window of its
  // own (let go off the window) or goes back where it came from (let go
  // over the window's chrome). A new pane from the rail makes none.
  if (std::exchange(rail_carry, false) || !selected || *selected >= dashboards.size()) return false;
  DashboardEntry& e = dashboards[*selected];
  if (!e.content->is_dragging()) return false;
  for (const docking::PanelZone& z : e.content->drop_zones())
    if (z.rect.contains(pointer_x, pointer_y)) return false;
  std::optional<docking::Cargo> cargo = e.content->take_carry_as_cargo(0);
  if (!cargo) return false;
  e.dirty = true;
  if (!cargo->content) return false;
  TornPane out;
  out.source_dashboard = e.id;
  out.cargo = std::move(*cargo);
  out.x = pointer_x;
  out.y = pointer_y;
  out.outside = !(pointer_x >= viewport.x && pointer_x < viewport.x + viewport.w && pointer_y >= viewport.y &&
                  pointer_y < viewport.y + viewport.h);
  torn_pane = std::move(out);
  return true;
}

std::optional<TornPane> Viewer::take_torn_pane() { return std::exchange(torn_pane, std::nullopt); }

bool Viewer::is_dragging_pane() const {
  return flat_focus() && selected && *selected < dashboards.size() && dashboards[*selected].content->is_dragging();
}

std::unique_ptr<docking::PanelContent> Viewer::offer_pane_drop(float x, float y,
                                                               std::unique_ptr<docking::PanelContent> payload) {
  if (!flat_focus() || prompt_open() || modal_active() || !selected || *selected >= dashboards.size()) return payload;
  DashboardEntry& e = dashboards[*selected];
  auto back = e.content->begin_foreign_carry(x, y, std::move(payload));
  if (back) return back;
  pressed = true;
  drag = PressKind::Content;
  pointer_x = x;
  pointer_y = y;
  e.dirty = true;
  return nullptr;
}

std::unique_ptr<docking::PanelContent> Viewer::take_drop_return() {
  if (!selected || *selected >= dashboards.size()) return nullptr;
  return dashboards[*selected].content->take_unhomed_cargo();
}

// ---- Queries ----------------------------------------------------------------------------------------

std::vector<ScriptRecord> Viewer::describe_for_script() const {
  std::vector<ScriptRecord> out;
  const std::size_t n = std::min(dashboards.size(), cards.size());
  auto record = [](std::string title, bool recorded, const Body& b) {
    ScriptRecord r{std::move(title), recorded && bool(b)};
    if (!r.recorded) return r;
    r.glyphs = b->base_glyphs.size();
    r.rects = b->base_vertices.size();
    r.opaque = b->cut_vertices.size();
    r.quads = b->extra_texts.size();
    return r;
  };
  for (std::size_t i = 0; i < n; ++i) out.push_back(record(dashboards[i].name, cards[i].has_cut, cards[i].cut_body));
  // The flat view's floating items travel beside its body (the scene's
  // extra rects), not in it.
  ScriptRecord flat = record("<flat>", flat_valid, flat_body);
  if (flat.recorded) flat.quads = flat_quads.size();
  out.push_back(std::move(flat));
  return out;
}

std::optional<dashboard_scene::CardPose> Viewer::new_card_pose() const {
  if (!new_card_shown) return std::nullopt;
  dashboard_scene::CardPose target = target_pose(dashboards.size());
  if (!transition || !transition->new_card_pose) return target;
  const float e = transition->tween.eased_at(now());
  const auto& from = *transition->new_card_pose;
  dashboard_scene::CardPose out;
  out.rotation = dashboard_scene::slerp(from.rotation, target.rotation, e);
  for (int k = 0; k < 3; ++k) out.position[k] = from.position[k] + (target.position[k] - from.position[k]) * e;
  return out;
}

}  // namespace dashboard

// The panel list: entries and their fades, adding, inserting, placing and
// removing panels, the closing list, and the restore door's spec.
#include <algorithm>
#include <cmath>

#include "base/panic.hpp"
#include "docking/pane.hpp"

namespace docking {

// ---- specs and quads ---------------------------------------------------------------

DockSpec DockSpec::leaf(std::unique_ptr<PanelContent> content) {
  // The fraction and axis keep their defaults here; kind says which of the remaining fields count.
  DockSpec s;
  s.kind = Kind::Leaf;
  s.content = std::move(content);
  return s;
}

DockSpec DockSpec::split(Axis axis, float fraction, DockSpec a, DockSpec b) {
  DockSpec s;
  s.kind = Kind::Split;
  s.axis = axis;
  s.fraction = fraction;
  // Both subtrees move to the heap, because a DockSpec can hold its own type only through a
  // pointer.
  s.a = std::make_unique<DockSpec>(std::move(a));
  s.b = std::make_unique<DockSpec>(std::move(b));
  return s;
}

void paint_quad(ui_paint::Paint& painter, const Rect& rect, const Linear& colour, float alpha, float radius) {
  // Written as a negated comparison so that a NaN alpha also draws nothing.
  if (!(alpha > 0.0f) || rect.width <= 0.0f || rect.height <= 0.0f) return;
  ui_paint::Rgba c = ui_paint::Rgba::from_linear(colour);
  // The fade multiplies the colour's own alpha: 0.5 at a fade of 0.5 paints at 0.25.
  c.a = colour[3] * alpha;
  painter.fill_rounded_rect(rect, {radius, radius, radius, radius}, c);
}

// ---- entries -------------------------------------------------------------------------

PanelEntry* DockPane::entry(PanelId id) {
  // The result points into panels_, so don't keep it across append_entry or erase_entry.
  for (PanelEntry& e : panels_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const PanelEntry* DockPane::entry(PanelId id) const {
  for (const PanelEntry& e : panels_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Takes ownership and hands out the next id, but leaves tree_ alone: the caller must insert the id
// there, or the panel has no place in the layout.
PanelId DockPane::append_entry(std::unique_ptr<PanelContent> content) {
  const PanelId id = next_id_++;
  PanelEntry e;
  e.id = id;
  e.content = std::move(content);
  panels_.push_back(std::move(e));
  return id;
}

void DockPane::drop_closing(PanelId id) {
  std::erase_if(closing_, [&](const ClosingEntry& c) { return c.id == id; });
}

// Restarts the fade from zero. The closing entry has to go first, since process_closing takes a
// fade of zero as a finished close and would report or remove the panel.
void DockPane::fade_in(PanelId id) {
  drop_closing(id);
  if (PanelEntry* e = entry(id)) {
    e->fade = 0.0f;
    e->fade_duration = 0.25f;
    e->fade_target = 1.0f;
  }
}

// Only turns the zoom's direction; maximised_ keeps its id, whereas remove_panel clears it when
// that panel itself goes.
void DockPane::zoom_out_if_maximised() {
  if (maximised_) zoom_in_ = false;
}

// Takes half a gap off each side and stops at zero: with half_gap 4, a leaf 100 wide leaves 92 and
// one 6 wide leaves 0, not -2.
Rect DockPane::content_rect(const Rect& leaf) const {
  const float g = look_.half_gap;
  return Rect{leaf.x + g, leaf.y + g, std::max(leaf.width - 2 * g, 0.0f), std::max(leaf.height - 2 * g, 0.0f)};
}

// A content's minimum excludes the gaps, so they are added: with half_gap 4, a width of 120
// becomes 128. A zero minimum, or an entry without content, gets default_panel_minimum as it
// stands. Contents measure with the stored ctx_, not a fresh one.
MinTable DockPane::min_table() {
  MinTable out;
  out.reserve(panels_.size());
  const float g = look_.half_gap;
  for (PanelEntry& e : panels_) {
    const auto [w, h] = e.content ? e.content->min_size(ctx_) : std::pair{0.0f, 0.0f};
    out.push_back({e.id, w > 0 ? w + 2 * g : look_.default_panel_minimum, h > 0 ? h + 2 * g : look_.default_panel_minimum});
  }
  return out;
}

// Replaces the starting rects of a glide still running. The excepted panel gets none, which
// remove_panel uses for the panel it takes out.
void DockPane::start_relayout(std::optional<PanelId> except) {
  relayout_.from.clear();
  for (const LeafRect& r : last_painted_) {
    if (!except || r.id != *except) relayout_.from.push_back(r);
  }
  relayout_.progress = 0;
  relayout_.duration = look_.arrival_duration;
  relayout_.active = true;
}

// Moves the content out before the entry is destroyed, so ownership passes to the caller, and
// forgets hover and press on that id. The tree and the other per-panel state are remove_panel's
// job.
std::unique_ptr<PanelContent> DockPane::erase_entry(PanelId id) {
  for (auto it = panels_.begin(); it != panels_.end(); ++it) {
    if (it->id != id) continue;
    std::unique_ptr<PanelContent> c = std::move(it->content);
    panels_.erase(it);
    if (hovered_ == id) hovered_.reset();
    if (pressed_ == id) pressed_.reset();
    return c;
  }
  return nullptr;
}

// ---- adding ------------------------------------------------------------------------------

AddResult DockPane::insert_content(std::unique_ptr<PanelContent> content, PanelId target, std::optional<Side> side) {
  PanelId id = 0;
  // Without a side the content can only become the root of an empty tree; with one, the target
  // must be in the tree. Both checks come before append_entry, so a refusal uses no id and leaves
  // no entry behind.
  if (!side) {
    if (!tree_.is_empty()) return {false, 0};  // the content goes with this scope
    id = append_entry(std::move(content));
    tree_.insert_root(id);
  } else {
    if (!tree_.contains(target)) return {false, 0};
    id = append_entry(std::move(content));
    tree_.insert_beside(target, 0, id, *side, 0.5f);
  }
  fade_in(id);
  zoom_out_if_maximised();
  return {true, id};
}

// Unlike insert_content, a refusal hands the content back to the caller instead of destroying it.
// Kind 1 goes beside a target; other kinds need an empty tree.
std::variant<PanelId, std::unique_ptr<PanelContent>> DockPane::add_at_placement(std::unique_ptr<PanelContent> content,
                                                                               const Placement& p) {
  if (p.kind != 1) {
    if (!tree_.is_empty()) return content;
    const AddResult r = insert_content(std::move(content), 0, std::nullopt);
    TAVRIN_ASSERT(r.first, "an empty root always accepts");
    return r.second;
  }
  if (!tree_.contains(p.target)) return content;
  zoom_out_if_maximised();
  const PanelId id = append_entry(std::move(content));
  // NaN is replaced first because clamp would let it through. Otherwise 0.98 becomes 0.95 and 0.01
  // becomes 0.05.
  const float fraction = std::clamp(std::isnan(p.fraction) ? 0.5f : p.fraction, 0.05f, 0.95f);
  // If the tree refuses the asked depth, the panel goes beside the target itself.
  if (!tree_.insert_beside(p.target, p.depth, id, p.side, fraction)) {
    tree_.insert_beside(p.target, 0, id, p.side, fraction);
  }
  // The arrival glide starts from the last painted rects plus a zero-thick
  // strip on the inserted side of the new panel's rect.
  start_relayout(std::nullopt);
  const Rect bounds = layout_bounds();
  for (const LeafRect& r : tree_.layout_rects(bounds, scale_, min_table())) {
    if (r.id != id) continue;
    Rect strip = r.rect;
    // A Right arrival laid out at x 500, width 300, starts as a strip at x 800, width 0, and so
    // grows from its outer edge.
    switch (p.side) {
      case Side::Left: strip.width = 0; break;
      case Side::Right: strip.x += strip.width; strip.width = 0; break;
      case Side::Top: strip.height = 0; break;
      case Side::Bottom: strip.y += strip.height; strip.height = 0; break;
    }
    relayout_.from.push_back({strip, id});
  }
  // There is one arriving slot, so an earlier arrival still in it switches to a plain fade.
  if (arriving_ && *arriving_ != id) fade_in(*arriving_);
  arriving_ = id;
  return id;
}

std::unique_ptr<PanelContent> DockPane::give_content(PanelId id, std::unique_ptr<PanelContent> content,
                                                     const PanelCtx& ctx) {
  PanelEntry* e = entry(id);
  // A null result means the panel absorbed the content; an unknown id or an empty entry gives it
  // back, with ctx_ untouched.
  if (!e || !e->content) return content;
  ctx_ = ctx;
  e->content->absorb(std::move(content), ctx);
  return nullptr;
}

const PanelContent* DockPane::content_of(PanelId id) const {
  const PanelEntry* e = entry(id);
  return e ? e->content.get() : nullptr;
}

PanelContent* DockPane::content_of_mut(PanelId id) {
  PanelEntry* e = entry(id);
  return e ? e->content.get() : nullptr;
}

// ---- removing and closing ---------------------------------------------------------------------

std::unique_ptr<PanelContent> DockPane::remove_panel(PanelId id) {
  drop_closing(id);
  if (focused_ == id) unfront();
  // A closing entry and the focus are already cleared by now, even when the id is not in the tree.
  if (!tree_.contains(id)) return nullptr;
  if (maximised_ == id) {
    maximised_.reset();
    zoom_in_ = false;
    zoom_applied_ = false;
    zoom_progress_ = 0;
    zoom_duration_ = 1.3f * look_.arrival_duration;
  } else {
    zoom_out_if_maximised();
  }
  std::optional<Rect> ghost;
  for (const LeafRect& r : last_painted_) {
    if (r.id == id) ghost = r.rect;
  }
  // A panel not painted yet has its rect worked out instead, which must happen before tree_.remove
  // takes the leaf away.
  if (!ghost) ghost = leaf_rect_of(id);
  start_relayout(id);
  tree_.remove(id);
  if (spotlit_ == id) spotlit_.reset();
  if (arriving_ == id) arriving_.reset();
  std::unique_ptr<PanelContent> content = erase_entry(id);
  if (ghost) {
    ghost_.active = true;
    ghost_.rect = *ghost;
    ghost_.progress = 0;
    ghost_.duration = look_.arrival_duration;
  }
  if (content) content->pointer_release(pointer_x_, pointer_y_);
  return content;
}

// Starts a fade-out and queues the panel; process_closing acts once the fade reaches zero. Mode 0
// reports the id to the host and leaves the panel in place, mode 2 removes it, and mode 1 marks
// one already reported.
bool DockPane::request_close(PanelId id, std::uint8_t mode) {
  if (!tree_.contains(id) || is_closing(id)) return false;
  if (focused_ == id) unfront();
  PanelEntry* e = entry(id);
  if (e) {
    if (arriving_ == id) {
      e->fade = 0.0f;
      arriving_.reset();
    }
    e->fade_target = 0.0f;
  }
  closing_.push_back({id, mode});
  return true;
}

std::optional<PanelId> DockPane::take_close_report() { return std::exchange(close_report_, std::nullopt); }

// Mode 2 closes carry on; the others fade back in, and a report not yet taken is dropped.
void DockPane::cancel_close_requests() {
  std::vector<ClosingEntry> kept;
  for (const ClosingEntry& c : closing_) {
    if (c.mode == 2) {
      kept.push_back(c);
    } else if (PanelEntry* e = entry(c.id)) {
      e->fade_target = 1.0f;  // fades back from where it is
    }
  }
  closing_ = std::move(kept);
  close_report_.reset();
}

void DockPane::process_closing(bool& moved) {
  for (std::size_t i = 0; i < closing_.size();) {
    // A copy, because remove_panel erases from closing_ while this loop runs. After a removal the
    // index stays put, as the next entry has slid into it.
    const ClosingEntry c = closing_[i];
    const PanelEntry* e = entry(c.id);
    if (e && e->fade > 0.0f) {
      ++i;
      continue;
    }
    if (c.mode == 2) {
      moved = true;
      remove_panel(c.id);  // drops the closing entry; the content goes with this scope
      if (i < closing_.size() && closing_[i].id == c.id) closing_.erase(closing_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The report slot holds one id. If two mode 0 panels finish together, the first is reported
    // and becomes mode 1; the second waits until take_close_report empties the slot and this runs
    // again.
    if (c.mode == 0 && !close_report_) {
      close_report_ = c.id;
      closing_[i].mode = 1;
      moved = true;
    }
    ++i;
  }
}

void DockPane::set_hidden(bool hidden) {
  for (PanelEntry& e : panels_) {
    if (e.content) e.content->set_hidden(hidden);
  }
}

void DockPane::apply_theme(const PanelCtx& ctx) {
  ctx_ = ctx;
  for (PanelEntry& e : panels_) {
    if (e.content) e.content->apply_look(ctx);
  }
}

bool DockPane::has_pending() {
  for (PanelEntry& e : panels_) {
    if (e.content && e.content->has_pending()) return true;
  }
  return false;
}

std::optional<double> DockPane::next_frame_at(double t_ms) {
  // A time already past asks for nothing: a pane that was not drawn since
  // it asked (a preview in the background) must not keep the loop awake.
  std::optional<double> best;
  for (PanelEntry& e : panels_) {
    if (!e.content) continue;
    const std::optional<double> at = e.content->next_frame_at();
    // At 1000, answers of 900, 1500 and 1200 give 1200.
    if (at && *at > t_ms && (!best || *at < *best)) best = at;
  }
  return best;
}

std::optional<std::uint64_t> DockPane::layout_hash() {
  return tree_.layout_hash([this](PanelId id) -> std::optional<std::uint64_t> {
    PanelEntry* e = entry(id);
    if (!e || !e->content) return std::nullopt;
    return e->content->revision();
  });
}

}  // namespace docking

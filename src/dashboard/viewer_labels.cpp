// The cards' name labels: where each label stands on screen this frame
// (the hover and close-button zones read it), and the three pill bodies
// under every card (background, title, close button), re-recorded only
// when what they show changed.
#include <algorithm>
#include <cmath>

#include "dashboard/viewer.hpp"
#include "text-engine/buffer.hpp"
#include "ui-paint/mat4.hpp"
#include "ui-icons/icon_set.hpp"

namespace dashboard {

std::array<float, 12> Viewer::label_metric_values() const {
  static constexpr std::size_t kOrder[12] = {11, 0, 1, 2, 3, 5, 4, 9, 6, 39, 7, 8};
  std::array<float, 12> out{};
  for (std::size_t k = 0; k < 12; ++k) out[k] = metrics[kOrder[k]];
  return out;
}

float Viewer::pill_margins() const {
  return label_buttons ? metrics[2] + 2 * metrics[4] + metrics[9] : 2 * metrics[2];
}

float Viewer::pill_width(std::size_t index) const {
  const float own = labels.width_of(index);
  return std::clamp(own + pill_margins(), 2 * metrics[2], std::max(metrics[6], 2 * metrics[2]));
}

LabelBox Viewer::label_layout(std::size_t index, const CameraRecord& camera, float scale) const {
  LabelBox box;
  if (index >= dashboards.size() || index >= labels.size()) return box;
  // The render side's reading of the same values, stage rectangle and text
  // width: the zones are the drawn pill and button.
  const dashboard_scene::LabelCamera cam{camera, {}};
  const dashboard_scene::LabelMetrics lm = dashboard_scene::pill_metrics(label_metric_values());
  const float width = pill_width(index);
  const float text_w = std::max(width - 2 * lm.inset_x, 0.0f);
  const auto placed = dashboard_scene::label_placement(cam, card_pose(index), stage(), lm, scale, text_w);
  if (!placed) return box;
  box.present = true;
  box.x = placed->pill.x;
  box.y = placed->pill.y;
  box.w = placed->pill.w;
  box.h = placed->pill.h;
  // The placement's fade lifted as the render side lifts it (the flat
  // arrangement, the card's highlight); the pointer zones band it the same.
  box.opacity = dashboard_scene::pill_lift(*placed, 1 - arrangement_blend(), labels[index].highlight.value_at(now()));
  box.order = -placed->gap + placed->facing;  // nearer and more frontal labels win
  box.layout_width = placed->pill.w;
  box.scale = placed->ratio_scale > 0 ? placed->ratio_scale : 1.0f;
  // The pill's bodies (pill width x pill height content px) are stretched
  // over the placed box, so the button's content px scale by the box's
  // width and height over the pill's.
  const float sx = placed->pill.w / std::max(width, 1.0f);
  const float sy = placed->pill.h / std::max(lm.pill_height, 1.0f);
  const float side = std::max(metrics[9], 1.0f);
  box.bw = side * sx;
  box.bh = side * sy;
  box.bx = placed->pill.x + placed->pill.w - (lm.inset_x + side) * sx;
  box.by = placed->pill.y + (placed->pill.h - box.bh) / 2;
  return box;
}

void Viewer::record_pills(const RecordPainter& painter, bool titles_ran) {
  const CameraRecord camera = camera_now();
  label_boxes.resize(dashboards.size());
  // The titles' colour: the first content's look (read in place; a copy of
  // the look would allocate its icon name every frame).
  const std::uint32_t text_colour =
      dashboards.empty() ? current_style().content_text_colour : dashboards.front().content->look().content_text_colour;
  // The pill colour is the top bar's band colour; its luminance picks the
  // dark or light set of the close button.
  const ui_paint::Linear stage_ref = theme_record.at(14).linear();
  const ui_paint::Linear pill = ui_paint::luminance(theme_record.at(10).linear()) > ui_paint::luminance(stage_ref)
                                    ? theme_record.at(10).linear()
                                    : theme_record.at(11).linear();
  const bool dark = ui_paint::luminance(pill) < 0.5f;
  const float h = 2 * metrics[3] + metrics[1];
  std::vector<DrawList> none;
  DrawListPool* pool = buffer_pool.get();
  for (std::size_t i = 0; i < dashboards.size(); ++i) {
    label_boxes[i] = label_layout(i, camera, ui_scale);
    const ui_paint::Rect button = close_button_rect(i);
    std::uint8_t hover = 0;
    if (hovered && *hovered == i && label_boxes[i].present && button.contains(pointer_x, pointer_y))
      hover = pending_close && *pending_close == dashboards[i].id ? 2 : 1;
    const float w = pill_width(i);
    CardRecord& c = cards[i];
    if (!titles_ran && c.pill_recorded && c.pill_hover == hover && c.pill_width == w) continue;
    c.pill_hover = hover;
    c.pill_width = w;
    c.pill_recorded = true;
    // Background.
    DrawList& bg = body_mut(c.slots[2].body, none, pool, fresh_allocations);
    c.mesh.clear();
    const float r = metrics[7];
    c.mesh.push_quad({0, 0, w, h}, {r, r, r, r}, {pill[0], pill[1], pill[2], pill[3]});
    append_vertices(bg.base_vertices, c.mesh.vertices);
    bg.width = std::max(w, 1.0f);
    bg.height = std::max(h, 1.0f);
    ++bg.generation;
    // Title.
    DrawList& title = body_mut(c.slots[3].body, none, pool, fresh_allocations);
    const float clip_w = label_buttons ? w - metrics[4] - metrics[9] : w - 2;
    // A name wider than the pill's room for it ends in "…" within the
    // room, instead of being cut off mid-letter by the clip.
    ui_core::Label& name = labels[i].label;
    name.max_width = std::max(w - pill_margins(), 0.0f);
    name.layout(painter.fonts);
    text_engine::Buffer b(text_engine::Metrics{metrics[0], metrics[1]});
    b.set_text(name.shown, text_engine::Attrs{});
    b.shape(painter.fonts);
    append_glyphs(b, metrics[2], metrics[3], 1, ui_paint::Rect{0, 0, std::max(clip_w, 0.0f), h},
                  text_colour, title.base_glyphs);
    title.width = std::max(w, 1.0f);
    title.height = std::max(h, 1.0f);
    ++title.generation;
    // Close button.
    DrawList& close = body_mut(c.slots[4].body, none, pool, fresh_allocations);
    c.mesh.clear();
    const float side = metrics[9];
    if (hover != 0) {
      const float k = dark ? 255.0f : (hover == 2 ? 45.0f : 51.0f);
      const float cv = dark ? 1.0f : 0.0f;
      const float alpha = dark ? (hover == 2 ? 0.12f : 0.08f) : (hover == 2 ? 0.09f : 0.06f);
      c.mesh.push_quad({0, 0, side, side}, {6, 6, 6, 6}, {cv, cv, std::pow(k / 255.0f, 2.2f), alpha});
      ui_paint::Linear icon;
      if (dark) {
        const std::uint32_t t = text_colour;
        icon = {ui_paint::byte_to_linear(std::uint8_t(t >> 16)), ui_paint::byte_to_linear(std::uint8_t(t >> 8)),
                ui_paint::byte_to_linear(std::uint8_t(t)), hover == 2 ? 1.0f : 0.75f};
      } else {
        icon = hover == 2 ? ui_paint::Linear{ui_paint::byte_to_linear(28), ui_paint::byte_to_linear(32),
                                             ui_paint::byte_to_linear(36), 1.0f}
                          : ui_paint::Linear{ui_paint::byte_to_linear(96), ui_paint::byte_to_linear(100),
                                             ui_paint::byte_to_linear(108), 1.0f};
      }
      const float is = metrics[10];
      painter.icons.draw(c.mesh, "x", {(side - is) / 2, (side - is) / 2, is, is}, {0, 0, side, side},
                         {icon[0], icon[1], icon[2], icon[3]});
    }
    append_vertices(close.base_vertices, c.mesh.vertices);
    close.width = close.height = std::max(side, 1.0f);
    ++close.generation;
  }
}

}  // namespace dashboard

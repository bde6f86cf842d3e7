// Component registry and placeholder.
#include "ui-core/registry.hpp"

#include <algorithm>

namespace ui_core {

// The label text reads `type_id` before it is moved into the member, so the moves have to stay
// below it. The config text is copied into a string of the placeholder's own, and a null config
// stays null.
std::unique_ptr<Placeholder> Placeholder::make(std::string type_id, std::string instance_id, SharedText config,
                                               const TabMetrics& look, text_engine::FontSystem& fonts) {
  auto p = std::make_unique<Placeholder>();
  p->message = Label::make("Unknown component: " + type_id, look.caption_text_size, look.caption_line_height, fonts);
  p->message.colour = look.caption_argb();
  p->type_id = std::move(type_id);
  p->instance_id = std::move(instance_id);
  if (config) p->config = std::make_shared<const std::string>(*config);
  p->look_ = look;
  return p;
}

void Placeholder::apply_look(const TabMetrics& look) {
  look_ = look;
  restyle_pending_ = true;  // the font system comes with the next paint
  message.colour = look.caption_argb();
}

// Places the label from `bounds`, as last given to `set_bounds`; the rectangle passed in is
// ignored. A pending restyle has to run before the layout, which measures with the new size.
void Placeholder::paint(PaintContext& ctx, Rect) {
  if (restyle_pending_) {
    message.set_size(look_.caption_text_size, look_.caption_line_height, ctx.fonts);
    restyle_pending_ = false;
  }
  // 16 units of margin on each side; a tab narrower than 32 gets width 0, not a negative one.
  message.max_width = std::max(bounds.width - 32, 0.0f);
  message.layout(ctx.fonts);
  const std::uint32_t c = message.colour;
  ctx.painter.text(message.buffer, bounds.x + 16, bounds.y + 16,
                   {bounds.x + 16, bounds.y + 16, message.max_width, std::max(bounds.height - 16, 0.0f)},
                   {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), ctx.opacity});
}

// Keeps the text as it came, without parsing it, so it never refuses. The raised counter shows
// through `revision`.
bool Placeholder::restore_personal(std::string_view data) {
  personal = std::make_shared<const std::string>(data);
  ++revision_counter;
  return true;
}

void ComponentRegistry::register_kind(ComponentKind kind) { kinds_.push_back(std::move(kind)); }

// Searching from the back lets the latest registration win. The pointer leads into `kinds_`, so it
// must not be kept across a `register_kind`, which may reallocate the vector.
const ComponentKind* ComponentRegistry::find(std::string_view type_id) const {
  for (auto it = kinds_.rbegin(); it != kinds_.rend(); ++it) {
    if (it->type_id == type_id) return &*it;
  }
  return nullptr;
}

std::unique_ptr<TabContent> ComponentRegistry::create(std::string_view type_id, std::string_view instance_id,
                                                      SharedText config, const TabMetrics& look, TabEnv* env,
                                                      text_engine::FontSystem& fonts) const {
  // A kind registered with a null or empty factory also ends at the placeholder. `config` is moved
  // only inside the branch that returns, so it is still whole below.
  if (const ComponentKind* k = find(type_id); k && k->factory && *k->factory) {
    return (*k->factory)(env, look, instance_id, std::move(config));
  }
  return Placeholder::make(std::string(type_id), std::string(instance_id), std::move(config), look, fonts);
}

bool ComponentRegistry::accepts(std::string_view type_id, const std::string* config) const {
  const ComponentKind* k = find(type_id);
  if (!k || !k->accepts) return true;
  return k->accepts(type_id, config);
}

}  // namespace ui_core

#include "hub/renderers.hpp"

#include "markdown/body.hpp"

namespace hub {

void ItemRenderers::register_renderer(std::string kind, ItemRenderer renderer) {
  renderers_.insert_or_assign(std::move(kind), std::move(renderer));
}

bool ItemRenderers::has_renderer(std::string_view kind) const { return renderers_.find(kind) != renderers_.end(); }

TranscriptBlock ItemRenderers::render(const TranscriptItem& item, const MarkdownTheme& theme) const {
  if (auto it = renderers_.find(item.kind); it != renderers_.end() && it->second) return it->second(item, theme);
  return render_plain(item, theme);
}

TranscriptBlock ItemRenderers::render_plain(const TranscriptItem& item, const MarkdownTheme& theme) {
  auto body = std::make_unique<markdown::MarkdownBody>(theme);
  if (!item.body.empty()) body->append_text(item.body);
  return body;
}

}  // namespace hub

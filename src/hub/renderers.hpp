#pragma once
// The item renderer registry: transcript items are shown through a renderer
// chosen by the item's kind name (exact bytes), with a plain markdown
// fallback for kinds nobody registered. One registry per hub hosting, on the
// frame thread; renderers build owned blocks and keep no reference to the
// item.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hub/state.hpp"
#include "markdown/content.hpp"

namespace hub {

// A block of the transcript's markdown view.
using TranscriptBlock = std::unique_ptr<markdown::BlockContent>;
// The shared markdown theme; every block holds a counted reference to it.
using MarkdownTheme = markdown::StyleHandle;
using ItemRenderer = std::function<TranscriptBlock(const TranscriptItem&, const MarkdownTheme&)>;

class ItemRenderers {
 public:
  ItemRenderers() = default;

  // Registers the renderer under the kind name; a second registration for
  // the same name replaces the first.
  void register_renderer(std::string kind, ItemRenderer renderer);
  bool has_renderer(std::string_view kind) const;

  // The kind's renderer, or `render_plain` for a kind without one.
  TranscriptBlock render(const TranscriptItem& item, const MarkdownTheme& theme) const;
  // A markdown body of a copy of the item's body, fed and not finished (a
  // streaming item appends to it); an empty body gives an empty body.
  static TranscriptBlock render_plain(const TranscriptItem& item, const MarkdownTheme& theme);

 private:
  std::unordered_map<std::string, ItemRenderer, TextHash, std::equal_to<>> renderers_;
};

}  // namespace hub

#pragma once
// An editor for the editor tests: 16/20 metrics, word wrap, no attributes.
#include <optional>
#include <string_view>
#include <utility>

#include "text-engine/editor.hpp"

namespace text_engine_testing {

// An editor over `text`, wrapped at `width` when one is given.
inline text_engine::Editor editor_with(std::string_view text, std::optional<float> width = std::nullopt) {
  text_engine::Buffer b(text_engine::Metrics{16, 20});
  b.set_wrap(text_engine::Wrap::Word);
  b.set_width(width);
  b.set_text(text, text_engine::Attrs{});
  return text_engine::Editor(std::move(b));
}

}  // namespace text_engine_testing

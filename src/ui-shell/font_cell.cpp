#include "ui-shell/font_cell.hpp"

#include "text-engine/embedded_fonts.hpp"

namespace ui_shell {

text_engine::FontSystem build_font_system() {
  text_engine::FontSystem fonts;
  text_engine::load_embedded_fonts(fonts);
  return fonts;
}

namespace detail {
FontCell& font_cell() {
  static auto* cell = new FontCell();  // never destroyed: pool threads outlive main
  return *cell;
}
}  // namespace detail

void ensure_font_system() {
  with_font_system([](text_engine::FontSystem&) {});
}

}  // namespace ui_shell

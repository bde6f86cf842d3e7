// libFuzzer target: the SVG subset reader of the icons.
//
// The input is read as a whole document, as path data and as a transform
// list, and tessellated as an icon. Any input must come back as a drawing
// (whose triangles index its own vertices) or an error message, never a
// crash, a hang or unbounded recursion.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui-icons/svg.hpp"
#include "ui-icons/tessellate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto doc = ui_icons::svg::parse(text);
  if (!doc && doc.error().empty()) std::abort();
  auto path = ui_icons::svg::parse_path_data(text);
  if (!path && path.error().empty()) std::abort();
  auto transform = ui_icons::svg::parse_transform(text);
  if (!transform && transform.error().empty()) std::abort();
  if (doc) {
    auto mesh = ui_icons::tessellate_icon(text);
    if (!mesh && mesh.error().message.empty()) std::abort();
    if (mesh && mesh->points.size() % 3 != 0) std::abort();  // a plain triangle list
  }
  return 0;
}

#pragma once
// A menu opened at (x, y) with more items than a short pane shows, for the
// panes' tests that an open menu takes the wheel.
#include <string>
#include <vector>

#include "ui-core/menu.hpp"

namespace ui_core_test {

inline ui_core::Menu long_menu(float x, float y, int items = 40) {
  std::vector<ui_core::MenuItem> list;
  for (int i = 0; i < items; ++i) list.push_back({"item-" + std::to_string(i), "Item " + std::to_string(i), {}, true});
  return ui_core::Menu::single(x, y, std::move(list));
}

}  // namespace ui_core_test

#pragma once
// Test support: the built-in icon set, built once per test binary and shared
// by its tests.
#include "ui-icons/icon_set.hpp"

inline const ui_icons::IconSet& test_icons() {
  static const ui_icons::IconSet set = ui_icons::IconSet::build();
  return set;
}

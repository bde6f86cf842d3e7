/*
 * Warms the shared font system from three threads at once, then enters it twice to check that both
 * visits see one instance, with at least twelve faces in place.
 */
#include "ui-shell/font_cell.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(FontCell, BuiltOnceWithTheEmbeddedFacesAndDefaults) {
  std::vector<std::thread> warmers;
  for (int i = 0; i < 3; ++i) warmers.emplace_back([] { ui_shell::ensure_font_system(); });
  for (auto& t : warmers) t.join();
  const text_engine::FontSystem* first = nullptr;
  ui_shell::with_font_system([&](text_engine::FontSystem& f) { first = &f; });
  ui_shell::with_font_system([&](text_engine::FontSystem& f) {
    EXPECT_EQ(&f, first);
    EXPECT_GE(f.faces().size(), 12u);
    EXPECT_EQ(f.faces().front().family, "IBM Plex Sans");
  });
}

}  // namespace

#pragma once
// Test support: one font system with the embedded faces, built once per test
// binary and shared by its tests (shaping is deterministic, so sharing the
// caches changes no result).
#include "text-engine/embedded_fonts.hpp"
#include "text-engine/font_system.hpp"

inline text_engine::FontSystem& test_fonts() {
  static text_engine::FontSystem* fonts = [] {
    auto* f = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*f);
    return f;
  }();
  return *fonts;
}

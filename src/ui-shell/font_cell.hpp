#pragma once
// The process-wide font system of the off-thread jobs.
//
// Column fits on the pipeline measure text with one shared font system,
// built at most once: usually by the warm-up job that the shell submits
// first on the "dataview-pipeline" pool, otherwise by the first job that
// needs it. The cell's lock is held while a job measures, so one job at a
// time uses it; the frame thread builds its own font system.
#include "text-engine/font_system.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace ui_shell {

// A font system with the twelve embedded faces and the default families
// "IBM Plex Sans" and "JetBrains Mono".
text_engine::FontSystem build_font_system();

// Builds the shared font system when the cell is empty (the warm-up job).
void ensure_font_system();

// Runs `f` with the shared font system, building it first when needed; the
// cell stays locked meanwhile.
template <class F>
decltype(auto) with_font_system(F&& f);

namespace detail {
struct FontCell {
  std::mutex mu;
  std::unique_ptr<text_engine::FontSystem> fonts;
};
FontCell& font_cell();
}  // namespace detail

template <class F>
decltype(auto) with_font_system(F&& f) {
  auto& cell = detail::font_cell();
  std::lock_guard lock(cell.mu);
  if (!cell.fonts) cell.fonts = std::make_unique<text_engine::FontSystem>(build_font_system());
  return std::forward<F>(f)(*cell.fonts);
}

}  // namespace ui_shell

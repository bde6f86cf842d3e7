/*
 * Adapts a window-loop window to `SurfaceWindow` by forwarding each call to it, so size and
 * visibility are read afresh every time.
 */
#pragma once
// A window of the window-loop layer as the GPU set-up sees it.
#include <memory>

#include "ui-shell-gfx/gpu.hpp"
#include "window-loop/window_loop.hpp"

namespace ui_shell_gfx {

class LoopWindow final : public SurfaceWindow {
 public:
  // Shares ownership, so the window object lives at least as long as this adapter. It must not be
  // null: the forwarding methods dereference it unchecked.
  explicit LoopWindow(std::shared_ptr<window_loop::Window> window) : window_(std::move(window)) {}
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override {
    auto s = window_->inner_size();
    return {s.width, s.height};
  }
  gpu::SurfaceSource surface_source() const override { return {window_->native_handle()}; }
  void pre_present_notify() override { window_->pre_present_notify(); }
  bool visible() const override { return window_->is_visible(); }
  const std::shared_ptr<window_loop::Window>& window() const { return window_; }

 private:
  std::shared_ptr<window_loop::Window> window_;
};

inline WindowHandle loop_window(std::shared_ptr<window_loop::Window> window) {
  return std::make_shared<LoopWindow>(std::move(window));
}

}  // namespace ui_shell_gfx

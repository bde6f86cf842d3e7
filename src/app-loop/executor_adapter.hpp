#pragma once
// The shell's view of the render executor (`ui_shell::ExecutorHandle`) over
// the render side's handle: the boot and the tests that drive frames
// against a real executor make it; the rest of the frame loop names the
// executor only (app_loop.hpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app-loop/app_loop.hpp"
#include "dashboard-gfx/exec.hpp"

namespace app_loop {

// The shell's view of the render executor, over the render side's handle.
class ExecutorAdapter final : public ui_shell::ExecutorHandle {
 public:
  explicit ExecutorAdapter(std::shared_ptr<dashboard_gfx::ExecutorHandle> handle) : h_(std::move(handle)) {}
  void remove_window(WindowId w) override { h_->remove_window(w); }
  void resize(WindowId w, std::uint32_t width, std::uint32_t height) override { h_->resize(w, width, height); }
  void set_occluded(WindowId w, bool occluded) override { h_->set_occluded(w, occluded); }
  bool has_deadline(WindowId w) override { return h_->has_deadline(w); }
  bool is_due(WindowId w, bool wanted) override { return h_->is_due(w, wanted); }
  std::optional<Instant> next_deadline(WindowId w) override { return h_->next_deadline(w); }
  void publish(WindowId w, ui_shell::PacketBox packet) override;
  std::vector<std::pair<WindowId, ui_shell::NoticeBox>> take_notices() override;
  bool is_threaded() override { return h_->is_threaded(); }
  // A window adopted after the boot gets its render target; vsync for
  // every window.
  void add_window(const std::shared_ptr<window_loop::Window>& window) override;
  void set_vsync(bool on) override { h_->set_vsync(on); }
  dashboard_gfx::ExecutorHandle& handle() { return *h_; }

 private:
  std::shared_ptr<dashboard_gfx::ExecutorHandle> h_;
};

}  // namespace app_loop

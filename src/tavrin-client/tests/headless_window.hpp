#pragma once
// Window hooks for tests that drive a root window's input port with no
// window behind it: every window measures 1600 x 900 logical pixels and is
// never maximised, and cursor and window-move requests go nowhere.
#include <cstdint>
#include <optional>

#include "tavrin-client/root_input.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client::testing_support {

struct HeadlessWindowHooks : ui_shell::AppHooks {
  ViewerInput* port = nullptr;
  ui_shell::RootInput* root_input(ui_shell::App&, std::size_t) override { return port; }
  std::optional<window_loop::LogicalSize> window_logical_size(ui_shell::App&, ui_shell::WindowId) override {
    return window_loop::LogicalSize{1600, 900};
  }
  bool window_maximized(ui_shell::App&, ui_shell::WindowId) override { return false; }
  void set_window_cursor(ui_shell::App&, ui_shell::WindowId, std::uint32_t) override {}
  void begin_window_move(ui_shell::App&, ui_shell::WindowId) override {}
};

}  // namespace tavrin_client::testing_support

#pragma once
// The small interface through which the drain's close and switch flows
// reach one window's render executor: a notice (a text with a value) shown
// under a key, and its removal. The application binds `Send` to the
// window's executor handle.
//
// Frame thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard-gfx/frame.hpp"

namespace document_host {

class WindowNoticeSink {
 public:
  using Send = std::function<void(dashboard_gfx::HostCommand)>;
  explicit WindowNoticeSink(Send send) : send_(std::move(send)) {}

  // Host command 1: the key with a new shared copy of the text and value.
  void notice(std::uint64_t key, std::string_view text, std::uint32_t value) {
    send_(dashboard_gfx::command::SetLabel{
        key, std::make_shared<const dashboard_gfx::Label>(dashboard_gfx::Label{std::string(text), value})});
  }
  // Host command 2: the key's notice goes.
  void clear(std::uint64_t key) { send_(dashboard_gfx::command::RemoveLabel{key}); }
  // Nothing waits on this side: every notice is sent at once.
  std::vector<std::uint64_t> pending() const { return {}; }

 private:
  Send send_;
};

}  // namespace document_host

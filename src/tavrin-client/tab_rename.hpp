#pragma once
// Renaming a tab: a tab box's rename request opens the window's shared
// prompt with the tab's title, and the prompt's answer renames the tab in
// its dashboard (which the rename dirties). One rename is pending at a
// time, across every root window. Frame thread only, in the follow-up of
// a root window's input and frames.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui-core/prompt.hpp"
#include "ui-shell/app.hpp"

namespace dashboard {
class Viewer;
}
namespace tabpane {
struct PanelCtx;
}

namespace tavrin_client {

// The owner token of the rename prompt.
inline constexpr std::uint64_t kRenameOwner = 0x72656e616d65ULL;  // "rename"

// A rename waiting for its window's prompt to answer.
struct PendingRename {
  ui_shell::WindowId window = 0;
  std::uint64_t dashboard = 0;
  std::string instance;
};

// A tab's rename request, as the window's tab boxes raise it.
struct RenameAsk {
  std::uint64_t dashboard = 0;
  std::string instance;
  std::string title;  // the tab's current title; empty when not found
};

// The tab boxes of one root window's dashboards.
class RenameSource {
 public:
  virtual ~RenameSource() = default;
  // The first pending request in dashboard and component order (taken;
  // the others stay pending).
  virtual std::optional<RenameAsk> take_request() = 0;
  // Renames the tab in the first component of the dashboard that has it;
  // true when found (the dashboard is marked dirty).
  virtual bool rename(std::uint64_t dashboard, std::string_view instance, std::string title) = 0;
  virtual void dismiss_popups() = 0;
};

// The rename prompt's question for a tab titled `title`.
ui_core::PromptSpec rename_prompt(std::string title);

// The rename steps of root window `index`: a pending rename whose window is
// gone is dropped; this window's answer renames the tab ("Rename" with a
// non-empty text); otherwise, with no rename pending and the prompt free, a
// tab box's request opens the prompt. True when the window must be drawn.
bool rename_step(ui_shell::App& app, std::size_t index, ui_core::Prompt& prompt, RenameSource& source,
                 std::optional<PendingRename>& pending, text_engine::FontSystem& fonts);

// The tab boxes of a viewer's dashboards.
class ViewerRenames final : public RenameSource {
 public:
  ViewerRenames(dashboard::Viewer& viewer, const tabpane::PanelCtx& ctx) : v_(viewer), ctx_(ctx) {}
  std::optional<RenameAsk> take_request() override;
  bool rename(std::uint64_t dashboard, std::string_view instance, std::string title) override;
  void dismiss_popups() override;

 private:
  dashboard::Viewer& v_;
  const tabpane::PanelCtx& ctx_;
};

}  // namespace tavrin_client

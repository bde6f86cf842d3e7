#pragma once
// `HubWindow`: the window body of the deck's Hub slide. It wraps one
// `HubSlot` under a `WindowHeader` titled "Hub", forwards input to the pane,
// carries the pane's queued intents to the hub after every press and
// release, and refreshes the pane when the hub shell or the people
// directory moved. Built once at boot; lives as long as the process. Frame
// thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "document-host/deck/hosted_pane.hpp"
#include "document-host/deck/window_header.hpp"
#include "hub-slot/slot.hpp"

namespace hub_slot {

class HubWindow final : public document_host::HostedPane {
 public:
  HubWindow(std::unique_ptr<HubSlot> slot, document_host::Fonts& fonts);

  void set_bounds(float width, float height, const document_host::HeaderMetrics& header,
                  document_host::Fonts& fonts) override;
  bool hits_tab_strip(double, double) override { return false; }
  void paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float scale, document_host::Fonts& fonts) override;
  void paint_overlay(ui_paint::UiPainter& painter, ui_paint::Rect rect, document_host::Fonts& fonts) override;
  void pointer_down(double x, double y, document_host::Fonts& fonts) override;
  void context_click(double x, double y, document_host::Fonts& fonts) override;
  bool pointer_move(double x, double y, document_host::Fonts& fonts) override;
  void pointer_up(double x, double y, document_host::Fonts& fonts) override;
  void pointer_cancel(document_host::Fonts& fonts) override;
  bool pointer_leave() override;
  bool wheel(double x, double y, float delta, std::uint32_t modifiers, document_host::Fonts& fonts) override;
  bool key(const document_host::EditKey& key, document_host::Fonts& fonts) override;
  bool tick(float dt) override;
  bool needs_paint() override;
  bool wants_frames() override { return slot_->animating; }
  document_host::CursorHint cursor_at(double x, double y) override;
  std::optional<std::uint64_t> focused_text() override;
  void set_caret_visible(bool visible) override;
  void apply_look(document_host::Fonts& fonts) override;
  std::uint64_t pending_job() override { return 0; }

  HubSlot& slot() { return *slot_; }
  const document_host::WindowHeader& header() const { return header_; }
  bool pressed() const { return pressed_; }
  std::uint64_t layouts() const { return layouts_; }
  float elapsed() const { return elapsed_; }
  ui_paint::Rect pane_rect() const;

 private:
  void layout_header(document_host::Fonts& fonts);

  std::unique_ptr<HubSlot> slot_;
  document_host::WindowHeader header_;
  float width_ = 0, height_ = 0;
  document_host::HeaderMetrics metrics_;
  bool bounds_set_ = false;
  float scale_ = 1;
  float elapsed_ = 0;
  bool pressed_ = false;
  std::uint64_t layouts_ = 0;
};

// The focus id `focused_text` answers while the composer or a dialog field
// holds the keyboard.
inline constexpr std::uint64_t kHubFocusId = 0x4855'4200;

}  // namespace hub_slot

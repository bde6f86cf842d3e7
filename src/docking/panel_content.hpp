#pragma once
// What a docked panel shows: the `PanelContent` interface (41 operations,
// in this order), implemented by the tab box through its panel adapter.
//
// The pane calls the operations it needs (routing, painting, ticking,
// minimum sizes, the layout hash); the rest serve the pane's host (the
// dashboard layout's restore, the document host). `t` is an opaque value
// the host passes through every content call; `look` is the pane's style.
// Frame thread only; a content is owned by exactly one holder at a time
// (a panel entry, the pane's carry, the unclaimed cargo slot or the host).
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docking/look.hpp"
#include "ui-paint/theme.hpp"
#include "window-loop/window_loop.hpp"

namespace docking {

using Theme = ui_paint::Theme;
using KeyEvent = window_loop::KeyEvent;

// Answers of a press routed to a panel.
enum class PressResult : std::uint8_t {
  Took = 0,           // a tab, its content or a control took the press
  Grab = 1,           // drag the whole panel
  GrabAlso = 2,       // treated as Grab
  Close = 3,          // close the panel at once
  ToggleMaximize = 4, // then as Took
  CloseAsk = 5,       // close after the host agrees
};

class PanelContent;

// Answer of a pointer move: 0 nothing, 1 repaint, 2 a content the panel
// gave up (a tab pulled out of its strip), now owned by the caller.
struct MoveResult {
  std::uint8_t code = 0;
  std::unique_ptr<PanelContent> detached;
};

// One tab as a panel reports it.
struct TabRecord {
  std::string title;
  std::optional<std::pair<std::string, std::string>> ids;  // (type id, instance id)
  std::optional<std::string> config;                       // the component's config half
  std::optional<std::string> personal;                     // its personal half
};

struct TabRecords {
  std::optional<std::size_t> active;
  std::vector<TabRecord> tabs;
};

struct HeaderRequest {
  std::string action;
  std::string instance_id;
};

// The point that tells a content the pointer left it.
inline constexpr float kPointerGone = -10000.0f;
inline constexpr std::uint8_t kDefaultCursor = 2;

class PanelContent {
 public:
  virtual ~PanelContent() = default;
  virtual void set_bounds(Rect content) = 0;
  virtual PressResult pointer_down(float x, float y, const DockLook& look, std::uint64_t t) = 0;
  virtual PressResult pointer_down_mods(float x, float y, std::uint32_t mods, const DockLook& look, std::uint64_t t) = 0;
  virtual MoveResult pointer_move(float x, float y, const DockLook& look, std::uint64_t t) = 0;
  virtual void pointer_up() = 0;
  virtual bool wheel(float x, float y, float delta, std::uint8_t mods) = 0;
  virtual bool key(const KeyEvent& event, std::uint64_t t) = 0;
  virtual void set_fronted(bool fronted) = 0;
  virtual bool releases_focus() = 0;
  virtual bool double_click(float x, float y, const DockLook& look, std::uint64_t t) = 0;
  virtual std::uint8_t cursor_at(float x, float y) = 0;
  virtual void pointer_cancel() = 0;
  virtual void set_clip(Rect inner) = 0;
  virtual bool has_popup() = 0;
  virtual bool dismiss_popups() = 0;
  virtual void adopt_content(std::unique_ptr<PanelContent> content, const DockLook& look, std::uint64_t t) = 0;
  // Width and height; 0 or less means no minimum.
  virtual std::pair<float, float> min_size(const DockLook& look) = 0;
  virtual void set_scale(float scale) = 0;
  virtual void set_hidden(bool hidden) = 0;
  virtual void set_zoomed(bool zoomed) = 0;
  virtual std::optional<std::string> active_title() = 0;
  virtual void apply_look(const Theme& theme) = 0;
  virtual TabRecords tab_records() = 0;
  virtual std::optional<std::string> active_instance() = 0;
  virtual std::optional<std::uint64_t> revision() = 0;
  virtual bool restore_personal_for(std::string_view instance_id, std::string_view text, const DockLook& look,
                                    const Theme& theme) = 0;
  virtual bool import_foreign_for(std::string_view instance_id, std::string_view text, const DockLook& look,
                                  const Theme& theme) = 0;
  virtual bool select_instance(std::string_view instance_id, const DockLook& look, const Theme& theme) = 0;
  virtual std::optional<std::string> take_tab_double_click() = 0;
  virtual std::optional<HeaderRequest> take_header_request() = 0;
  virtual void retitle_instance(std::string_view instance_id, std::string_view title) = 0;
  virtual bool tick(float dt, float pointer_x, float pointer_y, const DockLook& look) = 0;
  virtual bool needs_paint() = 0;
  virtual bool has_pending() = 0;
  virtual bool animate() = 0;
  virtual void paint(ui_paint::Paint& painter, Rect content, float alpha, const DockLook& look, std::uint64_t t) = 0;
  virtual void paint_overlay(ui_paint::Paint& painter, Rect inner, float alpha, const DockLook& look,
                             std::uint64_t t) = 0;
  // Appends the panel's own floating quads (a dragged tab's ghost, say).
  virtual void overlay_quads(std::vector<Quad>& out) = 0;
  virtual std::any as_any() = 0;      // a const pointer to the concrete object
  virtual std::any as_any_mut() = 0;  // a pointer to the concrete object
  // Once per tab whose component has ids: its instance id and the component.
  virtual void visit_tabs(const std::function<void(std::string_view instance_id, std::any component)>& each) = 0;
};

// The tree handed to a restore: the dock tree's shape with ready-made
// contents at its leaves.
struct DockSpec {
  enum class Kind : std::uint8_t { Empty, Leaf, Split };
  Kind kind = Kind::Empty;
  Axis axis = Axis::H;
  float fraction = 0.5f;
  std::unique_ptr<DockSpec> a;
  std::unique_ptr<DockSpec> b;
  std::unique_ptr<PanelContent> content;

  static DockSpec empty() { return {}; }
  static DockSpec leaf(std::unique_ptr<PanelContent> content);
  static DockSpec split(Axis axis, float fraction, DockSpec a, DockSpec b);
};

}  // namespace docking

#pragma once
// What a docked panel shows, and the tree a restore hands the pane.
//
// A panel's content is the tab pane's `PanelContent` (its 41 operations are
// the tab box's panel interface; the tab box is the one implementation). The
// pane calls what it needs (routing, painting, ticking, minimum sizes,
// revisions) with the frame's `PanelCtx`; the rest serve the pane's host.
// A content is owned by exactly one holder at a time: a panel entry, the
// pane's carry, the unclaimed cargo slot or the host.
#include <cstdint>
#include <memory>

#include "docking/tree.hpp"
#include "tabpane/tab_box.hpp"
#include "ui-core/tab_content.hpp"
#include "window-loop/window_loop.hpp"

namespace docking {

using PanelContent = tabpane::PanelContent;
using PanelCtx = tabpane::PanelCtx;
using PanelRequest = tabpane::PanelRequest;
using PaintContext = ui_core::PaintContext;
using KeyEvent = window_loop::KeyEvent;

// The point that tells a content the pointer left it.
inline constexpr float kPointerGone = -10000.0f;
inline constexpr std::uint8_t kDefaultCursor = ui_core::kDefaultCursor;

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

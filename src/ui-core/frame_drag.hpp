#pragma once
// A running drag of a floating frame: moving it, resizing it from the
// grabbed edges, or tracking whether a pressed close button is still under
// the pointer. The frame's press handling starts the drag and records its
// state; the owner's release ends it (`FloatingFrame::end_drag`).
//
// Secondary windows (the event inspector, the assistant and teams windows,
// the prompt widget) call `dragbox::drag_to` from their pointer-move
// handling and lay themselves out again when it reports a running drag.
// Frame thread only.
#include "ui-core/frame.hpp"

namespace ui_core::dragbox {

// Applies the pointer at (px, py) to the frame's drag. `left` and `top` are
// the edges a resize from the left or top side may not cross (the corner of
// the area the frame lives in). True while a drag runs (whatever changed),
// false without one (nothing changes).
//
// A resize keeps the far edge of a start-side grab in place, never makes
// the frame smaller than its minimum size unless the limit leaves less room
// (the limit wins), and moves the frame's corner only when it has an
// explicit position. A NaN minimum or limit gives way to the pointer.
bool drag_to(FloatingFrame& frame, float left, float top, float px, float py);

}  // namespace ui_core::dragbox

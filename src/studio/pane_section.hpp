#pragma once
// `PaneSection`: what the Studio's pane sections (Wire, Run, Data) keep and
// do alike: the pane itself, the section's dirty and dark flags, the look
// version its pane was last restyled for, its body rectangle, and the
// forwarding of hover, leave and wheel to the pane. Each section derives
// from it and adds its own feed, routing and painting.
//
// Frame thread only. Never: restyle a pane for a look whose version it
// already took (the sections compare versions first), or forget to mark the
// section dirty when the pane answered that something changed.
#include <cstdint>
#include <memory>
#include <utility>

#include "base/panic.hpp"
#include "document-host/deck/hosted_pane.hpp"
#include "studio/cells.hpp"
#include "ui-paint/paint.hpp"

namespace studio {

// `Pane` is the hosted pane; `Metrics` its metrics record, whose
// `preset(size)` is the record of a size preset (0 S, 1 M, 2 L).
template <class Pane, class Metrics>
class PaneSection {
 public:
  // The Studio's shared look; the next `apply_metrics` restyles whatever
  // its size is.
  void install_look(std::shared_ptr<const LookCell> look) {
    look_ = std::move(look);
    look_version_seen = kNever;
  }

  // Hands the pane the preset of the look's size when the look's version
  // moved; tracks the theme's darkness. True when the dark flag changed.
  bool apply_metrics(document_host::Fonts& fonts) {
    if (look_->version != look_version_seen) {
      look_version_seen = look_->version;
      pane.set_metrics(preset(look_->size), fonts);
      dirty = true;
    }
    const bool dark_now = theme_is_dark(theme_());
    if (dark_now == dark) return false;
    dark = dark_now;
    dirty = true;
    return true;
  }

  bool pointer_move(double x, double y, document_host::Fonts& fonts) { return mark(pane.pointer_move(x, y, fonts)); }
  bool pointer_leave() { return mark(pane.pointer_leave()); }
  bool wheel(double x, double y, float delta) { return mark(pane.wheel(x, y, delta)); }

  Pane pane;
  bool dirty = true;
  bool dark = false;
  std::uint64_t look_version_seen = 0;
  ui_paint::Rect bounds{0, 0, 16, 22};

 protected:
  // The pane with the preset of the M size (until the Studio installs its
  // look) and the theme's darkness.
  PaneSection(Pane made, ThemeSource theme, document_host::Fonts& fonts)
      : pane(std::move(made)), theme_(std::move(theme)), look_(std::make_shared<const LookCell>(LookCell{1, 0, 0, 0})) {
    pane.set_metrics(preset(look_->size), fonts);
    look_version_seen = look_->version;
    dark = theme_is_dark(theme_());
  }

  static Metrics preset(std::uint64_t size) {
    TAVRIN_ASSERT(size <= 2, "the look's size preset is 0, 1 or 2 (got {})", size);
    return Metrics::preset(std::uint8_t(size));
  }
  // The pane's answer to an input event: the section is dirty when it
  // changed something.
  bool mark(bool changed) {
    dirty = dirty || changed;
    return changed;
  }
  // The look moved since the pane was last restyled.
  bool look_moved() const { return look_->version != look_version_seen; }

  ThemeSource theme_;
  std::shared_ptr<const LookCell> look_;
};

}  // namespace studio

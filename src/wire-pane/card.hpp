#pragma once
// The subscription detail card: the right-hand part of the signals pane.
//
// It shows the one selected schedule: a header with the owner's avatar, the
// topic, the kind and the channel; a column of named values; the last error
// or a signal's description; for a subscription with a readable view, a
// "REQUEST" band with a read-only field picker of the fields it publishes;
// and "Publish now" and "Cancel schedule". With nothing selected it shows
// "Select a subscription or a signal".
//
// In a card too short for all of it (a small window), the buttons keep
// their bar at the foot and what lies above it scrolls under the bar's gap:
// the field list keeps room for its heading, its header row and three
// fields, and nothing is drawn over the buttons or cut by them.
//
// A plain widget record owned by the pane on the frame thread. The card
// never talks to the service: a completed button click becomes a
// `DetailAction`, which the pane confirms before anything is queued.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dataview-config/picker.hpp"
#include "pane-metrics/wire_pane_metrics.hpp"
#include "text-engine/buffer.hpp"
#include "ui-core/label.hpp"
#include "ui-core/scroll.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "wire-pane/model.hpp"
#include "wire-pane/records.hpp"

namespace identity_core {
class Directory;
}

namespace wire_pane {

using text_engine::FontSystem;
using ui_paint::Rect;

enum class RowTone : std::uint8_t { Normal, Faint, Danger };

struct CardRow {
  ui_core::Label key;
  ui_core::Label value;
  RowTone tone = RowTone::Normal;
};

struct DetailAction {
  enum class Kind : std::uint8_t { Publish, Cancel };
  Kind kind = Kind::Publish;
  std::string id;
  friend bool operator==(const DetailAction&, const DetailAction&) = default;
};

class DetailCard {
 public:
  pane_metrics::PaneMetrics metrics = pane_metrics::PaneMetrics::preset(1);
  ui_core::Label request_heading, publish_label, cancel_label, working_label, empty_label;
  dataview_config::FieldPicker picker;
  std::optional<OwnerCell> owner;
  std::optional<text_engine::Buffer> initials;
  std::optional<ui_core::Label> title, subtitle, section_heading;
  RowTone section_tone = RowTone::Normal;
  std::vector<CardRow> rows;
  std::vector<ui_core::Label> section_lines;
  std::optional<std::string> selected_id;
  std::optional<std::pair<std::string, dataview::DataViewSpec>> request_key;
  ui_paint::IconButton publish_button, cancel_button;
  Rect rect;
  float scale = 1;
  Rect header, rows_block, section_block, request_band, picker_rect;
  float divider_y = 0;
  // The part above the button bar that shows the scrolled content (the
  // card's width, from its top to the bar's gap), and how far the content
  // is scrolled in it; kept while the same row is shown.
  Rect viewport;
  ui_core::Scroll scroll;
  bool picker_shown = false;
  bool busy = false;
  bool dirty = true;

  static DetailCard make(FontSystem& fonts);  // `new`
  void set_metrics(const pane_metrics::PaneMetrics& m, FontSystem& fonts);
  void apply_look(FontSystem& fonts);
  void set(const wire::WireSchedule* row, const std::optional<std::string>& next_fire,
           const identity_core::Directory* directory, std::span<const ChannelChoice> channel_names, bool is_busy,
           FontSystem& fonts);
  void layout(Rect r);
  void prepare(FontSystem& fonts, const ui_paint::Palette& palette, float pixel_scale);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  bool pointer_down(float x, float y, FontSystem& fonts);
  std::pair<bool, bool> pointer_move(float x, float y);  // (changed, picker answered)
  std::optional<DetailAction> pointer_up(float x, float y);
  // Scrolls the content by `delta` (down for a positive one) and lays the
  // card out again; true when it moved.
  bool scroll_by(float delta);

  // The least height the field list is given: its heading, its header row
  // and three fields.
  float picker_min_height() const;
  // The part of the field list inside the viewport (what takes the pointer).
  Rect picker_visible() const;

  // The colour of a tone on the card's background (the window's clear).
  static std::uint32_t tone_colour(RowTone tone, const ui_paint::Palette& palette);

 private:
  void build_fixed_labels(FontSystem& fonts);
  void add_row(std::string_view key, std::string_view value, RowTone tone, float value_width, FontSystem& fonts);
};

}  // namespace wire_pane

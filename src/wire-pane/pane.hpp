#pragma once
// The signals and subscriptions pane (`WirePane`): the body of the Studio's
// Wire section.
//
// Two sides divided by a draggable divider: the list side (a "Subscriptions"
// | "Signals" segment strip, a filter field, a banner while the service is
// not connected or the listing lacks what it could not read, the list grid
// of the segment, and "New signal…" and "New subscription…") and the
// detail side (up to four notices and the detail card of the selected
// row). The create form floats over both.
//
// The pane owns no service data: each frame its host hands it the wire
// model's view (`sync`), from which it copies what it shows, guarded by the
// model's revisions so an unchanged model costs no rebuild. What the user
// asks for leaves as `WireOutcome` values the host drains.
//
// Sections: pane.cpp (construction, adoption, columns, layout, restyle,
// preparation and the list's cell painters), pane_paint.cpp (paint and the
// floating layer), pane_input.cpp (pointer, wheel, keys, the row menu, the
// confirmations, selection and the form's results).
//
// Input goes to what floats on top first: an open prompt takes everything,
// then an open create form, then an open menu, then the pane's widgets.
//
// Frame thread only; the font system is passed in, never kept. Never: call
// the service or the model's adapter, or walk more rows than the listing.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pane-metrics/wire_pane_metrics.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/prompt.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"
#include "wire-pane/card.hpp"
#include "wire-pane/form.hpp"
#include "wire-pane/model.hpp"

namespace identity_core {
class Directory;
}

namespace wire_pane {

// The list side's banner: the connection while it is not up, else what
// the listing lacks; its text wrapped at the list's width.
struct ListBanner {
  std::string text;
  std::vector<ui_core::Label> lines;
  bool error = false;  // the listing's gap (drawn as an error), not the link
};

// One notice as the detail side shows it.
struct NoticeRow {
  std::vector<ui_core::Label> lines;  // wrapped at the notice width
  bool error = false;
  ui_paint::IconButton dismiss;
};

// The record the list's cell painters were last built from.
// What an open confirmation will ask for when its confirming button is
// chosen; cleared by any answer.
struct PromptPurpose {
  enum class Kind : std::uint8_t { CancelSchedule, PublishNow };
  Kind kind = Kind::CancelSchedule;
  std::string id;
};

// The prompt content of the publish-now confirmation of a schedule named
// `name` on `channel`, its message wrapped at max(wrap_width, 40) at the
// given text size. The client's wire pump asks the same question outside the
// pane.
ui_core::PromptSpec publish_confirmation(std::string_view name, std::string_view channel, float wrap_width,
                                         float size, float line, FontSystem& fonts);
// The cancel confirmation, wrapped the same way.
ui_core::PromptSpec cancel_confirmation(std::string_view name, std::string_view channel, float wrap_width,
                                        float size, float line, FontSystem& fonts);

struct CellLook {
  float small_size = 0, small_line = 0;
  std::uint32_t faint = 0;
  float badge = 0, space5 = 0, space4 = 0, icon = 0;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

class WirePane {
 public:
  // ---- widgets ----
  ui_core::SegmentStrip segments = ui_core::SegmentStrip::with_len(2);
  std::array<ui_core::Label, 2> segment_labels;
  ui_core::TextField filter;
  ui_core::Label filter_label, topic_label, empty_label, new_signal_label, new_subscription_label;
  table::Table grid = table::Table::make();
  DetailCard card;
  FeedForm form;
  ui_core::Splitter split;
  ui_paint::IconButton new_signal, new_subscription;
  // The row menu and the confirmation prompt; the pane's input opens them.
  ui_core::Menu menu;
  ui_core::MenuMetrics menu_metrics;
  std::vector<ui_core::Label> menu_labels;  // built once per opening
  ui_core::Prompt prompt = ui_core::Prompt::make();
  ui_core::PromptPainter prompt_painter;

  // ---- copied data ----
  std::vector<wire::WireSchedule> rows;
  std::vector<ChannelChoice> channels;
  std::vector<ViewChoice> views;
  std::vector<WireRowCells> visible;
  std::vector<NoticeRow> notices;
  std::optional<std::string> selected_id;
  std::optional<std::string> pending_selection;
  std::optional<ListBanner> banner;
  wire::LinkState connection = wire::LinkState::Initial;
  std::optional<std::string> gap_text;  // `listing_gap_text` of the model
  bool has_listing = false;             // the model's `listed`: the empty list is the service's
  std::size_t segment = 0;  // 0 subscriptions, 1 signals
  PaneMetrics metrics = PaneMetrics::preset(1);
  Rect rect;
  float scale = 1;
  float list_width = 0;
  std::vector<WireOutcome> outcomes;

  // ---- change keys ----
  struct Adopted {
    std::optional<std::uint64_t> rows, catalogue, connection, notices, listing_gap;
  } adopted;
  struct RowsKey {
    std::uint64_t rows = 0, in_flight = 0, directory = 0, catalogue = 0;
    std::size_t segment = 0;
    friend bool operator==(const RowsKey&, const RowsKey&) = default;
  };
  std::optional<RowsKey> rows_key;
  bool force_rows = true;
  struct DetailKey {
    std::optional<std::string> id;
    std::uint64_t rows = 0, next_fires = 0, in_flight = 0, directory = 0;
    float width = 0;
    friend bool operator==(const DetailKey&, const DetailKey&) = default;
  };
  std::optional<DetailKey> detail_key;
  float notice_width = -1;
  float banner_width = -1;
  bool notices_invalid = true;
  std::optional<CellLook> cell_look;

  // ---- flags ----
  bool split_initialised = false;
  bool split_moved = false;
  bool rows_dirty = false;
  bool form_dismissed = false;
  bool filter_focused = false;
  bool text_focus = false;
  bool needs_paint = true;
  // Set by `tick` for the frame: it moved, or something asked for paint.
  bool frame_dirty = true;
  // The deck's caret blink over the focused field (the filter or the form's).
  bool caret_on = true;
  std::uint64_t inputs = 0;
  std::optional<PromptPurpose> purpose;
  std::optional<std::string> menu_row;  // the row the menu was opened on

  static WirePane make(FontSystem& fonts);  // `new`

  void sync(const WireModel& model, const identity_core::Directory* directory, std::uint64_t directory_revision,
            FontSystem& fonts);
  void layout(Rect r, FontSystem& fonts);
  void prepare(const ui_paint::Palette& palette, float pixel_scale, FontSystem& fonts);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);
  // The form's open drop-down list, in a pass above everything else.
  void paint_lists(ui_paint::Paint& painter, const ui_paint::Palette& palette);
  void set_metrics(const PaneMetrics& m, FontSystem& fonts);
  void apply_look(FontSystem& fonts);
  void fit_columns();
  std::vector<WireOutcome> take_outcomes() { return std::exchange(outcomes, {}); }

  // ---- input (pane_input.cpp) ----
  bool pointer_down(float x, float y, FontSystem& fonts);  // handled
  bool pointer_move(float x, float y, FontSystem& fonts);  // changed
  bool pointer_up(float x, float y, FontSystem& fonts);    // always true
  bool pointer_leave();                                    // changed
  // One unit of `delta` is one wheel notch; handled.
  bool wheel(float x, float y, float delta);
  bool key(const PaneKey& key, FontSystem& fonts);  // handled
  bool context_click(float x, float y);             // handled
  // 0 the left-right resize cursor, 2 the default.
  std::uint8_t cursor_at(float x, float y) const;
  // Steps every animation; true when one moved. Leaves `frame_dirty` set
  // when it moved or paint was asked, and clears `needs_paint`.
  bool tick(float dt);
  // The selection rule; `report` appends `Selected`. True when it changed.
  bool select(const std::optional<std::string>& id, bool report);
  // The host's selection of a row the model asked for (a new schedule):
  // unreported; a row not listed yet stays pending.
  void select_pending(const std::optional<std::string>& id);
  // Selects, unreported, the first listed row publishing on (channel,
  // topic); false when none does.
  bool reveal_feed(std::string_view channel, std::string_view topic);
  void open_form(FormMode mode, FontSystem& fonts);
  // The form for a subscription of `request`'s view (a card's publish).
  void open_form_for_view(const ViewChoice& request, FontSystem& fonts);
  // Stores the caret's visibility in the pane's text fields; true when it
  // changed anything shown.
  bool set_caret_visible(bool visible);
  // Whether a text field of the pane holds the keyboard.
  bool has_text_focus() const;
  // The first listed row with that id, of either kind; null when none.
  const wire::WireSchedule* listed(std::string_view id) const;

  // Layout results.
  Rect list_rect() const { return split.first_rect(); }
  Rect detail_rect() const { return split.second_rect(); }
  Rect banner_rect, grid_rect, card_rect;
  float header_height() const;

 private:
  void restyle(FontSystem& fonts);
  void rebuild_texts(FontSystem& fonts);
  void rebuild_visible(const WireModel& model, const identity_core::Directory* directory);
  void rebuild_notices(const WireModel& model, FontSystem& fonts);
  // The banner of the adopted connection and listing gap, wrapped at the
  // filter's width.
  void rebuild_banner(FontSystem& fonts);
  float notice_text_width() const;
  float base_width() const { return list_width > 0 ? list_width : metrics.list_width; }
  void drain_form();
  void open_confirmation(PromptPurpose::Kind kind, const std::string& id, FontSystem& fonts);
  void answer_prompt();
  std::pair<std::string, std::string> row_names(const std::string& id) const;
  bool move_selection(int step);
  void clear_presses();
};

}  // namespace wire_pane

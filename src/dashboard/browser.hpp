#pragma once
// The dashboard browser's listing model: the rows the document host hands
// over, the "Yours" and "Shared with you" groups, the search filter and the
// "just show mine" switch, the sort, the selection and its keyboard moves,
// the two grids (dashboards and the selected one's versions) with their
// cell painters, and the bookkeeping that asks the host for versions
// through the action queue.
//
// One `Browser` lives in the browser window's state; the frame thread alone
// touches it. It never talks to the store: what it needs it queues as a
// `BrowserAction`, and the host answers through `set_listing` and
// `set_versions`. Every listing text is lower-cased once when the listing
// arrives, never per comparison or per keystroke.
#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "dashboard/browser_rows.hpp"
#include "table-ui/grid.hpp"
#include "text-engine/font_system.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/item_strip.hpp"
#include "ui-core/label.hpp"
#include "ui-core/popup.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "window-loop/window_loop.hpp"

namespace dashboard {

// The browser's sizes, derived from the look (defaults: the standard look).
struct BrowserMetrics {
  float text_size = 13, line_height = 18, small_text_size = 12, small_line_height = 17;
  // The look's spacing steps xxs, xs, s, m, l, xl.
  float space_xxs = 2, space_xs = 4, space_s = 6, space_m = 8, space_l = 12, space_xl = 16;
  float inset = 12;
  float title_row_height = 34;
  float search_row_height = 30;
  float header_height = 30;
  float row_height = 42;
  float footer_height = 46;
  float versions_row_height = 26;
};

// What `Browser::apply_look` takes: the theme's text metrics and the look's
// six spacing steps, smallest first.
struct BrowserLook {
  float text_size = 13, line_height = 18, small_text_size = 12, small_line_height = 17;
  std::array<float, 6> spacing{2, 4, 6, 8, 12, 16};
};
BrowserMetrics browser_metrics_for(const BrowserLook& look);

// A press on the own window's frame that the application turns into a window
// move or resize, read and cleared after each press.
struct WindowRequest {
  enum class Kind : std::uint8_t { Move, Resize };
  Kind kind = Kind::Move;
  std::uint8_t zone = 0;  // Resize: 0 left/right edge, 1 top/bottom edge, 2 and 3 the corner pairs
  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

inline constexpr std::string_view kGroupMine = "Yours";
inline constexpr std::string_view kGroupShared = "Shared with you";
// The list's line when its filters leave no row of the listing: the search,
// or "just show mine" alone.
inline constexpr std::string_view kNoMatch = "No dashboards match the search.";
inline constexpr std::string_view kNoneOfYours = "None of these dashboards is yours.";
inline constexpr char kKeySeparator = '\x1f';

// Cell painter ids of the browser's grids.
inline constexpr std::uint16_t kNamePainter = table::kTreePainter;
inline constexpr std::uint16_t kPersonPainter = 16;
inline constexpr std::uint16_t kIconTextPainter = 17;
inline constexpr std::uint16_t kLinkPainter = 18;
// What a hit on a Version cell's text reports.
inline constexpr std::uint32_t kVersionLink = 1;
// The Sharing cell's icon side for the list's text size: a pixel taller
// than the text (14 at the standard 13), whole pixels.
float sharing_icon_side(float text_size);

// Where the drawer's parts lie for one window rectangle.
struct BrowserLayout {
  ui_paint::Rect frame, content;
  ui_paint::Rect search, mine_row;
  ui_paint::Rect list;  // the list with the strip docked at its lower edge
  std::optional<ui_paint::Rect> divider, preview;
  ui_paint::Rect footer;
};

// A push button of the drawer: where it was placed and its pointer state.
struct DrawerButton {
  ui_paint::Rect rect;
  bool hovered = false;
  bool pressed = false;
  bool enabled = true;
  std::uint8_t state() const { return pressed && hovered ? 2 : hovered ? 1 : 0; }
};

class VersionsList {
 public:
  VersionsList();
  void begin_loading(std::string_view id);
  void set_versions(std::string_view id, std::vector<VersionRow> versions, bool mine);
  // The look's sizes: the rows, the header and the text of every column
  // (titles and cells alike), applied to the grid at once.
  void set_sizes(float row, float header, float text, float line);
  void apply_event(const table::TableEvent& event);
  void clear();

  table::Table grid;
  std::string dashboard;
  bool has_selection = false;
  std::uint32_t selected_version = 0;
  std::uint32_t latest = 0;
  bool mine = false;
  bool loading = false;
  bool loaded = false;
  float row_height = 26, header_height = 28, text_size = 13, line_height = 18;
  std::size_t row_count() const { return rows_; }

 private:
  void apply_sizes();
  std::size_t rows_ = 0;
};

// The list's columns in order (Name, id, Owner, Modified, Sharing, Version):
// their starting widths, and what each one's header and cells need.
inline constexpr std::size_t kListColumns = 6;
using ListWidths = std::array<float, kListColumns>;
inline constexpr ListWidths kListStartWidths = {320, 110, 132, 136, 120, 78};
// The starting widths for the list's text size: `kListStartWidths` belong to
// the standard 13 and grow and shrink with it, whole pixels.
ListWidths list_start_widths(float text_size);

// The list's column widths for a list `available` wide: the starting widths
// while they fit; else each column gives up the room it does not need
// (`needs`, each capped at its starting width) in proportion to that room,
// so the Name column's spare room goes first and no column is cut; when the
// needs alone do not fit, the Name column (whose names the preview pane's
// title repeats) is cut further, down to `name_floor`, and past that the
// list scrolls sideways.
ListWidths fit_list_widths(float available, const ListWidths& start, const ListWidths& needs, float name_floor);

class Browser {
 public:
  enum class SortColumn : std::uint8_t { Name, Owner, Modified, Sharing };

  explicit Browser(text_engine::FontSystem& fonts);
  // Defined in browser.cpp, so that a file holding a browser (the viewer's
  // every includer) does not compile the grids' and the listing's members.
  ~Browser();
  Browser(Browser&&);

  // --- Fed by the host.
  void set_listing(std::vector<BrowserRow> rows);
  // The line the list shows at its top while the service's dashboards are
  // fetched again after a failure ("The dashboards could not be loaded —
  // retrying…"); empty for none. True when it changed.
  bool set_status_line(std::string text);
  const std::string& status_line() const { return status_line_; }
  // Where the line was placed by the last preparation (none without one).
  const std::optional<ui_paint::Rect>& status_rect() const { return status_rect_; }
  void set_versions(std::string_view id, std::vector<VersionRow> versions);
  void select_by_id(std::string_view id);
  // The gallery's samples borrow the drawer: `set_listing_aside` keeps the
  // user's own listing as the drawer shows it (its rows, the selection, the
  // sort and "just show mine", the list's scroll, groups and dragged
  // columns, the Versions strip open or collapsed at its size, the versions
  // it holds, the actions not yet taken), and `take_listing_back` gives it
  // back as it was, dropping whatever the samples left (their actions
  // included). The search field stays the user's throughout. A second
  // set-aside keeps the first; taking back with nothing aside does nothing.
  // `drop_listing_aside` forgets it (a new user's listing must never be
  // given another's).
  void set_listing_aside();
  void take_listing_back();
  void drop_listing_aside();
  bool listing_aside() const { return aside_ != nullptr; }

  // --- Input.
  void move_selection(int step);
  // The drawer's keys: Enter opens the selected row, the arrows Up and Down
  // step the selection, the other editing keys go to the search field, and
  // Escape folds an expanded versions strip, else closes the drawer. `command`: Ctrl held without Alt. True only
  // when Escape found the drawer already closing (the caller goes on with
  // Escape).
  bool on_key(const window_loop::KeyEvent& key, bool shift, bool command, text_engine::FontSystem& fonts);
  void set_just_mine(bool on);
  void apply_grid_event(const table::TableEvent& event);
  void set_strip_expanded(bool expanded);
  bool strip_expanded() const { return !strip_.collapsed(); }
  // Enter: queues `Open` for the selected dashboard.
  void open_selected();
  std::optional<BrowserAction> take_action();

  // --- Steps the drawer runs.
  void sync_search();
  void rebuild_rows();
  void sync_versions();
  bool compare_rows(std::size_t a, std::size_t b) const;  // a before b (indices into `rows`)
  bool matches_search(std::size_t row) const;

  const std::vector<BrowserRow>& rows() const { return rows_; }
  const BrowserRow* row_by_id(std::string_view id) const;
  const std::string& filter() const { return filter_; }
  bool just_mine() const { return just_mine_; }
  SortColumn sort_column() const { return sort_column_; }
  bool ascending() const { return ascending_; }
  const std::optional<std::string>& selected() const { return selected_; }
  const std::vector<std::pair<bool, std::string>>& order() const { return order_; }
  const std::optional<std::pair<std::string, std::uint32_t>>& requested() const { return requested_; }

  // --- The drawer: frame, geometry, input, painting.
  void set_open(bool open);
  bool is_open() const { return open_; }
  // The pointer rests on the frame's close button (drawn with its hover look).
  bool close_hovered() const { return frame_.close_hover; }
  ui_paint::Rect close_button_rect(ui_paint::Rect window) const { return frame_.rect(window).close; }
  bool tick(float dt);
  void set_scale(float scale);
  BrowserLayout layout(ui_paint::Rect window) const;
  bool on_press(ui_paint::Rect window, float x, float y);
  bool on_release(ui_paint::Rect window, float x, float y);
  bool on_pointer_move(ui_paint::Rect window, float x, float y);
  bool on_scroll(ui_paint::Rect window, float x, float y, float steps);
  void on_pointer_leave();
  void cancel_pointer_state();
  // Escape: collapses the versions strip; false when it was collapsed already.
  bool collapse_strip();
  void invalidate_text_caches();
  // Takes the look's sizes: recomputes the metrics, forgets the text caches
  // and rebuilds the rows.
  void apply_look(const BrowserLook& look);
  // Own-window mode: the frame fills the window and presses on its title and
  // edges become `window_request`s. The application sets it before each frame.
  void set_own_window(bool own);
  bool own_window() const { return own_window_; }
  std::optional<WindowRequest> window_request;
  // For the pointer shape, asked in this order: the frame's resize zone under
  // the point (0 left/right, 1 top/bottom, 2 and 3 the diagonals); whether the
  // point wants a column-resize shape (divider or a grid's resize spot);
  // whether it lies on a link (the Version column).
  std::optional<std::uint8_t> frame_zone(ui_paint::Rect window, float x, float y) const;
  bool on_hover(ui_paint::Rect window, float x, float y);
  // The versions strip's drag handle (its divider and header band) is under
  // the point: a row-resize shape.
  bool strip_wants_pointer(float x, float y) const;
  bool hit_test(ui_paint::Rect window, float x, float y);
  // Draws the frame and everything in it, the two grids included.
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, ui_paint::Rect window);
  // The strip's rectangle and the versions list inside it (none while collapsed).
  ui_paint::Rect strip_rect(const BrowserLayout& l) const;
  std::optional<ui_paint::Rect> versions_rect(const BrowserLayout& l) const;
  std::optional<ui_paint::Rect> restore_rect(const BrowserLayout& l) const;
  // The footer buttons of the selected dashboard: (action index, rectangle).
  std::vector<std::pair<std::size_t, ui_paint::Rect>> footer_buttons(const BrowserLayout& l) const;
  // The footer buttons' pointer states, by action index.
  const std::vector<DrawerButton>& action_buttons() const { return action_buttons_; }
  bool restore_enabled() const;
  // The selected dashboard's picture area and the preview pane around it,
  // placed by the last preparation (a paint or a press); both none without
  // the pane or without a listed selection.
  const std::optional<ui_paint::Rect>& preview_rect() const { return preview_rect_; }
  const std::optional<ui_paint::Rect>& preview_clip() const { return preview_clip_; }
  // The rendered preview the picture area shows: the selected listed row's
  // picture key while the drawer is painted, its preview `Ready` and the
  // picture area placed; none otherwise.
  std::optional<std::uint64_t> preview_picture() const;
  // The drawer's fade as an opacity, (3 - 2v) v^2 of the fade value v.
  float opacity() const { return frame_.opacity(); }
  // Draws the preview picture (when there is one) into the picture area, cut
  // to the pane, with the corner radius and the drawer's opacity: in its own
  // window the browser draws it after `paint`; over the viewer the viewer's
  // layer places it instead.
  void paint_preview_picture(ui_paint::Paint& painter, float radius) const;
  // Measures the drawer's labels as the first paint does.
  void paint_measure_for_tests();
  // The list's column widths as last fitted to the list (the starting
  // widths until the first preparation), and what each column needs: its
  // header with the sort mark (and the level buttons of the Name column) and
  // its widest cells.
  const ListWidths& list_widths() const { return list_widths_; }
  const ListWidths& list_needs() const { return list_needs_; }
  float preview_width = 300;

  text_engine::FontSystem& fonts;
  ui_core::TextInput search;
  table::Table list;
  VersionsList versions;
  BrowserMetrics metrics;
  float caret_phase = 0;

 private:
  // Each row's name, owner label and description, lower-cased once.
  struct Folded {
    std::string name, owner, description;
  };
  static std::string row_key(const BrowserRow& row);
  void select(std::string id);
  // The selected row scrolled into the list's view when the selection
  // moved or the list's height changed since the last preparation (the
  // versions strip grows with the selected dashboard's versions, over the
  // list's last rows).
  void keep_selection_in_view();
  std::optional<std::pair<std::string, float>> revealed_;

  std::vector<BrowserRow> rows_;
  std::vector<Folded> folded_;
  std::string filter_;
  std::string folded_filter_;
  bool just_mine_ = false;
  SortColumn sort_column_ = SortColumn::Name;
  bool ascending_ = true;
  std::optional<std::string> selected_;
  std::vector<std::pair<bool, std::string>> order_;
  std::optional<std::pair<std::string, std::uint32_t>> requested_;
  std::deque<BrowserAction> actions_;
  struct AsideListing;  // browser.cpp
  std::unique_ptr<AsideListing> aside_;
  std::string status_line_;
  std::optional<ui_paint::Rect> status_rect_;
  // The list's columns fitted to the list's width (see `fit_list_widths`):
  // measured again after a listing or a look change, fitted again when the
  // list's width changes. A width the user dragged is the grid's and wins.
  void fit_list_columns(float available);
  void measure_list_needs();
  ListWidths list_widths_ = kListStartWidths;
  ListWidths list_needs_{};
  float name_floor_ = 0;
  bool needs_stale_ = true;
  float fitted_for_ = -1;

  // Drawer state.
  void prepare(ui_paint::Rect window);
  float label_width(std::string_view text, float size, float line);
  float snap(float v) const;
  ui_core::FloatingFrame frame_;
  // The "Versions" strip docked at the list's lower edge; laid out for the
  // current list rectangle whenever its geometry is asked for.
  mutable ui_core::ItemStrip strip_;
  void layout_strip(const BrowserLayout& l) const;
  float strip_expanded_height() const;
  // Sizes the expanded strip so every loaded version row fits under the
  // versions header (the list grid keeps the strip's minimum above it; rows
  // past that scroll). A size the user dragged stays.
  void fit_strip_to_versions();
  float strip_fit_ = 0;  // the size the browser last gave the strip
  bool open_ = false;
  bool own_window_ = false;
  float scale_ = 1;
  bool divider_drag_ = false;
  bool search_dragging_ = false;
  // The "just show mine" check: its box, with the whole row (box and label)
  // as its second hit rect; its toggled state follows `just_mine_`.
  ui_core::ToggleButton mine_check_{{.icon = "check", .icon_size = 14}};
  // Places the check's box and row for the layout `l`.
  void place_mine_check(const BrowserLayout& l);
  std::vector<DrawerButton> action_buttons_ = std::vector<DrawerButton>(5);
  std::optional<std::size_t> pressed_action_;
  DrawerButton restore_button_, load_button_;
  // The preview pane's parts for the selected row (Load data and the
  // picture area), placed by `prepare` so a press finds them.
  void place_preview_parts(const BrowserLayout& l);
  std::optional<ui_paint::Rect> preview_rect_, preview_clip_;
  std::vector<std::pair<std::string, float>> label_widths_;  // measured once per text size
  float measured_size_ = 0;
  // Shaped texts of the drawer, keyed by size and text; dropped on a look
  // or listing change.
  ui_core::Label& shaped(std::string_view text, float size, float line);
  std::unordered_map<std::string, ui_core::Label> shaped_;
};

}  // namespace dashboard

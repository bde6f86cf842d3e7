#pragma once
// The tab header: the state a tab box keeps for its header row, and the
// geometry and bookkeeping over it.
//
// `TabHeaderState` is the part of a tab box (and of the query tab strip)
// that the header reads and writes: the tabs in a drag box, the appear and
// unselect fades, the panel buttons, the overflow list, the close-button
// fade, the switch transition. `TabHeader::` functions measure the tabs,
// choose which overflow into the menu, place the add, menu and panel
// buttons, hit-test and animate. Frame thread only; widths are measured
// through the captions' `Label`s, which shape only when their text or size
// changes, so an unchanged header shapes nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui-core/dragbox.hpp"
#include "ui-core/label.hpp"
#include "ui-core/tab_content.hpp"

namespace tabpane {

using text_engine::FontSystem;
using ui_core::Rect;
using ui_core::TabContent;
using ui_core::TabMetrics;

// One tab: its caption and its owned content.
struct TabEntry {
  ui_core::Label caption;
  std::unique_ptr<TabContent> content;

  static TabEntry make(std::string title, std::unique_ptr<TabContent> content, const TabMetrics& look,
                       FontSystem& fonts);
  void restyle(const TabMetrics& look, FontSystem& fonts);
};

// A running fade of one tab: appear (grow) or unselect (crossfade).
struct TabFade {
  std::uint64_t tab = 0;
  float t = 0;
  float duration = 0.18f;
};

// A button of the shared panel-button list.
struct PanelButton {
  enum class Kind : std::uint8_t { Close = 1, Maximize = 2, PopOut = 3, Action = 4 };
  Kind kind = Kind::Action;
  std::string action;  // Action only
  std::string icon;
  std::optional<std::string> alt_icon;  // shown while toggled (maximised)

  // The application's list: configure, maximise, pop out, close.
  static std::vector<PanelButton> application_list();
};

// The state of one panel button in a header (`HeaderButton` of the header's
// geometry).
struct HeaderButton {
  Rect rect;
  std::string icon;
  float icon_inset = 0;
  std::pair<float, float> style{0, 0};
  bool hovered = false;
  bool pressed = false;
  bool on = false;
  std::uint8_t enabled = 1;
};

struct SwitchTransition {
  static constexpr std::uint8_t kRunning = 0, kIdle = 2;
  std::uint64_t from = 0, to = 0;
  float t = 0;
  float duration = 0;
  std::uint8_t state = kIdle;
  bool running() const { return state == kRunning; }
};

struct LastBounds {
  bool valid = false;
  std::uint64_t tab = 0;
  Rect rect;
};

// The active tab's rectangle as the last hover test computed it, with the
// layout inputs it came from. Laying the strip out builds vectors, so an
// idle header (no slide, no drag, same strip and widths) reuses this and
// allocates nothing; any offset still sliding computes afresh.
struct ActiveRectMemo {
  bool valid = false;
  std::uint64_t tab = 0;
  std::size_t index = 0;
  Rect strip;
  float min_width = 0, scale = 1;
  bool vertical = false;
  std::vector<float> widths;
  Rect rect;
};

struct LabelMetrics {
  bool cached = false;
  float font_size = 0, line_height = 0, min_tab_width = 0;
  std::uint16_t weight = 0;
};

struct TabHeaderState {
  ui_core::DragBox<TabEntry> tabs;          // selection = the active tab; item widths = stored widths
  std::optional<TabFade> appear;            // grow of a newly added tab
  std::optional<TabFade> unselect;          // crossfade from the previously active tab
  std::vector<HeaderButton> buttons;
  std::vector<std::uint64_t> overflow;      // tabs hidden in the menu, in tab order
  Rect header;
  float close_fade = 0;                     // the active tab's close button, 0..1
  float close_fade_time = 0.32f;
  bool over_active = false;
  bool always_list = false;                 // tabs may be hidden into the menu
  LastBounds last_bounds;
  std::optional<std::uint64_t> seen_selection;
  LabelMetrics label_metrics;
  ActiveRectMemo active_rect_memo;
  SwitchTransition switching;
  Rect bounds;
  bool dirty = false;

  TabHeaderState();
  std::optional<std::uint64_t> active() const { return tabs.selected; }
  std::optional<std::size_t> active_index() const { return tabs.selected_index(); }
  bool is_hidden(std::uint64_t id) const;
};

struct HeaderHit {
  enum Code : std::uint8_t { kNone = 0, kTab = 1, kClose = 2, kAdd = 3, kButton = 4, kBlank = 5, kMenu = 6 };
  Code code = kNone;
  std::size_t index = 0;
  friend bool operator==(const HeaderHit&, const HeaderHit&) = default;
};

// The smoothstep 3t² − 2t³, t clamped.
float smooth(float t);

namespace header {

// Width B of the extra-button box.
float buttons_width(const TabHeaderState& s, const TabMetrics& m);
// Menu reserve R: while tabs are hidden.
float menu_reserve(const TabHeaderState& s, const TabMetrics& m);
// Tab room W.
float tab_room(const TabHeaderState& s, const TabMetrics& m);
// A tab's natural width: ceil(title width) + the four tab-width terms + 1.
float natural_width(TabEntry& tab, const TabMetrics& m, FontSystem& fonts);

void measure(TabHeaderState& s, const TabMetrics& m, FontSystem& fonts);
std::size_t add_tab(TabHeaderState& s, TabEntry tab, const TabMetrics& m, FontSystem& fonts);
// Removes the tab at the index; the last remaining tab becomes active when
// the active one went.
TabEntry remove_tab(TabHeaderState& s, std::size_t index);
// x, y, visible width, height.
Rect visible_rect(const TabHeaderState& s, std::size_t index, const TabMetrics& m);
// (label rect, close square); lays the caption out in its rect.
std::pair<Rect, Rect> label_layout(TabHeaderState& s, std::size_t index, const TabMetrics& m, FontSystem& fonts);
std::vector<std::pair<Rect, Rect>> label_layouts(TabHeaderState& s, const TabMetrics& m, FontSystem& fonts);
std::vector<Rect> button_rects(const TabHeaderState& s, const TabMetrics& m);
float strip_end(const TabHeaderState& s);
Rect add_rect(const TabHeaderState& s, const TabMetrics& m);
// Present only while tabs are hidden.
std::optional<Rect> menu_rect(const TabHeaderState& s, const TabMetrics& m);
// Sets the pressed flag of a hit panel button.
HeaderHit hit_test(TabHeaderState& s, float x, float y, const TabMetrics& m, FontSystem& fonts);
// The active tab's rectangle in the strip (through `active_rect_memo`).
Rect active_rect(TabHeaderState& s, std::size_t index);
bool animate(TabHeaderState& s, float dt, float px, float py);

}  // namespace header

}  // namespace tabpane

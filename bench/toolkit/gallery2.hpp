/*
 * Builds one fixed scene of toolkit widgets and draws it at hard-coded window coordinates. The
 * PanesGallery constructor does the one-time work: it fills the widgets, ends their transitions
 * and sets pointer and hover state by hand. The paint methods then lay out and draw that state
 * without advancing time. CalendarPainter serves both pickers: it keeps laid-out labels between
 * frames and takes the month cells and the selected preset anew on each call. Base widgets go down
 * first and pop-ups over them, so the order of calls decides what covers what.
 */
#pragma once
// The second toolkit gallery (tab panes, query tabs, date pickers, item
// strips, view toggle) in the Dark look, 1600 × 900, shared by the golden
// picture test and the benchmarks. The calendar painting here is what an
// owning panel does with the pickers' cells and layout.
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tabpane/query_tabs.hpp"
#include "tabpane/tab_box.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/date_picker.hpp"
#include "ui-core/item_strip.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/registry.hpp"
#include "ui-core/segmented.hpp"
#include "ui-core/view_toggle.hpp"
#include "ui-paint/palette.hpp"

namespace toolkit_gallery {

using ui_core::Date;
using ui_core::Label;
using ui_core::Rect;
using ui_paint::Palette;
using ui_paint::Rgba;

// Takes a packed 0xRRGGBB value; the casts to eight bits drop whatever lies above each channel, so
// a top byte is ignored and opacity comes only from a. For example 0x336699 gives 51, 102, 153.
inline Rgba argb2(std::uint32_t c, float a = 1) { return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), a}; }

// A tab content that shows one line of text in its bounds.
class NoteContent final : public ui_core::QuietContent {
 public:
  // Only makes the label; paint() lays it out, because the font system is at hand there through
  // the context.
  NoteContent(std::string text, std::string id, text_engine::FontSystem& f)
      : label(Label::make(std::move(text), 13, 18, f)), id(std::move(id)) {}
  Label label;
  std::string id;
  Rect bounds;
  void set_bounds(Rect r) override { bounds = r; }
  // Draws in the bounds last given to set_bounds() and ignores the rectangle passed in, so
  // set_bounds() has to come first or the note is drawn in a default rectangle.
  void paint(ui_core::PaintContext& ctx, Rect) override {
    label.layout(ctx.fonts);
    ctx.painter.fill_rounded_rect_uniform(bounds, 6, Rgba::from_linear(ctx.palette.panel));
    ctx.painter.text(label.buffer, bounds.x + 16, bounds.y + 16, bounds, argb2(ctx.palette.text_muted));
  }
  std::optional<std::pair<std::string, std::string>> ids() override { return std::pair{std::string("note.v1"), id}; }
  // The same number on each call, so a later change to label would not show in it.
  std::optional<std::uint64_t> revision() override { return 0; }
};

// A calendar pop-up painter: months, presets, footer.
struct CalendarPainter {
  // Indexed by day of the month minus one: days[0] reads "1" and days[30] reads "31".
  std::array<Label, 31> days;
  std::array<Label, 7> weekdays;
  std::deque<Label> month_titles;  // by key; a deque keeps painted buffers in place
  // Runs parallel to month_titles: entry i here names the label at i there, so both must grow
  // together and in the same order.
  std::vector<std::string> month_keys;
  std::vector<Label> presets;
  Label relative, reset, cancel, apply, title;
  ui_core::CalendarMetrics metrics;
  ui_core::CalendarTitleMetrics title_metrics{0, 20, 18};
  ui_core::CalendarRowMetrics rows;

  // Lays out each fixed label here because paint() reads buffer and shown_width from them directly
  // and never calls layout() itself. A label added to this struct needs the same treatment before
  // it is drawn.
  CalendarPainter(const std::vector<std::string>& preset_names, std::string heading, text_engine::FontSystem& f)
      : days{}, weekdays{}, relative(Label::make("Relative", 13, 18, f)), reset(Label::make("Reset", 13, 18, f)),
        cancel(Label::make("Cancel", 13, 18, f)), apply(Label::make("Apply", 13, 18, f)),
        title(Label::make(std::move(heading), 13, 20, f)) {
    for (int i = 0; i < 31; ++i) days[std::size_t(i)] = Label::make(std::to_string(i + 1), 12, 16, f);
    // These headings sit over the columns that paint() fills with cell k % 7, so their order has
    // to match the weekday on which a MonthCells row begins.
    const char* wd[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    for (int i = 0; i < 7; ++i) weekdays[std::size_t(i)] = Label::make(wd[i], 11, 18, f);
    for (const auto& n : preset_names) presets.push_back(Label::make(n, 13, 18, f));
    for (Label* l : {&relative, &reset, &cancel, &apply, &title}) l->layout(f);
    for (auto& l : days) l.layout(f);
    for (auto& l : weekdays) l.layout(f);
    for (auto& l : presets) l.layout(f);
  }

  // Finds the title by a linear search on its text and adds it on the first request, so a month is
  // shaped once however often it is painted. Entries are never removed. The returned reference
  // survives later additions, since push_back on a deque does not move existing elements.
  Label& month_title(std::int32_t y, std::uint8_t m, text_engine::FontSystem& f) {
    // The result of from_ymd is dereferenced unchecked, so m must be a real month from 1 to 12;
    // day 1 exists in each of them.
    const std::string key = ui_core::date::month_label(*Date::from_ymd(y, m, 1));
    for (std::size_t i = 0; i < month_keys.size(); ++i) {
      if (month_keys[i] == key) return month_titles[i];
    }
    month_keys.push_back(key);
    month_titles.push_back(Label::make(key, 13, 20, f));
    month_titles.back().layout(f);
    return month_titles.back();
  }

  // Each entry of months pairs a (year, month) with its 42 cells, in the order the months stand
  // side by side. The preset index refers to the names given to the constructor, so the caller
  // must match against the same preset list.
  void paint(ui_paint::Paint& p, const Palette& pal, Rect window, Rect anchor,
             const std::vector<std::pair<std::pair<std::int32_t, std::uint8_t>, ui_core::MonthCells>>& months,
             std::optional<std::size_t> selected_preset, bool is_relative, text_engine::FontSystem& f) {
    // The side column's head is the Relative check box's size (the text
    // size, 13) or the title's line, whichever is taller, as the Data tab
    // passes it: not the heading's width.
    title_metrics.title_width = 13;
    // The counts of presets and months go in and lists of positions come out. The loops below
    // check both lengths, so a layout with fewer places than entries leaves the rest undrawn
    // instead of reading past the end.
    const auto L = ui_core::calendar_layout(window, anchor, presets.size(), months.size(), metrics, title_metrics, rows, 8);
    const float r = pal.radius;
    const Rect P = L.popup;
    p.bordered_rounded_rect(P, 1, {r, r, r, r}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.raised));
    p.text(title.buffer, L.title_origin.first, L.title_origin.second, P, argb2(pal.text_strong));
    p.fill_rect({L.separator_x, P.y, 1, L.footer_y - P.y}, Rgba::from_linear(pal.divider));
    p.fill_rect({P.x, L.footer_y, P.width, 1}, Rgba::from_linear(pal.divider));
    for (std::size_t i = 0; i < presets.size() && i < L.preset_rows.size(); ++i) {
      const Rect row = L.preset_rows[i];
      // An empty optional compares unequal to every index, so no row is highlighted when no preset
      // matches.
      if (selected_preset == i) p.fill_rounded_rect_uniform(row, 5, Rgba::from_linear(pal.accent_soft));
      p.text(presets[i].buffer, row.x + 8, row.y + (row.height - 18) * 0.5f, row,
             argb2(selected_preset == i ? pal.accent_text : pal.text));
    }
    // The padding is added to rows only. Cells in one row touch each other, which lets the bands
    // of neighbouring days join, while rows stay apart.
    const float row_h = metrics.cell + 2 * metrics.cell_pad;
    for (std::size_t j = 0; j < months.size() && j < L.month_origins.size(); ++j) {
      const auto [x0, y0] = L.month_origins[j];
      Label& mt = month_title(months[j].first.first, months[j].first.second, f);
      // Centres the title over the seven day columns, using the width measured when month_title()
      // laid it out.
      p.text(mt.buffer, x0 + (7 * metrics.cell - mt.shown_width) * 0.5f, y0, P, argb2(pal.text_strong));
      const float wy = y0 + title_metrics.title_line + rows.gap_b;
      for (std::size_t c = 0; c < 7; ++c) {
        p.text(weekdays[c].buffer, x0 + float(c) * metrics.cell + (metrics.cell - weekdays[c].shown_width) * 0.5f, wy, P,
               argb2(pal.text_faint));
      }
      const float gy = wy + title_metrics.weekday_line + rows.gap_a;
      for (std::size_t k = 0; k < 42; ++k) {
        const ui_core::DayCell& cell = months[j].second[k];
        // Turns the flat index into column and row: k = 16 gives column 2 and row 2, the third
        // cell of the third week.
        const float cx = x0 + float(k % 7) * metrics.cell, cy = gy + float(k / 7) * row_h;
        const Rect box{cx, cy + metrics.cell_pad, metrics.cell, metrics.cell};
        // Days of the neighbouring months leave an empty place: no band, no marker and no number.
        if (!cell.in_month) continue;
        // Marks 2 and up lie on the range band. An end is rounded by the band flags or by the mark
        // itself: 3 rounds the left side, 4 the right, 5 both. With no flags set, mark 4 gives
        // radii {0, half, half, 0}, so the band runs in from the left and closes here.
        if (cell.mark >= 2) {
          const float lr = cell.band_starts || cell.mark == 3 || cell.mark == 5 ? metrics.cell * 0.5f : 0.0f;
          const float rr = cell.band_ends || cell.mark == 4 || cell.mark == 5 ? metrics.cell * 0.5f : 0.0f;
          p.fill_rounded_rect(box, {lr, rr, rr, lr}, Rgba::from_linear(pal.accent_low));
        }
        // Drawn after the band so that the solid accent circle covers it; the half-cell radius
        // makes the square box round.
        if (cell.mark >= 3) p.fill_rounded_rect_uniform(box, metrics.cell * 0.5f, Rgba::from_linear(pal.accent));
        // The fill is fully transparent, so mark 1 shows as an outline only.
        if (cell.mark == 1) p.bordered_rounded_rect(box, 1, {14, 14, 14, 14}, Rgba::from_linear(pal.accent), {0, 0, 0, 0});
        // Assumes a day from 1 to 31; a day of 0 would wrap to a huge index.
        Label& d = days[std::size_t(cell.date.day - 1)];
        p.text(d.buffer, box.x + (box.width - d.shown_width) * 0.5f, box.y + (box.height - 16) * 0.5f, box,
               argb2(cell.mark >= 3 ? pal.on_accent : pal.text));
      }
    }
    // Footer: the Relative switch, Reset, Cancel and Apply.
    const float fy = L.footer_y + 1 + (metrics.footer_height - 28) * 0.5f;
    // The footer controls share a 28-high line starting at fy. The offset 6 centres this 16-high
    // switch in it, as (28 - 16) / 2, and the 18-high text below uses 5 for the same reason.
    const Rect sw{P.x + metrics.pad, fy + 6, 30, 16};
    p.fill_rounded_rect_uniform(sw, 8, Rgba::from_linear(is_relative ? pal.accent : pal.control_quiet));
    // The 12-wide knob keeps a margin of 2 on either side: off starts at 2, on starts at 16 and
    // ends at 28 of the 30.
    p.fill_rounded_rect_uniform({is_relative ? sw.x + 16 : sw.x + 2, sw.y + 2, 12, 12}, 6, {255, 255, 255, 1});
    p.text(relative.buffer, sw.right() + 8, fy + 5, P, argb2(pal.text));
    float bx = P.right() - metrics.pad;
    // Goes from the right edge inwards, so Apply ends up rightmost, then Cancel, then Reset.
    // Reordering this list reorders the buttons.
    for (auto [label, kind] : {std::pair{&apply, ui_paint::ButtonKind::Primary}, std::pair{&cancel, ui_paint::ButtonKind::Default},
                               std::pair{&reset, ui_paint::ButtonKind::Quiet}}) {
      // Adds 28 to the measured text. With bx at 500 and a label 32 wide, the button is 60 wide
      // and starts at 440, and the next one ends at 432 after the gap of 8.
      const float w = label->shown_width + 28;
      bx -= w;
      ui_paint::Caption::paint_with(p, {bx, fy, w, 28}, kind, ui_paint::kButtonNormal, 1, 1, &label->buffer, 18, pal);
      bx -= 8;
    }
  }
};

struct PanesGallery {
  // A plain pointer to the caller's font system, which must outlive the gallery because each paint
  // uses it.
  text_engine::FontSystem* fonts;
  Palette palette = Palette::from_theme(ui_paint::Theme::dark());
  ui_core::ComponentRegistry registry;
  std::shared_ptr<const tabpane::TabBoxTemplate> kit;
  std::shared_ptr<const tabpane::TabBoxTemplate> listing_kit;
  tabpane::PanelCtx ctx;
  std::unique_ptr<tabpane::TabBox> box_a, box_b;
  ui_core::Menu overflow;
  std::vector<Label> overflow_labels;
  tabpane::TabHeaderState row;
  tabpane::QueryTabStrip query;
  ui_core::TabMetrics look;
  ui_core::RangePicker range;
  ui_core::DatePicker single;
  // Declared before the two calendar painters because their initialisers read it, and members are
  // initialised in order of declaration. A fixed date keeps the picture the same on any day.
  Date today = *Date::from_ymd(2024, 3, 20);
  CalendarPainter range_painter, date_painter;
  ui_core::ItemStrip strip_open, strip_closed;
  std::vector<Label> version_rows;
  ui_core::ViewToggle toggle = ui_core::ViewToggle::make();
  Label editor_text, preview_text;
  int made = 0;

  // Keeps the order of range_presets(), because paint_popups() uses an index into that list to
  // highlight a row made from these names.
  static std::vector<std::string> range_names(const Date& t) {
    std::vector<std::string> out;
    for (const auto& p : ui_core::range_presets(t)) out.push_back(p.label);
    return out;
  }
  static std::vector<std::string> date_names(const Date& t) {
    std::vector<std::string> out;
    for (const auto& p : ui_core::date_presets(t)) out.push_back(p.label);
    return out;
  }

  static ui_core::TabMetrics make_look() {
    ui_core::TabMetrics m = ui_core::TabMetrics::derive(ui_core::TabMetrics{}, ui_paint::Theme::dark());
    m.content_inset = 6;
    return m;
  }

  explicit PanesGallery(text_engine::FontSystem& f)
      : fonts(&f), look(make_look()), range_painter(range_names(today), "Date range", f),
        date_painter(date_names(today), "As of date", f),
        strip_open(ui_core::ItemStrip::make(ui_core::ItemStripConfig::versions(), "Versions")),
        strip_closed(ui_core::ItemStrip::make(ui_core::ItemStripConfig::versions(), "Versions")),
        editor_text(Label::make("# Notes", 13, 18, f)), preview_text(Label::make("Notes", 15, 20, f)) {
    ctx.fonts = &f;
    // The lambda captures this, and both kits receive a copy of it, so the gallery has to stay at
    // its address while the kits can still create tabs.
    auto factory = [this](ui_core::TabEnv*, const ui_core::TabMetrics& m, text_engine::FontSystem& fs) {
      // The id takes the count before the increment and the title takes it after: the first tab
      // has id "n0" and title "Revenue 1".
      const std::string id = "n" + std::to_string(made++);
      return tabpane::TabEntry::make("Revenue " + std::to_string(made), std::make_unique<NoteContent>("Content of " + id, id, fs), m, fs);
    };
    // Captures a copy of look, so later changes to the member do not reach the boxes through this
    // provider.
    const auto provider = [l = look](const tabpane::LookContext&) { return l; };
    kit = tabpane::TabBoxTemplate::make(factory, provider, tabpane::PanelButton::application_list(), false);
    listing_kit = tabpane::TabBoxTemplate::make(factory, provider, tabpane::PanelButton::application_list(), true);
    box_a = tabpane::TabBox::make(3, kit, ctx);
    // The registry is used as constructed, with no kind added here. The new tab follows the three
    // made with the box, hence index 3 in the next line and in the label_layout() call below.
    box_a->push_tab(tabpane::TabEntry::make("Legacy chart", registry.create("chart.v0", "c1", nullptr, look, nullptr, f), look, f), ctx);
    box_a->select_tab(box_a->state.tabs.items[3].id, ctx);  // the placeholder
    box_b = tabpane::TabBox::make(8, listing_kit, ctx);
    box_b->select_tab(box_b->state.tabs.items[1].id, ctx);
    // Ends the appear, unselect and switch transitions after the last tab change, so the picture
    // shows the settled boxes and not a moment inside an animation.
    for (auto* b : {box_a.get(), box_b.get()}) {
      b->state.appear.reset();
      b->state.unselect.reset();
      b->state.switching.state = tabpane::SwitchTransition::kIdle;
    }
    // The same rectangles are passed again in paint_base(); change both together. The layouts that
    // follow must run before the close button's place and the overflow list are read.
    box_a->set_bounds({10, 10, 760, 280});
    box_b->set_bounds({790, 10, 520, 280});
    box_a->layout(look, f);
    box_b->layout(look, f);
    // Pointer on box A's active tab, over its close button.
    const Rect close = tabpane::header::label_layout(box_a->state, 3, look, f).second;
    box_a->pointer = {close.x + close.width / 2, close.y + close.height / 2};
    // Set by hand because the constructor never ticks the boxes, so no hover animation would bring
    // the close button to full strength.
    box_a->state.over_active = true;
    box_a->state.close_fade = 1;
    // A menu open under box B's tab-list button, its entries the tabs that
    // do not fit in the header.
    std::vector<ui_core::MenuItem> items;
    // Filled by the layout of box B above. The ids are looked up again, and one without a tab is
    // skipped.
    for (std::uint64_t id : box_b->state.overflow) {
      if (const auto i = box_b->state.tabs.index_of(id))
        items.push_back({std::to_string(id), box_b->state.tabs.items[*i].value.caption.text, {}, true});
    }
    const auto menu_at = tabpane::header::menu_rect(box_b->state, look).value_or(Rect{1000, 10, 22, 22});
    overflow = ui_core::Menu::single(menu_at.x, menu_at.y + menu_at.height + 4, std::move(items));
    overflow.hovered = 0;
    // Reads from the menu and not from items, which was moved into it. The labels must stay in the
    // order of the entries, since Menu::paint gets the two side by side.
    for (const auto& it : overflow.items) {
      overflow_labels.push_back(Label::make(it.label, 13, 18, f));
      overflow_labels.back().layout(f);
    }
    // A row-style header and the query tab strip.
    for (const char* t : {"Sessions", "Errors", "Latency"}) {
      tabpane::header::add_tab(row, tabpane::TabEntry::make(t, std::make_unique<ui_core::QuietContent>(), look, f), look, f);
    }
    row.appear.reset();
    // Writes the selected id directly instead of going through a selection call, so no switch
    // transition has to be ended for this header.
    row.tabs.selected = row.tabs.items[0].id;
    row.bounds = {790, 300, 520, 36};
    row.header = {790, 300, 520, 36};
    tabpane::header::measure(row, look, f);
    // The strip gets the width that tab_room() leaves for tabs, so the bounds, the header and the
    // measuring come first.
    row.tabs.strip = {790, 300, tabpane::header::tab_room(row, look), 36};
    for (const char* t : {"query_1.sql", "orders by day", "top customers"}) {
      tabpane::header::add_tab(query.state, tabpane::TabEntry::make(t, std::make_unique<ui_core::QuietContent>(), look, f), look, f);
    }
    query.state.appear.reset();
    query.select_index(1, look);
    query.state.switching.state = tabpane::SwitchTransition::kIdle;
    query.state.unselect.reset();
    query.set_bounds_and_layout({10, 300, 760, 36}, look, 1, f);
    // A step of zero seconds with the pointer far outside: the state is brought up to date without
    // time passing or any tab being hovered.
    query.tick(0, -1e9f, -1e9f, look);
    // Pickers: "Last 7 days" in relative form, and a fixed single date.
    range = ui_core::RangePicker::make(today);
    // With today at 20 March 2024 the span starts on 13 March. It is stored relative to today,
    // unlike the fixed date of the other picker.
    range.load(ui_core::DateSpan{ui_core::DateBound::ago(0, 0, 7), ui_core::DateBound::today()}, today);
    range.open_at(today);
    single.load(ui_core::DateBound::fixed(*Date::from_ymd(2024, 3, 8)), today);
    single.open_at(today);
    // Item strips, one open, one collapsed.
    strip_closed.set_collapsed(true);
    for (auto* s : {&strip_open, &strip_closed}) {
      // paint_strips() reads right[0] unchecked, so each strip needs at least this one button.
      s->right.push_back({{1, 0}, {}});
      s->right.back().button.icon = "arrows-clockwise";
    }
    for (int i = 0; i < 5; ++i) {
      // Counts down from 12: the five rows read Version 12 to Version 8.
      version_rows.push_back(Label::make("Version " + std::to_string(12 - i) + " \u2014 saved", 13, 18, f));
      version_rows.back().layout(f);
    }
    toggle.set_rect({1330, 10, 260, 280});
    editor_text.layout(f);
    preview_text.layout(f);
  }

  // Fills the whole canvas first, so it also clears whatever a previous frame left. It is not
  // const in effect: it changes the query tabs' fade and lays out the item strips.
  void paint_base(ui_paint::Paint& p) {
    text_engine::FontSystem& f = *fonts;
    const Palette& pal = palette;
    p.fill_rect({0, 0, 1600, 900}, Rgba::from_linear(pal.canvas));
    ui_core::PaintContext pc{p, f, pal, kit->icons.get()};
    box_a->paint(pc, {10, 10, 760, 280}, ctx);
    box_b->paint(pc, {790, 10, 520, 280}, ctx);
    // Query tabs and a row-style header.
    tabpane::RowStyle st;
    st.line = pal.border;
    st.indicator = pal.accent;
    st.hover = pal.accent_low;
    st.button_normal = {0, 0, 0, 0};
    // Opacity comes first in these colours, while argb2() has it last: this is white at 8 percent.
    st.button_hover = {0.08f, 255, 255, 255};
    st.icon_normal = {0.75f, 216, 220, 226};
    st.icon_hover = {1, 216, 220, 226};
    const auto tc = argb2(pal.text), ts = argb2(pal.text_strong), tf = argb2(pal.text_faint);
    st.caption_normal = {tf.r, tf.g, tf.b};
    st.caption_hovered = {tc.r, tc.g, tc.b};
    st.caption_active = {ts.r, ts.g, ts.b};
    st.gap_after_tabs = look.tab_flare;
    st.header_height = 36;
    query.state.close_fade = 0;
    auto qlay = tabpane::header::label_layouts(query.state, look, f);
    // The pointer position lies far off the window, so no query tab is painted as hovered.
    tabpane::header::paint_row(p, query.state, st, {-1e9, -1e9}, 1, {0, 0, 1600, 900}, qlay, query.underline(look), 1);
    auto rlay = tabpane::header::label_layouts(row, look, f);
    // The second tab, used only to place the pointer 10 units inside it. The header thus shows a
    // hovered tab next to the selected first one, which carries the indicator.
    const Rect r1 = row.tabs.item_rects(1, 2).front();
    const auto ind = row.tabs.item_rects(0, 1).front();
    tabpane::header::paint_row(p, row, st, {r1.x + 10, r1.y + 10}, 1, {0, 0, 1600, 900}, rlay, Rect{ind.x, 0, ind.width, 2}, 1);
    // View toggle in split mode.
    const auto panes = toggle.panes();
    p.bordered_rounded_rect(toggle.bounds, 1, {6, 6, 6, 6}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.panel));
    for (const ui_paint::IconButton* b : {&toggle.edit_button, &toggle.split_button, &toggle.preview_button}) {
      ui_paint::caption::paint_icon_button(p, *b, b->icon, b->rect, 16, Rgba::from_linear(pal.panel), argb2(pal.text), pal, 1);
    }
    // Either pane may be absent depending on the toggle's mode, so each is tested on its own, and
    // the divider is drawn only when both are there.
    if (panes.editor) {
      p.fill_rect(*panes.editor, Rgba::from_linear(pal.field));
      p.text(editor_text.buffer, panes.editor->x + 8, panes.editor->y + 8, *panes.editor, argb2(pal.text));
    }
    if (panes.preview) p.text(preview_text.buffer, panes.preview->x + 8, panes.preview->y + 8, *panes.preview, argb2(pal.text_strong));
    if (panes.editor && panes.preview) p.fill_rect({panes.editor->right(), panes.editor->y, 1, panes.editor->height}, Rgba::from_linear(pal.divider));
    paint_strips(p);
  }

  void paint_strips(ui_paint::Paint& p) {
    text_engine::FontSystem& f = *fonts;
    const Palette& pal = palette;
    const Rect areas[] = {{1090, 360, 240, 520}, {1350, 360, 240, 520}};
    ui_core::ItemStrip* strips[] = {&strip_open, &strip_closed};
    for (int i = 0; i < 2; ++i) {
      ui_core::ItemStrip& s = *strips[i];
      // Must precede the rectangle getters below, which describe the strip as it was last laid
      // out.
      s.layout(areas[i], 1, {});
      s.prepare_title(f);
      p.bordered_rounded_rect(areas[i], 1, {6, 6, 6, 6}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.panel));
      p.fill_rect(s.divider_rect(), Rgba::from_linear(pal.divider));
      const Rect h = s.header_rect();
      p.fill_rect(h, Rgba::from_linear(pal.raised));
      const auto tr = s.title_rect();
      if (s.title_label) p.text(s.title_label->buffer, tr[0], tr[1], h, argb2(pal.text_strong));
      for (const ui_paint::IconButton* b : {&s.caret, &s.right[0].button}) {
        ui_paint::caption::paint_icon_button(p, *b, b->icon, b->rect, 12, Rgba::from_linear(pal.raised), argb2(pal.text), pal, 1);
      }
      const Rect body = s.body_rect();
      // Rows are 24 apart and 18 high, starting 6 below the top. Drawing stops at the first row
      // that would cross the bottom: a body under 24 high shows none, and all five need 120.
      for (std::size_t k = 0; k < version_rows.size(); ++k) {
        const float y = body.y + 6 + float(k) * 24;
        if (y + 18 > body.bottom()) break;
        p.text(version_rows[k].buffer, body.x + 10, y, body, argb2(pal.text));
      }
    }
  }

  void paint_popups(ui_paint::Paint& p) {
    text_engine::FontSystem& f = *fonts;
    const Palette& pal = palette;
    ui_core::Menu::paint(p, pal, overflow, {26, 6, 6, 180}, {0, 0, 1600, 900}, overflow_labels, 16, 8, 1);
    // Built from the same today as the painters' names, so the index from matching_preset() points
    // at the right row.
    const auto rp = ui_core::range_presets(today);
    std::vector<std::pair<std::pair<std::int32_t, std::uint8_t>, ui_core::MonthCells>> months;
    const auto m = range.months();
    // The flag picks the calendar: false goes with the first month and true with the second.
    // Swapping them would put cells under the wrong title.
    months.push_back({m[0], range.cells(false, today)});
    months.push_back({m[1], range.cells(true, today)});
    range_painter.paint(p, pal, {0, 0, 1600, 900}, {20, 340, 200, 20}, months, range.matching_preset(rp, today), range.relative, f);
    const auto dp = ui_core::date_presets(today);
    std::vector<std::pair<std::pair<std::int32_t, std::uint8_t>, ui_core::MonthCells>> one;
    // One entry makes the same painter lay out a single-month pop-up.
    one.push_back({{single.view_year, single.view_month}, single.cells(today)});
    date_painter.paint(p, pal, {0, 0, 1600, 900}, {660, 340, 200, 20}, one, single.matching_preset(dp, today), single.relative, f);
  }

  void paint(ui_paint::Paint& p) {
    paint_base(p);
    paint_popups(p);
  }
};

}  // namespace toolkit_gallery

/*
 * Builds a fixed scene of toolkit widgets and draws it through any ui_paint::Paint. WidgetsHalf
 * puts its widgets into chosen states (hovered, selected, disabled, open) in its constructor, and
 * its paint methods then turn those states into fills, icons and text. WidgetsGallery holds a dark
 * half at x = 0 and a light one at x = 800 and calls them layer by layer: base, prompts, popups.
 * The font system is borrowed and must outlive the gallery, and the gallery must outlive any
 * painter that still refers to its label buffers.
 */
#pragma once
// The toolkit gallery frames shared by the golden-picture tests and the
// benchmarks: every widget of the toolkit in one 1600 × 900 frame, the left
// half in the Dark look and the right half in the Light look.
//
// A gallery keeps its widgets and labels alive between paints (text runs
// point at label buffers), so painting it again shapes nothing.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "text-engine/font_system.hpp"
#include "ui-core/caption.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-core/prompt.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-core/segmented.hpp"
#include "ui-paint/palette.hpp"

namespace toolkit_gallery {

using ui_core::Label;
using ui_core::Rect;
using ui_paint::Palette;
using ui_paint::Rgba;

// Unpacks the low 24 bits as red, green and blue. The top byte of c is ignored and the alpha comes
// from a: 0xFF569CD6 gives 86, 156, 214 with alpha 1.
inline Rgba argb(std::uint32_t c, float a = 1) { return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), a}; }

// One half of the widgets gallery, in one look.
struct WidgetsHalf {
  // Left edge of this half. Positions are offset by it, so both halves share one layout.
  float x0 = 0;
  Palette palette;
  ui_core::FloatingFrame floating;
  ui_core::FloatingFrame drawer;
  Label floating_title, drawer_title, floating_body;
  ui_core::Prompt prompt;
  ui_core::PromptPainter prompt_painter;
  ui_core::Menu menu;
  // One label for each entry of menu.items, in the same order; the menu painter receives them side
  // by side.
  std::vector<Label> menu_labels;
  ui_core::DropdownList dropdown;
  // Looked up by the list's keys, not by row position.
  std::vector<Label> dropdown_labels;
  ui_core::SegmentStrip text_strip, icon_strip;
  // Texts of text_strip only; icon_strip is drawn from icon names.
  std::vector<Label> segment_labels;
  Label tip_label;
  std::array<ui_core::Badge, 3> badges{};
  std::vector<Label> badge_labels;
  ui_core::ComboBox<std::string> combo;
  Label combo_value;
  std::vector<Label> combo_labels;
  // Borrowed, not owned. The paint methods dereference it without a check; the constructor is what
  // sets it.
  text_engine::FontSystem* fonts = nullptr;

  static constexpr ui_core::MenuMetrics kMenu{26, 6, 6, 170};

  // Sets every widget to a fixed state, with fades at their end value and the prompt's animation
  // off, so the picture does not depend on when it is painted.
  WidgetsHalf(float x, const ui_paint::Theme& theme, text_engine::FontSystem& f)
      : x0(x), palette(Palette::from_theme(theme)),
        dropdown(ui_core::DropdownList::make({x + 250, 560, 220, 28}, {150, true}, 12, 24, 0, {}, {x, 0, 800, 900}, f)),
        fonts(&f) {
    floating = ui_core::FloatingFrame::new_sized("Configure view", 360, 190);
    floating.position = std::pair{x + 20, 20.0f};
    floating.fade = 1;
    floating.close_hover = true;
    drawer = ui_core::FloatingFrame::make(ui_core::FrameMode::Drawer, 230, 0, "Inspector");
    drawer.fade = 1;
    floating_title = Label::make(floating.title, 15, 20, f);
    drawer_title = Label::make(drawer.title, 15, 20, f);
    floating_body = Label::make("Frames fade, move and resize.", 13, 18, f);

    prompt = ui_core::Prompt::make();
    prompt.animate = false;
    ui_core::PromptSpec spec;
    spec.title = "Rename dashboard";
    spec.message = "Choose a new name for " + ui_core::isolate("Quarterly revenue") + ".";
    spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Rename")};
    spec.initial_text = "Quarterly revenue (copy)";
    // Index 1 is the "Rename" button in the list above.
    spec.submit_index = 1;
    prompt.open_with(spec, f);
    // Has to follow open_with, since the buttons come from the spec given there.
    prompt.buttons[1].hover = true;

    std::vector<ui_core::MenuItem> a{{"open", "Open", "arrow-square-out", true}, {"rename", "Rename", "pencil-simple", true},
                                     {"share", "Share (no rights)", "users", false}};
    std::vector<ui_core::MenuItem> b;
    // Counts down from "Version 12" to "Version 7".
    for (int i = 0; i < 6; ++i) b.push_back({"v" + std::to_string(i), "Version " + std::to_string(12 - i), {}, true});
    // The two vectors become two groups, which is what gives the menu its separator.
    menu = ui_core::Menu::make(x + 20, 560, {a, b});
    menu.hovered = 1;
    // Reads the menu's own item list after it is made, so labels and items cannot differ in number
    // or order.
    for (const auto& it : menu.items) menu_labels.push_back(Label::make(it.label, 13, 18, f));

    std::vector<std::uint64_t> keys;
    // The keys 0 to 11 double as indexes into dropdown_labels, so there must be twelve labels as
    // well.
    for (std::uint64_t i = 0; i < 12; ++i) keys.push_back(i);
    dropdown.list.set_items(keys);
    dropdown.list.selected = 2;
    dropdown.list.hovered = 4;
    // Puts text into the filter field. The list's items are not changed here, and every label
    // starts with "rev" anyway.
    dropdown.filter_field.insert_text("rev");
    for (int i = 0; i < 12; ++i) dropdown_labels.push_back(Label::make("revenue_" + std::to_string(2014 + i), 13, 18, f));

    text_strip = ui_core::SegmentStrip::with_len(3);
    text_strip.rect = {x + 20, 820, 240, 28};
    // Three widths of 80 fill the 240 of the strip's rectangle; the icon strip does the same with
    // 3 x 34 = 102.
    const float tw[] = {80, 80, 80};
    text_strip.set_widths(tw);
    // The three segments show one state each: hovered, selected and disabled.
    text_strip.selected = 1;
    text_strip.hovered = 0;
    text_strip.enabled[2] = false;
    for (const char* s : {"Table", "Chart", "Pivot"}) segment_labels.push_back(Label::make(s, 13, 18, f));
    icon_strip = ui_core::SegmentStrip::with_len(3);
    icon_strip.rect = {x + 280, 820, 102, 28};
    const float iw[] = {34, 34, 34};
    icon_strip.set_widths(iw);
    icon_strip.selected = 2;
    tip_label = Label::make("Drag to reorder", 12, 16, f);
    // The counts 7, 150 and -3 give text() an ordinary, a large and a negative value to turn into
    // a label.
    badges = {ui_core::Badge{7, 99, 18, 11}, ui_core::Badge{150, 99, 18, 11}, ui_core::Badge{-3, 99, 18, 11}};
    // The label keeps the text of this moment, so changing a badge's count later needs a new label
    // too.
    for (const auto& bd : badges) badge_labels.push_back(Label::make(bd.text(), 11, 14, f));

    // Items and labels are added in pairs, so one index serves both; paint_rows depends on that.
    for (const char* s : {"Sum", "Average", "Minimum", "Maximum", "Count", "Distinct count", "Median", "First", "Last"}) {
      combo.items.push_back(s);
      combo_labels.push_back(Label::make(s, 13, 18, f));
    }
    combo.measure = [](text_engine::FontSystem&) { return 24.0f; };
    combo.text_of = [](const std::string& s) { return s; };
    combo.field = {x + 560, 520, 200, 28};
    combo.style.max_height = 180;
    combo.selected = "Average";
    combo_value = Label::make("Average", 13, 18, f);
    // Opening comes after the items, callbacks, field, style and selection are set, because the
    // popup is made from them.
    combo.open(f, {x, 0, 800, 900});
    // The popup exists only once the box is open. Row 3 is "Maximum" as long as the rows follow
    // the item order.
    combo.popup->hovered_row = 3;
  }

  // Draws the base layer from back to front: the canvas first, then each widget's surface before
  // its text. Needs the labels laid out before their buffers are used.
  void paint(ui_paint::Paint& p) {
    text_engine::FontSystem& f = *fonts;
    const Palette& pal = palette;
    const Rect half{x0, 0, 800, 900};
    // Fills take linear palette colours through from_linear, while text and icons take packed ones
    // through argb. The two kinds of palette entry are not interchangeable.
    p.fill_rect(half, Rgba::from_linear(pal.canvas));
    // Labels lay out once; later calls cost one comparison each.
    for (Label* l : {&floating_title, &drawer_title, &floating_body, &combo_value}) l->layout(f);
    for (auto* list : {&menu_labels, &dropdown_labels, &combo_labels}) {
      for (Label& l : *list) l.layout(f);
    }
    // Floating frame and drawer with their chrome.
    const auto fr = floating.rect(half);
    ui_core::caption::paint_surface(p, floating, fr.frame, pal, 1);
    const auto [primary, secondary] = ui_core::caption::frame_text_colours(floating, pal, 1);
    p.text(floating_title.buffer, fr.frame.x + 12, fr.frame.y + 7, fr.frame, primary);
    ui_core::caption::paint_close(p, floating, fr.close, {}, pal, 1);
    p.text(floating_body.buffer, fr.content.x, fr.content.y + 8, fr.content, secondary);
    const Rect drawer_window{x0 + 500, 20, 280, 420};
    const auto dr = drawer.rect(drawer_window);
    ui_core::caption::paint_surface(p, drawer, dr.frame, pal, 1);
    p.text(drawer_title.buffer, dr.frame.x + 12, dr.frame.y + 7, dr.frame, ui_core::caption::frame_text_colours(drawer, pal, 1).first);
    ui_core::caption::paint_close(p, drawer, dr.close, {}, pal, 1);
    // Segmented controls, tip, badges.
    ui_core::segmented::paint(p, text_strip, segment_labels, pal, 1, f);
    const std::string_view icons[] = {"pencil-simple", "square-split-horizontal", "eye"};
    ui_core::segmented::paint_icons(p, icon_strip, icons, 0.2f, pal);
    // The layout has to come first: the tip's width is the shown text width plus 10 on either
    // side.
    tip_label.layout(f);
    const Rect tip{x0 + 400, 820, tip_label.shown_width + 20, 28};
    ui_core::tip::paint(p, tip, tip_label, tip.x + 10, tip.y + 6, pal, 1);
    float bx = x0 + 560;
    for (std::size_t i = 0; i < badges.size(); ++i) {
      const Rect r = badges[i].rect(bx + badges[i].width(), {bx, 820, 0, 28});
      p.fill_rounded_rect_uniform(r, r.height * 0.5f, Rgba::from_linear(pal.accent));
      badge_labels[i].layout(f);
      // Centres the text by halving the space left over: a badge 18 wide with text 6 wide starts
      // it 6 in from the left.
      p.text(badge_labels[i].buffer, r.x + (r.width - badge_labels[i].shown_width) * 0.5f, r.y + 2, r, argb(pal.on_accent));
      // Badges run left to right with a gap of 12, each starting where the last one's width ends.
      // A badge 18 wide at x0 + 560 puts the next at x0 + 590.
      bx += badges[i].width() + 12;
    }
    // The combo box's closed field.
    const float r = pal.radius;
    p.bordered_rounded_rect(combo.field, 1, {r, r, r, r}, Rgba::from_linear(pal.accent), Rgba::from_linear(pal.field));
    p.text(combo_value.buffer, combo.field.x + 8, combo.field.y + 5, combo.field, argb(pal.text));
    p.icon("caret-down", {combo.field.right() - 22, combo.field.y + 8, 12, 12}, combo.field, argb(pal.text_muted));
  }

  // The modal layer: a name prompt with its field over its bounds.
  void paint_prompt(ui_paint::Paint& p) { prompt_painter.paint(p, prompt, {x0 + 20, 230, 460, 300}, palette, true, *fonts); }

  // The popup layer: a menu with separator, disabled item and scroll caret,
  // a dropdown with its filter, the open combo box.
  void paint_popups(ui_paint::Paint& p) {
    ui_core::Menu::paint(p, palette, menu, kMenu, {x0, 540, 240, 260}, menu_labels, 16, 8, 1);
    paint_dropdown(p);
    paint_combo(p);
  }

  void paint_dropdown(ui_paint::Paint& p) {
    const Palette& pal = palette;
    const float r = pal.radius;
    p.bordered_rounded_rect(dropdown.popup_rect, 1, {r, r, r, r}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.raised));
    ui_core::TextField& field = dropdown.filter_field;
    // Brings the field up to date before its buffer and scroll offset are read below.
    field.layout(*fonts);
    p.fill_rounded_rect_uniform(field.rect, r, Rgba::from_linear(pal.field));
    // The text starts at the inset and moves left by the horizontal scroll; the field's rectangle
    // clips whatever slides out.
    p.text(field.input.editor.buffer(), field.rect.x + field.style.inset - field.hscroll,
           field.rect.y + (field.rect.height - field.style.line_height) * 0.5f, field.rect, argb(pal.text));
    // The dropdown keeps its hovered row in the list itself, so no second one is passed.
    paint_rows(p, dropdown.list, dropdown_labels, std::nullopt);
  }

  // Draws the visible rows and the scroll thumb for both the dropdown and the combo box. Every key
  // in the list must be a valid index into labels; this is not checked. hovered is for callers
  // that keep the hovered row outside the list.
  void paint_rows(ui_paint::Paint& p, const ui_core::ListBox& list, std::vector<Label>& labels,
                  std::optional<std::size_t> hovered) {
    const Palette& pal = palette;
    // Half-open range: end itself is not drawn, and an empty list draws no rows.
    const auto [first, end] = list.visible_range();
    for (std::size_t i = first; i < end; ++i) {
      // A row scrolled partly out of view is cut to the list's rectangle. A 24-high row at y = 590
      // in a list that starts at 600 keeps only 600 to 614.
      const Rect row = ui_paint::intersect(list.row_rect(i), list.rect);
      if (!ui_paint::non_empty(row)) continue;
      if (i == list.selected) p.fill_rounded_rect_uniform(row, 4, Rgba::from_linear(pal.accent_soft));
      // An empty hovered never equals i, so then only the list's own hover counts. A row both
      // selected and hovered gets both fills, the hover on top.
      if (list.hovered == i || hovered == i) p.fill_rounded_rect_uniform(row, 4, Rgba::from_linear(pal.accent_low));
      // Goes through the key because the row position need not match the label's index.
      Label& l = labels[std::size_t(list.keys[i])];
      // The height is taken from the uncut row, so text in a half-hidden row scrolls with it
      // instead of being centred again in the visible part.
      p.text(l.buffer, row.x + 8, list.row_rect(i).y + (list.row_height - l.line_height) * 0.5f, row, argb(pal.text));
    }
    // The thumb appears only when the content is taller than the viewport.
    if (list.scroll.content > list.scroll.viewport) {
      const auto thumb = list.scrollbar.thumb(list.scroll, list.track);
      p.fill_rounded_rect_uniform({thumb.rect.x + 3, thumb.rect.y, 6, thumb.rect.height}, 3, Rgba::from_linear(pal.thumb));
    }
  }

  void paint_combo(ui_paint::Paint& p) {
    const Palette& pal = palette;
    const float r = pal.radius;
    // A closed combo box has no popup, and then nothing is drawn.
    if (!combo.popup) return;
    const auto& d = combo.popup->dropdown;
    p.bordered_rounded_rect(d.popup_rect, 1, {r, r, r, r}, Rgba::from_linear(pal.border), Rgba::from_linear(pal.raised));
    p.fill_rounded_rect_uniform(d.filter_field.rect, r, Rgba::from_linear(pal.field));
    p.icon("magnifying-glass", {d.filter_field.rect.x + 6, d.filter_field.rect.y + 7, 14, 14}, d.filter_field.rect,
           argb(pal.text_muted));
    // The combo box keeps its hovered row in the popup, so it is handed over here.
    paint_rows(p, d.list, combo_labels, combo.popup->hovered_row);
  }
};

// Both halves are built from the same constructor, so they differ only in position and theme.
struct WidgetsGallery {
  WidgetsHalf dark;
  WidgetsHalf light;
  explicit WidgetsGallery(text_engine::FontSystem& f)
      : dark(0, ui_paint::Theme::dark(), f), light(800, ui_paint::Theme::light(), f) {}
  // The layers are separate methods so that a caller can give each its own painter or pass.
  void paint_base(ui_paint::Paint& p) {
    dark.paint(p);
    light.paint(p);
  }
  void paint_prompts(ui_paint::Paint& p) {
    dark.paint_prompt(p);
    light.paint_prompt(p);
  }
  void paint_popups(ui_paint::Paint& p) {
    dark.paint_popups(p);
    light.paint_popups(p);
  }
  // The whole frame into one painter (the benchmark's frame).
  void paint(ui_paint::Paint& p) {
    // The order is the stacking order: prompts cover the base, and popups cover both.
    paint_base(p);
    paint_prompts(p);
    paint_popups(p);
  }
};

}  // namespace toolkit_gallery

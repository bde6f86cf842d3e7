// The explorer's input and its host exchange. Sections:
//   pointer    press, release, cancel, move and hover
//   wheel      zoom, scrolls
//   menu       context menu, applicability, version items
//   keys       typed characters, backspace, escape, cursor
//   records    actions, record requests and answers
//   overlay    the open menu
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "explorer/view.hpp"

namespace explorer {

namespace {

// Routes pointer, wheel and key input to the widget it belongs to, and queues in `actions` what
// the host has to do. An open menu comes first: presses, moves and releases go to it, and the
// wheel does nothing meanwhile. `menu_target` remembers which row a menu was opened for, so that
// the release that picks an item can build the right command. Record requests carry a generation
// number, and `inspect_by_id` and `set_versions` drop answers that do not match the latest one.
// Layout and hit tests share the same split rectangles, so a drag lays out again before anything
// else is tested.
constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();

bool loaded(const ListingState& l) { return l.kind == ListingState::Kind::Loaded; }

// Encodes one code point by its size, with six payload bits in each byte after the first. U+20AC
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC. It does no range
// check itself; `insert_char` filters surrogates and values past U+10FFFF first.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

// Reads back the item ids that `pointer_up` writes as "v:{number}" for the version menu. "v:12"
// and "v:+12" give 12; "v:", "v:+", "v:-1" and "v:1x" give nothing.
std::optional<std::uint64_t> parse_version_item(std::string_view id) {
  if (!id.starts_with("v:")) return std::nullopt;
  std::string_view digits = id.substr(2);
  // `from_chars` takes no leading plus, so one is removed here; a second one fails the digit test
  // below.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // The text is all digits by now, so what can still fail is the range: 18446744073709551616 is
  // one past the largest 64-bit value and gives nothing.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return v;
}

// One step up becomes -40 and half a step down becomes 20, so a positive delta moves a list
// towards its end, as `wheel` adds it to the scroll. Sideways steps are ignored.
std::optional<float> wheel_delta(float steps_x, float steps_y) {
  static_cast<void>(steps_x);
  // NaN compares unequal to 0 and would pass the first test, hence the separate check.
  if (!(steps_y != 0) || std::isnan(steps_y)) return std::nullopt;
  return steps_y * -40.0f;
}

// ---- pointer --------------------------------------------------------------------------

void Explorer::pointer_down(double x, double y, ui_core::FontSystem& fonts) {
  issues_strip.clear_hover();
  // A press starts from no drag at all, so one whose release never arrived cannot go on resizing
  // panes in `hover_at`.
  nav_split.dragging = 0;
  inspector_split.dragging = 0;
  inspector.splitter.dragging = 0;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (menu.open) {
    const auto [closed, index] = menu.on_press(fx, fy, menu_metrics, rect);
    // The pressed item is not acted on here: the choice is made on release, in `pointer_up`.
    static_cast<void>(index);
    if (closed) menu_target = {};
    return;
  }
  // The dividers are tried before the panes, so a press that grabs one does not also reach the
  // pane beside it. The chain stops at the first that accepts, so one press starts one drag.
  if (nav_split.press(fx, fy) || inspector_split.press(fx, fy) ||
      issues_strip.on_press(fx, fy, 0)) {
    dragging = true;
    return;
  }
  if (inside(nav_split.first_rect(), x, y)) {
    if (auto id = navigator.pointer_down(x, y, fonts)) focus(*id);
    return;
  }
  // Reached only by presses outside the navigator, the dividers and an open menu; these take the
  // keyboard focus from the search field.
  navigator.search_focused = false;
  if (inside(toolbar.rect, x, y)) {
    toolbar.press(x, y);
    return;
  }
  const ui_paint::Rect cr = canvas_rect();
  if (inside(cr, x, y)) {
    // The canvas works in coordinates relative to `strip_content`: with its x at 260, a press at
    // 300 arrives as 40. The release and hover calls must subtract the same origin. While nothing
    // is loaded the press is still used up here.
    if (loaded(listing)) canvas.press(x - strip_content.x, y - strip_content.y);
    return;
  }
  if (inside(issues.rect, x, y)) {
    issues.press(x, y);
    return;
  }
  if (inside(inspector_split.second_rect(), x, y)) {
    inspector.press(x, y, metrics);
    // The inspector has its own splitter; setting `dragging` makes `hover_at` report a change on
    // each move while it is held.
    if (inspector.splitter.dragging) dragging = true;
  }
}

void Explorer::pointer_up(double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // `swallow_release` covers a menu that is already closed: its release still goes to the menu and
  // must not click what lies underneath.
  if (menu.open || menu.swallow_release) {
    const auto chosen = menu.on_release(fx, fy, menu_metrics, rect);
    if (!chosen) return;
    // The target is taken out before it is used, so one opened menu yields at most one command.
    const MenuTargetRow target = std::exchange(menu_target, MenuTargetRow{});
    switch (target.kind) {
      case MenuTargetRow::Kind::None:
        return;
      case MenuTargetRow::Kind::NodeRow:
        actions.push_back(NodeCommand{target.text, *chosen});
        return;
      case MenuTargetRow::Kind::FolderRow:
        actions.push_back(FolderCommand{target.text, *chosen});
        return;
      case MenuTargetRow::Kind::VersionList: {
        const auto v = parse_version_item(*chosen);
        if (!v || !selection) return;
        // The version is stored before the request, because `inspect_by_id` reads it to choose the
        // mode when the answer comes. The queue then hands the host `VersionChosen` ahead of the
        // `RecordRequest`.
        shown_version = *v;
        actions.push_back(VersionChosen{*selection, *v});
        request_record(*selection, *v);
        return;
      }
    }
    return;
  }
  dragging = false;
  nav_split.dragging = 0;
  inspector_split.dragging = 0;
  static_cast<void>(issues_strip.on_release(fx, fy));
  if (navigator.pointer_up(x, y) == NavRelease::SpineToggled) {
    spine_only = !spine_only;
    // `spine_only` is the state that counts; the box copies it, and the canvas is laid out again
    // because the setting has changed.
    navigator.spine_box.toggled = spine_only;
    relayout_canvas();
  }
  // Codes 0 and 1 are passed on as layout options, 2 and 3 step through the history, and other
  // values do nothing.
  switch (const std::uint8_t code = toolbar.take_hit(x, y)) {
    case 0:
    case 1:
      canvas.set_layout_option(code);
      break;
    case 2:
      history_back();
      break;
    case 3:
      history_forward();
      break;
    default:
      break;
  }
  if (loaded(listing)) {
    if (const auto click = canvas.release(x - strip_content.x, y - strip_content.y)) {
      if (click->kind == CanvasClick::Kind::Single) {
        // `selection` is optional, and an empty one differs from any id, so the first click
        // selects. A click on the asset already selected changes nothing and keeps the version
        // being shown.
        if (click->id != selection) {
          selection = click->id;
          // The version number belonged to the asset selected before.
          shown_version.reset();
          navigator.reveal(click->id);
          refresh_selection();
        }
      } else {
        focus(click->id);
      }
    }
  }
  if (auto id = issues.take_row_hit(x, y)) focus(*id);
  const InspectorClick click = inspector.release(x, y, metrics);
  switch (click.kind) {
    case InspectorClick::Kind::Go:
      focus(click.id);
      break;
    case InspectorClick::Kind::VersionMenu: {
      if (held_versions.empty() && inspector.versions.empty()) break;
      std::vector<ui_core::MenuItem> items;
      // The id must keep the form that `parse_version_item` reads; the label is only for display.
      for (const auto& v : inspector.versions) items.push_back({fmt::format("v:{}", v.version), v.label, {}, true});
      if (items.empty()) break;
      open_menu(click.x, click.y, std::move(items), {MenuTargetRow::Kind::VersionList, {}});
      break;
    }
    case InspectorClick::Kind::Edit:
      if (selection) actions.push_back(NodeCommand{*selection, "edit"});
      break;
    case InspectorClick::Kind::View:
      if (selection) actions.push_back(NodeCommand{*selection, "view"});
      break;
    case InspectorClick::Kind::None:
      break;
  }
}

// Ends a gesture without clicking anything: drags stop, and the widgets get a release whose result
// is thrown away. An open menu stays open and loses only its pressed item.
void Explorer::pointer_cancel() {
  menu.pressed.reset();
  menu.swallow_release = false;
  dragging = false;
  nav_split.dragging = 0;
  inspector_split.dragging = 0;
  inspector.splitter.dragging = 0;
  canvas.clear_pointer();
  issues_strip.end_drag();
  issues_strip.clear_hover();
  navigator.cancel_tree_press();
  // Ordered comparisons with NaN are false, so a bounds test such as x >= left fails for this
  // position.
  static_cast<void>(navigator.pointer_up(kNowhere, kNowhere));
  static_cast<void>(toolbar.take_hit(kNowhere, kNowhere));
  static_cast<void>(issues.take_row_hit(kNowhere, kNowhere));
  static_cast<void>(inspector.release(kNowhere, kNowhere, metrics));
}

bool Explorer::hover_at(double x, double y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (menu.open) return menu.on_hover(fx, fy, menu_metrics, rect);
  if (nav_split.dragging) {
    nav_split.drag_to(fx, fy);
    // The divider has moved, so the rectangles are computed again before the hover tests below use
    // them.
    layout(rect);
  }
  if (inspector_split.dragging) {
    inspector_split.drag_to(fx, fy);
    layout(rect);
  }
  if (issues_strip.drag != ui_core::ItemStrip::kIdle) {
    issues_strip.on_drag(fx, fy);
    layout(rect);
  }
  bool changed = navigator.pointer_move(x, y).first;
  // `|=` evaluates its right side even when `changed` is already true, so each widget still learns
  // the new position; `||` would skip the later ones.
  changed |= toolbar.hover(x, y);
  if (loaded(listing) && inside(canvas_rect(), x, y)) {
    changed |= canvas.pointer_move(x - strip_content.x, y - strip_content.y);
  } else if (canvas.hovered()) {
    // The pointer has left the canvas, or its graph is gone. A far-off point makes it let go of
    // the hovered item, and it is sent only while there is one.
    changed |= canvas.pointer_move(-1e9, -1e9);
  }
  changed |= issues_strip.on_hover(fx, fy);
  changed |= inspector.hover(x, y, metrics);
  changed |= issues.hover(x, y);
  return changed || dragging;
}

bool Explorer::pointer_move(double x, double y, ui_core::FontSystem& fonts) {
  // A text selection in the search field keeps following the pointer wherever it goes, so this
  // comes before the hover tests.
  if (!menu.open && navigator.search_selecting) {
    navigator.search.drag_to(static_cast<float>(x), static_cast<float>(y), fonts);
    return true;
  }
  return hover_at(x, y);
}

// ---- wheel ----------------------------------------------------------------------------

void Explorer::wheel(double x, double y, float delta) {
  if (menu.open) return;
  if (loaded(listing) && inside(canvas_rect(), x, y)) {
    canvas.zoom_at(static_cast<float>(x - strip_content.x), static_cast<float>(y - strip_content.y), delta);
    return;
  }
  if (inside(nav_split.first_rect(), x, y)) {
    navigator.scroll(delta);
    return;
  }
  if (inside(inspector_split.second_rect(), x, y)) {
    inspector.wheel(x, y, delta, metrics);
    return;
  }
  const ui_paint::Rect list = issues_strip.section_rect();
  if (!issues_strip.collapsed() && inside(list, x, y)) {
    const float content = issues.content_height(metrics);
    // The section includes its header strip, which hides no rows. With a section of 200, a strip
    // of 30 and content of 500, 170 are visible and the scroll stops at 330. Content shorter than
    // the view gives a limit of 0.
    const float visible = std::max(list.height - std::min(metrics.strip_height(), list.height), 0.0f);
    issues.scroll = std::min(std::max(issues.scroll + delta, 0.0f), std::max(content - visible, 0.0f));
  }
}

// ---- menu -----------------------------------------------------------------------------

void Explorer::open_menu(float x, float y, std::vector<ui_core::MenuItem> items, MenuTargetRow target) {
  // Labels left from the previous menu would not match the new items.
  menu_labels.clear();
  menu = ui_core::Menu::single(x, y, std::move(items));
  menu_target = std::move(target);
}

void Explorer::context_click(double x, double y) {
  if (menu.open) {
    // A second context click closes the old menu and then goes on, so the same click can open a
    // new one.
    menu.open = false;
    menu.pressed.reset();
    menu.hovered.reset();
    menu_target = {};
  }
  if (!inside(nav_split.first_rect(), x, y)) return;
  const auto target = navigator.context_target(x, y);
  if (!target) return;
  const bool folder = target->kind != NavTarget::Kind::Node;
  std::string text;
  std::optional<explorer_core::KindId> kind;
  const explorer_core::AssetNode* node = folder ? nullptr : node_of(target->text);
  if (folder) {
    text = target->text;
  } else if (node) {
    // For an asset the actions are judged by its folder and kind, while the menu target keeps its
    // id (`target->text`). An id that is not in the listing leaves the text empty and the kind
    // unset.
    text = node->folder;
    kind = node->kind;
  }
  std::vector<ui_core::MenuItem> items;
  const explorer_core::MenuTarget row{folder, kind, text};
  for (const auto& action : config.menu) {
    const explorer_core::ActionState state = explorer_core::action_state(action, row);
    if (state == explorer_core::ActionState::Hidden) continue;
    bool enabled = state == explorer_core::ActionState::Enabled;
    // Edit opens the editor: never on an asset whose change could only be
    // refused (the inspector says it is read-only).
    if (action.id == "edit" && !(node && editable(*node))) enabled = false;
    items.push_back({action.id, action.label, action.icon.value_or(std::string_view{}), enabled});
  }
  if (items.empty()) return;
  open_menu(static_cast<float>(x), static_cast<float>(y), std::move(items),
            {folder ? MenuTargetRow::Kind::FolderRow : MenuTargetRow::Kind::NodeRow, target->text});
}

// ---- keys -----------------------------------------------------------------------------

void Explorer::insert_char(char32_t c) {
  // Drops control characters: 0 to 31, delete (127) and 128 to 159. Line feed (10) therefore never
  // reaches the search text.
  if (c < 32 || (c >= 127 && c <= 159)) return;
  // Surrogates and code points past U+10FFFF are not characters: they would
  // make invalid UTF-8 for the shaper.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return;
  navigator.insert_text(utf8_of(c));
}

void Explorer::backspace() { navigator.backspace(); }

bool Explorer::escape() {
  // One call undoes one thing: with a menu open the search text stays, and the next call clears
  // it.
  if (menu.open) {
    menu.open = false;
    menu.pressed.reset();
    menu.hovered.reset();
    menu_target = {};
    return true;
  }
  return navigator.clear_search();
}

std::uint8_t Explorer::cursor_at(double x, double y) const {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (menu.open) return 2;
  // Running drags are asked before the hit tests, so the cursor keeps its shape when the pointer
  // runs ahead of the divider. The result is a splitter axis, or 2 when no divider is concerned.
  if (nav_split.dragging) return nav_split.axis;
  if (inspector_split.dragging) return inspector_split.axis;
  if (inspector.splitter.dragging) return inspector.splitter.axis;
  if (issues_strip.drag == ui_core::ItemStrip::kDragging) return 1;
  if (nav_split.hit(fx, fy) || inspector_split.hit(fx, fy)) return 0;
  if (issues_strip.divider_hit(fx, fy)) return 1;
  if (inspector.splitter.hit(fx, fy)) return inspector.splitter.axis;
  return 2;
}

// ---- records --------------------------------------------------------------------------

std::optional<ExplorerAction> Explorer::take_action() {
  if (actions.empty()) return std::nullopt;
  ExplorerAction a = std::move(actions.front());
  actions.pop_front();
  return a;
}

// Each request gets a new generation, even for the same id: after requests 4 and 5, an answer
// marked 4 is dropped.
void Explorer::request_record(std::string id, std::optional<std::uint64_t> version) {
  ++generation;
  // Copied here because `id` is moved into the action below.
  pending_record = id;
  pending_generation = generation;
  actions.push_back(RecordRequest{version, std::move(id), generation});
}

void Explorer::refresh_record() {
  if (!selection) return;
  shown_version.reset();
  request_record(*selection, std::nullopt);
}

void Explorer::inspect_by_id(std::string_view id, std::uint64_t gen, InspectorSubject subject) {
  // The pending request is not cleared by an answer, so the record and its version list can arrive
  // in either order and both match.
  if (!pending_record || *pending_record != id || gen != pending_generation) return;
  const explorer_core::AssetNode* selected = selection ? node_of(*selection) : nullptr;
  ActionMode mode = selected && editable(*selected) ? ActionMode::Edit : ActionMode::None;
  // The first entry of the list counts as the current version. With versions 7, 6, 5, showing 7
  // keeps the mode chosen above, while 6 turns it to View. Without a list, a chosen version is
  // always View.
  if (shown_version && (inspector.versions.empty() || *shown_version != inspector.versions.front().version)) {
    mode = ActionMode::View;
  }
  inspector.show(std::move(subject), mode);
  // A list that came before the record is given to the inspector again after `show`. A list held
  // for another asset is dropped, so its versions are not offered here.
  if (versions_for && *versions_for == id) {
    inspector.set_versions(held_versions, shown_version.has_value(), shown_version.value_or(0));
  } else {
    versions_for.reset();
    held_versions.clear();
    inspector.set_versions({}, false, 0);
  }
}

void Explorer::set_versions(std::string_view id, std::uint64_t gen, std::vector<VersionEntry> list) {
  if (!(selection && pending_record && *selection == id && *pending_record == id && gen == pending_generation)) return;
  versions_for = std::string(id);
  // A copy stays here for `inspect_by_id`, since the list itself is moved into the inspector next.
  held_versions = list;
  inspector.set_versions(std::move(list), shown_version.has_value(), shown_version.value_or(0));
}

// ---- overlay --------------------------------------------------------------------------

void Explorer::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const {
  // Drawn before the menu, so that an open menu covers it.
  paint_missing_line(painter, palette);
  if (!menu.open) return;
  ui_core::Menu::paint(painter, palette, menu, menu_metrics, rect, menu_labels, 16, 6, 1);
}

}  // namespace explorer

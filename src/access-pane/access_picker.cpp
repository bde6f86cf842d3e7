// The general access picker: opening, the team rows from the model, the
// layout, the pointer and Escape, and painting.
//
// Sections: lifecycle · refresh and layout · input · paint
#include "access-pane/access_picker.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "access-pane/share_dialog.hpp"
#include "ui-core/caption.hpp"
#include "wire-pane/common.hpp"

namespace access_pane {

namespace wc = wire_pane::common;
using ui_paint::Rect;
using ui_paint::Rgba;

namespace {

// The share dialog's fixed medium sizes.
constexpr float kMargin = share_size::kContentMargin, kGap = share_size::kSmallGap, kRow = share_size::kRowHeight,
                kHeadingLine = share_size::kPrimaryLine, kPickerWidth = share_size::kWidth;

// Pointer positions arrive as doubles while rectangles hold floats, so both are narrowed before
// the test.
bool picker_hit(const Rect& r, double x, double y) { return r.contains(static_cast<float>(x), static_cast<float>(y)); }

// The rows of a box share its height, inset by 1.
void place_rows(std::vector<OptionRow>& rows, Rect box) {
  // The inset leaves room for the 1-wide border that paint draws. A box of 3 * kRow + 2 gives
  // three rows of exactly kRow; the max keeps tiny boxes from getting negative sizes.
  const Rect inner{box.x + 1, box.y + 1, std::max(0.f, box.width - 2), std::max(0.f, box.height - 2)};
  // The check for no rows avoids a division by zero.
  const float each = rows.empty() ? 0 : inner.height / static_cast<float>(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i].rect = {inner.x, inner.y + each * static_cast<float>(i), inner.width, each};
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------------------

GeneralAccessPicker::GeneralAccessPicker(text_engine::FontSystem& fonts)
    : frame(ui_core::FloatingFrame::new_sized(std::string(kPickerTitle), kPickerWidth, 300)) {
  frame.resize = ui_core::ResizeMode::None;
  frame.content_inset = share_size::kFrameMargin;
  frame.title_height = share_size::kTitleBar;
  title_ = wc::label(kPickerTitle, 15, 20, fonts, 600);
  // The rows must exist from here on, because open and refresh index options_ directly.
  build_options(fonts);
}

// The order is a contract: 0, 1 and 2 are the indexes that pointer_up switches on and answer
// reports, and refresh treats row 1 as the team row. Reordering the choices means changing those
// places too.
void GeneralAccessPicker::build_options(text_engine::FontSystem& fonts) {
  const std::array<FixedChoice, 3> fixed = {
      FixedChoice{"Just me", "Only you and Administrators, until you share it", "lock"},
      FixedChoice{"A team\xE2\x80\xA6", std::string(kPickTeam), "users"},
      FixedChoice{"Everyone in the organisation", "Anyone signed in can find it", "buildings"}};
  options_.clear();
  fixed_choices(fixed, RowFonts{}, fonts, options_);
}

void GeneralAccessPicker::relabel(text_engine::FontSystem& fonts) {
  // Without a name there is no heading and paint skips it; layout still reserves its line.
  if (name_.empty()) {
    heading_.reset();
    return;
  }
  // A long name ends in "…" at the options' edge, where the paint cuts it.
  heading_ = wc::label(fmt::format("Who can see {}?", name_), 13, 18, fonts, 500,
                       kPickerWidth - 2 * share_size::kFrameMargin - 2 * kMargin);
  title_ = wc::label(kPickerTitle, 15, 20, fonts, 600);
}

// Starts from a clean state, whatever the last use left: the team list is folded, an answer not
// yet taken is dropped, and "Just me" is marked. The mark is only a display; nothing is answered
// until the user acts.
void GeneralAccessPicker::open(std::string name, text_engine::FontSystem& fonts) {
  open_ = true;
  name_ = std::move(name);
  frame.title = std::string(kPickerTitle);
  relabel(fonts);
  team_list_ = false;
  pressed_.reset();
  choice_.reset();
  for (OptionRow& r : options_) r.hovered = r.pressed = r.selected = false;
  options_[0].selected = true;
  frame.fade_duration = 0.15f;
  frame.open();
  dirty_ = true;
}

void GeneralAccessPicker::apply_look(text_engine::FontSystem& fonts) {
  build_options(fonts);
  // Forces the next refresh to rebuild the team rows although the teams' revision is the same.
  // That refresh also sets again whether the team option is enabled and what it says, which
  // build_options has just reset.
  memo_valid_ = false;
  relabel(fonts);
  dirty_ = true;
}

// Ends input at once through open_, while paint goes on until the frame's fade has hidden it.
// choice_ is left alone, so closing without answer reports nothing.
void GeneralAccessPicker::close() {
  open_ = false;
  pressed_.reset();
  frame.fade_duration = 0.1f;
  frame.close();
  dirty_ = true;
}

// index is the option's position, and team matters only for index 1. The choice stays stored after
// closing until take_choice collects it.
void GeneralAccessPicker::answer(std::int32_t index, TeamId team) {
  choice_ = GeneralAccessChoice{index, team};
  close();
}

// Hands out each answer once; a second call gives nullopt.
std::optional<GeneralAccessChoice> GeneralAccessPicker::take_choice() { return std::exchange(choice_, std::nullopt); }

bool GeneralAccessPicker::animate(float dt) {
  // While the frame is still moving, dirty_ stays set, so one more repaint follows after the last
  // step of the fade.
  if (frame.tick(dt)) return true;
  return std::exchange(dirty_, false);
}

// ---- refresh and layout ------------------------------------------------------------------------

void GeneralAccessPicker::refresh(const AccessAdapter& model, text_engine::FontSystem& fonts) {
  // Skips the work while the teams' revision is unchanged. memo_valid_ is needed besides the
  // number, since the first revision could equal memo_'s starting value.
  if (memo_valid_ && memo_ == model.teams_revision) return;
  memo_valid_ = true;
  memo_ = model.teams_revision;
  teams_.clear();
  // The administrators' team is not offered, so a service with only that team counts as having
  // none.
  for (const Team& t : model.teams)
    if (!t.admins) teams_.push_back(t);
  team_rows_.clear();
  access_pane::team_rows(teams_, RowFonts{}, fonts, team_rows_);
  OptionRow& team = options_[1];
  // row_at passes over disabled rows, so without teams this option can be neither hovered nor
  // pressed.
  team.enabled = !teams_.empty();
  team.description = wc::label(teams_.empty() ? kNoTeamsYet : kPickTeam, 11, 14, fonts);
  // The last team can vanish while its list is showing. The picker then folds the list and marks
  // "Just me" again, but stays open and answers nothing.
  if (teams_.empty() && team_list_) {
    team_list_ = false;
    team.selected = false;
    options_[0].selected = true;
  }
  dirty_ = true;
}

void GeneralAccessPicker::layout(Rect window) {
  if (!(window == window_)) dirty_ = true;
  window_ = window;
  // Extra height for the team list: one kRow per team, 2 for the border and the gap above it. With
  // four teams that is 4 * kRow + 2 + kGap, and the box below gets u - kGap.
  const float u = team_list_ ? kRow * static_cast<float>(std::max<std::size_t>(1, teams_.size())) + 2 + kGap : 0;
  // The height is capped at the window's less 48, but the cap does not go below 200: a 600 high
  // window allows 552, a 220 high one 200 rather than 172.
  const float height = std::min(share_size::kTitleBar + kMargin + kHeadingLine + kGap + (3 * kRow + 2) + u + kMargin + share_size::kFrameMargin,
                                std::max(200.f, window.height - 48));
  // Has to be set before frame.rect, so that the rectangles follow the new height.
  frame.default_size = {kPickerWidth, height};
  const ui_core::FrameRects fr = frame.rect(window);
  frame_rect_ = fr.frame;
  content_ = fr.content;
  options_box_ = {content_.x + kMargin, content_.y + kMargin + kHeadingLine + kGap,
                  std::max(0.f, content_.width - 2 * kMargin), 3 * kRow + 2};
  place_rows(options_, options_box_);
  if (team_list_) {
    team_box_ = {options_box_.x, options_box_.bottom() + kGap, options_box_.width, u - kGap};
    place_rows(team_rows_, team_box_);
  } else {
    team_box_ = {};
    // Clears the places from an earlier showing, so folded rows keep no area on screen.
    for (OptionRow& r : team_rows_) r.rect = {};
  }
}

// ---- input -------------------------------------------------------------------------------------

std::optional<std::pair<GeneralAccessPicker::List, std::size_t>> GeneralAccessPicker::row_at(double x,
                                                                                              double y) const {
  // Searches the three options first, then the team rows if they are showing. Hover, press and
  // release share this lookup, so they agree on which row is meant.
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i].enabled && picker_hit(options_[i].rect, x, y)) return std::pair{List::Options, i};
  if (team_list_)
    for (std::size_t i = 0; i < team_rows_.size(); ++i)
      if (team_rows_[i].enabled && picker_hit(team_rows_[i].rect, x, y)) return std::pair{List::Teams, i};
  return std::nullopt;
}

// While open, each press is consumed, also one that hits nothing. A press outside answers "Just
// me", as Escape and the close button do; a press on a row only marks it, and the release decides.
bool GeneralAccessPicker::pointer_down(double x, double y) {
  if (!open_) return false;
  dirty_ = true;
  for (OptionRow& r : options_) r.pressed = false;
  for (OptionRow& r : team_rows_) r.pressed = false;
  pressed_.reset();
  const std::uint8_t hit = frame.on_press(frame_rect_, static_cast<float>(x), static_cast<float>(y));
  if (hit == ui_core::kPressOutside) {
    answer(0);
    return true;
  }
  // Other results, such as a press on the frame's own controls, start no row press.
  if (hit != ui_core::kPressInside) return true;
  if (auto row = row_at(x, y)) {
    pressed_ = row;
    (row->first == List::Options ? options_ : team_rows_)[row->second].pressed = true;
  }
  return true;
}

bool GeneralAccessPicker::pointer_up(double x, double y) {
  // Still consumes releases during the fade-out. The release after an outside press comes when
  // open_ is already false, and would otherwise pass to whatever lies beneath.
  if (!open_ && frame.hidden()) return false;
  dirty_ = true;
  if (frame.drag == ui_core::FrameDrag::Close) {
    // Closing needs the press and the release both on the button. The flags are read before
    // end_drag ends the drag they belong to.
    const bool hit = frame.close_armed && frame.close_hot && picker_hit(frame.rect(window_).close, x, y);
    frame.end_drag();
    if (hit && open_) answer(0);
    return true;
  }
  frame.end_drag();
  const auto pressed = std::exchange(pressed_, std::nullopt);
  if (!pressed) return true;
  (pressed->first == List::Options ? options_ : team_rows_)[pressed->second].pressed = false;
  // Sliding off the pressed row before letting go cancels the press; the same list and the same
  // index are needed.
  if (!open_ || row_at(x, y) != pressed) return true;
  if (pressed->first == List::Teams) {
    answer(1, static_cast<TeamId>(team_rows_[pressed->second].value.value_or(0)));
    return true;
  }
  switch (pressed->second) {
    case 0: answer(0); break;
    case 2: answer(2); break;
    // The one option that does not answer: it unfolds the team list and keeps the picker open, and
    // the next layout makes room for it. The answer then comes from a team row.
    case 1:
      team_list_ = true;
      for (std::size_t i = 0; i < options_.size(); ++i) options_[i].selected = i == 1;
      break;
    default: break;
  }
  return true;
}

// Returns whether anything visible changed, so idle movement causes no repaint. Each row's flag is
// written on each move, which also clears the row the pointer has just left.
bool GeneralAccessPicker::pointer_move(double x, double y) {
  if (!open_) return false;
  bool changed = false;
  const bool close = picker_hit(frame.rect(window_).close, x, y);
  changed |= close != frame.close_hover;
  frame.close_hover = close;
  // Follows the pointer only during a press that began on the close button, so sliding off it
  // disarms the close and sliding back arms it again.
  if (frame.drag == ui_core::FrameDrag::Close) frame.close_hot = close;
  if (frame.drag == ui_core::FrameDrag::Move) changed |= frame.drag_to(window_.x, window_.y, static_cast<float>(x),
                                                                        static_cast<float>(y));
  const auto hovered = row_at(x, y);
  for (std::size_t i = 0; i < options_.size(); ++i) {
    const bool h = hovered && hovered->first == List::Options && hovered->second == i;
    changed |= h != options_[i].hovered;
    options_[i].hovered = h;
  }
  for (std::size_t i = 0; i < team_rows_.size(); ++i) {
    const bool h = hovered && hovered->first == List::Teams && hovered->second == i;
    changed |= h != team_rows_[i].hovered;
    team_rows_[i].hovered = h;
  }
  if (changed) dirty_ = true;
  return changed;
}

bool GeneralAccessPicker::pointer_leave() {
  if (!open_) return false;
  frame.close_hover = frame.close_hot = frame.close_armed = false;
  // Forgets the press, so a release after the pointer comes back chooses nothing. The selected
  // marks and the unfolded list stay.
  pressed_.reset();
  for (OptionRow& r : options_) r.hovered = r.pressed = false;
  for (OptionRow& r : team_rows_) r.hovered = r.pressed = false;
  dirty_ = true;
  return true;
}

bool GeneralAccessPicker::escape() {
  if (!open_) return false;
  answer(0);
  return true;
}

std::uint8_t GeneralAccessPicker::cursor_at(double x, double y) const {
  if (!open_) return ui_core::kCursorNone;
  return frame.resize_cursor(frame_rect_, static_cast<float>(x), static_cast<float>(y));
}

// ---- paint -------------------------------------------------------------------------------------

void GeneralAccessPicker::paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) {
  if (frame.hidden()) return;
  const float t = std::clamp(frame.fade, 0.f, 1.f);
  // Smoothstep easing: slow at both ends, 0 at 0 and 1 at 1. A fade of 0.25 gives 2.5 * 0.0625,
  // about 0.16, and 0.5 gives 0.5.
  const float e = (3 - 2 * t) * t * t;
  // Dims the whole window behind the picker, up to 45 percent black at full fade.
  painter.fill_rect(window_, Rgba{0, 0, 0, std::max(0.f, 0.45f * e)});
  ui_core::caption::paint_surface(painter, frame, frame_rect_, palette, e);
  const ui_core::FrameRects fr = frame.rect(window_);
  ui_core::caption::paint_close(painter, frame, fr.close, {}, palette, e);
  const auto [strong, faint] = ui_core::caption::frame_text_colours(frame, palette, e);
  const Rect bar{frame_rect_.x, frame_rect_.y, frame_rect_.width, share_size::kTitleBar};
  // Leaves 10 on each side: the clip starts 10 after the bar's left edge and ends 10 before the
  // close button, so a long title cannot run under it.
  const Rect title_clip{bar.x + 10, bar.y, std::max(0.f, fr.close.x - bar.x - 20), bar.height};
  painter.text(title_.buffer, bar.x + 10, bar.y + (bar.height - title_.line_height) / 2, title_clip, strong);
  const ui_paint::Linear base = palette.raised;
  const ui_paint::Linear line = wc::divider_colour(palette, base);
  painter.fill_rect({bar.x, bar.bottom() - 1, bar.width, 1}, wc::colour(line, e));
  if (heading_)
    painter.text(heading_->buffer, options_box_.x, content_.y + kMargin, content_, wc::argb(palette.text_strong, e));
  const auto paint_box = [&](std::vector<OptionRow>& rows, Rect box) {
    // A palette radius of 0 or less falls back to 6, and half the box's height is the upper limit.
    const float radius = std::min(palette.radius > 0 ? palette.radius : 6, 0.5f * box.height);
    painter.bordered_rounded_rect(box, 1, {radius, radius, radius, radius}, wc::colour(palette.border, e),
                                  wc::colour(palette.panel, e));
    // Rows lie inside the 1-wide border, so their corners take a radius smaller by 1 to run
    // parallel to it.
    const float rr = std::max(0.f, radius - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Only the first row rounds its top and only the last its bottom, so a single team row is
      // rounded at all four corners.
      const float top = i == 0 ? rr : 0, bottom = i + 1 == rows.size() ? rr : 0;
      paint_option_row(painter, rows[i], {top, top, bottom, bottom}, i > 0, palette, e);
    }
  };
  paint_box(options_, options_box_);
  if (team_list_ && !team_rows_.empty()) paint_box(team_rows_, team_box_);
}

}  // namespace access_pane

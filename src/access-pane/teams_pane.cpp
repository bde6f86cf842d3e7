// The Teams pane's model and actions: construction, selection, the two
// prompts with their name check and overlay, and what a release commits.
//
// Sections: helpers · construction · selection · prompts · releases and
// leave · restyle · overlay
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "access-pane/option_rows.hpp"
#include "access-pane/teams_pane.hpp"
#include "ui-core/label_list.hpp"
#include "ui-paint/button.hpp"
#include "text-engine/unicode.hpp"
#include "ui-paint/theme.hpp"
#include "wire-pane/common.hpp"

namespace access_pane {

namespace {

// The em dash is spelled as its UTF-8 bytes. A hex escape runs on for as long as hex digits
// follow, so the space after \x94 is needed: a "c" directly behind it would be read as part of the
// escape.
constexpr std::string_view kNewTeamBody =
    "Members gain access to whatever the team is added to \xE2\x80\x94 channels, dashboards, skills.";
constexpr std::string_view kTakenHint = "A team with that name exists already";

bool printable(char32_t c) { return wire_pane::common::printable(c); }

// The height follows the body line, so a line of 18 gives a field of 28. The constructor and
// restyle_widgets both take their style from here, which keeps the two search fields alike.
ui_core::FieldStyle field_style(const AccessMetrics& m) {
  ui_core::FieldStyle s;
  s.font_size = m.text.body_size;
  s.line_height = m.text.body_line;
  s.height = m.text.body_line + 10;
  s.inset = 6;
  return s;
}

// Copies the names out of teams_ as it stands at the call. Both name checks, the one while typing
// and the one on submit, call it afresh, so a team that arrived in between counts as taken.
std::vector<std::string> team_names(std::span<const Team> teams) {
  std::vector<std::string> names;
  names.reserve(teams.size());
  for (const Team& t : teams) names.push_back(t.name);
  return names;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

ui_core::Label TeamsPane::fixed(std::string_view text, float size, float line, FontSystem& fonts,
                                std::uint16_t weight) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  // The weight goes in before the layout, because a heavier face changes the widths the layout
  // measures.
  if (weight != 400) l.set_weight(weight, fonts);
  l.layout(fonts);
  return l;
}

// The widgets are made first and sized last: restyle_widgets writes into the fields and grids
// created here, so it has to run after them.
TeamsPane::TeamsPane(FontSystem& fonts) : list_grid(table::Table::make()), member_grid(table::Table::make()) {
  for (table::Table* g : {&list_grid, &member_grid}) {
    g->header_row_height = 0;
    g->header_rule = false;
  }
  // Segment 0 is the teams list and 1 the people list, as pointer_up reads them; this start
  // matches people_ being false.
  segments.set_selected(true, 0);
  const ui_core::FieldStyle style = field_style(metrics_);
  list_search = ui_core::TextField::make("Find a team", "", printable, style, fonts);
  member_search = ui_core::SearchField<Principal>::with_text("Add people to this team", "", printable, style, fonts);
  member_search.actions_enabled = true;
  member_search.max_rows = 6;
  splitter.axis = 0;
  splitter.hit_thickness = 9;
  splitter.min_first = 160;
  splitter.min_second = 240;
  new_team.icon = "plus";
  remove_chip.icon = "x";
  delete_team.icon = "trash";
  admin_button.icon = "lock";
  manager_button.icon = "manager";
  retry_button.icon = "arrow-clockwise";
  needs_paint = true;
  caret_shown_ = true;
  restyle_widgets(fonts);
  restyle_labels(fonts);
}

// ---- selection ------------------------------------------------------------------------------

void TeamsPane::select(TeamId team) {
  // The id is not checked against teams_. One that is not listed yet still becomes the selection,
  // and selected_team answers null until a team with that id appears. The selected member goes
  // because it is stored with the id of the team whose page it was picked on.
  selection_ = Principal::of_team(team);
  selected_member_.reset();
  force_list();
  invalidate_page();
  bump();
}

// Null when nothing or a person is selected, or when the team is not in teams_. The pointer leads
// into teams_, so it must not be kept across a change of that vector.
const Team* TeamsPane::selected_team() const {
  if (!selection_ || !selection_->is_team()) return nullptr;
  for (const Team& t : teams_)
    if (t.id == selection_->team) return &t;
  return nullptr;
}

// ---- prompts --------------------------------------------------------------------------------

void TeamsPane::drop_prompt_texts() {
  // These are the labels paint_overlay makes on demand. It rebuilds the button captions only when
  // prompt_lines_ is empty, so the lines and captions have to be cleared together or old captions
  // would stay on a new prompt.
  prompt_lines_.clear();
  prompt_button_labels_.clear();
  prompt_title_.reset();
}

void TeamsPane::open_new_team(FontSystem& fonts, std::string_view name) {
  ui_core::PromptSpec spec;
  spec.title = "New team";
  spec.message = std::string(kNewTeamBody);
  spec.initial_text = std::string(name);
  spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::primary("Create team")};
  // Button 1 is the confirming one in both prompts: refresh_name_hint enables it by index and
  // on_prompt_result compares the result with 1, so the order of the buttons must not change on
  // its own.
  spec.submit_index = 1;
  spec.cancel_index = 0;
  open_prompt(PromptPurpose::NewTeam, 0, std::move(spec), fonts);
  // Runs after open_prompt, which sets the purpose this call tests and clears any earlier hint. It
  // also settles whether "Create team" starts enabled for the name passed in.
  refresh_name_hint(fonts);
}

void TeamsPane::confirm_delete_team(TeamId team, std::string_view name, FontSystem& fonts) {
  std::size_t n = 0;
  bool known = true;
  for (const Team& t : teams_)
    if (t.id == team) {
      n = t.members.size();
      known = t.members_known;
    }
  // Members not read yet give no count: "Everything its members reach...".
  const std::string count = known ? member_count_text(n) : std::string("members");
  ui_core::PromptSpec spec;
  // The name serves the title only; the deletion itself goes by the id that open_prompt stores in
  // prompt_team_.
  spec.title = fmt::format("Delete {}?", name);
  spec.message = fmt::format(
      "Everything its {} reach through it \xE2\x80\x94 channels, dashboards, skills \xE2\x80\x94 they lose. This "
      "cannot be undone.",
      count);
  spec.buttons = {ui_core::PromptButton::plain("Cancel"), ui_core::PromptButton::danger("Delete")};
  spec.submit_index = 1;
  spec.cancel_index = 0;
  open_prompt(PromptPurpose::DeleteTeam, team, std::move(spec), fonts);
}

void TeamsPane::open_prompt(PromptPurpose purpose, TeamId team, ui_core::PromptSpec spec, FontSystem& fonts) {
  // The text width is the prompt's preferred width less the inset on both sides, but at least 40:
  // a width of 400 with insets of 12 leaves 376.
  const float width = std::max(prompt.preferred_width - 2 * prompt.inset, 40.f);
  const std::vector<std::string> lines =
      wrap_lines(spec.message, metrics_.text.body_size, metrics_.text.body_line, width, fonts);
  // The wrapped lines are joined with newlines and stored back as the message, so that the prompt
  // receives the same line breaks at which paint_overlay later splits it into labels.
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += '\n';
    joined += lines[i];
  }
  spec.message = std::move(joined);
  drop_prompt_texts();
  name_hint_.reset();
  refused_hint_.reset();
  // With the hint gone the field returns to its bare height, otherwise a prompt opened after a
  // refused name would keep room for a line it does not show.
  field_height_ = base_field_height_;
  prompt.input_height = field_height_;
  purpose_ = purpose;
  prompt_team_ = team;
  prompt.open_with(std::move(spec), fonts);
  // The member search holds a focus flag of its own beside focus_, so both are cleared when the
  // prompt takes over.
  if (focus_ != TeamsFocus::None) {
    focus_ = TeamsFocus::None;
    member_search.set_focus(false);
  }
  needs_paint = true;
}

// Brings the hint, the confirm button and the field's height in line with the text in the field.
// It does nothing for a deletion, which has no name to check.
void TeamsPane::refresh_name_hint(FontSystem& fonts) {
  if (purpose_ != PromptPurpose::NewTeam) return;
  const std::string text = prompt.input ? prompt.input->text() : std::string();
  const auto checked = access_core::validate_team_name(text, team_names(teams_));
  name_hint_.reset();
  // A blank name fails the check too but gets no hint: the user has not typed anything to object
  // to, and the disabled button says enough.
  if (!checked && !text_engine::trim(text).empty()) {
    std::string_view why;
    switch (checked.error()) {
      case access_core::TeamNameRefusal::Empty: why = access_core::kEnterTeamName; break;
      case access_core::TeamNameRefusal::Slash: why = access_core::kNoSlashInTeamName; break;
      case access_core::TeamNameRefusal::Taken: why = kTakenHint; break;
    }
    name_hint_ = fixed(why, metrics_.text.small_size, metrics_.text.small_line, fonts);
  } else if (refused_hint_) {
    // The service's refusal of the name stays under it until it is edited,
    // unless the name is refused here as well (taken since).
    name_hint_ = fixed(*refused_hint_, metrics_.text.small_size, metrics_.text.small_line, fonts);
  }
  if (prompt.buttons.size() > 1) prompt.buttons[1].enabled = checked ? 1 : 0;
  // The hint's line and the gap above it are added to the field, so the prompt grows to hold them:
  // a base of 30, a line of 14 and a gap of 4 make 48.
  field_height_ = base_field_height_ + (name_hint_ ? metrics_.text.small_line + metrics_.small_gap() : 0.f);
  prompt.input_height = field_height_;
  needs_paint = true;
}

void TeamsPane::on_prompt_result(const ui_core::PromptResult& result) {
  // The purpose is taken and reset in one step, so a second result without a new prompt finds None
  // and appends nothing. Any button other than 1 also falls through to the clean-up.
  const PromptPurpose purpose = std::exchange(purpose_, PromptPurpose::None);
  if (purpose == PromptPurpose::DeleteTeam && result.first == 1) {
    outbox.push_back(intent::DeleteTeam{prompt_team_});
  } else if (purpose == PromptPurpose::NewTeam && result.first == 1) {
    const std::string text = result.second.value_or(std::string());
    // Checked again on submit, since teams_ may have changed since the last hint. The intent
    // carries the name the check returns, not the raw text; a name that fails appends no intent.
    if (auto name = access_core::validate_team_name(text, team_names(teams_))) {
      outbox.push_back(intent::CreateTeam{*name});
    }
  }
  name_hint_.reset();
  refused_hint_.reset();
  needs_paint = true;
}

// ---- releases and leave ---------------------------------------------------------------------

std::optional<Rect> TeamsPane::chip_square(std::string_view key) {
  // The chip's target is a square as high as the row, ending pad_x short of its right edge. A row
  // from 0 to 300 that is 40 high, with a pad of 12, puts it at 248 to 288. No row for the key
  // means no square.
  const std::optional<Rect> row = member_grid.row_rect(key);
  if (!row) return std::nullopt;
  return Rect{row->right() - metrics_.pad_x() - row->height, row->y, row->height, row->height};
}

void TeamsPane::clear_member_search_text(FontSystem& fonts) {
  member_search.clear(fonts);
  member_search.suggestions.reset();
  member_search.query.reset();
}

// An open prompt takes the whole release and nothing beneath it reacts. Otherwise drags end first,
// then the switch, the search, the chip and the buttons each get their turn.
bool TeamsPane::pointer_up(double xd, double yd, FontSystem& fonts) {
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  bump();
  if (prompt.open) {
    prompt.on_release(body_, x, y);
    // The result is collected within the same release, so the intent is in the outbox when this
    // returns.
    take_prompt_result();
    return true;
  }
  splitter.dragging = 0;
  list_grid.pointer_up();
  member_grid.pointer_up();
  // The switch: a release on the other segment switches lists.
  {
    const auto [released, index] = segments.release(x, y);
    // A release on the segment already showing changes nothing.
    if (released && (index == 1) != people_) show_people(index == 1);
  }
  if (member_search_shown_) {
    if (auto picked = member_search.release(x, y); picked && picked->item) add_from_search(*picked->item, fonts);
  }
  const auto inside = [&](const Rect& r) {
    // The edges count as inside, so a rectangle of no size would still contain its own corner. The
    // width test keeps a button that has no place yet from answering a click there.
    return r.width > 0 && x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom();
  };
  // Remove chip.
  if (std::exchange(chip_pressed_, false)) {
    // The square is worked out anew from the grid, as the row may have moved since the chip was
    // pressed. The key must still name a person on the page, and the release must land on that
    // square.
    const std::optional<std::string> key = chip_target_;
    if (chip_hovered_ && key) {
      const std::optional<Rect> square = chip_square(*key);
      const Team* team = selected_team();
      if (square && inside(*square) && team) {
        for (const TeamPageRow& row : page_rows_) {
          if (row.team || row.key != *key) continue;
          outbox.push_back(intent::RemoveMember{Principal::of_person(row.person), team->id});
          break;
        }
      }
    }
  }
  const auto fire = [&](TeamsButton& b) {
    // The press is cleared wherever the release lands. That is why fire stands first in the
    // conditions below: behind a failed test it would not run, and the button would stay pressed.
    const bool armed = std::exchange(b.pressed, false);
    return armed && b.enabled && b.shown && inside(b.rect);
  };
  if (fire(new_team)) open_new_team(fonts);
  // Retry: what could not be read is asked for at once, the access model's
  // lists through a Refresh, the people directory through the window.
  if (fire(retry_button)) {
    outbox.push_back(intent::Refresh{});
    // Once set, the request stays until take_directory_retry collects it; a further Retry cannot
    // withdraw it.
    directory_retry_ = directory_retry_ || directory_missing_;
  }
  if (fire(delete_team) && selection_ && selection_->is_team()) {
    const Team* team = selected_team();
    confirm_delete_team(selection_->team, team ? std::string_view(team->name) : std::string_view(), fonts);
  }
  if (fire(manager_button) && selection_ && selection_->is_team() && selected_member_) {
    const Team* team = selected_team();
    const Principal member = Principal::of_person(selected_member_->second);
    // The selected member must belong to the team now shown and still be in it. The button is a
    // toggle: the current role decides which of the two intents goes out.
    if (team && selected_member_->first == team->id && team->has_member(member)) {
      if (team->is_manager(member))
        outbox.push_back(intent::RemoveManager{member, team->id});
      else
        outbox.push_back(intent::MakeManager{member, team->id});
    }
  }
  if (fire(admin_button) && selection_ && selection_->is_person()) {
    // Administrator rights are membership of the administrators' team, so the toggle is an
    // ordinary add or remove there. Without such a team in teams_ nothing is sent.
    if (const Team* admins = access_core::admins_team(teams_)) {
      if (admins->has_member(*selection_))
        outbox.push_back(intent::RemoveMember{*selection_, admins->id});
      else
        outbox.push_back(intent::AddMember{*selection_, admins->id});
    }
  }
  return true;
}

void TeamsPane::take_prompt_result() {
  if (auto result = prompt.take_result()) on_prompt_result(*result);
}

bool TeamsPane::pointer_leave() {
  // Each state is read into changed before it is reset; the other way round the test would find it
  // already cleared and no repaint would follow.
  bool changed = false;
  changed |= segments.hovered.has_value() || segments.pressed.has_value();
  segments.hovered.reset();
  segments.pressed.reset();
  for (table::Table* g : {&list_grid, &member_grid}) {
    // A point far outside stands for "nowhere", so the grid drops its hover through its usual move
    // handling. Disarming the last click keeps a click made before leaving from pairing with one
    // made after.
    changed |= g->pointer_move(-10000, -10000);
    g->header_press.armed = false;
    g->last_click.armed = false;
  }
  changed |= splitter.dragging != 0;
  splitter.dragging = 0;
  splitter_hot_ = false;
  if (member_search_shown_) {
    changed |= member_search.hover(-10000, -10000);
    // The pick is ignored here, unlike in pointer_up, so leaving the pane adds nobody.
    member_search.release(-10000, -10000);
  }
  changed |= chip_hovered_ || chip_pressed_ || chip_target_.has_value();
  chip_hovered_ = chip_pressed_ = false;
  chip_target_.reset();
  for (TeamsButton* b : {&new_team, &delete_team, &admin_button, &manager_button, &retry_button}) {
    changed |= b->hovered || b->pressed;
    b->hovered = b->pressed = false;
  }
  // The prompt itself stays open with its text; only the drag, the press and the button highlights
  // end.
  if (prompt.open) {
    changed |= prompt.frame.drag != ui_core::FrameDrag::None || prompt.pressed.has_value();
    prompt.frame.end_drag();
    prompt.pressed.reset();
    for (ui_paint::IconButton& b : prompt.buttons) {
      changed |= b.hover || b.pressed;
      b.hover = b.pressed = false;
    }
  }
  needs_paint |= changed;
  return changed;
}

std::uint8_t TeamsPane::cursor_at(double x, double y) const {
  if (prompt.open) return kTeamsCursorDefault;
  if (splitter.hit(static_cast<float>(x), static_cast<float>(y))) return kTeamsCursorColumn;
  return kTeamsCursorDefault;
}

std::optional<std::pair<std::string, Rect>> TeamsPane::chip_at(double xd, double yd) const {
  const float x = static_cast<float>(xd), y = static_cast<float>(yd);
  const Rect& v = member_grid.rect;
  // Chips count only within the grid's visible area, so one scrolled partly out of view cannot be
  // hit beyond the edge.
  if (!(x >= v.x && x <= v.right() && y >= v.y && y <= v.bottom())) return std::nullopt;
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    const Rect& r = chips_[i].second;
    // Each entry of chips_ holds an index into page_rows_, so the two must come from the same
    // build of the page; an index from older rows would name the wrong row or none.
    if (x >= r.x && x <= r.right() && y >= r.y && y <= r.bottom()) return std::pair{page_rows_[chips_[i].first].key, r};
  }
  return std::nullopt;
}

void TeamsPane::cancel_member_search(FontSystem& fonts) {
  member_search.set_focus(false);
  if (!member_search.field.input.text().empty()) clear_member_search_text(fonts);
  member_search.suggestions.reset();
  if (focus_ == TeamsFocus::MemberSearch) focus_ = TeamsFocus::None;
}

// ---- restyle --------------------------------------------------------------------------------

void TeamsPane::apply_look(FontSystem& fonts) {
  // The same style is applied again so the fields take up the new look. The grids' cached labels
  // and the initials are dropped for the same reason, and both views are marked for a rebuild.
  list_search.apply_style(list_search.style, fonts);
  member_search.field.apply_style(member_search.field.style, fonts);
  for (table::Table* g : {&list_grid, &member_grid}) g->label_cache.clear();
  initials_.reset();
  restyle_labels(fonts);
  force_list();
  invalidate_page();
  needs_paint = true;
}

void TeamsPane::restyle_widgets(FontSystem& fonts) {
  const AccessMetrics& m = metrics_;
  for (table::Table* g : {&list_grid, &member_grid}) {
    g->row_height = m.row_height;
    g->text_metrics = {m.text.body_size, m.text.body_line};
    g->selection_inset = 0;
  }
  const ui_core::FieldStyle style = field_style(m);
  list_search.apply_style(style, fonts);
  member_search.field.apply_style(style, fonts);
  member_search.gap = m.small_gap();
  member_search.list_padding = m.small_gap();
  member_search.more_height = m.text.small_line + m.gap();
  member_search.empty_height = m.text.small_line + m.gap();
  member_search.action_width = 64;
  member_search.action_inset = 6;
  // Suggestion rows are 40 tall at the middle size and scale with the rows.
  member_search.source = [] { return 40.f; };
  // The source height of 40 times this scale equals the row height: rows of 48 give 1.2.
  member_search.scale = m.row_height / 40.f;
  prompt.font_size = m.text.body_size;
  prompt.line_height = m.text.body_line;
  prompt.title_font_size = m.text.body_size + 2;
  prompt.title_line_height = m.text.body_line + 2;
  prompt.button_height = m.control_height;
  prompt.gap = m.gap();
  prompt.inset = m.pad_x();
  base_field_height_ = m.text.body_line + 12;
  // A restyle can come while a hint is showing, so its room is counted again at the new sizes.
  field_height_ = base_field_height_ + (name_hint_ ? m.text.small_line + m.small_gap() : 0.f);
  prompt.input_height = field_height_;
  drop_prompt_texts();
}

void TeamsPane::set_caret_shown(bool shown) {
  // Repeated calls with the same value cost no repaint.
  if (shown == caret_shown_) return;
  caret_shown_ = shown;
  needs_paint = true;
}

// ---- overlay --------------------------------------------------------------------------------

void TeamsPane::paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts) {
  // A target of 1 covers the first frame of opening, when the fade is still 0; a fade above 0
  // keeps the overlay painted while it closes.
  if (!prompt.spec || !(prompt.frame.fade_target == 1 || prompt.frame.fade > 0)) return;
  using ui_paint::Rgba;
  namespace wc = wire_pane::common;
  const float a = std::clamp(prompt.frame.fade, 0.f, 1.f);
  // Smoothstep eases the fade at both ends: 0.25 becomes 0.156, 0.5 stays 0.5 and 1 stays 1.
  const float e = a * a * (3 - 2 * a);
  const auto faded = [e](Rgba c) {
    c.a *= e;
    return c;
  };
  painter.fill_rect(body_, Rgba{0, 0, 0, 0.45f * e});
  const ui_core::PromptLayout L = prompt.layout(body_);
  const float r = palette.radius > 0 ? palette.radius : 8;
  painter.bordered_rounded_rect(L.frame, 1, {r, r, r, r}, wc::colour(palette.border, e), wc::colour(palette.raised, e));
  if (!prompt_title_ && !prompt.spec->title.empty())
    prompt_title_ = fixed(prompt.spec->title, prompt.title_font_size, prompt.title_line_height, fonts, 600);
  // A long team name in the title ends in "…" at the frame's edge.
  if (prompt_title_) {
    prompt_title_->max_width = std::max(L.title.width, 0.f);
    prompt_title_->layout(fonts);
  }
  if (prompt_lines_.empty()) {
    std::string_view rest = prompt.spec->message;
    // An empty message still yields one empty label, so prompt_lines_ is not empty afterwards and
    // the labels are not rebuilt on each paint.
    while (true) {
      const std::size_t nl = rest.find('\n');
      prompt_lines_.push_back(fixed(rest.substr(0, nl), metrics_.text.body_size, metrics_.text.body_line, fonts));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    std::vector<std::string> captions;
    captions.reserve(prompt.spec->buttons.size());
    for (const ui_core::PromptButton& b : prompt.spec->buttons) captions.push_back(b.label);
    prompt_button_labels_ =
        ui_core::labels_for_texts(captions, {metrics_.text.body_size, metrics_.text.body_line}, fonts);
  }
  if (prompt_title_)
    painter.text(prompt_title_->buffer, L.title.x, L.title.y, L.frame, faded(wc::argb(palette.text_strong)));
  float ly = L.message.y;
  for (const ui_core::Label& line : prompt_lines_) {
    painter.text(line.buffer, L.message.x, ly, L.frame, faded(wc::argb(palette.text)));
    ly += metrics_.text.body_line;
  }
  const bool confirm_disabled = prompt.buttons.size() > 1 && prompt.buttons[1].enabled == 0;
  if (L.has_field && prompt.input) {
    Rect box = L.field;
    // The prompt's input height includes the hint, so the box is cut back to the base height and
    // the hint is drawn in the space below it.
    box.height = base_field_height_;
    const wc::FieldLook look = wc::FieldLook::of(palette);
    // The danger colour needs both a hint and a disabled button. A blank name has no hint, and a
    // name only the service refused leaves the button enabled, so both keep the usual border.
    const Rgba border_c = confirm_disabled && name_hint_ ? faded(wc::argb(palette.danger)) : wc::colour(look.border, e);
    painter.bordered_rounded_rect(box, 1, {look.radius, look.radius, look.radius, look.radius}, border_c,
                                  wc::colour(look.fill[1], e));
    const std::array<double, 4> fill{look.fill[1][0], look.fill[1][1], look.fill[1][2], look.fill[1][3]};
    const std::uint32_t text_argb = wc::contrast(palette.text, fill) >= 4.5f ? palette.text : palette.text_strong;
    const float tx = box.x + 6, ty = box.y + (box.height - metrics_.text.body_line) / 2;
    if (prompt.input->text().empty()) {
      painter.text(team_name_.buffer, box.x + 6, box.y + 6, box, faded(wc::argb(palette.text_faint)));
    } else {
      // One line, scrolled sideways with the caret, clipped to the text's area.
      const Rect text_area{tx, box.y, std::max(box.width - 12, 0.f), box.height};
      // Laid out before the selection, the sideways scroll and the caret are read below, as these
      // depend on the text's current layout.
      prompt.input->layout_in_rect({tx, ty, text_area.width, metrics_.text.body_line}, fonts);
      for (const Rect& sel : prompt.input->selection_rects)
        painter.fill_rect({tx + sel.x, ty + sel.y, sel.width, sel.height}, wc::colour(palette.selection, e));
      painter.text(prompt.input->editor.buffer(), tx - prompt.input->hscroll, ty, text_area, faded(wc::argb(text_argb)));
    }
    // The caret shows for the first 0.53 of its phase, and not while the prompt fades out. Its
    // position is rounded so the bar, 1 wide, starts on a whole coordinate.
    if (prompt.open && caret_shown_ && prompt.caret_phase < 0.53f) {
      const float cx = std::round(tx + (prompt.input->caret ? prompt.input->caret->first : 0.f));
      painter.fill_rect({cx, ty, 1, metrics_.text.body_line}, faded(wc::argb(text_argb)));
    }
    if (name_hint_)
      painter.text(name_hint_->buffer, box.x, box.bottom() + metrics_.small_gap(), L.frame,
                   faded(wc::argb(palette.danger)));
  }
  for (std::size_t i = 0; i < L.buttons.size() && i < prompt.buttons.size() && i < prompt_button_labels_.size(); ++i) {
    // A copy, so giving it this layout's rectangle leaves the prompt's own button as it was.
    ui_paint::IconButton b = prompt.buttons[i];
    b.rect = L.buttons[i];
    // A disabled button is a plain one with a faded label: an accent plate
    // faded as a whole left its light label on a light ground, unreadable.
    const bool enabled = b.enabled != 0;
    // The cast relies on the prompt's button styles and ButtonKind having the same numbering; a
    // change to one enum has to be made in the other.
    const auto kind = enabled ? static_cast<ui_paint::ButtonKind>(prompt.spec->buttons[i].style)
                              : ui_paint::ButtonKind::Default;
    ui_paint::Caption::paint_with(painter, b.rect, kind, ui_core::Prompt::button_state(b), e, enabled ? 1.f : 0.6f,
                                  &prompt_button_labels_[i].buffer, prompt_button_labels_[i].line_height, palette);
  }
}

}  // namespace access_pane

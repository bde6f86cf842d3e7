// The share dialog's lifecycle: construction, opening on a target and
// closing, the target's texts, submitting a pick, the role menu's choice,
// the team note and the fade.
#include "access-pane/share_dialog.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "wire-pane/common.hpp"

namespace access_pane {

namespace {

constexpr std::array<std::string_view, 24> kKindIcons = {
    "hash",   "squares-four", "lightning", "buildings",  "users",      "shield",         "tag",   "table",
    "sparkle", "lock",        "globe",     "database",   "chart-bar",  "gear",           "robot", "user",
    "target", "git-branch",   "magic-wand", "book-open-text", "code", "wrench",         "cube",  "folder"};

ui_core::SearchMetrics search_metrics() {
  using namespace share_size;
  return {kPrimarySize, kPrimaryLine, kFieldHeight, 6, kSecondarySize, kSecondaryLine, kSecondarySize, kSecondaryLine};
}

}  // namespace

std::string candidate_key_text(const Principal& p) {
  return p.is_team() ? fmt::format("team:{}", p.team) : p.text;
}

// Returns the table's own view, not the argument, so the result stays valid after the caller's
// string is gone.
std::string_view kind_icon_name(std::string_view icon) {
  for (std::string_view name : kKindIcons)
    if (name == icon) return name;
  return "folder";
}

ShareDialog::ShareDialog(FontSystem& fonts)
    : frame(ui_core::FloatingFrame::new_sized("", share_size::kWidth, share_size::kInitialHeight)),
      grid(table::Table::make()) {
  using namespace share_size;
  frame.resize = ui_core::ResizeMode::None;
  frame.content_inset = kFrameMargin;
  frame.title_height = kTitleBar;
  frame.title_font_size = 15;
  frame.title_line_height = 20;
  search = ui_core::SearchField<Principal>::with_text("Add people and teams", "", wire_pane::common::printable, search_metrics(), fonts);
  search.actions_enabled = true;
  search.max_rows = kMaxSuggestions;
  search.gap = 3;
  search.list_padding = 1;
  search.more_height = 32;
  search.empty_height = 26;
  search.action_width = 48;
  search.action_inset = 6;
  search.source = [] { return kRowHeight; };
  grid.header_row_height = 0;
  grid.header_rule = false;
  title_ = ui_core::Label::make("", 15, 20, fonts);
}

// Shapes what depends on the target alone. It reads its argument and leaves target_ as it is, so
// open can call it before moving the target into place and apply_look can pass *target_ itself.
void ShareDialog::load_target(const ShareTarget& target, FontSystem& fonts) {
  using namespace share_size;
  title_ = ui_core::Label::make(fmt::format("Share {}", target.title), 15, 20, fonts);
  title_.set_weight(600, fonts);
  title_.layout(fonts);
  texts_stale_ = true;
  cards_.clear();
  general_access_cards(target.access_options, RowFonts{}, kCardTextWidth, fonts, cards_);
  // Disabled and unselected until the model reports on this resource: the
  // permission to change it is not known before.
  for (OptionRow& card : cards_) {
    card.enabled = false;
    card.selected = false;
  }
}

// Works from target_ and note_shown_, so both must be set before the call. The old lines go first,
// so a hidden or absent note leaves none.
void ShareDialog::load_note(FontSystem& fonts) {
  using namespace share_size;
  note_lines_.clear();
  if (target_ && target_->note && note_shown_)
    note_lines_ = wrap_lines(*target_->note, kSecondarySize, kSecondaryLine, kTextWidth, fonts);
  texts_stale_ = true;
}

bool ShareDialog::note_hidden_for_owner() const {
  if (!target_ || !target_->note_for_others) return false;
  // Until the model reports, whether the user owns the resource is not
  // known: the advice waits rather than showing an owner a wrong word.
  if (!info_) return true;
  if (!me_) return false;
  const Principal me = Principal::of_person(access_core::PersonKey::of(me_->principal));
  // Only an Owner grant held directly counts: a holder with via set is passed over, so ownership
  // that comes that way leaves the note shown.
  return std::any_of(info_->holders.begin(), info_->holders.end(), [&](const AccessHolder& h) {
    return !h.via && h.principal == me && h.role == access_core::kOwner;
  });
}

void ShareDialog::open(ShareTarget target, FontSystem& fonts) {
  outbox.push_back(intent::Watch{target.resource});
  load_target(target, fonts);
  target_ = std::move(target);
  open_ = true;
  sent_change_ = false;
  expanded_.clear();
  ++expansion_;
  note_.reset();
  menu_.open = false;
  menu_.pending.reset();
  // Dropped before note_hidden_for_owner is asked below, or the holders of the previous resource
  // would decide about this one. With info_ empty, a note for others starts hidden and any other
  // note shows at once.
  info_.reset();
  info_memo_valid_ = false;
  loading_ = true;
  note_shown_ = !note_hidden_for_owner();
  load_note(fonts);
  search_enabled_ = false;
  clear_rows();
  install_rows();
  rows_memo_.valid = false;
  notice_.reset();
  notice_memo_valid_ = false;
  grid.scroll_y.offset = 0;
  search.clear(fonts);
  search.set_focus(false);
  search.query.reset();
  last_query_.reset();
  excluded_.clear();
  candidate_cache_.reset();
  candidate_rows_.clear();
  candidates_stale_ = true;
  frame.fade_duration = 0.15f;
  // Centred again by the next layout (see `layout`).
  frame.position.reset();
  frame.open();
  dirty_ = true;
}

// The target and its rows are left in place while the frame fades out. A second call returns
// early, so the outbox gets a single empty Watch per opening.
void ShareDialog::close() {
  if (!open_) return;
  open_ = false;
  outbox.push_back(intent::Watch{std::nullopt});
  menu_.open = false;
  menu_.pending.reset();
  note_.reset();
  search.set_focus(false);
  frame.fade_duration = 0.1f;
  frame.close();
  dirty_ = true;
}

// Both ticks run on every call, and the grid's result is stored before it is merged because
// grid_moving_ is about the grid alone. The dirty flag is used up here: a still dialog marked
// dirty returns true once, then false until something marks it again.
bool ShareDialog::animate(float dt) {
  bool moving = frame.tick(dt);
  grid_moving_ = grid.tick(dt);
  moving |= grid_moving_;
  const bool paint = moving || dirty_;
  dirty_ = false;
  return paint;
}

void ShareDialog::apply_look(FontSystem& fonts) {
  search.field.apply_style(search.field.style, fonts);
  placeholder_ = ui_core::Label{};  // the fixed texts are reshaped by the next layout
  texts_stale_ = candidates_stale_ = true;
  grid_memo_.valid = false;  // the grid's texts are shaped with the new fonts
  candidate_cache_.reset();
  candidate_rows_.clear();
  rows_memo_.valid = false;
  notice_memo_valid_ = false;
  if (target_) {
    load_target(*target_, fonts);
    load_note(fonts);
  }
  dirty_ = true;
}

std::uint8_t ShareDialog::cursor_at(double x, double y) const {
  if (!open_) return ui_core::kCursorNone;
  return frame.resize_cursor(frame_rect_, static_cast<float>(x), static_cast<float>(y));
}

void ShareDialog::submit(const Principal& pick, FontSystem& fonts) {
  if (target_ && !target_->roles.empty()) {
    const RoleByte role = access_core::default_grant_role(target_->roles);
    queue_change(intent::Grant{pick, target_->resource, role});
  }
  search.clear(fonts);
  dirty_ = true;
}

// Grants and revokes go through here, while Watch is pushed to the outbox directly: it changes no
// access and must not set sent_change_, which lets a later refusal count as this dialog's.
void ShareDialog::queue_change(AccessIntent change) {
  outbox.push_back(std::move(change));
  sent_change_ = true;
  if (notice_) {
    notice_.reset();
    texts_stale_ = true;
  }
  dirty_ = true;
}

void ShareDialog::reset_search(FontSystem& fonts) {
  search.set_focus(false);
  if (!search.field.input.text().empty()) search.clear(fonts);
}

// ---- role menu and team note ------------------------------------------------------------------

void ShareDialog::open_role_menu(std::size_t row) {
  if (!target_ || row >= rows_.size()) return;
  const GrantRow& r = rows_[row];
  menu_.items.clear();
  role_menu_entries(*target_, menu_.items);
  // Added last with kNoRole, the value by which apply_role_choice tells a removal from a grant.
  menu_.items.push_back({std::string(kRemoveAccess), access_core::kNoRole});
  menu_.checked.reset();
  for (std::size_t i = 0; i < menu_.items.size(); ++i)
    if (menu_.items[i].role == r.role) {
      menu_.checked = i;
      break;
    }
  menu_.highlight = menu_.checked;
  std::vector<ui_core::MenuItem> items;
  for (std::size_t i = 0; i < menu_.items.size(); ++i) items.push_back({std::to_string(i), menu_.items[i].label, {}, true});
  // Anchored on the chip: its left and width, centred on the row.
  float x = 0, y = 0;
  // Four items at a row height of 28 with a pad_y of 4 make h 120; a chip centred at y 200 then
  // puts the menu's top at 140. The place comes from zones_, so the zones must match the current
  // rows.
  const float h = menu_.metrics.row_height * static_cast<float>(items.size()) + 2 * menu_.metrics.pad_y;
  for (const RowZones& z : zones_)
    if (z.row == row && z.chip) {
      x = z.chip->x;
      y = z.chip->y + z.chip->height * 0.5f - h * 0.5f;
      menu_.metrics.content_width = std::max(0.f, z.chip->width - 2 * menu_.metrics.pad_x);
    }
  menu_.menu = ui_core::Menu::single(x, y, std::move(items));
  menu_.menu.open = true;
  menu_.open = true;
  // The principal is kept rather than the row number, so rows rebuilt while the menu is open
  // cannot turn the choice onto another holder.
  menu_.pending = r.principal;
  texts_stale_ = true;
}

// Takes a position in menu_.items. With Viewer, Editor and Owner on offer, item 1 grants Editor
// and item 3, the removal entry, revokes. An item out of range or a missing pending principal
// queues nothing, yet the menu still closes.
void ShareDialog::apply_role_choice(std::size_t item) {
  if (target_ && menu_.pending && item < menu_.items.size()) {
    const RoleByte role = menu_.items[item].role;
    if (role == access_core::kNoRole)
      queue_change(intent::Revoke{*menu_.pending, target_->resource});
    else
      queue_change(intent::Grant{*menu_.pending, target_->resource, role});
  }
  menu_.open = false;
  menu_.pending.reset();
  dirty_ = true;
}

// Queues no change: access that comes through a team is removed by changing the membership, so the
// user gets an explanation and the team's id is kept with it. A note already showing is replaced.
void ShareDialog::open_team_note(std::size_t row, FontSystem& fonts) {
  if (row >= rows_.size()) return;
  const GrantRow& r = rows_[row];
  std::string team_name;
  for (const Team& t : teams_)
    if (t.id == r.team) team_name = t.name;
  TeamAccessNote note;
  note.lines = wrap_lines(
      fmt::format("{}'s access comes from {}. Change the team's membership to remove it.", r.name, team_name),
      share_size::kSecondarySize, share_size::kSecondaryLine, share_size::kTeamNoteWidth, fonts);
  note.team = r.team;
  note_ = std::move(note);
  texts_stale_ = true;
}

// The counter moves on every toggle because refresh rebuilds the rows when it has changed. Opening
// and closing a team restores the list but still adds 2.
void ShareDialog::toggle_expanded(TeamId team) {
  auto it = std::find(expanded_.begin(), expanded_.end(), team);
  if (it != expanded_.end())
    expanded_.erase(it);
  else
    expanded_.push_back(team);
  ++expansion_;
}

// Remove only opens the team note; a revoke comes from the role menu's last item. A row number
// past the end is ignored, while a row without the needed flag does nothing but still asks for a
// repaint.
void ShareDialog::run_action(RowAction action, std::size_t row, FontSystem& fonts) {
  if (row >= rows_.size()) return;
  switch (action) {
    case RowAction::RoleChip: open_role_menu(row); break;
    case RowAction::Remove:
      if (rows_[row].removable) open_team_note(row, fonts);
      break;
    case RowAction::Expand:
      if (rows_[row].expandable) toggle_expanded(rows_[row].team);
      break;
  }
  dirty_ = true;
}

}  // namespace access_pane

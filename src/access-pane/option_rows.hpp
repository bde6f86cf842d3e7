#pragma once
// The access option rows: the entries of a grant's role menu, the two
// general-access cards, the teams the "Who can see this?" picker offers and
// its fixed choices. Each builder appends one row per input item, in input
// order, to a list the caller owns, with its labels laid out at once; where
// rows are placed and how they are chosen is their dialog's. `paint_option_row`
// draws one row the way the share dialog and the picker show them.
//
// Frame thread only (labels are shaped with the shared font system).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "access-core/model.hpp"
#include "access-core/sharing.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"
#include "ui-paint/rect.hpp"

namespace access_pane {

struct RoleMenuEntry {
  std::string label;
  access_core::RoleByte role = 0;
  friend bool operator==(const RoleMenuEntry&, const RoleMenuEntry&) = default;
};

struct OptionRow {
  ui_core::Label title;        // weight 500, no width limit
  ui_core::Label description;  // second line
  ui_paint::Rect rect{};       // the caller's layout
  std::string icon;
  float icon_size = 16;
  float icon_gap = 6;
  bool hovered = false;
  bool pressed = false;
  bool selected = false;
  bool enabled = true;
  // The general-access flag (0, 1) of a card, the `TeamId` of a team row;
  // none for the picker's fixed choices (their position tells).
  std::optional<std::uint32_t> value;
};

// Title and description fonts of the rows.
struct RowFonts {
  float title_size = 13;
  float title_line = 18;
  float description_size = 11;
  float description_line = 14;
};

// "Viewer", the target's role-1 label or "Editor", "Owner", for each role of
// the target's list in order.
void role_menu_entries(const access_core::ShareTarget& target, std::vector<RoleMenuEntry>& out);
std::string role_name(const access_core::ShareTarget& target, access_core::RoleByte role);
// "Private" ("lock") or "Organisation" ("globe") over the option's text, cut
// to the width given.
void general_access_cards(std::span<const access_core::AccessOption> options, const RowFonts& fonts,
                          float description_width, text_engine::FontSystem& fs, std::vector<OptionRow>& out);
// The team's name over "{n} member{s}", icon "users", value the team id.
void team_rows(std::span<const access_core::Team> teams, const RowFonts& fonts, text_engine::FontSystem& fs,
               std::vector<OptionRow>& out);
struct FixedChoice {
  std::string title;
  std::string description;
  std::string icon;
};
void fixed_choices(std::span<const FixedChoice> choices, const RowFonts& fonts, text_engine::FontSystem& fs,
                   std::vector<OptionRow>& out);
// "1 member", "0 members", "12 members".
std::string member_count_text(std::size_t count);
// A team's `member_count_text`; "loading members…" while its member list is
// on its way for the first time, "members not known yet" once it could not
// be read (an empty list there is no count).
inline constexpr std::string_view kLoadingMembers = "loading members\xE2\x80\xA6";
std::string team_count_text(const access_core::Team& team);

// Paints a row of a list box in its rect, as the share dialog's cards and
// the picker's rows show them, at the dialog's fade `fade` (0 to 1): the
// selection fill, or the hover fill of an enabled row under the pointer,
// with the box's `corners`; a 1-pixel separator along its top when
// `separator`; the icon 12 from the left, the title with the description
// under it 8 further right (both cut short of the check's place), at 0.4
// alpha while disabled; a selected row's "check" 12 from its right edge.
void paint_option_row(ui_paint::Paint& painter, const OptionRow& row, const ui_paint::Radii& corners, bool separator,
                      const ui_paint::Palette& palette, float fade);

}  // namespace access_pane

/*
 * Builds the labels and rows a user picks access from, and draws such a row. Each row builder
 * hands its items to one helper that shapes both labels at once, so painting only places finished
 * buffers and needs no font system. The lists are appended to and never cleared here, so a caller
 * that rebuilds one empties it first. A new row has an empty rect and default flags, which the
 * caller sets before the row is painted.
 */
#include "access-pane/option_rows.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "wire-pane/common.hpp"

namespace access_pane {

// Only role 1 can be renamed by the target. A byte outside the three known roles gives an empty
// string, which the caller has to expect.
std::string role_name(const access_core::ShareTarget& target, access_core::RoleByte role) {
  switch (role) {
    case access_core::kViewer: return "Viewer";
    case access_core::kEditor: return target.role1_label.value_or("Editor");
    case access_core::kOwner: return "Owner";
    default: return {};
  }
}

// Roles that is_grantable_role turns down are left out, so an entry's position can differ from its
// position in target.roles; read the role from the entry.
void role_menu_entries(const access_core::ShareTarget& target, std::vector<RoleMenuEntry>& out) {
  for (access_core::RoleByte r : target.roles)
    if (access_core::is_grantable_role(r)) out.push_back({role_name(target, r), r});
}

std::string member_count_text(std::size_t count) { return fmt::format("{} member{}", count, count == 1 ? "" : "s"); }

// Loading is tested first, so a team still on its way reads as loading whatever members_known
// says. Only a known list is counted, where empty means 0 members.
std::string team_count_text(const access_core::Team& team) {
  if (team.members_loading) return std::string(kLoadingMembers);
  if (!team.members_known) return "members not known yet";
  return member_count_text(team.members.size());
}

namespace {

OptionRow make_row(std::string title, std::string description, std::string icon, std::optional<std::uint32_t> value,
                   const RowFonts& f, std::optional<float> description_width, text_engine::FontSystem& fs) {
  OptionRow row;
  row.title = ui_core::Label::make(std::move(title), f.title_size, f.title_line, fs);
  row.title.set_weight(500, fs);
  row.title.layout(fs);
  row.description = ui_core::Label::make(std::move(description), f.description_size, f.description_line, fs);
  if (description_width) row.description.max_width = *description_width;
  row.description.layout(fs);
  row.icon = std::move(icon);
  row.value = value;
  return row;
}

}  // namespace

void general_access_cards(std::span<const access_core::AccessOption> options, const RowFonts& fonts,
                          float description_width, text_engine::FontSystem& fs, std::vector<OptionRow>& out) {
  for (const access_core::AccessOption& o : options)
    out.push_back(make_row(o.organisation_wide ? "Organisation" : "Private", o.text, o.organisation_wide ? "globe" : "lock",
                           o.organisation_wide ? 1u : 0u, fonts, description_width, fs));
}

void team_rows(std::span<const access_core::Team> teams, const RowFonts& fonts, text_engine::FontSystem& fs,
               std::vector<OptionRow>& out) {
  for (const access_core::Team& t : teams)
    out.push_back(make_row(t.name, team_count_text(t), "users", t.id, fonts, std::nullopt, fs));
}

void fixed_choices(std::span<const FixedChoice> choices, const RowFonts& fonts, text_engine::FontSystem& fs,
                   std::vector<OptionRow>& out) {
  for (const FixedChoice& c : choices)
    out.push_back(make_row(c.title, c.description, c.icon, std::nullopt, fonts, std::nullopt, fs));
}

void paint_option_row(ui_paint::Paint& painter, const OptionRow& row, const ui_paint::Radii& corners, bool separator,
                      const ui_paint::Palette& palette, float fade) {
  namespace wc = wire_pane::common;
  constexpr float kInset = 12, kTextGap = 8, kCheck = 16;
  const ui_paint::Rect& r = row.rect;
  const ui_paint::Linear base = palette.raised;
  // Selection wins over hover, and a selected row keeps its fill even while disabled.
  if (row.selected)
    painter.fill_rounded_rect(r, corners, wc::colour(palette.selection, fade));
  else if (row.enabled && (row.hovered || row.pressed))
    painter.fill_rounded_rect(r, corners, wc::colour(palette.hover, fade));
  if (separator) painter.fill_rect({r.x, r.y, r.width, 1}, wc::colour(wc::divider_colour(palette, base), fade));
  const float dim = row.enabled ? 1.f : 0.4f;
  const ui_paint::Rect icon{r.x + kInset, r.y + (r.height - row.icon_size) / 2, row.icon_size, row.icon_size};
  painter.icon(row.icon, icon, r, wc::argb(palette.text, fade * dim));
  const float tx = icon.right() + kTextGap;
  const float ty = r.y + (r.height - row.title.line_height - row.description.line_height) / 2;
  // The check's place is kept free in unselected rows too, so selecting a row never changes where
  // its text is cut. A row 474 wide at x 0 with a 16 icon has its text from 36 to 438, a width of
  // 402; a very narrow row gives 0 instead of a negative width.
  const ui_paint::Rect clip{tx, r.y, std::max(0.f, r.right() - kInset - kCheck - kTextGap - tx), r.height};
  painter.text(row.title.buffer, tx, ty, clip, wc::argb(palette.text_strong, fade * dim));
  painter.text(row.description.buffer, tx, ty + row.title.line_height, clip,
               wc::argb(wc::legible_faint(palette, base), fade * dim));
  if (row.selected)
    painter.icon("check", {r.right() - kInset - kCheck, r.y + (r.height - kCheck) / 2, kCheck, kCheck}, r,
                 wc::argb(palette.accent_argb, fade));
}

}  // namespace access_pane

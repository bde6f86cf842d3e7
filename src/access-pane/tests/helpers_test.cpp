/*
 * Checks the small builders behind the access panes: text helpers, avatar tiles and option rows.
 * An avatar goes from a principal through avatar_face, which consults the teams and the directory,
 * to a tile, either as paint-list records with the initials as text or drawn directly with a run
 * shaped beforehand. The row and role builders append to the caller's vector, so a test clears it
 * before using it again.
 */
#include <gtest/gtest.h>

#include "access-core/sharing.hpp"
#include "access-pane/common.hpp"
#include "access-pane/option_rows.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-paint/theme.hpp"

namespace access_pane {
namespace {

using identity_core::Directory;

// Gives the avatar table its different faces: ann has a photo, bo a one-word name and blank a
// display name of spaces. zed@x must stay out, because the table expects an unlisted user there.
Directory people() {
  Directory d;
  identity_core::User ann;
  ann.principal = identity_core::Principal::user("ann@x");
  ann.name = "Ann van Dijk";
  ann.display = "Ann van Dijk";
  ann.photo = identity_core::PhotoState::Present;
  identity_core::User bo;
  bo.principal = identity_core::Principal::user("bo@x");
  bo.name = "bo";
  bo.display = "bo";
  identity_core::User blank;
  blank.principal = identity_core::Principal::user("blank@x");
  blank.display = "   ";
  d.apply(identity_core::directory_event::Users{{ann, bo, blank}});
  return d;
}

TEST(Helpers, InitialsAndParagraphWrapping) {
  auto& f = test_fonts();
  // The initials come from the first and the last word, so van is skipped; one word gives one
  // letter, and a text without words gives a question mark.
  EXPECT_EQ(initials_of("ann van dijk"), "AD");
  EXPECT_EQ(initials_of("bo"), "B");
  EXPECT_EQ(initials_of("   "), "?");
  // The literal is in two pieces because a hex escape takes every hex digit that follows it, and
  // the a of the next word is one.
  EXPECT_EQ(initials_of("\xC3\x9F" "a x"), "SSX");  // full upper-casing: ß gives SS
  // Runs of spaces collapse to one, while a word wider than the limit stays whole on its own line,
  // as the next check shows.
  EXPECT_EQ(wrap_lines("two    words", 13, 18, 1000, f), (std::vector<std::string>{"two words"}));
  EXPECT_EQ(wrap_lines("averyveryverylongword", 13, 18, 10, f), (std::vector<std::string>{"averyveryverylongword"}));
  EXPECT_EQ(wrap_lines("one\n\ntwo", 13, 18, 1000, f), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(wrap_lines("", 13, 18, 1000, f), (std::vector<std::string>{""}));  // a blank text keeps its line
  // The limit is exactly the measured width of the first two words, so a line that just fits must
  // not wrap.
  const auto narrow = wrap_lines("alpha beta gamma", 13, 18, ui_core::text::measure_width("alpha beta", 13, 18, f), f);
  EXPECT_EQ(narrow, (std::vector<std::string>{"alpha beta", "gamma"}));
  const ui_core::Label cut = label_with_max_width("a rather long label for a small box", 13, 18, 60, f);
  EXPECT_TRUE(cut.shown.ends_with(ui_core::kEllipsis));
}

TEST(Helpers, AvatarTilesByTable) {
  const Directory dir = people();
  const std::vector<access_core::Team> teams = {{"Admins", {}, {}, 1, true, false, false},
                                                {"desk", {}, {}, 2, false, false, false}};
  const TileStyle style = TileStyle::from_palette(ui_paint::Palette::from_theme(ui_paint::Theme::light()));
  struct Case {
    access_core::Principal who;
    std::vector<std::string> kinds;  // the paint list's record kinds
    std::string detail;              // icon name or initials
  };
  // A team gets an icon: shield for the flagged team 1, users for the others, including id 9,
  // which is in no list. A person gets the photo if there is one, then initials, then the question
  // mark.
  const Case cases[] = {
      {access_core::Principal::of_team(1), {"round", "icon"}, "shield"},
      {access_core::Principal::of_team(2), {"round", "icon"}, "users"},
      {access_core::Principal::of_team(9), {"round", "icon"}, "users"},
      {access_core::Principal::user("ann@x"), {"round", "image"}, ""},
      {access_core::Principal::agent("ann@x"), {"round", "text"}, "A"},  // another key: no photo
      {access_core::Principal::user("bo@x"), {"round", "text"}, "B"},
      {access_core::Principal::user("blank@x"), {"round", "text"}, "?"},
      {access_core::Principal::user("zed@x"), {"round", "text"}, "Z"},  // not listed: from the id text
  };
  const ui_paint::Rect tile{10, 20, 30, 30};
  for (const Case& c : cases) {
    SCOPED_TRACE(access_core::debug_text(c.who));
    const AvatarFace face = avatar_face(c.who, teams, dir);
    ui_paint::PaintList list;
    paint_avatar_tile(list, face, tile, style, 0.5f);
    std::vector<std::string> kinds;
    std::string detail;
    for (const auto& op : list.ops) {
      if (const auto* r = std::get_if<ui_paint::op::FillRoundedRect>(&op)) {
        kinds.push_back("round");
        EXPECT_FLOAT_EQ(r->radii[0], 10);
      } else if (const auto* i = std::get_if<ui_paint::op::Icon>(&op)) {
        kinds.push_back("icon");
        detail = i->name;
        // The icon is inset by 0.22 of the side, counted from the tile's own x: 10 + 6.6 = 16.6.
        EXPECT_FLOAT_EQ(i->rect.x, 10 + 0.22f * 30);
      } else if (std::holds_alternative<ui_paint::op::Image>(op)) {
        kinds.push_back("image");
      } else if (const auto* t = std::get_if<ui_paint::op::CentredText>(&op)) {
        kinds.push_back("text");
        detail = t->text;
        EXPECT_FLOAT_EQ(t->font_size, 13);  // max(8, round(0.42 × 30))
      } else {
        kinds.push_back("other");
      }
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(detail, c.detail);
  }
  // The background follows the whole key: the same key always the same
  // colour, and a user and an agent of one text do not always share one.
  auto fill_of = [&](const access_core::Principal& p) {
    ui_paint::PaintList list;
    paint_avatar_tile(list, avatar_face(p, teams, dir), tile, style, 1);
    // The round background comes first in each case of the table above, so ops[0] is read without
    // a search; std::get throws if that order changes.
    return std::get<ui_paint::op::FillRoundedRect>(list.ops[0]).colour;
  };
  bool differs = false;
  for (char c = 'a'; c <= 'z'; ++c) {
    const std::string text(1, c);
    EXPECT_EQ(fill_of(access_core::Principal::user(text)), fill_of(access_core::Principal::user(text)));
    // A user and an agent may share a colour for one text, so a single letter of the 26 where they
    // differ is enough.
    differs = differs || !(fill_of(access_core::Principal::user(text)) == fill_of(access_core::Principal::agent(text)));
  }
  EXPECT_TRUE(differs);
}

TEST(Helpers, DrawnTilesUseTheirShapedRun) {
  auto& f = test_fonts();
  const Directory dir = people();
  const TileStyle style = TileStyle::from_palette(ui_paint::Palette::from_theme(ui_paint::Theme::dark()));
  const AvatarFace bo = avatar_face(access_core::Principal::user("bo@x"), {}, dir);
  // The run is shaped for the side it will be drawn at: 40 gives round(16.8) = 17 for the size and
  // 20.4 for the line height.
  const InitialsRun run = initials_run(initials_of(bo.label), initials_size(40), 1.2f * initials_size(40), 600, f);
  EXPECT_GT(run.width, 0);
  ui_core_test::Recorder rec;
  draw_avatar_tile(rec, bo, &run, {0, 0, 40, 40}, style, 1);
  ASSERT_EQ(rec.texts(), std::vector<std::string>{"B"});
  // The run is centred by its measured width: one 10 wide would start at 15.
  EXPECT_FLOAT_EQ(rec.of("text")[0].rect.x, (40 - run.width) / 2);
  ui_core_test::Recorder none;
  draw_avatar_tile(none, bo, nullptr, {0, 0, 40, 40}, style, 1);
  EXPECT_TRUE(none.texts().empty());
  ui_core_test::Recorder team;
  // A team needs no run, since its tile shows an icon. Team 4 is in no list here, hence the users
  // icon, and the opacity of 0.5 takes the background's alpha from 0.18 to 0.09.
  draw_avatar_tile(team, avatar_face(access_core::Principal::of_team(4), {}, dir), nullptr, {0, 0, 40, 40}, style, 0.5f);
  ASSERT_EQ(team.ops.size(), 2u);
  EXPECT_FLOAT_EQ(team.ops[0].colour.a, 0.18f * 0.5f);
  EXPECT_EQ(team.ops[1].name, "users");
}

TEST(OptionRows, BuildersByTable) {
  auto& f = test_fonts();
  const RowFonts fonts;
  std::vector<RoleMenuEntry> roles;
  role_menu_entries(access_core::sharing::agent_texts("a", "A"), roles);
  // An entry pairs the kind's own word with the role number: role 1 reads Operator for an agent
  // but Editor for a schema, further down.
  EXPECT_EQ(roles, (std::vector<RoleMenuEntry>{{"Viewer", 0}, {"Operator", 1}, {"Owner", 2}}));
  roles.clear();
  role_menu_entries(access_core::sharing::dashboard_texts("1", "D"), roles);
  EXPECT_EQ(roles, (std::vector<RoleMenuEntry>{{"Viewer", 0}}));
  roles.clear();
  role_menu_entries(access_core::sharing::schema_texts("s", "S"), roles);
  EXPECT_EQ(roles[1].label, "Editor");

  std::vector<OptionRow> rows;
  const auto target = access_core::sharing::channel_texts("42", "desk");
  general_access_cards(target.access_options, fonts, 120, f, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title.text, "Private");
  EXPECT_EQ(rows[0].icon, "lock");
  EXPECT_EQ(rows[0].value, 0u);
  EXPECT_EQ(rows[1].title.text, "Organisation");
  EXPECT_EQ(rows[1].icon, "globe");
  // The value is the general-access level the card stands for: 0 for private, 1 for the
  // organisation.
  EXPECT_EQ(rows[1].value, 1u);
  EXPECT_EQ(rows[1].title.weight, 500);
  EXPECT_TRUE(rows[1].description.shown.ends_with(ui_core::kEllipsis));  // cut to 120 px
  // The builder leaves a row enabled and in no other state; whoever shows it sets the selection,
  // the hover and the rectangle afterwards.
  EXPECT_TRUE(rows[1].enabled && !rows[1].selected && !rows[1].hovered && !rows[1].pressed);
  EXPECT_EQ(rows[1].icon_size, 16);
  EXPECT_EQ(rows[1].icon_gap, 6);

  rows.clear();
  const std::vector<access_core::Team> teams = {
      {"solo", {access_core::Principal::user("a")}, {}, 5, false, false, false},
      {"empty", {}, {}, 6, false, false, false},
      {"pair", {access_core::Principal::user("a"), access_core::Principal::user("b")}, {}, 7, false, false, false}};
  team_rows(teams, fonts, f, rows);
  ASSERT_EQ(rows.size(), 3u);
  // One member takes the singular; none takes the plural, like two.
  EXPECT_EQ(rows[0].description.text, "1 member");
  EXPECT_EQ(rows[1].description.text, "0 members");
  EXPECT_EQ(rows[2].description.text, "2 members");
  EXPECT_EQ(rows[2].value, 7u);
  EXPECT_EQ(rows[2].icon, "users");

  rows.clear();
  const std::vector<FixedChoice> fixed = {{"Just me", "Only you", "lock"}, {"A team\xE2\x80\xA6", "Pick one", "users"}};
  fixed_choices(fixed, fonts, f, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].title.text, "A team\xE2\x80\xA6");
  // A fixed choice has no value, whereas a team row carries its team id, 7 above, so the two can
  // be told apart when they share a vector.
  EXPECT_EQ(rows[1].value, std::nullopt);
}

}  // namespace
}  // namespace access_pane

// The general access picker: its heights, the team rows from the model
// (never the administrators' team), and every way it answers.
#include <gtest/gtest.h>

#include "access-pane/access_picker.hpp"
#include "text-engine/testing/fonts.hpp"

namespace access_pane {
namespace {

// Drives a GeneralAccessPicker from a model filled by teams(), with no service. open() and sync()
// lay the picker out, while click() only sends the press and release, so a test calls sync()
// before it reads rects or heights that a click changed.
struct PickerWorld : ::testing::Test {
  text_engine::FontSystem& fonts = test_fonts();
  AccessAdapter model;
  GeneralAccessPicker picker{fonts};
  const ui_paint::Rect window{0, 0, 1600, 900};

  // Sends a complete new team list. Team i gets id 10 + i and i members, so teams(3) gives ids 10,
  // 11 and 12 with 0, 1 and 2 members, behind the administrators' team with id 1.
  void teams(std::size_t n, bool with_admins = true) {
    std::vector<Team> list;
    if (with_admins) list.push_back(Team{"Admins", {Principal::user("a@x")}, {}, 1, true, true, false});
    for (std::size_t i = 0; i < n; ++i) {
      Team t;
      t.name = fmt::format("team {}", i);
      t.id = static_cast<TeamId>(10 + i);
      for (std::size_t m = 0; m < i; ++m) t.members.push_back(Principal::user(fmt::format("m{}@x", m)));
      list.push_back(t);
    }
    model.apply_event(access_core::event::Teams{list, false});
  }
  void open() {
    picker.open("Rates", fonts);
    sync();
  }
  void sync() {
    picker.refresh(model, fonts);
    picker.layout(window);
  }
  void click(ui_paint::Rect r) {
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    picker.pointer_down(x, y);
    picker.pointer_up(x, y);
  }
};

TEST_F(PickerWorld, OpensOnJustMeAt216AndGrowsTo426WithFiveTeams) {
  teams(5);
  open();
  EXPECT_EQ(picker.heading_text(), "Who can see Rates?");
  EXPECT_TRUE(picker.options()[0].selected);
  EXPECT_FALSE(picker.team_list_shown());
  EXPECT_FLOAT_EQ(picker.frame_rect().height, 216);
  click(picker.options()[1].rect);
  sync();
  EXPECT_TRUE(picker.team_list_shown());
  EXPECT_TRUE(picker.is_open());
  EXPECT_FALSE(picker.choice());
  EXPECT_TRUE(picker.options()[1].selected);
  EXPECT_FALSE(picker.options()[0].selected);
  EXPECT_FLOAT_EQ(picker.frame_rect().height, 426);
  // Twice keeps the list and answers nothing.
  click(picker.options()[1].rect);
  sync();
  EXPECT_TRUE(picker.team_list_shown());
  EXPECT_FALSE(picker.choice());
  // A low window caps the frame.
  picker.layout({0, 0, 1600, 300});
  // With its five teams the frame was 426 high; a window of 300 holds it to 252, which leaves 48
  // free.
  EXPECT_FLOAT_EQ(picker.frame_rect().height, 252);
}

TEST_F(PickerWorld, TeamRowsSkipTheAdministratorsAndCountMembers) {
  teams(3);
  open();
  // The model holds four teams here; row 0 is the team with id 10, because the administrators'
  // team gets no row.
  ASSERT_EQ(picker.team_rows().size(), 3u);
  EXPECT_EQ(picker.team_rows()[0].description.text, "0 members");
  EXPECT_EQ(picker.team_rows()[1].description.text, "1 member");
  EXPECT_EQ(picker.team_rows()[2].description.text, "2 members");
  EXPECT_TRUE(picker.options()[1].enabled);
  EXPECT_EQ(picker.options()[1].description.text, kPickTeam);
}

TEST_F(PickerWorld, OnlyTheAdministratorsTeamDisablesATeam) {
  // teams(0) still lists the administrators' team, so the model is not empty; there is just no
  // team to pick.
  teams(0);
  open();
  EXPECT_FALSE(picker.options()[1].enabled);
  EXPECT_EQ(picker.options()[1].description.text, kNoTeamsYet);
  click(picker.options()[1].rect);
  EXPECT_FALSE(picker.team_list_shown());
  EXPECT_TRUE(picker.is_open());
}

TEST_F(PickerWorld, ATeamThatLeavesWhileListedHidesTheList) {
  teams(1);
  open();
  click(picker.options()[1].rect);
  ASSERT_TRUE(picker.team_list_shown());
  // The list changes while it is showing; the open picker meets the change at the refresh in
  // sync() and falls back to the first option.
  teams(0);
  sync();
  EXPECT_FALSE(picker.team_list_shown());
  EXPECT_TRUE(picker.options()[0].selected);
  EXPECT_FALSE(picker.options()[1].selected);
}

TEST_F(PickerWorld, EveryWayOfClosingAnswers) {
  teams(2);
  struct Case {
    const char* what;
    std::function<void(PickerWorld&)> act;
    // The first number is the index of the chosen option, the second the team's id, or 0 without a
    // team. Closing without a pick gives {0, 0}, the same answer as the first option.
    GeneralAccessChoice want;
  };
  const Case cases[] = {
      {"just me", [](PickerWorld& w) { w.click(w.picker.options()[0].rect); }, {0, 0}},
      {"organisation", [](PickerWorld& w) { w.click(w.picker.options()[2].rect); }, {2, 0}},
      {"a team",
       [](PickerWorld& w) {
         w.click(w.picker.options()[1].rect);
         // The team rows need a layout after the list opens before their rects can be clicked.
         w.sync();
         // Row 1 is the second generated team, with id 10 + 1, hence the {1, 11} expected below.
         w.click(w.picker.team_rows()[1].rect);
       },
       {1, 11}},
      {"escape", [](PickerWorld& w) { w.picker.escape(); }, {0, 0}},
      {"press outside",
       [](PickerWorld& w) {
         w.picker.pointer_down(5, 5);
         w.picker.pointer_up(5, 5);
       },
       {0, 0}},
      {"close button",
       [](PickerWorld& w) {
         const auto f = w.picker.frame_rect();
         const double x = f.right() - 17, y = f.y + 17;
         w.picker.pointer_move(x, y);
         w.picker.pointer_down(x, y);
         w.picker.pointer_move(x, y);
         w.picker.pointer_up(x, y);
       },
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one picker, so each opens it afresh after the one before has closed it.
    open();
    c.act(*this);
    EXPECT_FALSE(picker.is_open());
    EXPECT_EQ(picker.take_choice(), c.want);
    EXPECT_FALSE(picker.take_choice());  // taken once
  }
}

TEST_F(PickerWorld, APressReleasedOnAnotherRowAnswersNothing) {
  teams(1);
  open();
  const auto a = picker.options()[0].rect, b = picker.options()[2].rect;
  picker.pointer_down(a.x + 5, a.y + 5);
  picker.pointer_up(b.x + 5, b.y + 5);
  EXPECT_TRUE(picker.is_open());
  EXPECT_FALSE(picker.choice());
  EXPECT_FALSE(picker.options()[0].pressed);
  // Reopening clears an earlier choice and hides the team list.
  click(picker.options()[1].rect);
  // Escape leaves an answer that nobody takes, so the open() that follows has an earlier choice to
  // clear.
  picker.escape();
  open();
  EXPECT_FALSE(picker.choice());
  EXPECT_FALSE(picker.team_list_shown());
  EXPECT_TRUE(picker.options()[0].selected);
}

}  // namespace
}  // namespace access_pane

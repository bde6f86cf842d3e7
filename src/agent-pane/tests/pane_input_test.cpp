// The agent pane's input: hit tests, the agent and Memory menus, the confirm
// dialogs (Enter, Escape and clicks take the outcome at once), the wheel,
// the keys and the cursor, all answered as `AgentAction`s.
#include "pane_fixture.hpp"
#include "ui-core/tests/long_menu.hpp"

namespace agent_pane_test {
namespace {

struct Input : ::testing::Test {
  MockModel m;
  AgentPane p = laid_out_pane();
  AgentLook look = AgentLook::light();

  void SetUp() override {
    m.select("session:5");
    frame(p, m.model, look);
  }
  Rect row(std::string_view id) {
    for (const auto& r : p.agent_rows)
      if (r.id == id) {
        const auto rect = p.agents_table.row_rect(row_key(r.path, r.id));
        if (rect) return *rect;
      }
    ADD_FAILURE() << "no row " << id;
    return {};
  }
  static std::pair<double, double> mid(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
  std::vector<AgentAction> click(std::pair<double, double> at) {
    p.pointer_down(at.first, at.second, test_fonts());
    return p.pointer_up(at.first, at.second, test_fonts());
  }
  // Opens the agent menu on a row and prepares its labels.
  void open_menu(std::string_view id) {
    const auto [x, y] = mid(row(id));
    p.context_click(x, y);
    p.paint(test_fonts(), look, 1);
  }
  std::vector<AgentAction> choose(std::string_view item_id) {
    for (std::size_t i = 0; i < p.menu.items.size(); ++i)
      if (p.menu.items[i].id == item_id) return click(mid(p.menu.item_rect(i, p.menu_style.metrics(), p.bounds)));
    ADD_FAILURE() << "no item " << item_id;
    return {};
  }
  void select_in_model(std::string_view id) {
    m.select(std::string(id));
    frame(p, m.model, look);
  }
};

TEST_F(Input, ContextClickSelectsAnUnselectedRowAndOpensItsMenu) {
  auto [x, y] = mid(row("session:1"));
  const auto a = p.context_click(x, y);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, (AgentAction{AgentAction::Select, "session:1", 0}));
  EXPECT_EQ(p.selected_agent, std::optional<std::string>("session:1"));
  EXPECT_TRUE(p.menu.open);
  EXPECT_EQ(p.menu_context, 1);
  // On the selected row: the same menu, no action.
  std::tie(x, y) = mid(row("session:1"));
  EXPECT_FALSE(p.context_click(x, y).has_value());
  EXPECT_TRUE(p.menu.open);
}

TEST_F(Input, AgentMenuFollowsTheRecordsRights) {
  struct Case {
    std::string id;
    std::vector<std::string> labels;
    std::vector<bool> enabled;  // pause/resume, restart, review, delete
  };
  const Case cases[] = {
      {"session:1", {"Pause", "Restart", "Review with AI", "Delete"}, {true, true, true, true}},
      {"session:2", {"Resume", "Restart", "Review with AI", "Delete"}, {true, true, true, true}},
      {"session:5", {"Pause", "Restart", "Review with AI", "Delete"}, {true, false, true, true}},  // no source
      {"session:4", {"Pause (Operators only)", "Restart", "Review with AI", "Delete"}, {false, false, true, false}},
  };
  p.set_options({{"share", "Share\u2026"}});
  for (const Case& c : cases) {
    select_in_model(c.id);
    open_menu(c.id);
    ASSERT_EQ(p.menu.items.size(), 5u) << c.id;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(p.menu.items[i].label, c.labels[i]) << c.id;
      EXPECT_EQ(p.menu.items[i].enabled, c.enabled[i]) << c.id << " item " << i;
    }
    EXPECT_EQ(p.menu.items[4].id, "host:share");
    EXPECT_TRUE(p.menu.items[4].enabled);
    p.key({AgentKey::Escape, {}}, test_fonts());
  }
  EXPECT_EQ(p.menu.items[0].icon, "pause");
}

TEST_F(Input, MenuChoicesBecomeActions) {
  p.set_options({{"share", "Share\u2026"}});
  open_menu("session:5");
  EXPECT_EQ(choose("review"), (std::vector<AgentAction>{{AgentAction::Review, "session:5", 0}}));
  open_menu("session:5");
  EXPECT_EQ(choose("pause"), (std::vector<AgentAction>{{AgentAction::Pause, "session:5", 0}}));
  open_menu("session:5");
  EXPECT_EQ(choose("host:share"), (std::vector<AgentAction>{{AgentAction::HostVerb, "share", 0}}));
  select_in_model("session:2");  // paused
  open_menu("session:2");
  EXPECT_EQ(choose("resume"), (std::vector<AgentAction>{{AgentAction::Resume, "session:2", 0}}));
  // Without the right to operate, nothing is queued even if chosen.
  select_in_model("session:4");
  open_menu("session:4");
  p.menu.items[0].enabled = true;
  EXPECT_TRUE(choose("pause").empty());
  // The Memory menu's item is ignored from the agent menu's context.
  p.menu_context = 1;
  p.tab = 1;
  frame(p, m.model, look);
  const auto [mx, my] = mid(p.memory_table.rect);
  p.context_click(mx, my);
  p.paint(test_fonts(), look, 1);
  ASSERT_EQ(p.menu.items.size(), 1u);
  EXPECT_TRUE(p.menu.items[0].enabled);
  EXPECT_EQ(choose("refresh-memory"), (std::vector<AgentAction>{{AgentAction::RefreshMemory, std::nullopt, 0}}));
}

TEST_F(Input, NoSelectionDisablesTheAgentItemsButNotTheHostsOnes) {
  p.set_options({{"share", "Share\u2026"}});
  select_in_model("session:5");
  m.select(std::nullopt);
  frame(p, m.model, look);
  p.context_click(p.agents_table.rect.x + 20, p.agents_table.rect.bottom() - 5);
  ASSERT_EQ(p.menu.items.size(), 5u);
  EXPECT_EQ(p.menu.items[0].label, "Pause");
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(p.menu.items[i].enabled);
  EXPECT_TRUE(p.menu.items[4].enabled);
}

TEST_F(Input, ConfirmDialogsTakeTheirOutcomeAtOnce) {
  select_in_model("session:1");
  // Enter in the restart dialog restarts, at once.
  open_menu("session:1");
  EXPECT_TRUE(choose("restart").empty());
  ASSERT_TRUE(p.prompt.open);
  EXPECT_EQ(p.pending_confirm.kind, PendingConfirm::Restart);
  KeyOutcome k = p.key({AgentKey::Enter, {}}, test_fonts());
  EXPECT_TRUE(k.handled);
  EXPECT_EQ(k.actions, (std::vector<AgentAction>{{AgentAction::Restart, "session:1", 0}}));
  EXPECT_FALSE(p.prompt.open);
  EXPECT_EQ(p.pending_confirm.kind, PendingConfirm::None);
  // A later click elsewhere acts on nothing.
  const auto [x, y] = mid(p.overview_scroll.viewport);
  EXPECT_TRUE(click({x, y}).empty());

  // Enter in the delete dialog cancels (its default is Cancel).
  open_menu("session:1");
  choose("delete");
  k = p.key({AgentKey::Enter, {}}, test_fonts());
  EXPECT_TRUE(k.actions.empty());
  EXPECT_FALSE(p.prompt.open);

  // Escape cancels.
  open_menu("session:1");
  choose("restart");
  k = p.key({AgentKey::Escape, {}}, test_fonts());
  EXPECT_TRUE(k.handled);
  EXPECT_TRUE(k.actions.empty());
  EXPECT_EQ(p.pending_confirm.kind, PendingConfirm::None);

  // A click on the confirming button deletes; on Cancel nothing happens.
  for (std::size_t button : {0u, 1u}) {
    open_menu("session:1");
    choose("delete");
    p.tick(1.0f);
    const Rect b = p.prompt.layout(p.bounds).buttons.at(button);
    const auto out = click(mid(b));
    if (button == 1) {
      EXPECT_EQ(out, (std::vector<AgentAction>{{AgentAction::Delete, "session:1", 0}}));
    } else {
      EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(p.prompt.open);
  }
}

TEST_F(Input, RestartAndDeleteNeedTheAgentsRights) {
  // Agent 4 may not be managed: its items are disabled, and a choice that
  // arrives anyway opens no dialog.
  select_in_model("session:4");
  open_menu("session:4");
  p.menu.items[1].enabled = p.menu.items[3].enabled = true;  // a stale menu
  EXPECT_TRUE(choose("restart").empty());
  EXPECT_FALSE(p.prompt.open);
  open_menu("session:4");
  p.menu.items[3].enabled = true;
  EXPECT_TRUE(choose("delete").empty());
  EXPECT_FALSE(p.prompt.open);
  EXPECT_EQ(p.pending_confirm.kind, PendingConfirm::None);
}

TEST_F(Input, DialogMessageWrapsButKeepsLongWordsWhole) {
  const std::string long_name(80, 'x');
  p.open_dialog(AgentPane::confirm_delete(long_name), test_fonts());
  const std::string& msg = p.prompt.spec->message;
  EXPECT_NE(msg.find("\n'" + long_name + "'?"), std::string::npos);
  EXPECT_NE(msg.find("\n\nThis action cannot be undone."), std::string::npos);
}

TEST_F(Input, PressesOnTheAgentsTable) {
  const auto [x, y] = mid(row("session:1"));
  const auto a = p.pointer_down(x, y, test_fonts());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, (AgentAction{AgentAction::Select, "session:1", 0}));
  EXPECT_EQ(p.selected_agent, std::optional<std::string>("session:5"));  // the model decides
  p.pointer_up(x, y, test_fonts());
  const auto empty = p.pointer_down(p.agents_table.rect.x + 20, p.agents_table.rect.bottom() - 5, test_fonts());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, (AgentAction{AgentAction::Select, std::nullopt, 0}));
  EXPECT_FALSE(p.agents_table.view.selected().has_value());
}

TEST_F(Input, WheelScrollsTheRegionUnderThePointer) {
  // Enough rows to scroll: every folder open, a short table.
  p.layout({0, 0, 1600, 160}, test_fonts());
  p.paint(test_fonts(), look, 1);
  p.agents_table.scroll_y.offset = 100;
  const auto [x, y] = mid(p.agents_table.rect);
  EXPECT_TRUE(p.wheel(x, y, 1));
  EXPECT_FLOAT_EQ(p.agents_table.scroll_y.offset, std::max(100.0f - 72.0f, 0.0f));
  // A scroll view already at its start does not move: not handled.
  p.layout({0, 0, 1600, 900}, test_fonts());
  const auto [ox, oy] = mid(p.overview_scroll.viewport);
  EXPECT_FALSE(p.wheel(ox, oy, 1));
  // The dialog blocks the wheel.
  p.open_dialog(AgentPane::confirm_delete("x"), test_fonts());
  EXPECT_FALSE(p.wheel(x, y, -1));
}

// An open menu does not block the wheel: the table under the pointer
// scrolls and the menu stays open where it is.
TEST_F(Input, AnOpenMenuLeavesTheWheelToTheTableUnderIt) {
  p.layout({0, 0, 1600, 160}, test_fonts());
  p.paint(test_fonts(), look, 1);
  const auto [x, y] = mid(p.agents_table.rect);
  p.menu = ui_core_test::long_menu(float(x), float(y));
  const float before = p.agents_table.scroll_y.offset;
  EXPECT_TRUE(p.wheel(x, y, -1));
  EXPECT_GT(p.agents_table.scroll_y.offset, before);
  EXPECT_FLOAT_EQ(p.menu.scroll, 0);
  EXPECT_TRUE(p.menu.open);
}

TEST_F(Input, KeysByTab) {
  struct Case {
    std::uint8_t tab;
    AgentKey key;
    bool handled;
  };
  const Case cases[] = {
      {1, {AgentKey::Escape, {}}, false},  // empty filter, nothing open
      {0, {AgentKey::Text, "tick"}, true},  {1, {AgentKey::Text, "x"}, false},
      {2, {AgentKey::Backspace, {}}, false}, {0, {AgentKey::Enter, {}}, false},
  };
  for (const Case& c : cases) {
    p.tab = c.tab;
    EXPECT_EQ(p.key(c.key, test_fonts()).handled, c.handled) << int(c.tab) << " " << int(c.key.kind);
  }
  p.tab = 0;
  const std::uint64_t runs = p.filter_runs;
  p.key({AgentKey::Text, "zzz"}, test_fonts());
  EXPECT_EQ(p.filter_runs, runs + 1);
  EXPECT_EQ(p.filter_input.input.text(), "tickzzz");
  // Escape clears a non-empty filter even on the Memory tab.
  p.tab = 1;
  EXPECT_TRUE(p.key({AgentKey::Escape, {}}, test_fonts()).handled);
  EXPECT_EQ(p.filter_input.input.text(), "");
}

TEST_F(Input, NoticeCloseDismissesTheNewest) {
  p.notices = {"one", "two", "three"};
  p.layout({0, 0, 1600, 900}, test_fonts());
  const auto out = click(mid(p.notice_close.rect));
  EXPECT_EQ(out, (std::vector<AgentAction>{{AgentAction::DismissNotice, std::nullopt, 2}}));
}

TEST_F(Input, HeaderButtonsTabsAndCursor) {
  click(mid(p.horizontal_button.rect));
  EXPECT_TRUE(p.horizontal_button.active);
  EXPECT_FALSE(p.vertical_button.active);
  EXPECT_EQ(p.state_chart.orientation, 1);
  click(mid(p.properties_button.rect));
  EXPECT_EQ(p.state_chart.show_properties, 0);
  click(mid(p.tab_strip.segment_rect(0)));
  EXPECT_EQ(p.tab, 0);
  const Rect d = p.agents_split.divider_rect();
  EXPECT_EQ(p.cursor_at(d.x, d.y + 10), 0);
  const Rect s = p.state_split.divider_rect();
  EXPECT_EQ(p.cursor_at(s.x + 10, s.y), 1);
  EXPECT_EQ(p.cursor_at(5, 5), 2);
}

TEST_F(Input, TheSystemEventsCheckTakesClicksOnItsBoxAndItsLabel) {
  p.tab = 0;
  p.events = {{"e1", "llm", "asked", 1, false}, {"e2", "system", "tick", 2, true}};
  p.layout({0, 0, 1600, 900}, test_fonts());
  p.refilter_events();
  ASSERT_EQ(p.visible_events.size(), 1u);
  ASSERT_TRUE(p.system_events_box.extra_hit);
  const auto label = mid(*p.system_events_box.extra_hit);
  const auto box = mid(p.system_events_box.rect);
  // The label's hover is the box's.
  EXPECT_TRUE(p.pointer_move(label.first, label.second, test_fonts()));
  EXPECT_TRUE(p.system_events_box.hover);
  // A click on the label shows the system events; one on the box hides them.
  click(label);
  EXPECT_TRUE(p.system_events_box.toggled);
  EXPECT_EQ(p.visible_events.size(), 2u);
  click(box);
  EXPECT_FALSE(p.system_events_box.toggled);
  EXPECT_EQ(p.visible_events.size(), 1u);
  // Pressed on the box, released in the list: no click.
  p.pointer_down(box.first, box.second, test_fonts());
  EXPECT_TRUE(p.system_events_box.pressed);
  p.pointer_up(box.first, p.events_list.rect.y + 10, test_fonts());
  EXPECT_FALSE(p.system_events_box.pressed);
  EXPECT_FALSE(p.system_events_box.toggled);
  // Outside the Events tab the check has no hover.
  p.tab = 1;
  p.layout({0, 0, 1600, 900}, test_fonts());
  p.pointer_move(box.first, box.second, test_fonts());
  EXPECT_FALSE(p.system_events_box.hover);
}

TEST_F(Input, HoverStartsTheTooltipAndLeaveClearsIt) {
  const auto [x, y] = mid(p.vertical_button.rect);
  EXPECT_TRUE(p.pointer_move(x, y, test_fonts()));
  EXPECT_EQ(p.tooltip.state, 0);
  EXPECT_EQ(p.tooltip.text, "Vertical layout");
  EXPECT_TRUE(p.pointer_leave());
  EXPECT_EQ(p.tooltip.state, 2);
  EXPECT_FALSE(p.pointer_leave());
}

}  // namespace
}  // namespace agent_pane_test

namespace agent_pane_test {
namespace {

// The Restart question names the agent by its own path and the asset it was
// deployed from as that asset: one asset serves several agents, so the two
// paths differ and the message says which is which.
TEST(RestartQuestion, NamesTheAgentAndTheAssetItWasDeployedFrom) {
  const DialogSpec s = AgentPane::confirm_restart("ops/mail/Invoice Triage", "ops/Invoice Triage");
  EXPECT_EQ(s.title, "Restart agent");
  EXPECT_EQ(s.message,
            "Restart 'ops/mail/Invoice Triage'?\n\nThis stops the current session and launches a fresh instance from "
            "the latest committed version of the agent asset 'ops/Invoice Triage' it was deployed from.");
  const DialogSpec none = AgentPane::confirm_restart("ops/mail/Receipts", "");
  EXPECT_EQ(none.message.find("''"), std::string::npos) << "no empty quotes for an agent without its asset";
}

}  // namespace
}  // namespace agent_pane_test

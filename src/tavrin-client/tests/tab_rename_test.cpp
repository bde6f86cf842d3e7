// Renaming a tab through the shared prompt: one rename at a time across
// the windows, the answer's rules, a rename whose window went away.
#include "tavrin-client/tab_rename.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

struct Source final : RenameSource {
  std::deque<RenameAsk> requests;
  std::vector<std::string> renamed;
  int dismissed = 0;
  std::optional<RenameAsk> take_request() override {
    if (requests.empty()) return std::nullopt;
    RenameAsk a = requests.front();
    requests.pop_front();
    return a;
  }
  bool rename(std::uint64_t dashboard, std::string_view instance, std::string title) override {
    renamed.push_back(std::to_string(dashboard) + "/" + std::string(instance) + "=" + title);
    return true;
  }
  void dismiss_popups() override { ++dismissed; }
};

struct Rename : ::testing::Test {
  ui_shell::App app;
  ui_core::Prompt main_prompt = ui_core::Prompt::make();
  ui_core::Prompt other_prompt = ui_core::Prompt::make();
  Source main, other;
  std::optional<PendingRename> pending;

  Rename() {
    app.roots.emplace_back();
    app.roots[0].window_id = 1;
    app.roots.emplace_back();
    app.roots[1].window_id = 2;
  }
  bool step(std::size_t i) {
    return rename_step(app, i, i == 0 ? main_prompt : other_prompt, i == 0 ? main : other, pending, test_fonts());
  }
  void answer(ui_core::Prompt& p, std::size_t button, std::string text) {
    p.input->clear(test_fonts());
    p.input->insert_text(text);
    p.choose(button);
  }
};

TEST_F(Rename, ARequestOpensThePromptWithTheTitleAndTheAnswerRenames) {
  main.requests = {{7, "i-1", "Positions"}, {7, "i-2", "Orders"}};
  EXPECT_TRUE(step(0));
  ASSERT_TRUE(main_prompt.open);
  EXPECT_EQ(main_prompt.spec->title, "Rename tab");
  EXPECT_EQ(main_prompt.spec->message,
            "The tab title is part of the dashboard's definition:\nrenaming dirties it (save to publish).");
  EXPECT_EQ(main_prompt.input->text(), "Positions");
  // A title is a name: Rename is disabled while it is blank.
  EXPECT_TRUE(main_prompt.spec->needs_text);
  EXPECT_EQ(main_prompt.buttons[0].enabled, 1);
  EXPECT_EQ(main.dismissed, 1);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->window, 1u);
  // While it waits, the second request stays with its tab box.
  EXPECT_FALSE(step(0));
  EXPECT_EQ(main.requests.size(), 1u);
  answer(main_prompt, 0, "Risk");
  EXPECT_TRUE(step(0));
  EXPECT_EQ(main.renamed, (std::vector<std::string>{"7/i-1=Risk"}));
  EXPECT_FALSE(pending.has_value());
  // The next call opens the second request.
  EXPECT_TRUE(step(0));
  EXPECT_EQ(main_prompt.input->text(), "Orders");
}

TEST_F(Rename, CancelOrAnEmptyTitleRenamesNothing) {
  struct Case {
    std::size_t button;
    std::string text;
  } cases[] = {{1, "Risk"}, {0, ""}, {0, "   "}};
  for (const Case& c : cases) {
    main.requests = {{7, "i-1", "Positions"}};
    ASSERT_TRUE(step(0));
    answer(main_prompt, c.button, c.text);
    EXPECT_TRUE(step(0)) << c.button << " '" << c.text << "'";
    EXPECT_FALSE(pending.has_value());
  }
  EXPECT_TRUE(main.renamed.empty());
}

TEST_F(Rename, OneRenameAtATimeAcrossWindowsAndAGoneWindowDropsIt) {
  other.requests = {{9, "i-3", "Book"}};
  main.requests = {{7, "i-1", "Positions"}};
  ASSERT_TRUE(step(1));
  EXPECT_EQ(pending->window, 2u);
  // The main window's request waits while the other window's is pending.
  EXPECT_FALSE(step(0));
  EXPECT_FALSE(main_prompt.open);
  EXPECT_EQ(main.requests.size(), 1u);
  // The other window closes: its rename is dropped on the next call.
  app.roots.pop_back();
  EXPECT_TRUE(step(0));
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->window, 1u);
  EXPECT_TRUE(other.renamed.empty());
}

TEST_F(Rename, AnotherOwnersOpenPromptKeepsTheRequestWaiting) {
  ui_core::PromptSpec ask;
  ask.title = "Unsaved changes";
  ask.buttons = {ui_core::PromptButton::primary("Save")};
  main_prompt.open_with(ask, test_fonts(), 99);
  main.requests = {{7, "i-1", "Positions"}};
  EXPECT_FALSE(step(0));
  EXPECT_EQ(main.requests.size(), 1u);
  EXPECT_FALSE(pending.has_value());
}

}  // namespace
}  // namespace tavrin_client

// The client's side of the assistant windows that needs no window: the
// key map of an assistant window, and the hub step's mock counterpart and
// wake-up (the script's steps run when due, and the pump wakes at the next
// one; a live shell answers the live hub's own deadline).
#include <gtest/gtest.h>

#include "auth/rest.hpp"
#include "document-host/deck/hosted_pane.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub/counterpart.hpp"
#include "hub/mock.hpp"
#include "tavrin-client/assistant_host.hpp"

namespace tavrin_client {
namespace {

using K = document_host::EditKey::Kind;

window_loop::KeyEvent key_of(std::uint32_t named, std::string character, bool pressed = true) {
  window_loop::KeyEvent k;
  k.named = named;
  k.character = character;
  if (named == window_loop::key::kNone && !character.empty()) k.text = character;
  k.pressed = pressed;
  return k;
}

TEST(AssistantKeys, CtrlShortcutsTypedTextAndReleases) {
  struct Case {
    const char* name;
    window_loop::KeyEvent key;
    bool shift, ctrl;
    std::optional<K> want;
  };
  const std::vector<Case> cases = {
      {"ctrl+a", key_of(window_loop::key::kNone, "a"), false, true, K::SelectAll},
      {"ctrl+C", key_of(window_loop::key::kNone, "C"), false, true, K::Copy},
      {"ctrl+x", key_of(window_loop::key::kNone, "x"), false, true, K::Cut},
      {"ctrl+enter", key_of(window_loop::key::kEnter, ""), false, true, K::CtrlEnter},
      {"ctrl+q", key_of(window_loop::key::kNone, "q"), false, true, std::nullopt},
      {"typed", key_of(window_loop::key::kNone, "q"), false, false, K::Text},
      {"escape", key_of(window_loop::key::kEscape, ""), false, false, K::Escape},
      {"released", key_of(window_loop::key::kNone, "q", false), false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = assistant_key(c.key, c.shift, c.ctrl);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->kind, *c.want) << c.name;
    }
  }
  const auto enter = assistant_key(key_of(window_loop::key::kEnter, ""), true, false);
  ASSERT_TRUE(enter);
  EXPECT_EQ(enter->kind, K::Enter);
  EXPECT_TRUE(enter->shift);  // Shift+Enter is a new line, not a send
}

TEST(AssistantHubStep, TheCounterpartsScriptRunsWhenDueAndThePumpWakesForIt) {
  auto shell = hub_slot::mock_corpus(hub::mock::seed_accounts());
  EXPECT_EQ(hub_next_due(*shell), std::nullopt);  // no conversation yet
  EXPECT_FALSE(advance_counterpart(*shell, 1000));
  {
    auto s = shell->hold();
    s->mock()->counterpart = hub::counterpart::greeting(hub::kCounterpartConversation, s->local_account(), 1000);
    s->mock()->counterpart->on_message("hello", 2000);
  }
  const std::optional<std::uint64_t> due = hub_next_due(*shell);
  ASSERT_TRUE(due.has_value());
  EXPECT_GE(*due, 2000u);
  const std::uint64_t v0 = shell->hold()->version;
  EXPECT_FALSE(advance_counterpart(*shell, *due - 1));  // not yet
  EXPECT_EQ(shell->hold()->version, v0);
  EXPECT_TRUE(advance_counterpart(*shell, *due));
  EXPECT_EQ(shell->hold()->version, v0 + 1);
  // Run the script out: nothing is left to wake for.
  EXPECT_TRUE(advance_counterpart(*shell, *due + 600000));
  EXPECT_EQ(hub_next_due(*shell), std::nullopt);
  EXPECT_FALSE(advance_counterpart(*shell, *due + 700000));
}

TEST(AssistantHubStep, ALiveShellWakesAtTheLiveHubsDeadline) {
  auth::RestConfig rc;
  rc.base_url = "http://127.0.0.1:9";
  rc.workers = 1;
  auto shell = hub_slot::live_shell(nullptr, std::make_shared<auth::RestClient>(rc), hub::mock::seed_accounts().front(),
                                    [](std::string_view) {});
  std::optional<std::uint64_t> want;
  {
    auto s = shell->hold();
    want = s->live()->hub.next_deadline();
  }
  EXPECT_EQ(hub_next_due(*shell), want);
  EXPECT_FALSE(advance_counterpart(*shell, 5000));  // no counterpart on the live arm
}

}  // namespace
}  // namespace tavrin_client

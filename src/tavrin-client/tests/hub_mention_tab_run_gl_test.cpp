// The real client in mock mode, in a child process of this test: the Hub
// opened from the rail, "@jo" typed into its composer and Tab pressed, as a
// user takes a member from the mention list: the highlighted member's whole
// name and a blank replace the query, and the list closes. (Tab used to
// reach nothing: the composer kept "@jo" and the list stayed open.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hub-slot/hub_window.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

#include "deck_slides.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_mention_tab_run {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

class HubMentionTabRun : public RunFolder {
 protected:
  HubMentionTabRun() : RunFolder("TAVRIN_HUB_MENTION_TAB_DIR", "hub-mention-tab") {}
};

std::vector<ShellInputEvent> click_at(float x, float y) {
  return {pointer(K::PointerMoved, x, y), pointer(K::PointerDown, x, y), pointer(K::PointerUp, x, y)};
}

std::vector<ShellInputEvent> click_hub_entry(ui_shell::App& app) {
  const dashboard::Viewer& v = main_dashboards(app)->viewer();
  const dashboard::RailLayout layout = v.rail_layout();
  for (std::size_t i = 0; i < v.rail_items.size() && i < layout.rects.size(); ++i) {
    if (v.rail_items[i].label != "Hub") continue;
    const ui_paint::Rect r = layout.rects[i];
    return click_at(r.x + r.width / 2, r.y + r.height / 2);
  }
  ADD_FAILURE() << "no rail entry Hub";
  return {};
}

std::vector<ShellInputEvent> click_composer(ui_shell::App& app) {
  const ui_paint::Rect box = hub_window(app)->slot().pane().composer_box();
  return click_at(box.x + box.width / 2, box.y + box.height / 2);
}

const hub::MentionState& mentions(ui_shell::App& app) { return hub_window(app)->slot().pane().mentions(); }

// The list is open over "@jo"; the member it highlights is said.
bool list_open(ui_shell::App& app) {
  if (!deck_rests_on_hub(app) || !mentions(app).open()) return false;
  const hub::MentionState& m = mentions(app);
  std::fprintf(stderr, "[test] the list highlights '%s'\n", m.rows.at(m.selected).member.display_name.c_str());
  return true;
}

bool say_composer(ui_shell::App& app) {
  if (!deck_rests_on_hub(app)) return false;
  std::fprintf(stderr, "[test] after Tab the composer holds '%s'; the list is %s\n",
               hub_window(app)->slot().pane().composer_text().c_str(), mentions(app).open() ? "open" : "closed");
  return true;
}

TEST_F(HubMentionTabRun, TabTakesTheHighlightedMemberIntoTheComposer) {
  EXPECT_EXIT(run_client(dir_, "ring",
                         {{click_hub_entry, true},
                          {click_composer, true, deck_rests_on_hub},
                          {[](ui_shell::App&) { return served_run::type_text("Ask @jo"); }, true, composer_focused, 20},
                          {[](ui_shell::App&) { return named_key(window_loop::key::kTab); }, true, list_open, 20},
                          {nullptr, true, say_composer, 10},
                          end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] after Tab the composer holds 'Ask @jordan.park '; the list is closed");
}

}  // namespace hub_mention_tab_run
}  // namespace tavrin_client

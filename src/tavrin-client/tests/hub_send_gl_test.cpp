// The real client in mock mode, in a child process of this test: the Hub
// opened from the rail, a message typed into its composer and sent with
// Enter, as a user does. The message is credited to the user the rail's foot
// shows signed in, and its label reads the time it was sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hub-slot/drain.hpp"
#include "hub-slot/hub_window.hpp"
#include "hub-slot/hubcore.hpp"
#include "hub/state.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"

#include "deck_slides.hpp"
#include "scripted_client.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_send_run {

using namespace scripted_client;
using ui_shell::ShellInputEvent;
using K = ShellInputEvent::Kind;

class HubSendInClient : public RunFolder {
 protected:
  HubSendInClient() : RunFolder("TAVRIN_HUB_SEND_DIR", "hub-send") {}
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

bool hub_resting(ui_shell::App& app) {
  const document_host::Deck* deck = main_deck(app);
  return deck && !deck->pending() && !deck->transition() && deck->current() == 1 && hub_window(app) != nullptr;
}

// A click in the composer, the text typed key by key, then Enter.
std::vector<ShellInputEvent> type_and_send(ui_shell::App& app) {
  hub_slot::HubWindow* hub = hub_window(app);
  if (hub == nullptr) {
    ADD_FAILURE() << "no Hub window body on slide 1";
    return {};
  }
  const ui_paint::Rect box = hub->slot().pane().composer_box();
  std::vector<ShellInputEvent> events = click_at(box.x + box.width / 2, box.y + box.height / 2);
  for (const char* c : {"O", "n", " ", "i", "t"}) {
    events.push_back(key(c, true));
    events.push_back(key(c, false));
  }
  ShellInputEvent enter;
  enter.kind = K::Key;
  enter.key.named = window_loop::key::kEnter;
  enter.key.pressed = true;
  events.push_back(enter);
  enter.key.pressed = false;
  events.push_back(enter);
  return events;
}

// The sent message, once the Hub holds it: who it is credited to against
// who is signed in, and its label against the clock's time of day.
bool say_sent(ui_shell::App& app) {
  hub_slot::HubWindow* hub = hub_window(app);
  if (hub == nullptr) return false;
  const hub::TranscriptItem* sent = hub->slot().fixtures().records.get(hub_slot::kFirstMockId);
  if (sent == nullptr) return false;
  const hub::Person* author = sent->extra_as<hub::Person>();
  const auto& identity = main_dashboards(app)->viewer().identity;
  const auto now = std::int64_t(hub_slot::time::now_unix_ms());
  const std::string label = hub::state::time_of_day(sent->time_ms);
  // The label is the clock's minute, or the one before when the minute
  // turned between the send and this look.
  const bool on_time = label == hub::state::time_of_day(now) || label == hub::state::time_of_day(now - 60'000);
  std::fprintf(stderr, "[test] sent '%s' credited to %s; signed in %s; label %s %s\n", sent->body.c_str(),
               author ? author->member.key.c_str() : "nobody", identity ? identity->id.c_str() : "nobody",
               label.c_str(), on_time ? "reads the clock" : "does not read the clock");
  return true;
}

TEST_F(HubSendInClient, AMessageSentIsTheSignedInUsersAndReadsTheTimeItWasSent) {
  EXPECT_EXIT(run_client(dir_, "ring",
                         {{click_hub_entry, true},
                          {type_and_send, true, hub_resting},
                          {nullptr, true, say_sent, 10},
                          end_run()}),
              ::testing::ExitedWithCode(0),
              "\\[test\\] sent 'On it' credited to ana\\.ruiz@example\\.com; signed in ana\\.ruiz@example\\.com; "
              "label [0-9][0-9]:[0-9][0-9] reads the clock");
}

}  // namespace hub_send_run
}  // namespace tavrin_client

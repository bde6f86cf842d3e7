// The real client, driven as a user drives it, with a channel's transcript
// longer than its view: more messages typed into the Hub's composer, Enter
// after each, than the transcript shows at once. The newest message is
// drawn at the foot of the transcript (its row laid out, wholly inside the
// view, its text on the screen), and after the transcript is wheeled up a
// wheel-down brings the view back to it. Live against the fake back-end's
// default worlds, Hub › general (golden docs/live-program-hub-tail.png), and
// in mock mode in the channel the Hub opens on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deck_slides.hpp"
#include "hub-slot/drain.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "hub-slot/shell.hpp"
#include "hub/pane.hpp"
#include "hub/transcript.hpp"
#include "program_run.hpp"
#include "scripted_client.hpp"
#include "served_run.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-hub/live.hpp"
#include "ui-paint/testing/golden.hpp"
#include "user_run.hpp"

namespace tavrin_client {
// Named: the test programs are built in unity batches, where helpers of
// other program runs share the file's anonymous namespace.
namespace hub_tail_run {

using namespace scripted_client;
using served_run::At;
using served_run::click;
using served_run::type_and_enter;
using ui_shell::ShellInputEvent;

constexpr At kRailHub{42, 461};
constexpr At kHubComposer{989, 846};
// More messages than the view holds with the channel's history above them:
// live, general's three lines of history and eight; in mock mode the two
// of the channel the Hub opens on and nine.
constexpr int kLiveMessages = 8, kMockMessages = 9;
// The quiet ticks before each message: its wait is what the screen and the
// Hub show (the composer focused, the message before it the last row).
constexpr int kTypingQuiet = 10;

std::string line_text(int n) { return "Tail line " + std::to_string(n); }

// The newest row of the Hub's shown transcript, as the pane holds it.
struct Tail {
  bool last = false;      // the view's last block is the message's
  bool measured = false;  // laid out
  bool at_rest = false;   // the view stands where its content ends, nothing queued
  bool whole = false;     // the row lies wholly inside the view
  bool overflows = false; // the transcript is taller than its view
  ui_paint::Rect screen;  // where the screen shows the row (screen pixels)
};

Tail tail_of(ui_shell::App& app, std::uint64_t key) {
  Tail t;
  hub_slot::HubWindow* window = hub_window(app);
  const document_host::Deck* deck = main_deck(app);
  if (window == nullptr || deck == nullptr) return t;
  const hub::TranscriptEntry* entry = window->slot().pane().shown_entry();
  if (entry == nullptr || entry->view.blocks().empty()) return t;
  const markdown::MarkdownView& v = entry->view;
  const std::size_t i = v.blocks().size() - 1;
  t.last = v.blocks()[i].spec.key == key;
  t.measured = !std::isnan(v.blocks()[i].height);
  t.at_rest = std::abs(v.scroll.offset - v.scroll.max_offset()) < 0.5f && v.queue_size() == 0;
  const float top = v.tops()[i] - v.scroll.offset, bottom = v.tops()[i + 1] - v.scroll.offset;
  t.whole = t.measured && top >= -0.5f && bottom <= v.rect().height + 0.5f;
  t.overflows = v.scroll.content > v.rect().height;
  const auto [wx, wy] = app.roots[0].window->outer_position();
  const ui_paint::Rect d = deck->rect();
  t.screen = {float(wx) + d.x + v.rect().x, float(wy) + d.y + v.rect().y + top, v.content_width(), bottom - top};
  return t;
}

// Dark (text) pixels the screen shows in `r`; none when it cannot be read.
std::size_t ink_in(const ui_paint::Rect& r) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || r.width < 1 || r.height < 1) return 0;
  const user_run::Geometry g{int(std::lround(r.x)), int(std::lround(r.y)), int(r.width), int(r.height)};
  const std::optional<user_run::Shot> shot = user_run::capture_area(display, g);
  if (!shot) return 0;
  std::size_t n = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const user_run::Shot::Px p = shot->at(x, y);
      n += p.r < 120 && p.g < 120 && p.b < 120;
    }
  return n;
}

// Waits until the view rests with `key` (the newest message, found by
// `find`) as its last row, then says once whether that row is laid out
// and wholly in view, and, when it is, waits until the screen shows its
// text (`when` names the moment in the lines).
std::function<bool(ui_shell::App&)> newest_drawn(std::function<std::optional<std::uint64_t>(ui_shell::App&)> find,
                                                 std::string when) {
  auto said = std::make_shared<bool>(false);
  auto ticks = std::make_shared<int>(0);
  return [find = std::move(find), when = std::move(when), said, ticks](ui_shell::App& app) {
    const std::optional<std::uint64_t> key = find(app);
    if (!key) return false;
    const Tail t = tail_of(app, *key);
    if (!t.last || !t.at_rest) return false;
    if (!*said) {
      *said = true;
      std::fprintf(stderr, "[test] %s: the transcript taller than its view %s; the newest row laid out %s, "
                   "wholly in view %s\n",
                   when.c_str(), t.overflows ? "yes" : "no", t.measured ? "yes" : "no", t.whole ? "yes" : "no");
    }
    if (!t.whole) return true;  // the line above says what is wrong
    // The screen trails the state by a frame or more: read it now and then.
    if (++*ticks % 15 != 0) return false;
    const std::size_t ink = ink_in(t.screen);
    // A blank row has none; the author's name and the text give a hundred
    // and more.
    if (ink < 60) return false;
    std::fprintf(stderr, "[test] %s: the newest row drawn\n", when.c_str());
    return true;
  };
}

// The pointer over the transcript, then the wheel turned `notches` lines
// (up for positive ones).
std::vector<ShellInputEvent> wheel_over_transcript(ui_shell::App& app, int notches) {
  std::vector<ShellInputEvent> out;
  hub_slot::HubWindow* window = hub_window(app);
  const document_host::Deck* deck = main_deck(app);
  if (window == nullptr || deck == nullptr) return out;
  const ui_paint::Rect c = window->slot().pane().content_rect();
  const float x = deck->rect().x + c.x + c.width / 2, y = deck->rect().y + c.y + c.height / 2;
  out.push_back(pointer(ShellInputEvent::Kind::PointerMoved, x, y));
  for (int i = 0; i < std::abs(notches); ++i) {
    ShellInputEvent e;
    e.kind = ShellInputEvent::Kind::Wheel;
    e.lines = 1;
    e.dy = notches > 0 ? 1.0f : -1.0f;
    out.push_back(e);
  }
  return out;
}

// The transcript no longer ends in view (a wheel-up took it away).
bool tail_left(ui_shell::App& app) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr) return false;
  const hub::TranscriptEntry* entry = window->slot().pane().shown_entry();
  return entry != nullptr && !entry->view.follow_tail &&
         entry->view.scroll.max_offset() - entry->view.scroll.offset > 100;
}

// The steps after the last message was entered: its row drawn; the wheel
// up until the transcript's end is out of view; the wheel down as far as it
// goes, and the row drawn again.
void add_tail_steps(std::vector<Step>& steps,
                    const std::function<std::optional<std::uint64_t>(ui_shell::App&)>& newest) {
  steps.push_back({[](ui_shell::App& app) { return wheel_over_transcript(app, 5); }, true,
                   newest_drawn(newest, "after the last Enter")});
  steps.push_back({[](ui_shell::App& app) { return wheel_over_transcript(app, -40); }, true, tail_left});
  // Then the pointer off the transcript, as a hand leaves it for the next
  // thing: the picture shows no row under it.
  const auto away = [](ui_shell::App&) {
    return std::vector<ShellInputEvent>{pointer(ShellInputEvent::Kind::PointerMoved, 700, 30)};
  };
  steps.push_back({away, true, newest_drawn(newest, "after a wheel-down")});
}

constexpr const char* kDrawnLines =
    "\\[test\\] after the last Enter: the transcript taller than its view yes; the newest row laid out yes, "
    "wholly in view yes\n"
    "(.|\n)*\\[test\\] after the last Enter: the newest row drawn\n"
    "(.|\n)*\\[test\\] after a wheel-down: the transcript taller than its view yes; the newest row laid out yes, "
    "wholly in view yes\n"
    "(.|\n)*\\[test\\] after a wheel-down: the newest row drawn";

// ---- Live

// The live hub's item with the body `text` (the service's copy: the one
// shown while it is sent carries its sending line under the text).
std::optional<std::uint64_t> live_item(ui_shell::App& app, const std::string& text) {
  auto shell = client(app, "test").hub_shell->hold();
  hub_slot::LiveArm* live = shell->live();
  if (live == nullptr || !live->hub.model) return std::nullopt;
  for (const auto& [id, item] : live->hub.model->items)
    if (item.body == text) return item.id;
  return std::nullopt;
}

// The message `text` is the shown transcript's last row.
bool shown_last(ui_shell::App& app, std::optional<std::uint64_t> key) {
  return key && tail_of(app, *key).last;
}

class HubTailRun : public served_run::PlainServedRun {
 protected:
  HubTailRun()
      : PlainServedRun("TAVRIN_HUB_TAIL_DIR", "hub-tail", "TAVRIN_HUB_TAIL_REST", "TAVRIN_HUB_TAIL_CHAT",
                       "tok-tail-run") {}
};

TEST_F(HubTailRun, TheNewestOfMoreMessagesThanTheViewHoldsIsDrawnAndAWheelDownReachesIt) {
  const auto history_shown = [](ui_shell::App& app) {
    return deck_rests_on_hub(app) && live_item(app, "Morning from Kenji Sato").has_value();
  };
  std::vector<Step> steps{{[](ui_shell::App&) { return click(kRailHub); }, true},
                          {[](ui_shell::App&) { return click(kHubComposer); }, true, history_shown}};
  for (int n = 1; n <= kLiveMessages; ++n) {
    // The first after the click's focus; each other once the one before is
    // the service's and shows as the transcript's last row.
    std::function<bool(ui_shell::App&)> ready = composer_focused;
    if (n > 1)
      ready = [n](ui_shell::App& app) {
        return composer_focused(app) && shown_last(app, live_item(app, line_text(n - 1)));
      };
    steps.push_back({[n](ui_shell::App&) { return type_and_enter(line_text(n)); }, true, ready, kTypingQuiet});
  }
  add_tail_steps(steps, [](ui_shell::App& app) { return live_item(app, line_text(kLiveMessages)); });
  EXPECT_EXIT(run_live_client(std::move(steps)), ::testing::ExitedWithCode(0), kDrawnLines);
  if (owner_)
    program_run::expect_capture((dir_ / "ring@1.00.png").string(),
                                ui_paint_testing::docs_picture("live-program-hub-tail.png"));
}

// ---- Mock

class HubTailMockRun : public RunFolder {
 protected:
  HubTailMockRun() : RunFolder("TAVRIN_HUB_TAIL_MOCK_DIR", "hub-tail-mock") {}
};

// The mock message `n` (counted from 1) of this run, once the Hub holds it.
std::optional<std::uint64_t> mock_item(ui_shell::App& app, int n) {
  hub_slot::HubWindow* window = hub_window(app);
  if (window == nullptr) return std::nullopt;
  const std::uint64_t id = hub_slot::kFirstMockId + std::uint64_t(n - 1);
  const hub::TranscriptItem* item = window->slot().fixtures().records.get(id);
  if (item == nullptr || item->body != line_text(n)) return std::nullopt;
  return id;
}

std::vector<ShellInputEvent> click_composer(ui_shell::App& app) {
  hub_slot::HubWindow* window = hub_window(app);
  const document_host::Deck* deck = main_deck(app);
  if (window == nullptr || deck == nullptr) return {};
  const ui_paint::Rect box = window->slot().pane().composer_box();
  return click({deck->rect().x + box.x + box.width / 2, deck->rect().y + box.y + box.height / 2});
}

TEST_F(HubTailMockRun, TheNewestOfMoreMessagesThanTheViewHoldsIsDrawnAndAWheelDownReachesIt) {
  std::vector<Step> steps{{[](ui_shell::App& app) { return served_run::click_rail(app, "Hub"); }, true},
                          {click_composer, true, deck_rests_on_hub}};
  for (int n = 1; n <= kMockMessages; ++n) {
    std::function<bool(ui_shell::App&)> ready = composer_focused;
    if (n > 1)
      ready = [n](ui_shell::App& app) {
        return composer_focused(app) && shown_last(app, mock_item(app, n - 1));
      };
    steps.push_back({[n](ui_shell::App&) { return type_and_enter(line_text(n)); }, true, ready, kTypingQuiet});
  }
  add_tail_steps(steps, [](ui_shell::App& app) { return mock_item(app, kMockMessages); });
  steps.push_back(end_run());
  EXPECT_EXIT(run_client_within(120, dir_, "ring", std::move(steps)), ::testing::ExitedWithCode(0), kDrawnLines);
}

}  // namespace hub_tail_run
}  // namespace tavrin_client

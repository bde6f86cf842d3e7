// The create form: presets and trimming, the cron checker's messages and
// what they disable, live subscriptions without a schedule, schedule-only
// views, the overlap warning over the rows copied at opening, keys, the
// open lists' height and the fade.
#include "wire-pane/form.hpp"

#include <gtest/gtest.h>

#include "text-engine/testing/fonts.hpp"
#include "wire/mock.hpp"

namespace wire_pane {
namespace {

using Kind = PaneKey::Kind;

// Drives a FeedForm through its public calls: a test opens it in a mode with channels, views and
// rows, sends keys, pointer presses or choices, and reads the state that follows, such as
// create_enabled, cron_error and warning. Submitting or closing leaves outcomes, which
// take_outcomes hands over with the finished request inside. Geometry is read after a call to
// layout, and the fade moves by the seconds given to tick.
text_engine::FontSystem& fonts() { return test_fonts(); }

// With a single channel the form chooses it at opening, so a test can reach an enabled create
// without picking one.
std::vector<ChannelChoice> channels() { return {{"Holdings Watch", "Holdings Watch"}}; }

ViewChoice view(std::string name, bool schedule_only = false) {
  ViewChoice v;
  v.dashboard = "Desk";
  v.view = std::move(name);
  // Each view carries the spec of the first seed row, so a second call with the same name gives an
  // equal spec to compare a request with.
  v.spec = *wire::MockWire::seed()[0].spec;
  v.schedule_only = schedule_only;
  return v;
}

// The whole text goes in as one key to whichever field has the focus. Right after opening that is
// the topic.
void type(FeedForm& f, std::string_view text) { f.key(PaneKey::typed(std::string(text)), fonts()); }

// Leaves the focus on the schedule, so the next type() lands there. The default expression has 11
// characters; the backspaces beyond those find an empty field.
void clear_schedule(FeedForm& f) {
  f.focus = FormFocus::Schedule;
  for (int i = 0; i < 40; ++i) f.key(PaneKey::of(Kind::Backspace), fonts());
}

FeedForm signal_form() {
  FeedForm f = FeedForm::make(fonts());
  f.open_with(FormMode::Signal, channels(), {}, wire::MockWire::seed(), fonts());
  return f;
}

TEST(FeedForm, TrimmedPresetExpressionIsSelectedAndSentTrimmed) {
  FeedForm f = signal_form();
  EXPECT_EQ(f.channel.selected, 0u);  // the only channel is chosen
  type(f, "  ping ");
  clear_schedule(f);
  type(f, "  0 0 0 * * ?  ");
  // Presets are matched on the trimmed text, so the blanks typed around the expression do not stop
  // the match.
  EXPECT_EQ(f.presets.selected, kDefaultPreset);
  ASSERT_TRUE(f.create_enabled);
  f.key(PaneKey::of(Kind::Enter), fonts());
  EXPECT_FALSE(f.open);
  const auto out = f.take_outcomes();
  // A submit closes the form but leaves only the create outcome, with no Closed beside it.
  ASSERT_EQ(out.size(), 1u);
  const auto& r = std::get<FormOutcome::CreateSignal>(out[0].v).request;
  EXPECT_EQ(r.channel, "Holdings Watch");
  EXPECT_EQ(r.topic, "ping");
  EXPECT_EQ(r.cron, "0 0 0 * * ?");
  EXPECT_EQ(r.description, "");
}

TEST(FeedForm, CronMessagesAndPresetsByTable) {
  struct Case {
    const char* cron;
    const char* error;  // null: accepted
    std::optional<std::size_t> preset;
  };
  // The count errors come from five and eight fields. The last two rows differ by one letter: both
  // are accepted, but only the first is the text of a preset, index 3.
  const Case cases[] = {
      {"", "Expression is empty", std::nullopt},
      {"0 0 0 * *", "Expected at least 6 fields", std::nullopt},
      {"0 0 0 * * ? 2026 x", "Expected at most 7 fields", std::nullopt},
      {"0 0 0 1 * MON", "Day-of-month and day-of-week cannot both be specified (one must be '?')", std::nullopt},
      {"0 0 9 ? * MON-FRI", nullptr, 3},
      {"0 0 9 ? * MON-FRj", nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cron);
    FeedForm f = signal_form();
    // Create needs a topic too; with one typed, the expression alone decides create_enabled.
    type(f, "t");
    clear_schedule(f);
    type(f, c.cron);
    EXPECT_EQ(f.presets.selected, c.preset);
    if (c.error) {
      EXPECT_EQ(f.cron_error, c.error);
      EXPECT_FALSE(f.create_enabled);
    } else {
      EXPECT_FALSE(f.cron_error);
      EXPECT_TRUE(f.cron_description);
      EXPECT_TRUE(f.create_enabled);
    }
  }
}

TEST(FeedForm, LiveSubscriptionIgnoresARefusedScheduleAndSendsNone) {
  FeedForm f = FeedForm::make(fonts());
  f.open_with(FormMode::Subscription, channels(), std::vector<ViewChoice>{view("Risk")}, {}, fonts());
  type(f, "risk");
  EXPECT_FALSE(f.create_enabled);  // no view yet
  // Enter goes through the same gate as the button: while create is disabled it neither submits
  // nor closes.
  f.key(PaneKey::of(Kind::Enter), fonts());
  EXPECT_TRUE(f.open);
  f.choose_view(0, fonts());
  f.choose_publish(kPublishScheduled, fonts());
  clear_schedule(f);
  type(f, "0 0 0 1 * MON");
  EXPECT_FALSE(f.create_enabled);
  // Going back to live takes the refused expression out of the check, and the request then carries
  // no cron at all.
  f.choose_publish(kPublishLive, fonts());
  EXPECT_TRUE(f.create_enabled);
  f.submit();
  const auto out = f.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  const auto& r = std::get<FormOutcome::CreateSubscription>(out[0].v).request;
  EXPECT_FALSE(r.cron);
  EXPECT_EQ(r.spec, view("Risk").spec);
}

TEST(FeedForm, ScheduleOnlyViewForcesOnASchedule) {
  FeedForm f = FeedForm::make(fonts());
  const ViewChoice only = view("Nightly", true);
  f.open_for_view(channels(), std::vector<ViewChoice>{view("Risk")}, {}, only, fonts());
  EXPECT_EQ(f.view.selected, 0u);  // not in the list: inserted first and chosen
  EXPECT_EQ(f.views.size(), 2u);
  EXPECT_FALSE(f.publish.is_enabled(kPublishLive));
  EXPECT_EQ(f.publish.selected, kPublishScheduled);
  type(f, "n");
  f.submit();
  const auto out = f.take_outcomes();
  ASSERT_EQ(out.size(), 1u);
  const auto& r = std::get<FormOutcome::CreateSubscription>(out[0].v).request;
  // No schedule was typed, so this is the default expression the form opened with.
  EXPECT_EQ(r.cron, "0 0 0 * * ?");
  EXPECT_TRUE(r.schedule_only);
}

TEST(FeedForm, OverlapWarningReadsTheRowsCopiedAtOpening) {
  auto rows = wire::MockWire::seed();
  FeedForm f = FeedForm::make(fonts());
  f.open_with(FormMode::Signal, channels(), {}, rows, fonts());
  rows.clear();  // the pane's later listing never reaches the form
  type(f, "pnl");  // schedule 3 is Pending on this feed
  EXPECT_FALSE(f.warning.empty());
  EXPECT_TRUE(f.create_enabled);  // advice only
  // The topic is now "pn", which is only a prefix of the pending feed's topic: the warning needs
  // the whole topic to match.
  f.key(PaneKey::of(Kind::Backspace), fonts());
  EXPECT_TRUE(f.warning.empty());
}

TEST(FeedForm, EscapeClosesAnOpenListFirstAndTheListIsAtMost220High) {
  std::vector<ChannelChoice> many;
  // Thirty rows give the list enough content to press against its height limit.
  for (int i = 0; i < 30; ++i) many.push_back({"c" + std::to_string(i), "Channel " + std::to_string(i)});
  FeedForm f = FeedForm::make(fonts());
  f.open_with(FormMode::Signal, many, {}, {}, fonts());
  f.layout({0, 0, 1600, 900}, fonts());
  const Rect field = f.channel_field.rect;
  // The list opens on a full click, so the press is paired with a release at the same point.
  f.pointer_down(field.x + 4, field.y + 4, fonts());
  f.pointer_up(field.x + 4, field.y + 4, fonts());
  ASSERT_TRUE(f.channel.is_open());
  EXPECT_LE(f.channel.popup->dropdown.list.rect.height, 220.0f);
  f.key(PaneKey::of(Kind::Down), fonts());
  f.key(PaneKey::of(Kind::Enter), fonts());  // chooses, does not submit
  EXPECT_EQ(f.channel.selected, 1u);
  EXPECT_TRUE(f.open);
  f.pointer_down(field.x + 4, field.y + 4, fonts());
  f.pointer_up(field.x + 4, field.y + 4, fonts());
  f.key(PaneKey::of(Kind::Escape), fonts());
  EXPECT_FALSE(f.channel.is_open());
  EXPECT_TRUE(f.open);
  f.key(PaneKey::of(Kind::Escape), fonts());
  EXPECT_FALSE(f.open);
  const auto out = f.take_outcomes();
  // Choosing a channel and closing the list left no outcome; the one here comes from the second
  // Escape.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<FormOutcome::Closed>(out[0].v));
}

TEST(FeedForm, FadesInOverFifteenHundredthsAndOutOverATenth) {
  FeedForm f = signal_form();
  EXPECT_TRUE(f.tick(0.14f));
  // The step that ends a fade still moved it (its frame is painted); the
  // next finds the form at rest.
  EXPECT_TRUE(f.tick(0.011f));
  // 0.14 + 0.011 is 0.151, just past the 0.15 the fade takes, and the value stops at 1 instead of
  // overshooting.
  EXPECT_FLOAT_EQ(f.frame.fade, 1.0f);
  EXPECT_FALSE(f.tick(0.011f));
  f.close();
  // Closing only starts the fade out. The form stays visible until the ticks pass 0.1: 0.09 is
  // short of it, 0.101 is over.
  EXPECT_TRUE(f.visible());
  EXPECT_TRUE(f.tick(0.09f));
  EXPECT_TRUE(f.tick(0.011f));
  EXPECT_FALSE(f.visible());
  EXPECT_FALSE(f.tick(0.011f));
}

TEST(FeedForm, ScheduleRowsGrowTheFrame) {
  FeedForm f = FeedForm::make(fonts());
  f.open_with(FormMode::Subscription, channels(), std::vector<ViewChoice>{view("Risk")}, {}, fonts());
  f.layout({0, 0, 1600, 900}, fonts());
  const float live = f.frame.default_size.second;
  // A live subscription has no schedule field, which shows as a zero width.
  EXPECT_EQ(f.schedule_rect.width, 0.0f);
  f.choose_publish(kPublishScheduled, fonts());
  f.layout({0, 0, 1600, 900}, fonts());
  // Scheduling adds two rows, each one control high with a space4 gap. The size is worked out in
  // layout, hence the second call before this comparison.
  EXPECT_FLOAT_EQ(f.frame.default_size.second - live, 2 * (f.metrics.spacing.space4 + f.metrics.control_height));
  EXPECT_GT(f.schedule_rect.width, 0.0f);
}

}  // namespace
}  // namespace wire_pane

namespace wire_pane {
namespace {

// Tab steps forward through the active fields and round to the first,
// Shift+Tab back and round to the last; the fields a mode hides are passed
// over.
TEST(FeedForm, TabAndShiftTabStepThroughTheActiveFields) {
  using F = FormFocus;
  // The order is topic, description, schedule. A subscription has no description stop, and a live
  // one no schedule either, so there Tab comes back to the topic.
  struct Case {
    const char* name;
    bool signal, scheduled;
    F from;
    bool back;
    F to;
  };
  const Case cases[] = {
      {"signal: topic on", true, false, F::Topic, false, F::Description},
      {"signal: description on", true, false, F::Description, false, F::Schedule},
      {"signal: schedule round", true, false, F::Schedule, false, F::Topic},
      {"signal: none to the first", true, false, F::None, false, F::Topic},
      {"signal: topic back round", true, false, F::Topic, true, F::Schedule},
      {"signal: schedule back", true, false, F::Schedule, true, F::Description},
      {"signal: description back", true, false, F::Description, true, F::Topic},
      {"signal: none back to the last", true, false, F::None, true, F::Schedule},
      {"live subscription: topic stays", false, false, F::Topic, false, F::Topic},
      {"live subscription: back stays", false, false, F::Topic, true, F::Topic},
      {"scheduled subscription: topic on", false, true, F::Topic, false, F::Schedule},
      {"scheduled subscription: back round", false, true, F::Topic, true, F::Schedule},
      {"scheduled subscription: schedule back", false, true, F::Schedule, true, F::Topic},
  };
  const std::vector<ViewChoice> views{view("Positions")};
  for (const Case& c : cases) {
    FeedForm f = FeedForm::make(fonts());
    f.open_with(c.signal ? FormMode::Signal : FormMode::Subscription, channels(), views, wire::MockWire::seed(),
                fonts());
    if (!c.signal && c.scheduled) f.choose_publish(kPublishScheduled, fonts());
    // Set after opening and choosing, so that the case starts from its own field whatever those
    // calls left focused.
    f.focus = c.from;
    // The key counts as handled even where the focus has nowhere else to go.
    EXPECT_TRUE(f.key(c.back ? PaneKey::shifted(Kind::Tab) : PaneKey::of(Kind::Tab), fonts())) << c.name;
    EXPECT_EQ(f.focus, c.to) << c.name;
  }
}

// The focused field takes select-all and Shift-selections: what is typed
// then replaces the selection, and the form checks the new text.
TEST(FeedForm, SelectionsInTheFocusedFieldAreReplacedByWhatIsTyped) {
  FeedForm f = signal_form();
  f.focus = FormFocus::Topic;
  type(f, "ping");
  // The caret is at the end after typing, so this selects all of "ping" back to the start.
  f.key(PaneKey::shifted(Kind::Home), fonts());
  type(f, "pong");
  EXPECT_EQ(f.topic.input.text(), "pong");
  f.key(PaneKey::shifted(Kind::Left), fonts());
  f.key(PaneKey::shifted(Kind::Left), fonts());
  // Two Shift+Left steps selected "ng"; Backspace removes that selection and nothing before it,
  // leaving "po".
  f.key(PaneKey::of(Kind::Backspace), fonts());
  EXPECT_EQ(f.topic.input.text(), "po");
  f.key(PaneKey::of(Kind::SelectAll), fonts());
  f.key(PaneKey::of(Kind::Delete), fonts());
  EXPECT_EQ(f.topic.input.text(), "");
  EXPECT_FALSE(f.create_enabled) << "an emptied topic is checked again";
  // A plain Left never extends: it only ends the selection.
  type(f, "ab");
  f.key(PaneKey::of(Kind::SelectAll), fonts());
  // The caret stood at the end of "ab" and moves one step from there, so "x" lands between the
  // letters. Jumping to the start of the selection would give "xab".
  f.key(PaneKey::of(Kind::Left), fonts());
  type(f, "x");
  EXPECT_EQ(f.topic.input.text(), "axb");
}

}  // namespace
}  // namespace wire_pane

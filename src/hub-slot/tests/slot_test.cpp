// The hub slot over the mock shell: hostings sharing one shell, notices,
// the directory poll, refresh, the drain's mock core and its log lines, the
// palette background pick, and the look presets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "hub-slot/slot.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"

namespace hub_slot {
namespace {

namespace in = hub::intent;

// Hostings made within one test share the shell and directory cells held here, while each keeps
// its own pane and fixtures; the tests with two hostings rest on that split. GoogleTest builds a
// new fixture for each test, so versions, notice serials and mock ids start over every time.
class SlotTest : public ::testing::Test {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  std::shared_ptr<ShellCell> shell = mock_corpus(hub::mock::seed_accounts());
  std::shared_ptr<DirectoryCell> directory = make_directory_cell();
  std::vector<std::string> lines;
  ui_paint::Theme theme = ui_paint::Theme::light();

  // The shell's log sink appends to lines, which is how the tests read what a drain logged. The
  // sink captures this fixture, so it must not be called after the fixture is gone.
  void SetUp() override {
    shell->hold()->lines = [this](std::string_view l) { lines.emplace_back(l); };
  }
  // The look callback reads theme from the fixture when it is called, so a hosting must not
  // outlive the fixture; a local in a test body is destroyed before it. The pane gets its size
  // before the first prepare, so that frame is made at 1600 by 860.
  std::unique_ptr<HubSlot> hosting() {
    auto slot = std::make_unique<HubSlot>([this] { return WindowLook{theme, 0}; }, directory, shell,
                                          HubHostOptions::hub_window(), fonts);
    slot->pane().relayout({0, 0, 1600, 860});
    slot->prepare(1);
    return slot;
  }
  // Zero stands both for a pane that shows no entry and for an entry without blocks, so a test
  // that must tell them apart has to look at the entry itself.
  static std::size_t shown_items(HubSlot& slot) {
    const hub::TranscriptEntry* e = slot.pane().shown_entry();
    return e == nullptr ? 0 : e->view.blocks().size();
  }
  // The version is raised under the same hold as the change, because hostings find out about shell
  // changes by comparing versions. A change without the raise would leave stale() false.
  void start_counterpart() {
    auto s = shell->hold();
    s->mock()->counterpart = hub::counterpart::greeting(hub::kCounterpartConversation, s->mock()->local_user, 1000);
    ++s->version;
  }
};

TEST_F(SlotTest, AHostingStartsOnChannel202WithTheDemoContent) {
  auto slot = hosting();
  EXPECT_EQ(slot->pane().selected_channel(), 202u);
  EXPECT_EQ(slot->pane().shown_transcript(), 202u);
  EXPECT_EQ(shown_items(*slot), 3u);  // a day separator and two messages
  EXPECT_EQ(slot->fixtures().next_mock_id, 10000u);
  EXPECT_EQ(slot->fixtures().next_mock_time, 0);
}

// A sent message carries the wall clock's time of its send, so its label
// reads the time it was sent.
TEST_F(SlotTest, MockSendsNumberFromTenThousandStampedWhenSentAndStayInTheirHosting) {
  auto a = hosting();
  auto b = hosting();
  const auto before = std::int64_t(time::now_unix_ms());
  for (const char* text : {"one", "two", "three"}) {
    // Taking the intents and dropping the result empties the queue, so the drain at the end of the
    // round handles what this round's text and enter have queued.
    a->pane().take_intents();
    a->pane().insert_text(text, fonts);
    a->pane().enter(false, fonts);
    a->drain_intents();
  }
  const auto after = std::int64_t(time::now_unix_ms());
  const hub::ItemStore& records = a->fixtures().records;
  ASSERT_NE(records.get(10000), nullptr);
  ASSERT_NE(records.get(10002), nullptr);
  // Several sends can fall in one millisecond, so neighbours are compared as not decreasing
  // instead of strictly rising. The outer bounds come from clock readings taken just before the
  // first send and just after the last.
  EXPECT_GE(records.get(10000)->time_ms, before);
  EXPECT_LE(records.get(10000)->time_ms, records.get(10001)->time_ms);
  EXPECT_LE(records.get(10001)->time_ms, records.get(10002)->time_ms);
  EXPECT_LE(records.get(10002)->time_ms, after);
  EXPECT_EQ(records.get(10002)->body, "three");
  EXPECT_EQ(records.get(10002)->conversation, 202u);
  EXPECT_NE(records.get(10002)->extra_as<hub::Person>(), nullptr);
  // The 3 blocks of the demo content and one for each of the 3 sends make 6, so the sends brought
  // no further day separator.
  EXPECT_EQ(shown_items(*a), 6u);
  // The other hosting's fixtures never saw them.
  b->prepare(1);
  // b has been prepared again by now, so a null here shows that its fixtures are separate and not
  // that it missed a frame.
  EXPECT_EQ(b->fixtures().records.get(10000), nullptr);
  EXPECT_EQ(shown_items(*b), 3u);
}

// The label of a sent message reads the time it was sent, and the message
// is credited to the local user; a clock stepped back never sends a message
// before the one sent ahead of it.
TEST_F(SlotTest, ASentMessageReadsItsSendTimeAndIsTheLocalUsers) {
  auto slot = hosting();
  slot->pane().take_intents();
  MockFixtures& f = slot->fixtures();
  constexpr std::uint64_t kAt1052 = 1'785'927'150'000;  // 2026-08-05 10:52:30 UTC
  struct Case {
    std::uint64_t now;
    // The second case lies 61 s after 10:52:30, at 10:53:31. The third clock reads 09:52:30, an
    // hour before the first, yet its label stays 10:53 because the message takes the time of the
    // one sent before it.
    const char* label;
  } cases[] = {{kAt1052, "10:52"}, {kAt1052 + 61'000, "10:53"}, {kAt1052 - 3'600'000, "10:53"}};
  // Each case sends one message and mock ids rise by one, so this counter follows the id that the
  // next send will get.
  std::uint64_t id = kFirstMockId;
  for (const Case& c : cases) {
    std::vector<hub::HubIntent> send;
    send.emplace_back(in::Send{"mine", 202});
    {
      // Both cells are held just for the pass and let go at the end of the block, since a cell
      // that is still held panics on the next hold. Calling drain_pass directly lets the test
      // choose the clock.
      auto s = shell->hold();
      auto d = directory->hold();
      ASSERT_TRUE(drain_pass(*s, f, std::move(send), c.now, d->directory));
    }
    const hub::TranscriptItem* sent = f.records.get(id++);
    ASSERT_NE(sent, nullptr) << c.now;
    EXPECT_EQ(hub::state::time_of_day(sent->time_ms), c.label) << c.now;
    const hub::Person* author = sent->extra_as<hub::Person>();
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->member, hub::mock::person_ref_1());
    EXPECT_EQ(author->name, hub::mock::seed_accounts().front().name);
  }
  // The held time is exactly that of the message before, without an added millisecond, so two
  // messages can carry equal times and differ by id alone.
  EXPECT_EQ(f.records.get(kFirstMockId + 2)->time_ms, f.records.get(kFirstMockId + 1)->time_ms);
}

// One's own message is read at once: the drain's pass that appends it sets
// the marker the adopted view would ask for, so the view adopted after the
// send changes nothing more and the conversation is rebuilt once.
TEST_F(SlotTest, ASentMessageIsReadByTheDrainThatAppendsIt) {
  auto slot = hosting();
  slot->pane().take_intents();
  MockFixtures& f = slot->fixtures();
  std::vector<hub::HubIntent> send;
  send.emplace_back(in::Send{"mine", 202});
  {
    auto s = shell->hold();
    auto d = directory->hold();
    EXPECT_TRUE(drain_pass(*s, f, std::move(send), time::now_unix_ms(), d->directory));
  }
  const hub::TranscriptItem* sent = f.records.get(10000);
  ASSERT_NE(sent, nullptr);
  const auto marker = f.state.read_markers.find(202);
  ASSERT_NE(marker, f.state.read_markers.end());
  EXPECT_EQ(marker->second, (hub::ReadMarker{sent->time_ms, sent->id}));
  // The view adopted next marks its last item, the sent one: unchanged.
  slot->refresh();
  std::size_t marks = 0;
  for (hub::HubIntent& intent : slot->pane().take_intents()) {
    auto* apply = std::get_if<in::Apply>(&intent);
    if (apply == nullptr || !std::holds_alternative<hub::change::MarkRead>(apply->change)) continue;
    ++marks;
    // apply returns whether the state changed. The marker asked for here equals the one the drain
    // has already set, so the result is false and gives no cause for a second rebuild.
    EXPECT_FALSE(f.state.apply(apply->change));
  }
  // The count matters because without a MarkRead among the intents the expectation inside the loop
  // would never run, and the test would pass without testing anything.
  EXPECT_EQ(marks, 1u);
}

// The counterpart lives in the shared shell and not in a hosting's fixtures. What a sends to it
// must therefore reach b through the shell's version alone, with no intent passing through b.
TEST_F(SlotTest, TheCounterpartsChannelShowsInEveryHostingAtItsNextFrame) {
  auto a = hosting();
  auto b = hosting();
  start_counterpart();
  a->prepare(1);
  b->prepare(1);
  // Select 9001 in both hostings through the rail's action path.
  for (HubSlot* s : {a.get(), b.get()}) {
    hub::HubPane& p = s->pane();
    p.select_conversation(2, hub::kCounterpartConversation);
    p.take_intents();
    s->refresh();
  }
  // The count is taken after the selection, so it measures the counterpart's conversation and not
  // the channel the hosting started on.
  const std::size_t before = shown_items(*b);
  a->pane().insert_text("hi", fonts);
  a->pane().enter(false, fonts);
  a->drain_intents();
  {
    auto s = shell->hold();
    ASSERT_TRUE(s->mock()->counterpart);
    // The counterpart is moved to a time 5 s ahead of the clock, so that what it does in that span
    // happens now and the test need not wait for it.
    s->mock()->counterpart->advance(std::int64_t(time::now_unix_ms()) + 5000);
    ++s->version;
  }
  // b is prepared before a, so its new items cannot depend on a frame of the hosting that sent the
  // message.
  b->prepare(1);
  a->prepare(1);
  EXPECT_GT(shown_items(*b), before);
  EXPECT_EQ(shown_items(*a), shown_items(*b));
  EXPECT_EQ(a->fixtures().records.get(10000), nullptr) << "the counterpart consumed the send";
}

TEST_F(SlotTest, ANoticePostedTwiceShowsTwiceAndNotInALaterHosting) {
  auto a = hosting();
  const std::vector<std::string> notice{"Channel renamed"};
  shell->hold()->post_notices(notice);
  a->prepare(1);
  EXPECT_EQ(a->pane().notice().text, "Channel renamed");
  EXPECT_EQ(a->pane().notice().target, 1);
  // Clearing the notice first makes the next check meaningful: a target of 1 after the second post
  // can then come from that post alone.
  a->pane().set_notice(std::nullopt, fonts);
  shell->hold()->post_notices(notice);
  a->prepare(1);
  EXPECT_EQ(a->pane().notice().target, 1) << "the same text under a new serial shows again";
  EXPECT_EQ(shell->hold()->notice_serial, 2u);
  // This hosting is made when the serial already stands at 2. It counts the notices up to there as
  // seen, so its first prepare shows none of them.
  auto later = hosting();
  EXPECT_FALSE(later->pane().notice().label) << "a hosting made after the notice does not show it";
}

TEST_F(SlotTest, PollSeesADirectoryChangeOnce) {
  auto a = hosting();
  EXPECT_FALSE(a->poll(false));
  // The publish raises the directory's revision, and that is what poll notices. The first poll
  // after it returns true and takes note of the revision, so the second returns false.
  hubcore::publish_directory(*directory, identity_core::Directory{});
  EXPECT_EQ(directory->hold()->revision, 1u);
  EXPECT_TRUE(a->poll(false));
  EXPECT_FALSE(a->poll(false));
  // Passing true makes poll report a change although nothing was published since the last call.
  EXPECT_TRUE(a->poll(true));
}

TEST_F(SlotTest, RefreshTakesTheShellVersionAndMarksDirty) {
  auto a = hosting();
  EXPECT_FALSE(a->dirty);
  // The hold is a temporary that ends with this statement, which leaves the cell free for the
  // calls that follow.
  ++shell->hold()->version;
  EXPECT_TRUE(a->stale());
  a->refresh();
  EXPECT_EQ(a->shell_seen, shell->hold()->version);
  EXPECT_TRUE(a->dirty);
  EXPECT_FALSE(a->stale());
}

TEST_F(SlotTest, DrainLinesOfTheMockCore) {
  auto a = hosting();
  // The two holds end when the lambda returns, so the test can hold the shell again for its own
  // checks. The clock is fixed at 1 because none of these intents is checked for its time.
  auto drain = [&](std::vector<hub::HubIntent> intents) {
    auto s = shell->hold();
    auto d = directory->hold();
    return drain_pass(*s, a->fixtures(), std::move(intents), 1, d->directory);
  };
  // The result of a pass tells whether it changed anything. The unknown channel, the unknown event
  // and the answer without a counterpart give false; the delete and the create give true. Each of
  // the five logs one line either way.
  EXPECT_FALSE(drain({in::DeleteChannel{777}}));
  EXPECT_TRUE(drain({in::DeleteChannel{202}}));
  EXPECT_FALSE(drain({in::Inspect{424242}}));
  EXPECT_FALSE(drain({in::Answer{"q-1", std::string("a\nb"), std::nullopt}}));
  EXPECT_TRUE(drain({in::CreateChannel{"  Desk  ", std::string("Ops")}}));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[hub] mock: delete asked for unknown channel #777; dropped\n");
  EXPECT_EQ(lines[1], "[hub] mock: deleted channel #202\n");
  EXPECT_EQ(lines[2], "[hub] inspect asked for unknown fixture event #424242; dropped\n");
  // The newline inside the answer is logged as a backslash and an n, so the entry stays on one
  // line.
  EXPECT_EQ(lines[3], "[hub] answer q-1: Some(\"a\\nb\") None -- no counterpart behind this corpus\n")
      << "outside text is escaped";
  EXPECT_NE(lines[4].find("[hub] mock: created channel '"), std::string::npos);
  EXPECT_NE(lines[4].find(" in 'Ops'"), std::string::npos);
  ASSERT_EQ(shell->hold()->created.size(), 1u);
  // The name was asked for as "  Desk  "; the spaces around it are trimmed before the channel is
  // made.
  EXPECT_EQ(shell->hold()->created[0].name, "Desk");
  EXPECT_EQ(shell->hold()->created[0].second, std::optional<std::string>("Desk"))
      << "the mock gives the new channel's share key (its name) with the channel";
}

// A channel made with the rail's dialog while a direct message is selected
// (the hosting's start) is a channel like the others, listed in the
// channels' own folder, and the hosting shows it at once.
TEST_F(SlotTest, AChannelMadeInAHostingIsFiledAsAChannelAndSelected) {
  auto a = hosting();
  auto b = hosting();
  ASSERT_EQ(a->pane().selected_channel(), 202u);
  // While the name dialog is open, the inserted text and the enter go to it and not to the message
  // composer, which is why the text ends up as a channel name.
  a->pane().rail_popups().open_name_dialog(true, fonts);
  a->pane().insert_text("Desk notes", fonts);
  a->pane().enter(false, fonts);
  a->drain_intents();
  // This is a reference into a's own channel list, so nothing further down may add or remove
  // channels in a while it is in use.
  const hub::Conversation& made = a->fixtures().channels.back();
  ASSERT_EQ(made.name, "Desk notes");
  EXPECT_EQ(made.kind, hub::kChannel);
  EXPECT_EQ(a->pane().selected_channel(), made.id);
  EXPECT_EQ(a->pane().shown_transcript(), made.id);
  EXPECT_FALSE(a->pane().selected_section()) << "a channel selected in the channels' own folder";
  EXPECT_FALSE(a->fixtures().state.paths.contains(made.id)) << "filed in the channels' own folder";
  const auto folders = a->pane().rail().folder_list();
  EXPECT_NE(std::find(folders.begin(), folders.end(), std::pair<std::string, std::string>{"Channels", "Channels"}),
            folders.end());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[hub] mock: created channel 'Desk notes' as #" + std::to_string(made.id) + "\n");
  // b drains as well before its selection is checked, so the result covers a hosting that has run
  // its own pass after the channel was made.
  b->drain_intents();
  EXPECT_EQ(b->pane().selected_channel(), 202u) << "another hosting keeps its own selection";
}

TEST_F(SlotTest, TheLastWhoHasAccessWinsAndHostRowsReachTheShell) {
  auto a = hosting();
  {
    auto s = shell->hold();
    auto d = directory->hold();
    // One batch carries two access requests with a host row between them. The shell has a single
    // place for the access request, so the later one replaces the earlier, while host rows are
    // gathered in a list. The row's literal is split because an a right after \x1f would be read
    // as a further hex digit of the escape.
    drain_pass(*s, a->fixtures(),
               {in::WhoHasAccess{"first", 1}, in::HostRow{"changes\x1f" "a", 1}, in::WhoHasAccess{"second", 2}}, 1,
               d->directory);
  }
  auto s = shell->hold();
  ASSERT_TRUE(s->access_request);
  EXPECT_EQ(s->access_request->first, "second");
  EXPECT_EQ(s->access_request->second, "second");
  ASSERT_EQ(s->host_rows.size(), 1u);
  EXPECT_TRUE(lines.empty()) << "nothing reached the core";
}

TEST_F(SlotTest, InspectOfAKnownEventTitlesItWithTheChannel) {
  auto a = hosting();
  {
    auto s = shell->hold();
    // An inspection is put in place first, so that the check at the end can see the request clear
    // it.
    s->inspection = Inspection{};
    auto d = directory->hold();
    drain_pass(*s, a->fixtures(), {in::Inspect{172}}, 1, d->directory);
  }
  auto s = shell->hold();
  ASSERT_TRUE(s->inspect_request);
  EXPECT_EQ(s->inspect_request->event, 172u);
  // The intent names just the event; the conversation was looked up in the hosting's fixtures,
  // where event 172 belongs to channel 202.
  EXPECT_EQ(s->inspect_request->conversation, 202u);
  EXPECT_FALSE(s->inspection) << "a new request clears the inspection";
}

// The request carries the item's run state, so the inspector's header can
// say which earlier item it settles ("resolves #152").
TEST_F(SlotTest, InspectCarriesTheItemsRunState) {
  auto a = hosting();
  struct Case {
    std::uint64_t event;
    std::optional<std::uint64_t> resolves;
  };
  // The item without a settled one comes second on purpose: if the request were updated in part
  // and not replaced, the 152 of the first case would still be there.
  for (const Case& c : std::vector<Case>{{153, 152}, {172, std::nullopt}}) {
    {
      auto s = shell->hold();
      auto d = directory->hold();
      drain_pass(*s, a->fixtures(), {in::Inspect{c.event}}, 1, d->directory);
    }
    auto s = shell->hold();
    ASSERT_TRUE(s->inspect_request) << c.event;
    EXPECT_EQ(s->inspect_request->event, c.event);
    EXPECT_EQ(s->inspect_request->resolves, c.resolves) << c.event;
  }
}

TEST_F(SlotTest, SecondHolderOfACellIsAProgrammingError) {
  // A hold is exclusive even within one thread, and a second one throws at once instead of
  // waiting. That is why the other tests put their holds in small blocks or temporaries.
  auto held = shell->hold();
  EXPECT_THROW(shell->hold(), base::Panic);
}

TEST_F(SlotTest, LookIsDarkBelowHalfLuminance) {
  ui_paint::Theme t = ui_paint::Theme::light();
  // For a grey the luminance equals the channel value, so these two lie on either side of one
  // half: 127/255 is about 0.498 and 128/255 about 0.502.
  t.colours[ui_paint::slot::kWindow] = {127, 127, 127, 1};
  EXPECT_TRUE(look_is_dark(t));
  t.colours[ui_paint::slot::kWindow] = {128, 128, 128, 1};
  EXPECT_FALSE(look_is_dark(t));
}

TEST_F(SlotTest, PresetsAndTheirIndexCheck) {
  EXPECT_EQ(look_preset(0).text[0], (hub::TextPair{20.5f, 26}));
  EXPECT_EQ(look_preset(1).body(), (hub::TextPair{14, 20}));
  EXPECT_EQ(look_preset(2).extra_text, (hub::TextPair{13.5f, 19}));
  // The presets are numbered 0 to 2, and an index past the end panics instead of falling back to
  // one of them.
  EXPECT_THROW(look_preset(3), base::Panic);
  // The rail's and the dialogs' own texts follow the preset, the medium
  // one keeping the defaults; the rows around them keep their lengths.
  EXPECT_EQ(look_preset(1).rail, hub::RailStyle{});
  EXPECT_EQ(look_preset(1).dialog_title, hub::HubLook{}.dialog_title);
  struct Case {
    std::size_t preset;
    float badge, panel_name, panel_label, panel_header;
    hub::TextPair dialog_title;
  };
  // Only the small and the large preset are listed, since the medium one has been compared with
  // the defaults above. Values stand in the order of the struct's fields.
  const Case cases[] = {{0, 9.5f, 12, 9.5f, 9.5f, {12, 17.5f}}, {2, 12, 15.5f, 12.5f, 12, {15.5f, 23}}};
  for (const Case& c : cases) {
    const hub::HubLook look = look_preset(c.preset);
    EXPECT_EQ(look.rail.badge_text_size, c.badge) << c.preset;
    EXPECT_EQ(look.rail.panel_name_size, c.panel_name) << c.preset;
    EXPECT_EQ(look.rail.panel_label_size, c.panel_label) << c.preset;
    EXPECT_EQ(look.rail.panel_header_size, c.panel_header) << c.preset;
    EXPECT_EQ(look.dialog_title, c.dialog_title) << c.preset;
    EXPECT_EQ(look.rail.row_height, hub::RailStyle{}.row_height) << c.preset;
    EXPECT_EQ(look.rail.panel_row, hub::RailStyle{}.panel_row) << c.preset;
    EXPECT_EQ(look.list_row_height, hub::HubLook{}.list_row_height) << c.preset;
  }
}

TEST_F(SlotTest, PanelBackgroundPick) {
  const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  const ui_paint::Linear plain = palette_background(p, false);
  // The palette's component is narrowed to float before the comparison, as the returned colour
  // holds floats and an exact match needs the same rounding on both sides.
  EXPECT_EQ(plain[0], float(p.clear[0]));
  ui_paint::Palette lighter = p;
  lighter.control_quiet = {0.9f, 0.9f, 0.9f, 1};
  lighter.hover = {0.1f, 0.1f, 0.1f, 1};
  // With the flag set, control_quiet is taken while it is lighter than hover, here 0.9 against
  // 0.1. Once hover is the lighter one, at 0.95, the pick falls back to canvas and not to hover.
  EXPECT_EQ(palette_background(lighter, true), lighter.control_quiet);
  lighter.hover = {0.95f, 0.95f, 0.95f, 1};
  EXPECT_EQ(palette_background(lighter, true), lighter.canvas);
}

TEST_F(SlotTest, NowUnixMsIsZeroBefore1970) {
  // One nanosecond before 1970 gives 0; the result is unsigned, so a negative time has to be
  // clamped or it would wrap to a huge number.
  EXPECT_EQ(time::unix_ms_of(-1, 999'999'999), 0u);
  EXPECT_EQ(time::unix_ms_of(0, -5), 0u);
  // One second and 2.5 ms make 1002: the part below a millisecond is cut off, not rounded.
  EXPECT_EQ(time::unix_ms_of(1, 2'500'000), 1002u);
  // The bound is a time in 2020 counted in milliseconds, so a clock that returned seconds by
  // mistake would fall far below it.
  EXPECT_GT(time::now_unix_ms(), 1'600'000'000'000u);
}

}  // namespace
}  // namespace hub_slot

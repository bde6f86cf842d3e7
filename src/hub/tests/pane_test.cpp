// The hub pane: layout by table, the intents its gestures queue, the
// composer (send, Enter, Shift+Enter, drafts), the question card by click
// and by key, view adoption, the fades of its tick, the paint order and
// the routing of pointer and key input.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "hub/cards.hpp"
#include "hub/pane.hpp"
#include "hub/run_card.hpp"
#include "identity-core/directory.hpp"
#include "markdown/style.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"

namespace hub {
namespace {

using ui_core_test::Recorder;

struct Demo {
  identity_core::Directory directory;
  ItemStore items = mock::seed_items(directory);
  std::vector<Conversation> conversations = mock::seed_conversations();
  std::vector<Person> people = mock::seed_directory();
  LocalUser user = mock::seed_accounts().front().local_user();
  HubState state = mock::seed_state();
  ItemKindTable kinds = mock::item_kind_table();
  std::vector<PendingQuestion> questions;

  HubView view(std::optional<std::uint64_t> selected) {
    return model::build_view(items, conversations, people, user, state, {selected.has_value(), selected.value_or(0)},
                             kinds, questions);
  }
};

class PaneTest : public ::testing::Test {
 protected:
  ui_core::FontSystem& fonts = test_fonts();
  MarkdownTheme theme = std::make_shared<markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  std::shared_ptr<ItemRenderers> renderers = [] {
    auto r = std::make_shared<ItemRenderers>();
    auto style = std::make_shared<CardStyle>();
    r->register_renderer("msg", message_renderer(false, style));
    r->register_renderer("run", run_renderer);
    r->register_renderer("day", day_renderer(style));
    return r;
  }();
  Demo demo;

  std::unique_ptr<HubPane> pane(HubPaneConfig config = {}) {
    if (!config.selected_channel && config.conversation_kind == 0) config.selected_channel = 202;
    auto p = std::make_unique<HubPane>(config, theme, renderers, fonts);
    p->relayout({0, 0, 1600, 852});
    p->adopt_view(demo.view(p->selected_channel()));
    settle(*p);
    p->take_intents();
    return p;
  }
  void settle(HubPane& p, int frames = 30) {
    const HubPalette palette = HubPalette::for_look(ui_paint::Palette::from_theme(ui_paint::Theme::light()), false);
    for (int i = 0; i < frames; ++i) {
      p.tick(1.0f / 60, fonts);
      p.prepare(fonts, palette, 1);
    }
  }
  template <class T>
  static std::vector<T> of(const std::vector<HubIntent>& intents) {
    std::vector<T> out;
    for (const HubIntent& i : intents)
      if (const T* t = std::get_if<T>(&i)) out.push_back(*t);
    return out;
  }
};

// --- Layout --------------------------------------------------------------------------

TEST_F(PaneTest, LayoutByTable) {
  struct Case {
    const char* name;
    bool members_open, rail_open, has_rail, no_header;
    float rail_w, members_w, header;
  };
  const Case cases[] = {
      {"rail open, members closed", false, true, true, false, 320, 0, 44},
      {"rail and members open", true, true, true, false, 320, 280, 44},
      {"rail closed", false, false, true, false, 0, 0, 44},
      {"no rail at all", false, true, false, false, 0, 0, 44},
      {"embedded, no header", true, true, true, true, 320, 280, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubPaneConfig config;
    config.members_open = c.members_open;
    config.rail_open = c.rail_open;
    config.has_rail = c.has_rail;
    config.no_header = c.no_header;
    auto p = std::make_unique<HubPane>(config, theme, renderers, fonts);
    p->relayout({0, 0, 1600, 900});
    EXPECT_NEAR(p->rail_split().first_rect().width, c.rail_w, 1.0f);
    EXPECT_EQ(p->rail_visible(), c.rail_w > 0);
    // The members panel takes 0.22 of the main area (less the divider).
    const float main = 1600 - c.rail_w;
    if (c.members_w > 0) {
      EXPECT_NEAR(p->members_split().second_rect().width, main * 0.22f, 1.5f);
    }
    EXPECT_EQ(p->members_visible(), c.members_w > 0);
    const TranscriptLayout t = p->transcript_layout();
    EXPECT_EQ(t.content.y, c.header);
    EXPECT_EQ(t.composer.height, 36) << "an empty composer";
    const float footer = c.no_header ? 46 : 36;
    EXPECT_EQ(t.footer.height, footer);
    EXPECT_EQ(t.footer.y + footer, 900);
    EXPECT_EQ(t.status.height, 26);
    EXPECT_EQ(t.handle.height, 7);
    EXPECT_EQ(t.handle.y, t.composer.y - 3.5f);
    EXPECT_EQ(t.content.y + t.content.height, t.status.y);
    EXPECT_EQ(p->splitter_x().has_value(), c.rail_w > 0);
    EXPECT_EQ(p->cursor_hint().has_value(), c.members_w > 0);
  }
}

TEST_F(PaneTest, WithoutComposerTheContentTakesTheColumn) {
  HubPaneConfig config;
  config.has_composer = false;
  auto p = std::make_unique<HubPane>(config, theme, renderers, fonts);
  p->relayout({0, 0, 1000, 600});
  const TranscriptLayout t = p->transcript_layout();
  EXPECT_EQ(t.content.height, 600 - 44);
  EXPECT_EQ(t.composer, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(t.footer, (Rect{0, 0, 0, 0}));
}

TEST_F(PaneTest, ComposerGrowsToItsMaximumAndAHandSetHeightToHalfTheColumn) {
  auto p = pane();
  p->insert_text("one", fonts);
  for (int i = 0; i < 4; ++i) p->enter(true, fonts), p->insert_text("more", fonts);
  settle(*p, 2);
  EXPECT_EQ(p->composer_height(), 5 * 20 + 16);
  for (int i = 0; i < 6; ++i) p->enter(true, fonts), p->insert_text("more", fonts);
  settle(*p, 2);
  EXPECT_EQ(p->composer_height(), 160);
  // A resize drag to 300 px in a column 500 high under a 44 px header: half of 456.
  p->relayout({0, 0, 1600, 500});
  settle(*p, 2);
  const TranscriptLayout t = p->transcript_layout();
  p->pointer_down(t.handle.x + 400, t.handle.y + 3, fonts);
  p->pointer_drag(t.handle.x + 400, t.handle.y + 3 - (300 - t.composer.height), fonts);
  p->pointer_up();
  settle(*p, 2);
  EXPECT_EQ(p->composer_height(), 228);
  EXPECT_EQ(of<intent::LayoutChanged>(p->take_intents()).size(), 1u);
}

// --- Intents ----------------------------------------------------------------------------

TEST_F(PaneTest, SelectingAnotherChannelFollowsItOnce) {
  auto p = pane();
  auto hit = [&](std::uint64_t id) -> std::optional<std::pair<float, float>> {
    const Rect r = *p->rail_rect();
    for (float y = r.y + 44; y < r.y + r.height; y += 8) {
      auto e = p->rail().entry_at(r.x + 60, y);
      if (e && e->id == id) return std::pair{r.x + 60, y};
    }
    return std::nullopt;
  };
  const auto at = hit(101);
  ASSERT_TRUE(at);
  p->pointer_down(at->first, at->second, fonts);
  p->pointer_up();
  const auto intents = p->take_intents();
  ASSERT_EQ(of<intent::FollowChannel>(intents).size(), 1u);
  EXPECT_EQ(of<intent::FollowChannel>(intents)[0].channel, 101u);
  EXPECT_EQ(p->selected_channel(), 101u);
  p->pointer_down(at->first, at->second, fonts);
  p->pointer_up();
  EXPECT_TRUE(of<intent::FollowChannel>(p->take_intents()).empty()) << "the same channel again queues nothing";
}

// A channel named in the rail's new-channel dialog is filed beside the
// selected channel: in its folder when that is not the channels' own, else
// under the channels' own. A direct message, a mailbox or an agent session
// selected gives no folder: theirs are no place for a channel.
TEST_F(PaneTest, ANewChannelTakesTheSelectedChannelsFolderOnly) {
  demo.state.paths.erase(102);  // a channel in the channels' own folder
  struct Case {
    std::uint64_t selected;
    const char* what;
    std::optional<std::string> section;
  };
  const Case cases[] = {
      {106, "a channel in a folder of its own", std::string("Trading Ops/Equity")},
      {102, "a channel in the channels' own folder", std::nullopt},
      {202, "a direct message in 'Direct Messages'", std::nullopt},
      {301, "an agent session in 'Direct Messages'", std::nullopt},
      {104, "a mailbox in a folder of its own", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HubPaneConfig config;
    config.selected_channel = c.selected;
    auto p = pane(config);
    p->rail_popups().open_name_dialog(true, fonts);
    p->insert_text("  Desk notes ", fonts);
    p->enter(false, fonts);
    const auto created = of<intent::CreateChannel>(p->take_intents());
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].name, "Desk notes");
    EXPECT_EQ(created[0].section, c.section);
  }
}

TEST_F(PaneTest, AdoptingQueuesMarkReadWithTheLastItem) {
  auto p = pane();
  p->adopt_view(demo.view(202));
  const auto reads = of<intent::Apply>(p->take_intents());
  ASSERT_EQ(reads.size(), 1u);
  const auto* mark = std::get_if<change::MarkRead>(&reads[0].change);
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->conversation, 202u);
  EXPECT_EQ(mark->item_id, 173u);
}

// A channel that holds no message says so where its transcript would be;
// one with messages shows them and no such line.
TEST_F(PaneTest, AnEmptyChannelSaysSoInPlaceOfItsTranscript) {
  Conversation quiet;
  quiet.name = "quiet desk";
  quiet.id = 990;
  demo.conversations.push_back(quiet);
  HubPaneConfig config;
  config.selected_channel = 990;
  auto p = pane(config);
  EXPECT_TRUE(p->shows_empty_state());
  Recorder rec;
  p->paint(rec);
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "No messages here yet."), texts.end());

  auto busy = pane();
  EXPECT_FALSE(busy->shows_empty_state());
  Recorder busy_rec;
  busy->paint(busy_rec);
  const auto busy_texts = busy_rec.texts();
  EXPECT_EQ(std::find(busy_texts.begin(), busy_texts.end(), "No messages here yet."), busy_texts.end());
}

// While a fetch is retried, a band under the header names what is missing;
// the transcript starts below it and the composer stays where it was. The
// band goes with the last part, and the layout is as before.
TEST_F(PaneTest, TheRetryBandTakesItsHeightOffTheTopOfTheTranscript) {
  auto p = pane();
  const TranscriptLayout before = p->transcript_layout();
  EXPECT_FALSE(p->missing_rect().has_value());
  p->set_missing({"the history of fx-desk", "your channel access"});
  settle(*p, 2);
  const TranscriptLayout with = p->transcript_layout();
  const std::optional<Rect> band = p->missing_rect();
  ASSERT_TRUE(band.has_value());
  EXPECT_EQ(band->y, before.content.y) << "right under the header";
  EXPECT_EQ(band->height, 2 * p->look().composer_padding + p->look().label_line_height);
  EXPECT_EQ(with.content.y, band->y + band->height);
  EXPECT_EQ(with.content.height, before.content.height - band->height);
  EXPECT_EQ(with.composer.y, before.composer.y);
  Recorder rec;
  p->paint(rec);
  const auto texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "The history of fx-desk and your channel access could not be loaded \u2014 retrying\u2026"),
            texts.end());
  p->set_missing({});
  settle(*p, 2);
  EXPECT_FALSE(p->missing_rect().has_value());
  EXPECT_EQ(p->transcript_layout().content.y, before.content.y);
  EXPECT_EQ(p->transcript_layout().content.height, before.content.height);
}

// A band with more to say than one line holds is wrapped, never cut: read
// line after line it is the whole sentence, what went wrong at its end, and
// the band grows by a line for each, the transcript starting below it.
TEST_F(PaneTest, TheRetryBandWrapsItsWholeSentence) {
  const std::vector<std::string> parts{"the history of desk-commentary", "the history of commentary-runs",
                                       "the history of positions-monitor", "the history of Invoice Triage",
                                       "the history of EU Equity Rebalance Check", "your channel access"};
  const struct {
    float width;
    std::size_t min_lines;
  } widths[] = {{1600, 1}, {900, 2}, {640, 3}};
  for (const auto& w : widths) {
    SCOPED_TRACE(w.width);
    auto p = pane();
    p->relayout({0, 0, w.width, 852});
    p->set_missing(parts);
    settle(*p, 2);
    Recorder rec;
    p->paint(rec);
    const std::optional<Rect> band = p->missing_rect();
    ASSERT_TRUE(band.has_value());
    std::vector<std::string> lines;
    for (const auto& op : rec.of("text"))
      if (band->contains(op.rect.x, op.rect.y + 1)) {
        EXPECT_LE(op.rect.y + p->look().small().line, band->y + band->height) << op.name << ": below the band";
        lines.push_back(op.name);
      }
    ASSERT_GE(lines.size(), w.min_lines);
    std::string joined;
    for (const std::string& l : lines) joined += (joined.empty() ? "" : " ") + l;
    EXPECT_EQ(joined, p->missing_text());
    EXPECT_TRUE(joined.ends_with("could not be loaded \u2014 retrying\u2026")) << joined;
    EXPECT_EQ(band->height, 2 * p->look().composer_padding + float(lines.size()) * p->look().label_line_height);
    EXPECT_EQ(p->content_rect().y, band->y + band->height);
  }
}

// A shown channel whose history is being fetched again is not called empty.
TEST_F(PaneTest, AChannelWhoseHistoryIsMissingIsNotCalledEmpty) {
  Conversation quiet;
  quiet.name = "quiet desk";
  quiet.id = 990;
  demo.conversations.push_back(quiet);
  HubPaneConfig config;
  config.selected_channel = 990;
  auto p = pane(config);
  ASSERT_TRUE(p->shows_empty_state());
  p->set_missing({"the history of quiet desk"}, {990});
  settle(*p, 2);
  EXPECT_FALSE(p->shows_empty_state());
  Recorder rec;
  p->paint(rec);
  const auto texts = rec.texts();
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "No messages here yet."), texts.end());
  // Another channel's history missing leaves the empty state as it is.
  p->set_missing({"the history of fx-desk"}, {202});
  EXPECT_TRUE(p->shows_empty_state());
}

TEST_F(PaneTest, MembersToggleFromTheStackAndThePanelHeader) {
  auto p = pane();
  EXPECT_FALSE(p->members_open());
  const Rect middle = p->members_split().first_rect();
  const auto stack = p->header().members_rect({middle.x, middle.y, middle.width, 44});
  ASSERT_TRUE(stack);
  p->pointer_down(stack->x + 2, stack->y + stack->height / 2, fonts);
  p->pointer_up();
  EXPECT_TRUE(p->members_open());
  settle(*p, 30);  // the panel slides open over 0.28 s
  ASSERT_TRUE(p->members_visible());
  const Rect panel = p->members_split().second_rect();
  p->pointer_down(panel.x + 20, panel.y + 10, fonts);  // anywhere on its header strip
  p->pointer_up();
  EXPECT_FALSE(p->members_open());
  EXPECT_EQ(of<intent::LayoutChanged>(p->take_intents()).size(), 2u);
}

// A split sliding open or shut asks for the next frame on every tick until
// it rests, a tick that moved it by nothing (no time passed) included: the
// host stops drawing when the pane says nothing changes, and a slide that
// said so half-way stayed there, the members panel drawn half open and its
// close mark dead, until the pointer moved.
TEST_F(PaneTest, ASlidingSplitAsksForFramesUntilItRests) {
  const struct {
    const char* name;
    void (HubPane::*toggle)();
    bool (HubPane::*open)() const;
  } splits[] = {{"members", &HubPane::toggle_members, &HubPane::members_visible},
                {"rail", &HubPane::toggle_rail, &HubPane::rail_visible}};
  for (const auto& split : splits) {
    SCOPED_TRACE(split.name);
    auto p = pane();
    const bool was_open = ((*p).*split.open)();
    for (const bool want_open : {!was_open, was_open}) {
      ((*p).*split.toggle)();
      EXPECT_TRUE(p->tick(0, fonts)) << "a tick with no time passed ended the slide";
      int frames = 0;
      while (p->tick(1.0f / 60, fonts) && frames < 600) ++frames;
      EXPECT_GT(frames, 5) << "the slide took no frames";
      EXPECT_LT(frames, 600) << "the slide never came to rest";
      EXPECT_EQ(((*p).*split.open)(), want_open);
      EXPECT_FALSE(p->tick(0, fonts)) << "a split at rest still asks for frames";
    }
  }
}

// A press on the conversation's title in the header hides the rail and,
// once hidden ("Hide channels" in the rail's menu does that too), shows it
// again: the title is the one way back to a hidden rail. A pane built
// without a rail has no such title press and never shows one.
TEST_F(PaneTest, TitleTogglesTheRailOnlyWhenThePaneHasOne) {
  const struct {
    bool has_rail;
    bool visible_after_first, visible_after_second;
    std::size_t layout_changes;
  } cases[] = {{true, false, true, 2}, {false, false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.has_rail ? "with a rail" : "without a rail");
    HubPaneConfig config;
    config.has_rail = c.has_rail;
    auto p = pane(config);
    EXPECT_EQ(p->rail_visible(), c.has_rail);
    std::vector<bool> visible;
    std::size_t changes = 0;
    for (int press = 0; press < 2; ++press) {
      const Rect middle = p->members_split().first_rect();
      const Rect strip{middle.x, middle.y, middle.width, 44};
      const std::optional<Rect> title = p->header().title_rect(strip, p->rail_visible());
      EXPECT_EQ(title.has_value(), c.has_rail) << "press " << press;
      // Where the title is drawn: its first letters, a little in from the
      // header's inset.
      const float x = title ? title->x + 10 : middle.x + 20;
      p->pointer_down(x, middle.y + 22, fonts);
      p->pointer_up();
      settle(*p);  // the rail slides over 0.28 s
      visible.push_back(p->rail_visible());
      changes += of<intent::LayoutChanged>(p->take_intents()).size();
    }
    EXPECT_EQ(visible, (std::vector<bool>{c.visible_after_first, c.visible_after_second}));
    EXPECT_EQ(changes, c.layout_changes);
    // Hiding it directly: a pane with a rail does; one without stays as it is.
    p->toggle_rail();
    settle(*p);
    EXPECT_FALSE(p->rail_visible());
    EXPECT_EQ(p->take_intents().empty(), !c.has_rail);
  }
}

// --- Composer ---------------------------------------------------------------------------

TEST_F(PaneTest, EnterSendsTheTrimmedTextAndClearsTheDraft) {
  auto p = pane();
  p->insert_text("  hello  ", fonts);
  p->enter(false, fonts);
  const auto intents = p->take_intents();
  const auto sends = of<intent::Send>(intents);
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].text, "hello");
  EXPECT_EQ(sends[0].conversation, 202u);
  const auto applies = of<intent::Apply>(intents);
  ASSERT_EQ(applies.size(), 1u);
  EXPECT_EQ(std::get<change::SetDraft>(applies[0].change), (change::SetDraft{"", 202}));
  EXPECT_EQ(p->composer_text(), "");
}

TEST_F(PaneTest, ShiftEnterBreaksTheLineAndBlanksSendNothing) {
  auto p = pane();
  p->insert_text("a", fonts);
  p->enter(true, fonts);
  p->insert_text("b", fonts);
  EXPECT_EQ(p->composer_text(), "a\nb");
  EXPECT_TRUE(p->take_intents().empty());
  p->enter(false, fonts);
  EXPECT_EQ(of<intent::Send>(p->take_intents())[0].text, "a\nb");
  p->insert_text("   ", fonts);
  p->enter(false, fonts);
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty());
  EXPECT_EQ(p->composer_text(), "");
}

TEST_F(PaneTest, SwitchingConversationSavesTheUntrimmedDraft) {
  auto p = pane();
  p->insert_text(" half typed ", fonts);
  demo.state.drafts[101] = "draft of 101";
  p->adopt_view(demo.view(101));
  p->tick(0, fonts);
  const auto applies = of<intent::Apply>(p->take_intents());
  bool saved = false;
  for (const auto& a : applies) {
    if (const auto* d = std::get_if<change::SetDraft>(&a.change); d && d->conversation == 202) {
      EXPECT_EQ(d->text, " half typed ");
      saved = true;
    }
  }
  EXPECT_TRUE(saved);
  EXPECT_EQ(p->composer_text(), "draft of 101");
  EXPECT_EQ(p->draft_owner(), 101u);
}

// A view that shows no conversation for a moment (the model rebuilt while
// an assistant's session is made) saves what was typed as the draft; what
// the user types meanwhile is kept too, after that draft, once the
// conversation shows again: no keystroke is lost to the gap.
TEST_F(PaneTest, TextTypedWhileNoConversationShowsFollowsTheDraftBack) {
  auto p = pane();
  p->insert_text("h", fonts);
  p->adopt_view(demo.view(std::nullopt));
  p->tick(0, fonts);
  bool saved = false;
  for (const auto& a : of<intent::Apply>(p->take_intents()))
    if (const auto* d = std::get_if<change::SetDraft>(&a.change); d && d->conversation == 202 && d->text == "h")
      saved = true;
  EXPECT_TRUE(saved) << "the text typed is the conversation's draft while none shows";
  EXPECT_EQ(p->draft_owner(), std::nullopt);
  p->insert_text("ello", fonts);
  demo.state.drafts[202] = "h";
  p->adopt_view(demo.view(202));
  p->tick(0, fonts);
  EXPECT_EQ(p->composer_text(), "hello");
  EXPECT_EQ(p->draft_owner(), 202u);
  p->enter(false, fonts);
  const auto sends = of<intent::Send>(p->take_intents());
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].text, "hello");
}

// A pane bound to no conversation yet (an assistant before its session):
// Enter sends nothing and keeps the text, held; when the host opens the
// conversation, the text goes there, once.
TEST_F(PaneTest, EnterWithNoConversationHoldsTheTextForTheConversationOpenedNext) {
  auto p = pane();
  p->select_conversation(1, 0);
  p->adopt_view(demo.view(std::nullopt));
  settle(*p, 2);
  p->take_intents();
  p->insert_text("hello", fonts);
  p->enter(false, fonts);
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty());
  EXPECT_EQ(p->composer_text(), "hello");
  EXPECT_TRUE(p->held_send());
  p->select_conversation(2, 101);
  p->adopt_view(demo.view(101));
  settle(*p, 2);
  const auto sends = of<intent::Send>(p->take_intents());
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].text, "hello");
  EXPECT_EQ(sends[0].conversation, 101u);
  EXPECT_EQ(p->composer_text(), "");
  EXPECT_FALSE(p->held_send());
  settle(*p, 2);
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty()) << "sent once";
  // Text typed, never entered, follows the conversation into its composer
  // but is not sent.
  p->select_conversation(1, 0);
  p->adopt_view(demo.view(std::nullopt));
  settle(*p, 2);
  p->insert_text("draft", fonts);
  p->select_conversation(2, 102);
  p->adopt_view(demo.view(102));
  settle(*p, 2);
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty());
  EXPECT_EQ(p->composer_text(), "draft");
}

// A held send never goes to a conversation the pane took by itself (the
// rail's first row, when a view selects one): the text stays, unsent.
TEST_F(PaneTest, AHeldSendNeverGoesToAConversationThePaneTookByItself) {
  auto p = pane();
  p->adopt_view(demo.view(std::nullopt));
  settle(*p, 2);
  p->take_intents();
  p->insert_text("for the assistant", fonts);
  p->enter(false, fonts);
  ASSERT_TRUE(p->held_send());
  p->adopt_view(demo.view(202));
  settle(*p, 2);
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty());
  EXPECT_NE(p->composer_text().find("for the assistant"), std::string::npos);
  EXPECT_FALSE(p->held_send());
}

TEST_F(PaneTest, QuestionAnsweredByKeyAndByClick) {
  Question q;
  q.id = "q-1";
  q.prompt = "Publish?";
  q.choices = {{"yes", "Publish now"}, {"no", "Do not publish"}};
  demo.questions.push_back({q, 202, kWaiting});
  auto p = pane();
  ASSERT_TRUE(p->question_card().key);
  // Keys: the first Down selects the first option, Enter answers with it.
  p->move_cursor(text_engine::Motion::Down, false, fonts);
  EXPECT_TRUE(p->question_card().keyboard);
  EXPECT_EQ(p->question_card().options.selected, 0u);
  EXPECT_TRUE(p->send_enabled());
  p->enter(false, fonts);
  auto answers = of<intent::Answer>(p->take_intents());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (intent::Answer{"q-1", std::string("yes"), std::nullopt}));
  // The first Up selects the last option.
  auto q2 = pane();
  q2->move_cursor(text_engine::Motion::Up, false, fonts);
  EXPECT_EQ(q2->question_card().options.selected, 1u);
  // Click: the second option's row.
  settle(*q2, 2);
  const Rect row = q2->question_card().options.row_rect(1);
  q2->pointer_down(row.x + 5, row.y + row.height / 2, fonts);
  q2->pointer_up();
  answers = of<intent::Answer>(q2->take_intents());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].choice, std::string("no"));
  // The close mark dismisses it.
  const Rect close = q2->question_card().close.rect;
  q2->pointer_down(close.x + 4, close.y + 4, fonts);
  q2->pointer_up();
  answers = of<intent::Answer>(q2->take_intents());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (intent::Answer{"q-1", std::nullopt, std::nullopt}));
}

TEST_F(PaneTest, MentionPopupTakesUpDownEnterAndEscape) {
  auto p = pane();
  p->insert_text("@", fonts);
  ASSERT_TRUE(p->mentions().open());
  const std::size_t n = p->mentions().rows.size();
  for (std::size_t i = 0; i < n; ++i) p->move_cursor(text_engine::Motion::Down, false, fonts);
  EXPECT_EQ(p->mentions().selected, 0u) << "Down n times wraps to the first";
  EXPECT_TRUE(p->has_popup());
  const std::string name = p->mentions().rows[0].member.display_name;
  p->enter(false, fonts);
  EXPECT_EQ(p->composer_text(), "@" + name + " ");
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty());
  p->insert_text("@", fonts);
  ASSERT_TRUE(p->mentions().open());
  p->dismiss_popups();
  EXPECT_FALSE(p->mentions().open());
  EXPECT_FALSE(p->has_popup());
}

TEST_F(PaneTest, APressOutsideTheMentionListOnlyClosesIt) {
  auto p = pane();
  p->insert_text("@", fonts);
  ASSERT_TRUE(p->mentions().open());
  const Rect send = p->send_button_rect(p->transcript_layout().footer);
  p->pointer_down(send.x + 5, send.y + 5, fonts);
  p->pointer_up();
  EXPECT_FALSE(p->mentions().open());
  EXPECT_TRUE(of<intent::Send>(p->take_intents()).empty()) << "the press reached nothing else";
}

// --- Tick, notice, paint -----------------------------------------------------------------

TEST_F(PaneTest, NoticeFadesInOverAQuarterSecondAndOut) {
  auto p = pane();
  p->set_notice(std::string("Saved"), fonts);
  p->tick(0.125f, fonts);
  EXPECT_NEAR(p->notice().opacity, 0.5f, 1e-5);
  p->tick(0.2f, fonts);
  EXPECT_EQ(p->notice().opacity, 1);
  p->set_notice(std::nullopt, fonts);
  p->tick(0.25f, fonts);
  EXPECT_EQ(p->notice().opacity, 0);
  EXPECT_FALSE(p->notice().label) << "a faded notice no longer exists";
}

TEST_F(PaneTest, MoreButtonFadesInOver024AndOutOver06Seconds) {
  auto p = pane();
  const Rect rail = *p->rail_rect();
  p->pointer_move(rail.x + 40, rail.y + 300);
  p->tick(0.12f, fonts);
  EXPECT_NEAR(p->rail_popups().fade, 0.5f, 1e-4);
  p->tick(0.2f, fonts);
  EXPECT_EQ(p->rail_popups().fade, 1);
  p->pointer_move(rail.x + rail.width + 400, rail.y + 300);
  p->tick(0.3f, fonts);
  EXPECT_NEAR(p->rail_popups().fade, 0.5f, 1e-4);
}

TEST_F(PaneTest, AdoptingAnEqualViewRebuildsNothing) {
  HubPaneConfig config;
  config.members_open = true;
  auto p = pane(config);
  const std::uint64_t builds = p->members_panel().builds();
  const std::size_t blocks = p->shown_entry()->view.blocks().size();
  const auto* first = p->shown_entry()->view.blocks().front().content.get();
  p->adopt_view(demo.view(202));
  EXPECT_EQ(p->members_panel().builds(), builds);
  EXPECT_EQ(p->shown_entry()->view.blocks().size(), blocks);
  EXPECT_EQ(p->shown_entry()->view.blocks().front().content.get(), first) << "the block was kept, not rebuilt";
  // One more item: only it is added.
  TranscriptItem extra = TranscriptItem::make(9000, 202, 40'000'000, "msg", "late reply");
  demo.items.upsert(std::move(extra));
  p->adopt_view(demo.view(202));
  EXPECT_EQ(p->shown_entry()->view.blocks().size(), blocks + 1);
  EXPECT_EQ(p->shown_entry()->view.blocks().front().content.get(), first);
  EXPECT_EQ(p->transcript_count(), 1u);
}

TEST_F(PaneTest, SplitsAnimateOverPoint28Seconds) {
  auto p = pane();
  const float open = p->rail_split().first_rect().width;
  p->toggle_rail();
  p->tick(0.14f, fonts);
  const float half = p->rail_split().first_rect().width;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, open);
  p->tick(0.14f, fonts);
  EXPECT_FALSE(p->rail_visible());
}

// The enabled Send button's label over its fill, in every look and in both
// footers (the hub's and the assistant's, which has no header): the WCAG
// contrast of the two drawn colours reaches 4.5:1.
TEST_F(PaneTest, TheEnabledSendLabelReadsOverItsFillInEveryLook) {
  const struct {
    const char* name;
    ui_paint::Theme theme;
    bool dark;
  } looks[] = {{"Light", ui_paint::Theme::light(), false},
               {"Dark", ui_paint::Theme::dark(), true},
               {"Terminal", ui_paint::Theme::terminal(), true}};
  for (const auto& look : looks) {
    for (const bool no_header : {false, true}) {
      SCOPED_TRACE(std::string(look.name) + (no_header ? ", no header" : ""));
      HubPaneConfig config;
      config.no_header = no_header;
      auto p = pane(config);
      p->insert_text("hello", fonts);
      ASSERT_TRUE(p->send_enabled());
      const HubPalette palette = HubPalette::for_look(ui_paint::Palette::from_theme(look.theme), look.dark);
      p->tick(1.0f / 60, fonts);
      p->prepare(fonts, palette, 1);
      Recorder rec;
      p->paint(rec);
      const auto it = std::find_if(rec.ops.rbegin(), rec.ops.rend(),
                                   [](const auto& op) { return op.kind == "text" && op.name == "Send"; });
      ASSERT_NE(it, rec.ops.rend());
      // The button: the last fill drawn under the label's origin.
      const auto fill = std::find_if(it, rec.ops.rend(), [&](const auto& op) {
        return (op.kind == "round" || op.kind == "fill") && op.rect.contains(it->rect.x + 1, it->rect.y + 1);
      });
      ASSERT_NE(fill, rec.ops.rend());
      EXPECT_EQ(fill->colour, table::to_paint(palette.table.accent)) << "the enabled button is not the accent";
      EXPECT_GE(ui_paint::contrast_ratio(it->colour.argb(), fill->colour.argb()), ui_paint::kMinContrast);
    }
  }
}

TEST_F(PaneTest, PaintOrderRailHeaderMembersComposer) {
  HubPaneConfig config;
  config.members_open = true;
  auto p = pane(config);
  Recorder rec;
  p->paint(rec);
  ASSERT_FALSE(rec.ops.empty());
  // The rail ground first, the Send label last of the composer's texts.
  EXPECT_EQ(rec.ops.front().kind, "fill");
  EXPECT_EQ(rec.ops.front().rect, *p->rail_rect());
  const auto texts = rec.texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Send");
  // The members divider is a 1-px line from the header's bottom.
  const Rect region = p->members_split().second_rect();
  bool divider = false;
  for (const auto& op : rec.of("fill"))
    if (op.rect.x == region.x && op.rect.width == 1 && op.rect.y == region.y + 43) divider = true;
  EXPECT_TRUE(divider);
}

// --- Routing -------------------------------------------------------------------------

TEST_F(PaneTest, WheelScrollsTheRegionUnderThePointer) {
  auto p = pane();
  const Rect content = p->content_rect();
  const auto* entry = p->shown_entry();
  ASSERT_NE(entry, nullptr);
  p->wheel(content.x + 50, content.y + 50, -3 * 32);  // towards the top: clamped
  EXPECT_EQ(p->shown_entry()->view.scroll.offset, 0);
  const Rect rail = *p->rail_rect();
  p->wheel(rail.x + 20, rail.y + 300, 96);
  EXPECT_EQ(p->shown_entry()->view.scroll.offset, 0) << "the rail took it";
}

// A channel lifted in the rail stays under the pointer while the wheel
// scrolls the rail beneath it: the gap moves to the rows that scrolled
// under the pointer, as it would for a move of the pointer.
TEST_F(PaneTest, WheelingTheRailDuringAChannelDragMovesTheGap) {
  auto p = pane();
  p->relayout({0, 0, 1600, 260});  // a rail shorter than its rows
  settle(*p);
  table::Table& t = p->rail().table;
  ASSERT_GT(t.scroll_y.content, t.scroll_y.viewport + 2 * t.row_height) << "the rail must scroll";
  const Rect rail = *p->rail_rect();
  // The first channel row under the rail's top, pressed and lifted.
  float y = t.body_top() + t.row_height / 2;
  while (y < t.rect.y + t.rect.height && !p->rail().entry_at(rail.x + 40, y)) y += t.row_height;
  ASSERT_LT(y, t.rect.y + t.rect.height) << "no channel row in the rail";
  p->pointer_down(rail.x + 40, y, fonts);
  p->pointer_drag(rail.x + 40, y + 6, fonts);
  ASSERT_TRUE(t.row_drag && t.row_drag->started);
  const std::uint64_t before = t.row_drag->slot;
  p->wheel(rail.x + 40, y + 6, 2 * t.row_height);
  ASSERT_GE(t.scroll_y.offset, t.row_height) << "the rail did not scroll a row";
  EXPECT_GT(t.row_drag->slot, before) << "the gap stayed where the pointer no longer is";
}

// While the rail popups are open the wheel does nothing: neither the menu,
// however long, nor the rail under it moves.
TEST_F(PaneTest, AnOpenContextMenuLeavesTheWheelUnused) {
  auto p = pane();
  p->relayout({0, 0, 1600, 260});  // a rail that could scroll
  settle(*p);
  ASSERT_GT(p->rail().table.scroll_y.content, p->rail().table.scroll_y.viewport + 96);
  const Rect r = *p->rail_rect();
  std::optional<std::pair<float, float>> at;
  std::uint64_t id = 0;
  for (float y = r.y + 44; y < r.y + r.height && !at; y += 8) {
    if (auto e = p->rail().entry_at(r.x + 60, y)) {
      at = std::pair{r.x + 60, y};
      id = e->id;
    }
  }
  ASSERT_TRUE(at);
  // More host items than the pane is high.
  std::vector<HostMenuItem> many;
  for (int i = 0; i < 80; ++i) many.push_back({"i" + std::to_string(i), "Item " + std::to_string(i), true});
  p->set_opened_target({{id, many}});
  ASSERT_TRUE(p->context_click(at->first, at->second, fonts));
  ASSERT_TRUE(p->rail_popups().context_menu_open());
  const float rail_before = p->rail().table.scroll_y.offset;
  p->wheel(at->first, at->second, 96);
  EXPECT_FLOAT_EQ(p->rail_popups().context_menu().scroll, 0);
  EXPECT_EQ(p->rail().table.scroll_y.offset, rail_before);
  EXPECT_TRUE(p->rail_popups().context_menu_open());
}

TEST_F(PaneTest, PointerGoneClearsHover) {
  auto p = pane();
  const Rect title = p->members_split().first_rect();
  p->pointer_move(title.x + 30, title.y + 20);
  p->pointer_move(-10000, -10000);
  EXPECT_FALSE(p->header().title_hovered);
}

TEST_F(PaneTest, AnInspectLinkOutsideTheShownConversationIsRefused) {
  auto p = pane();
  // The transcript's items are 172 and 173; a link to event 112 (channel
  // 102) must not reach the inspector.
  EXPECT_TRUE(p->queue_inspect(173));
  EXPECT_FALSE(p->queue_inspect(112));
  const auto inspects = of<intent::Inspect>(p->take_intents());
  ASSERT_EQ(inspects.size(), 1u);
  EXPECT_EQ(inspects[0].event, 173u);
}

// A message that was not sent carries its send-again link in its body: a
// click on the link queues `Resend` for that message, and a send-again of
// an item the pane does not show is refused.
TEST_F(PaneTest, ASendAgainLinkInAMessageQueuesItsResend) {
  auto p = pane();
  demo.items.upsert(TranscriptItem::make(9002, 202, 50'000'000, "msg",
                                         "lost words\n\n*Not sent: no reply* \u00b7 [Send again](resend:9002)"));
  p->adopt_view(demo.view(202));
  settle(*p);
  p->take_intents();
  // The pointer pressed and released over the transcript, bottom up, until
  // a press lands on the link.
  const Rect content = p->transcript_layout().content;
  std::vector<intent::Resend> resends;
  for (float y = content.y + content.height - 2; y > content.y && resends.empty(); y -= 3) {
    for (float x = content.x + 2; x < content.x + content.width && resends.empty(); x += 6) {
      p->pointer_move(x, y);
      p->pointer_down(x, y, fonts);
      p->pointer_up();
      resends = of<intent::Resend>(p->take_intents());
    }
  }
  ASSERT_EQ(resends.size(), 1u) << "no press on the transcript reached the link";
  EXPECT_EQ(resends[0].item, 9002u);
  EXPECT_FALSE(p->queue_resend(112)) << "an item of another channel";
  EXPECT_TRUE(of<intent::Resend>(p->take_intents()).empty());
}

// A press on a run card's header turns the card over in the view and is
// told as a `SetDisclosed` change; once the state has taken it, the next
// view keeps the card as the press left it (closing, then opening again).
TEST_F(PaneTest, RunCardTogglePressBecomesSetDisclosedAndSurvivesTheNextView) {
  HubPaneConfig config;
  config.selected_channel = 101;
  auto p = pane(config);
  constexpr std::uint64_t kRun = 106;
  const auto block_of = [&]() -> std::size_t {
    const auto i = p->shown_entry()->view.find_block(kRun);
    EXPECT_TRUE(i.has_value());
    return i.value_or(0);
  };
  const auto press_header = [&] {
    const markdown::MarkdownView& v = p->shown_entry()->view;
    const std::size_t i = block_of();
    const float y = v.rect().y + v.tops()[i] - v.scroll.offset + 12;
    ASSERT_TRUE(v.rect().contains(v.rect().x + 40, y)) << "the run card is on screen";
    p->pointer_down(v.rect().x + 40, y, fonts);
    p->pointer_up();
  };
  ASSERT_TRUE(demo.state.disclosed.contains(kRun)) << "the demo opens this card";
  ASSERT_FALSE(p->shown_entry()->view.blocks()[block_of()].spec.collapsed);
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "opened" : "closed");
    press_header();
    EXPECT_EQ(p->shown_entry()->view.blocks()[block_of()].spec.collapsed, !open);
    const auto applies = of<intent::Apply>(p->take_intents());
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].change, HubChange(change::SetDisclosed{kRun, open}));
    EXPECT_TRUE(demo.state.apply(applies[0].change));
    p->adopt_view(demo.view(101));
    settle(*p, 2);
    EXPECT_EQ(p->shown_entry()->view.blocks()[block_of()].spec.collapsed, !open) << "kept by the next view";
    for (const intent::Apply& a : of<intent::Apply>(p->take_intents()))
      EXPECT_FALSE(std::holds_alternative<change::SetDisclosed>(a.change)) << "the disclosure is not told twice";
  }
}

// A server that sends every frame twice: the repeated message (same id) is
// one block of the transcript, whether both copies land before one adoption
// or the second after the first was shown.
TEST_F(PaneTest, ARepeatedEventIsOneBlockOfTheTranscript) {
  auto p = pane();
  const std::size_t blocks = p->shown_entry()->view.blocks().size();
  const TranscriptItem once = TranscriptItem::make(9001, 202, 40'000'000, "msg", "sent twice");
  demo.items.upsert(once);
  demo.items.upsert(once);
  p->adopt_view(demo.view(202));
  settle(*p, 2);
  EXPECT_EQ(p->shown_entry()->view.blocks().size(), blocks + 1);
  demo.items.upsert(once);
  p->adopt_view(demo.view(202));
  settle(*p, 2);
  EXPECT_EQ(p->shown_entry()->view.blocks().size(), blocks + 1);
  std::size_t keyed = 0;
  for (const auto& b : p->shown_entry()->view.blocks()) keyed += b.spec.key && *b.spec.key == 9001;
  EXPECT_EQ(keyed, 1u);
}

}  // namespace
}  // namespace hub

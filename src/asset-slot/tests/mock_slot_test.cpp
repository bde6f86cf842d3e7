// The asset slot over its mock arm: previews, the edit/commit road, the
// dialog state and change notices, against the seeded built-in store.
#include <gtest/gtest.h>

#include "explorer-core/catalogue.hpp"
#include "slot_fixture.hpp"

namespace asset_slot {
namespace {

using namespace asset_slot::testing;

// A catalogued entry of another kind than the orchestrator role. It previews as plain text with a
// single version, so the tests use it wherever they need a second asset or a short history.
constexpr std::string_view kHubAgent = "config/System/Default/Hub Agent";

// Each test gets its own slot over a new mock arm, so versions written or editing turned off in
// one test don't reach the next. `lines` must stay declared before `slot`: members initialise in
// declaration order, and the slot's initialiser calls `lines.sink()`.
struct MockSlot : ::testing::Test {
  Lines lines;
  std::shared_ptr<AssetSlot> slot = AssetSlot::new_mock(lines.sink());

  // Opens the orchestrator role for editing and takes the open ask.
  EditorAsk::OpenEdit open_orchestrator() {
    // The request is answered at the pump, which also sets the slot's clock to kNow. Taking the
    // asks empties the queue, so a test's next take sees just what followed the opening. The size
    // check is an EXPECT because a gtest ASSERT can't be used in a function that returns a value;
    // an empty result falls back to a default OpenEdit.
    slot->open_edit(kOrchestrator);
    EXPECT_TRUE(slot->pump(kNow));
    auto opened = only<EditorAsk::OpenEdit>(slot->take_editor_asks());
    EXPECT_EQ(opened.size(), 1u);
    return opened.empty() ? EditorAsk::OpenEdit{} : opened.front();
  }
};

// One preview asks for two things, the body and the version list. Both wait for a pump, and both
// replies carry the token given here, 7, so that a caller can tell which preview they answer.
TEST_F(MockSlot, PreviewAnswersOnlyAtTheNextPumpWithTheCallersToken) {
  slot->preview(kOrchestrator, std::nullopt, 7);
  EXPECT_TRUE(slot->take_define_updates().empty());
  EXPECT_TRUE(slot->has_work());

  ASSERT_TRUE(slot->pump(kNow));
  const auto updates = slot->take_define_updates();
  const auto bodies = only<DefineUpdate::ShowBody>(updates);
  const auto versions = only<DefineUpdate::ShowVersions>(updates);
  ASSERT_EQ(bodies.size(), 1u);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(bodies[0].id, kOrchestrator);
  EXPECT_EQ(bodies[0].token, 7u);
  // A role is markdown; the newest text is version 3's.
  const auto* md = std::get_if<InspectBody::Markdown>(&bodies[0].body.v);
  ASSERT_NE(md, nullptr);
  EXPECT_TRUE(md->text.starts_with("(v3 \xE2\x80\x94 current. Reviewed 12 Aug.)\n\n")) << md->text.substr(0, 60);
  EXPECT_EQ(versions[0].token, 7u);
  // The labels come newest first, so index 0 is v3, the same version whose text the body shows
  // when no version is asked for.
  EXPECT_EQ(label_texts(versions[0].labels), kOrchestratorLabels);
  EXPECT_EQ(versions[0].labels[0].version, 3u);
  // Both replies were delivered by the first pump, so nothing is pending and a second pump reports
  // no movement.
  EXPECT_FALSE(slot->has_work());
  EXPECT_FALSE(slot->pump(kNow));
}

// Covers the entries without a hand-written history: a config entry is known and has one generated
// text and one version, while a tool id is not known to the slot at all.
TEST_F(MockSlot, OtherEntriesHoldOneTemplatedVersionAndToolsHoldNone) {
  EXPECT_TRUE(slot->is_known(kHubAgent));
  EXPECT_FALSE(slot->is_known("tool/*all*"));
  slot->preview(kHubAgent, std::nullopt, 1);
  slot->pump(kNow);
  const auto updates = slot->take_define_updates();
  const auto bodies = only<DefineUpdate::ShowBody>(updates);
  ASSERT_EQ(bodies.size(), 1u);
  const auto* text = std::get_if<InspectBody::Text>(&bodies[0].body.v);
  ASSERT_NE(text, nullptr);
  // The generated text opens with title, kind and id on separate lines, then a blank line and the
  // description. The two checks pin its start and end and leave the middle free to change.
  EXPECT_TRUE(text->text.starts_with("# Hub Agent\nkind: Config\nid: config/System/Default/Hub Agent\n\nAn agent "))
      << text->text;
  EXPECT_TRUE(text->text.ends_with("work here exactly as they will there.)\n"));
  const auto versions = only<DefineUpdate::ShowVersions>(updates);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(label_texts(versions[0].labels), (std::vector<std::string>{"v1 \xC2\xB7 28 Jul 26"}));
}

// A failed body is still shown, as a notice in place of the text, so the preview doesn't stay
// blank. A failed version list gives no update, which leaves the list already on display
// untouched.
TEST_F(MockSlot, AnUnknownIdAnswersANoticeAndKeepsTheVersionList) {
  slot->preview("no/such/asset", std::nullopt, 3);
  slot->pump(kNow);
  const auto updates = slot->take_define_updates();
  ASSERT_EQ(updates.size(), 1u);  // the failed version list is dropped
  const auto body = only<DefineUpdate::ShowBody>(updates).at(0);
  EXPECT_EQ(body.body, (InspectBody{InspectBody::Notice{"The store couldn't answer: NotFound"}}));
}

// Walks one edit through a refused commit and an accepted one. The base is the version the edited
// text started from; a commit is written when that base is still the newest version, and otherwise
// comes back as a conflict with the dialog left open.
TEST_F(MockSlot, EditConflictsOnAStaleBaseThenCommitsOverTheNewOne) {
  const EditorAsk::OpenEdit opened = open_orchestrator();
  EXPECT_EQ(opened.title, "Edit Role \xE2\x80\x94 orchestrator");
  EXPECT_EQ(opened.subtitle, "Based on v3 \xC2\xB7 commits as v4");
  EXPECT_EQ(opened.base, 3u);
  EXPECT_EQ(opened.payload, PayloadKind::Markdown);
  EXPECT_TRUE(opened.text.starts_with("(v3 "));
  EXPECT_TRUE(slot->dialog_open());
  EXPECT_EQ(slot->under_edit(), std::optional<std::string>(kOrchestrator));

  // The store's newest version is 3, so base 2 is stale and nothing is written.
  slot->commit_reported(CommitReport{"x", 2});
  ASSERT_TRUE(slot->pump(kNow + 10));
  // The conflict carries 3, the base to send with the next commit, and the subtitle to show with
  // it. After this reply a repeated commit can go through without reopening the dialog.
  EXPECT_EQ(slot->take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitConflict{"Based on v3 \xC2\xB7 commits as v4",
                                                                       std::string(kConflictText), 3}}}));
  EXPECT_TRUE(slot->dialog_open());
  // A refused commit writes nothing, so there is no change to announce.
  EXPECT_TRUE(slot->take_define_updates().empty());

  // Base 3 now matches the newest version, so the text is stored as v4 and the dialog ends.
  slot->commit_reported(CommitReport{"x", 3});
  ASSERT_TRUE(slot->pump(kNow + 20));
  EXPECT_EQ(slot->take_editor_asks(), (std::vector<EditorAsk>{EditorAsk{EditorAsk::CommitDone{}}}));
  // The store's own change notice for the commit arrives in the same pump:
  // one AssetChanged only.
  EXPECT_EQ(slot->take_define_updates(), (std::vector<DefineUpdate>{DefineUpdate{DefineUpdate::AssetChanged{std::string(kOrchestrator)}}}));
  EXPECT_FALSE(slot->dialog_open());
  EXPECT_FALSE(slot->under_edit());
  EXPECT_TRUE(lines.has("[asset] commit system/role/orchestrator \xE2\x86\x92 v4 by ana.lind"));
  // The history runs oldest first, the reverse of the labels: three seeded versions plus this
  // commit make four, and back() is v4.
  const auto* history = slot->mock_store()->history(kOrchestrator);
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->size(), 4u);
  EXPECT_EQ(history->back().text, "x");
  EXPECT_EQ(history->back().at_ms, kNow + 10);  // the clock of the pump before the commit
}

// The dialog check happens when a reply arrives, not when the request is made. All three requests
// are accepted while no dialog is open; in the single pump the first reply opens the dialog, and
// the two after it are dropped with a line each.
TEST_F(MockSlot, RepliesWhileADialogIsOpenAreDroppedWithTheirLine) {
  slot->open_edit(kOrchestrator);
  slot->open_edit(kHubAgent);
  slot->open_view(kHubAgent, std::nullopt);
  ASSERT_TRUE(slot->pump(kNow));
  const auto asks = slot->take_editor_asks();
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(std::get<EditorAsk::OpenEdit>(asks[0].v).base, 3u);
  EXPECT_EQ(slot->under_edit(), std::optional<std::string>(kOrchestrator));
  EXPECT_TRUE(lines.has("[asset] edit config/System/Default/Hub Agent: dropped \xE2\x80\x94 a dialog is already open"));
  EXPECT_TRUE(lines.has("[asset] view config/System/Default/Hub Agent: dropped \xE2\x80\x94 a dialog is already open"));
}

// A change to the asset being edited is held back rather than announced, and released when the
// dialog ends.
TEST_F(MockSlot, AChangeToTheAssetUnderEditWaitsUntilTheDialogEnds) {
  open_orchestrator();
  // Writes v4 straight into the store as another user, so the slot learns of it through a change
  // notice and not through a commit of its own.
  slot->mock_store()->seed_version(kOrchestrator, "tomas.berg", kNow, "someone else");
  // Taking in the notice counts as movement even though no update is queued yet.
  EXPECT_TRUE(slot->pump(kNow));
  EXPECT_TRUE(slot->take_define_updates().empty());
  EXPECT_EQ(slot->deferred_change(), std::optional<std::string>(kOrchestrator));

  // A report without text means the dialog was closed; its base is not used for a commit. The held
  // change is queued by the next pump.
  slot->commit_reported(CommitReport{std::nullopt, 0});  // closed without a commit
  EXPECT_FALSE(slot->dialog_open());
  // No reply arrives, yet the release counts as movement.
  EXPECT_TRUE(slot->pump(kNow + 1));
  EXPECT_EQ(slot->take_define_updates(), (std::vector<DefineUpdate>{DefineUpdate{DefineUpdate::AssetChanged{std::string(kOrchestrator)}}}));
  // The held change is released once; nothing is left for a later pump.
  EXPECT_FALSE(slot->pump(kNow + 2));
}

// A successful commit announces the asset itself, so the change held during the edit would be a
// second notice for the same asset and is thrown away.
TEST_F(MockSlot, AWrittenCommitDiscardsTheDeferredChange) {
  open_orchestrator();
  slot->mock_store()->seed_version(kOrchestrator, "tomas.berg", kNow, "v4 by someone else");
  slot->pump(kNow);
  // The other user's write made v4 the newest, so base 4 is current and this commit is written
  // instead of answered with a conflict.
  slot->commit_reported(CommitReport{"mine", 4});
  slot->pump(kNow + 1);
  EXPECT_EQ(slot->take_define_updates().size(), 1u);
  EXPECT_FALSE(slot->deferred_change());
  EXPECT_FALSE(slot->pump(kNow + 2));
  EXPECT_TRUE(slot->take_define_updates().empty());
}

// Two writes give two store notices, but the queue holds one AssetChanged per asset and pump, so a
// listener refreshes once.
TEST_F(MockSlot, NoticesForOneAssetInOnePumpQueueOneChange) {
  slot->mock_store()->seed_version(kHubAgent, "tomas.berg", kNow, "a");
  slot->mock_store()->seed_version(kHubAgent, "tomas.berg", kNow, "b");
  EXPECT_TRUE(slot->pump(kNow));
  EXPECT_EQ(slot->take_define_updates(), (std::vector<DefineUpdate>{DefineUpdate{DefineUpdate::AssetChanged{std::string(kHubAgent)}}}));
}

// A viewer occupies the dialog just as an editor does, but it puts no asset under edit. That
// difference is what makes the slot refuse a commit reported from it.
TEST_F(MockSlot, AViewerOpensAnEarlierVersionAndNeverCommits) {
  slot->open_view(kOrchestrator, 1);
  ASSERT_TRUE(slot->pump(kNow));
  const auto views = only<EditorAsk::OpenView>(slot->take_editor_asks());
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].title, "View Role \xE2\x80\x94 orchestrator");
  EXPECT_EQ(views[0].subtitle, "v1 \xE2\x80\x94 read-only (an earlier version)");
  // Version 1 is the catalogue's own document text, without the leading "(v3 ...)" note that the
  // newest version carries.
  EXPECT_EQ(views[0].text, std::string(*explorer_core::catalogue::document_text(kOrchestrator)));
  EXPECT_TRUE(slot->dialog_open());
  EXPECT_FALSE(slot->under_edit());

  slot->commit_reported(CommitReport{"edited in a viewer", 1});
  EXPECT_TRUE(lines.has("[asset] a commit reported with no asset under edit; dropped"));
  // The refused report sent nothing to the store, and it doesn't close the viewer either; a report
  // without text does that.
  EXPECT_EQ(slot->pending_count(), 0u);
  EXPECT_TRUE(slot->dialog_open());
  slot->commit_reported(CommitReport{std::nullopt, 0});
  EXPECT_FALSE(slot->dialog_open());
}

// With editing disabled, the slot answers the version list itself with an empty one, before any
// pump, and still echoes the token.
TEST_F(MockSlot, WithoutAnEditorWindowNothingOpensAndNoVersionsAreOffered) {
  slot->disable_editing();
  slot->preview(kOrchestrator, std::nullopt, 5);
  // At once, and only the text is asked.
  EXPECT_EQ(slot->take_define_updates(), (std::vector<DefineUpdate>{DefineUpdate{DefineUpdate::ShowVersions{std::string(kOrchestrator), {}, 5}}}));
  // The body request is the one thing pending. The open_edit and open_view calls below are refused
  // at once, so the count stays at 1.
  EXPECT_EQ(slot->pending_count(), 1u);
  slot->open_edit(kOrchestrator);
  slot->open_view(kOrchestrator, 2);
  EXPECT_EQ(slot->pending_count(), 1u);
  EXPECT_TRUE(lines.has(
      "[asset] edit system/role/orchestrator: no editor window this session (refused at boot) -- nothing opens"));
  EXPECT_TRUE(lines.has(
      "[asset] view system/role/orchestrator: no editor window this session (refused at boot) -- nothing opens"));
}

// Here the request was accepted before editing was disabled, so the refusal has to come at the
// reply. Without that second check an ask would be queued for a window that doesn't exist.
TEST_F(MockSlot, EditingTurnedOffBeforeTheReplyDropsTheOpen) {
  slot->open_edit(kOrchestrator);
  slot->disable_editing();
  slot->pump(kNow);
  EXPECT_TRUE(slot->take_editor_asks().empty());
  EXPECT_FALSE(slot->dialog_open());
  EXPECT_TRUE(lines.has("[asset] edit system/role/orchestrator: dropped \xE2\x80\x94 no editor window this session"));
}

// The mock arm has no session behind it: an event gets a fixed line, a number finds no node, there
// is no live object and no timed work. A share target is the id itself, even for a tool id the
// slot doesn't hold.
TEST_F(MockSlot, SessionEventsNumbersAndSharesOnTheMockArm) {
  slot->route_event(machine_shell::SessionItem{auth::event::Disconnected{}});
  EXPECT_TRUE(lines.has(kMockEventLine));
  EXPECT_FALSE(slot->node_for_number("42"));
  EXPECT_EQ(slot->share_target("tool/*all*"), std::optional<std::string>("tool/*all*"));
  EXPECT_EQ(slot->live(), nullptr);
  EXPECT_FALSE(slot->next_due());
}

// An id is quoted in the lines the slot writes. A raw newline in it would split one line in two,
// and the second half would read like a commit line of the slot's own.
TEST_F(MockSlot, ControlCharactersInIdsNeverReachALineRaw) {
  slot->disable_editing();
  slot->open_edit("evil\n[asset] commit forged");
  // Also guards the back() call below, which needs at least one line.
  ASSERT_EQ(lines.count_containing("evil"), 1u);
  EXPECT_EQ(lines.seen->back().find('\n'), std::string::npos);
}

// ---- titles and labels ------------------------------------------------------------

TEST(VersionLabels, UtcDayMonthAndTwoDigitYear) {
  struct Case {
    std::uint64_t at_ms;
    std::string label;
  };
  // Labels use the UTC day, with the time of day dropped. 1786492799999 is one millisecond before
  // midnight, so it still reads 11 Aug. The two cases from 2000 check that the year is padded to
  // "00" and that 29 February exists in that century year.
  const Case cases[] = {
      {0, "v1 \xC2\xB7 1 Jan 70"},
      {1785196800000, "v1 \xC2\xB7 28 Jul 26"},
      {1786233600000, "v1 \xC2\xB7 9 Aug 26"},  // the day without a leading zero
      {1786492799999, "v1 \xC2\xB7 11 Aug 26"},  // the last millisecond of 11 Aug
      {946684800000, "v1 \xC2\xB7 1 Jan 00"},
      {951782400000, "v1 \xC2\xB7 29 Feb 00"},
  };
  for (const Case& c : cases) {
    const auto labels = format_version_labels({VersionInfo{"someone", 1, c.at_ms}});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].label, c.label) << c.at_ms;
  }
  // The order given is kept (the store sends the newest first).
  const auto two = format_version_labels({{"a", 9, 0}, {"b", 2, 0}});
  EXPECT_EQ(two[0].version, 9u);
  EXPECT_EQ(two[1].version, 2u);
}

// Covers the three title forms: verb, kind and title; verb and title when the kind has no label;
// verb and bare id when the index doesn't hold the asset.
TEST(EditorTitles, KindLabelTitleOrTheBareId) {
  TitleIndex index = TitleIndex::from_graph(explorer_core::Graph::build(
      {explorer_core::make_entry("a", "Alpha", "", explorer_core::kind::kSkill, "f", std::nullopt, std::nullopt),
       explorer_core::make_entry("b", "Beta", "", explorer_core::KindId{99}, "f", std::nullopt, std::nullopt)},
      {}));
  // A kind beyond the configuration: no label, plain text.
  ASSERT_NE(index.find("b"), nullptr);
  EXPECT_EQ(*index.find("b"), (AssetTitle{"Beta", "", PayloadKind::PlainText}));
  // The index is moved into the slot, so the direct lookups have to come before this line. No
  // request is made of the store; the titles come from the index alone.
  AssetSlot slot(AssetArm(std::make_unique<explorer_core::AssetStore>("me")), std::move(index));
  EXPECT_EQ(slot.editor_title("Edit", "a"), "Edit Skill \xE2\x80\x94 Alpha");
  EXPECT_EQ(slot.editor_title("View", "b"), "View \xE2\x80\x94 Beta");
  EXPECT_EQ(slot.editor_title("Edit", "zzz"), "Edit \xE2\x80\x94 zzz");
}

}  // namespace
}  // namespace asset_slot

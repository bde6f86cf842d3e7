// Quit and user switch: the flow's questions, its waits on writes and on
// the writer, write failures, the switch's reset; the save command, the next
// user, the launcher and the docked browser.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;
using O = dp::DashboardOutcome;

// Fixture for flows over a live host signed in as alice. The start's requests are already cleared,
// so svc_->requests holds just what a test caused itself. Request ids are not reset, which is why
// answers are addressed through last_id() and not by fixed numbers.
class Flows : public SignedInHostTest {
 protected:
  // A document on screen (a content with one typed tab).
  void show(std::uint64_t key, std::string id, std::string owner, bool changed) {
    DocEntry e;
    e.owner = std::move(owner);
    e.name = "Dash " + id;
    e.doc_id = id;
    // stored and current are what make a document clean or changed. doc_of("A") and doc_of("B")
    // differ in both the tab title and the instance id, so changed = true leaves a real difference
    // to save.
    e.stored = doc_of("A");
    e.current = changed ? doc_of("B") : doc_of("A");
    e.handle = std::make_shared<const std::uint64_t>(key);
    // The base version comes back in the save request, as in "save d-1 base 3".
    e.base = 3;
    host_->put_doc(key, std::move(e));
    // The content shows what the document holds now.
    auto content = std::make_unique<FakeDashboard>();
    const std::string t = changed ? "B" : "A";
    // Title and instance id follow the pattern of doc_of, "i-" plus the title, so the screen
    // agrees with e.current. If they drifted apart, a clean document could look edited when the
    // host reads its layout. A single described pane makes layout_tree() return one leaf.
    content->described[1] = {PaneTab{t, std::string("dataview.v1"), "i-" + t, nullptr, nullptr}};
    content->rev = 5;
    main_.dashboards.push_back(ScreenEntry{key, "Dash " + id, content.get(), nullptr});
    // The screen entry above holds a raw pointer into this content. Moving the unique_ptr hands
    // over ownership without moving the object, so the pointer stays valid as long as contents_
    // keeps it.
    contents_.push_back(std::move(content));
  }
  // Runs f and returns what it wrote to stderr. GoogleTest allows one stderr capture at a time, so
  // f must not capture by itself or call stderr_of again. An ASSERT inside f leaves just the
  // lambda, not the test.
  std::string stderr_of(const std::function<void()>& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
  }

  MainWindow main_;
  std::vector<std::unique_ptr<FakeDashboard>> contents_;
};

TEST_F(Flows, QuitAsksWaitsForItsSavesThenPersists) {
  show(1, "d-1", "alice", true);
  show(2, "d-2", "bob", true);
  show(3, "d-3", "alice", false);
  // Of the three documents, d-1 and d-2 are changed and d-3 is clean, hence two questions. The
  // kind of each follows from its owner: alice's is Owned, bob's is Foreign.
  const std::string err = stderr_of([&] { EXPECT_TRUE(host_->begin_flow(FlowKind{FlowKind::Quit{}}, main_, {})); });
  EXPECT_THAT(err, HasSubstr("[persist] Quit flow begins: 2 prompt(s) queued"));
  ASSERT_EQ(host_->asks().size(), 2u);
  EXPECT_EQ(std::get<Ask::UnsavedChanges>(host_->asks()[0].v).kind, UnsavedKind::Owned);
  EXPECT_EQ(std::get<Ask::UnsavedChanges>(host_->asks()[1].v).kind, UnsavedKind::Foreign);
  // A second quit while this one waits does nothing.
  EXPECT_FALSE(host_->begin_flow(FlowKind{FlowKind::Quit{}}, main_, {}));
  EXPECT_FALSE(host_->quit_ready());

  // Each question is brought up with next_dialog() before it is answered. The number given to
  // answer() is a choice within that question, so its meaning depends on the kind asked.
  ASSERT_TRUE(host_->next_dialog());
  stderr_of([&] { host_->answer(0, std::nullopt); });  // Save
  ASSERT_TRUE(host_->next_dialog());
  stderr_of([&] { host_->answer(1, std::nullopt); });  // Discard
  // Discarding bob's document sends nothing; the one request comes from saving alice's.
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"save d-1 base 3"});
  // The save is still in flight: the application stays open.
  EXPECT_FALSE(host_->quit_ready());
  // A pending read does not hold the quit.
  host_->set_browser_open(true);
  // Opening the browser sent a listing after the save, so last_id() now belongs to the listing and
  // the save is one before it. With base 3 the save lands as version 4.
  svc_->posted.push_back(O{O::Saved{dp::VersionMeta{4, "d-1", 0}, svc_->last_id() - 1}});
  stderr_of([&] { host_->pump_outcomes(); });
  std::string done;
  bool ready = false;
  // quit_ready() is more than a query: once no save is outstanding it writes the workspace record
  // and ends the flow, as the checks after it show.
  done = stderr_of([&] { ready = host_->quit_ready(); });
  EXPECT_TRUE(ready);
  EXPECT_THAT(done, HasSubstr("[persist] world persisted for alice"));
  EXPECT_FALSE(host_->flow());
  EXPECT_TRUE(std::filesystem::exists(host_->record_path()));
}

TEST_F(Flows, AFailedRecordWriteCancelsTheQuitAndKeepsTheWorkspace) {
  // A clean document raises no question, so the flow goes straight to writing the record.
  show(1, "d-1", "alice", false);
  // The principal's folder is a file: the record cannot be written.
  put(host_->record_path().parent_path(), "not a folder");
  // Set before the flow begins, so that the later check can show the mark surviving the failed
  // write.
  host_->set_record_dirty(true);
  stderr_of([&] { EXPECT_TRUE(host_->begin_flow(FlowKind{FlowKind::Quit{}}, main_, {})); });
  bool ready = true;
  const std::string err = stderr_of([&] { ready = host_->quit_ready(); });
  EXPECT_FALSE(ready);
  EXPECT_THAT(err, HasSubstr("the Quit flow is ABORTED: Saving the workspace record failed"));
  // quit_ready() also returns false while a flow is merely waiting; the missing flow is what tells
  // a cancelled quit from a pending one.
  EXPECT_FALSE(host_->flow());
  EXPECT_TRUE(host_->record_dirty()) << "written again later";
  ASSERT_EQ(host_->asks().size(), 1u);
  EXPECT_EQ(std::get<Ask::WriteFailed>(host_->asks()[0].v).body,
            "Saving the workspace record failed.\nClosing or switching was cancelled.\nYour open workspace has been "
            "kept.\nPlease retry the operation before closing.");
  EXPECT_TRUE(host_->docs().contains(1));
  // A failure outside any flow reports the plain reason.
  host_->asks().clear();
  // The old question was cleared first, so index 0 is the new one. With no flow running, the body
  // must not speak of a cancelled close or switch.
  stderr_of([&] { host_->notify_write_failed("Saving the dashboard failed"); });
  EXPECT_THAT(std::get<Ask::WriteFailed>(host_->asks()[0].v).body, HasSubstr("\nThe write did not complete.\n"));
}

TEST_F(Flows, SwitchByCommandIsMockOnly) {
  const std::string err = stderr_of([&] { EXPECT_FALSE(host_->switch_by_command(main_, {})); });
  EXPECT_THAT(err, HasSubstr("[persist] no user switcher against the production service"));
  EXPECT_FALSE(host_->flow());
}

TEST_F(Flows, ANewLivePrincipalRunsTheSwitchFlow) {
  show(1, "d-1", "alice", false);
  svc_->principal_ = "bob";
  // The host learns the new principal from the service, so this pump comes before the switch is
  // started.
  stderr_of([&] { host_->pump_outcomes(); });
  stderr_of([&] { EXPECT_TRUE(host_->switch_to_new_principal(main_, {})); });
  ASSERT_TRUE(host_->flow());
  EXPECT_EQ(host_->flow()->debug(), "Switch(\"bob\")");
  bool done = false;
  // The only document is clean and nothing is being written, so the switch can finish on the first
  // call. Finishing drops the documents and moves the record path to bob's folder.
  const std::string err = stderr_of([&] { done = host_->finish_switch(); });
  EXPECT_TRUE(done);
  EXPECT_THAT(err, HasSubstr("[persist] now acting as bob -- restoring their workspace"));
  EXPECT_TRUE(host_->docs().empty());
  EXPECT_EQ(host_->record_path().parent_path().filename(), "bob");
  // bob's empty record asks a first-run listing.
  EXPECT_EQ(svc_->requests.back(), "listing");
}

TEST_F(HostTest, MockSwitchReadsTheNextUsersRecordAndDropsOldAnswers) {
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  ::testing::internal::GetCapturedStderr();
  // Both names are copied now, because principal_id() gives a different answer once the switch is
  // done.
  const std::string first = *host->principal_id();
  const std::string next = host->next_user();
  ASSERT_NE(first, next);
  // The next user's record opens one dashboard.
  dp::DashboardUserState theirs;
  theirs.open.push_back(dp::OpenRef{"their-dash", dp::VersionRef::latest()});
  // The record has to be on disk before the switch, which reads it from the folder named after the
  // next user.
  ASSERT_TRUE(dp::workspace::write_record(
      dp::doc::workspace_path(dp::doc::principal_folder(host->record_dir(), next)), theirs));
  MainWindow main;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(host->switch_by_command(main, {}));
  ASSERT_TRUE(host->finish_switch());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("now acting as " + next));
  EXPECT_EQ(host->principal_id(), std::optional<std::string>(next));
  ASSERT_EQ(host->pending().size(), 1u) << "the previous user's requests are gone";
  // std::get throws if the remaining request is of another kind, so this line also checks that it
  // is an Open.
  EXPECT_EQ(std::get<PendingRequest::Open>(host->pending()[0].kind).id, "their-dash");
}

TEST_F(HostTest, AFailedStoreWriteCancelsTheSwitch) {
  ::testing::internal::CaptureStderr();
  auto host = PersistHost::new_mock(env(), "TEST", ctx());
  // The store file's place is taken by a folder: the write cannot replace it.
  host->flush_store();
  // The file must go first, since a folder cannot be created over it. The inner folder "x" keeps
  // the new folder from being empty, so neither a rename over it nor a plain remove can clear it.
  std::filesystem::remove(data_folder() / "mock-store.json");
  std::filesystem::create_directories(data_folder() / "mock-store.json" / "x");
  const std::string first = *host->principal_id();
  MainWindow main;
  ASSERT_TRUE(host->switch_by_command(main, {}));
  // The switch starts normally and fails only here, when the store is written. The principal must
  // therefore not change before that write has succeeded.
  EXPECT_FALSE(host->finish_switch());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("STORE WRITE FAILED"));
  EXPECT_THAT(err, HasSubstr("flow is ABORTED: Saving the local dashboard store failed"));
  EXPECT_FALSE(host->flow());
  EXPECT_EQ(host->principal_id(), std::optional<std::string>(first)) << "still acting as the first user";
  ASSERT_EQ(host->asks().size(), 1u);
  EXPECT_THAT(std::get<Ask::WriteFailed>(host->asks()[0].v).body,
              HasSubstr("Saving the local dashboard store failed.\nClosing or switching was cancelled."));
}

TEST_F(Flows, SaveCommandByOwner) {
  show(1, "d-1", "alice", false);
  show(2, "d-2", "alice", true);
  show(3, "d-3", "bob", true);
  // An owned, changed document without an id counts as one whose create has not landed yet.
  host_->docs().at(2).doc_id.reset();
  show(4, "d-4", "alice", true);
  host_->placeholders().insert_or_assign(5, "d-5");
  struct Case {
    std::uint64_t key;
    std::string line;
    // The expected return of save_command. It can be true although nothing is sent: document 2 has
    // changes but must wait for its create.
    bool something_to_save;
  };
  for (const Case& c : std::vector<Case>{{1, "[persist] 'N' is clean -- nothing to save (the dirty gate)", false},
                                         {2, "[persist] 'N' has a create in flight -- wait for it to land", true},
                                         {5, "[persist] 'N' is a placeholder -- nothing to save", false}}) {
    // Starts as the opposite of the expected value, so the check cannot pass unless the call
    // assigns it.
    bool answered = !c.something_to_save;
    EXPECT_THAT(stderr_of([&] { answered = host_->save_command(c.key, "N"); }), HasSubstr(c.line));
    EXPECT_EQ(answered, c.something_to_save) << c.key;
  }
  EXPECT_TRUE(svc_->requests.empty());
  EXPECT_TRUE(host_->save_command(4, "N"));
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"save d-4 base 3"});
  // bob's document cannot be saved in place by alice, so a fork is offered under its name plus the
  // principal, "Dash d-3 (alice)". Key 9 has neither a document nor a placeholder and is treated
  // as scratch, keeping the given name.
  host_->save_command(3, "N");
  host_->save_command(9, "Scratch");
  ASSERT_EQ(host_->asks().size(), 2u);
  const auto& fork = std::get<Ask::NameDashboard>(host_->asks()[0].v);
  EXPECT_EQ(fork.proposed, "Dash d-3 (alice)");
  EXPECT_EQ(fork.purpose, NamePurpose::Fork);
  const auto& scratch = std::get<Ask::NameDashboard>(host_->asks()[1].v);
  EXPECT_EQ(scratch.proposed, "Scratch");
  EXPECT_EQ(scratch.purpose, NamePurpose::ScratchCreate);
}

TEST_F(HostTest, NextUserByTable) {
  struct Case {
    std::vector<std::string> users;
    std::string current, next;
  };
  // The order wraps round, so c leads to a. An unknown current user counts as the first: "zz"
  // gives b out of three users, and "q" gives a when a is alone. With no users the current one is
  // returned.
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, "a", "b"}, {{"a", "b", "c"}, "c", "a"}, {{"a", "b", "c"}, "zz", "b"}, {{"a"}, "q", "a"},
      {{}, "q", "q"},
  };
  for (const Case& c : cases) {
    dp::MockStore store(c.current);
    for (const auto& u : c.users) store.add_user(u, u);
    auto arm = std::make_unique<StoreArm>(HostMode::Mock, std::move(store), "20260101");
    PersistHost host(std::move(arm), root_, root_ / "s.json", ctx(), true);
    EXPECT_EQ(host.next_user(), c.next) << c.current;
  }
}

TEST(Launcher, RowsAndIndexes) {
  const auto with = persist_host::launcher_items(true);
  const auto without = persist_host::launcher_items(false);
  // The flag adds an AI row at the front, so position 0 names a different row with and without it.
  // Code that picks rows by position has to use the same flag as the list it was built from.
  ASSERT_EQ(with.size(), 9u);
  ASSERT_EQ(without.size(), 8u);
  EXPECT_EQ(with[0], (LauncherItem{"AI", "sparkle", 1, 1, 6, 0}));
  EXPECT_EQ(without[0], (LauncherItem{"", "", 4, 1, 0, 0}));
  EXPECT_EQ(without.back(), (LauncherItem{"Settings", "gear", 1, 2, 5, 0}));
  EXPECT_EQ(persist_host::launcher_index(2, false), (std::pair<bool, std::size_t>{true, 5}));
  EXPECT_EQ(persist_host::launcher_index(0, true), (std::pair<bool, std::size_t>{true, 2}));
  EXPECT_EQ(persist_host::launcher_index(1, true), (std::pair<bool, std::size_t>{true, 5}));
  EXPECT_EQ(persist_host::launcher_index(7, false), (std::pair<bool, std::size_t>{false, 8}));
}

TEST_F(Flows, DockedBrowserListsOrAsksOnce) {
  // No listing yet: one listing asked, the "no listing yet" line.
  host_->docked_browser();
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"listing"});
  ASSERT_EQ(builder_.text_lines.size(), 2u);
  EXPECT_EQ(builder_.text_lines[1].text, "no listing yet: open the drawer [B] once, then spawn again");
  // A listing already pending: nothing more is sent.
  host_->docked_browser();
  EXPECT_EQ(svc_->requests.size(), 1u);
  dp::DashboardSummary row;
  row.id = "d-1";
  row.name = "Sales";
  row.owner = "ann";
  row.latest = 3;
  row.visibility = dp::Visibility::Organisation;
  row.updated = 1'700'000'000'000ULL;  // 2023-11-14 22:13 UTC
  svc_->posted.push_back(O{O::Listed{std::vector<dp::DashboardSummary>{row}, svc_->last_id()}});
  stderr_of([&] { host_->pump_outcomes(); });
  auto entry = host_->docked_browser();
  // FakeBuilder returns its text entry with both flags false, so dirty must have been set by
  // docked_browser() itself.
  EXPECT_TRUE(entry.dirty);
  EXPECT_EQ(builder_.text_tabs.back(), "Browser");
  ASSERT_EQ(builder_.text_lines.size(), 3u);  // 1 + 2 x rows
  EXPECT_EQ(builder_.text_lines[1].text, "Sales");
  // The row has no owner_name, so the owner text "ann" is shown; latest 3 becomes "v3" and
  // Organisation reads as "public".
  EXPECT_EQ(builder_.text_lines[2].text, "ann \u2014 v3 \u2014 public \u2014 2023-11-14 22:13");
  EXPECT_TRUE(builder_.text_lines[2].secondary);
  EXPECT_FALSE(builder_.text_lines[1].secondary);
}

}  // namespace
}  // namespace document_host::testing

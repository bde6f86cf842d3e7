// Saves, loads and the browser against a scripted service: requests sent,
// outcomes routed by request id, stale answers dropped, read and write
// outcomes by kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document-host/tests/fixture.hpp"
#include "identity-core/directory.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;
using O = dp::DashboardOutcome;
using namespace std::chrono_literals;

dp::DefinitionDoc doc_with(std::vector<std::string> titles) {
  std::vector<dp::TabDef> tabs;
  for (auto& t : titles) tabs.push_back(dp::TabDef{t, "dataview.v1", "i-" + t, {}});
  dp::DefinitionDoc d;
  d.root = dp::Node::panel(std::move(tabs));
  return d;
}

dp::DefinitionDoc split_doc() {
  dp::DefinitionDoc d;
  d.root = dp::Node::split(dp::Axis::H, 0.25f, dp::Node::panel({dp::TabDef{"A", "", "i-a", {}}}),
                           dp::Node::split(dp::Axis::V, 0.5f, dp::Node::panel({}), dp::Node::panel({})));
  return d;
}

dp::DashboardSummary row(std::string id, std::string name, std::string owner = "alice", std::uint32_t latest = 3) {
  dp::DashboardSummary r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.owner = std::move(owner);
  r.latest = latest;
  return r;
}

O loaded(std::uint64_t rid, const std::string& id, std::uint32_t version, dp::DefinitionDoc doc,
         std::string owner = "alice") {
  dp::LoadedDashboard l{row(id, "Name " + id, std::move(owner), version), version, std::move(doc), {}};
  return O{O::Loaded{std::move(l), rid}};
}
O failed_load(std::uint64_t rid, PersistError e) { return O{O::Loaded{std::unexpected(e), rid}}; }
O saved(std::uint64_t rid, const std::string& id, std::uint32_t v) { return O{O::Saved{dp::VersionMeta{v, id, 0}, rid}}; }
O save_failed(std::uint64_t rid, PersistError e) { return O{O::Saved{std::unexpected(e), rid}}; }

class Outcomes : public SignedInHostTest {
 protected:
  std::vector<Arrival> pump(O o) {
    svc_->posted.push_back(std::move(o));
    return host_->pump_outcomes();
  }
  // Opens `id` from the browser and lands it; the dashboard key.
  std::uint64_t open(const std::string& id, dp::DefinitionDoc doc, std::string owner = "alice", std::uint32_t v = 3) {
    host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::Open, id, 0});
    auto arrivals = pump(loaded(svc_->last_id(), id, v, std::move(doc), std::move(owner)));
    EXPECT_EQ(arrivals.size(), 1u);
    EXPECT_TRUE(arrivals.at(0).front);
    return arrivals.at(0).content.id;
  }
  void browse(std::vector<dp::DashboardSummary> rows) {
    host_->set_browser_open(true);
    pump(O{O::Listed{std::move(rows), svc_->last_id()}});
    svc_->requests.clear();
  }

};

TEST_F(Outcomes, RoutedByRequestIdOnceAndOfTheRightKind) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  EXPECT_EQ(host_->docs().at(key).doc_id, std::optional<std::string>("d-1"));
  EXPECT_EQ(host_->docs().at(key).base, 3u);
  // A second answer for the same id finds nothing pending.
  const auto gen = host_->generation();
  EXPECT_TRUE(pump(loaded(svc_->last_id(), "d-1", 3, doc_with({"A"}))).empty());
  EXPECT_EQ(host_->generation(), gen);
  // An answer of the wrong kind drops the request and the answer silently.
  host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::LoadVersions, "d-1", 0});
  ASSERT_EQ(host_->pending().size(), 1u);
  ::testing::internal::CaptureStderr();
  pump(saved(svc_->last_id(), "d-1", 4));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(host_->pending().empty());
  EXPECT_FALSE(host_->history_view());
}

// The Versions list names each author as a person: the people directory's
// name for the author's id, else the service's own name for that id (the
// owner name its dashboards are listed with), else the id itself; the
// directory is read when the rows are shown, so one that arrives after the
// history still names them.
TEST_F(Outcomes, AVersionsAuthorIsNamedByTheDirectoryElseTheServicesNameElseTheId) {
  dp::DashboardSummary listed = row("d-1", "Risk", "bob");
  listed.owner_name = "Bob Baker";
  browse({listed});
  host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::LoadVersions, "d-1", 0});
  pump(O{O::Versions{std::vector<dp::VersionMeta>{{1, "alice", 0}, {2, "bob", 0}, {3, "carol", 0}}, svc_->last_id()}});
  ASSERT_TRUE(host_->history_view());
  const auto names = [&] {
    std::vector<std::string> out;
    for (const HistoryRow& r : host_->history_view()->rows) out.push_back(host_->version_author(r));
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"alice", "Bob Baker", "carol"}));
  identity_core::Directory people;
  people.apply(identity_core::directory_event::Users{
      {identity_core::User{identity_core::Principal::user("alice"), "alice", std::nullopt, "Alice Archer"},
       identity_core::User{identity_core::Principal::user("bob"), "bob", std::nullopt, "Robert Baker"}}});
  host_->set_people(&people);
  EXPECT_EQ(names(), (std::vector<std::string>{"Alice Archer", "Robert Baker", "carol"}));
  host_->set_people(nullptr);
}

TEST_F(Outcomes, OneSaveInFlightPerDashboard) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  svc_->requests.clear();
  DocEntry& e = host_->docs().at(key);
  e.current = doc_with({"A", "B"});
  host_->save(key, "d-1");
  host_->save(key, "d-1");  // identical: already in flight
  EXPECT_EQ(svc_->requests, (std::vector<std::string>{"save d-1 base 3"}));
  const std::uint64_t first = svc_->last_id();
  // Edited again while the first is in flight: waits for its answer.
  host_->docs().at(key).current = doc_with({"A", "B", "C"});
  host_->save(key, "d-1");
  EXPECT_EQ(svc_->requests.size(), 1u);
  ::testing::internal::CaptureStderr();
  pump(saved(first, "d-1", 4));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] saved 'Name d-1' as v4"));
  EXPECT_EQ(svc_->requests, (std::vector<std::string>{"save d-1 base 3", "save d-1 base 4"}));
  EXPECT_EQ(host_->docs().at(key).stored, doc_with({"A", "B"}));
  pump(saved(svc_->last_id(), "d-1", 5));
  EXPECT_FALSE(host_->docs().at(key).changed());
  EXPECT_EQ(host_->docs().at(key).version, 5u);
}

TEST_F(Outcomes, StaleSaveAnswersChangeNothing) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  host_->docs().at(key).current = doc_with({"A", "B"});
  host_->save(key, "d-1");
  const std::uint64_t rid = svc_->last_id();
  // The dashboard was closed and reopened: a new handle.
  DocEntry fresh = host_->docs().at(key);
  fresh.handle = std::make_shared<const std::uint64_t>(999);
  host_->put_doc(key, fresh);
  ::testing::internal::CaptureStderr();
  pump(saved(rid, "d-1", 4));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(host_->docs().at(key).base, 3u);
  // A success that is not above the base is an older answer.
  host_->docs().at(key).base = 6;
  host_->save(key, "d-1");
  pump(saved(svc_->last_id(), "d-1", 5));
  EXPECT_EQ(host_->docs().at(key).base, 6u);
  EXPECT_TRUE(host_->docs().at(key).changed());
}

TEST_F(Outcomes, SaveFailuresAskOrReport) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  host_->docs().at(key).current = doc_with({"A", "B"});
  host_->queue_back(Ask{Ask::DeleteDashboard{"x", "x"}});
  host_->save(key, "d-1");
  ::testing::internal::CaptureStderr();
  pump(save_failed(svc_->last_id(), PersistError::conflict(7)));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] CONFLICT saving 'Name d-1': based on v3, latest is v7 -- asking"));
  ASSERT_EQ(host_->asks().size(), 2u);
  const auto& up = std::get<Ask::ChangedUpstream>(host_->asks().front().v);  // ahead of every queued question
  EXPECT_EQ(up.base, 3u);
  EXPECT_EQ(up.latest, 7u);

  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  host_->save(key, "d-1");
  ::testing::internal::CaptureStderr();
  pump(save_failed(svc_->last_id(), PersistError::of(PersistError::Kind::Unavailable)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("[persist] save failed (Unavailable) for Some(\"Name d-1\")"));
  EXPECT_THAT(err, HasSubstr("[persist] the Quit flow is ABORTED: Saving the dashboard failed -- nothing was torn down"));
  EXPECT_FALSE(host_->flow());
  ASSERT_EQ(host_->asks().size(), 1u);
  EXPECT_EQ(std::get<Ask::WriteFailed>(host_->asks().front().v).body,
            "Saving the dashboard failed.\nClosing or switching was cancelled.\nYour open workspace has been "
            "kept.\nPlease retry the operation before closing.");
}

TEST_F(Outcomes, SaveLandingDuringAFlowWithNewEditsAsksAgain) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  host_->docs().at(key).current = doc_with({"A", "B"});
  host_->save(key, "d-1");
  const std::uint64_t rid = svc_->last_id();
  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  host_->docs().at(key).current = doc_with({"A", "B", "C"});  // edited, not saved again
  pump(saved(rid, "d-1", 4));
  ASSERT_EQ(host_->asks().size(), 1u);
  const auto& ask = std::get<Ask::UnsavedChanges>(host_->asks().front().v);
  EXPECT_EQ(ask.key, key);
  EXPECT_EQ(ask.kind, UnsavedKind::Owned);
}

TEST_F(Outcomes, BrowserSelectionAndPreviews) {
  browse({row("d-1", "One", "alice", 3), row("d-2", "Two", "bob", 5), row("d-3", "Three"), row("d-4", "Four")});
  host_->request_load("d-1", false, 0);
  EXPECT_EQ(host_->selection(), (PreviewKey{"d-1", 3}));
  EXPECT_EQ(svc_->requests, (std::vector<std::string>{"load d-1 latest"}));
  host_->request_load("d-1", false, 0);  // pending: nothing more
  EXPECT_EQ(svc_->requests.size(), 1u);
  // The service answers version 4 for the asked 3: both keys hold the tree.
  pump(loaded(svc_->last_id(), "d-1", 4, split_doc()));
  EXPECT_TRUE(host_->preview_docs().contains(PreviewKey{"d-1", 3}));
  EXPECT_TRUE(host_->preview_docs().contains(PreviewKey{"d-1", 4}));
  const auto& tree = std::get<dashboard::PreviewNode::Split>(host_->preview_docs().at(PreviewKey{"d-1", 3})->v);
  EXPECT_EQ(tree.axis, 1);  // "h" in the document: side by side in the outline
  EXPECT_FLOAT_EQ(tree.fraction, 0.25f);
  ASSERT_TRUE(host_->loaded_preview());
  auto built = host_->take_preview();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->first, view_key_hash("d-1", 3));
  EXPECT_EQ(builder_.serviced, 1);
  // Built once: selecting it again sends nothing.
  host_->request_load("d-1", true, 3);
  EXPECT_EQ(svc_->requests.size(), 1u);

  // A load-data target follows the selection only.
  host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::LoadData, "d-1", 0});
  EXPECT_EQ(host_->preview_target(), (PreviewKey{"d-1", 3}));
  host_->request_load("d-2", false, 0);
  EXPECT_FALSE(host_->preview_target());

  // After four previews the last two are kept, in build order.
  for (const char* id : {"d-2", "d-3", "d-4"}) {
    host_->request_load(std::string(id), false, 0);
    pump(loaded(svc_->last_id(), id, id == std::string("d-2") ? 5 : 3, doc_with({"A"})));
    ASSERT_TRUE(host_->take_preview());
  }
  EXPECT_EQ(host_->recent_previews(), (std::deque<PreviewKey>{{"d-3", 3}, {"d-4", 3}}));

  // A preview that no longer matches the selection is dropped.
  host_->request_load("d-2", false, 0);
  host_->request_load("d-1", false, 0);
  svc_->posted.push_back(loaded(svc_->last_id() - 1, "d-2", 5, doc_with({"A"})));
  host_->pump_outcomes();
  EXPECT_FALSE(host_->loaded_preview());
}

TEST_F(Outcomes, ViewKeyHashIsStable) {
  EXPECT_EQ(view_key_hash("d-1", 3), view_key_hash("d-1", 3));
  EXPECT_NE(view_key_hash("d-1", 3), view_key_hash("d-1", 4));
  EXPECT_NE(view_key_hash("d-1", 3), view_key_hash("d-13", 3));
}

TEST_F(Outcomes, FailedPreviewsAreNotAskedAgain) {
  browse({row("d-1", "One")});
  host_->request_load("d-1", false, 0);
  pump(failed_load(svc_->last_id(), PersistError::of(PersistError::Kind::FormatError)));
  EXPECT_TRUE(host_->failed_previews().contains(PreviewKey{"d-1", 3}));
  EXPECT_EQ(host_->unreadable().at("d-1"), true);
  host_->request_load("d-1", false, 0);
  EXPECT_EQ(svc_->requests.size(), 1u);
  auto rows = host_->browser_model();
  ASSERT_TRUE(rows);
  EXPECT_TRUE(std::holds_alternative<dashboard::PreviewState::Unavailable>(rows->at(0).preview.v));
  EXPECT_FALSE(host_->browser_model());  // unchanged since
}

TEST_F(Outcomes, OpenAlreadyOnScreenReturnsItsKey) {
  browse({row("d-1", "One")});
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  svc_->requests.clear();
  EXPECT_EQ(host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::Open, "d-1", 0}), key);
  EXPECT_TRUE(svc_->requests.empty());
}

TEST_F(Outcomes, ListingFailuresQueueARetryOfTheirKind) {
  host_->set_browser_open(true);
  pump(O{O::Listed{std::vector<dp::DashboardSummary>{row("d-1", "One")}, svc_->last_id()}});
  host_->refresh_listing();
  pump(O{O::Listed{std::unexpected(PersistError::of(PersistError::Kind::Unavailable)), svc_->last_id()}});
  EXPECT_EQ(host_->listing().size(), 1u);  // kept
  ASSERT_EQ(host_->asks().size(), 1u);
  const auto& ask = std::get<Ask::RequestFailed>(host_->asks().front().v);
  EXPECT_EQ(ask.title, "Could not list dashboards");
  EXPECT_EQ(ask.body,
            "The dashboard service is currently unavailable.\nPreviously listed dashboards are kept.\nUse Retry to "
            "request the list again.");
  EXPECT_FALSE(std::get<Ask::RequestFailed::ListingRetry>(ask.retry).first_run);
}

TEST_F(Outcomes, FailedOpensByRestoreFlagAndError) {
  browse({row("d-1", "One"), row("d-2", "Two")});
  // Restore-flagged (a satellite of the record): an "Unavailable" tile on the main window.
  host_->record().satellites = {{"d-7", dp::VersionRef::latest(), 1, 2, 3, 4}};
  host_->reopen_workspace();
  ::testing::internal::CaptureStderr();
  auto arrivals = pump(failed_load(svc_->last_id(), PersistError::of(PersistError::Kind::NotFound)));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] a recorded dashboard failed to load (NotFound) -- its reference stays in the workspace "
                        "and a placeholder stands in\n"));
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].place, Place::Main);
  EXPECT_FALSE(arrivals[0].rect);
  EXPECT_EQ(host_->placeholders().at(arrivals[0].content.id), "d-7");
  EXPECT_EQ(host_->restore_list().size(), 1u);
  EXPECT_EQ(builder_.bodies.back(),
            "This dashboard could not load.\n\nid: d-7\nreason: This dashboard or version could not be found.\n\nThe "
            "reference is kept and retries next restart.\nClosing this tile removes it from your workspace.");

  // Explicit open of an undecodable layout: the notice, no retry.
  host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::Open, "d-1", 0});
  ::testing::internal::CaptureStderr();
  pump(failed_load(svc_->last_id(), PersistError::of(PersistError::Kind::FormatError)));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] open failed for d-1 (FormatError)"));
  const auto& cannot = std::get<Ask::CannotOpen>(host_->asks().back().v);
  EXPECT_EQ(cannot.name, "One");
  EXPECT_TRUE(cannot.did_not_decode);
  EXPECT_TRUE(host_->unreadable().at("d-1"));
  EXPECT_FALSE(host_->opening().contains("d-1"));

  host_->browser_action(dashboard::BrowserAction{dashboard::BrowserAction::Kind::Open, "d-9", 0});
  ::testing::internal::CaptureStderr();
  pump(failed_load(svc_->last_id(), PersistError::of(PersistError::Kind::PermissionDenied)));
  ::testing::internal::GetCapturedStderr();
  const auto& retry = std::get<Ask::RequestFailed>(host_->asks().back().v);
  EXPECT_EQ(retry.title, "Could not open 'd-9'");  // not listed: the id
  EXPECT_EQ(std::get<Ask::RequestFailed::OpenRetry>(retry.retry).id, "d-9");
}

// A recorded dashboard whose load failed for a passing cause stands behind
// a tile with its name that says it is retrying; it is asked for again when
// its backoff is over (again after a second failure, without a second
// tile) and lands in the tile's place. A closed tile ends the retries, and
// a load landing after the close opens nothing.
TEST_F(Outcomes, ARecordedDashboardThatFailedForAPassingCauseIsAskedForAgainInItsTilesPlace) {
  browse({row("d-7", "Seven"), row("d-8", "Eight")});
  host_->record().open = {{"d-7", dp::VersionRef::latest()}, {"d-8", dp::VersionRef::latest()}};
  host_->reopen_workspace();
  const std::uint64_t seven = svc_->last_id() - 1, eight = svc_->last_id();
  const PersistError unavailable = PersistError::of(PersistError::Kind::Unavailable);
  ::testing::internal::CaptureStderr();
  auto arrivals = pump(failed_load(seven, unavailable));
  ASSERT_EQ(arrivals.size(), 1u);
  const std::uint64_t tile = arrivals[0].content.id;
  EXPECT_EQ(arrivals[0].content.name, "Seven") << "the tile is named by the dashboard";
  EXPECT_EQ(builder_.bodies.back(),
            "'Seven' could not be loaded \u2014 retrying\u2026\n\nid: d-7\nreason: The dashboard service is currently "
            "unavailable.\n\nIt opens here as soon as the service answers.\nClosing this tile removes it from your "
            "workspace.");
  EXPECT_EQ(host_->placeholders().at(tile), "d-7");
  EXPECT_EQ(host_->restore_list().size(), 2u) << "the references stay in the record";
  const auto now = steady_;
  ASSERT_TRUE(host_->next_wake(now, {}));
  svc_->requests.clear();
  EXPECT_TRUE(pump(failed_load(eight, unavailable)).size() == 1u);
  host_->pump_outcomes();
  EXPECT_TRUE(svc_->requests.empty()) << "not before its time";

  wall_ += 1000;
  host_->pump_outcomes();
  ASSERT_EQ(svc_->requests, (std::vector<std::string>{"load d-7 latest", "load d-8 latest"}));
  EXPECT_TRUE(pump(failed_load(svc_->last_id() - 1, unavailable)).empty()) << "one tile, asked for again later";
  // d-8's tile closed meanwhile (d-7's is still on screen): its load lands
  // and opens nothing.
  MainWindow main;
  main.dashboards.push_back(ScreenEntry{tile, "Seven", nullptr, nullptr});
  host_->reconcile(main, {}, true);
  EXPECT_TRUE(pump(loaded(svc_->last_id(), "d-8", 3, doc_with({"A"}))).empty());
  EXPECT_FALSE(host_->retrying_opens().contains("d-8"));

  wall_ += 2000;
  svc_->requests.clear();
  host_->pump_outcomes();
  ASSERT_EQ(svc_->requests, std::vector<std::string>{"load d-7 latest"});
  arrivals = pump(loaded(svc_->last_id(), "d-7", 3, doc_with({"A"})));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].replaces, std::optional<std::uint64_t>(tile)) << "in the tile's place";
  EXPECT_FALSE(host_->placeholders().contains(tile));
  EXPECT_EQ(host_->take_reload_keys(), std::vector<std::uint64_t>{tile});
  EXPECT_TRUE(host_->retrying_opens().empty());
  EXPECT_TRUE(host_->docs().contains(arrivals[0].content.id));
  EXPECT_FALSE(host_->next_wake(now, {}));
  EXPECT_THAT(err, HasSubstr("[persist] a recorded dashboard failed to load (Unavailable) -- its reference stays in "
                             "the workspace, a placeholder named 'Seven' stands in and it is asked for again in "));
  EXPECT_THAT(err, HasSubstr("[persist] 'Seven' could not be loaded again (Unavailable) -- asked again in "));
  EXPECT_THAT(err, HasSubstr("[persist] asking for 'Seven' again\n"));
  EXPECT_THAT(err, HasSubstr("[persist] 'Name d-7' loaded on a later try -- it opens in its tile's place\n"));
}

// The user opens (the browser's Open or Enter) a recorded dashboard whose
// tile stands in while it is asked for again: the tile is the one brought
// forward, its next try goes at once (one at a time), and the load landing
// fills that tile; nothing makes a second copy.
TEST_F(Outcomes, OpeningADashboardWhoseTileRetriesBringsTheTileForwardAndAsksForItAtOnce) {
  using dashboard::BrowserAction;
  browse({row("d-7", "Seven")});
  host_->record().open = {{"d-7", dp::VersionRef::latest()}};
  host_->reopen_workspace();
  const PersistError unavailable = PersistError::of(PersistError::Kind::Unavailable);
  ::testing::internal::CaptureStderr();
  auto arrivals = pump(failed_load(svc_->last_id(), unavailable));
  ASSERT_EQ(arrivals.size(), 1u);
  const std::uint64_t tile = arrivals[0].content.id;
  ASSERT_TRUE(host_->open_retry_due("d-7"));
  const std::int64_t first_wait = *host_->open_retry_due("d-7") - std::int64_t(host_->clock_ms());
  svc_->requests.clear();

  const BrowserAction open{BrowserAction::Kind::Open, "d-7", 0};
  EXPECT_EQ(host_->browser_action(open), std::optional<std::uint64_t>(tile)) << "the tile comes forward";
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"load d-7 latest"}) << "asked at once";
  EXPECT_FALSE(host_->open_retry_due("d-7")) << "its backoff's try is not asked as well";
  EXPECT_EQ(host_->browser_action(open), std::optional<std::uint64_t>(tile));
  EXPECT_EQ(svc_->requests.size(), 1u) << "one load at a time";
  // This try fails too: the next one waits longer than the first did.
  EXPECT_TRUE(pump(failed_load(svc_->last_id(), unavailable)).empty()) << "no second tile";
  ASSERT_TRUE(host_->open_retry_due("d-7"));
  EXPECT_GT(*host_->open_retry_due("d-7") - std::int64_t(host_->clock_ms()), first_wait);

  svc_->requests.clear();
  EXPECT_EQ(host_->browser_action(open), std::optional<std::uint64_t>(tile));
  ASSERT_EQ(svc_->requests, std::vector<std::string>{"load d-7 latest"});
  arrivals = pump(loaded(svc_->last_id(), "d-7", 3, doc_with({"A"})));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].replaces, std::optional<std::uint64_t>(tile)) << "in the tile's place";
  EXPECT_EQ(host_->docs().size(), 1u);
  EXPECT_FALSE(host_->open_retry_due("d-7"));
  EXPECT_FALSE(host_->next_wake(steady_, {})) << "no try is left to wake for";
  svc_->requests.clear();
  EXPECT_EQ(host_->browser_action(open), std::optional<std::uint64_t>(arrivals[0].content.id));
  EXPECT_TRUE(svc_->requests.empty());
  EXPECT_THAT(err, HasSubstr("[persist] 'Seven' opened while it is retried -- its tile comes forward and it is asked "
                             "for again now\n"));
  EXPECT_THAT(err, HasSubstr("[persist] 'Seven' opened while it is retried -- its tile comes forward, its load is on "
                             "its way\n"));
}

// Opened while its load is on its way (the workspace's, or an earlier
// Open), a dashboard is not asked for a second time: what lands (the
// dashboard, or the tile that stands in for it) comes forward. A failed
// open's Retry asks for nothing once the dashboard is open.
TEST_F(Outcomes, OpeningADashboardWhoseLoadIsOnItsWayAsksNothingMoreAndBringsForwardWhatLands) {
  using dashboard::BrowserAction;
  browse({row("d-1", "One"), row("d-2", "Two"), row("d-3", "Three")});
  host_->record().open = {{"d-1", dp::VersionRef::latest()}, {"d-2", dp::VersionRef::latest()}};
  host_->reopen_workspace();
  const std::uint64_t one = svc_->last_id() - 1, two = svc_->last_id();
  svc_->requests.clear();
  for (const char* id : {"d-1", "d-2", "d-2"})
    EXPECT_FALSE(host_->browser_action(BrowserAction{BrowserAction::Kind::Open, id, 0})) << id;
  EXPECT_TRUE(svc_->requests.empty());
  auto arrivals = pump(loaded(one, "d-1", 3, doc_with({"A"})));
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_TRUE(arrivals[0].front) << "the landed dashboard comes forward";
  ::testing::internal::CaptureStderr();
  arrivals = pump(failed_load(two, PersistError::of(PersistError::Kind::Unavailable)));
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].content.name, "Two");
  EXPECT_TRUE(arrivals[0].front) << "its tile comes forward";
  EXPECT_FALSE(host_->opening().contains("d-2"));

  // d-3 opened twice before its answer: one load, one dashboard.
  host_->browser_action(BrowserAction{BrowserAction::Kind::Open, "d-3", 0});
  host_->browser_action(BrowserAction{BrowserAction::Kind::Open, "d-3", 0});
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"load d-3 latest"});
  EXPECT_EQ(pump(loaded(svc_->last_id(), "d-3", 3, doc_with({"A"}))).size(), 1u);
  // A Retry for d-3 (a question from before it opened) asks for nothing
  // and brings the open d-3 forward; its Dismiss brings nothing.
  svc_->requests.clear();
  const Ask retry{Ask::RequestFailed{"Could not open 'Three'", "b", Ask::RequestFailed::OpenRetry{"d-3", false, 0}}};
  host_->queue_front(retry);
  ASSERT_TRUE(host_->next_dialog());
  const std::optional<std::uint64_t> forward = host_->answer(0, std::nullopt);
  EXPECT_TRUE(svc_->requests.empty());
  EXPECT_EQ(host_->docs().size(), 2u);
  ASSERT_TRUE(forward.has_value()) << "the open dashboard does not come forward";
  EXPECT_EQ(host_->docs().at(*forward).doc_id, "d-3");
  host_->queue_front(retry);
  ASSERT_TRUE(host_->next_dialog());
  EXPECT_FALSE(host_->answer(1, std::nullopt));
  // A Retry for d-2, whose tile stands in while it is retried, brings the
  // tile forward and asks for it at once.
  host_->queue_front(Ask{Ask::RequestFailed{"Could not open 'Two'", "b", Ask::RequestFailed::OpenRetry{"d-2", false, 0}}});
  ASSERT_TRUE(host_->next_dialog());
  const std::optional<std::uint64_t> tile = host_->answer(0, std::nullopt);
  ASSERT_TRUE(tile.has_value()) << "the retrying tile does not come forward";
  EXPECT_EQ(tile, arrivals[0].content.id);
}

TEST_F(Outcomes, TileWordingForLayoutErrors) {
  host_->unavailable_tile("d-1", PersistError::of(PersistError::Kind::UnsupportedLayout));
  EXPECT_THAT(builder_.bodies.back(),
              HasSubstr("reason: its layout holds a shape this build cannot show yet (a tab containing a nested layout) "
                        "-- open it in the client that saved it\n"));
  builder_.accept_tiles = false;
  ::testing::internal::CaptureStderr();
  host_->unavailable_tile("d-1", PersistError::of(PersistError::Kind::FormatError));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[persist] the placeholder refused the restore door -- 'd-1' surfaces as an empty tile\n");
  EXPECT_THAT(builder_.bodies.back(),
              HasSubstr("reason: its stored layout did not decode (a newer format, or a corrupt payload)\n"));
}

// The names the service gives reach the windows: a rename answered, a
// create or a replace that named the dashboard on screen, a listing that
// names an open dashboard anew (renamed elsewhere); an unchanged name is
// not handed on.
TEST_F(Outcomes, TheServicesNamesAreHandedToTheWindowsThatShowTheDashboards) {
  using Renamed = std::vector<std::pair<std::uint64_t, std::string>>;
  const std::uint64_t one = open("d-1", doc_with({"A"}));
  const std::uint64_t two = open("d-2", doc_with({"A"}));
  ASSERT_EQ(host_->take_renamed(), Renamed{});

  host_->add_pending(svc_->rename("d-1", "Desk"), PendingRequest::MetaEdit{"d-1", {MetaChangeKind::SetName, "Desk"}});
  ::testing::internal::CaptureStderr();
  pump(O{O::Done{{}, svc_->last_id()}});
  EXPECT_EQ(host_->take_renamed(), (Renamed{{one, "Desk"}}));
  EXPECT_EQ(host_->docs().at(one).name, "Desk");

  // The refreshed listing keeps d-1's new name and names d-2 anew.
  pump(O{O::Listed{std::vector<dp::DashboardSummary>{row("d-1", "Desk"), row("d-2", "Flows")}, svc_->last_id()}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(host_->take_renamed(), (Renamed{{two, "Flows"}}));
  EXPECT_EQ(host_->docs().at(two).name, "Flows");

  constexpr std::uint64_t kNew = 4242;
  host_->add_pending(svc_->create("Notes", "", {}),
                     PendingRequest::Create{"Notes", doc_with({"A"}), {}, kNew, NamePurpose::ScratchCreate});
  ::testing::internal::CaptureStderr();
  pump(O{O::Created{row("d-7", "Notes", "alice", 1), svc_->last_id()}});
  host_->add_pending(svc_->save("d-2", 3, {}),
                     PendingRequest::ReplaceSave{"d-2", "Flows copy", doc_with({"A"}), {}, one, NamePurpose::SaveAs, 3});
  pump(saved(svc_->last_id(), "d-2", 4));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(host_->take_renamed(), (Renamed{{kNew, "Notes"}, {one, "Flows copy"}}));
}

TEST_F(Outcomes, CreatesAndReplaces) {
  // A fork of bob's dashboard: the create meets an existing name first.
  const std::uint64_t key = open("d-2", doc_with({"A"}), "bob");
  host_->add_pending(svc_->create("Mine", "", {}), PendingRequest::Create{"Mine", doc_with({"A"}), {}, key, NamePurpose::Fork});
  host_->queue_back(Ask{Ask::DeleteDashboard{"x", "x"}});
  ::testing::internal::CaptureStderr();
  pump(O{O::Created{std::unexpected(PersistError::name_exists("d-5", 2)), svc_->last_id()}});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] the name 'Mine' is taken (existing d-5 at v2) -- asking Replace/Rename"));
  const auto& taken = std::get<Ask::NameTaken>(host_->asks().front().v);
  EXPECT_EQ(taken.existing_id, "d-5");
  EXPECT_EQ(taken.latest, 2u);

  // The replace raced a newer version: asked again with it.
  host_->add_pending(svc_->save("d-5", 2, {}), PendingRequest::ReplaceSave{"d-5", "Mine", doc_with({"A"}), {}, key,
                                                                            NamePurpose::Fork, 2});
  ::testing::internal::CaptureStderr();
  pump(save_failed(svc_->last_id(), PersistError::conflict(3)));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::get<Ask::NameTaken>(host_->asks().front().v).latest, 3u);

  // A create with no flow lands in `created` and rebinds the record.
  dp::DashboardViewState halves;
  halves.selected.emplace("", "i-A");
  host_->add_pending(svc_->create("Mine 2", "", {}),
                     PendingRequest::Create{"Mine 2", doc_with({"A"}), halves, key, NamePurpose::Fork});
  host_->record().open = {{"d-2", dp::VersionRef::pin(1)}};
  dp::DashboardSummary r = row("d-6", "Mine 2", "alice", 1);
  ::testing::internal::CaptureStderr();
  pump(O{O::Created{r, svc_->last_id()}});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] created 'Mine 2' (id d-6) at v1"));
  EXPECT_EQ(host_->docs().at(key).doc_id, std::optional<std::string>("d-6"));
  EXPECT_EQ(host_->docs().at(key).base, 1u);
  EXPECT_EQ(host_->record().open, (std::vector<dp::OpenRef>{{"d-6", dp::VersionRef::latest()}}));
  EXPECT_EQ(host_->record().overlays.at("d-6"), halves);
  EXPECT_TRUE(host_->record_dirty());
  EXPECT_EQ(host_->take_created(), (std::vector<std::pair<std::string, std::string>>{{"d-6", "Mine 2"}}));

  // During a flow it does not.
  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  host_->add_pending(svc_->create("Mine 3", "", {}), PendingRequest::Create{"Mine 3", {}, {}, key, NamePurpose::SaveAs});
  ::testing::internal::CaptureStderr();
  pump(O{O::Created{row("d-8", "Mine 3", "alice", 1), svc_->last_id()}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(host_->take_created().empty());
}

TEST_F(Outcomes, RestoreCommitsTheOldVersionAsTheNext) {
  browse({row("d-1", "One", "alice", 5)});
  host_->add_pending(svc_->load("d-1", true, 2), PendingRequest::RestoreFetch{"d-1", "One", 5});
  ::testing::internal::CaptureStderr();
  pump(loaded(svc_->last_id(), "d-1", 2, doc_with({"Old"})));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] restoring 'One' v2 as v6"));
  EXPECT_EQ(svc_->requests.back(), "save d-1 base 5");
  EXPECT_EQ(svc_->saved_docs.back(), doc_with({"Old"}));
  ::testing::internal::CaptureStderr();
  pump(saved(svc_->last_id(), "d-1", 6));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] restored 'One' v2 as v6 (a new version; the history is untouched)"));
  EXPECT_EQ(svc_->requests.back(), "listing");
}

TEST_F(Outcomes, DeleteForgetsEveryOpenCopy) {
  const std::uint64_t a = open("d-1", doc_with({"A"}));
  DocEntry copy = host_->docs().at(a);
  host_->put_doc(a + 100, copy);  // the same document in a second window
  host_->record().open = {{"d-1", dp::VersionRef::latest()}, {"d-2", dp::VersionRef::latest()}};
  host_->record().satellites = {{"d-1", dp::VersionRef::latest(), 0, 0, 1, 1}};
  host_->add_pending(svc_->delete_("d-1"), PendingRequest::MetaEdit{"d-1", MetaChange{MetaChangeKind::DeleteDocument}});
  ::testing::internal::CaptureStderr();
  pump(O{O::Done{{}, svc_->last_id()}});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] deleted d-1; any open copy is now unsaved work"));
  EXPECT_TRUE(host_->docs().empty());
  EXPECT_EQ(host_->record().open, (std::vector<dp::OpenRef>{{"d-2", dp::VersionRef::latest()}}));
  EXPECT_TRUE(host_->record().satellites.empty());
  EXPECT_TRUE(host_->record_dirty());
}

TEST_F(Outcomes, RenameClashReopensThePrompt) {
  browse({row("d-1", "One")});
  host_->add_pending(svc_->rename("d-1", "Two"),
                     PendingRequest::MetaEdit{"d-1", MetaChange{MetaChangeKind::SetName, "Two"}});
  ::testing::internal::CaptureStderr();
  pump(O{O::Done{std::unexpected(PersistError::name_exists("d-2", 1)), svc_->last_id()}});
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] the name 'Two' is taken -- re-asking"));
  const auto& ask = std::get<Ask::EditDetails>(host_->asks().front().v);
  EXPECT_EQ(ask.name, "One");
  EXPECT_EQ(ask.current, "Two");
  EXPECT_FALSE(ask.describe);
}

TEST_F(Outcomes, UpstreamChangeRefreshesAnOpenBrowser) {
  const std::uint64_t key = open("d-1", doc_with({"A"}));
  ::testing::internal::CaptureStderr();
  pump(O{O::Changed{"d-1"}});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[persist] 'Name d-1' changed upstream -- a restart re-resolves the Latest pin\n");
  EXPECT_TRUE(svc_->requests.empty() || svc_->requests.back() != "listing");
  browse({row("d-1", "One")});
  host_->request_load("d-1", false, 0);
  pump(failed_load(svc_->last_id(), PersistError::of(PersistError::Kind::UnsupportedLayout)));
  ASSERT_TRUE(host_->unreadable().contains("d-1"));
  svc_->requests.clear();
  ::testing::internal::CaptureStderr();
  pump(O{O::Changed{"d-1"}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host_->unreadable().contains("d-1"));
  EXPECT_TRUE(host_->failed_previews().empty());
  EXPECT_EQ(svc_->requests, (std::vector<std::string>{"listing"}));
  EXPECT_TRUE(host_->docs().contains(key));  // the open copy is not touched
}

TEST_F(Outcomes, WindowTitleByTable) {
  const std::uint64_t mine = open("d-1", doc_with({"A"}));
  host_->docs().at(mine).current = doc_with({"A", "B"});
  const std::uint64_t clean = open("d-2", doc_with({"A"}));
  host_->placeholders().emplace(77, "d-9");
  const struct {
    bool shows;
    std::optional<std::uint64_t> key;
    std::string want;
  } cases[] = {
      {true, mine, "dashboard \u2014 alice \u2014 T*"},
      {true, clean, "dashboard \u2014 alice \u2014 T"},
      {true, 12345, "dashboard \u2014 alice \u2014 T*"},  // scratch
      {true, 77, "dashboard \u2014 alice \u2014 T"},      // "Unavailable" tile
      {false, mine, "dashboard \u2014 alice"},
  };
  // One string for every case, as the drain keeps one per window: each
  // title replaces the last one whole.
  std::string title = "stale title from an earlier frame";
  for (const auto& c : cases) {
    host_->window_title_into(title, c.shows, c.key, "T");
    EXPECT_EQ(title, c.want);
  }
  svc_->principal_.reset();
  host_->window_title_into(title, false, std::nullopt, "");
  EXPECT_EQ(title, "dashboard \u2014 \u2014");
}

TEST_F(Outcomes, AdoptDividersIsOwnerOnly) {
  dp::DefinitionDoc d = split_doc();
  const std::uint64_t theirs = open("d-2", d, "bob");
  host_->docs().at(theirs).owner_display = "Bob B";
  ::testing::internal::CaptureStderr();
  host_->adopt_dividers(theirs, "Theirs");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[persist] 'Theirs' is Bob B's -- only its owner adopts divider positions into it; fork to make the layout "
            "yours\n");
  EXPECT_FALSE(host_->docs().at(theirs).changed());

  const std::uint64_t mine = open("d-1", d);
  dp::DashboardViewState ov;
  ov.fractions.emplace("", 0.6f);
  ov.selected.emplace("a", "i-a");
  host_->record().overlays.emplace("d-1", ov);
  ::testing::internal::CaptureStderr();
  host_->adopt_dividers(mine, "Mine");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] adopted your divider positions into 'Mine'"));
  EXPECT_TRUE(host_->docs().at(mine).changed());
  EXPECT_TRUE(host_->record().overlays.at("d-1").fractions.empty());
  EXPECT_EQ(host_->record().overlays.at("d-1").selected.size(), 1u);
  ::testing::internal::CaptureStderr();
  host_->adopt_dividers(mine, "Mine");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[persist] 'Mine' has no personal divider positions to adopt\n");
}

TEST_F(Outcomes, RecordNewIdAppendsAnUnknownDashboard) {
  host_->record_new_id(5, std::nullopt, "d-9");
  EXPECT_EQ(host_->record().open, (std::vector<dp::OpenRef>{{"d-9", dp::VersionRef::latest()}}));
  host_->satellite_of().emplace(6, Rect4{1, 2, 3, 4});
  host_->record_new_id(6, std::string("d-0"), "d-8");
  EXPECT_EQ(host_->record().satellites, (std::vector<dp::SatelliteRef>{{"d-8", dp::VersionRef::latest(), 1, 2, 3, 4}}));
}

// A listing answered Unavailable while the service's dashboards were being
// fetched again is asked again once they arrive, and its question leaves
// with it: on screen, waiting behind another, or dismissed (the cylinder
// would otherwise stay empty until a Retry). A listing refused while
// nothing is missing waits for the user's Retry, never asked in a loop.
TEST_F(HostTest, AListingThatFailedWhileTheDashboardsWereMissingIsAskedAgainOnceTheyArrive) {
  enum class Then { Shown, Waiting, Dismissed, Refused };
  for (const Then then : {Then::Shown, Then::Waiting, Then::Dismissed, Then::Refused}) {
    SCOPED_TRACE(static_cast<int>(then));
    ScriptedService* svc = nullptr;
    auto host = live_host(svc);
    svc->principal_ = "alice";
    svc->missing = then != Then::Refused;
    ::testing::internal::CaptureStderr();
    host->pump_outcomes();  // the first run's listing
    ASSERT_EQ(svc->requests, std::vector<std::string>{"listing"});
    if (then == Then::Waiting) host->queue_back(Ask{Ask::WriteFailed{"another question"}});
    svc->posted.push_back(O{O::Listed{std::unexpected(PersistError::of(PersistError::Kind::Unavailable)), svc->last_id()}});
    host->pump_outcomes();
    const auto spec = host->next_dialog();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->title, then == Then::Waiting ? "Could not save changes" : "Could not list dashboards");
    if (then == Then::Dismissed) host->answer(1, std::nullopt);
    svc->requests.clear();
    host->pump_outcomes();
    EXPECT_TRUE(svc->requests.empty()) << "asked again while the dashboards are still missing";

    svc->missing = false;
    host->pump_outcomes();
    host->pump_outcomes();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto listing_question = [](const Ask& a) {
      const auto* f = std::get_if<Ask::RequestFailed>(&a.v);
      return f != nullptr && std::holds_alternative<Ask::RequestFailed::ListingRetry>(f->retry);
    };
    const bool question_left = std::none_of(host->asks().begin(), host->asks().end(), listing_question) &&
                               !(host->dialog() && listing_question(*host->dialog()));
    if (then == Then::Refused) {
      EXPECT_TRUE(svc->requests.empty()) << "a refusal was asked again by itself";
      EXPECT_FALSE(question_left) << "the Retry question went without an answer";
      continue;
    }
    ASSERT_EQ(svc->requests, std::vector<std::string>{"listing"}) << "asked once, when the dashboards arrived";
    EXPECT_THAT(err, HasSubstr("[persist] the dashboards arrived: listing them again (first run)"));
    EXPECT_TRUE(question_left);
    EXPECT_EQ(host->take_close_prompt(), then == Then::Shown) << "the prompt on screen closes by itself";
    if (then == Then::Waiting) {
      EXPECT_TRUE(host->dialog().has_value()) << "the other question stays";
    }
    // The listing lands as the first run's: what it lists opens.
    dp::DashboardSummary r = row("d-1", "One");
    svc->posted.push_back(O{O::Listed{std::vector<dp::DashboardSummary>{r}, svc->last_id()}});
    ::testing::internal::CaptureStderr();
    host->pump_outcomes();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(svc->requests, (std::vector<std::string>{"listing", "load d-1 latest"}));
  }
}

// A listing that failed with nothing missing (the service's dashboards had
// arrived) is asked again when its backoff is over, the loop woken for it:
// one question for a run of failures, none again after a dismissal, and
// the question leaves when a listing lands.
TEST_F(HostTest, AFailedListingIsAskedAgainOnItsBackoffUntilOneLands) {
  ScriptedService* svc = nullptr;
  auto host = live_host(svc);
  svc->principal_ = "alice";
  ::testing::internal::CaptureStderr();
  host->pump_outcomes();  // the first run's listing
  const auto fail = [&] {
    svc->posted.push_back(O{O::Listed{std::unexpected(PersistError::of(PersistError::Kind::Unavailable)), svc->last_id()}});
    host->pump_outcomes();
  };
  const auto listing_questions = [&] {
    std::size_t n = 0;
    for (const Ask& a : host->asks()) {
      const auto* f = std::get_if<Ask::RequestFailed>(&a.v);
      n += f != nullptr && std::holds_alternative<Ask::RequestFailed::ListingRetry>(f->retry);
    }
    return n;
  };
  fail();
  EXPECT_TRUE(host->listing_retrying());
  EXPECT_EQ(listing_questions(), 1u);
  const auto now = steady_;
  const auto wake = host->next_wake(now, {});
  ASSERT_TRUE(wake) << "a live host wakes the loop for the retry";
  EXPECT_GE(*wake, now + 500ms);
  EXPECT_LE(*wake, now + 1000ms);
  svc->requests.clear();
  host->pump_outcomes();
  EXPECT_TRUE(svc->requests.empty()) << "not before its time";

  // Dismissed; the retry fails again: no second question.
  ASSERT_TRUE(host->next_dialog());
  host->answer(1, std::nullopt);
  wall_ += 1000;
  host->pump_outcomes();
  ASSERT_EQ(svc->requests, std::vector<std::string>{"listing"});
  fail();
  EXPECT_EQ(listing_questions(), 0u);
  EXPECT_FALSE(host->dialog());
  EXPECT_TRUE(host->listing_retrying()) << "the windows go on saying the dashboards are missing";

  // Failed again with a question on screen from a Retry; then one lands.
  wall_ += 2000;
  svc->requests.clear();
  host->pump_outcomes();
  ASSERT_EQ(svc->requests, std::vector<std::string>{"listing"});
  host->queue_back(Ask{Ask::RequestFailed{"Could not list dashboards", "", Ask::RequestFailed::ListingRetry{true}}});
  ASSERT_TRUE(host->next_dialog());
  svc->posted.push_back(O{O::Listed{std::vector<dp::DashboardSummary>{row("d-1", "One")}, svc->last_id()}});
  host->pump_outcomes();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(host->listing_retrying());
  EXPECT_FALSE(host->dialog()) << "the question left with the listing";
  EXPECT_TRUE(host->take_close_prompt());
  EXPECT_EQ(svc->requests, (std::vector<std::string>{"listing", "load d-1 latest"}));
  EXPECT_FALSE(host->next_wake(now, {}));
  EXPECT_THAT(err, HasSubstr("[persist] the first run's listing failed (Unavailable) -- asked again in "));
  EXPECT_THAT(err, HasSubstr("[persist] asking for the first run's listing again"));
}

}  // namespace
}  // namespace document_host::testing

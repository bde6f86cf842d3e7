// The host's questions: each ask's dialog by table, and what each answer
// sends or queues next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document-host/tests/fixture.hpp"

namespace document_host::testing {
namespace {

using ::testing::HasSubstr;
using O = dp::DashboardOutcome;

// Adds two helpers to the signed-in fixture: put places a document in the host directly, and press
// takes one ask through being shown and answered. The tests then read svc_->requests for what was
// sent, and asks() and pending() for what waits next.
class Dialogs : public SignedInHostTest {
 protected:
  // A document entry under `key`, changed when asked.
  void put(std::uint64_t key, std::string id, std::string owner, bool changed) {
    DocEntry e;
    e.owner = std::move(owner);
    e.name = "Sales";
    e.doc_id = std::move(id);
    e.stored = doc_of("A");
    e.current = changed ? doc_of("B") : doc_of("A");
    e.handle = std::make_shared<const std::uint64_t>(key);
    // The version the entry's edits start from; it comes back in the request, as in "save d-1 base
    // 3".
    e.base = 3;
    host_->put_doc(key, std::move(e));
  }
  // Shows `ask` and presses `button`; the stderr of the answer.
  std::string press(Ask ask, std::size_t button, std::optional<std::string> text = std::nullopt) {
    // Goes to the front so that this ask is the one shown, even when a test has others waiting.
    host_->queue_front(std::move(ask));
    // Shown before the capture starts, so the returned text holds the answer's lines alone. It
    // also fails if an earlier dialog is still open, as next_dialog then gives nothing.
    EXPECT_TRUE(host_->next_dialog().has_value());
    ::testing::internal::CaptureStderr();
    host_->answer(button, std::move(text));
    return ::testing::internal::GetCapturedStderr();
  }

};

// One expected dialog: the ask that goes in, and what next_dialog and dialog_choices must give for
// it.
struct DialogCase {
  Ask ask;
  std::string title;
  std::string body;
  std::vector<std::pair<std::string, int>> buttons;
  // Positions in buttons. They may be equal: the failed listing has 1 for both, so neither submit
  // nor cancel retries.
  std::size_t submit, cancel;
  std::optional<std::string> field;
  // The debug text of what each button means, in the order of buttons: for an owned dashboard,
  // index 1 is the "Save As" button and NamePrompt(SaveAs).
  std::vector<std::string> choices;
  bool needs_text = false;  // a name: the confirm is disabled while it is blank
};

TEST_F(Dialogs, EachAskByTable) {
  using Retry = Ask::RequestFailed;
  // The wording is compared whole, line breaks included. Numbers in it come from the ask:
  // ChangedUpstream with 3 and 5 reads "based on v3; the latest is v5".
  const std::vector<DialogCase> cases = {
      {Ask{Ask::WriteFailed{"Body"}}, "Could not save changes", "Body", {{"OK", 1}}, 0, 0, {}, {"Acknowledge"}},
      {Ask{Retry{"Could not list dashboards", "b", Retry::ListingRetry{true}}},
       "Could not list dashboards", "b", {{"Retry", 1}, {"Dismiss", 0}}, 1, 1, {}, {"Retry", "Acknowledge"}},
      {Ask{Ask::UnsavedChanges{"Sales", "Ann", 1, UnsavedKind::Owned}},
       "Save changes to 'Sales'?",
       "You changed this dashboard's definition.\nSave writes a new version; Discard keeps the last saved one.",
       {{"Save", 1}, {"Save As\u2026", 0}, {"Discard", 2}, {"Cancel", 0}}, 0, 3, {},
       {"SaveVersion", "NamePrompt(SaveAs)", "Discard", "CancelFlow"}},
      {Ask{Ask::UnsavedChanges{"Sales", "Ann", 1, UnsavedKind::Foreign}},
       "'Sales' belongs to Ann",
       "Your changes can become your own dashboard (a fork),\nor be discarded -- the original keeps tracking\nthe "
       "owner's latest.",
       {{"Save As Mine\u2026", 1}, {"Discard", 2}, {"Cancel", 0}}, 0, 2, {},
       {"NamePrompt(Fork)", "Discard", "CancelFlow"}},
      {Ask{Ask::UnsavedChanges{"P1", "", 1, UnsavedKind::NeverSaved}},
       "'P1' was never saved", "Save it as a dashboard, or discard it.\nDiscarded scratch dashboards are gone for good.",
       {{"Save\u2026", 1}, {"Discard", 2}, {"Cancel", 0}}, 0, 2, {},
       {"NamePrompt(ScratchCreate)", "Discard", "CancelFlow"}},
      {Ask{Ask::NameDashboard{"Sales (ann)", 1, NamePurpose::Fork}},
       "Save as your own dashboard", "Names are unique per owner, case-insensitively.",
       {{"Create", 1}, {"Cancel", 0}}, 0, 1, "Sales (ann)", {"CommitName", "CancelFlow"}, true},
      {Ask{Ask::NameDashboard{"P1", 1, NamePurpose::ScratchCreate}}, "Name this dashboard",
       "Names are unique per owner, case-insensitively.", {{"Create", 1}, {"Cancel", 0}}, 0, 1, "P1",
       {"CommitName", "CancelFlow"}, true},
      {Ask{Ask::ChangedUpstream{"Sales", 1, 3, 5}}, "'Sales' changed upstream",
       "Your changes are based on v3; the latest is v5.\nSave As keeps your changes as a new dashboard;\nReload "
       "discards them and shows the latest.",
       {{"Save As\u2026", 1}, {"Reload latest", 2}, {"Cancel", 0}}, 0, 2, {},
       {"NamePrompt(SaveAs)", "Reload", "CancelFlow"}},
      {Ask{Ask::NameTaken{"Sales", "d-9", {}, {}, 1, 4, NamePurpose::SaveAs}}, "The name 'Sales' is taken",
       "You already have a dashboard with this name (latest v4).\nReplace writes your layout as its next version.",
       {{"Replace", 1}, {"Rename\u2026", 0}, {"Cancel", 0}}, 0, 2, {}, {"Replace", "Rename", "CancelFlow"}},
      {Ask{Ask::EditDetails{"d-1", "Sales", "Sales", false}}, "Rename 'Sales'",
       "Only the name changes -- no new version is made.\nNames are unique per owner, case-insensitively.",
       {{"Rename", 1}, {"Cancel", 0}}, 0, 1, "Sales", {"CommitMeta", "CancelFlow"}, true},
      {Ask{Ask::EditDetails{"d-1", "Sales", "Old text", true}}, "Describe 'Sales'",
       "The description shows in the browser listing.", {{"Save", 1}, {"Cancel", 0}}, 0, 1, "Old text",
       {"CommitMeta", "CancelFlow"}},
      // Enter presses Cancel on a delete.
      {Ask{Ask::DeleteDashboard{"d-1", "Sales"}}, "Delete 'Sales'?",
       "This destroys the dashboard and its WHOLE history.\nAnyone's open copy becomes unsaved work.",
       {{"Delete", 2}, {"Cancel", 0}}, 1, 1, {}, {"ConfirmDelete", "CancelFlow"}},
      // The restore creates the latest plus one.
      {Ask{Ask::RestoreVersion{"d-1", "Sales", 3, 7}}, "Restore v3 of 'Sales'?",
       "v3 is committed again as the new v8 --\nthe versions in between are kept.",
       {{"Restore", 1}, {"Cancel", 0}}, 0, 1, {}, {"ConfirmRestore", "CancelFlow"}},
      {Ask{Ask::CannotOpen{"Sales", true}}, "'Sales' cannot open here",
       "This build cannot read it:\nits stored layout did not decode\n(a newer format, or a corrupt payload).\nThis "
       "build reads it whole or not at all.",
       {{"OK", 1}}, 0, 0, {}, {"Acknowledge"}},
      {Ask{Ask::CannotOpen{"Sales", false}}, "'Sales' cannot open here",
       "It was made in the previous client:\nits layout holds a shape this build cannot show yet.\nOpen it in the "
       "client that saved it;\nthis build reads it whole or not at all.",
       {{"OK", 1}}, 0, 0, {}, {"Acknowledge"}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.title);
    host_->queue_back(c.ask);
    auto spec = host_->next_dialog();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->title, c.title);
    EXPECT_EQ(spec->message, c.body);
    std::vector<std::pair<std::string, int>> buttons;
    for (auto& b : spec->buttons) buttons.emplace_back(b.label, b.style);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(spec->submit_index, c.submit);
    EXPECT_EQ(spec->cancel_index, c.cancel);
    EXPECT_EQ(spec->initial_text, c.field);
    EXPECT_EQ(spec->needs_text, c.needs_text);
    std::vector<std::string> choices;
    for (auto& ch : host_->dialog_choices()) choices.push_back(ch.debug());
    EXPECT_EQ(choices, c.choices);
    // One question at a time.
    host_->queue_back(Ask{Ask::WriteFailed{"next"}});
    // The new ask stays in the queue: next_dialog gives nothing until the open dialog is answered.
    EXPECT_FALSE(host_->next_dialog());
    host_->answer(spec->cancel_index, std::nullopt);
    EXPECT_FALSE(host_->dialog());
    // Answering outside a flow leaves the waiting asks alone, so "next" is still queued and would
    // be shown ahead of the following row's ask.
    host_->asks().clear();
  }
}

TEST_F(Dialogs, AnswersSendTheirRequests) {
  // Key 7 has to exist for the rows that create or save from it. The rows that delete, rename or
  // load name their dashboard by id instead.
  put(7, "d-1", "alice", true);
  struct Case {
    Ask ask;
    std::size_t button;
    std::optional<std::string> text;
    std::string request;
    // Index of the expected alternative in PendingRequest::Kind. The request text alone cannot
    // tell some rows apart: both listing retries send "listing", but ListingRetry{true} waits as a
    // Listing and ListingRetry{false} as a BrowserListing.
    std::size_t pending_kind;
  };
  using P = PendingRequest::Kind;
  // Each index comes from a Kind built on the spot, so the table still holds if the alternatives
  // are reordered. The base of a save depends on the row: Replace writes to ex-1 on the 4 its ask
  // carries, while Save uses the 3 that put gave key 7.
  const std::vector<Case> cases = {
      {Ask{Ask::DeleteDashboard{"d-1", "Sales"}}, 0, {}, "delete d-1", P(PendingRequest::MetaEdit{}).index()},
      {Ask{Ask::RestoreVersion{"d-1", "Sales", 3, 7}}, 0, {}, "load d-1 pinned 3",
       P(PendingRequest::RestoreFetch{}).index()},
      {Ask{Ask::EditDetails{"d-1", "Sales", "Sales", false}}, 0, "Q3", "rename d-1 Q3",
       P(PendingRequest::MetaEdit{}).index()},
      // A cleared rename keeps the name.
      {Ask{Ask::EditDetails{"d-1", "Sales", "Sales", false}}, 0, "", "rename d-1 Sales",
       P(PendingRequest::MetaEdit{}).index()},
      {Ask{Ask::EditDetails{"d-1", "Sales", "old", true}}, 0, "", "describe d-1", P(PendingRequest::MetaEdit{}).index()},
      {Ask{Ask::RequestFailed{"t", "b", Ask::RequestFailed::ListingRetry{true}}}, 0, {}, "listing",
       P(PendingRequest::Listing{}).index()},
      {Ask{Ask::RequestFailed{"t", "b", Ask::RequestFailed::ListingRetry{false}}}, 0, {}, "listing",
       P(PendingRequest::BrowserListing{}).index()},
      {Ask{Ask::RequestFailed{"t", "b", Ask::RequestFailed::OpenRetry{"d-9", true, 2}}}, 0, {}, "load d-9 pinned 2",
       P(PendingRequest::Open{}).index()},
      {Ask{Ask::NameTaken{"Sales", "ex-1", doc_of("Z"), {}, 7, 4, NamePurpose::SaveAs}}, 0, {}, "save ex-1 base 4",
       P(PendingRequest::ReplaceSave{}).index()},
      {Ask{Ask::UnsavedChanges{"Sales", "alice", 7, UnsavedKind::Owned}}, 0, {}, "save d-1 base 3",
       P(PendingRequest::Save{}).index()},
      // A cleared name field creates under the proposed name.
      {Ask{Ask::NameDashboard{"Sales (alice)", 7, NamePurpose::Fork}}, 0, "", "create Sales (alice)",
       P(PendingRequest::Create{}).index()},
  };
  // No outcome is posted between rows, so requests stay pending and the delete of d-1 in the first
  // row does not take key 7 away from the later ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    svc_->requests.clear();
    press(c.ask, c.button, c.text);
    EXPECT_EQ(svc_->requests, std::vector<std::string>{c.request});
    ASSERT_FALSE(host_->pending().empty());
    EXPECT_EQ(host_->pending().back().kind.index(), c.pending_kind);
  }
  // The open retry brings the dashboard forward when it lands.
  EXPECT_TRUE(host_->opening().contains("d-9"));
}

// A dashboard without panes (the rail's new dashboard, or an open one
// emptied) is named and created like any other, and lands as a stored
// dashboard; only one that is gone has nothing to create.
TEST_F(Dialogs, ADashboardWithoutPanesIsCreatedLikeAnyOther) {
  struct Case {
    NamePurpose purpose;
    const char* line;
  };
  // Two routes to a create without panes: a scratch dashboard that was never saved, and a stored
  // one saved under a new name.
  const Case cases[] = {{NamePurpose::ScratchCreate, "[persist] creating 'Desk' (ScratchCreate)"},
                        {NamePurpose::SaveAs, "[persist] creating 'Desk' (SaveAs)"}};
  std::uint64_t key = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Keys run 41, 42, so the ids made from them below are d-41 and d-42, and neither round meets
    // the other's entry.
    ++key;
    if (c.purpose == NamePurpose::ScratchCreate) {
      host_->scratch()[key] = dp::ScratchEntry{};  // no root: "drag new panel here"
    } else {
      put(key, "d-1", "alice", false);
      host_->docs().at(key).current = dp::DefinitionDoc{};
    }
    svc_->requests.clear();
    // The typed name wins over the proposed "Dashboard 1": the log and the request both say Desk.
    const std::string err = press(Ask{Ask::NameDashboard{"Dashboard 1", key, c.purpose}}, 0, "Desk");
    EXPECT_THAT(err, HasSubstr(c.line));
    EXPECT_THAT(err, ::testing::Not(HasSubstr("nothing to create")));
    ASSERT_EQ(svc_->requests, std::vector<std::string>{"create Desk"});
    ASSERT_FALSE(host_->pending().empty());
    const auto* create = std::get_if<PendingRequest::Create>(&host_->pending().back().kind);
    ASSERT_NE(create, nullptr);
    EXPECT_FALSE(create->doc.root.has_value());
    // The create lands: the dashboard is a stored one from then on.
    dp::DashboardSummary row;
    row.id = "d-" + std::to_string(key);
    row.name = "Desk";
    row.owner = "alice";
    row.latest = 1;
    // Answers the create just sent, by its request id; the host learns of it when pump_outcomes
    // runs.
    svc_->posted.push_back(O{O::Created{row, svc_->last_id()}});
    ::testing::internal::CaptureStderr();
    host_->pump_outcomes();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("[persist] created 'Desk' (id " + row.id + ") at v1"));
    // The key outlives the create: the scratch entry under 41 becomes a document with id d-41, and
    // under 42 the document's id turns from d-1 into d-42.
    ASSERT_TRUE(host_->docs().contains(key));
    EXPECT_EQ(host_->docs().at(key).doc_id, std::optional<std::string>(row.id));
    EXPECT_FALSE(host_->scratch().contains(key));
  }
}

// Follows the queue through two prompts: a follow-up question goes ahead of what already waits, so
// one matter is finished before the next.
TEST_F(Dialogs, NamePromptsProposeAndQueueFirst) {
  host_->queue_back(Ask{Ask::WriteFailed{"later"}});
  // Another owner's dashboard forks as "name (user)".
  press(Ask{Ask::UnsavedChanges{"Sales", "Ann", 7, UnsavedKind::Foreign}}, 0);
  auto spec = host_->next_dialog();
  ASSERT_TRUE(spec);
  // The name comes from the ask and the bracket from the signed-in user, alice, not from the owner
  // Ann.
  EXPECT_EQ(spec->initial_text, std::optional<std::string>("Sales (alice)"));
  // Button 1 is Cancel. No flow is running, so only this prompt goes and "later" stays queued.
  host_->answer(1, std::nullopt);
  // "Rename…" on a clash asks the same name and purpose again, ahead of the rest.
  press(Ask{Ask::NameTaken{"Sales", "ex-1", {}, {}, 7, 4, NamePurpose::ScratchCreate}}, 1);
  // The repeated name prompt and "later"; the clash dialog itself left the queue when it was
  // shown.
  ASSERT_EQ(host_->asks().size(), 2u);
  const auto* again = std::get_if<Ask::NameDashboard>(&host_->asks().front().v);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->proposed, "Sales");
  EXPECT_EQ(again->purpose, NamePurpose::ScratchCreate);
  // Without a principal the fork proposal names the em dash.
  svc_->principal_.reset();
  host_->asks().clear();
  press(Ask{Ask::UnsavedChanges{"Sales", "Ann", 7, UnsavedKind::Foreign}}, 0);
  EXPECT_EQ(std::get<Ask::NameDashboard>(host_->asks().front().v).proposed, "Sales (\u2014)");
}

// Three answers that cannot be carried out. None may send a request, and the first two must also
// end the Quit flow they arrive in.
TEST_F(Dialogs, GoneDashboardsAndOutOfRangeAnswersCancelTheFlow) {
  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  // No entry exists under key 99. The log names 'X', the text typed, rather than the ask's "Gone".
  std::string err = press(Ask{Ask::NameDashboard{"Gone", 99, NamePurpose::SaveAs}}, 0, "X");
  EXPECT_THAT(err, HasSubstr("[persist] 'X' left while the prompt was open -- nothing to create (the ask is dropped)"));
  EXPECT_THAT(err, HasSubstr("the Quit flow is ABORTED: the dashboard left mid-ask"));
  EXPECT_FALSE(host_->flow());
  EXPECT_TRUE(svc_->requests.empty());

  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  // Two asks that the abort has to drop; after a plain cancel outside a flow they would stay.
  host_->queue_back(Ask{Ask::WriteFailed{"a"}});
  host_->queue_back(Ask{Ask::WriteFailed{"b"}});
  err = press(Ask{Ask::DeleteDashboard{"d-1", "Sales"}}, 2);  // two buttons: 2 is out of range
  EXPECT_THAT(err, HasSubstr("[persist] a dialog reported button 2 beyond its 2 meanings -- treated as Cancel"));
  EXPECT_THAT(err, HasSubstr("an out-of-range dialog answer"));
  EXPECT_FALSE(host_->flow());
  EXPECT_TRUE(host_->asks().empty());
  // Button 0 would have sent "delete d-1"; the stray index must not reach it.
  EXPECT_TRUE(svc_->requests.empty());

  // A save of a dashboard that left prints its line and sends nothing.
  err = press(Ask{Ask::UnsavedChanges{"Gone", "alice", 99, UnsavedKind::Owned}}, 0);
  EXPECT_THAT(err, HasSubstr("[persist] 'Gone' left before its save -- nothing to do"));
  EXPECT_TRUE(svc_->requests.empty());
}

// Reload is a removal followed by a load: the changed document goes, its key is reported through
// take_reload_keys, and an Open request takes over its place.
TEST_F(Dialogs, ReloadTakesTheDashboardOffAndReopensItInPlace) {
  put(7, "d-1", "alice", true);
  // Makes key 7 a satellite with this rectangle; the reopened dashboard must get the same one.
  host_->satellite_of().insert_or_assign(7, Rect4{10, 20, 300, 200});
  const std::string err = press(Ask{Ask::ChangedUpstream{"Sales", 7, 3, 5}}, 1);
  EXPECT_THAT(err, HasSubstr("[persist] reloading 'Sales' at Latest -- your changes are discarded"));
  EXPECT_FALSE(host_->docs().contains(7));
  EXPECT_EQ(host_->take_reload_keys(), std::vector<std::uint64_t>{7});
  // Asks for the latest, not for a pin at the 5 that the question mentioned.
  EXPECT_EQ(svc_->requests, std::vector<std::string>{"load d-1 latest"});
  const auto& open = std::get<PendingRequest::Open>(host_->pending().back().kind);
  EXPECT_EQ(open.place, Place::Satellite);
  EXPECT_EQ(open.rect, (Rect4{10, 20, 300, 200}));
  // Handled like a dashboard from the saved workspace, hence also the one entry in the restore
  // list.
  EXPECT_TRUE(open.restore);
  ASSERT_EQ(host_->restore_list().size(), 1u);
}

// In a flow, one Cancel answers for all the questions still waiting.
TEST_F(Dialogs, CancelDuringQuitDropsTheRemainingQuestions) {
  host_->begin_flow_state(FlowKind{FlowKind::Quit{}});
  // The asks carry their own name and owner, so no document under key 1 is needed to show them.
  for (int i = 0; i < 3; ++i) host_->queue_back(Ask{Ask::UnsavedChanges{"D", "alice", 1, UnsavedKind::Owned}});
  ASSERT_TRUE(host_->next_dialog());
  ::testing::internal::CaptureStderr();
  // The owned question has four buttons, Save, Save As, Discard and Cancel, so Cancel is 3.
  host_->answer(3, std::nullopt);  // Cancel
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[persist] the Quit flow is ABORTED: the user cancelled -- nothing was torn down"));
  EXPECT_TRUE(host_->asks().empty());
  EXPECT_FALSE(host_->flow());
}

}  // namespace
}  // namespace document_host::testing

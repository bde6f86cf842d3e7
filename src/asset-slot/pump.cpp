// The pump: taking the arm's replies (the live shell's answers become the
// store's reply records), handling them in order, the commit time-out and
// the release of a deferred change notice.
#include <algorithm>

#include <fmt/format.h>

#include "asset-slot/explorer_port.hpp"
#include "asset-slot/slot.hpp"
#include "base/debug.hpp"

namespace asset_slot {

namespace {

// Turns the arm's replies into Define updates and editor asks, one round per call of pump(). A
// round wakes the arm, gathers replies in order, matches each by ticket with its pending request
// and hands it to the handler for its kind; change notices have no ticket and skip that lookup.
// Commit time-outs follow, then a held-back change notice if no dialog is open. Handling replies
// in order lets a commit's reply fill committed_now_ before a following notice for the same asset
// is judged.
constexpr std::string_view kConflictMessage =
    "Someone committed v{} while you edited \xE2\x80\x94 Commit again to save over it.";

// Only a conflict keeps a value, the latest version. Other errors shrink to NotFound or
// Unavailable and lose their detail, which is why on_commit() asks the port for its notice.
StoreError store_error(const tavrin_explorer::ExplorerError& e) {
  if (const auto* c = std::get_if<tavrin_explorer::error::Conflict>(&e)) return StoreError::conflict(c->latest);
  if (std::holds_alternative<tavrin_explorer::error::NotFound>(e)) return StoreError::not_found();
  return StoreError::unavailable();
}

// A plain cast would turn -5 into a huge time; here it becomes 0.
std::uint64_t non_negative(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// Empties the answer by moving its strings out, so it must not be read afterwards. An answer kind
// without a branch of its own would make the final std::get throw.
explorer_core::ReadyReply from_answer(tavrin_explorer::ExplorerAnswer& a) {
  namespace ans = tavrin_explorer::answer;
  if (auto* h = std::get_if<ans::History>(&a)) {
    if (!h->result) return {StoreReply{StoreReply::Versions{store_error(h->result.error())}}, h->id};
    std::vector<VersionInfo> list;
    list.reserve(h->result->size());
    for (tavrin_explorer::VersionEntry& v : *h->result) {
      list.push_back(VersionInfo{std::move(v.author), v.version, non_negative(v.created_at)});
    }
    return {StoreReply{StoreReply::Versions{std::move(list)}}, h->id};
  }
  if (auto* r = std::get_if<ans::Read>(&a)) {
    // The 0 only fills the field: on_text() looks at the error first and never reads this version.
    if (!r->result) return {StoreReply{StoreReply::Text{0, store_error(r->result.error())}}, r->id};
    return {StoreReply{StoreReply::Text{r->result->version, std::move(r->result->text)}}, r->id};
  }
  if (auto* s = std::get_if<ans::Save>(&a)) {
    if (!s->result) return {StoreReply{StoreReply::Commit{store_error(s->result.error())}}, s->id};
    return {StoreReply{StoreReply::Commit{explorer_core::Committed{std::move(s->result->author), s->result->version,
                                                                   non_negative(s->result->created_at)}}},
            s->id};
  }
  // A change notice has no ticket.
  return {StoreReply{StoreReply::Changed{std::move(std::get<ans::NodeChanged>(a).node_id)}}, 0};
}

// Tree text is shown as YAML. Plain text and data leave the switch and end as Text, as would a
// value that no case names.
InspectBody typed_body(PayloadKind payload, std::string text) {
  switch (payload) {
    case PayloadKind::Markdown:
      return InspectBody{InspectBody::Markdown{std::move(text)}};
    case PayloadKind::Yaml:
    case PayloadKind::Tree:
      return InspectBody{InspectBody::Yaml{std::move(text)}};
    case PayloadKind::PlainText:
    case PayloadKind::Data:
      break;
  }
  return InspectBody{InspectBody::Text{std::move(text)}};
}

}  // namespace

void AssetSlot::take_replies(std::vector<explorer_core::ReadyReply>& out) {
  // Answers the slot gave itself go first: they stand for requests made
  // before anything the arm answers in this pump.
  if (!local_ready_.empty()) {
    std::move(local_ready_.begin(), local_ready_.end(), std::back_inserter(out));
    // Moving the elements leaves empty shells behind in the vector; without the clear they would
    // be delivered again in the next pump.
    local_ready_.clear();
  }
  if (ExplorerPort* port = live()) {
    std::vector<tavrin_explorer::ExplorerAnswer> answers = port->take_answers();
    for (tavrin_explorer::ExplorerAnswer& a : answers) out.push_back(from_answer(a));
    return;
  }
  // Without a live port the arm is the mock store, so the pointer is used unchecked.
  std::vector<explorer_core::ReadyReply> ready = mock_store()->take_ready();
  if (out.empty()) {
    out = std::move(ready);
  } else {
    std::move(ready.begin(), ready.end(), std::back_inserter(out));
  }
}

// Returns true when a reply was taken, a commit expired or a held notice was released. A reply
// nobody waited for counts too.
bool AssetSlot::pump(std::uint64_t now_ms) {
  // Holds for one pump only: a notice about a committed asset that arrives in a later pump is
  // queued like any other change.
  committed_now_.clear();
  replies_.clear();
  if (ExplorerPort* port = live()) {
    port->kick();
  } else {
    mock_store()->pump(now_ms);
  }
  take_replies(replies_);
  for (explorer_core::ReadyReply& r : replies_) handle(r);
  const bool took = !replies_.empty();
  replies_.clear();
  // Runs after the replies, so an answer that arrives in the same pump as its deadline still
  // counts.
  const bool expired = expire_commits(now_ms);
  bool released = false;
  if (!dialog_open_ && deferred_change_) {
    std::string id = std::move(*deferred_change_);
    // Moving the string out leaves the optional set, so without the reset the notice would be
    // released again in the next pump.
    deferred_change_.reset();
    queue_changed(std::move(id), false);
    released = true;
  }
  return took || expired || released;
}

void AssetSlot::handle(explorer_core::ReadyReply& ready) {
  if (auto* changed = std::get_if<StoreReply::Changed>(&ready.reply.body)) {
    on_changed(*changed);
    return;
  }
  const auto it = pending_.find(ready.ticket);
  if (it == pending_.end()) return;  // nobody waits for it (a late or foreign reply)
  // Taken out of the table before any handler runs, so a ticket is answered at most once.
  PendingRequest p = std::move(it->second);
  pending_.erase(it);
  // The body holds one alternative, so at most one of these calls runs. Each handler checks that
  // the request is of its own kind and otherwise drops the reply.
  if (auto* v = std::get_if<StoreReply::Versions>(&ready.reply.body)) on_versions(p, *v);
  if (auto* t = std::get_if<StoreReply::Text>(&ready.reply.body)) on_text(p, *t);
  if (auto* c = std::get_if<StoreReply::Commit>(&ready.reply.body)) on_commit(p, *c);
}

void AssetSlot::on_versions(PendingRequest& p, StoreReply::Versions& r) {
  auto* list = std::get_if<PendingRequest::VersionList>(&p.v);
  if (list == nullptr) return;
  // An error leaves the inspector's list as it was.
  auto* versions = std::get_if<std::vector<VersionInfo>>(&r.result);
  if (versions == nullptr) return;
  define_updates_.push_back(
      DefineUpdate{DefineUpdate::ShowVersions{std::move(list->id), format_version_labels(*versions), list->token}});
}

void AssetSlot::on_text(PendingRequest& p, StoreReply::Text& r) {
  const StoreError* error = std::get_if<StoreError>(&r.result);
  // A failed preview shows its error as the body, whereas a failed edit or view only logs a line.
  if (auto* preview = std::get_if<PendingRequest::Preview>(&p.v)) {
    InspectBody body = error ? InspectBody{InspectBody::Notice{
                                   fmt::format("The store couldn't answer: {}", explorer_core::debug_text(*error))}}
                             : typed_body(payload_of(preview->id), std::move(std::get<std::string>(r.result)));
    define_updates_.push_back(DefineUpdate{DefineUpdate::ShowBody{std::move(preview->id), std::move(body), preview->token}});
    return;
  }
  const bool edit = std::holds_alternative<PendingRequest::Edit>(p.v);
  if (!edit && !std::holds_alternative<PendingRequest::View>(p.v)) return;
  std::string& id = edit ? std::get<PendingRequest::Edit>(p.v).id : std::get<PendingRequest::View>(p.v).id;
  const std::string_view verb = edit ? "edit" : "view";
  if (error) {
    line(fmt::format("[asset] {} {}: the store couldn't answer: {}", verb, base::log_safe(id, 240),
                     explorer_core::debug_text(*error)));
    return;
  }
  // Checked when the text arrives, because the flag is set only then: if two opens are sent
  // quickly, the first answer gets the dialog and the second is dropped here.
  if (dialog_open_) {
    line(fmt::format("[asset] {} {}: dropped \xE2\x80\x94 a dialog is already open", verb, base::log_safe(id, 240)));
    return;
  }
  if (!editing_available_) {
    line(fmt::format("[asset] {} {}: dropped \xE2\x80\x94 no editor window this session", verb,
                     base::log_safe(id, 240)));
    return;
  }
  std::string text = std::move(std::get<std::string>(r.result));
  // Looked up while the id is still whole; the edit branch moves it away below.
  const PayloadKind payload = payload_of(id);
  dialog_open_ = true;
  if (edit) {
    // The text read is the base of the coming commit: for v3 the label says "Based on v3" and
    // "commits as v4", and 3 goes along as the base.
    editor_asks_.push_back(EditorAsk{EditorAsk::OpenEdit{
        editor_title("Edit", id), fmt::format("Based on v{} \xC2\xB7 commits as v{}", r.version, r.version + 1),
        std::move(text), r.version, payload}});
    // Set for edits only, since it names the asset a commit will write and whose change notices
    // are held back.
    under_edit_ = std::move(id);
    return;
  }
  editor_asks_.push_back(EditorAsk{EditorAsk::OpenView{
      editor_title("View", id), fmt::format("v{} \xE2\x80\x94 read-only (an earlier version)", r.version),
      std::move(text), payload}});
}

void AssetSlot::on_commit(PendingRequest& p, StoreReply::Commit& r) {
  auto* commit = std::get_if<PendingRequest::Commit>(&p.v);
  if (commit == nullptr) return;
  // Taken whatever the result, so that the reason for one refused commit cannot turn up in the
  // message of a later one.
  std::optional<std::string> detail = std::exchange(local_notice_, std::nullopt);
  if (auto* written = std::get_if<explorer_core::Committed>(&r.result)) {
    line(fmt::format("[asset] commit {} \xE2\x86\x92 v{} by {}", base::log_safe(commit->id, 240), written->version,
                     base::log_safe(written->author, 240)));
    under_edit_.reset();
    dialog_open_ = false;
    deferred_change_.reset();  // the commit's own notice follows
    editor_asks_.push_back(EditorAsk{EditorAsk::CommitDone{}});
    define_updates_.push_back(DefineUpdate{DefineUpdate::AssetChanged{commit->id}});
    // Comes last because it moves the id. The update is already queued above, so on_changed() can
    // drop the store's own notice in this pump.
    committed_now_.push_back(std::move(commit->id));
    return;
  }
  const StoreError& error = std::get<StoreError>(r.result);
  // The dialog and under_edit_ stay as they are, so the user can commit again. With latest 5 the
  // label becomes "Based on v5" and "commits as v6".
  if (error.kind == StoreError::Kind::Conflict) {
    editor_asks_.push_back(EditorAsk{EditorAsk::CommitConflict{
        fmt::format("Based on v{} \xC2\xB7 commits as v{}", error.latest, error.latest + 1),
        fmt::format(fmt::runtime(kConflictMessage), error.latest), error.latest}});
    return;
  }
  // A reason set by the slot itself wins; the port is asked only when there is none, and the mock
  // store offers none.
  if (!detail) {
    if (ExplorerPort* port = live()) detail = port->take_notice();
  }
  const std::string e = explorer_core::debug_text(error);
  editor_asks_.push_back(EditorAsk{EditorAsk::CommitFailed{
      detail ? fmt::format("The commit failed: {} \xE2\x80\x94 {}", e, *detail) : fmt::format("The commit failed: {}", e)}});
}

void AssetSlot::on_changed(StoreReply::Changed& c) {
  if (std::find(committed_now_.begin(), committed_now_.end(), c.id) != committed_now_.end()) return;
  if (dialog_open_ && under_edit_ == c.id) {
    // One place is enough, because only the asset under edit is held back and repeated notices say
    // the same thing.
    deferred_change_ = std::move(c.id);
    return;
  }
  queue_changed(std::move(c.id), true);
}

void AssetSlot::queue_changed(std::string id, bool check_duplicate) {
  if (check_duplicate) {
    for (const DefineUpdate& u : define_updates_) {
      const auto* a = std::get_if<DefineUpdate::AssetChanged>(&u.v);
      if (a != nullptr && a->id == id) return;
    }
  }
  define_updates_.push_back(DefineUpdate{DefineUpdate::AssetChanged{std::move(id)}});
}

// Walks the pending commits and fails those that waited too long. The order of the two time tests
// matters: with sent 5000 and now 4000, the unsigned subtraction alone would wrap to a huge wait.
bool AssetSlot::expire_commits(std::uint64_t now_ms) {
  bool any = false;
  for (auto it = pending_.begin(); it != pending_.end();) {
    auto* c = std::get_if<PendingRequest::Commit>(&it->second.v);
    if (c == nullptr) {
      ++it;
      continue;
    }
    if (!c->sent_ms) {
      // The first pump after the commit starts its clock. A time of 0 is not taken as a start, so
      // the commit waits for the next pump.
      if (now_ms > 0) c->sent_ms = now_ms;
      ++it;
      continue;
    }
    // A clock that went back never expires a commit early.
    if (now_ms < *c->sent_ms || now_ms - *c->sent_ms < kCommitTimeoutMs) {
      ++it;
      continue;
    }
    line(fmt::format("[asset] commit {}: no answer in {} s; reported as a failure (a late answer is dropped)",
                     base::log_safe(c->id, 240), kCommitTimeoutMs / 1000));
    editor_asks_.push_back(EditorAsk{EditorAsk::CommitFailed{fmt::format(
        "The commit failed: Unavailable \xE2\x80\x94 no answer in {} s; it may still have been written -- refresh "
        "before retrying",
        kCommitTimeoutMs / 1000)}});
    // With the ticket gone, handle() finds no request for a late answer and drops it. The dialog
    // stays open for another try.
    it = pending_.erase(it);
    any = true;
  }
  return any;
}

}  // namespace asset_slot

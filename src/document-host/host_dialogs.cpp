// The host's questions to the user and what each answer does.
//
// Sections:
//   1. Choice rendering
//   2. Showing the next question (texts, buttons and meanings by kind)
//   3. Answers
//   4. The answers that send requests: save, name, reload, replace, details
#include <fmt/format.h>

#include <algorithm>

#include "base/debug.hpp"
#include "document-host/log.hpp"
#include "document-host/persist_host.hpp"

namespace document_host {

// ---- 1. Choice rendering -------------------------------------------------------

std::string AskChoice::debug() const {
  // NamePrompt is the one kind that prints extra data, its purpose; for the others the kind alone
  // settles what carry_out does.
  switch (kind) {
    case Kind::Retry: return "Retry";
    case Kind::SaveVersion: return "SaveVersion";
    case Kind::NamePrompt: return fmt::format("NamePrompt({})", document_host::debug(purpose));
    case Kind::Discard: return "Discard";
    case Kind::CancelFlow: return "CancelFlow";
    case Kind::Acknowledge: return "Acknowledge";
    case Kind::CommitName: return "CommitName";
    case Kind::Reload: return "Reload";
    case Kind::Replace: return "Replace";
    case Kind::Rename: return "Rename";
    case Kind::CommitMeta: return "CommitMeta";
    case Kind::ConfirmDelete: return "ConfirmDelete";
    case Kind::ConfirmRestore: return "ConfirmRestore";
  }
  // Reached when kind holds a value outside the enumerators; Acknowledge is also the choice on
  // which carry_out does nothing.
  return "Acknowledge";
}

// ---- 2. Showing the next question ------------------------------------------------

namespace {

using K = AskChoice::Kind;
using ui_core::PromptButton;

// A prompt together with what its buttons mean. choices[i] is the meaning of spec.buttons[i];
// answer() gets back nothing but a button index, so the two lists must keep the same length and
// order.
struct Dialog {
  ui_core::PromptSpec spec;
  std::vector<AskChoice> choices;
};

// Taking each button paired with its choice is what keeps the two lists of Dialog parallel. submit
// and cancel are indexes into buttons, so adding or reordering a button at a call site means
// checking both numbers there. field stays nullopt except for the asks that edit a name or a
// description.
Dialog make(std::string title, std::string body, std::vector<std::pair<PromptButton, AskChoice>> buttons,
            std::size_t submit, std::size_t cancel, std::optional<std::string> field = std::nullopt) {
  Dialog d;
  d.spec.title = std::move(title);
  d.spec.message = std::move(body);
  for (auto& [button, choice] : buttons) {
    // The button text is moved out, while the choice is copied; both pushes belong in the same
    // pass so that index i matches on both sides.
    d.spec.buttons.push_back(std::move(button));
    d.choices.push_back(choice);
  }
  d.spec.initial_text = std::move(field);
  d.spec.submit_index = submit;
  d.spec.cancel_index = cancel;
  return d;
}

std::string_view purpose_title(NamePurpose p) {
  switch (p) {
    case NamePurpose::Fork: return "Save as your own dashboard";
    case NamePurpose::ScratchCreate: return "Name this dashboard";
    case NamePurpose::SaveAs: return "Save As";
  }
  return "Save As";
}

// Picks the texts and meanings by the type the ask holds, and changes no state. The ask is taken
// by const reference because next_dialog still has to keep it for the answer.
Dialog dialog_of(const Ask& ask) {
  // Built once and copied into each button list that offers a way out; its position differs, so
  // the cancel index has to be given separately, such as 3 behind three other buttons and 1 behind
  // one.
  const auto cancel = std::make_pair(PromptButton::plain("Cancel"), AskChoice::of(K::CancelFlow));
  return std::visit(
      [&](const auto& a) -> Dialog {
        using A = std::decay_t<decltype(a)>;
        // With a single button, both indexes are 0 and every way of closing the dialog means
        // Acknowledge.
        if constexpr (std::is_same_v<A, Ask::WriteFailed>) {
          return make("Could not save changes", a.body, {{PromptButton::primary("OK"), AskChoice::of(K::Acknowledge)}},
                      0, 0);
        } else if constexpr (std::is_same_v<A, Ask::RequestFailed>) {
          // Submit and cancel both point at 1, Dismiss, so the keyboard default sends nothing and
          // Retry has to be picked on purpose.
          return make(a.title, a.body,
                      {{PromptButton::primary("Retry"), AskChoice::of(K::Retry)},
                       {PromptButton::plain("Dismiss"), AskChoice::of(K::Acknowledge)}},
                      1, 1);
        } else if constexpr (std::is_same_v<A, Ask::UnsavedChanges>) {
          switch (a.kind) {
            // The only one of the three cases that offers SaveVersion, which writes to the
            // document the dashboard already has. Save As goes through a name prompt and creates
            // another one.
            case UnsavedKind::Owned:
              return make(fmt::format("Save changes to '{}'?", a.name),
                          "You changed this dashboard's definition.\nSave writes a new version; Discard keeps the last "
                          "saved one.",
                          {{PromptButton::primary("Save"), AskChoice::of(K::SaveVersion)},
                           {PromptButton::plain("Save As\u2026"), AskChoice::name_prompt(NamePurpose::SaveAs)},
                           {PromptButton::danger("Discard"), AskChoice::of(K::Discard)},
                           cancel},
                          0, 3);
            // No plain save is offered for another owner's dashboard: keeping the changes leads
            // through a Fork name prompt to a create under a new name.
            case UnsavedKind::Foreign:
              return make(fmt::format("'{}' belongs to {}", a.name, a.owner),
                          "Your changes can become your own dashboard (a fork),\nor be discarded -- the original keeps "
                          "tracking\nthe owner's latest.",
                          {{PromptButton::primary("Save As Mine\u2026"), AskChoice::name_prompt(NamePurpose::Fork)},
                           {PromptButton::danger("Discard"), AskChoice::of(K::Discard)},
                           cancel},
                          0, 2);
            // The ScratchCreate purpose matters beyond the title: it makes commit_name look the
            // key up in scratch_ instead of docs_.
            case UnsavedKind::NeverSaved:
              return make(fmt::format("'{}' was never saved", a.name),
                          "Save it as a dashboard, or discard it.\nDiscarded scratch dashboards are gone for good.",
                          {{PromptButton::primary("Save\u2026"), AskChoice::name_prompt(NamePurpose::ScratchCreate)},
                           {PromptButton::danger("Discard"), AskChoice::of(K::Discard)},
                           cancel},
                          0, 2);
          }
          // For a kind outside the three cases. The choice list is empty here, so any button index
          // that came back would fail the range check in answer() and count as Cancel.
          return make("", "", {}, 0, 0);
        } else if constexpr (std::is_same_v<A, Ask::NameDashboard>) {
          // The proposed name fills the text field and travels on in the ask as well, where
          // commit_name falls back on it when no text comes back.
          return make(std::string(purpose_title(a.purpose)), "Names are unique per owner, case-insensitively.",
                      {{PromptButton::primary("Create"), AskChoice::of(K::CommitName)}, cancel}, 0, 1, a.proposed);
        } else if constexpr (std::is_same_v<A, Ask::ChangedUpstream>) {
          // Saving in place is not among the answers, since the changes rest on version base while
          // the store is already at latest. The user either makes a new dashboard or drops the
          // changes.
          return make(fmt::format("'{}' changed upstream", a.name),
                      fmt::format("Your changes are based on v{}; the latest is v{}.\nSave As keeps your changes as a "
                                  "new dashboard;\nReload discards them and shows the latest.",
                                  a.base, a.latest),
                      {{PromptButton::primary("Save As\u2026"), AskChoice::name_prompt(NamePurpose::SaveAs)},
                       {PromptButton::danger("Reload latest"), AskChoice::of(K::Reload)},
                       cancel},
                      0, 2);
        } else if constexpr (std::is_same_v<A, Ask::NameTaken>) {
          // The version shown is the one replace() later sends as its base, so the user confirms
          // against the same number that goes out with the request.
          return make(fmt::format("The name '{}' is taken", a.name),
                      fmt::format("You already have a dashboard with this name (latest v{}).\nReplace writes your "
                                  "layout as its next version.",
                                  a.latest),
                      {{PromptButton::primary("Replace"), AskChoice::of(K::Replace)},
                       {PromptButton::plain("Rename\u2026"), AskChoice::of(K::Rename)},
                       cancel},
                      0, 2);
        } else if constexpr (std::is_same_v<A, Ask::EditDetails>) {
          // One ask type serves two edits. describe selects the wording here, the needs_text rule
          // in asks_for_a_name and the request in commit_meta, so those three places must agree on
          // it.
          if (a.describe) {
            return make(fmt::format("Describe '{}'", a.name), "The description shows in the browser listing.",
                        {{PromptButton::primary("Save"), AskChoice::of(K::CommitMeta)}, cancel}, 0, 1, a.current);
          }
          return make(fmt::format("Rename '{}'", a.name),
                      "Only the name changes -- no new version is made.\nNames are unique per owner, "
                      "case-insensitively.",
                      {{PromptButton::primary("Rename"), AskChoice::of(K::CommitMeta)}, cancel}, 0, 1, a.current);
        } else if constexpr (std::is_same_v<A, Ask::DeleteDashboard>) {
          // Enter presses Cancel: a destructive answer needs a deliberate click.
          return make(fmt::format("Delete '{}'?", a.name),
                      "This destroys the dashboard and its WHOLE history.\nAnyone's open copy becomes unsaved work.",
                      {{PromptButton::danger("Delete"), AskChoice::of(K::ConfirmDelete)}, cancel}, 1, 1);
        } else if constexpr (std::is_same_v<A, Ask::RestoreVersion>) {
          // Restoring adds a version and rewinds nothing: with version 3 and latest 7 the text
          // reads "v3 is committed again as the new v8". The cast comes before the addition, so
          // the sum is made in 64 bits.
          return make(fmt::format("Restore v{} of '{}'?", a.version, a.name),
                      fmt::format("v{} is committed again as the new v{} --\nthe versions in between are kept.",
                                  a.version, std::uint64_t(a.latest) + 1),
                      {{PromptButton::primary("Restore"), AskChoice::of(K::ConfirmRestore)}, cancel}, 0, 1);
        } else {
          // Guards the last branch: a new alternative in Ask fails to compile here until it gets a
          // dialog of its own, instead of being shown with the CannotOpen texts.
          static_assert(std::is_same_v<A, Ask::CannotOpen>);
          const std::string body =
              a.did_not_decode
                  ? std::string("This build cannot read it:\nits stored layout did not decode\n(a newer format, or a "
                                "corrupt payload).\nThis build reads it whole or not at all.")
                  : std::string("It was made in the previous client:\nits layout holds a shape this build cannot show "
                                "yet.\nOpen it in the client that saved it;\nthis build reads it whole or not at all.");
          return make(fmt::format("'{}' cannot open here", a.name), body,
                      {{PromptButton::primary("OK"), AskChoice::of(K::Acknowledge)}}, 0, 0);
        }
      },
      ask.v);
}

// The asks for a name: their confirm is disabled while the name is blank (a
// blank name was taken as no answer, or as the old name, without a word).
// A description may be empty.
bool asks_for_a_name(const Ask& ask) {
  if (std::holds_alternative<Ask::NameDashboard>(ask.v)) return true;
  const auto* details = std::get_if<Ask::EditDetails>(&ask.v);
  // EditDetails counts as a name ask only when it renames. With describe set it returns false,
  // which leaves an empty description possible.
  return details != nullptr && !details->describe;
}

}  // namespace

// Shows one question at a time. nullopt means either that a dialog is still waiting for its answer
// or that the queue is empty; in the first case the queue is left untouched.
std::optional<ui_core::PromptSpec> PersistHost::next_dialog() {
  if (dialog_) return std::nullopt;
  if (asks_.empty()) return std::nullopt;
  Ask ask = std::move(asks_.front());
  asks_.pop_front();
  // The dialog and its needs_text flag must be worked out before the ask is moved into dialog_,
  // because both read the ask.
  Dialog d = dialog_of(ask);
  d.spec.needs_text = asks_for_a_name(ask);
  // Ask and choices are kept side by side until answer() takes them: the choice says what to do,
  // the ask says to which dashboard.
  dialog_ = std::move(ask);
  dialog_choices_ = std::move(d.choices);
  return std::move(d.spec);
}

// ---- 3. Answers --------------------------------------------------------------------

std::optional<std::uint64_t> PersistHost::answer(std::size_t button, std::optional<std::string> text) {
  // An answer with no dialog up, such as a second report for the same one, is dropped here without
  // effect.
  if (!dialog_) return std::nullopt;
  // The dialog state is emptied before the choice is carried out. next_dialog can then show
  // whatever the answer queues, and the ask lives on as a local that carry_out may move from.
  Ask ask = std::move(*dialog_);
  dialog_.reset();
  std::vector<AskChoice> choices = std::exchange(dialog_choices_, {});
  // Valid indexes run from 0 to size - 1: with three choices, button 3 already ends up here. The
  // check protects the unchecked choices[button] below.
  if (button >= choices.size()) {
    eprint(fmt::format("[persist] a dialog reported button {} beyond its {} meanings -- treated as Cancel", button,
                       choices.size()));
    cancel_flow("an out-of-range dialog answer");
    return std::nullopt;
  }
  // Cleared before and taken after, so the returned value can come only from this answer and not
  // from an earlier one. Of the choices, Retry of an open is the one that sets it directly.
  brought_forward_.reset();
  carry_out(choices[button], ask, text);
  return std::exchange(brought_forward_, std::nullopt);
}

// Each case first checks that the ask holds the type its choice needs, and logs and stops if not.
// ask and text are mutable references because some answers move the document or the typed text
// into their request.
void PersistHost::carry_out(const AskChoice& choice, Ask& ask, std::optional<std::string>& text) {
  const auto mismatched = [&] {
    eprint(fmt::format("[persist] choice {} arrived for a mismatched ask -- ignored (degrade, never panic)",
                       choice.debug()));
  };
  switch (choice.kind) {
    case K::Acknowledge: return;
    case K::CancelFlow:
      // Cancel also appears on dialogs that come up outside a flow; with no flow running, closing
      // the dialog is the whole effect.
      if (flow_) cancel_flow("the user cancelled");
      return;
    case K::Retry: {
      const auto* failed = std::get_if<Ask::RequestFailed>(&ask.v);
      if (failed == nullptr) return mismatched();
      if (const auto* listing = std::get_if<Ask::RequestFailed::ListingRetry>(&failed->retry)) {
        // This listing stands for the one owed (it owes again if it fails
        // while the dashboards are still missing) and for a retry's.
        listing_owed_.reset();
        send_listing(listing->first_run);
        return;
      }
      // std::get throws if retry holds anything but an OpenRetry, so a further retry type would
      // need its own branch above this line.
      const auto& open = std::get<Ask::RequestFailed::OpenRetry>(failed->retry);
      // The version number counts only when pinned is set; otherwise the retry asks for whatever
      // is latest by then.
      const dp::VersionRef pin = open.pinned ? dp::VersionRef::pin(open.version) : dp::VersionRef::latest();
      // Opened meanwhile (or on its way): Retry makes no second copy, and
      // what stands for the dashboard comes forward, as Open brings it.
      brought_forward_ = open_asked(open.id, pin);
      return;
    }
    case K::SaveVersion: {
      const auto* unsaved = std::get_if<Ask::UnsavedChanges>(&ask.v);
      if (unsaved == nullptr) return mismatched();
      save_version(*unsaved);
      return;
    }
    case K::NamePrompt: {
      // A name prompt follows only an unsaved-work or an upstream question.
      if (const auto* unsaved = std::get_if<Ask::UnsavedChanges>(&ask.v)) {
        std::string proposed = unsaved->name;
        // Only a fork gets a changed proposal: 'Sales' with a display name of 'guest' becomes
        // 'Sales (guest)'. Nothing is sent yet; the queued name question does that through
        // CommitName.
        if (choice.purpose == NamePurpose::Fork) proposed = fmt::format("{} ({})", unsaved->name, user_display());
        queue_front(Ask{Ask::NameDashboard{std::move(proposed), unsaved->key, choice.purpose}});
      } else if (const auto* upstream = std::get_if<Ask::ChangedUpstream>(&ask.v)) {
        queue_front(Ask{Ask::NameDashboard{upstream->name, upstream->key, choice.purpose}});
      }
      return;
    }
    case K::Discard: {
      const auto* unsaved = std::get_if<Ask::UnsavedChanges>(&ask.v);
      if (unsaved == nullptr) return mismatched();
      // Beyond the log line nothing happens in this case: no state is dropped and no request goes
      // out, as the message leaves that to the flow's teardown.
      eprint(fmt::format("[persist] discarding changes to '{}' (the flow's teardown re-resolves it)",
                         base::log_safe(unsaved->name)));
      return;
    }
    case K::CommitName: {
      const auto* name = std::get_if<Ask::NameDashboard>(&ask.v);
      if (name == nullptr) return mismatched();
      commit_name(*name, text);
      return;
    }
    case K::Reload: {
      const auto* upstream = std::get_if<Ask::ChangedUpstream>(&ask.v);
      if (upstream == nullptr) return mismatched();
      reload(*upstream);
      return;
    }
    case K::Replace: {
      // Non-const, unlike the other lookups, because replace() moves the document and view state
      // out of the ask.
      auto* taken = std::get_if<Ask::NameTaken>(&ask.v);
      if (taken == nullptr) return mismatched();
      replace(*taken);
      return;
    }
    case K::Rename: {
      const auto* taken = std::get_if<Ask::NameTaken>(&ask.v);
      if (taken == nullptr) return mismatched();
      // Returns to the name prompt with the same key and purpose and the refused name as proposal.
      // The document held by the NameTaken ask is not passed on; commit_name builds it afresh from
      // the dashboard as it is then.
      queue_front(Ask{Ask::NameDashboard{taken->name, taken->key, taken->purpose}});
      return;
    }
    case K::CommitMeta: {
      const auto* details = std::get_if<Ask::EditDetails>(&ask.v);
      if (details == nullptr) return mismatched();
      commit_meta(*details, text);
      return;
    }
    case K::ConfirmDelete: {
      const auto* del = std::get_if<Ask::DeleteDashboard>(&ask.v);
      if (del == nullptr) return mismatched();
      eprint(fmt::format("[persist] deleting '{}' (confirmed)", base::log_safe(del->name)));
      // The request id ties the reply to its pending entry, so each send is followed by
      // add_pending. A deletion is recorded as a MetaEdit, with no text to carry.
      const RequestId rid = arm_->delete_(del->id);
      add_pending(rid, PendingRequest::MetaEdit{del->id, MetaChange{MetaChangeKind::DeleteDocument, {}, false}});
      return;
    }
    case K::ConfirmRestore: {
      const auto* restore = std::get_if<Ask::RestoreVersion>(&ask.v);
      if (restore == nullptr) return mismatched();
      // Takes two steps: this only loads the old version, pinned by its number. The pending
      // RestoreFetch carries the id, name and latest version along for when the content arrives.
      const RequestId rid = send_load(restore->id, true, restore->version);
      add_pending(rid, PendingRequest::RestoreFetch{restore->id, restore->name, restore->latest});
      return;
    }
  }
}

// ---- 4. The answers that send requests -----------------------------------------------

void PersistHost::save_version(const Ask::UnsavedChanges& ask) {
  const std::string name = base::log_safe(ask.name);
  // The ask holds a key and not the dashboard itself, which may have gone while the dialog was
  // open; hence the fresh lookup.
  auto it = docs_.find(ask.key);
  if (it == docs_.end()) {
    eprint(fmt::format("[persist] '{}' left before its save -- nothing to do", name));
    return;
  }
  // Without a document id there is nothing to write a new version to. The dashboard and its
  // changes stay as they are, and no request is sent.
  if (!it->second.doc_id) {
    eprint(fmt::format(
        "[persist] '{}' has a create in flight -- changes made SINCE the create stay unsaved (save again once it lands)",
        name));
    return;
  }
  eprint(fmt::format("[persist] saving '{}' as a new version", name));
  save(ask.key, *it->second.doc_id);
}

void PersistHost::commit_name(const Ask::NameDashboard& ask, std::optional<std::string>& text) {
  // Missing and empty text both fall back on the proposed name, so the create is sent with the
  // user's text only when there is some.
  std::string name = (text && !text->empty()) ? std::move(*text) : ask.proposed;
  std::optional<dp::CreatePayload> payload;
  dp::DashboardViewState halves;
  if (ask.purpose == NamePurpose::ScratchCreate) {
    // A scratch dashboard yields a ready payload, and its personal part is copied into halves so
    // that the pending entry holds it once the payload is moved away.
    if (auto it = scratch_.find(ask.key); it != scratch_.end()) {
      payload = dp::create_payload_of_scratch(it->second);
      halves.component = payload->personal;
    }
  } else if (auto it = docs_.find(ask.key); it != docs_.end()) {
    // Splits the dashboard into its shared definition and the view state. rest.component is copied
    // into the payload first, since the next line moves rest as a whole into halves.
    auto [doc, rest] = definition_with_view_state(it->second);
    payload = dp::CreatePayload{std::move(doc), rest.component};
    halves = std::move(rest);
  }
  // A definition without panes is a dashboard like any other: it is
  // created, and opens again on its empty dock. Only a dashboard that is
  // gone has nothing to create.
  if (!payload) {
    eprint(fmt::format("[persist] '{}' left while the prompt was open -- nothing to create (the ask is dropped)",
                       base::log_safe(name)));
    // The flow that asked for the name cannot go on without its dashboard, so it is cancelled and
    // not left waiting for a create that was not sent.
    cancel_flow("the dashboard left mid-ask");
    return;
  }
  eprint(fmt::format("[persist] creating '{}' ({})", base::log_safe(name), debug(ask.purpose)));
  // Copied before the payload is moved into the request: the pending entry needs the document too.
  // name likewise is moved only after create() has been given it.
  dp::DefinitionDoc doc = payload->doc;
  const RequestId rid = arm_->create(name, std::string(), std::move(*payload));
  add_pending(rid, PendingRequest::Create{std::move(name), std::move(doc), std::move(halves), ask.key, ask.purpose});
}

void PersistHost::reload(const Ask::ChangedUpstream& ask) {
  auto it = docs_.find(ask.key);
  if (it == docs_.end()) return;
  // Copied out, because erasing the entry on the next line destroys the original.
  std::optional<std::string> id = it->second.doc_id;
  docs_.erase(it);
  revisions_.erase(ask.key);
  if (!id) return;
  eprint(fmt::format("[persist] reloading '{}' at Latest -- your changes are discarded", base::log_safe(ask.name)));
  Place place = Place::Main;
  Rect4 rect;
  // Keeps the dashboard where it was: one found in satellite_of_ reopens as a satellite with its
  // old rectangle, any other in Main with rect left at its default.
  if (auto sat = satellite_of_.find(ask.key); sat != satellite_of_.end()) {
    place = Place::Satellite;
    rect = sat->second;
  }
  reload_keys_.push_back(ask.key);
  // Unpinned load, so the 0 is only a filler for the version; compare ConfirmRestore, which passes
  // true and a real number.
  const RequestId rid = send_load(*id, false, 0);
  // The pending open and the restore entry below describe the same load, with equal id, version
  // reference, place and rectangle; change them together.
  add_pending(rid, PendingRequest::Open{*id, dp::VersionRef::latest(), place, rect, true});
  restore_list_.push_back(RestoreEntry{*id, dp::VersionRef::latest(), place, rect});
}

void PersistHost::replace(Ask::NameTaken& ask) {
  eprint(fmt::format("[persist] replacing '{}' (existing {}, base v{})", base::log_safe(ask.name),
                     base::log_safe(ask.existing_id), ask.latest));
  // Saves onto the existing dashboard with ask.latest as the base, so with latest 4 the layout
  // goes out as based on v4. The document is passed to the request first and moved into the
  // pending entry after; the ask is spent from then on.
  const RequestId rid = arm_->save(ask.existing_id, ask.latest, ask.doc);
  add_pending(rid, PendingRequest::ReplaceSave{ask.existing_id, ask.name, std::move(ask.doc), std::move(ask.halves),
                                               ask.key, ask.purpose, ask.latest});
}

void PersistHost::commit_meta(const Ask::EditDetails& ask, std::optional<std::string>& text) {
  // Only missing text falls back on the current value here. Empty text is kept, which lets a user
  // clear a description.
  std::string value = text ? std::move(*text) : ask.current;
  if (ask.describe) {
    const RequestId rid = arm_->describe(ask.id, value);
    add_pending(rid, PendingRequest::MetaEdit{ask.id, MetaChange{MetaChangeKind::SetDescription, std::move(value), false}});
    return;
  }
  // Names differ from descriptions: an empty one is replaced by the current name, so clearing the
  // field cannot send a blank rename.
  if (value.empty()) value = ask.current;
  // value goes to the request before the pending entry takes it over by move; swapping the two
  // would rename to a moved-from string.
  const RequestId rid = arm_->rename(ask.id, value);
  add_pending(rid, PendingRequest::MetaEdit{ask.id, MetaChange{MetaChangeKind::SetName, std::move(value), false}});
}

}  // namespace document_host

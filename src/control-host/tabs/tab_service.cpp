// The data view tab service.
//
// Sections:
//   1. Sources
//   2. Proposals
//   3. The feed card
//   4. Per-user state
//   5. The tab behind a content
#include "control-host/tabs/tab_service.hpp"

#include <any>


namespace control_host::dvtab {

using dataview_pane::DataViewAdapter;
using dataview_pane::FeedAttachment;

// ---- 1. Sources -----------------------------------------------------------------------

void set_source(DvTab& tab, TabSource source) {
  DataViewAdapter& a = tab.adapter;
  if (auto* feed = std::get_if<TabSource::Feed>(&source.v)) {
    a.follow_feed(std::move(feed->feed), std::move(feed->presentation));
  } else if (auto* own = std::get_if<TabSource::Spec>(&source.v)) {
    const std::optional<DataViewSpec> current = a.resolved_spec();
    if (a.feed && current && *current == own->spec) {
      // The card keeps what it shows, now as its own request.
      a.own_request();
    } else {
      a.set_spec(std::move(own->spec));
    }
  }
  tab.request_build();
}

// ---- 2. Proposals -----------------------------------------------------------------------

Proposal apply_proposal(DvTab& tab, const DataViewSpec& spec) {
  switch (tab.apply_proposal(DataViewSpec(spec))) {
    case dataview_pane::SubmitOutcome::Unchanged: return Proposal::Unchanged;
    case dataview_pane::SubmitOutcome::Local: return Proposal::Local;
    case dataview_pane::SubmitOutcome::Resubmitted: break;
  }
  return Proposal::Resubmitted;
}

// ---- 3. The feed card ------------------------------------------------------------------------

std::string ended_feed_text(std::string_view reason) {
  if (reason == "cancelled") return "This feed has ended \xE2\x80\x94 its schedule was cancelled.";
  if (reason == "access") return "This feed has ended for you \xE2\x80\x94 you no longer have access to its channel.";
  return "This feed has ended \xE2\x80\x94 its last run failed: " + std::string(reason);
}

std::optional<FeedCard> feed_card(const DvTab& tab) {
  const DataViewAdapter& a = tab.adapter;
  if (!a.feed) return std::nullopt;
  const FeedAttachment& f = *a.feed;
  FeedCard card;
  card.feed = f.address;
  card.spec = f.spec;
  switch (f.outcome) {
    case FeedAttachment::Outcome::Ended:
      card.status = ended_feed_text(f.outcome_text.value_or(std::string()));
      break;
    case FeedAttachment::Outcome::Unavailable:
      card.status = " The feed could not be followed: " + f.outcome_text.value_or(std::string());
      break;
    case FeedAttachment::Outcome::Waiting:
    case FeedAttachment::Outcome::Fired:
      break;
  }
  card.count = a.status.counter;
  card.seen = false;
  card.show_changes = a.status.show_changes_on;
  return card;
}

// ---- 4. Per-user state ------------------------------------------------------------------------------

ui_core::SharedText rebuild_personal(DvTab& tab) {
  tab.rebuild_personal();
  if (!tab.personal_cache || !tab.personal_cache->second) return nullptr;
  return std::make_shared<const std::string>(*tab.personal_cache->second);
}

// ---- Column fit ----------------------------------------------------------------------------------------

void request_fit(DvTab& tab) { tab.request_fit(); }

// ---- 5. The tab behind a content ---------------------------------------------------------------------

DvTab* as_dvtab(ui_core::TabContent& content) {
  std::any any = content.as_any();
  if (DvTab** tab = std::any_cast<DvTab*>(&any)) return *tab;
  return nullptr;
}

}  // namespace control_host::dvtab

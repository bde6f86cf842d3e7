// The data view tab service.
//
// Sections:
//   1. Sources
//   2. Proposals
//   3. The feed card
//   4. Per-user state
//   5. Visitors
#include "control-host/tabs/tab_service.hpp"

#include <any>

#include "dataview/feed.hpp"
#include "dataview/spec_change.hpp"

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

namespace {

// The adapter's submit rule for a proposed specification: without a feed
// the proposal becomes the request, asked for again only when it changes
// what the service is asked; over a feed only its presentation part takes
// effect (held until the first event when none has landed).
Proposal submit_to_adapter(DataViewAdapter& a, DataViewSpec next) {
  if (a.feed) {
    FeedAttachment& f = *a.feed;
    if (!f.spec) {
      f.held_spec = std::move(next);
      a.feed_text = "submit: held \xE2\x80\x94 folds into the card when the feed's first event lands";
      a.refresh_status();
      return Proposal::Local;
    }
    Presentation p = dataview::feed::derive_presentation(*f.spec, next);
    p.show_changes = f.presentation.show_changes;
    p.expand_to = f.presentation.expand_to;
    dataview_pane::adapter::apply_feed(a, std::move(p));
    a.feed_text = "submit: presentation \xE2\x80\x94 folded over the feed's spec, no round trip";
    return Proposal::Local;
  }
  const std::optional<DataViewSpec> current = a.resolved_spec();
  const auto kind = current ? dataview::SpecChange::classify(*current, next) : dataview::SpecChange::Structural;
  const bool had_sorts = !a.header_sorts.empty();
  a.header_sorts.clear();
  a.spec = std::move(next);
  ++a.generation;
  switch (kind) {
    case dataview::SpecChange::Unchanged:
      a.feed_text = had_sorts ? "submit: unchanged \xE2\x80\x94 the sort deviation folded into the document"
                              : "submit: unchanged \xE2\x80\x94 nothing to do";
      a.shown_sort_ids.clear();
      return Proposal::Unchanged;
    case dataview::SpecChange::Cosmetic:
      a.feed_text = "submit: cosmetic \xE2\x80\x94 re-derived locally, no round trip";
      a.view_name = a.spec->name;
      if (a.data) a.data->second = *a.spec;
      a.shown_sort_ids.clear();
      return Proposal::Local;
    case dataview::SpecChange::Structural:
      break;
  }
  a.feed_text = "submit: structural \xE2\x80\x94 resubmitted";
  a.submit();
  return Proposal::Resubmitted;
}

void each_field(const DataViewSpec& s, const std::function<void(const dataview::FieldSpec&)>& f) {
  for (const auto* list : {&s.row_groupings, &s.column_groupings, &s.columns, &s.pivot_columns}) {
    for (const dataview::FieldSpec& field : *list) f(field);
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> caption_renames(const DataViewSpec& previous,
                                                                 const DataViewSpec& next) {
  std::vector<std::pair<std::string, std::string>> out;
  each_field(previous, [&](const dataview::FieldSpec& old) {
    const dataview::FieldSpec* now = nullptr;
    each_field(next, [&](const dataview::FieldSpec& f) {
      if (now == nullptr && f.id == old.id) now = &f;
    });
    if (now != nullptr && now->label() != old.label()) out.emplace_back(old.label(), now->label());
  });
  return out;
}

Proposal apply_proposal(DvTab& tab, const DataViewSpec& spec) {
  const std::optional<DataViewSpec> previous = tab.adapter.resolved_spec();
  const Proposal outcome = submit_to_adapter(tab.adapter, spec);
  if (previous) {
    const auto renames = caption_renames(*previous, spec);
    // The columns keep their widths, sorts and order under their new captions.
    if (!renames.empty()) tab.pane.remap_view_state(renames);
  }
  tab.request_build();
  return outcome;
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

// ---- 5. Visitors ---------------------------------------------------------------------------------------

void read_spec(DvTab& tab, std::optional<DataViewSpec>& slot) { slot = tab.adapter.resolved_spec(); }

Proposal propose(DvTab& tab, const DataViewSpec& spec) { return apply_proposal(tab, DataViewSpec(spec)); }

DvTab* as_dvtab(ui_core::TabContent& content) {
  std::any any = content.as_any();
  if (DvTab** tab = std::any_cast<DvTab*>(&any)) return *tab;
  return nullptr;
}

void list_tab(ui_core::TabContent& content, std::string_view name, std::vector<std::pair<std::string, bool>>& out) {
  if (const DvTab* tab = as_dvtab(content)) out.emplace_back(std::string(name), tab->adapter.feed.has_value());
}

void first_by_name(ui_core::TabContent& content, std::string_view name, std::string_view target, bool& found,
                   const std::function<void(DvTab&)>& action) {
  if (found || name != target) return;
  if (DvTab* tab = as_dvtab(content)) {
    action(*tab);
    found = true;
  }
}

}  // namespace control_host::dvtab

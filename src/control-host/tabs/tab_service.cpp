// The data view tab service.
//
// Sections:
//   1. Proposals
//   2. Per-user state
//   3. The tab behind a content
#include "control-host/tabs/tab_service.hpp"

#include <any>

namespace control_host::dvtab {

// ---- 1. Proposals -----------------------------------------------------------------------

Proposal apply_proposal(DvTab& tab, const DataViewSpec& spec) {
  switch (tab.apply_proposal(DataViewSpec(spec))) {
    case dataview_pane::SubmitOutcome::Unchanged: return Proposal::Unchanged;
    case dataview_pane::SubmitOutcome::Local: return Proposal::Local;
    case dataview_pane::SubmitOutcome::Resubmitted: break;
  }
  return Proposal::Resubmitted;
}

// ---- 2. Per-user state ------------------------------------------------------------------------------

ui_core::SharedText rebuild_personal(DvTab& tab) {
  tab.rebuild_personal();
  if (!tab.personal_cache || !tab.personal_cache->second) return nullptr;
  return std::make_shared<const std::string>(*tab.personal_cache->second);
}

// ---- Column fit ----------------------------------------------------------------------------------------

void request_fit(DvTab& tab) { tab.request_fit(); }

// ---- 3. The tab behind a content ---------------------------------------------------------------------

DvTab* as_dvtab(ui_core::TabContent& content) {
  std::any any = content.as_any();
  if (DvTab** tab = std::any_cast<DvTab*>(&any)) return *tab;
  return nullptr;
}

}  // namespace control_host::dvtab

// The close prompts of a quit or user switch, and the definition a fork or
// save-as creates with the user's view state folded in.
#include <optional>

#include "document-host/live_view.hpp"
#include "document-host/persist_host.hpp"

namespace document_host {

namespace {

// Whether a never-saved dashboard holds anything a close would lose: some
// component whose pane kind keeps its configuration. Unknown kinds keep.
bool holds_content(const WindowDashboard& d, const ui_core::ComponentRegistry* registry) {
  if (d.live == nullptr) return false;
  auto tree = d.live->layout_tree();
  if (!tree) return false;
  // No cache: a close-time description must not consume the personal halves
  // the next reconcile is owed.
  dp::LiveNode description = live_view::describe_tree(*d.live, *tree, d.key, nullptr);
  if (registry != nullptr) return live_view::any_tab_accepted(description, *registry);
  return live_view::any_tab_accepted(description, [](std::string_view, const std::string*) { return true; });
}

}  // namespace

void PersistHost::queue_close_prompts(const std::vector<WindowDashboard>& entries) {
  const std::optional<std::string> principal = arm_->principal();
  for (const WindowDashboard& d : entries) {
    if (placeholders_.contains(d.key)) continue;
    if (auto it = docs_.find(d.key); it != docs_.end()) {
      const DocEntry& doc = it->second;
      if (!doc.changed()) continue;
      const UnsavedKind kind = principal && *principal == doc.owner ? UnsavedKind::Owned : UnsavedKind::Foreign;
      queue_back(Ask{Ask::UnsavedChanges{doc.name, doc.owner_display.empty() ? doc.owner : doc.owner_display, d.key,
                                         kind}});
      continue;
    }
    if (holds_content(d, ctx_.registry)) {
      queue_back(Ask{Ask::UnsavedChanges{d.title, {}, d.key, UnsavedKind::NeverSaved}});
    }
  }
}

std::pair<dp::DefinitionDoc, dp::DashboardViewState> PersistHost::definition_with_view_state(
    const DocEntry& doc) const {
  dp::DashboardViewState state;
  if (doc.doc_id) {
    if (auto it = record_.overlays.find(*doc.doc_id); it != record_.overlays.end()) state = it->second;
  }
  return dp::DefinitionDoc::fold_view_state(doc.current, state);
}

}  // namespace document_host

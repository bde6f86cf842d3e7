/*
 * Runs a tab rename from the user's ask to the changed title. `rename_step` is called repeatedly
 * for a root window: one call takes an ask from the source and opens the prompt, and a later call
 * for that same window collects the answer and applies it. `pending` links the two, and while it
 * is set no other ask is taken. `ViewerRenames` finds the tab by searching the panels of the open
 * dashboards.
 */
#include "tavrin-client/tab_rename.hpp"

#include <algorithm>

#include "base/scratch.hpp"
#include "dashboard/viewer.hpp"

namespace tavrin_client {

ui_core::PromptSpec rename_prompt(std::string title) {
  ui_core::PromptSpec s;
  s.title = "Rename tab";
  s.message = "The tab title is part of the dashboard's definition:\nrenaming dirties it (save to publish).";
  s.buttons = {ui_core::PromptButton::primary("Rename"), ui_core::PromptButton::plain("Cancel")};
  s.initial_text = std::move(title);
  s.needs_text = true;  // Rename is disabled while the title is blank
  // Indexes into `buttons`: 0 is Rename, 1 is Cancel. `rename_step` tests for 0, so the order must
  // stay.
  s.submit_index = 0;
  s.cancel_index = 1;
  return s;
}

bool rename_step(ui_shell::App& app, std::size_t index, ui_core::Prompt& prompt, RenameSource& source,
                 std::optional<PendingRename>& pending, text_engine::FontSystem& fonts) {
  // A rename whose window has gone is dropped.
  if (pending && std::none_of(app.roots.begin(), app.roots.end(),
                              [&](const ui_shell::RootWindow& r) { return r.window_id == pending->window; })) {
    pending.reset();
  }
  // `index` must be a valid position in `app.roots`.
  const ui_shell::WindowId window = app.roots[index].window_id;
  if (pending && pending->window == window) {
    auto result = prompt.take_result_for(kRenameOwner);
    if (!result) return false;
    // Cleared before the answer is examined, so a cancelled or empty answer also ends the rename
    // and lets the next ask in.
    const PendingRename done = std::exchange(pending, std::nullopt).value();
    if (result->first == 0 && result->second && !result->second->empty()) {
      source.rename(done.dashboard, done.instance, std::move(*result->second));
    }
    return true;
  }
  // Tested before `take_request`, which removes the ask from its tab box; taking it while the
  // prompt is busy would lose it.
  if (pending || prompt.ask_pending()) return false;
  std::optional<RenameAsk> ask = source.take_request();
  if (!ask) return false;
  source.dismiss_popups();
  prompt.open_with(rename_prompt(ask->title), fonts, kRenameOwner);
  pending = PendingRename{window, ask->dashboard, std::move(ask->instance)};
  return true;
}

std::optional<RenameAsk> ViewerRenames::take_request() {
  for (dashboard::DashboardEntry& e : v_.dashboards) {
    if (!e.content) continue;
    base::ScratchVec<docking::PanelId> ids;
    e.content->panel_ids_into(*ids);
    for (const docking::PanelId id : *ids) {
      docking::PanelContent* box = e.content->content_of_mut(id);
      if (box == nullptr) continue;
      std::optional<std::string> instance = box->take_rename_request();
      if (!instance) continue;
      RenameAsk ask{e.id, std::move(*instance), {}};
      // The ask carries only the instance id, so the title comes from the box's snapshot. Without
      // a match it stays empty, and the prompt opens blank.
      for (const tabpane::TabSnapshot& t : box->snapshot().second) {
        if (t.instance_id == ask.instance) {
          ask.title = t.title;
          break;
        }
      }
      // Returns at the first ask found; asks in later panels or dashboards stay there for another
      // call.
      return ask;
    }
  }
  return std::nullopt;
}

bool ViewerRenames::rename(std::uint64_t dashboard, std::string_view instance, std::string title) {
  for (dashboard::DashboardEntry& e : v_.dashboards) {
    if (e.id != dashboard || !e.content) continue;
    base::ScratchVec<docking::PanelId> ids;
    e.content->panel_ids_into(*ids);
    for (const docking::PanelId id : *ids) {
      docking::PanelContent* box = e.content->content_of_mut(id);
      // Each box is tried until one accepts the instance; only then is the dashboard marked as
      // changed.
      if (box != nullptr && box->rename_instance(instance, title, ctx_)) {
        e.dirty = true;
        return true;
      }
    }
    // The dashboard was found but no panel took the rename, for example because the tab was closed
    // while the prompt was open.
    return false;
  }
  return false;
}

void ViewerRenames::dismiss_popups() {
  // The selection may be absent or past the end of the list; either way there is nothing to
  // dismiss.
  if (!v_.selected || *v_.selected >= v_.dashboards.size()) return;
  dashboard::DashboardEntry& e = v_.dashboards[*v_.selected];
  if (!e.content) return;
  base::ScratchVec<docking::PanelId> ids;
  e.content->panel_ids_into(*ids);
  for (const docking::PanelId id : *ids) {
    if (docking::PanelContent* box = e.content->content_of_mut(id)) box->dismiss_popups();
  }
}

}  // namespace tavrin_client

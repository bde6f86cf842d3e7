// Opening the configure-view dialog on a MockClientRun's data view tab, kept
// apart from mock_client_run.hpp so that the tests that never open it do not
// parse the dialog's headers.
#pragma once

#include "dataview-tab/config_dialog.hpp"
#include "mock_client_run.hpp"
#include "tabpane/tab_box.hpp"

namespace tavrin_client::testing_support {

// The configure-view dialog opened on `f`'s tab as the tab menu's Configure…
// entry opens it (needs a run made with `root_modals`); none when it did not
// open.
inline dataview_tab::ConfigDialog* open_dialog_on(MockClientRun& run, const MockClientRun::Found& f) {
  if (f.box == nullptr) return nullptr;
  f.box->event = tabpane::TabEvent{"dataview:configure", f.instance};
  run.hooks->after_input(run.app, 0);  // routes the verb: the tab menu opens
  if (!run.root->modal.menu.open) return nullptr;
  run.root->modal.menu.open = false;
  run.root->modal.menu_choice = "configure";
  run.hooks->after_input(run.app, 0);  // the data view host opens the dialog
  dataview_tab::ConfigDialog* d = run.root->modal.config_view();
  return d != nullptr && d->open ? d : nullptr;
}

}  // namespace tavrin_client::testing_support

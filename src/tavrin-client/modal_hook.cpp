// A root window's modal host attached to its viewer.
#include "tavrin-client/modal_hook.hpp"

#include "dashboard/viewer.hpp"
#include "dataview-tab/dvhost.hpp"
#include "modal-host/modal_frame.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/menus.hpp"

namespace tavrin_client {

void attach_root_modals(ClientRoot& root, dashboard::Viewer& viewer, text_engine::FontSystem& fonts,
                        const ui_core::ComponentRegistry* registry, std::function<bool()> modifier_held) {
  // The hook below receives this state as a raw pointer, so it is made first and must not be reset
  // on the root while the viewer still uses that hook.
  root.dv = std::make_unique<dataview_tab::dvhost::HostState>();
  root.dv->dialog = root.modal.config_view();
  root.dv->registry = registry;
  root.dv->fonts = &fonts;
  // The viewer is handed a pointer, so root.prompt must stay in place while attached.
  viewer.attach_prompt(&root.prompt);
  viewer.set_frame_hook(std::make_unique<ModalFrameHook>(root.modal, fonts, root.dv.get(), menu_row_labels,
                                                         std::move(modifier_held)));
}

}  // namespace tavrin_client

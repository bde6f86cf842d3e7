#pragma once
// The application's side of its root windows' modal hosts (modal-host):
// the names it uses, and the attachment of a window's host to its viewer
// as the viewer's frame hook.
//
// Frame thread only; the hook borrows the host, which outlives the viewer
// (the root window drops its viewer first).
//
// Only the host's own header is included here: the frame hook, the viewer
// and the configure dialog are named, not defined, so that a file reaching
// the application's record (client_app.hpp) does not compile them. A file
// that builds the hook or a dialog includes modal-host/modal_frame.hpp or
// the dialog's header itself.
#include <functional>

#include "modal-host/modal_host.hpp"
#include "ui-core/registry.hpp"

namespace dashboard {
class Viewer;
}
namespace modal_host {
class ModalFrameHook;  // modal_frame.hpp
}

namespace tavrin_client {

using modal_host::ChoiceRow;
using modal_host::DashboardPickAnswer;
using modal_host::HostedDialog;
using modal_host::kFollowsFeedButton;
using modal_host::kFollowsFeedNote;
using modal_host::kFontRow;
using modal_host::kModalMenuGap;
using modal_host::kModalMenuIcon;
using modal_host::kMotionRow;
using modal_host::kSettingsHeight;
using modal_host::kSettingsWidth;
using modal_host::kSizeRow;
using modal_host::kThemeRow;
using modal_host::MenuContext;
using modal_host::ModalFrameHook;
using modal_host::ModalHost;
using modal_host::modal_menu_metrics;
using modal_host::modal_seed;
using modal_host::SettingsLayout;
using modal_host::SettingsWindow;
using modal_host::take_dialog_outcome;
using modal_host::TeamFeed;
namespace settings_window = modal_host::settings_window;

class ClientRoot;

// Gives the window's viewer the shared prompt (it paints and routes it) and
// the modal host as its frame hook, with the data view host's state the
// configure-view dialog reports to (made here, kept on the root) and the
// application's menu rows; `modifier_held` tells the hook whether a
// keyboard modifier is held.
void attach_root_modals(ClientRoot& root, dashboard::Viewer& viewer, text_engine::FontSystem& fonts,
                        const ui_core::ComponentRegistry* registry, std::function<bool()> modifier_held = {});

}  // namespace tavrin_client

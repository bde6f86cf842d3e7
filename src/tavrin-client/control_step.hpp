#pragma once
// The control host's share of the slot pump: the scripted tour (the P key)
// and the control requests steering the dashboard viewers of every root
// window, with the document host's stored ids beside them. Frame thread
// only; runs while a document host exists.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ui-shell/app.hpp"

namespace control_host {
class ControlHost;
class ControlPump;
class RpcAsks;
class ViewerControl;
struct ControlContext;
}  // namespace control_host

namespace tavrin_client {

class RootDashboards;

// The run's control host and its pump clock, with the viewer controls and
// the context the pump lends it (kept, so a pump reuses their storage).
struct ControlSlot {
  ControlSlot();
  ~ControlSlot();
  std::unique_ptr<control_host::ControlHost> host;
  std::unique_ptr<control_host::ControlPump> pump;
  std::vector<control_host::ViewerControl> viewers;
  std::unique_ptr<control_host::ControlContext> ctx;
  // The root windows' dashboards in the context's window order (the main
  // window's first), for this pump.
  std::vector<RootDashboards*> windows;
  // The agents' dashboard asks: the session's drain offers them, the pump
  // answers them in batches (a live run replaces it with one that holds
  // the session).
  std::unique_ptr<control_host::RpcAsks> asks;
  // The last step's answer: the host still had work.
  bool live = false;
};

// Describes the root windows' viewers to the slot's context for this pump
// (viewers and `windows` in order, the document host's stored ids when
// there is a host); false without a main window's viewer.
bool refresh_control_context(ui_shell::App& app, ControlSlot& slot);

// One control step over the root windows' viewers; "damage" on the main
// window when a request was handled or an event taken. True while the
// control host still has work (a tour running, requests or events waiting).
// `elapsed_ms`: the time since the first pump (a fixed clock); none: the
// pump's own monotonic clock.
bool control_step(ui_shell::App& app, std::optional<std::uint64_t> elapsed_ms = std::nullopt);

// Whether the slot's host has work waiting (the pump stays due).
bool control_live(const ControlSlot& slot);

// The P key: the tour over the current dashboard's panes.
void start_control_tour(ui_shell::App& app);

}  // namespace tavrin_client

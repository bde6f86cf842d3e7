/*
 * Runs the control host against the dashboards of the open root windows, once per slot pump.
 * `control_step` first has `refresh_control_context` rebuild the window list, viewer controls and
 * document ids, then lends that context to the pump and keeps its answer in `live`.
 */
#include "tavrin-client/control_step.hpp"

#include "control-host/control_host.hpp"
#include "control-host/rpc_slot.hpp"
#include "control-host/viewer/viewer_control.hpp"
#include "document-host/persist_host.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"

namespace tavrin_client {

// Defined here with the destructor because the header only forward-declares the types these
// pointers own.
ControlSlot::ControlSlot()
    : host(std::make_unique<control_host::ControlHost>()),
      pump(std::make_unique<control_host::ControlPump>()),
      ctx(std::make_unique<control_host::ControlContext>()),
      asks(std::make_unique<control_host::RpcAsks>()) {}
ControlSlot::~ControlSlot() = default;

// `live` dates from the last step; asking the host as well catches work queued since then.
bool control_live(const ControlSlot& slot) { return slot.live || slot.host->busy(); }

bool refresh_control_context(ui_shell::App& app, ControlSlot& slot) {
  ClientApp& c = client(app, "control");
  RootDashboards* main = main_dashboards(app);
  slot.viewers.clear();
  slot.windows.clear();
  if (main == nullptr) return false;
  // The viewers of this pump: the main window's first, then the others'.
  slot.windows.push_back(main);
  for (std::size_t i = 1; i < app.roots.size(); ++i) {
    ClientRoot* r = client_root(app.roots[i]);
    auto* d = r ? dynamic_cast<RootDashboards*>(r->viewer.get()) : nullptr;
    if (d != nullptr) slot.windows.push_back(d);
  }
  // The context keeps pointers into `viewers`, so they are taken only after the last
  // `emplace_back`; a later growth of the vector would leave them dangling.
  slot.viewers.reserve(slot.windows.size());
  for (RootDashboards* d : slot.windows) slot.viewers.emplace_back(d->viewer());
  control_host::ControlContext& ctx = *slot.ctx;
  ctx.main = &slot.viewers.front();
  ctx.others.clear();
  for (std::size_t i = 1; i < slot.viewers.size(); ++i) ctx.others.push_back(&slot.viewers[i]);
  ctx.doc_ids.clear();
  ctx.known_ids.clear();
  if (c.host) {
    for (const auto& [key, doc] : c.host->docs()) {
      // Documents without a stored id are left out of the map.
      if (doc.doc_id) ctx.doc_ids.emplace(key, *doc.doc_id);
    }
    ctx.known_ids = c.host->known_ids();
  }
  return true;
}

bool control_step(ui_shell::App& app, std::optional<std::uint64_t> elapsed_ms) {
  ClientApp& c = client(app, "control");
  if (!c.host || !c.control) return false;
  ControlSlot& slot = *c.control;
  // Without a main viewer the assignment also clears `live`, so an earlier step's true does not
  // linger.
  if (!refresh_control_context(app, slot)) return slot.live = false;
  const control_host::ControlContext& ctx = *slot.ctx;
  const control_host::PumpOutcome out =
      elapsed_ms ? slot.pump->run_at(*slot.host, ctx, *elapsed_ms) : slot.pump->run(*slot.host, ctx);
  if (out.redraw) app.roots[0].push_reason("damage");
  return slot.live = out.live;
}

void start_control_tour(ui_shell::App& app) {
  ClientApp& c = client(app, "tour");
  if (!c.host || !c.control) return;
  control_host::start_tour(*c.control->host);
}

}  // namespace tavrin_client

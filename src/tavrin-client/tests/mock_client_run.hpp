// A client state over the mock host and the test fonts, with one main root
// window and its viewer, for tests that drive the client's steps (host,
// exchange, pump, menus) without opening a window.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "dashboard/viewer.hpp"
#include "document-host/dock/dock_builder.hpp"
#include "document-host/persist_host.hpp"
#include "tabpane/tab_box.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "temp_dir.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client::testing_support {

struct MockClientRun : ::testing::Test {
  TempDir dir;
  os::Env env = os::Env::from_map({{"HOME", dir.path().string()},
                                   {"XDG_DATA_HOME", (dir.path() / "data").string()},
                                   {"DASH_TODAY", "20260805"}});
  ui_shell::App app;
  ClientHooks* hooks = nullptr;
  ClientApp* state = nullptr;
  ClientRoot* root = nullptr;
  RootDashboards* main = nullptr;
  std::string printed;

  // `root_modals`: the root carries its modal host and the viewer paints and
  // routes it (menus, dialogs), as the boot sets it up. `with_hooks`: hooks
  // of the test's own (answering the window library's questions, say).
  explicit MockClientRun(bool root_modals, std::unique_ptr<ClientHooks> with_hooks = nullptr) {
    auto h = with_hooks ? std::move(with_hooks) : std::make_unique<ClientHooks>(nullptr, nullptr);
    hooks = h.get();
    state = &h->state;
    app.hooks = std::move(h);
    app.init = std::make_unique<ui_shell::AppInit>();
    app.print = [this](std::string_view t) { printed += t; };
    state->fonts = &test_fonts();
    state->registry = std::make_shared<ui_core::ComponentRegistry>();
    // No build pool: every tab builds on this thread.
    state->kit = std::make_shared<DashboardKit>(
        build_dashboard_kit(*state->registry, test_fonts(), state->look, 0, std::nullopt, 0x1234));
    auto builder = std::make_shared<document_host::DockContentBuilder>(*state->registry, state->kit->kit,
                                                                       state->kit->ctx, state->kit->panels);
    document_host::HostContext ctx;
    ctx.builder = builder.get();
    ctx.registry = state->registry.get();
    state->builder = builder;
    state->host = start_mock_host(env, "test", ctx);

    dashboard::ViewerMetrics vm;
    vm.v = viewer_metrics(state->look->size, true);
    auto r = root_modals ? std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5}, test_fonts())
                         : std::make_unique<ClientRoot>(base::CivilDate{2026, 8, 5});
    auto viewer = dashboard::Viewer::create(test_fonts(), {}, vm, state->kit->panels);
    if (root_modals) attach_root_modals(*r, *viewer, test_fonts(), state->registry.get());
    auto dashboards = std::make_unique<RootDashboards>(std::move(viewer), test_fonts(), state->kit->panels,
                                                       state->look, std::nullopt);
    main = dashboards.get();
    r->viewer = std::move(dashboards);
    root = r.get();
    ui_shell::RootWindow w;
    w.window_id = 1;
    w.content = std::move(r);
    app.roots.push_back(std::move(w));
  }

  // Runs the host and the data exchange until the mock corpus is on the
  // viewer and the host is idle; false when it never gets there.
  bool settle() {
    for (int i = 0; i < 5000; ++i) {
      host_step(*state->host, *main);
      exchange_step(*state->host, *main);
      if (main->dashboards() >= 2 && !state->host->busy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The first tab box holding a data view tab, with that tab's ids.
  struct Found {
    dashboard::DashboardEntry* entry = nullptr;
    tabpane::TabBox* box = nullptr;
    std::string instance;
  };
  Found find_data_tab() {
    for (dashboard::DashboardEntry& e : main->viewer().dashboards) {
      for (const docking::PanelId pid : e.content->panel_ids()) {
        std::any any = e.content->content_of_mut(pid)->as_any();
        auto** box = std::any_cast<tabpane::TabBox*>(&any);
        if (box == nullptr) continue;
        for (auto& item : (*box)->state.tabs.items) {
          const auto ids = item.value.content->ids();
          if (ids && ids->first == "dataview.v1") return Found{&e, *box, ids->second};
        }
      }
    }
    return {};
  }
};

}  // namespace tavrin_client::testing_support

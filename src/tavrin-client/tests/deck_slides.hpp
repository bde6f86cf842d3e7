#pragma once
// The main window's deck and its Hub slide, as the program runs reach them
// to find where a slide's controls are drawn.
#include "document-host/deck/deck.hpp"
#include "hub-slot/hub_window.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/deck_host.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client::scripted_client {

// The deck of the main window, once its viewer is built.
inline const document_host::Deck* main_deck(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  return root && root->deck ? &root->deck->deck() : nullptr;
}

// The Hub slide (slide 1) of the main window's deck.
inline hub_slot::HubWindow* hub_window(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck) return nullptr;
  return dynamic_cast<hub_slot::HubWindow*>(root->deck->deck().slide(1));
}

}  // namespace tavrin_client::scripted_client

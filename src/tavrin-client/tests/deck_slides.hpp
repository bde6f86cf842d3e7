#pragma once
// The main window's deck and its Hub slide, as the program runs reach them
// to find where a slide's controls are drawn, and the states they wait for
// before clicking into a slide.
#include "document-host/deck/deck.hpp"
#include "dashboard/viewer.hpp"
#include "hub-slot/hub_window.hpp"
#include "studio/studio.hpp"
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

// Whether the main window's deck rests on the Hub slide (1) or the Studio
// (the deck's Studio slide): what a user waits to see before clicking into
// it. The deck's motion runs on main-window frames, and a loaded machine
// draws fewer of them in the script's quiet ticks: a click sent while the
// slides still move is swallowed, and keys go to the dashboards'
// shortcuts instead ("p" of "Desk is open" started the control tour).
inline bool deck_rests_on_hub(ui_shell::App& app) {
  const document_host::Deck* deck = main_deck(app);
  return deck != nullptr && deck->settled_on_slide() && deck->current() == 1 && hub_window(app) != nullptr;
}

inline bool deck_rests_on_studio(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck) return false;
  const document_host::Deck& deck = root->deck->deck();
  return deck.settled_on_slide() && deck.current() == root->deck->studio() && root->deck->studio() != 0;
}

// The Hub's composer holds the keys (a click into it gave them).
inline bool composer_focused(ui_shell::App& app) {
  hub_slot::HubWindow* hub = hub_window(app);
  return deck_rests_on_hub(app) && hub != nullptr && hub->focused_text().has_value();
}

// The Studio slide of the main window's deck.
inline studio::Studio* studio_body(ui_shell::App& app) {
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck) return nullptr;
  return dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
}

// The Studio's Data section when it is the Studio's current section.
inline studio::DataSection* data_section(ui_shell::App& app) {
  studio::Studio* body = studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Data) return nullptr;
  return body->data();
}

}  // namespace tavrin_client::scripted_client

#pragma once
// The way a user opens an asset in the editor window from the Studio's
// Define section (a click on the navigator's first asset row, then on the
// inspector's pencil), and the states the program runs wait for on the way.
#include <optional>
#include <vector>

#include "deck_slides.hpp"
#include "document-host/deck/editor_window.hpp"
#include "explorer/nav.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/editor_host.hpp"
#include "ui-shell/app.hpp"

namespace tavrin_client::editor_steps {

// The Studio's Define section, its navigator's first asset row, the point
// of the main window where that row is drawn.
inline std::optional<served_run::At> first_asset_row(ui_shell::App& app) {
  studio::Studio* body = scripted_client::studio_body(app);
  if (body == nullptr || body->section() != studio::StudioSection::Define) return std::nullopt;
  explorer::Explorer& ex = body->define().explorer;
  const ui_paint::Rect nav = ex.nav_split.first_rect();
  const ui_paint::Rect deck = scripted_client::main_deck(app)->rect();
  for (float y = nav.y; y < nav.y + nav.height; y += 2) {
    const std::optional<explorer::NavTarget> t = ex.navigator.context_target(nav.x + nav.width / 2, y);
    if (t && t->kind == explorer::NavTarget::Kind::Node)
      return served_run::At{deck.x + nav.x + nav.width / 2, deck.y + body->strip() + y};
  }
  return std::nullopt;
}

// The Define inspector's pencil (its action button while it offers Edit).
inline std::optional<served_run::At> edit_pencil(ui_shell::App& app) {
  studio::Studio* body = scripted_client::studio_body(app);
  if (body == nullptr) return std::nullopt;
  explorer::Explorer& ex = body->define().explorer;
  const std::optional<ui_paint::Rect> r = ex.inspector.button_rect(ex.metrics);
  if (ex.inspector.mode != explorer::ActionMode::Edit || !r || r->width <= 0) return std::nullopt;
  const ui_paint::Rect deck = scripted_client::main_deck(app)->rect();
  return served_run::At{deck.x + r->x + r->width / 2, deck.y + body->strip() + r->y + r->height / 2};
}

// With the Studio's Define section shown: a click on the navigator's first
// asset row, then on the inspector's pencil, each once it is drawn.
inline void push_open_first_asset(std::vector<scripted_client::Step>& steps) {
  steps.push_back({[](ui_shell::App& app) { return served_run::click(*first_asset_row(app)); }, true,
                   served_run::announced("the Define section's assets",
                                         [](ui_shell::App& app) {
                                           return scripted_client::deck_rests_on_studio(app) &&
                                                  first_asset_row(app).has_value();
                                         }),
                   30});
  steps.push_back({[](ui_shell::App& app) { return served_run::click(*edit_pencil(app)); }, true,
                   served_run::announced("the selected asset's pencil",
                                         [](ui_shell::App& app) { return edit_pencil(app).has_value(); }),
                   30});
}

// The editor window shows an open asset on the screen.
inline bool editor_shown(ui_shell::App& app) {
  EditorHost* host = editor_host(app);
  return host != nullptr && host->window().body().is_open() && app.editor && app.editor->visible &&
         app.editor->presented;
}

}  // namespace tavrin_client::editor_steps

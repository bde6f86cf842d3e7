// The main window's deck of slides.
//
// Sections: the deck's frame | the launcher | boot | switching | the
// window's questions about its deck
#include "tavrin-client/deck_host.hpp"

#include "tavrin-client/assistant_host.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "dashboard-gfx/deck_packet.hpp"
#include "dashboard/viewer.hpp"
#include "document-host/deck/placeholder_body.hpp"
#include "document-host/persist_host.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "tavrin-client/dashboards.hpp"
#include "tavrin-client/root_lookup.hpp"
#include "tavrin-client/modal_hook.hpp"
#include "tavrin-client/wire_pump.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/palette.hpp"

namespace tavrin_client {

namespace {

const ui_icons::IconSet& deck_host_icons() {
  return ui_icons::IconSet::shared();  // the process's one set: no window builds its own
}

ui_paint::Theme deck_host_theme(std::uint64_t index) {
  switch (index % 3) {
    case 1: return ui_paint::Theme::dark();
    case 2: return ui_paint::Theme::terminal();
    default: return ui_paint::Theme::light();
  }
}

dashboard_scene::Rect4 rect4(ui_paint::Rect r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// ---------------------------------------------------------------------------
// The deck's frame

std::array<float, 6> deck_chrome(const dashboard::Viewer& viewer) {
  const dashboard::TitleStrip strip = viewer.title_strip();
  const float left = viewer.viewport.x + viewer.metrics.rail_width();
  return {strip.height, std::max(viewer.title_x() - left, 0.0f), strip.text_size, strip.line_height,
          viewer.caption.width() + viewer.clocks_width, viewer.bar_keep};
}

ui_paint::Rect deck_area(float rail_width, float logical_width, float logical_height) {
  const float rail = std::max(rail_width, 0.0f);
  return {rail, 0, std::max(logical_width - rail, 1.0f), std::max(logical_height, 1.0f)};
}

DeckHost::DeckHost(std::unique_ptr<document_host::Deck> deck, RootDashboards& viewer, text_engine::FontSystem& fonts)
    : deck_(std::move(deck)), viewer_(viewer), fonts_(fonts) {}

DeckHost::~DeckHost() = default;

std::uint64_t DeckHost::push(std::unique_ptr<document_host::HostedPane> body) { return deck_->push(std::move(body)); }

document_host::DeckCtx DeckHost::ctx() { return document_host::DeckCtx{fonts_, deck_host_icons()}; }

void DeckHost::sync_theme() {
  const std::uint64_t index = viewer_.viewer().theme_index % 3;
  if (theme_ == index) return;
  theme_ = index;
  const ui_paint::Theme theme = deck_host_theme(index);
  deck_->set_theme(std::make_shared<const ui_paint::Theme>(theme));
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  for (document_host::PlaceholderBody* body : placeholders_) body->set_palette(palette);
  deck_->mark_dirty();
}

void DeckHost::restyle() {
  document_host::DeckCtx c = ctx();
  deck_->restyle(c);
}

bool DeckHost::step(float dt, float scale, float logical_width, float logical_height) {
  dashboard::Viewer& v = viewer_.viewer();
  sync_theme();
  document_host::DeckCtx c = ctx();
  deck_->set_rect(deck_area(v.metrics.rail_width(), logical_width, logical_height), scale, c);
  // The clock line gives the Studio's tabs their room first.
  const auto* studio_body = dynamic_cast<const studio::Studio*>(deck_->slide(studio_));
  v.slide_title_room = studio_body != nullptr && deck_->current() == studio_ ? studio_body->header_room() : 0.0f;
  deck_->set_chrome(deck_chrome(v), c);
  const bool wants = deck_->tick(dt);
  // A covered viewer keeps a still picture and takes only its rail.
  v.set_frozen(deck_->covers());
  return wants || deck_->transition().has_value();
}

std::shared_ptr<const dashboard_gfx::DeckPacket> DeckHost::frame(std::uint32_t& fresh) {
  document_host::DeckCtx c = ctx();
  std::optional<document_host::DeckFrame> f = deck_->frame(c);
  fresh += deck_->take_fresh_pictures();
  if (!f) return nullptr;
  auto packet = std::make_shared<dashboard_gfx::DeckPacket>();
  packet->items.reserve(f->items.size());
  for (document_host::DeckItem& item : f->items)
    packet->items.push_back(dashboard_gfx::DeckPacketItem{rect4(item.rect), item.id, std::move(item.picture)});
  packet->motion = std::move(f->transition);
  packet->background = f->background;
  packet->area = rect4(deck_->rect());
  return packet;
}

bool DeckHost::content_owed() {
  if (!deck_->settled_on_slide()) return false;
  return deck_->content_owed();
}

void DeckHost::hud_mode(app_loop::HudModeInputs& in) const {
  in.deck_surface = deck_->covers();
  in.surface_name = launcher_label(deck_->current(), ai_entry_);
  in.switching = deck_->transition().has_value();
  in.motion_push = !deck_->fade();
}

// ---------------------------------------------------------------------------
// The launcher

std::vector<dashboard::RailItem> launcher_rail(bool with_assistant) {
  std::vector<dashboard::RailItem> out;
  for (const document_host::LauncherItem& item : document_host::persist_host::launcher_items(with_assistant)) {
    dashboard::RailItem r;
    r.label = item.label;
    r.icon = item.icon;
    r.kind = static_cast<dashboard::RailKind>(std::min<std::uint8_t>(item.row_kind, 4));
    r.group = static_cast<dashboard::RailGroup>(std::min<std::uint8_t>(item.section, 2));
    out.push_back(std::move(r));
  }
  return out;
}

std::optional<std::size_t> launcher_position(std::uint64_t slide, bool with_assistant) {
  const auto [found, index] = document_host::persist_host::launcher_index(slide, with_assistant);
  return found ? std::optional<std::size_t>(index) : std::nullopt;
}

std::string launcher_label(std::uint64_t slide, bool with_assistant) {
  const auto at = launcher_position(slide, with_assistant);
  if (!at) return "surface";
  const auto items = document_host::persist_host::launcher_items(with_assistant);
  return items[*at].label.empty() ? std::string("surface") : items[*at].label;
}

bool open_rail_menu(ModalHost& host, const dashboard::Viewer& viewer) {
  if (host.any_open()) return false;
  const dashboard::RailLayout layout = viewer.rail_layout();
  if (!layout.more || layout.hidden.empty()) return false;
  // The entries in their order; a separator between them parts the menu.
  std::vector<std::vector<ui_core::MenuItem>> sections(1);
  for (const std::size_t i : layout.hidden) {
    const dashboard::RailItem& entry = viewer.rail_items[i];
    if (entry.kind == dashboard::RailKind::Separator) {
      if (!sections.back().empty()) sections.emplace_back();
      continue;
    }
    // The menu keeps icon names the process holds for good: the set's own.
    const std::string_view icon =
        entry.icon.empty() ? std::string_view{} : ui_icons::kIconNames[ui_icons::IconSet::index_of(entry.icon)];
    sections.back().push_back(
        ui_core::MenuItem{fmt::format("rail:{}", i), entry.label, icon, viewer.rail_item_enabled(entry.kind, i)});
  }
  // Beside the rail, level with the overflow entry.
  host.menu = ui_core::Menu::make(viewer.viewport.x + viewer.metrics.rail_width() + 4, layout.more->y,
                                  std::move(sections));
  host.menu_context = MenuContext{MenuContext::RailEntries{}};
  host.menu_choice.reset();
  return true;
}

bool launcher_step(ui_shell::App& app, std::size_t index) {
  ClientRoot* root = client_root(app.roots[index]);
  auto* d = root ? dynamic_cast<RootDashboards*>(root->viewer.get()) : nullptr;
  if (d == nullptr) return false;
  dashboard::Viewer& v = d->viewer();
  std::optional<std::size_t> choice = std::exchange(v.rail_clicked, std::nullopt);
  // An entry chosen from the overflow menu acts as a click on it.
  if (const std::optional<std::uint64_t> chosen = std::exchange(root->modal.rail_choice, std::nullopt);
      chosen && !choice && *chosen < v.rail_items.size())
    choice = std::size_t(*chosen);
  if (!choice) return false;
  ui_shell::RootWindow& window = app.roots[index];
  if (*choice == v.rail_items.size()) {
    // The overflow entry: the menu of the entries the rail has no room for.
    if (open_rail_menu(root->modal, v)) v.reset_transient(d->ctx());
    window.push_reason("input");
    return true;
  }
  // The "AI" entry is the first window's, and only while its deck has it.
  const bool with_assistant = index == 0 && root->deck && root->deck->ai_entry();
  const auto items = document_host::persist_host::launcher_items(with_assistant);
  if (*choice >= items.size()) return true;
  const document_host::LauncherItem& item = items[*choice];
  switch (item.action) {
    case 1:  // a new dashboard, made the current one
      add_dashboard(app, index, true);
      break;
    case 2:  // the dashboard browser
      app.hook().toggle_browser(app, index);
      break;
    case 3: {  // the dashboards: back from a slide, else out of the flat view
      const DeckHost* deck = root->deck.get();
      if (deck == nullptr || (deck->deck().current() == 0 && !deck->deck().transition())) {
        v.close_flat(d->ctx());
        window.push_reason("input");
      } else {
        switch_deck(app, index, 0, "input");
      }
      break;
    }
    case 4:  // a slide of the deck
      switch_deck(app, index, item.pane, "input");
      break;
    case 5: {  // the settings window over the window's modal host
      ClientApp& c = client(app, "launcher");
      if (settings_window::open(root->modal, root->theme, c.look->size, c.look->font, c.look->motion))
        ++root->chrome_revision;
      window.push_reason("input");
      break;
    }
    case 6:  // the "AI" entry: the Vezevuru RA opens, or closes when open
      if (index == 0) toggle_orchestrator(app, app.clocks.wall_ms());
      break;
    default: break;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Boot

BuiltDeck build_deck(RootDashboards& viewer, text_engine::FontSystem& fonts, bool fade,
                     std::unique_ptr<document_host::HostedPane> hub_body,
                     std::unique_ptr<document_host::HostedPane> studio_body, bool ai_entry) {
  const std::uint64_t theme_index = viewer.viewer().theme_index % 3;
  const ui_paint::Theme theme = deck_host_theme(theme_index);
  auto deck = std::make_unique<document_host::Deck>(std::make_shared<const ui_paint::Theme>(theme), fade);
  BuiltDeck out;
  out.host = std::make_shared<DeckHost>(std::move(deck), viewer, fonts);
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(theme);
  // Slide 1 is the Hub window body, slide 2 the Studio; a body not given
  // is a stand-in with its title.
  if (!hub_body) {
    auto stand_in = std::make_unique<document_host::PlaceholderBody>("Hub", palette);
    out.host->track_placeholder(stand_in.get());
    hub_body = std::move(stand_in);
  }
  out.host->push(std::move(hub_body));
  if (!studio_body) {
    auto stand_in = std::make_unique<document_host::PlaceholderBody>("Studio", palette);
    out.host->track_placeholder(stand_in.get());
    studio_body = std::move(stand_in);
  }
  out.host->set_studio(out.host->push(std::move(studio_body)));
  out.line = fmt::format("[deck] switch motion: {} (DASH_DECK_MOTION=fade for the alternative; [M] cycles)",
                         fade ? "slide-fade" : "push");
  // The launcher along the rail, its dashboards entry highlighted.
  out.host->set_ai_entry(ai_entry);
  viewer.viewer().rail_items = launcher_rail(ai_entry);
  viewer.viewer().rail_current = launcher_position(0, ai_entry);
  viewer.viewer().chrome_dirty = true;
  return out;
}

// ---------------------------------------------------------------------------
// Switching

void switch_deck(ui_shell::App& app, std::size_t window, std::uint64_t slide, ui_shell::Reason reason) {
  if (window != 0 || app.roots.empty()) return;
  ClientRoot* root = client_root(app.roots[0]);
  if (root == nullptr || !root->deck) return;
  // Leaving the Studio before the seeded form created its subscription:
  // the card it was seeded from no longer waits for a promotion.
  auto* hooks = dynamic_cast<ClientHooks*>(app.hooks.get());
  if (hooks != nullptr && hooks->state.wire_pump.origin && root->deck->deck().current() == root->deck->studio() &&
      slide != root->deck->studio()) {
    hooks->state.wire_pump.origin.reset();
    app.print("[wire] the promotion's origin is forgotten: the Studio was left before a subscription was created\n");
  }
  root->deck->deck().navigate(slide);
  if (auto* d = dynamic_cast<RootDashboards*>(root->viewer.get())) {
    d->viewer().rail_current = launcher_position(slide, root->deck->ai_entry());
    d->viewer().chrome_dirty = true;
    // The stage's lines speak of the dashboards: not over another slide.
    d->viewer().set_stage_covered(slide != 0);
  }
  app.roots[0].push_reason(reason);
}

// ---------------------------------------------------------------------------
// The window's questions about its deck

bool ClientRoot::has_deck() const { return deck != nullptr; }

std::optional<double> ClientRoot::deck_settle_at(double t_ms) const {
  if (!deck) return std::nullopt;
  const auto& t = deck->deck().transition();
  if (!t || !t->tween.runs(t_ms)) return std::nullopt;
  return t->tween.start + t->tween.duration;
}

bool ClientRoot::deck_caret_tick(ui_shell::Instant now) { return deck && deck->deck().blink_caret(now); }

std::optional<ui_shell::Instant> ClientRoot::deck_next_caret_change() const {
  if (!deck) return std::nullopt;
  return deck->deck().next_caret_change();
}

app_loop::RootDeck* ClientHooks::root_deck(ui_shell::App&, ui_shell::RootWindow& root) {
  ClientRoot* r = client_root(root);
  return r ? r->deck.get() : nullptr;
}

}  // namespace tavrin_client

// The wire pump, step by step in the slot pump's order.
//
//   1-5    the slot's pump, landed work, the dismissed form, a promotion,
//          the router's wire lane
//   6-10   the hub's live sessions, wire views, published feeds, the modal
//          hosts' requests, the hub's row picks
//   11-15  app requests, the Publish now answer, the wire actions, the
//          dashboard pick, the moved listing
#include "tavrin-client/wire_pump.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "base/debug.hpp"
#include "base/overloaded.hpp"
#include "dashboard-persist/doc.hpp"
#include "dataview-tab/dvtab.hpp"
#include "json/value.hpp"
#include "perf/perf.hpp"
#include "studio/row_pick.hpp"
#include "ui-core/prompt.hpp"
#include "wire-pane/pane.hpp"
#include "wire-slot/feedcat.hpp"
#include "wire-slot/wire_slot.hpp"

namespace tavrin_client {

namespace {

// The two forms of outside text in the lines: "(quoted)" is the debug
// form; other texts (those between single quotes included) are log-safe.
std::string quoted_text(std::string_view text) { return base::debug_quote(text); }
std::string safe(std::string_view text) { return base::log_safe(text, 200); }

bool is_blank(std::string_view text) {
  for (const char ch : text)
    if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r' && ch != '\f' && ch != '\v') return false;
  return true;
}

// 4. One promotion, when an origin waits for it.
void promotion_step(wire_slot::WireSlot& slot, WirePumpState& state, WirePorts& ports, const SayLine& say) {
  std::optional<wire::FeedAddress> promoted = slot.pop_promotion();
  if (!promoted || !state.origin) return;
  const PromotionOrigin origin = std::move(*state.origin);
  state.origin.reset();
  if (ports.promote(origin, *promoted)) {
    say(fmt::format("[wire] promotion: '{}' now follows {} \u00b7 {} -- the subscription it published\n",
                    safe(origin.instance_id), safe(promoted->channel), safe(promoted->topic)));
    ports.mark_main("damage");
  } else {
    say(fmt::format("[wire] promotion: the originating card '{}' is gone; the subscription stands on its own\n",
                    safe(origin.instance_id)));
  }
}

// 6. The live hub's sessions become the channels the pane names, when the
// hub moved and the list differs from the one handed on last.
void sessions_step(wire_slot::WireSlot& slot, WirePumpState& state, WirePorts& ports) {
  if (!slot.is_live()) return;
  const std::optional<std::uint64_t> revision = ports.hub_revision();
  if (!revision || state.hub_revision == revision) return;
  state.hub_revision = revision;
  std::optional<std::vector<std::pair<std::string, std::string>>> sessions = ports.hub_sessions();
  if (!sessions || *sessions == state.sessions) return;
  std::vector<wire_pane::ChannelChoice> names;
  names.reserve(sessions->size());
  for (const auto& [id, title] : *sessions) names.push_back({id, title});
  slot.set_channel_names(std::move(names));
  state.sessions = std::move(*sessions);
}

// 7. The data views the create form offers, when the host moved.
void views_step(wire_slot::WireSlot& slot, WirePumpState& state, WirePorts& ports, const SayLine& say) {
  const std::optional<std::uint64_t> revision = ports.host_revision();
  if (!revision || state.host_revision == revision) return;
  state.host_revision = revision;
  auto span = perf::span("wire.views");
  std::vector<wire_pane::ViewChoice> views;
  for (ShownView& v : shown_views(ports.shown_documents(), say)) views.push_back(std::move(v.choice));
  slot.set_views(std::move(views));
}

// 8. The published feeds, when the listing or the hub core moved.
void feeds_step(wire_slot::WireSlot& slot, WirePumpState& state, WirePorts& ports) {
  const std::pair<std::uint64_t, std::uint64_t> now{slot.listing_revision(), ports.hub_core_revision()};
  if (state.feeds_revisions == now) return;
  state.feeds_revisions = now;
  ports.set_feeds(wire_slot::feedcat::build(slot, ports.directory()));
}

// 9. Publish-as-feed and Open in Studio › Wire from the modal hosts.
void modal_requests_step(WirePumpState& state, WirePorts& ports, const SayLine& say) {
  std::vector<PublishRequest> publish;
  std::vector<wire::FeedAddress> open;
  ports.take_modal_requests(publish, open);
  if (publish.empty() && open.empty()) return;
  std::vector<studio::StudioInboxRequest> asks;
  // The seeded view is named as the form's list names it, so the form
  // finds it there (the views step has said what did not decode).
  const std::vector<ShownView> shown =
      publish.empty() ? std::vector<ShownView>{} : shown_views(ports.shown_documents(), [](std::string_view) {});
  for (PublishRequest& r : publish) {
    const std::string name = ports.dashboard_name(r.dashboard).value_or("Dashboard");
    say(fmt::format("[wire] publish as feed: '{}' on {} -> the Wire section's New Subscription, seeded\n",
                    safe(r.instance_id), safe(name)));
    const auto listed = std::find_if(shown.begin(), shown.end(), [&](const ShownView& v) {
      return v.dashboard == r.dashboard && v.instance == r.instance_id;
    });
    wire_pane::ViewChoice seeded{name, is_blank(r.spec.name) ? r.instance_id : r.spec.name, std::move(r.spec), false};
    if (listed != shown.end()) {
      seeded.dashboard = listed->choice.dashboard;
      seeded.view = listed->choice.view;
    }
    asks.push_back(studio::StudioInboxRequest{studio::StudioInboxRequest::NewSubscription{
        std::make_unique<wire_pane::ViewChoice>(std::move(seeded))}});
    state.origin = PromotionOrigin{r.dashboard, std::move(r.instance_id)};
  }
  for (wire::FeedAddress& feed : open) {
    say(fmt::format("[wire] open in Studio \u203a Wire: {} \u00b7 {}\n", safe(feed.channel), safe(feed.topic)));
    asks.push_back(studio::StudioInboxRequest{studio::StudioInboxRequest::OpenInWire{std::move(feed)}});
  }
  ports.queue_studio_asks(std::move(asks));
  ports.switch_to_studio();
  ports.mark_main("damage");
}

// 10. The hub's row picks join the wire actions; a pick in another spelling
// is dropped with its line.
void row_picks_step(WirePumpState& state, WirePorts& ports, const SayLine& say) {
  std::vector<std::string> picks = ports.take_hub_row_picks();
  for (const std::string& text : picks) {
    std::optional<studio::HubRowPick> pick = studio::parse_hub_row_pick(text);
    if (!pick) {
      say(fmt::format("[wire] hub row pick {} is not this host's spelling; dropped\n", quoted_text(text)));
      continue;
    }
    state.actions.push_back(std::visit(
        base::Overloaded{
            [](studio::HubRowPick::Publish& p) { return WireAction{WireAction::PublishNow{std::move(p.id)}}; },
            [](studio::HubRowPick::Show& s) {
              return WireAction{WireAction::ShowOnDashboard{{std::move(s.channel), std::move(s.topic)}, s.dashboard}};
            },
            [](studio::HubRowPick::Changes& c) {
              return WireAction{WireAction::ShowChanges{{std::move(c.channel), std::move(c.topic)}}};
            },
        },
        pick->v));
  }
}

// 11. Show on dashboard requests join the wire actions; the rest wait for
// their own stage.
void app_requests_step(WirePumpState& state, AppRequestState& requests) {
  if (requests.queue->empty()) return;
  std::vector<AppRequest> taken = std::exchange(*requests.queue, {});
  for (AppRequest& r : taken) {
    if (auto* show = std::get_if<AppRequest::ShowOnDashboard>(&r.v)) {
      state.actions.push_back(
          WireAction{WireAction::ShowOnDashboard{{std::move(show->channel), std::move(show->topic)}}});
    } else {
      requests.queue->push_back(std::move(r));
    }
  }
}

// Another ask holds the main window's prompt this frame.
bool prompt_taken(const AppRequestState& requests, WirePorts& ports) {
  return ports.rename_pending() || requests.pending_drop.has_value();
}

// 12. The Publish now confirmation's answer.
void publish_answer_step(wire_slot::WireSlot& slot, WirePumpState& state, const AppRequestState& requests,
                         WirePorts& ports, const SayLine& say) {
  if (!state.pending_publish) return;
  if (prompt_taken(requests, ports)) {
    say(fmt::format("[wire] publish now {}: the root dialog is another ask's this frame -- the confirm's answer waits\n",
                    quoted_text(*state.pending_publish)));
    return;
  }
  ui_core::Prompt* prompt = ports.root_prompt();
  if (prompt == nullptr) return;
  std::optional<ui_core::PromptResult> result = prompt->take_result_for(kPublishPromptOwner);
  if (!result) return;
  std::string id = std::move(*state.pending_publish);
  state.pending_publish.reset();
  if (result->first == 1) {
    say(fmt::format("[wire] publish now (the hub's row menu, confirmed): schedule {}\n", safe(id)));
    slot.apply(wire_pane::WireOutcome{wire_pane::WireOutcome::PublishNow{std::move(id)}});
  } else {
    say(fmt::format("[wire] publish now {}: cancelled\n", quoted_text(id)));
  }
  ports.mark_main("damage");
}

// 13. One action: true when carried out (or dropped), false to set aside.
bool run_action(wire_slot::WireSlot& slot, WirePumpState& state, const AppRequestState& requests, WirePorts& ports,
                WireAction& action, const SayLine& say) {
  if (auto* p = std::get_if<WireAction::PublishNow>(&action.v)) {
    ui_core::Prompt* prompt = ports.root_prompt();
    text_engine::FontSystem* fonts = ports.fonts();
    if (prompt == nullptr || fonts == nullptr || prompt_taken(requests, ports) || state.pending_publish ||
        prompt->ask_pending())
      return false;
    ports.dismiss_popups();
    const auto [name, channel] = slot.describe_schedule(p->id);
    const float wrap = prompt->preferred_width - 2 * prompt->inset;
    prompt->open_with(
        wire_pane::publish_confirmation(name, channel, wrap, prompt->font_size, prompt->line_height, *fonts), *fonts,
        kPublishPromptOwner);
    state.pending_publish = std::move(p->id);
    ports.mark_main("damage");
    return true;
  }
  if (auto* c = std::get_if<WireAction::ShowChanges>(&action.v)) {
    // The live hub's feed index first, else the wire slot's (mock) fires.
    std::optional<tavrin_wire::inspect::FirePair> pair = ports.hub_feed_pair(c->feed);
    if (!pair) {
      if (auto fires = slot.mock_publications(c->feed)) {
        pair = tavrin_wire::inspect::FirePair{std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(
            std::move((*fires)[0]), std::move((*fires)[1]))};
      }
    }
    if (!pair) {
      say(fmt::format("[hub] Show changes: {} \u00b7 {} needs two loaded publications\n", safe(c->feed.channel),
                      safe(c->feed.topic)));
      return true;
    }
    ports.ask_changes(fmt::format("{} \u00b7 {}", c->feed.channel, c->feed.topic), std::move(*pair));
    return true;
  }
  auto& s = std::get<WireAction::ShowOnDashboard>(action.v);
  // A dashboard named with the ask needs no menu: the pick step takes it as
  // the menu's answer for that dashboard.
  if (s.dashboard) {
    state.chosen.push_back(FeedPick{s.dashboard, std::move(s.feed)});
    return true;
  }
  if (!ports.open_dashboard_menu(s.feed)) return false;
  ports.dismiss_popups();
  ports.mark_main("damage");
  return true;
}

void actions_step(wire_slot::WireSlot& slot, WirePumpState& state, const AppRequestState& requests,
                  WirePorts& ports, const SayLine& say) {
  if (state.actions.empty()) return;
  const bool ready = ports.booted();
  // Carrying an action out adds none, so one pass over the taken list
  // empties the queue; what waits goes back at its end, in order.
  std::vector<WireAction> taken = std::exchange(state.actions, {});
  for (WireAction& a : taken)
    if (!ready || !run_action(slot, state, requests, ports, a, say)) state.actions.push_back(std::move(a));
}

// 14. The dashboard menu's answer, and the dashboards chosen with their
// asks (each as that menu's answer for it), oldest first.
void land_pick(WirePorts& ports, const SayLine& say, const FeedPick& pick) {
  std::optional<std::size_t> target;
  if (!pick.dashboard) {
    target = ports.add_dashboard();
  } else {
    target = ports.dashboard_index(*pick.dashboard);
    if (!target) {
      say(fmt::format("[wire] show on dashboard {}: the dashboard closed before the pick landed; dropped\n",
                      *pick.dashboard));
      return;
    }
  }
  std::optional<std::string> opened;
  if (target) opened = ports.open_feed_tab(*target, pick.feed, !pick.dashboard.has_value());
  if (!opened) {
    say(fmt::format("[wire] show on dashboard: no data view panel could be opened for {}/{}; dropped\n",
                    safe(pick.feed.channel), safe(pick.feed.topic)));
    return;
  }
  say(fmt::format("[wire] show on dashboard: '{}' follows {} \u00b7 {} on dashboard #{}\n", safe(*opened),
                  safe(pick.feed.channel), safe(pick.feed.topic), *target));
  ports.bring_forward(*target);
  ports.mark_main("input");
  ports.switch_to_dashboards();
}

void pick_step(WirePumpState& state, WirePorts& ports, const SayLine& say) {
  if (!state.chosen.empty() && ports.booted())
    for (const FeedPick& pick : std::exchange(state.chosen, {})) land_pick(ports, say, pick);
  if (std::optional<FeedPick> pick = ports.take_pick()) land_pick(ports, say, *pick);
}

}  // namespace

std::vector<DataViewEntry> collect_data_views(const dashboard_persist::DefinitionDoc& doc, const SayLine& say) {
  std::vector<DataViewEntry> out;
  for (const dashboard_persist::TabDef* tab : doc.tabs()) {
    if (tab->type_id != "table.v1" && tab->type_id != "dataview.v1") continue;
    const json::Value* config = doc.config_of(*tab);
    if (config == nullptr || !config->is_object() || config->get("source") != nullptr) continue;
    // The tab's own reading of its configuration, so a view listed here is
    // the view the tab opens with.
    dataview_tab::ConfigReading read = dataview_tab::DvTab::read_config_value(*config);
    for (const std::string& line : read.lines) say(line + "\n");
    if (!read.snapshot.spec) continue;
    dataview::DataViewSpec& spec = *read.snapshot.spec;
    std::string name = !is_blank(tab->title)    ? tab->title
                       : !is_blank(spec.name) ? spec.name
                                              : tab->instance_id;
    out.push_back(DataViewEntry{tab->instance_id, std::move(name), std::move(spec)});
  }
  return out;
}

std::vector<ShownView> shown_views(std::span<const ShownDocument> documents, const SayLine& say) {
  std::vector<ShownView> out;
  std::set<std::pair<std::string, std::string>, std::less<>> taken;  // (dashboard, view) as the list shows them
  for (const ShownDocument& d : documents) {
    if (d.doc == nullptr) continue;
    for (DataViewEntry& e : collect_data_views(*d.doc, say)) {
      std::string view = e.name;
      for (int n = 2; taken.contains(std::pair{d.name, view}); ++n) view = fmt::format("{} ({})", e.name, n);
      taken.emplace(d.name, view);
      out.push_back(ShownView{d.dashboard, std::move(e.instance), {d.name, std::move(view), std::move(e.spec), false}});
    }
  }
  return out;
}

void pump_wire(wire_slot::WireSlot& slot, WirePumpState& state, AppRequestState& requests, WirePorts& ports,
               std::uint64_t now_ms, const SayLine& say) {
  // 1. The slot's pump.
  bool moved = false;
  {
    auto span = perf::span("wire.pump");
    moved = slot.pump(now_ms);
  }
  // 2. Landed work the dashboards have not taken yet.
  if (slot.is_live() && slot.has_landed()) {
    perf::count("live.wire.landed", 1);
    ports.mark_main("damage");
  }
  // 3. The seeded form closed without creating.
  if (slot.take_form_dismissed() && state.origin) {
    say(fmt::format("[wire] the promotion's origin is forgotten: the seeded form for '{}' was closed without creating\n",
                    safe(state.origin->instance_id)));
    state.origin.reset();
  }
  // 4. A promotion.
  promotion_step(slot, state, ports, say);
  // 5. The router's wire lane.
  if (ports.has_router() && slot.is_live()) {
    if (std::optional<std::vector<std::string>> channels = slot.take_channels_to_follow()) {
      ports.grow_wire_lane(*channels);
      say(fmt::format("[wire] following {} channel(s) -- the router's wire lane grows (no disallow; declared)\n",
                      channels->size()));
    }
  }
  // 6-10.
  sessions_step(slot, state, ports);
  views_step(slot, state, ports, say);
  feeds_step(slot, state, ports);
  modal_requests_step(state, ports, say);
  row_picks_step(state, ports, say);
  // 11-14.
  app_requests_step(state, requests);
  publish_answer_step(slot, state, requests, ports, say);
  actions_step(slot, state, requests, ports, say);
  pick_step(state, ports, say);
  // 15. A moved listing is restamped.
  if (moved) {
    slot.refresh_listing(now_ms);
    perf::count("live.wire.moved", 1);
    ports.mark_main("sweep");
  }
}

}  // namespace tavrin_client

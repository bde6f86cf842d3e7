// The Run section: construction, metrics and the dark test, the actions'
// routing, and the section's share of the window-body calls.
#include "studio/run_section.hpp"

#include <utility>

#include "agent-slot/feed.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"

namespace studio {

namespace {

constexpr std::string_view kRunLogTarget = "tavrin_client::runsection";

}  // namespace

std::optional<agent_pane::AgentKey> agent_key(const document_host::EditKey& key) {
  using E = document_host::EditKey::Kind;
  using K = agent_pane::AgentKey::Kind;
  switch (key.kind) {
    case E::Text: return agent_pane::AgentKey{K::Text, key.text};
    case E::Enter: return agent_pane::AgentKey{K::Enter, {}};
    case E::Escape: return agent_pane::AgentKey{K::Escape, {}};
    case E::Backspace: return agent_pane::AgentKey{K::Backspace, {}};
    // An untranslated key makes RunSection::key answer false without the pane seeing it.
    default: return std::nullopt;
  }
}

RunSection::RunSection(ThemeSource theme, std::shared_ptr<agent_slot::AgentFeed> feed,
                       std::shared_ptr<StudioOutbox> outbox, const std::optional<ui_shell::WorkerPool>& pool,
                       Fonts& fonts)
    : PaneSection(agent_pane::AgentPane::make(fonts), std::move(theme), fonts),
      feed_(std::move(feed)),
      outbox_(std::move(outbox)) {
  // The verb given here is what `apply` compares a HostVerb action's text with.
  pane.set_options({{std::string(kShareVerb), std::string(kShareLabel)}});
  // Without a pool the pane gets no preparer and `text_lane` stays empty.
  if (pool) {
    text_lane = agent_pane::next_text_lane();
    pane.attach_preparer(std::make_shared<agent_pane::PoolJobSink>(*pool, *text_lane),
                         std::make_shared<agent_pane::PoolRetire>(*pool));
  }
  dirty = true;
}

// The input handlers pass every action the pane answers through here. The feed and the outbox are
// used one after the other, never one inside a call to the other.
void RunSection::apply(agent_pane::AgentAction action) {
  using A = agent_pane::AgentAction;
  agent_slot::AgentFeed& feed = *feed_;
  // Every kind but select carries its agent id; one without is the pane's
  // fault and changes nothing.
  const auto id_or_drop = [&]() -> const std::string* {
    // Points into `action`, which this call owns by value, so the id stays valid through the whole
    // switch.
    if (action.text) return &*action.text;
    base::log::warn(kRunLogTarget, "[run] action {} came without its agent id; dropped", int(action.kind));
    return nullptr;
  };
  switch (action.kind) {
    // The optional goes on as it is, so a select without an id reaches the feed too.
    case A::Select: feed.select(action.text); break;
    case A::Pause:
      if (const std::string* id = id_or_drop()) feed.pause(*id);
      break;
    case A::Resume:
      if (const std::string* id = id_or_drop()) feed.resume(*id);
      break;
    case A::Restart:
      if (const std::string* id = id_or_drop()) feed.restart(*id);
      break;
    case A::Delete:
      if (const std::string* id = id_or_drop()) feed.remove(*id);
      break;
    case A::Review:
      if (const std::string* id = id_or_drop()) {
        std::optional<std::string> name = feed.agent_name(*id);
        // An agent with no name, or an empty one, is reported under its id.
        if (!name || name->empty()) name = *id;
        base::log::info(kRunLogTarget, "[run] review with AI on {} ({}) -- reported to the host",
                        base::debug_quote(*name), base::log_safe(*id));
        // The name was fetched from the feed above, so the outbox is held for this statement only.
        outbox_->hold()->push_back({StudioRequest::ReviewAgent{*id, std::move(*name)}});
      }
      break;
    case A::RefreshMemory: feed.reload_memory(); break;
    case A::DismissNotice: feed.dismiss_notice(action.index); break;  // past the end: ignored by the model
    case A::HostVerb: {
      const std::string verb = action.text.value_or(std::string());
      if (verb != kShareVerb) {
        base::log::warn(kRunLogTarget, "[run] host menu entry {} chosen, but this host configured no such verb",
                        base::debug_quote(verb));
        break;
      }
      // The action's text already carries the verb, so the agent to share comes from the pane's
      // selection.
      if (!pane.selected_agent) {
        base::log::warn(kRunLogTarget, "[run] Share\u2026 chosen with no agent selected");
        break;
      }
      const std::string id = *pane.selected_agent;
      std::string name = feed.agent_name(id).value_or(id);
      base::log::info(kRunLogTarget, "[run] share {} ({}) -- reported to the host", base::debug_quote(name),
                      base::log_safe(id));
      outbox_->hold()->push_back({StudioRequest::ShareAgent{id, std::move(name)}});
      break;
    }
    default:
      base::log::warn(kRunLogTarget, "[run] action of kind {} is not this section's; dropped", int(action.kind));
      break;
  }
  // Dropped actions end up here too, at the cost of one extra paint.
  dirty = true;
}

// ---------------------------------------------------------------------------
// The Studio's routing

agent_pane::AgentLook RunSection::look() const { return agent_pane::AgentLook::of(theme_(), dark); }

// Lays the pane out at once, so input that comes before the next paint meets the new rectangle.
// `paint` lays out again from the stored bounds.
void RunSection::set_bounds(Rect body, Fonts& fonts) {
  bounds = body;
  ++layouts;
  pane.layout(body, fonts);
  dirty = true;
}

void RunSection::set_shown(bool shown) {
  feed_->set_run_shown(shown);
  // Hiding leaves the flag as it was, since a hidden section is not painted.
  if (shown) dirty = true;
}

// The pane answers a press with an action and not with a changed flag, so every press marks the
// section dirty.
void RunSection::pointer_down(double x, double y, Fonts& fonts) {
  if (auto a = pane.pointer_down(x, y, fonts)) apply(std::move(*a));
  dirty = true;
}

void RunSection::pointer_up(double x, double y, Fonts& fonts) {
  // One release can answer several actions; they are applied in the order the pane gave them.
  for (agent_pane::AgentAction& a : pane.pointer_up(x, y, fonts)) apply(std::move(a));
  dirty = true;
}

void RunSection::context_click(double x, double y) {
  if (auto a = pane.context_click(x, y)) apply(std::move(*a));
  dirty = true;
}

bool RunSection::key(const document_host::EditKey& event, Fonts& fonts) {
  const std::optional<agent_pane::AgentKey> k = agent_key(event);
  if (!k) return false;
  agent_pane::KeyOutcome out = pane.key(*k, fonts);
  // Actions are applied even when the key was not handled; `apply` then marks the section dirty
  // itself.
  for (agent_pane::AgentAction& a : out.actions) apply(std::move(a));
  if (out.handled) dirty = true;
  return out.handled;
}

// True makes Studio::tick mark the Studio dirty for another paint. After the first false it still
// paints once more, which shows the final state.
bool RunSection::tick(float dt) {
  const bool animating = pane.tick(dt);
  if (animating) perf::count("run.pane", 1);
  // Commands the feed has not sent yet: the section keeps ticking until
  // they are out, so their answers are drawn as they land.
  const bool asking = feed_->has_queued_commands();
  if (asking) perf::count("run.ask", 1);
  return animating || asking;
}

// The order matters: the owed font choice and the metrics come first, then the feed's rows, then
// the layout that measures them, and the drawing last.
void RunSection::paint(ui_paint::Paint& painter, float scale, Fonts& fonts) {
  if (std::exchange(look_owed, false)) pane.apply_look(fonts);
  (void)apply_metrics(fonts);
  // Taken after apply_metrics, which may just have changed `dark`.
  const agent_pane::AgentLook l = look();
  // Read before the copy: if the feed moves on in between, the older number is kept and
  // needs_paint asks for another paint, so no change is missed.
  synced_revision = feed_->revision();
  pane.sync_feed(feed_->adapter(), fonts);
  ++layouts;
  pane.layout(bounds, fonts);
  pane.paint(fonts, l, scale);
  // Cleared before the test for an empty body, so a section without room does not ask for paint
  // again on its own account.
  dirty = false;
  if (bounds.width <= 0 || bounds.height <= 0) return;
  pane.paint_panels(painter, l);
  pane.paint_chart(painter, l, dark ? 1 : 0);
}

void RunSection::paint_overlay(ui_paint::Paint& painter) { pane.paint_overlay(painter, look()); }

void RunSection::apply_look(Fonts&) {
  // Taken at the next paint: a section that is not current lays nothing out.
  look_owed = true;
  dirty = true;
}

// `look_owed` needs no test here, because apply_look sets `dirty` along with it.
bool RunSection::needs_paint() const {
  if (dirty || pane.needs_paint()) return true;
  if (look_moved()) return true;
  // `synced_revision` starts at the largest 64-bit value, so a feed at revision 0 counts as moved
  // until the first paint.
  return feed_->revision() != synced_revision;
}

document_host::CursorHint RunSection::cursor_at(double x, double y) const { return pane.cursor_at(x, y); }

}  // namespace studio

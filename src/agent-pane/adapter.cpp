// The agent monitor model: user operations, the sync with a backend, the
// application of updates and the adoption of prepared results.
//
//   user operations     select, set_paused, restart, remove, reload_memory
//   sync                send the queue, tick, drain, apply
//   updates             one `AgentUpdate` at a time
//   preparations        prepare (any thread), adopt, prepare_inline
#include "agent-pane/adapter.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "base/overloaded.hpp"
#include "base/log.hpp"

namespace agent_pane {

namespace {

// Keeps a model of agents in step with a backend. User operations change local state at once and
// queue commands; `sync` sends the queue, ticks the backend and applies the drained updates.
// Requests are remembered under their tickets, so a reply can be matched to what asked for it, and
// one that matches nothing only raises `stale_replies`. Template text and memory values take one
// more step: they wait as preparation requests until `adopt` receives the prepared result. A
// change raises `revision` together with the counter of its area.
constexpr const char* kLog = "agent_pane::adapter";
constexpr std::size_t kLogCap = 200;

using base::Overloaded;

}  // namespace

// ---- user operations -------------------------------------------------------

const AgentRecord* AgentAdapter::record(const std::string& agent_id) const {
    // A linear search. The pointer aims into `records` and dies when a new agent list replaces
    // that vector, so callers use it at once and do not keep it.
    for (const AgentRecord& r : records)
        if (r.id == agent_id) return &r;
    return nullptr;
}

void AgentAdapter::add_notice(std::string text) {
    notices.push_back(std::move(text));
    ++revision;
    ++notices_rev;
}

// Raised for changes of overrides and pending operations as well as for new records, because the
// paused value on show depends on the overrides too.
void AgentAdapter::bump_agents() {
    ++revision;
    ++agents_rev;
}

// Switches the whole model to another agent, or to none. What belonged to the old agent goes
// first, including queued fetches and awaited preparations, so that a late reply for it finds no
// matching ticket; then the watch and the fetches for the new one are queued for the next `sync`.
void AgentAdapter::select(const std::optional<std::string>& agent_id) {
    // Without this, selecting the same agent again would throw away its loaded template and memory
    // and fetch both once more.
    if (agent_id == selected) return;
    selected = agent_id;
    template_state = state::None{};
    memory = state::None{};
    current_node.reset();
    event_rows.clear();
    forget_prep_kind(kPrepTemplate);
    forget_prep_kind(kPrepMemory);
    // Fetches not yet sent are withdrawn. Selecting A and then B before a `sync` still sends two
    // watches, but only B's fetches.
    std::erase_if(commands, [](const AgentCommand& c) {
        return std::holds_alternative<command::FetchTemplate>(c) || std::holds_alternative<command::FetchMemory>(c);
    });
    watched = agent_id;
    commands.emplace_back(command::Watch{agent_id});
    if (agent_id) {
        const AgentRecord* r = record(*agent_id);
        // With no record or no source version there is nothing to fetch, so the template stays
        // `None` while the memory still loads.
        if (r != nullptr && r->source_version) {
            template_state = state::Loading{};
            commands.emplace_back(command::FetchTemplate{*r->source_version});
        }
        memory = state::Loading{};
        commands.emplace_back(command::FetchMemory{*agent_id});
    }
    ++revision;
    ++selection_rev;
    ++template_rev;
    ++node_rev;
    ++memory_rev;
    ++events_rev;
}

// The wanted value shows at once through an override. The name goes into `pending_pause` because
// the command carries only the id, and a failure notice needs the name even if the record has left
// the list by then.
void AgentAdapter::set_paused(const std::string& agent_id, bool paused) {
    const AgentRecord* r = record(agent_id);
    if (r == nullptr) return;
    if (!r->may_operate) {
        // Whatever asked (menu, key, dialog), a forbidden request is never
        // queued; the service would refuse it anyway.
        add_notice(fmt::format("Cannot {} '{}': you may not operate this agent.", paused ? "pause" : "resume",
                               r->name));
        return;
    }
    // An agent has at most one override, its latest wish: a pause followed by a resume leaves only
    // {id, false}.
    std::erase_if(pause_overrides, [&](const auto& o) { return o.first == agent_id; });
    pause_overrides.emplace_back(agent_id, paused);
    pending_pause.push_back(PausePending{agent_id, paused, r->name});
    commands.emplace_back(command::SetPaused{agent_id, paused});
    bump_agents();
}

void AgentAdapter::remove(const std::string& agent_id) {
    const AgentRecord* r = record(agent_id);
    if (r == nullptr) return;
    if (!r->may_manage) {
        add_notice(fmt::format("Cannot remove '{}': you may not manage this agent.", r->name));
        return;
    }
    // The null spec marks a plain removal. `restart` fills it, and the acknowledgement looks at it
    // to decide whether a launch follows.
    pending_remove.push_back(RemovePending{agent_id, r->name, nullptr});
    commands.emplace_back(command::Remove{agent_id});
    bump_agents();
}

// A restart is a removal that carries a launch spec. The spec travels from `pending_remove` to the
// in-flight operation and becomes a `Relaunch` command only when the removal is acknowledged
// without error, so a refused removal starts no second session.
void AgentAdapter::restart(const std::string& agent_id) {
    const AgentRecord* r = record(agent_id);
    if (r == nullptr) return;
    if (!r->may_manage) {
        add_notice(fmt::format("Cannot restart '{}': you may not manage this agent.", r->name));
        return;
    }
    if (!r->source_asset) {
        add_notice(fmt::format("Cannot restart '{}': it records no source agent asset.", r->name));
        return;
    }
    // Built now, while the record is at hand: once the removal is acknowledged, the list may no
    // longer hold its name and asset.
    auto spec = std::make_unique<LaunchSpec>();
    spec->source_asset = *r->source_asset;
    spec->session_name = r->name;
    spec->description = fmt::format("Restarted from '{}'.", *r->source_asset);
    spec->allow_multiple = true;
    pending_remove.push_back(RemovePending{agent_id, r->name, std::move(spec)});
    commands.emplace_back(command::Remove{agent_id});
    bump_agents();
}

// Forgets the fetch under way and its preparation, so that an older reply cannot replace the new
// one. A fetch still in the queue is replaced, so several calls before one `sync` send a single
// request.
void AgentAdapter::reload_memory() {
    if (!selected) return;
    memory = state::Loading{};
    forget_prep_kind(kPrepMemory);
    std::erase_if(commands, [](const AgentCommand& c) { return std::holds_alternative<command::FetchMemory>(c); });
    commands.emplace_back(command::FetchMemory{*selected});
    ++revision;
    ++memory_rev;
}

void AgentAdapter::remove_at(std::size_t notice_index) {
    // An index past the end is ignored, since the list may have shrunk after the caller took the
    // index.
    if (notice_index >= notices.size()) return;
    notices.erase(notices.begin() + static_cast<std::ptrdiff_t>(notice_index));
    ++revision;
    ++notices_rev;
}

// ---- sync ------------------------------------------------------------------

void AgentAdapter::store_op(Ticket ticket, PendingOp op) { in_flight.insert_or_assign(ticket, std::move(op)); }

// Moves the operation out and drops its entry, so a ticket is good for one answer: a second
// acknowledgement with the same ticket finds nothing and counts as stale.
std::optional<PendingOp> AgentAdapter::take_op(Ticket ticket) {
    const auto it = in_flight.find(ticket);
    if (it == in_flight.end()) return std::nullopt;
    PendingOp op = std::move(it->second);
    in_flight.erase(it);
    return op;
}

bool AgentAdapter::sync(AgentBackend& backend, std::uint64_t now_ms) {
    const std::uint64_t before = revision;
    // Kept in the model because `adopt` stamps the memory it accepts with the time of the last
    // `sync`.
    now = now_ms;
    // The queue is moved out first, so commands added while updates are applied, such as the
    // relaunch after a removal, wait in `commands` for the next `sync`.
    std::vector<AgentCommand> queue = std::move(commands);
    commands.clear();
    for (AgentCommand& c : queue) {
        std::visit(Overloaded{
                       [&](command::SetPaused& s) {
                           const Ticket t = backend.set_paused(s.agent_id, s.paused);
                           // Commands and pending entries grow in the same order, so the first
                           // entry with this id and value belongs to this command. With pause,
                           // resume, pause queued, the first pause takes the first entry and the
                           // second pause the last.
                           const auto it = std::find_if(pending_pause.begin(), pending_pause.end(), [&](const auto& p) {
                               return p.agent_id == s.agent_id && p.paused == s.paused;
                           });
                           if (it == pending_pause.end()) return;
                           op::SetPaused o{it->agent_id, it->paused, std::move(it->name)};
                           pending_pause.erase(it);
                           store_op(t, std::move(o));
                       },
                       [&](command::Watch& w) { backend.watch(w.agent_id); },
                       [&](command::FetchTemplate& f) {
                           const Ticket t = backend.fetch_template(f.reference);
                           // The newest ticket is the one awaited. A reply is compared with it to
                           // tell whether it still answers the current selection.
                           template_ticket = t;
                           store_op(t, op::FetchTemplate{});
                       },
                       [&](command::FetchMemory& f) {
                           const Ticket t = backend.fetch_memory(f.agent_id);
                           memory_ticket = t;
                           store_op(t, op::FetchMemory{});
                       },
                       [&](command::Remove& r) {
                           const Ticket t = backend.remove(r.agent_id);
                           const auto it = std::find_if(pending_remove.begin(), pending_remove.end(),
                                                        [&](const auto& p) { return p.agent_id == r.agent_id; });
                           if (it == pending_remove.end()) return;
                           op::Remove o{std::move(it->name), std::move(it->spec)};
                           pending_remove.erase(it);
                           store_op(t, std::move(o));
                       },
                       [&](command::Relaunch& r) {
                           const Ticket t = backend.relaunch(*r.spec);
                           store_op(t, op::Relaunch{r.spec->session_name, r.spec->source_asset});
                       },
                   },
                   c);
    }
    // The backend takes a signed time, so a larger value stops at INT64_MAX instead of turning
    // negative in the cast.
    backend.tick(static_cast<std::int64_t>(std::min<std::uint64_t>(now_ms, INT64_MAX)));
    // Cleared before the drain and read after it, so a burst of events rebuilds `event_rows` once:
    // thirty new events in one call raise `events_rev` by one.
    events_changed_ = false;
    for (AgentUpdate& u : backend.drain_updates()) apply(std::move(u));
    if (watched && events_changed_) {
        event_rows = event_log.events(*watched);
        ++revision;
        ++events_rev;
    }
    return revision != before;
}

// ---- updates ---------------------------------------------------------------

void AgentAdapter::apply(AgentUpdate update) {
    using agent::agent_error_text;
    std::visit(
        Overloaded{
            [&](agent::update::AgentList& list) {
                // The ids are checked before anything is stored: one record without an id drops
                // the whole list, and the previous records stay.
                for (const AgentRecord& r : list.records) {
                    if (r.id.empty()) {
                        base::log::warn(kLog, "[agent] agent list dropped: a record has no id (name {})",
                                        base::log_safe(r.name, kLogCap));
                        return;
                    }
                }
                records = std::move(list.records);
                if (list.rights_missing != rights_missing) {
                    rights_missing = list.rights_missing;
                    ++revision;
                    ++connection_rev;
                }
                // An override ends once the list shows the value asked for: {id, true} goes when
                // the record says paused and stays while it does not.
                std::erase_if(pause_overrides, [&](const auto& o) {
                    const AgentRecord* r = record(o.first);
                    return r != nullptr && r->paused == o.second;
                });
                // Has to follow the replacement of `records`. An agent that left the list cannot
                // stay selected, and `select` also queues a watch on nothing in its place.
                if (selected && record(*selected) == nullptr) select(std::nullopt);
                bump_agents();
            },
            [&](agent::update::Ack& ack) {
                std::optional<PendingOp> o = take_op(ack.ticket);
                if (!o) {
                    ++stale_replies;
                    return;
                }
                if (auto* sp = std::get_if<op::SetPaused>(&*o)) {
                    if (!ack.error) {
                        // Only the answer to the latest wish ends the override. After pause and
                        // resume it holds false, so the acknowledged pause (true) leaves it alone
                        // and the acknowledged resume removes it.
                        const auto first = std::find_if(pause_overrides.begin(), pause_overrides.end(),
                                                        [&](const auto& p) { return p.first == sp->agent_id; });
                        if (first != pause_overrides.end() && first->second == sp->paused) {
                            std::erase_if(pause_overrides, [&](const auto& p) { return p.first == sp->agent_id; });
                            bump_agents();
                        }
                    } else {
                        std::erase_if(pause_overrides, [&](const auto& p) { return p.first == sp->agent_id; });
                        bump_agents();
                        add_notice(fmt::format("Failed to {} '{}': {}", sp->paused ? "pause" : "resume", sp->name,
                                               agent_error_text(*ack.error)));
                    }
                } else if (auto* rm = std::get_if<op::Remove>(&*o)) {
                    if (!ack.error) {
                        if (rm->spec) {
                            // The old session is gone, so its replacement may be launched; the
                            // command goes out with the next `sync`.
                            commands.emplace_back(command::Relaunch{std::move(rm->spec)});
                            bump_agents();
                        }
                    } else {
                        add_notice(fmt::format("Failed to remove session '{}': {}", rm->name,
                                               agent_error_text(*ack.error)));
                    }
                } else {
                    // Fetches and launches have update types of their own, so a plain
                    // acknowledgement of one counts as stale.
                    ++stale_replies;
                }
            },
            [&](agent::update::Launched& l) {
                std::optional<PendingOp> o = take_op(l.ticket);
                auto* rl = o ? std::get_if<op::Relaunch>(&*o) : nullptr;
                if (rl == nullptr) {
                    ++stale_replies;
                    return;
                }
                // Only a failure is reported. By now the old session has been removed, which is
                // why the notice says that it was stopped.
                if (l.failed) {
                    add_notice(fmt::format("Stopped '{}' but couldn't relaunch from '{}'.\n{}", rl->session_name,
                                           rl->source_asset, agent_error_text(l.error)));
                }
            },
            [&](agent::update::Memory& m) {
                // The in-flight entry goes whatever follows. `memory_ticket` decides whether the
                // reply is used: after a new selection or a reload it holds another ticket or
                // none.
                take_op(m.ticket);
                if (memory_ticket != m.ticket) {
                    ++stale_replies;
                    return;
                }
                if (auto* err = std::get_if<agent::AgentError>(&m.result)) {
                    memory_ticket.reset();
                    memory = state::Failed{fmt::format("Could not load memory: {}", agent_error_text(*err))};
                } else {
                    // `memory_ticket` stays set while the value is prepared, because `adopt`
                    // checks the result against it; only a failure ends the wait here.
                    queue_prep(prep::Memory{std::move(std::get<json::Value>(m.result)), m.ticket}, kPrepMemory);
                    memory = state::Loading{};
                }
                ++revision;
                ++memory_rev;
            },
            [&](agent::update::Template& t) {
                take_op(t.ticket);
                if (template_ticket != t.ticket) {
                    ++stale_replies;
                    return;
                }
                if (t.failed) {
                    template_ticket.reset();
                    template_state =
                        state::Failed{fmt::format("Could not load the template: {}", agent_error_text(t.error))};
                } else {
                    queue_prep(prep::Template{std::move(t.text), t.ticket}, kPrepTemplate);
                    template_state = state::Loading{};
                }
                ++revision;
                ++template_rev;
            },
            [&](agent::update::AgentState& s) {
                // News of an agent that is not watched, or of the node already shown, moves no
                // counter.
                if (watched != s.agent_id || current_node == s.node_path) return;
                current_node = std::move(s.node_path);
                ++revision;
                ++node_rev;
            },
            [&](agent::update::Event& e) {
                if (watched != e.agent_id) return;
                if (e.event.event_id.empty()) {
                    base::log::warn(kLog, "[agent] event dropped: no event id (kind {})",
                                    base::log_safe(e.event.kind, kLogCap));
                    return;
                }
                // A server that sends a frame twice sends its event twice:
                // shown once, by its id, and a repeat moves no revision.
                if (event_log.has(e.agent_id, e.event)) return;
                event_log.push(e.agent_id, std::move(e.event));
                events_changed_ = true;
            },
            [&](agent::update::Connection& c) {
                if (c.state > 2) {
                    base::log::warn(kLog, "[agent] connection update dropped: unknown state {}", c.state);
                    return;
                }
                if (c.state != connection) {
                    connection = c.state;
                    ++revision;
                    ++connection_rev;
                }
                // State 2 also drops the current node. The test stands outside the comparison
                // above, so a repeated state 2 still clears a node reported in between.
                if (c.state == 2 && current_node) {
                    current_node.reset();
                    ++revision;
                    ++node_rev;
                }
            },
        },
        update);
}

// ---- preparations ----------------------------------------------------------

void AgentAdapter::forget_prep_kind(std::uint8_t kind) {
    // Cancels the wait for one kind at both stages: the fetch whose ticket is held here, and the
    // preparations below. Work already handed out cannot be stopped, but `adopt` will find its
    // ticket gone.
    std::optional<Ticket>& own = kind == kPrepTemplate ? template_ticket : memory_ticket;
    if (own) {
        in_flight.erase(*own);
        own.reset();
    }
    std::vector<Ticket> collected;
    std::erase_if(awaited_preps, [&](const AwaitedPrep& a) {
        if (a.kind != kind) return false;
        collected.push_back(a.ticket);
        return true;
    });
    // Requests not yet handed out are withdrawn too, found by the tickets just collected, which
    // saves preparing a value nobody wants.
    std::erase_if(prep_requests, [&](const PrepRequest& r) {
        const Ticket t = std::visit([](const auto& p) { return p.ticket; }, r);
        return std::find(collected.begin(), collected.end(), t) != collected.end();
    });
    for (Ticket t : collected) in_flight.erase(t);
}

void AgentAdapter::queue_prep(PrepRequest request, std::uint8_t kind) {
    // One preparation per kind is awaited: a newer one takes the place of the older, whose result
    // `adopt` then counts as stale.
    std::erase_if(awaited_preps, [&](const AwaitedPrep& a) { return a.kind == kind; });
    awaited_preps.push_back(AwaitedPrep{std::visit([](const auto& p) { return p.ticket; }, request), kind});
    prep_requests.push_back(std::move(request));
}

std::vector<PrepRequest> AgentAdapter::take_prep_requests() {
    std::vector<PrepRequest> out = std::move(prep_requests);
    prep_requests.clear();
    return out;
}

bool AgentAdapter::awaits_prep(Ticket ticket) const {
    return std::any_of(awaited_preps.begin(), awaited_preps.end(),
                       [&](const AwaitedPrep& a) { return a.ticket == ticket; });
}

PrepResult AgentAdapter::prepare(PrepRequest request) {
    // The request (and a large memory value with it) is released here, on
    // the thread that prepared it.
    return prepare_ref(request);
}

PrepResult AgentAdapter::prepare_ref(const PrepRequest& request) {
    PrepResult result;
    if (const auto* t = std::get_if<prep::Template>(&request)) {
        result.kind = kPrepTemplate;
        result.ticket = t->ticket;
        auto doc = treechart::TreeDoc::parse_yaml(t->text);
        if (doc) {
            result.document = std::make_shared<const treechart::TreeDoc>(std::move(*doc));
        } else {
            // Text that does not parse is an ordinary outcome. The position and message travel in
            // the result, so `adopt` can turn them into a `Failed` state later.
            result.failure = fmt::format("line {}: {}", doc.error().line, doc.error().message);
        }
        return result;
    }
    // The variant has two alternatives and the template case has returned, so this `get` finds a
    // memory request.
    const auto& m = std::get<prep::Memory>(request);
    result.kind = kPrepMemory;
    result.ticket = m.ticket;
    result.entries = agent::flatten_memory(m.value);
    return result;
}

// Accepts a result only if its preparation is still awaited and its ticket is still the newest of
// its kind. A `select` or `reload_memory` made in the meantime breaks both conditions, and the
// result is dropped and counted.
bool AgentAdapter::adopt(PrepResult result) {
    const std::size_t removed =
        std::erase_if(awaited_preps, [&](const AwaitedPrep& a) { return a.ticket == result.ticket; });
    in_flight.erase(result.ticket);
    if (result.kind == kPrepMemory) {
        if (removed == 0 || memory_ticket != result.ticket) {
            ++stale_replies;
            return false;
        }
        // The ticket is spent, so the same result handed in twice is refused the second time.
        memory_ticket.reset();
        if (result.failure) {
            memory = state::Failed{std::move(*result.failure)};
        } else {
            memory = state::MemoryReady{std::move(result.entries), now};
        }
        ++revision;
        ++memory_rev;
        return true;
    }
    if (removed == 0 || template_ticket != result.ticket) {
        ++stale_replies;
        return false;
    }
    template_ticket.reset();
    // A template result without a document counts as failed, with an empty text if no reason came
    // with it.
    if (result.document) {
        template_state = state::TemplateReady{std::move(result.document)};
    } else {
        template_state = state::Failed{result.failure.value_or(std::string())};
    }
    ++revision;
    ++template_rev;
    return true;
}

bool AgentAdapter::prepare_inline() {
    bool changed = false;
    // `adopt` stands to the left of `||` so that it runs for every request; the other way round,
    // the first change would skip the rest.
    for (PrepRequest& r : take_prep_requests()) changed = adopt(prepare(std::move(r))) || changed;
    return changed;
}

}  // namespace agent_pane

/*
 * Simulates an agent service in memory: requests act on a seeded set of agents, and their answers
 * arrive later as updates. A request that expects a reply takes a ticket, and the reply waits in
 * `delayed` until tick has counted it down into `outbox`, which drain_updates empties. Changes to
 * the agents only raise `list_changed`, and the next tick queues the whole sorted list. Connection
 * and step updates skip the delay. tick also sets the clock that watch and step read, so time
 * stands still between ticks.
 */
#include "agent/mock.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace agent {

namespace {

// Derives the optional parts from `n` so that the seeded agents differ: odd numbers get tools,
// multiples of 3 get flow control, and number 4 alone gets neither right. Agent 3 therefore has
// both tools and flow control, while agent 2 has neither.
AgentRecord seed_record(int n, const char* name, const char* description, std::optional<std::string> source_asset,
                        const char* source_version, bool paused) {
    AgentRecord r;
    // Only a record with a source asset gets this number; otherwise it stays unset.
    if (source_asset) r.number_a = 3;
    r.number_b = 41;
    r.id = fmt::format("session:{}", n);
    r.name = name;
    r.description = description;
    r.source_asset = std::move(source_asset);
    r.source_version = source_version;
    r.paused = paused;
    r.parameters = {{"clearHistoryOnInput", "true"}, {"promptVersionId", "1207"}, {"defaultLlmModel", "gpt-4.1"}};
    r.configuration = "System/Default/Multi Action";
    r.input_channel = r.name + ".in";
    r.output_channel = r.name + ".out";
    const std::size_t slash = r.name.rfind('/');
    // The prompt uses the last name segment: "ops/mail/Invoice Triage" becomes "Invoice Triage",
    // and "Sandbox", having no slash, is used whole.
    const std::string last = slash == std::string::npos ? r.name : r.name.substr(slash + 1);
    r.inline_prompt = fmt::format("You are {}. Answer briefly and cite the record you used.", last);
    if (n % 2 == 1) r.tools = std::vector<std::string>{"searchRecords", "sendEmail"};
    json::Object filter;
    filter.insert("path", json::Value("subject"));
    filter.insert("op", json::Value("CONTAINS"));
    filter.insert("value", json::Value("invoice"));
    r.input_subscriptions.push_back(
        mock_subscription("ops/inbox", {"Input", "EmailReceived"}, json::Value(std::move(filter))));
    r.output_subscriptions.push_back(mock_subscription("ops/outbox", {}, std::nullopt));
    if (n % 3 == 0) {
        json::Object conflation;
        conflation.insert("strategy", json::Value("LATEST"));
        conflation.insert("maxCacheCount", json::Value::from_i64(10));
        conflation.insert("noMatch", json::Value("ALLOW"));
        json::Object flow;
        flow.insert("conflation", json::Value(std::move(conflation)));
        r.flow_control = json::Value(std::move(flow));
    }
    r.may_manage = r.may_operate = (n != 4);
    return r;
}

// Covers the leaf kinds the flattening has to show: strings, a number, a bool, a null and empty
// arrays. flatten_memory makes ten entries of it, with counters.iterations first and
// memory.currentPrompt second, which is the one current_prompt_entry finds.
json::Value seed_memory(const std::string& name) {
    json::Object user_input;
    user_input.insert("text", json::Value(fmt::format("Please triage the inbox for {}", name)));
    user_input.insert("modelId", json::Value("gpt-4.1"));
    user_input.insert("files", json::Value(json::Array{}));
    json::Object llm;
    llm.insert("text", json::Value("Two invoices need approval; one newsletter archived."));
    llm.insert("mcpCall", json::Value());
    llm.insert("failed", json::Value(false));
    json::Object mcp;
    mcp.insert("text", json::Value("3 records"));
    mcp.insert("files", json::Value(json::Array{}));
    json::Object memory;
    memory.insert("userInput", json::Value(std::move(user_input)));
    memory.insert("currentPrompt",
                  json::Value(fmt::format("You are {}.\n\nThe user said: Please triage the inbox.\n\nRespond with a plan.",
                                          name)));
    memory.insert("llmResponse", json::Value(std::move(llm)));
    memory.insert("mcpResult", json::Value(std::move(mcp)));
    json::Object counters;
    counters.insert("iterations", json::Value::from_i64(2));
    json::Object root;
    root.insert("memory", json::Value(std::move(memory)));
    root.insert("counters", json::Value(std::move(counters)));
    return json::Value(std::move(root));
}

}  // namespace

// The channel id is made from the name by replacing slashes, so "ops/inbox" gets "ch-ops-inbox"
// while `name` keeps its slash.
AgentSubscription mock_subscription(const std::string& name, std::vector<std::string> event_types,
                                    std::optional<json::Value> filter) {
    AgentSubscription s;
    s.channel_id = "ch-" + name;
    std::replace(s.channel_id.begin(), s.channel_id.end(), '/', '-');
    s.name = name;
    s.event_types = std::move(event_types);
    s.filter = std::move(filter);
    return s;
}

MockAgents::MockAgents() { seed(); }

// Seeding goes through add_agent, which raises `list_changed`, so the first tick queues the list
// without any request.
void MockAgents::seed() {
    add_template(MockTemplate{"ops/Invoice Triage", kMockVersionA, mock_template_a(), mock_node_paths_a()});
    add_template(MockTemplate{"research/Daily Digest", kMockVersionB, mock_template_b(), mock_node_paths_b()});
    struct Row {
        int n;
        const char* name;
        const char* description;
        std::optional<std::string> source;
        const char* version;
        bool paused;
    };
    const Row rows[] = {
        {1, "ops/mail/Invoice Triage", "Triages incoming invoices and drafts approvals.", "ops/Invoice Triage",
         kMockVersionA, false},
        {2, "ops/mail/Receipts", "Files receipts against the ledger.", "ops/Invoice Triage", kMockVersionA, true},
        {3, "ops/Calendar Nudge", "Reminds the desk of tomorrow's calls.", std::nullopt, kMockVersionB, false},
        {4, "research/Daily Digest", "Summarises overnight research notes.", "research/Daily Digest", kMockVersionB,
         false},
        {5, "research/Macro Watch", "Flags macro prints that move the book.", std::nullopt, kMockVersionA, false},
        {6, "Sandbox", "A scratch agent with no namespace.", std::nullopt, kMockVersionB, false},
    };
    for (const Row& row : rows) {
        AgentRecord record = seed_record(row.n, row.name, row.description, row.source, row.version, row.paused);
        // Built before the record is moved into add_agent on the way below, since it reads the
        // record's name.
        json::Value memory = seed_memory(record.name);
        // The string_view makes this a comparison of the text; comparing two plain char pointers
        // would compare addresses.
        const bool a = std::string_view(row.version) == kMockVersionA;
        add_agent(std::move(record), std::move(memory), a ? mock_node_paths_a() : mock_node_paths_b());
    }
}

// A template with a known name replaces the old one, but the text of the old version stays in
// `texts_by_version`, so fetch_template can still answer for it. The text is copied first because
// `t` is moved at the end.
void MockAgents::add_template(MockTemplate t) {
    texts_by_version[t.version_id] = t.text;
    std::erase_if(templates, [&](const MockTemplate& known) { return known.name == t.name; });
    templates.push_back(std::move(t));
}

// An agent with a known id is replaced and starts over with no last step and a step count of 0. It
// moves to the end of `agents`, which does not show in the published list because tick sorts its
// copies.
void MockAgents::add_agent(AgentRecord record, json::Value memory, std::vector<std::string> node_paths) {
    std::erase_if(agents, [&](const MockAgent& a) { return a.record.id == record.id; });
    agents.push_back(MockAgent{std::move(record), std::move(node_paths), std::nullopt, std::move(memory), 0});
    list_changed = true;
}

// The delay is fixed when the update is queued; changing `reply_delay` later affects only updates
// queued after that.
void MockAgents::queue(AgentUpdate update) { delayed.push_back(DelayedUpdate{reply_delay, std::move(update)}); }

// The ticket is taken before the lookup, so an unknown id is answered too: the failure comes as an
// Ack with an error, not through the return value. The Ack is queued now and the changed list only
// at the next tick, so with an unchanged delay the Ack comes out first.
Ticket MockAgents::set_paused(const std::string& agent_id, bool paused) {
    const Ticket t = take_ticket();
    for (MockAgent& a : agents) {
        if (a.record.id == agent_id) {
            a.record.paused = paused;
            list_changed = true;
            queue(update::Ack{std::nullopt, t});
            return t;
        }
    }
    queue(update::Ack{AgentError::gone(), t});
    return t;
}

Ticket MockAgents::remove(const std::string& agent_id) {
    const Ticket t = take_ticket();
    const std::size_t removed = std::erase_if(agents, [&](const MockAgent& a) { return a.record.id == agent_id; });
    if (removed == 0) {
        queue(update::Ack{AgentError::gone(), t});
        return t;
    }
    // Ends the watch with the agent, so tick stops stepping for an id that no longer exists.
    if (watched == agent_id) watched.reset();
    list_changed = true;
    queue(update::Ack{std::nullopt, t});
    return t;
}

// Starts a new agent from the template whose name equals the spec's source asset. Both refusals
// are sent as a failed Launched with the reason as text, and neither changes the agents.
Ticket MockAgents::relaunch(const LaunchSpec& spec) {
    const Ticket t = take_ticket();
    const auto tpl = std::find_if(templates.begin(), templates.end(),
                                  [&](const MockTemplate& m) { return m.name == spec.source_asset; });
    if (tpl == templates.end()) {
        queue(update::Launched{true, {}, AgentError::other(fmt::format("Agent asset '{}' not found", spec.source_asset)),
                               t});
        return t;
    }
    if (!spec.allow_multiple) {
        // Compares the source asset, not the session name. Seeded agents 1 and 2 both come from
        // "ops/Invoice Triage", so that asset is refused without allow_multiple until both are
        // removed.
        const bool deployed = std::any_of(agents.begin(), agents.end(), [&](const MockAgent& a) {
            return a.record.source_asset && *a.record.source_asset == tpl->name;
        });
        if (deployed) {
            queue(update::Launched{
                true, {},
                AgentError::other(fmt::format(
                    "Agent '{}' is already deployed and running; deploy again with allowMultiple=true", tpl->name)),
                t});
            return t;
        }
    }
    AgentRecord r;
    r.number_a = 1;
    r.id = fmt::format("session:{}", next_session++);
    r.name = spec.session_name;
    r.description = spec.description;
    r.parameters = {{"clearHistoryOnInput", "true"}};
    r.source_asset = tpl->name;
    r.source_version = tpl->version_id;
    r.input_channel = spec.session_name + ".in";
    r.output_channel = spec.session_name + ".out";
    r.may_manage = r.may_operate = true;
    // Copied because the record is moved into `agents` before the reply that needs the id is
    // built.
    std::string id = r.id;
    // Starts with an empty object as memory, for which flatten_memory shows its hint in place of
    // entries.
    agents.push_back(MockAgent{std::move(r), tpl->node_paths, std::nullopt, json::Value(json::Object{}), 0});
    list_changed = true;
    queue(update::Launched{false, std::move(id), {}, t});
    return t;
}

// The answer is settled at the time of the request: removing the agent before the reply is
// delivered does not turn it into an error.
Ticket MockAgents::fetch_memory(const std::string& agent_id) {
    const Ticket t = take_ticket();
    for (const MockAgent& a : agents) {
        if (a.record.id == agent_id) {
            queue(update::Memory{a.memory, t});
            return t;
        }
    }
    queue(update::Memory{AgentError::gone(), t});
    return t;
}

Ticket MockAgents::fetch_template(const std::string& version_id) {
    const Ticket t = take_ticket();
    const auto it = texts_by_version.find(version_id);
    if (it == texts_by_version.end()) {
        queue(update::Template{true, {}, AgentError::gone(), t});
    } else {
        queue(update::Template{false, it->second, {}, t});
    }
    return t;
}

void MockAgents::watch(const std::optional<std::string>& agent_id) {
    // Watching the same id again does nothing, so repeated calls neither push back the next
    // automatic step nor resend the last state.
    if (agent_id == watched) return;
    watched = agent_id;
    // Restarts the interval, so the first automatic step comes a full one after the watch began:
    // with 1000 ms and `now` at 5000, at the first tick at or after 6000.
    last_step_at = now;
    if (!agent_id) return;
    for (const MockAgent& a : agents) {
        if (a.record.id == *agent_id) {
            // An agent that has stepped before reports its last node at once, with the time of
            // that step and not the current one. One that has never stepped sends nothing until
            // its first step.
            if (a.last_step) {
                queue(update::AgentState{a.record.id, a.last_step->node, a.last_step->at,
                                         static_cast<std::uint8_t>(a.last_step->status)});
            }
            return;
        }
    }
}

// Sets the clock first, since step stamps its updates with it. The list is queued before the
// countdown, so with a delay of 1 it goes out in this same tick.
void MockAgents::tick(std::int64_t now_ms) {
    now = now_ms;
    if (!connection_sent) {
        connection_sent = true;
        outbox.emplace_back(update::Connection{connection});
    }
    if (list_changed) {
        // One flag covers all changes since the last tick, so several requests in between lead to
        // a single list.
        list_changed = false;
        std::vector<AgentRecord> copies;
        copies.reserve(agents.size());
        for (const MockAgent& a : agents) copies.push_back(a.record);
        std::stable_sort(copies.begin(), copies.end(), [](const AgentRecord& a, const AgentRecord& b) {
            // Names compare by bytes, which puts "Sandbox" before "ops/Calendar Nudge"; the id
            // settles equal names.
            if (a.name != b.name) return a.name < b.name;
            return a.id < b.id;
        });
        queue(update::AgentList{std::move(copies)});
    }
    std::vector<DelayedUpdate> stay;
    for (DelayedUpdate& d : delayed) {
        // A delay of 3 goes 3 to 2, 2 to 1, and is delivered on the third tick. Delays of 0 and 1
        // both mean the next countdown. Updates that become due together keep their queued order.
        if (d.remaining > 1) {
            --d.remaining;
            stay.push_back(std::move(d));
        } else {
            outbox.push_back(std::move(d.update));
        }
    }
    delayed = std::move(stay);
    if (auto_step_ms && watched && now - last_step_at >= static_cast<std::int64_t>(*auto_step_ms)) {
        // Counts from this tick, so after a long gap there is one step and no catching up.
        last_step_at = now;
        step();
    }
}

// Needs a watched agent, because `watched` is dereferenced unchecked; tick tests it before
// calling.
void MockAgents::step() {
    const auto it = std::find_if(agents.begin(), agents.end(), [&](const MockAgent& a) { return a.record.id == *watched; });
    // An empty path list must leave here, as the modulo below would divide by zero.
    if (it == agents.end() || it->node_paths.empty()) return;
    const std::uint64_t k = it->steps;
    const std::uint64_t l = it->node_paths.size();
    const std::string node = it->node_paths[k % l];
    it->steps = k + 1;
    // Success marks the last node of each round. With three paths, steps 0 and 1 are Running, step
    // 2 is Success, and step 3 starts again at the first path.
    const NodeStatus status = (k + 1) % l != 0 ? NodeStatus::Running : NodeStatus::Success;
    it->last_step = MockStep{node, now, status};
    outbox.emplace_back(update::AgentState{it->record.id, node, now, static_cast<std::uint8_t>(status)});
    AgentEvent event;
    event.event_id = fmt::format("mock-tick-{}-{}", next_ticket, now);
    event.kind = "BtNode";
    event.text = fmt::format("{} \u00b7 {}", node, node_status_text(status));
    event.at = now;
    event.flag = true;
    outbox.emplace_back(update::Event{it->record.id, std::move(event)});
    // The number is part of the event id, so advancing it keeps the ids of two steps within the
    // same millisecond apart.
    ++next_ticket;
}

// Hands over the updates in delivery order and leaves the outbox empty, so each is returned once;
// those still in `delayed` wait for later ticks.
std::vector<AgentUpdate> MockAgents::drain_updates() {
    std::vector<AgentUpdate> out = std::move(outbox);
    outbox.clear();
    return out;
}

}  // namespace agent

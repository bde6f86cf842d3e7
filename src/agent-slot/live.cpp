// The agent feed's live arm.
//
//   records     record_of, error_of
//   updates     update_of
//   operations  LiveAgents
#include "agent-slot/live.hpp"

#include <type_traits>
#include <variant>

#include "agent-slot/feed.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"

namespace agent_slot {

namespace {

// Limit handed to log_safe for a session id, so that text from the service cannot flood a log
// line.
constexpr std::size_t kLogCap = 200;

std::optional<std::uint64_t> unsigned_id(const std::optional<std::int64_t>& v) {
    // Absent and negative both become none: 42 stays 42 and 0 stays 0, but without the check -1
    // would be cast to 18446744073709551615 and look like a real id.
    if (!v || *v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

std::vector<agent::AgentSubscription> subscriptions_of(const std::vector<tavrin::SubscriptionWire>& wires) {
    std::vector<agent::AgentSubscription> out;
    out.reserve(wires.size());
    for (const tavrin::SubscriptionWire& w : wires) {
        // The service names a subscription only by its channel's id.
        out.push_back(agent::AgentSubscription{w.channel_id, w.channel_id, w.event_types, w.filter});
    }
    return out;
}

}  // namespace

// ---- records ---------------------------------------------------------------

agent::AgentRecord record_of(const tavrin_agent::AgentSessionRow& row) {
    const tavrin::SessionEntry& s = row.session;
    agent::AgentRecord r;
    r.number_a = unsigned_id(s.source_agent_version_id);
    r.number_b = unsigned_id(s.session_configuration_asset_id);
    r.id = s.session_id;
    r.name = s.name;
    r.description = s.description;
    r.parameters = s.parameters;
    r.input_subscriptions = subscriptions_of(s.input_subscriptions);
    r.output_subscriptions = subscriptions_of(s.output_subscriptions);
    r.source_asset = s.source_agent_name;
    // The template reference that a selection fetches is the session's
    // template payload URI.
    r.source_version = s.template_uri;
    r.input_channel = s.input_channel_id;
    // An empty name means the machine does not know the channel's name, so the field can hold
    // either a name or an id; it is for display and not a reliable key.
    if (!row.output_channel_name.empty()) {
        r.output_channel = row.output_channel_name;
    } else {
        r.output_channel = s.output_channel_id;
    }
    r.inline_prompt = s.additional_prompt;
    r.tools = s.allowed_tools;
    r.flow_control = s.flow_control;
    r.paused = s.paused;
    // Both rights come from the row, where the machine has worked them out, and not from the
    // session entry.
    r.may_manage = row.deletable;
    r.may_operate = row.operable;
    return r;
}

// The first three cases are told apart by kind alone and carry no text. Every other alternative
// keeps its message, so a new error type without a message member fails to compile here and needs
// its own branch.
agent::AgentError error_of(const tavrin_agent::AgentError& error) {
    using K = agent::AgentError::Kind;
    return std::visit(
        [](const auto& e) -> agent::AgentError {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, tavrin_agent::agent_error::NotFound>) return agent::AgentError::gone();
            else if constexpr (std::is_same_v<T, tavrin_agent::agent_error::PermissionDenied>)
                return agent::AgentError{K::NotAuthorised, {}};
            else if constexpr (std::is_same_v<T, tavrin_agent::agent_error::Unavailable>)
                return agent::AgentError{K::Unreachable, {}};
            else return agent::AgentError::other(e.message);
        },
        error);
}

// ---- updates ---------------------------------------------------------------

std::optional<agent::AgentUpdate> update_of(tavrin_agent::AgentUpdate update) {
    namespace mu = tavrin_agent::agent_update;
    namespace au = agent::update;
    // The update was taken by value, so the visitor gets it as mutable and can move strings and
    // memory out of it instead of copying them.
    return std::visit(
        [](auto& u) -> std::optional<agent::AgentUpdate> {
            using T = std::decay_t<decltype(u)>;
            if constexpr (std::is_same_v<T, mu::Sessions>) {
                au::AgentList list;
                list.records.reserve(u.rows.size());
                // Every row is turned into a record in the machine's order; the list is passed on
                // whole, not as a difference from the last one.
                for (const tavrin_agent::AgentSessionRow& row : u.rows) list.records.push_back(record_of(row));
                list.rights_missing = u.grants_missing;
                return list;
            } else if constexpr (std::is_same_v<T, mu::Done>) {
                au::Ack ack;
                ack.ticket = u.id;
                // An ack without an error means success. The ticket is the shell's request id, the
                // same number the operation returned, which lets the model find its request.
                if (!u.result) ack.error = error_of(u.result.error());
                return ack;
            } else if constexpr (std::is_same_v<T, mu::Deployed>) {
                au::Launched l;
                l.ticket = u.id;
                if (u.result) {
                    l.session_id = std::move(*u.result);
                } else {
                    // The failure has its own flag here, so an empty session id need not be read
                    // as a failure. Template below does the same, where an empty text can be a
                    // valid result.
                    l.failed = true;
                    l.error = error_of(u.result.error());
                }
                return l;
            } else if constexpr (std::is_same_v<T, mu::Memory>) {
                au::Memory m;
                m.ticket = u.id;
                // Memory has no failed flag: its one result field holds either the memory or the
                // error, so a reader must test which one it has.
                if (u.result) m.result = std::move(*u.result);
                else m.result = error_of(u.result.error());
                return m;
            } else if constexpr (std::is_same_v<T, mu::Payload>) {
                au::Template t;
                t.ticket = u.id;
                if (u.result) {
                    t.text = std::move(*u.result);
                } else {
                    t.failed = true;
                    t.error = error_of(u.result.error());
                }
                return t;
            } else if constexpr (std::is_same_v<T, mu::WatchState>) {
                // None is the highest status the model knows, 3, so 3 passes and 4 is dropped. The
                // check must come before the raw number is handed on, as AgentState carries it
                // unchanged.
                if (u.flag > static_cast<std::uint8_t>(agent::NodeStatus::None)) {
                    base::log::warn(kLogTarget, "[agent-slot] watch state of {} dropped: unknown node status {}",
                                    base::log_safe(u.session_id, kLogCap), u.flag);
                    return std::nullopt;
                }
                return au::AgentState{std::move(u.session_id), std::move(u.text), u.number, u.flag};
            } else if constexpr (std::is_same_v<T, mu::WatchEvent>) {
                au::Event e;
                e.agent_id = std::move(u.session_id);
                e.event = agent::AgentEvent{std::move(u.event_id), std::move(u.event_type), std::move(u.summary),
                                            u.timestamp, u.is_status};
                return e;
            } else {
                // The last branch takes whatever no branch above named, which is the connection
                // update. A new alternative would land here too and compile only if it has a
                // fitting state member.
                return au::Connection{u.state};
            }
        },
        update);
}

// ---- operations ------------------------------------------------------------

agent::Ticket LiveAgents::set_paused(const std::string& agent_id, bool paused) {
    return shell_->set_paused(agent_id, paused);
}

agent::Ticket LiveAgents::remove(const std::string& agent_id) { return shell_->remove(agent_id); }

agent::Ticket LiveAgents::relaunch(const agent::LaunchSpec& spec) {
    // Starts a new deployment from the spec instead of reviving the old session. Its answer is a
    // Deployed update, which update_of turns into Launched with the new session's id.
    return shell_->deploy(spec.source_asset, spec.session_name, spec.description, spec.allow_multiple);
}

agent::Ticket LiveAgents::fetch_memory(const std::string& agent_id) { return shell_->memory(agent_id); }

// The reference is the template payload URI that record_of stored in source_version.
agent::Ticket LiveAgents::fetch_template(const std::string& reference) { return shell_->payload(reference); }

void LiveAgents::watch(const std::optional<std::string>& agent_id) { shell_->watch(agent_id); }

// The time is ignored, since the shell keeps its own clock. This call only asks for a pump; its
// results come out of a later drain_updates.
void LiveAgents::tick(std::int64_t) { shell_->pump_if_needed(); }

std::vector<agent::AgentUpdate> LiveAgents::drain_updates() {
    std::vector<agent::AgentUpdate> out;
    for (tavrin_agent::AgentUpdate& u : shell_->take_outbox()) {
        // Read before the next line moves the update away. Only state 1 counts as ready, and the
        // last connection update in the batch decides: 1 followed by 0 leaves the arm not ready.
        if (const auto* c = std::get_if<tavrin_agent::agent_update::Connection>(&u)) ready_ = c->state == 1;
        // A dropped update leaves no gap or placeholder, and the others keep the machine's order.
        if (std::optional<agent::AgentUpdate> mine = update_of(std::move(u))) out.push_back(std::move(*mine));
    }
    return out;
}

}  // namespace agent_slot

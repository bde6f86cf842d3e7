/*
 * Turns agent records into sorted table rows, keeps a bounded event list per agent, searches such
 * a list, and reads node paths into child indices. The event log's map is the only state that
 * outlives a call. `filter_events` answers with positions, so they are valid only for the very
 * vector it was given, not for a later copy from the log. Names and node paths are both cut by the
 * same `split`.
 */
#include "agent/rows.hpp"

#include <algorithm>
#include <charconv>

#include "agentdata/unicode.hpp"
#include "base/white_space.hpp"

namespace agent {

namespace {

// Keeps empty pieces and returns at least one: "a//b" gives "a", "", "b", and empty text gives one
// empty piece. Callers rely on that when they take the first or last piece unchecked.
std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool is_type_name(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Also true for an agent really named "Others/x", which then shares the group of the agents
// without a folder. The match is exact, so "others/x" is an ordinary folder.
bool is_others(const std::vector<std::string>& path) { return path.size() == 1 && path[0] == "Others"; }

}  // namespace

std::vector<AgentRow> agent_rows(const std::vector<AgentRecord>& records) {
    // Holds the lower-cased keys beside the row, so they are computed once per record and not in
    // every comparison.
    struct Keyed {
        AgentRow row;
        bool others = false;
        std::vector<std::string> path_key;
        std::string label_key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(records.size());
    for (const AgentRecord& record : records) {
        std::vector<std::string> segments = split(record.name, '/');
        AgentRow row;
        row.id = record.id;
        // The last segment is the label and the rest are folders: "ops/mail/bot" gives label "bot"
        // under "ops", "mail".
        row.label = segments.back();
        segments.pop_back();
        row.path = segments.empty() ? std::vector<std::string>{"Others"} : std::move(segments);
        row.paused = record.paused;
        row.state = static_cast<std::uint8_t>(2 * (record.paused ? 1 : 0) + 1);
        Keyed k;
        k.others = is_others(row.path);
        for (const std::string& s : row.path) k.path_key.push_back(agentdata::lower_unicode(s));
        k.label_key = agentdata::lower_unicode(row.label);
        // The row is moved only now, because the keys above are read from it.
        k.row = std::move(row);
        keyed.push_back(std::move(k));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.others != b.others) return !a.others;
        // Segments are compared one by one, and a path that is a prefix of another comes first, so
        // "ops" sorts before "ops", "mail".
        if (a.path_key != b.path_key) return a.path_key < b.path_key;  // lexicographic, bytes
        if (a.label_key != b.label_key) return a.label_key < b.label_key;
        return a.row.id < b.row.id;
    });
    std::vector<AgentRow> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.push_back(std::move(k.row));
    return out;
}

bool EventLog::push(const std::string& agent_id, AgentEvent event) {
    std::vector<AgentEvent>& list = by_agent_[agent_id];
    for (AgentEvent& known : list) {
        if (known.event_id == event.event_id) {
            // The new version takes the old one's place, so an updated event does not move to the
            // end or count as newer.
            known = std::move(event);
            return false;
        }
    }
    list.push_back(std::move(event));
    // Runs after the append, so at 201 events exactly the first one goes.
    if (list.size() > kEventsPerAgent) list.erase(list.begin(), list.end() - kEventsPerAgent);
    return true;
}

bool EventLog::has(const std::string& agent_id, const AgentEvent& event) const {
    // Looks up with `find`, since indexing would need a non-const map and add an empty list for an
    // unknown agent.
    const auto it = by_agent_.find(agent_id);
    if (it == by_agent_.end()) return false;
    // `push` keeps ids unique within a list, so the first match on the id settles the answer.
    for (const AgentEvent& known : it->second)
        if (known.event_id == event.event_id) return known == event;
    return false;
}

std::vector<AgentEvent> EventLog::events(const std::string& agent_id) const {
    const auto it = by_agent_.find(agent_id);
    return it == by_agent_.end() ? std::vector<AgentEvent>{} : it->second;
}

std::vector<std::size_t> filter_events(const std::vector<AgentEvent>& events, std::string_view query,
                                       bool include_flagged) {
    const std::string needle = agentdata::lower_unicode(base::trim_white_space(query));
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const AgentEvent& e = events[i];
        if (e.flag && !include_flagged) continue;
        // An empty or all-blank query matches every event that passed the flag check.
        if (needle.empty() || agentdata::lower_unicode(e.kind).find(needle) != std::string::npos ||
            agentdata::lower_unicode(e.text).find(needle) != std::string::npos) {
            out.push_back(i);
        }
    }
    return out;
}

std::optional<std::vector<std::uint64_t>> parse_node_path(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const std::vector<std::string> pieces = split(text, '/');
    if (!is_type_name(pieces[0])) return std::nullopt;
    // The root carries no index in the text, so a 0 stands for it and the result has one number
    // per piece.
    std::vector<std::uint64_t> out{0};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::string_view piece = pieces[i];
        const std::size_t colon = piece.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        std::string_view number = piece.substr(0, colon);
        // One leading plus is accepted, so "+2:LLM" gives 2, while "++2:LLM" fails the digit check
        // below.
        if (!number.empty() && number.front() == '+') number.remove_prefix(1);
        if (number.empty()) return std::nullopt;
        for (char c : number)
            if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The characters are already known to be digits, so this catches a number too large for 64
        // bits.
        if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
        // Everything after the first colon must be a type name, so a second colon is refused as
        // well.
        if (!is_type_name(piece.substr(colon + 1))) return std::nullopt;
        out.push_back(value);
    }
    return out;
}

}  // namespace agent

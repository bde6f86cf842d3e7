/*
 * Builds the titled text sections that describe one agent record, and writes JSON values as
 * indented plain text for them. `agent_sections` goes through the record in a fixed order.
 * Sections added through `push` vanish when their text is blank, while those appended directly are
 * present for every record or subscription. Filters and flow control pass through `value_text`,
 * which starts the recursive `write_value`. Nothing is kept between calls.
 */
#include "agent/sections.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/white_space.hpp"

namespace agent {

namespace {

bool blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// Lets callers pass a joined list without checking it first: an empty list joins to blank text and
// adds no section.
void push(std::vector<OverviewSection>& out, std::string title, const std::optional<std::string>& text, bool wrap) {
    if (!text || blank(*text)) return;
    out.push_back(OverviewSection{std::move(title), *text, wrap});
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

void indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

bool has_non_null_member(const json::Object& o) {
    return std::any_of(o.begin(), o.end(), [](const json::Member& m) { return !m.value.is_null(); });
}

void channel_sections(std::vector<OverviewSection>& out, const char* side, const AgentSubscription& s) {
    out.push_back(OverviewSection{fmt::format("{} events \u00b7 {}", side, s.name), event_types_text(s.event_types),
                                  false});
    // `value_text` ends in a newline, so the test below must look for blank text and not for an
    // empty string. A filter holding an empty string shows as "none", while a JSON null is written
    // as "null" and counts as a filter.
    std::string filter = s.filter ? value_text(*s.filter) : std::string();
    const bool used = s.filter && !blank(filter);
    out.push_back(OverviewSection{fmt::format("{} filter \u00b7 {}", side, s.name), used ? filter : "none", used});
}

}  // namespace

// A type without a label here is returned as it came, so new event types still show up.
std::string event_type_label(const std::string& t) {
    if (t == "Input") return "Std Input (Input)";
    if (t == "EmailReceived") return "Email (EmailReceived)";
    if (t == "ScheduledMcpComplete") return "API (ScheduledMcpComplete)";
    return t;
}

// No listed types means no restriction. "Input" and "Foo" together give "Std Input (Input), Foo".
std::string event_types_text(const std::vector<std::string>& event_types) {
    if (event_types.empty()) return "all events";
    std::vector<std::string> labels;
    labels.reserve(event_types.size());
    for (const std::string& t : event_types) labels.push_back(event_type_label(t));
    return join(labels, ", ");
}

// Every branch ends with a newline, so the caller can go straight on with the next item. `depth`
// is the level of this value's own lines; `first_inline` says the cursor already stands after "-
// ", so the first key gets no indent. A list holding an object with b = 1 and a = 2 gives "- a:
// 2", then "b: 1" indented by two spaces.
void write_value(const json::Value& value, std::size_t depth, bool first_inline, std::string& out) {
    switch (value.kind()) {
        case json::Kind::Null: out += "null\n"; return;
        case json::Kind::String: out += value.as_string(); out += '\n'; return;
        case json::Kind::Bool: out += value.as_bool() ? "true\n" : "false\n"; return;
        case json::Kind::Number: out += value.number_text(); out += '\n'; return;
        case json::Kind::Array: {
            const json::Array& items = value.as_array();
            if (items.empty()) {
                out += "[]\n";
                return;
            }
            for (const json::Value& item : items) {
                indent(out, depth);
                out += "- ";
                // A non-empty nested list starts on the next line, one level deeper; an object's
                // first key stays beside the dash.
                if (item.is_array()) {
                    out += '\n';
                    write_value(item, depth + 1, false, out);
                } else {
                    write_value(item, depth + 1, item.is_object(), out);
                }
            }
            return;
        }
        case json::Kind::Object: {
            // Pointers are sorted so that no member is copied; they are valid because `value`
            // outlives this block. Null members are dropped here, so an object with nothing but
            // nulls prints as `{}`.
            std::vector<const json::Member*> members;
            for (const json::Member& m : value.as_object())
                if (!m.value.is_null()) members.push_back(&m);
            std::stable_sort(members.begin(), members.end(),
                             [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
            if (members.empty()) {
                out += "{}\n";
                return;
            }
            for (std::size_t i = 0; i < members.size(); ++i) {
                const json::Member& m = *members[i];
                if (!(i == 0 && first_inline)) indent(out, depth);
                out += m.key;
                const json::Array* arr = m.value.if_array();
                const json::Object* obj = m.value.if_object();
                // List items stay at the level of their key, because the dash already sets them
                // apart, while an object's members go one level deeper.
                if (arr != nullptr && !arr->empty()) {
                    out += ":\n";
                    write_value(m.value, depth, false, out);
                } else if (obj != nullptr && has_non_null_member(*obj)) {
                    out += ":\n";
                    write_value(m.value, depth + 1, false, out);
                } else {
                    // Scalars, empty lists and objects without a non-null member fit on the key's
                    // line. The object check must agree with the null filter above, or `{}` would
                    // land on a line of its own.
                    out += ": ";
                    write_value(m.value, depth + 1, false, out);
                }
            }
            return;
        }
    }
}

std::string value_text(const json::Value& value) {
    std::string out;
    write_value(value, 0, false, out);
    return out;
}

std::vector<OverviewSection> agent_sections(const AgentRecord& r) {
    std::vector<OverviewSection> out;
    out.push_back(OverviewSection{"Delivery", "worker", false});
    push(out, "Inline prompt", r.inline_prompt, true);
    // A missing list and an empty one mean opposite things: no list gives "All tools", an empty
    // list "No tools".
    push(out, "Tools", !r.tools ? "All tools" : r.tools->empty() ? "No tools" : join(*r.tools, ", "), false);
    // Only a missing configuration reads "(default)"; one that is present but blank adds no
    // section.
    push(out, "Configuration", r.configuration.value_or("(default)"), false);
    std::vector<std::string> lines;
    for (const auto& [k, v] : r.parameters) lines.push_back(fmt::format("{}={}", k, v));
    push(out, "Parameters", join(lines, "\n"), true);
    lines.clear();
    // Shows the raw type names, for example "mail [Input, EmailReceived]", and the bare channel
    // name when no types are listed.
    for (const AgentSubscription& s : r.input_subscriptions)
        lines.push_back(s.event_types.empty() ? s.name : fmt::format("{} [{}]", s.name, join(s.event_types, ", ")));
    push(out, "Input channels", join(lines, "\n"), true);
    lines.clear();
    for (const AgentSubscription& s : r.output_subscriptions) lines.push_back(s.name);
    push(out, "Output channels", join(lines, ", "), false);
    // Converted once, as the text serves both the optional section below and the closing one,
    // which says "none" when there is nothing to show.
    const std::optional<std::string> flow = r.flow_control ? std::optional(value_text(*r.flow_control)) : std::nullopt;
    push(out, "Flow control", flow, false);
    // Each subscription adds two sections, so two inputs and one output give six, inputs first.
    for (const AgentSubscription& s : r.input_subscriptions) channel_sections(out, "Input", s);
    for (const AgentSubscription& s : r.output_subscriptions) channel_sections(out, "Output", s);
    const bool flow_shown = flow && !blank(*flow);
    out.push_back(OverviewSection{"Flow control", flow_shown ? *flow : "none", r.flow_control.has_value()});
    return out;
}

}  // namespace agent

#pragma once
// The overview column's sections of one agent: how it is delivered, its
// prompt, tools, configuration, parameters, channels, filters and flow
// control, with structured values written as indented block text. Pure.
#include <cstddef>
#include <string>
#include <vector>

#include "agent/records.hpp"

namespace agent {

struct OverviewSection {
    std::string title;
    std::string text;
    bool wrap = false;
    friend bool operator==(const OverviewSection&, const OverviewSection&) = default;
};

std::vector<OverviewSection> agent_sections(const AgentRecord& record);
// Block text in the style of YAML, ending in a line break. Null members are
// left out, keys in byte order; strings unquoted; numbers keep their text.
std::string value_text(const json::Value& value);
void write_value(const json::Value& value, std::size_t depth, bool first_inline, std::string& out);
std::string event_types_text(const std::vector<std::string>& event_types);
std::string event_type_label(const std::string& event_type);

}  // namespace agent

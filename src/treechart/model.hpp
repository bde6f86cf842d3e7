#pragma once
// Tree chart documents: a YAML template describing one tree of typed nodes.
//
// `TreeDoc::parse_yaml` reads a source through the YAML subset reader,
// collects the template parameters and builds the node tree, replacing
// "{{ name }}" placeholders in types, names, property values and the
// descriptive texts by the parameters' defaults. Pure functions: any thread
// may call them (the editor's preview on the frame thread, the agent
// monitor on a worker); nothing is cached. A crafted document gives an
// error, never a crash: trees are bounded in depth (kMaxTreeDepth) and
// expansion in the text it may add (kMaxTemplateGrowth).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "treechart/yaml.hpp"

namespace treechart {

// Deepest node nesting that is read.
inline constexpr std::size_t kMaxTreeDepth = 128;
// Most text that inserted defaults may add to one document (and the largest
// output of one `expand_template` call beyond its input), so a large default
// used many times cannot exhaust memory.
inline constexpr std::size_t kMaxTemplateGrowth = std::size_t{16} << 20;

struct TreeParam {
    std::string name;                          // as written, not expanded
    std::optional<std::string> default_value;  // absent when missing, not a scalar, or empty
    std::uint32_t line = 1;

    // The parameters of the mapping form: one per entry, named by its key.
    static std::vector<TreeParam> from_mapping(const std::vector<YamlEntry>& entries);
};

struct TreeNode {
    std::string node_type;                                        // expanded "type"
    std::optional<std::string> name;                              // expanded, non-empty
    std::vector<std::pair<std::string, std::string>> properties;  // other keys, document order
    std::vector<TreeNode> children;                               // document order
    // Path key: "{label}:{index}" for the root, "{parent}/{label}:{index}"
    // below, the label being the name or else the type. Keys identify cards
    // across layouts for animation only; they can collide.
    std::string key;
    std::uint32_t line = 1;  // the node mapping's first line

    static std::expected<TreeNode, YamlError> from_yaml(const YamlValue& value, std::string_view parent_key,
                                                        std::size_t index, std::span<const TreeParam> params);
};

struct TreeDoc {
    std::vector<TreeParam> params;
    TreeNode root;
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> version;

    static std::expected<TreeDoc, YamlError> parse_yaml(std::string_view source);
};

// Replaces each placeholder (the last "{{" before the first "}}" after it,
// its name trimmed) whose first parameter of that name has a default;
// anything else stays as written. Inserted defaults are not rescanned.
// Returns nothing when the output would pass `max_output` bytes.
std::optional<std::string> expand_template(std::string_view text, std::span<const TreeParam> params,
                                           std::size_t max_output);

}  // namespace treechart

/*
 * Turns a parsed YAML value into a chart document, expanding default values into its texts along
 * the way. Parameters are read first, because the node builder and the descriptive fields both
 * look names up in them. The builder walks the tree recursively, handing one expander down by
 * reference so that the nodes draw on a single growth allowance. The first failure ends the parse:
 * it travels up as a YamlError with a line, and no partial document is returned.
 */
#include "treechart/model.hpp"

#include <fmt/format.h>

#include <unordered_map>

#include "base/white_space.hpp"

namespace treechart {
namespace {

// Parameter name -> the default of the first parameter of that name (null
// when that one has none).
using Defaults = std::unordered_map<std::string_view, const std::string*>;

// The map holds views of the names and pointers to the defaults, so the parameters must outlive it
// and stay unchanged. try_emplace ignores a repeated name: for x without a default followed by x =
// "5", x maps to null and its placeholder stays as written.
Defaults defaults_of(std::span<const TreeParam> params) {
    Defaults map;
    for (const TreeParam& p : params)
        map.try_emplace(p.name, p.default_value ? &*p.default_value : nullptr);
    return map;
}

// Copies text piece by piece, and each piece is checked against max_output before it is appended,
// so out never grows past the limit. On false, out holds only the part built so far and the caller
// drops it.
bool expand_into(std::string& out, std::string_view text, const Defaults& defaults, std::size_t max_output) {
    out.clear();
    out.reserve(text.size());
    std::string_view rest = text;
    for (;;) {
        std::size_t open = rest.find("{{");
        if (open == std::string_view::npos) break;
        // Searching from open + 2 keeps the opening braces out of the match. Without a closing
        // pair nothing further can be a placeholder, and the remainder is copied as it is.
        const std::size_t close = rest.find("}}", open + 2);
        if (close == std::string_view::npos) break;
        // Moves open to the last "{{" that ends at or before close. In "a {{ x {{ y }}" open goes
        // from 2 to 7, so the name is "y" and "a {{ x " is copied as plain text.
        for (std::size_t later; (later = rest.find("{{", open + 2)) != std::string_view::npos && later + 2 <= close;)
            open = later;
        const std::string_view name = base::trim_white_space(rest.substr(open + 2, close - open - 2));
        const auto found = defaults.find(name);
        if (found != defaults.end() && found->second) {
            const std::string& value = *found->second;
            if (out.size() + open + value.size() > max_output) return false;
            out.append(rest.substr(0, open));
            out.append(value);
        } else {
            // An unknown name, or one without a default, is copied together with its braces.
            // Scanning then resumes behind the "}}", so the loop moves on with every placeholder.
            if (out.size() + close + 2 > max_output) return false;
            out.append(rest.substr(0, close + 2));
        }
        rest.remove_prefix(close + 2);
    }
    if (out.size() + rest.size() > max_output) return false;
    out.append(rest);
    return true;
}

// Expands every text of one document against a shared allowance for the
// text that defaults add.
class Expander {
public:
    explicit Expander(std::span<const TreeParam> params) : params_(params) {}

    std::expected<std::string, YamlError> operator()(std::string_view text, std::uint32_t line) {
        // The limit is the text's own size plus what is left of the allowance. With 100 bytes
        // left, a 10 byte text may reach 110; if it expands to 30, 80 bytes remain for the texts
        // after it.
        std::optional<std::string> out = expand_template(text, params_, text.size() + growth_left_);
        if (!out)
            return yaml_fail(fmt::format("templates expand past {} added bytes — outside what a chart can show",
                                    kMaxTemplateGrowth),
                        line);
        // The limit above keeps this subtraction from wrapping below zero. A text that shrinks
        // gives nothing back.
        if (out->size() > text.size()) growth_left_ -= out->size() - text.size();
        return std::move(*out);
    }

private:
    std::span<const TreeParam> params_;
    std::size_t growth_left_ = kMaxTemplateGrowth;
};

// Builds one node and, by recursion, everything below it. The index becomes part of the key, and
// depth counts from 1 at the root, so level 128 is still read and level 129 is an error. That
// bound also limits the recursion of this function.
std::expected<TreeNode, YamlError> build_node(const YamlValue& value, std::string_view parent_key, std::size_t index,
                                              Expander& expand, std::size_t depth) {
    if (!value.is_mapping()) return yaml_fail("a tree node must be a mapping (with a 'type:')", value.line);
    if (depth > kMaxTreeDepth)
        return yaml_fail(fmt::format("a tree deeper than {} levels is outside what a chart can show", kMaxTreeDepth),
                    value.line);
    const YamlValue* type = value.find("type");
    if (!type || !type->is_scalar()) return yaml_fail("a tree node without a 'type:' discriminator", value.line);

    TreeNode node;
    node.line = value.line;
    auto node_type = expand(type->text, type->line);
    if (!node_type) return std::unexpected(node_type.error());
    node.node_type = std::move(*node_type);
    if (const YamlValue* name = value.find("name"); name && name->is_scalar()) {
        auto text = expand(name->text, name->line);
        if (!text) return std::unexpected(text.error());
        // A name that expands to nothing counts as absent, so the key below falls back to the
        // type.
        if (!text->empty()) node.name = std::move(*text);
    }
    const std::string& label = node.name ? *node.name : node.node_type;
    // The key must be complete before the loop below, since the children build theirs from it. A
    // "Load" at index 1 under "Seq:0" gets "Seq:0/Load:1".
    node.key = parent_key.empty() ? fmt::format("{}:{}", label, index)
                                  : fmt::format("{}/{}:{}", parent_key, label, index);

    for (const YamlEntry& entry : value.entries) {
        // Both were handled above. A name that is not a scalar is dropped here without an error
        // and does not turn up among the properties.
        if (entry.key == "type" || entry.key == "name") continue;
        if (entry.key == "child") {
            // A single child is numbered by the children collected so far, while a "children:"
            // list numbers its items from 0. A node with "child:" followed by "children:"
            // therefore has two children with index 0, whose keys are equal when their labels are.
            auto child = build_node(entry.value, node.key, node.children.size(), expand, depth + 1);
            if (!child) return child;
            node.children.push_back(std::move(*child));
        } else if (entry.key == "children") {
            if (!entry.value.is_sequence()) return yaml_fail("'children:' must be a sequence of nodes", entry.value.line);
            for (std::size_t i = 0; i < entry.value.items.size(); ++i) {
                auto child = build_node(entry.value.items[i], node.key, i, expand, depth + 1);
                if (!child) return child;
                node.children.push_back(std::move(*child));
            }
        } else if (entry.value.is_scalar()) {
            auto text = expand(entry.value.text, entry.value.line);
            if (!text) return std::unexpected(text.error());
            node.properties.emplace_back(entry.key, std::move(*text));
        } else {
            // A nested mapping or sequence is not expanded or shown; the ellipsis only marks that
            // the key had a value.
            node.properties.emplace_back(entry.key, "…");
        }
    }
    return node;
}

// Accepts a mapping of name to default, or a sequence of items with "name" and an optional
// "default". Repeated names stay in the list in document order; which one counts is settled when
// the defaults are looked up.
std::expected<std::vector<TreeParam>, YamlError> read_params(const YamlValue& value) {
    switch (value.kind) {
        case YamlValue::Kind::Mapping: return TreeParam::from_mapping(value.entries);
        case YamlValue::Kind::Scalar: return yaml_fail("'parameters:' must be a mapping or a sequence", value.line);
        case YamlValue::Kind::Sequence: break;
    }
    std::vector<TreeParam> params;
    for (const YamlValue& item : value.items) {
        const YamlValue* name = item.find("name");
        if (!name || !name->is_scalar()) return yaml_fail("a parameters item without a 'name:'", item.line);
        TreeParam p;
        p.name = name->text;
        if (const YamlValue* def = item.find("default"); def && def->is_scalar() && !def->text.empty())
            p.default_value = def->text;
        p.line = item.line;
        params.push_back(std::move(p));
    }
    return params;
}

}  // namespace

std::vector<TreeParam> TreeParam::from_mapping(const std::vector<YamlEntry>& entries) {
    std::vector<TreeParam> params;
    params.reserve(entries.size());
    for (const YamlEntry& e : entries) {
        TreeParam p;
        p.name = e.key;
        if (e.value.is_scalar() && !e.value.text.empty()) p.default_value = e.value.text;
        p.line = e.value.line;
        params.push_back(std::move(p));
    }
    return params;
}

std::expected<TreeNode, YamlError> TreeNode::from_yaml(const YamlValue& value, std::string_view parent_key,
                                                       std::size_t index, std::span<const TreeParam> params) {
    // One expander serves the whole tree, so the allowance covers all nodes together and not each
    // text by itself.
    Expander expand(params);
    return build_node(value, parent_key, index, expand, 1);
}

std::optional<std::string> expand_template(std::string_view text, std::span<const TreeParam> params,
                                           std::size_t max_output) {
    std::string out;
    if (!expand_into(out, text, defaults_of(params), max_output)) return std::nullopt;
    return out;
}

std::expected<TreeDoc, YamlError> TreeDoc::parse_yaml(std::string_view source) {
    auto root = yaml::parse(source);
    if (!root) return std::unexpected(root.error());

    TreeDoc doc;
    // Stays null when the root is not a mapping or has no "tree" key, and both cases end in the
    // same error below. Past that check the root is known to be a mapping. The pointer refers into
    // root, which must stay alive while the nodes are built.
    const YamlValue* tree = nullptr;
    if (root->is_mapping()) {
        if (const YamlValue* params = root->find("parameters")) {
            auto read = read_params(*params);
            if (!read) return std::unexpected(read.error());
            doc.params = std::move(*read);
        }
        tree = root->find("tree");
    }
    if (!tree) return yaml_fail("the document has no 'tree:' — a template's root node is required", root->line);

    auto node = TreeNode::from_yaml(*tree, "", 0, doc.params);
    if (!node) return std::unexpected(node.error());
    doc.root = std::move(*node);

    // The document's own texts, with an allowance of their own.
    Expander expand(doc.params);

    for (auto [key, field] : {std::pair{"name", &doc.name}, std::pair{"description", &doc.description},
                              std::pair{"version", &doc.version}}) {
        const YamlValue* v = root->find(key);
        // A missing or non-scalar field is skipped and stays unset. Unlike a node's name, a text
        // that expands to nothing is still stored, as an empty string.
        if (!v || !v->is_scalar()) continue;
        auto text = expand(v->text, v->line);
        if (!text) return std::unexpected(text.error());
        *field = std::move(*text);
    }
    return doc;
}

}  // namespace treechart

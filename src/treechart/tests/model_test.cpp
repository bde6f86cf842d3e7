/*
 * Checks how a YAML text becomes a tree document: parameters are read, their defaults replace
 * {{name}} placeholders, and nodes get keys built from their parent's key, a label and an index.
 * Whole trees are flattened to text by dump, so one comparison covers keys, types, names, lines
 * and properties. Refused input is compared by message and line. The later tests cover the limits
 * on tree depth and expansion size, and call the placeholder function directly.
 */
#include <gtest/gtest.h>

#include "treechart/model.hpp"

namespace treechart {
namespace {

// One line per node in pre-order: indent, key, type, name, line, properties.
void dump(std::string& out, const TreeNode& n, int depth) {
    out += std::string(depth * 2, ' ') + n.key + " type=" + n.node_type;
    // The name is printed just when the node has one, so an absent name shows up as a missing
    // field and not as an empty one.
    if (n.name) out += " name=" + *n.name;
    out += " @" + std::to_string(n.line);
    for (const auto& [k, v] : n.properties) out += " " + k + "=" + v;
    out += "\n";
    for (const auto& c : n.children) dump(out, c, depth + 1);
}

// Starts the recursion at depth 0, so the root line has no indent and each level below adds two
// spaces.
std::string dump(const TreeNode& n) {
    std::string out;
    dump(out, n, 0);
    return out;
}

// A key is the parent's key, a slash, then label:index, where the label is the name if there is
// one and the type otherwise. The second Fetch becomes Scout:0/Fetch:1, and the single child after
// the two list items continues with index 2. An empty name counts as none. Nested values are not
// descended into as properties but shown as an ellipsis.
TEST(TreeDoc, ReadsParametersPlaceholdersAndTheTree) {
    const auto doc = TreeDoc::parse_yaml(R"(name: "{{ agent }} tree"
description: plain
version: 2
parameters:
  - name: agent
    default: Scout
  - name: limit
    default: "10"
  - name: empty
    default: ''
  - name: agent
    default: ignored
tree:
  type: Sequence
  name: "{{agent}}"
  retries: "{{ limit }}"
  children:
    - type: Fetch
      url: http://x/{{agent}}
    - type: Fetch
      config:
        a: b
  child:
    type: "{{empty}}"
    name: ''
    list:
      - x
)");
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    EXPECT_EQ(doc->name, "Scout tree");
    EXPECT_EQ(doc->description, "plain");
    EXPECT_EQ(doc->version, "2");
    // The repeated agent entry stays in the list, yet lookups take the first one, which is why the
    // text reads Scout and not ignored.
    ASSERT_EQ(doc->params.size(), 4u);
    EXPECT_EQ(doc->params[0].default_value, "Scout");
    EXPECT_EQ(doc->params[0].line, 5u);
    EXPECT_EQ(doc->params[2].default_value, std::nullopt);  // the empty text is no default
    EXPECT_EQ(dump(doc->root),
              "Scout:0 type=Sequence name=Scout @14 retries=10\n"
              "  Scout:0/Fetch:0 type=Fetch @18 url=http://x/Scout\n"
              "  Scout:0/Fetch:1 type=Fetch @20 config=…\n"
              "  Scout:0/{{empty}}:2 type={{empty}} @24 list=…\n");
}

// Parameters may also be a plain mapping from name to default. An entry whose value is empty or
// nested has no default, so its placeholder stays in the text as written.
TEST(TreeDoc, MappingParametersAndMissingTexts) {
    const auto doc = TreeDoc::parse_yaml("parameters:\n  who: Ada\n  none:\n  nested:\n    a: b\n"
                                         "name:\n  x: y\ntree:\n  type: T\n  name: '{{who}} {{none}} {{nested}}'\n");
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    ASSERT_EQ(doc->params.size(), 3u);
    EXPECT_EQ(doc->params[0].name, "who");
    EXPECT_EQ(doc->params[0].line, 2u);
    EXPECT_EQ(doc->params[1].default_value, std::nullopt);
    EXPECT_EQ(doc->params[2].default_value, std::nullopt);
    EXPECT_EQ(doc->params[2].line, 5u);
    EXPECT_EQ(doc->name, std::nullopt);  // a mapping value gives no text
    EXPECT_EQ(doc->description, std::nullopt);
    EXPECT_EQ(doc->root.name, "Ada {{none}} {{nested}}");
}

// An empty type still counts as a type and gives the empty label in ":0". The word properties has
// no special meaning here: it is an ordinary key whose mapping is shown as an ellipsis.
TEST(TreeNode, KeysFromLabelsAndIndices) {
    const auto doc = TreeDoc::parse_yaml(R"(tree:
  type:
  children:
    - type: B
    - type: B
      name: n
  child:
    type: C
  properties:
    '{{x}}': v
)");
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    EXPECT_EQ(dump(doc->root),
              ":0 type= @2 properties=…\n"
              "  :0/B:0 type=B @4\n"
              "  :0/n:1 type=B name=n @5\n"
              "  :0/C:2 type=C @8\n");
}

// Items of the children list are numbered from 0 even when a child came first, so both nodes get
// A:0/B:0. Keys can therefore not be taken as unique within a tree.
TEST(TreeNode, ChildBeforeChildrenCanRepeatAKey) {
    const auto doc = TreeDoc::parse_yaml("tree:\n  type: A\n  child:\n    type: B\n  children:\n    - type: B\n");
    ASSERT_TRUE(doc.has_value());
    ASSERT_EQ(doc->root.children.size(), 2u);
    EXPECT_EQ(doc->root.children[0].key, "A:0/B:0");
    EXPECT_EQ(doc->root.children[1].key, "A:0/B:0");
}

// Expansion applies to the value alone: v{{x}} becomes v1 while the key keeps its braces.
TEST(TreeNode, PropertyKeysAreNotExpanded) {
    const auto doc = TreeDoc::parse_yaml("parameters:\n  x: 1\ntree:\n  type: T\n  '{{x}}': v{{x}}\n");
    ASSERT_TRUE(doc.has_value()) << doc.error().display();
    ASSERT_EQ(doc->root.properties.size(), 1u);
    EXPECT_EQ(doc->root.properties[0], (std::pair<std::string, std::string>{"{{x}}", "v1"}));
}

struct DocError {
    const char* name;
    std::string source;
    std::string message;
    std::uint32_t line;
};

class TreeDocRefuses : public testing::TestWithParam<DocError> {};

TEST_P(TreeDocRefuses, WithMessageAndLine) {
    const auto& c = GetParam();
    const auto doc = TreeDoc::parse_yaml(c.source);
    ASSERT_FALSE(doc.has_value());
    // Compares message and line together, so rewording an error or moving its reported line both
    // fail here.
    EXPECT_EQ(doc.error(), (YamlError{c.message, c.line}));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, TreeDocRefuses,
    testing::Values(
        DocError{"reader_error_unchanged", "a: [x]", "flow collections ('{…}' / '[…]') are outside the subset — use block form", 1},
        DocError{"root_sequence", "\n- a\n- b", "the document has no 'tree:' — a template's root node is required", 2},
        DocError{"no_tree", "name: x\nversion: 1", "the document has no 'tree:' — a template's root node is required", 1},
        DocError{"empty_tree", "name: x\ntree:", "a tree node must be a mapping (with a 'type:')", 2},
        DocError{"node_without_type", "tree:\n  name: x", "a tree node without a 'type:' discriminator", 2},
        DocError{"type_not_scalar", "tree:\n  name: x\n  type:\n    a: b", "a tree node without a 'type:' discriminator", 2},
        DocError{"children_scalar", "tree:\n  type: A\n  children: x", "'children:' must be a sequence of nodes", 3},
        DocError{"children_mapping", "tree:\n  type: A\n  children:\n    a: b", "'children:' must be a sequence of nodes", 4},
        DocError{"child_scalar", "tree:\n  type: A\n  child: x", "a tree node must be a mapping (with a 'type:')", 3},
        DocError{"child_in_list_is_sequence", "tree:\n  type: A\n  children:\n    -\n      - x",
                 "a tree node must be a mapping (with a 'type:')", 5},
        DocError{"parameters_scalar", "parameters: x\ntree:\n  type: A", "'parameters:' must be a mapping or a sequence", 1},
        DocError{"parameters_empty", "parameters:\ntree:\n  type: A", "'parameters:' must be a mapping or a sequence", 1},
        DocError{"parameters_item_plain", "parameters:\n  - foo\ntree:\n  type: A", "a parameters item without a 'name:'", 2},
        DocError{"parameters_item_no_name", "parameters:\n  - default: x\ntree:\n  type: A",
                 "a parameters item without a 'name:'", 2},
        DocError{"parameters_before_tree", "parameters: x", "'parameters:' must be a mapping or a sequence", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TreeNode, DepthIsBoundedForBuiltValues) {
    // The reader's own cap keeps parsed documents shallow; values built in
    // code are checked by the node reader itself.
    YamlValue leaf;
    leaf.kind = YamlValue::Kind::Mapping;
    leaf.entries.push_back({"type", YamlValue{}});
    YamlValue v = leaf;
    // Wraps from the inside out, each round making the previous value the child of a new node, so
    // the chain ends up more than five levels past the cap.
    for (std::size_t i = 0; i < kMaxTreeDepth + 5; ++i) {
        YamlValue parent = leaf;
        parent.entries.push_back({"child", std::move(v)});
        // The old value was moved into the parent on the line before; assigning the parent makes v
        // valid again for the next round.
        v = std::move(parent);
    }
    const auto node = TreeNode::from_yaml(v, "", 0, {});
    ASSERT_FALSE(node.has_value());
    EXPECT_EQ(node.error().message, "a tree deeper than 128 levels is outside what a chart can show");
}

TEST(TreeDoc, LargeDefaultUsedManyTimesIsRefused) {
    std::string source = "parameters:\n  big: " + std::string(1 << 20, 'x') + "\ntree:\n  type: T\n";
    for (int i = 0; i < 20; ++i) source += "  p" + std::to_string(i) + ": '{{big}}'\n";
    const auto doc = TreeDoc::parse_yaml(source);
    ASSERT_FALSE(doc.has_value());
    EXPECT_EQ(doc.error().message, "templates expand past 16777216 added bytes — outside what a chart can show");
    EXPECT_EQ(doc.error().line, 5u + 16u);  // the 17th use of the default
}

struct ExpandCase {
    const char* name;
    std::string text;
    std::string expected;
};

class ExpandTemplate : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTemplate, ReplacesOnlyKnownDefaults) {
    // Names repeat on purpose. The first x wins, giving 1 and not 2, and the first nodef has no
    // default, which hides the later 3. The default of self looks like a placeholder, to show that
    // inserted text is not expanded again.
    const std::vector<TreeParam> params{
        {"x", "1", 1}, {"nodef", std::nullopt, 2}, {"x", "2", 3}, {"self", "{{x}}", 4}, {"nodef", "3", 5}};
    EXPECT_EQ(expand_template(GetParam().text, params, 1 << 20), GetParam().expected);
}

// With two openings before one closing, the inner pair is the placeholder: "{{a {{x}} b" keeps its
// first braces and gives "{{a 1 b". Anything that finds no default, including an empty name, is
// copied through unchanged, braces and inner spaces included.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExpandTemplate,
    testing::Values(ExpandCase{"plain", "no braces", "no braces"},
                    ExpandCase{"spaces_inside", "a {{ x }} b", "a 1 b"},
                    ExpandCase{"twice", "{{x}}{{x}}", "11"},
                    ExpandCase{"unknown_kept", "a {{ y }} b", "a {{ y }} b"},
                    ExpandCase{"first_has_no_default", "{{nodef}}", "{{nodef}}"},
                    ExpandCase{"second_opening_wins", "{{a {{x}} b", "{{a 1 b"},
                    ExpandCase{"unclosed", "{{x", "{{x"},
                    ExpandCase{"closing_only", "x}}", "x}}"},
                    ExpandCase{"default_not_rescanned", "{{self}}", "{{x}}"},
                    ExpandCase{"empty_name", "{{}}", "{{}}"},
                    ExpandCase{"unicode_space_trimmed", "{{\xC2\xA0x\xE3\x80\x80}}", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandTemplate, StopsAtTheOutputLimit) {
    const std::vector<TreeParam> params{{"x", std::string(100, 'y'), 1}};
    // The limit is inclusive: two defaults of 100 bytes fill 200 exactly.
    EXPECT_EQ(expand_template("{{x}}{{x}}", params, 200), std::string(200, 'y'));
    // Plain text counts as well, so the one extra character makes 201 and the result is empty.
    EXPECT_EQ(expand_template("{{x}}{{x}}!", params, 200), std::nullopt);
    EXPECT_EQ(expand_template("{{x}}", params, 99), std::nullopt);
}

}  // namespace
}  // namespace treechart

/*
 * Pins down the YAML subset reader from three sides. Accepted documents are parsed and written
 * back in canonical form, so one string comparison covers structure, text and line numbers.
 * Refused documents must give an exact message and line. Generated documents are compared with
 * what PyYAML reads, through a Python script that writes its cases to a temporary file. A separate
 * test checks the nesting cap.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "treechart/yaml.hpp"
#include "yaml_canon.hpp"

namespace treechart {
namespace {

using testing_canon::canon;

struct ReadCase {
    const char* name;
    std::string source;
    std::string expected;  // canonical form with lines
};

class YamlReads : public testing::TestWithParam<ReadCase> {};

// The result is checked before it is dereferenced, and a failure prints the reader's own message
// and line.
TEST_P(YamlReads, ValueTreeWithLines) {
    const auto& c = GetParam();
    const auto v = yaml::parse(c.source);
    ASSERT_TRUE(v.has_value()) << v.error().display();
    EXPECT_EQ(canon(*v, true), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, YamlReads,
    testing::Values(
        ReadCase{"flat_mapping", "a: 1\nb: two\n", R"({"a": "1"@1, "b": "two"@2}@1)"},
        ReadCase{"root_sequence", "- x\n- y", R"(["x"@1, "y"@2]@1)"},
        ReadCase{"empty_value_before_sibling", "a:\nb: c", R"({"a": ""@1, "b": "c"@2}@1)"},
        ReadCase{"empty_value_at_end", "a: 1\nb:\n", R"({"a": "1"@1, "b": ""@2}@1)"},
        ReadCase{"sequence_at_key_indent", "a:\n- x\n- y\nb: z",
                 R"({"a": ["x"@2, "y"@3]@2, "b": "z"@4}@1)"},
        ReadCase{"nested_mapping", "a:\n  b: c\n  d: e\nf: g",
                 R"({"a": {"b": "c"@2, "d": "e"@3}@2, "f": "g"@4}@1)"},
        ReadCase{"no_types", "a: ~\nb: null\nc: true\nd: 12.5",
                 R"({"a": "~"@1, "b": "null"@2, "c": "true"@3, "d": "12.5"@4}@1)"},
        ReadCase{"first_colon_space_splits", "url: http://x:80/y: z", R"({"url": "http://x:80/y: z"@1}@1)"},
        ReadCase{"apostrophe_in_value", "a: it's", R"({"a": "it's"@1}@1)"},
        ReadCase{"comments", "# head\na: b#c # tail\nb: 'x # y' # cut\n  # indented comment\nc: d",
                 R"({"a": "b#c"@2, "b": "x # y"@3, "c": "d"@5}@2)"},
        ReadCase{"quoted_colon_in_item_is_scalar", "- \"a: b\"\n- 'c: d'", R"(["a: b"@1, "c: d"@2]@1)"},
        ReadCase{"dash_text_value", "a: - b", R"({"a": "- b"@1}@1)"},
        ReadCase{"lone_bar_item_is_text", "- |\n- >", R"(["|"@1, ">"@2]@1)"},
        ReadCase{"bar_without_body", "a: |\nb: c\nd: >", R"({"a": ""@1, "b": "c"@2, "d": ""@3}@1)"},
        ReadCase{"crlf", "a: 1\r\nb:\r\n  - x\r\n", R"({"a": "1"@1, "b": ["x"@3]@3}@1)"},
        ReadCase{"byte_order_mark_starts_the_key", "\xEF\xBB\xBF" "a: 1", "{\"\xEF\xBB\xBF" "a\": \"1\"@1}@1"},
        ReadCase{"literal_keeps_leading_blanks", "a: |\n\n  x\n    y\n\n\nb: c",
                 R"({"a": "\nx\n  y\n"@1, "b": "c"@7}@1)"},
        ReadCase{"folded_joins_and_breaks", "a: >\n  one\n  two\n\n\n  three\n   four\nb: c",
                 R"({"a": "one two\nthree  four\n"@1, "b": "c"@8}@1)"},
        ReadCase{"tab_line_inside_body", "a: |\n  x\n  \t\nb: c", R"({"a": "x\n"@1, "b": "c"@4}@1)"},
        ReadCase{"sequence_of_mappings", "- a: 1\n  b: 2\n- c: 3",
                 R"([{"a": "1"@1, "b": "2"@2}@1, {"c": "3"@3}@3]@1)"},
        ReadCase{"bare_dash_with_block", "-\n  a: b\n-\n  - c",
                 R"([{"a": "b"@2}@2, ["c"@4]@4]@1)"},
        ReadCase{"item_mapping_sequence_value", "- a:\n  - x\n  b: y",
                 R"([{"a": ["x"@2]@2, "b": "y"@3}@1]@1)"},
        ReadCase{"escapes", R"(a: "x\"y\\z\nw\tq\u")", R"({"a": "x\"y\\z\nw\tq\\u"@1}@1)"},
        ReadCase{"doubled_apostrophe", "a: 'it''s'", R"({"a": "it's"@1}@1)"},
        ReadCase{"quoted_keys", "'a b': c\n\"d\": e", R"({"a b": "c"@1, "d": "e"@2}@1)"},
        ReadCase{"trailing_unicode_space_trimmed", "a: x\xC2\xA0\xE3\x80\x80\nb: y",
                 R"({"a": "x"@1, "b": "y"@2}@1)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The message is compared in full and the line counts from 1, also for an empty document.
struct ErrorCase {
    const char* name;
    std::string source;
    std::string message;
    std::uint32_t line;
};

class YamlRefuses : public testing::TestWithParam<ErrorCase> {};

TEST_P(YamlRefuses, WithMessageAndLine) {
    const auto& c = GetParam();
    const auto v = yaml::parse(c.source);
    // If a document is accepted by mistake, its canonical form is printed to show how it was read.
    ASSERT_FALSE(v.has_value()) << canon(*v, true);
    EXPECT_EQ(v.error(), (YamlError{c.message, c.line}));
}

// Several cases depend on where a rule applies. Keys are compared after unquoting, so 'a' repeats
// a. A list item that is just a bar is plain text, so the deeper line after it is an unexpected
// indent and not a body. Inside a block scalar, a line starting with # is body text, which is why
// the one at column 0 is refused as too shallow for an indent of 4. In body_at_key_column the key
// itself sits at column 2, so a body at column 2 is not deeper.
INSTANTIATE_TEST_SUITE_P(
    Documents, YamlRefuses,
    testing::Values(
        ErrorCase{"byte_order_mark_before_comment", "\xEF\xBB\xBF# c\na: 1",
                  "expected 'key: value' — a bare scalar cannot sit in a mapping block", 1},
        ErrorCase{"empty", "", "an empty document has no value", 1},
        ErrorCase{"only_comments", "# c\n\n   \n", "an empty document has no value", 1},
        ErrorCase{"bare_scalar", "just text", "expected 'key: value' — a bare scalar cannot sit in a mapping block", 1},
        ErrorCase{"colon_without_space", "a:b", "expected 'key: value' — a bare scalar cannot sit in a mapping block", 1},
        ErrorCase{"apostrophe_in_key", "it's: x", "expected 'key: value' — a bare scalar cannot sit in a mapping block", 1},
        ErrorCase{"tab_indent", "a: 1\n\tb: 2", "tabs are outside the subset — indent with spaces", 2},
        ErrorCase{"spaces_then_tab", "a: 1\n  \t\n", "tabs are outside the subset — indent with spaces", 2},
        ErrorCase{"document_marker", "a: 1\n---", "multi-document markers ('---') are outside the subset", 2},
        ErrorCase{"directive", "%YAML 1.2", "directives ('%') are outside the subset", 1},
        ErrorCase{"deeper_entry", "a: 1\n  b: 2", "unexpected indent 2 (this mapping sits at 0)", 2},
        ErrorCase{"item_in_mapping", "a: 1\n- b", "a sequence item inside a mapping block — outside the subset", 2},
        ErrorCase{"duplicate_key", "a: 1\nb: 2\na: 3", "duplicate key 'a' — the subset refuses silent last-wins", 3},
        ErrorCase{"duplicate_quoted_key", "a: 1\n'a': 2", "duplicate key 'a' — the subset refuses silent last-wins", 2},
        ErrorCase{"chomping_indicator", "a: |-\n  x",
                  "block-scalar indicators ('|-', '|+', '>2', …) are outside the subset — bare '|' and '>' only", 1},
        ErrorCase{"indent_indicator", "b: 1\na: >2",
                  "block-scalar indicators ('|-', '|+', '>2', …) are outside the subset — bare '|' and '>' only", 2},
        ErrorCase{"body_at_key_column", "- a: |\n  x", "a block scalar's body must sit deeper than its key", 1},
        ErrorCase{"comment_inside_body_range", "a:\n  b: |\n    x\n# c\n    y\n  d: e",
                  "a block-scalar body line shallower than the block's indent (4)", 4},
        ErrorCase{"bare_dash", "- a\n-\nb: c", "a bare '-' with no nested value", 2},
        ErrorCase{"deeper_item", "- a\n  - b", "unexpected indent 2 (this sequence sits at 0)", 2},
        ErrorCase{"lone_bar_item_has_no_body", "- |\n  x", "unexpected indent 2 (this sequence sits at 0)", 2},
        ErrorCase{"empty_key", ": x", "an empty key", 1},
        ErrorCase{"tag", "a: !tag x", "tags ('!') are outside the subset", 1},
        ErrorCase{"anchor", "a: &x y", "anchors and aliases ('&' / '*') are outside the subset", 1},
        ErrorCase{"alias_item", "- *x", "anchors and aliases ('&' / '*') are outside the subset", 1},
        ErrorCase{"flow_sequence", "a: [1, 2]", "flow collections ('{…}' / '[…]') are outside the subset — use block form", 1},
        ErrorCase{"flow_mapping", "a:\n  b: {c: d}", "flow collections ('{…}' / '[…]') are outside the subset — use block form", 2},
        ErrorCase{"lone_quote", "a: '", "unterminated quoted scalar", 1},
        ErrorCase{"open_double", "a: \"abc", "unterminated double-quoted scalar", 1},
        ErrorCase{"open_single", "a: 'abc", "unterminated single-quoted scalar", 1},
        ErrorCase{"dangling_escape", R"(a: "x\")", "a dangling escape at the end of a scalar", 1},
        ErrorCase{"escaped_quote_then_comment", R"(a: "x\" # y")", "a dangling escape at the end of a scalar", 1},
        ErrorCase{"content_left_of_root", "  a: 1\nb: 2", "unexpected content at indent 0 after the document's root block", 2},
        ErrorCase{"quoted_key_error", "\"a: 1", "expected 'key: value' — a bare scalar cannot sit in a mapping block", 1},
        ErrorCase{"bad_quoted_key", "'a'b: 1", "unterminated single-quoted scalar", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(YamlDepth, NestingPastTheCapIsRefusedNotACrash) {
    // Each level one space deeper: kMaxDepth levels read, one more refused.
    auto nested = [](std::size_t levels) {
        std::string s;
        // Line i + 1 holds a key indented by i spaces, so each line opens a mapping inside the
        // previous one.
        for (std::size_t i = 0; i < levels; ++i) s.append(i, ' ').append("k:\n");
        // The leaf opens one more mapping, so the text has levels + 1 of them in all.
        s.append(levels, ' ').append("leaf: x\n");
        return s;
    };
    // One less than the cap plus the leaf's own mapping makes exactly kMaxDepth, the deepest
    // nesting still read.
    EXPECT_TRUE(yaml::parse(nested(yaml::kMaxDepth - 1)).has_value());
    const auto deep = yaml::parse(nested(yaml::kMaxDepth));
    ASSERT_FALSE(deep.has_value());
    EXPECT_EQ(deep.error().message, "nesting deeper than 128 levels is outside the subset");
    // The leaf is the first entry past the cap and follows kMaxDepth key lines, hence the + 1.
    EXPECT_EQ(deep.error().line, yaml::kMaxDepth + 1);
    // Far deeper (sequences of sequences) stays an error too.
    std::string seqs;
    // Each dash stands one space deeper than the last, so every list is the sole item of the one
    // before.
    for (std::size_t i = 0; i < 5000; ++i) seqs.append(i, ' ').append("-\n");
    seqs.append(5000, ' ').append("x: y\n");
    // Checks the refusal alone: what matters is that the reader returns an error and does not run
    // out of stack.
    EXPECT_FALSE(yaml::parse(seqs).has_value());
}

TEST(YamlError, DisplayForm) { EXPECT_EQ((YamlError{"an empty key", 7}).display(), "line 7: an empty key"); }

// Documents generated inside the subset must read exactly as PyYAML's
// BaseLoader reads them (every scalar a string there too).
TEST(YamlAgreement, MatchesPyYamlBaseLoader) {
    const std::filesystem::path script = std::filesystem::path(TAVRIN_TEST_DATA_DIR) / "yaml_agreement.py";
    // The process id keeps test runs that overlap from writing to the same file.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("treechart_yaml_cases_" + std::to_string(::getpid()) + ".txt");
    // The 400 must match the number of cases expected at the end of this test. The quotes keep
    // paths with spaces in one piece for the shell.
    const std::string command = "python3 '" + script.string() + "' '" + out.string() + "' 400 24110 2>&1";
    const int status = std::system(command.c_str());
    // The order matters: an exit code can be read just after WIFEXITED has confirmed a normal
    // exit. The shell gives 127 when it finds no python3, and 3 is the script's code that is taken
    // as a reason to skip. Any other nonzero code fails the test in the next check.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "python3 with PyYAML is not available";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the generator failed";

    // Binary mode keeps the bytes as written, since the records below are cut by byte counts.
    std::ifstream in(out, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    // Removed once the content is in memory and before any comparison, so a failing case leaves no
    // file behind.
    std::filesystem::remove(out);
    const std::string data = buffer.str();
    std::size_t at = 0, cases = 0;
    // Reads one record, a tag and a byte count on one line, then that many bytes and a line break,
    // and moves at past it. For "DOC 5", a line break, "a: 1" with its own line break and the
    // closing one, the count ends at index 5, the body is taken from index 6, and at becomes 6 + 5
    // + 1 = 12. Counting bytes lets a body contain line breaks of its own.
    auto take = [&](const char* tag) {
        std::string prefix = tag;
        prefix += ' ';
        // An ASSERT would not compile here, because it returns without a value and this lambda
        // returns a string.
        EXPECT_EQ(data.compare(at, prefix.size(), prefix), 0);
        at += prefix.size();
        const std::size_t eol = data.find('\n', at);
        const std::size_t n = std::stoul(data.substr(at, eol - at));
        std::string body = data.substr(eol + 1, n);
        at = eol + 1 + n + 1;
        return body;
    };
    while (at < data.size()) {
        // Records come in pairs, the document first, so these two calls must keep their order.
        const std::string doc = take("DOC");
        const std::string expected = take("CANON");
        const auto v = yaml::parse(doc);
        ASSERT_TRUE(v.has_value()) << v.error().display() << "\n" << doc;
        // Lines are left out, because the expected text holds values without them.
        EXPECT_EQ(canon(*v, false), expected) << doc;
        ++cases;
    }
    // Without this count, an empty output file would skip the loop and pass with nothing compared.
    EXPECT_EQ(cases, 400u);
}

}  // namespace
}  // namespace treechart

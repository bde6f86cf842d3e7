// YAML subset reader.
//
// Sections: text helpers / inline values / lexing / blocks / block scalars
// / entry point.
//
// The reader works on lexed lines (indent, text without comment and
// trailing whitespace, line number). Block scalar bodies are skipped by the
// lexer and re-read from the raw line table, which is built once.
#include "treechart/yaml.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "base/utf8.hpp"
#include "base/white_space.hpp"

namespace treechart {

// A linear scan; a scalar or a sequence built by the parser has no entries, so it falls through to
// null. The pointer refers into `entries` and dangles once that vector is changed or destroyed.
const YamlValue* YamlValue::find(std::string_view key) const {
    for (const YamlEntry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

std::string YamlError::display() const { return fmt::format("line {}: {}", line, message); }

namespace yaml {
namespace {

// ---------------------------------------------------------------------------
// Text helpers

bool is_blank(std::string_view s) { return base::trim_white_space(s).empty(); }

// Tabs are not counted, so indents are compared in plain spaces only; `lex` refuses a line whose
// first character after the spaces is a tab.
std::size_t leading_spaces(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

// The text from code point `column` on (empty when the line is shorter).
std::string_view from_column(std::string_view s, std::size_t column) {
    return s.substr(base::utf8::prefix_size(s, column));
}

YamlValue scalar(std::string text, std::uint32_t line) {
    YamlValue v;
    v.kind = YamlValue::Kind::Scalar;
    v.text = std::move(text);
    v.line = line;
    return v;
}

// ---------------------------------------------------------------------------
// Inline values

std::expected<std::string, YamlError> unquote(std::string_view text, std::uint32_t line) {
    // Only the first and last characters decide the quoting style, so callers trim the text first.
    // An empty text is a valid empty scalar.
    if (text.empty()) return std::string();
    // A lone quote is both front and back of the text; without this test it would pass as closed,
    // and `size() - 2` below would wrap around.
    if (text.size() == 1 && (text[0] == '"' || text[0] == '\''))
        return yaml_fail("unterminated quoted scalar", line);
    if (text.front() == '"') {
        if (text.back() != '"') return yaml_fail("unterminated double-quoted scalar", line);
        const std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        out.reserve(inner.size());
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] != '\\') {
                out += inner[i];
                continue;
            }
            if (i + 1 == inner.size()) return yaml_fail("a dangling escape at the end of a scalar", line);
            const char next = inner[++i];
            switch (next) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                // An unknown escape is kept as written, backslash included, so \d stays two
                // characters.
                default:
                    out += '\\';
                    out += next;
            }
        }
        return out;
    }
    if (text.front() == '\'') {
        if (text.back() != '\'') return yaml_fail("unterminated single-quoted scalar", line);
        const std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        out.reserve(inner.size());
        for (std::size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            // A doubled quote stands for one: the first is copied and the second skipped, so
            // 'it''s' becomes it's.
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
        return out;
    }
    return std::string(text);
}

// The key is a copy because unquoting may change it; the value is still a raw view into the split
// text, quotes included, for `parse_inline` or the block scalar code to interpret.
struct KeyValue {
    std::string key;
    std::string_view value;
};

std::expected<KeyValue, YamlError> split_key_value(std::string_view text, std::uint32_t line) {
    bool in_single = false, in_double = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && !in_single) in_double = !in_double;
        else if (c == '\'' && !in_double) in_single = !in_single;
        else if (c == ':' && !in_single && !in_double && (i + 1 == text.size() || text[i + 1] == ' ')) {
            const std::string_view key = base::trim_white_space(text.substr(0, i));
            if (key.empty()) return yaml_fail("an empty key", line);
            auto unquoted = unquote(key, line);
            if (!unquoted) return std::unexpected(unquoted.error());
            return KeyValue{std::move(*unquoted), base::trim_white_space(text.substr(i + 1))};
        }
    }
    return yaml_fail("expected 'key: value' — a bare scalar cannot sit in a mapping block", line);
}

std::expected<YamlValue, YamlError> parse_inline(std::string_view text, std::uint32_t line) {
    text = base::trim_white_space(text);
    if (!text.empty()) {
        // Only the first character is tested, so a[0] is plain text and "[a]" in quotes passes.
        // The test must come before `unquote`, which would drop the quotes that tell the two
        // apart.
        switch (text.front()) {
            case '!': return yaml_fail("tags ('!') are outside the subset", line);
            case '&':
            case '*': return yaml_fail("anchors and aliases ('&' / '*') are outside the subset", line);
            case '[':
            case '{':
                return yaml_fail("flow collections ('{…}' / '[…]') are outside the subset — use block form", line);
            default: break;
        }
    }
    auto text_value = unquote(text, line);
    if (!text_value) return std::unexpected(text_value.error());
    return scalar(std::move(*text_value), line);
}

// ---------------------------------------------------------------------------
// Lexing

struct LexLine {
    std::string_view text;  // after the indent, without comment and trailing whitespace
    std::size_t indent;     // leading U+0020 count
    std::uint32_t line;     // 1-based
};

// Keeps blank lines as empty views so that index + 1 is the line number, which error messages and
// the block scalar code depend on. A final line break adds no extra line: "a\r\n\r\nb\n" gives
// "a", "" and "b".
std::vector<std::string_view> split_lines(std::string_view source) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(source.substr(start));
            break;
        }
        std::size_t stop = end;
        if (stop > start && source[stop - 1] == '\r') --stop;
        lines.push_back(source.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

// Cuts a trailing comment: a '#' after a space, outside quotes. Quotes open
// only where a scalar can start (line start, or after a space, '-' or ':'),
// so apostrophes inside plain words are text.
std::string_view cut_comment(std::string_view text) {
    bool in_single = false, in_double = false;
    bool closed_single = false;  // the previous character closed single quotes
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Remembers for one step that a single quote has just closed, so the second half of a
        // doubled quote reopens the scalar. In 'it''s # 1' the '#' therefore still counts as
        // quoted.
        const bool after_closing = closed_single;
        closed_single = false;
        if (i == 0) {
            if (c == '\'') in_single = true;
            else if (c == '"') in_double = true;
            continue;
        }
        const char prev = text[i - 1];
        const bool opener = prev == ' ' || prev == '-' || prev == ':';
        if (c == '"') {
            if (in_single) continue;
            if (in_double) in_double = false;
            else if (opener) in_double = true;
        } else if (c == '\'') {
            if (in_double) continue;
            if (in_single) {
                in_single = false;
                closed_single = true;
            } else if (opener || after_closing) {
                in_single = true;
            }
        } else if (c == '#' && !in_single && !in_double && prev == ' ') {
            // The space before the '#' stays in the result; `lex` trims it afterwards.
            return text.substr(0, i);
        }
    }
    return text;
}

bool starts_with_space_or_tab_run_longer(std::string_view raw, std::size_t limit) {
    std::size_t n = 0;
    while (n < raw.size() && (raw[n] == ' ' || raw[n] == '\t')) ++n;
    return n > limit;
}

bool only_spaces_and_tabs(std::string_view raw) {
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Turns raw lines into structural lines, dropping blank lines, comments and block scalar bodies.
// While `in_body` is set, lines that are blank or start with a longer run of spaces and tabs than
// the header's indent are passed over, since they hold free text rather than structure.
std::expected<std::vector<LexLine>, YamlError> lex(const std::vector<std::string_view>& raw) {
    std::vector<LexLine> out;
    bool in_body = false;  // lines may belong to a block scalar's body
    std::size_t body_ref = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::string_view line = raw[i];
        const auto number = static_cast<std::uint32_t>(i + 1);
        if (in_body && (only_spaces_and_tabs(line) || starts_with_space_or_tab_run_longer(line, body_ref)))
            continue;
        const std::size_t indent = leading_spaces(line);
        const std::string_view rest = line.substr(indent);
        if (!rest.empty() && rest.front() == '\t')
            return yaml_fail("tabs are outside the subset — indent with spaces", number);
        if (rest.empty() || rest.front() == '#') {
            in_body = false;
            continue;
        }
        // This test and its neighbours run after the body lines have been skipped, so "---", '%'
        // or a tab inside a block scalar body is ordinary text.
        if (rest.starts_with("---")) return yaml_fail("multi-document markers ('---') are outside the subset", number);
        if (rest.front() == '%') return yaml_fail("directives ('%') are outside the subset", number);
        const std::string_view text = base::trim_white_space_end(cut_comment(rest));
        if (text.empty()) {
            in_body = false;
            continue;
        }
        // A failed split is ignored here because "- a" is a valid line without a key; where a key
        // is required, the parser splits again and reports the error.
        const auto split = split_key_value(text, number);
        // Looks at the first character only, so unsupported forms such as ">-" also have their
        // bodies skipped, and the parser can then refuse the indicator by name.
        in_body = split && !split->value.empty() && (split->value.front() == '>' || split->value.front() == '|');
        if (in_body) body_ref = indent;
        out.push_back({text, indent, number});
    }
    // Guarantees at least one line, which `Parser::document` needs before it reads `lines_[0]`.
    if (out.empty()) return yaml_fail("an empty document has no value", 1);
    return out;
}

bool is_dash_item(std::string_view text) { return text == "-" || text.starts_with("- "); }

// ---------------------------------------------------------------------------
// Blocks

class Parser {
public:
    // Keeps references only: both vectors, and the source text their views point into, must
    // outlive the parser.
    Parser(const std::vector<LexLine>& lines, const std::vector<std::string_view>& raw)
        : lines_(lines), raw_(raw) {}

    // The first line sets the root's indent. The root block stops at a shallower line, or, for a
    // sequence, at a line without a dash, so anything left over here belongs to no block and is an
    // error.
    std::expected<YamlValue, YamlError> document() {
        auto root = parse_block(lines_[0].indent);
        if (!root) return root;
        if (pos_ < lines_.size())
            return yaml_fail(fmt::format("unexpected content at indent {} after the document's root block",
                                    lines_[pos_].indent),
                        lines_[pos_].line);
        return root;
    }

private:
    // Counts nesting for the depth cap; every recursive path passes through
    // parse_block or parse_sequence.
    struct DepthGuard {
        std::size_t& depth;
        // Counting in a constructor and destructor keeps the depth right on each early error
        // return.
        explicit DepthGuard(std::size_t& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    // Reads the current line for its number, so it may only be called while `pos_` is in range.
    std::unexpected<YamlError> too_deep() const {
        return yaml_fail(fmt::format("nesting deeper than {} levels is outside the subset", kMaxDepth),
                    lines_[pos_].line);
    }

    // Expects `pos_` on the block's first line and `indent` equal to that line's indent. On
    // success `pos_` is left on the first line that is not part of the block.
    std::expected<YamlValue, YamlError> parse_block(std::size_t indent) {
        const DepthGuard guard(depth_);
        // The guard has already counted this level, so depth 128 is still read and 129 is refused.
        if (depth_ > kMaxDepth) return too_deep();
        if (is_dash_item(lines_[pos_].text)) return parse_sequence(indent);

        YamlValue map;
        map.kind = YamlValue::Kind::Mapping;
        map.line = lines_[pos_].line;
        std::unordered_set<std::string> keys;
        while (pos_ < lines_.size()) {
            const LexLine& l = lines_[pos_];
            if (l.indent < indent) break;
            // The value of the previous key has consumed its own lines by now, so a deeper line
            // has no owner, as with "a: 1" followed by an indented "b: 2".
            if (l.indent > indent)
                return yaml_fail(fmt::format("unexpected indent {} (this mapping sits at {})", l.indent, indent), l.line);
            if (is_dash_item(l.text)) return yaml_fail("a sequence item inside a mapping block — outside the subset", l.line);
            auto entry = add_entry(map, keys, indent, l);
            if (!entry) return std::unexpected(entry.error());
        }
        return map;
    }

    // One "key: value" line of a mapping at `indent` and the value's lines.
    std::expected<void, YamlError> add_entry(YamlValue& map, std::unordered_set<std::string>& keys,
                                             std::size_t indent, const LexLine& l) {
        auto kv = split_key_value(l.text, l.line);
        if (!kv) return std::unexpected(kv.error());
        // Keys are compared after unquoting, so a and "a" are duplicates. Checking before the
        // value is read reports the repeated key ahead of any problem inside its value.
        if (!keys.insert(kv->key).second)
            return yaml_fail(fmt::format("duplicate key '{}' — the subset refuses silent last-wins", kv->key), l.line);
        auto value = parse_entry_value(indent, kv->value, l.line);
        if (!value) return std::unexpected(value.error());
        map.entries.push_back({std::move(kv->key), std::move(*value)});
        return {};
    }

    std::expected<YamlValue, YamlError> parse_entry_value(std::size_t key_indent, std::string_view value,
                                                          std::uint32_t key_line) {
        // Steps off the key line first, because the branches below look at the line after it;
        // `parse_inline` never moves `pos_` itself.
        ++pos_;
        if (value.empty()) {
            if (pos_ < lines_.size() && lines_[pos_].indent > key_indent) return parse_block(lines_[pos_].indent);
            // A sequence may sit at the same indent as its key, as in "a:" followed by "- x". For
            // "- a:" the key's indent is 2, so a following "- b" at 0 is the next item of the
            // outer sequence and "a" gets an empty scalar.
            if (pos_ < lines_.size() && lines_[pos_].indent == key_indent && is_dash_item(lines_[pos_].text))
                return parse_sequence(key_indent);
            return scalar({}, key_line);
        }
        if (value == ">" || value == "|") return parse_block_scalar(key_indent, value == ">", key_line);
        if (value.front() == '>' || value.front() == '|')
            return yaml_fail("block-scalar indicators ('|-', '|+', '>2', …) are outside the subset — bare '|' and '>' only",
                        key_line);
        return parse_inline(value, key_line);
    }

    std::expected<YamlValue, YamlError> parse_sequence(std::size_t indent) {
        const DepthGuard guard(depth_);
        if (depth_ > kMaxDepth) return too_deep();
        YamlValue seq;
        seq.kind = YamlValue::Kind::Sequence;
        seq.line = lines_[pos_].line;
        while (pos_ < lines_.size()) {
            const LexLine& l = lines_[pos_];
            if (l.indent < indent) break;
            if (l.indent > indent)
                return yaml_fail(fmt::format("unexpected indent {} (this sequence sits at {})", l.indent, indent), l.line);
            // Ends the sequence without an error, because at the key's own indent the next line
            // may be the following key of the enclosing mapping.
            if (!is_dash_item(l.text)) break;
            const std::string_view rest = base::trim_white_space_start(l.text.substr(1));
            if (rest.empty()) {
                ++pos_;
                // `l` still refers to the dash line, so the error carries its number although
                // `pos_` has moved on.
                if (pos_ >= lines_.size() || lines_[pos_].indent <= indent)
                    return yaml_fail("a bare '-' with no nested value", l.line);
                auto item = parse_block(lines_[pos_].indent);
                if (!item) return item;
                seq.items.push_back(std::move(*item));
                continue;
            }
            // A failed split only means the item is not a mapping, so its error is dropped and the
            // text is read as an inline scalar further down.
            if (auto kv = split_key_value(rest, l.line)) {
                // A mapping opened on the dash line; its keys sit at the
                // column of the first key.
                const std::size_t key_indent = indent + (l.text.size() - rest.size());
                YamlValue map;
                map.kind = YamlValue::Kind::Mapping;
                map.line = l.line;
                // Seeded with the first key, so a repeat on a later line is caught; the copy has
                // to be taken before the key is moved into the entry.
                std::unordered_set<std::string> keys{kv->key};
                auto first = parse_entry_value(key_indent, kv->value, l.line);
                if (!first) return first;
                map.entries.push_back({std::move(kv->key), std::move(*first)});
                // Accepts only keys at exactly this column. Another line still deeper than the
                // dash goes back to the outer loop, which refuses it as an unexpected indent.
                while (pos_ < lines_.size() && lines_[pos_].indent == key_indent &&
                       !is_dash_item(lines_[pos_].text)) {
                    auto entry = add_entry(map, keys, key_indent, lines_[pos_]);
                    if (!entry) return std::unexpected(entry.error());
                }
                seq.items.push_back(std::move(map));
                continue;
            }
            auto item = parse_inline(rest, l.line);
            if (!item) return item;
            ++pos_;
            seq.items.push_back(std::move(*item));
        }
        return seq;
    }

    // ------------------------------------------------------------------
    // Block scalars

    std::expected<YamlValue, YamlError> parse_block_scalar(std::size_t ref_indent, bool folded,
                                                           std::uint32_t key_line) {
        while (pos_ < lines_.size() && lines_[pos_].indent > ref_indent) ++pos_;
        // The body runs up to the next structural line, or to the end of the source; the extra 1
        // stands for a line just past the last one.
        const std::size_t end_line = pos_ < lines_.size() ? lines_[pos_].line : raw_.size() + 1;
        // Raw lines numbered key_line + 1 .. end_line - 1 (0-based: key_line .. end_line - 2).
        std::size_t first = key_line, last = end_line - 1;  // [first, last) in 0-based indices
        while (last > first && is_blank(raw_[last - 1])) --last;
        if (first == last) return scalar({}, key_line);

        // The first line with content fixes the indent that is stripped from the whole body; later
        // lines may be deeper and keep their extra spaces.
        std::size_t body_indent = 0;
        for (std::size_t i = first; i < last; ++i)
            if (!is_blank(raw_[i])) {
                body_indent = leading_spaces(raw_[i]);
                break;
            }
        if (body_indent <= ref_indent) return yaml_fail("a block scalar's body must sit deeper than its key", key_line);
        for (std::size_t i = first; i < last; ++i)
            if (!is_blank(raw_[i]) && leading_spaces(raw_[i]) < body_indent)
                return yaml_fail(fmt::format("a block-scalar body line shallower than the block's indent ({})", body_indent),
                            static_cast<std::uint32_t>(i + 1));

        std::string out;
        // With a body indent of 2, the lines "  a", "" and "    b" become "a", an empty line and "
        // b", each ending in a line break.
        if (!folded) {
            for (std::size_t i = first; i < last; ++i) {
                // Blank lines may be shorter than the body indent, where a plain `substr` would
                // throw.
                out += from_column(raw_[i], body_indent);
                out += '\n';
            }
        } else {
            // Folding joins lines with a space and turns a run of blank lines into one line break:
            // "a", "b", "", "c" gives "a b", a line break, then "c".
            bool started = false, gap = false;
            for (std::size_t i = first; i < last; ++i) {
                if (is_blank(raw_[i])) {
                    // Blank lines before the first text leave no gap, so the result never starts
                    // with a line break.
                    gap = started;
                    continue;
                }
                if (started) out += gap ? '\n' : ' ';
                // Blank lines were skipped and shallower ones refused, so the offset lies within
                // the line.
                out += raw_[i].substr(body_indent);
                started = true;
                gap = false;
            }
            if (!out.empty()) out += '\n';
        }
        return scalar(std::move(out), key_line);
    }

    const std::vector<LexLine>& lines_;
    const std::vector<std::string_view>& raw_;
    // Index of the next unread line, shared by all the parse functions; each one leaves it after
    // the lines it consumed.
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
};

}  // namespace

// The raw lines and lexed lines are views into `source` and live only for this call; the returned
// tree owns its strings, so the source may be released afterwards.
std::expected<YamlValue, YamlError> parse(std::string_view source) {
    const std::vector<std::string_view> raw = split_lines(source);
    auto lines = lex(raw);
    if (!lines) return std::unexpected(lines.error());
    Parser parser(*lines, raw);
    return parser.document();
}

}  // namespace yaml
}  // namespace treechart

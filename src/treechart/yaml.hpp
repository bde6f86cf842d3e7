#pragma once
// Reader for the YAML subset that tree chart documents are written in.
//
// Accepted: block mappings and sequences, plain, single- and double-quoted
// scalars, bare literal (|) and folded (>) block scalars, blank lines and
// comments. Constructs beyond that (tabs in indentation, "---", directives,
// tags, anchors and aliases, flow collections, block-scalar indicators,
// repeated keys, sequence items among mapping entries) are refused by name
// rather than read loosely. Every scalar is text; there are no numbers,
// booleans or nulls.
//
// A pure function: any thread may call it, nothing is kept between calls.
// It stops at the first problem and returns one error with its 1-based line.
// Nesting is capped (kMaxDepth) so a crafted document cannot exhaust the
// stack of whichever thread reads it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace treechart {

struct YamlEntry;

struct YamlValue {
    enum class Kind : std::uint8_t { Scalar, Mapping, Sequence };

    Kind kind = Kind::Scalar;
    std::string text;                // Scalar
    std::vector<YamlEntry> entries;  // Mapping, in document order, keys unique
    std::vector<YamlValue> items;    // Sequence, in document order
    // 1-based line where the value starts: a scalar's key (or dash) line, a
    // mapping's first entry (its dash line when opened on one), a
    // sequence's first item.
    std::uint32_t line = 1;

    bool is_scalar() const { return kind == Kind::Scalar; }
    bool is_mapping() const { return kind == Kind::Mapping; }
    bool is_sequence() const { return kind == Kind::Sequence; }
    // The value of `key` in a mapping, or null (also for non-mappings).
    const YamlValue* find(std::string_view key) const;
};

struct YamlEntry {
    std::string key;
    YamlValue value;
};

struct YamlError {
    std::string message;
    std::uint32_t line = 1;

    // "line {}: {}"
    std::string display() const;
    friend bool operator==(const YamlError&, const YamlError&) = default;
};

// The error `message` at `line`, as a failed result.
inline std::unexpected<YamlError> yaml_fail(std::string message, std::uint32_t line) {
    return std::unexpected(YamlError{std::move(message), line});
}

namespace yaml {

// Deepest nesting of block mappings and sequences that is read.
inline constexpr std::size_t kMaxDepth = 128;

std::expected<YamlValue, YamlError> parse(std::string_view source);

}  // namespace yaml
}  // namespace treechart

#pragma once
// The grid's filter language: parse, compile against the header tree, match.
//
// "|" separates alternatives, "&" joins terms that must all hold (binding
// tighter); a term may start with "!" (negate) and "^" (anchor at the start)
// and end with "$" (anchor at the end). Matching ignores case. Pure
// functions, any thread. Matching runs once per row and term, so a term whose
// lowercase text is ASCII compares the text in place without allocating.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/cell_value.hpp"
#include "table/header.hpp"

namespace table {

struct FilterSet {
  std::string text;
  std::map<std::string, std::string> columns;  // column path key -> text
  std::optional<std::uint16_t> level;
};

struct FilterTerm {
  std::string text;
  bool negate = false;
  bool anchor_start = false;
  bool anchor_end = false;
  friend bool operator==(const FilterTerm&, const FilterTerm&) = default;
};

struct CompiledTerm {
  std::string text;  // lowercase
  bool negate = false;
  bool anchor_start = false;
  bool anchor_end = false;
  bool ascii = false;
};

using FilterGroup = std::vector<FilterTerm>;
using CompiledGroup = std::vector<CompiledTerm>;

struct ColumnFilter {
  HeaderValue column;
  std::vector<CompiledGroup> groups;
};

struct CompiledFilter {
  std::vector<ColumnFilter> columns;
  std::optional<std::vector<CompiledGroup>> global;
  std::optional<std::uint16_t> level;
  bool empty() const { return columns.empty() && !global; }
};

namespace filter {

std::vector<FilterGroup> parse(std::string_view text);
std::optional<FilterTerm> parse_term(std::string_view piece);
CompiledTerm compile_term(const FilterTerm& term);
std::vector<CompiledGroup> compile_groups(const std::vector<FilterGroup>& groups);
CompiledFilter compile(const FilterSet& filters, const HeaderTree& header);
bool matches(const std::vector<CompiledGroup>& groups, std::string_view text);
bool matches_cell(const std::vector<CompiledGroup>& groups, const CellValue& value);
bool is_empty(const FilterSet& filters);

// `matches` over many texts with the same groups: a group that needs its
// text to start with a given letter (one of its terms is a plain ASCII
// "^..." term) is only tried on texts that start with it, so a text is
// checked against the groups that can hold on it, found by its first byte.
// The answers are `matches`'s. Holds a pointer to the groups, which must
// outlive it.
class GroupMatcher {
 public:
  explicit GroupMatcher(const std::vector<CompiledGroup>& groups);
  bool operator()(std::string_view text) const;
  // For a text whose first byte is ASCII: whether that byte alone gives the
  // answer (every group that can hold on such a text is a plain one-letter
  // "^x" term, as "^5|^6" is), and then the answer by that byte, so that a
  // column of numbers is tested without writing each number's text.
  bool decided_by_first_byte() const { return by_first_byte_; }
  bool answer_by_first_byte(char first) const { return first_answer_[static_cast<unsigned char>(first) & 0x7F]; }

 private:
  const std::vector<CompiledGroup>* groups_;
  bool by_first_byte_ = false;
  std::array<bool, 128> first_answer_{};
  // Groups that may hold on a text whose first byte is b:
  // list_[start_[b] .. start_[b + 1]); entry 256 for the empty text.
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> list_;
};

// The complete lowercase mapping (root locale); white space is trimmed by
// `base::trim_white_space`.
std::string to_lower(std::string_view text);

}  // namespace filter

}  // namespace table

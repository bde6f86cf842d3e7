/*
 * Converts the closed enumerations to and from their wire texts, and splits a filter's wildcard
 * text into terms and joins it again. Enumeration texts must match exactly, and an unknown one
 * comes back as kUnknown or as no value. Wildcard parsing does not fail: text that does not fit
 * the term grammar is kept whole as `Raw`, so `wildcards_text` can return what `parse_wildcards`
 * was given.
 */
#include "dataview/enums.hpp"

#include "dataview/spec.hpp"

namespace dataview {

// The position in `kWire` is the number, so "PIE" gives 3; the table must stay in the order of
// `Kind`.
std::uint8_t ChartType::from_wire(std::string_view text) {
  for (std::size_t i = 0; i < kWire.size(); ++i) {
    if (kWire[i] == text) return static_cast<std::uint8_t>(i);
  }
  return kUnknown;
}

std::optional<ChartType> ChartType::from_number(std::uint8_t n) {
  // This bound also turns away kUnknown (255), and it keeps `wire()` from indexing past the table.
  if (n >= kWire.size()) return std::nullopt;
  return ChartType(static_cast<Kind>(n));
}

std::string_view wire_name(FilterLogic v) { return v == FilterLogic::And ? "And" : "Or"; }
std::string_view wire_name(ValuesBoundary v) { return v == ValuesBoundary::Inclusive ? "Inclusive" : "Exclusive"; }
std::string_view wire_name(ViewMode v) {
  switch (v) {
    case ViewMode::Table: return "table";
    case ViewMode::Split: return "split";
    case ViewMode::Chart: return "chart";
  }
  // Reached only by a value outside the enumerators.
  return "table";
}

std::optional<FilterLogic> filter_logic_from_wire(std::string_view text) {
  if (text == "And") return FilterLogic::And;
  if (text == "Or") return FilterLogic::Or;
  return std::nullopt;
}
std::optional<ValuesBoundary> values_boundary_from_wire(std::string_view text) {
  if (text == "Inclusive") return ValuesBoundary::Inclusive;
  if (text == "Exclusive") return ValuesBoundary::Exclusive;
  return std::nullopt;
}
std::optional<ViewMode> view_mode_from_wire(std::string_view text) {
  if (text == "table") return ViewMode::Table;
  if (text == "split") return ViewMode::Split;
  if (text == "chart") return ViewMode::Chart;
  return std::nullopt;
}

// ---- wildcards ------------------------------------------------------------

namespace {

constexpr std::string_view kReserved = "!$&^|";

}  // namespace

// For example, "!^ab$|cd" gives two terms joined by any: an excluded Exact "ab" (mode 1 | 2 = 3)
// and a Contains "cd".
Wildcards WireFilter::parse_wildcards(std::string_view text) {
  const bool has_or = text.find('|') != std::string_view::npos;
  const bool has_and = text.find('&') != std::string_view::npos;
  const Wildcards raw{Wildcards::Raw{std::string(text)}};
  // `Terms` has one flag for the joiner, so a text that mixes both separators cannot be held as
  // terms.
  if (has_or && has_and) return raw;
  const char separator = has_and ? '&' : '|';

  Wildcards::Terms terms;
  // A single term with no separator also counts as any; no joiner is written for it.
  terms.any = !has_and;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    WildcardTerm term;
    // Markers are taken off in the order "!", "^", "$", the same order in which `wildcards_text`
    // writes them. In "^!a" the "!" is left in the piece and the whole text stays raw.
    if (piece.starts_with('!')) {
      term.exclude = true;
      piece.remove_prefix(1);
    }
    unsigned mode = 0;
    if (piece.starts_with('^')) {
      mode |= 1u;
      piece.remove_prefix(1);
      if (piece.empty()) return raw;
    }
    if (piece.ends_with('$')) {
      mode |= 2u;
      piece.remove_suffix(1);
      if (piece.empty()) return raw;
    }
    // Also refuses an empty piece: two separators in a row, one at either
    // end, the empty text, or "!" alone.
    if (piece.empty() || piece.find_first_of(kReserved) != std::string_view::npos) return raw;
    term.mode = static_cast<MatchMode>(mode);
    term.text = std::string(piece);
    terms.terms.push_back(std::move(term));
    if (end == std::string_view::npos) break;
    // After a trailing separator `start` equals the text's length, which substr allows; the empty
    // piece is then refused.
    start = end + 1;
  }
  return Wildcards{std::move(terms)};
}

std::string WireFilter::wildcards_text(const Wildcards& wildcards) {
  if (const Wildcards::Raw* raw = wildcards.raw()) return raw->text;
  const Wildcards::Terms& t = *wildcards.terms();
  std::string out;
  for (std::size_t i = 0; i < t.terms.size(); ++i) {
    const WildcardTerm& term = t.terms[i];
    if (i > 0) out.push_back(t.any ? '|' : '&');
    if (term.exclude) out.push_back('!');
    if (term.anchored_start()) out.push_back('^');
    out += term.text;
    if (term.anchored_end()) out.push_back('$');
  }
  return out;
}

}  // namespace dataview

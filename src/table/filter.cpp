#include "table/filter.hpp"

#include <unicode/ustring.h>

#include <algorithm>

#include "base/white_space.hpp"

namespace table::filter {

namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// `text` at `at` equals the lowercase ASCII `term`, ASCII letters of the
// text compared by their lower-case form.
bool ascii_equal_at(std::string_view text, std::size_t at, std::string_view term) {
  for (std::size_t i = 0; i < term.size(); ++i)
    if (ascii_lower(text[at + i]) != term[i]) return false;
  return true;
}

bool match_mode(const CompiledTerm& t, std::string_view text, bool fold_ascii) {
  const std::string_view term = t.text;
  auto equal_at = [&](std::size_t at) {
    return fold_ascii ? ascii_equal_at(text, at, term) : text.substr(at, term.size()) == term;
  };
  if (text.size() < term.size()) return false;
  if (t.anchor_start && t.anchor_end) return text.size() == term.size() && equal_at(0);
  if (t.anchor_start) return equal_at(0);
  if (t.anchor_end) return equal_at(text.size() - term.size());
  for (std::size_t at = 0; at + term.size() <= text.size(); ++at)
    if (equal_at(at)) return true;
  return false;
}

bool term_matches(const CompiledTerm& t, std::string_view text) {
  if (t.ascii) return match_mode(t, text, true);
  std::string lowered = to_lower(text);
  return match_mode(t, lowered, false);
}

bool group_holds(const CompiledGroup& g, std::string_view text) {
  for (const CompiledTerm& t : g)
    if (term_matches(t, text) == t.negate) return false;
  return true;
}

template <class F>
void split(std::string_view text, char sep, F&& each) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(sep, start);
    each(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

}  // namespace

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t len16 = 0;
  u_strFromUTF8WithSub(nullptr, 0, &len16, text.data(), static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &err);
  std::u16string wide(static_cast<std::size_t>(len16), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(wide.data()), len16, nullptr, text.data(),
                       static_cast<std::int32_t>(text.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return std::string(text);
  err = U_ZERO_ERROR;
  std::int32_t lower_len =
      u_strToLower(nullptr, 0, reinterpret_cast<const UChar*>(wide.data()), len16, "", &err);
  std::u16string lower(static_cast<std::size_t>(lower_len), u'\0');
  err = U_ZERO_ERROR;
  u_strToLower(reinterpret_cast<UChar*>(lower.data()), lower_len, reinterpret_cast<const UChar*>(wide.data()), len16,
               "", &err);
  if (U_FAILURE(err)) return std::string(text);
  std::int32_t len8 = 0;
  err = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &len8, reinterpret_cast<const UChar*>(lower.data()), lower_len, &err);
  std::string out(static_cast<std::size_t>(len8), '\0');
  err = U_ZERO_ERROR;
  u_strToUTF8(out.data(), len8, nullptr, reinterpret_cast<const UChar*>(lower.data()), lower_len, &err);
  if (U_FAILURE(err)) return std::string(text);
  return out;
}

std::optional<FilterTerm> parse_term(std::string_view piece) {
  std::string_view s = base::trim_white_space(piece);
  if (s.empty()) return std::nullopt;
  FilterTerm t;
  if (s.front() == '!') {
    t.negate = true;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.front() == '^') {
    t.anchor_start = true;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.back() == '$') {
    t.anchor_end = true;
    s.remove_suffix(1);
  }
  s = base::trim_white_space(s);
  if (s.empty()) return std::nullopt;
  t.text = std::string(s);
  return t;
}

std::vector<FilterGroup> parse(std::string_view text) {
  std::vector<FilterGroup> groups;
  split(text, '|', [&](std::string_view group_piece) {
    FilterGroup g;
    split(group_piece, '&', [&](std::string_view term_piece) {
      if (auto t = parse_term(term_piece)) g.push_back(std::move(*t));
    });
    if (!g.empty()) groups.push_back(std::move(g));
  });
  return groups;
}

CompiledTerm compile_term(const FilterTerm& term) {
  CompiledTerm c;
  c.text = to_lower(term.text);
  c.negate = term.negate;
  c.anchor_start = term.anchor_start;
  c.anchor_end = term.anchor_end;
  c.ascii = is_ascii(c.text);
  return c;
}

std::vector<CompiledGroup> compile_groups(const std::vector<FilterGroup>& groups) {
  std::vector<CompiledGroup> out;
  out.reserve(groups.size());
  for (const FilterGroup& g : groups) {
    CompiledGroup cg;
    cg.reserve(g.size());
    for (const FilterTerm& t : g) cg.push_back(compile_term(t));
    out.push_back(std::move(cg));
  }
  return out;
}

CompiledFilter compile(const FilterSet& filters, const HeaderTree& header) {
  CompiledFilter out;
  if (auto groups = parse(filters.text); !groups.empty()) out.global = compile_groups(groups);
  for (NodeId leaf : header.leaves()) {
    const HeaderNode& n = header.at(leaf);
    if (n.value.kind == HeaderValue::Kind::Label) continue;
    auto it = filters.columns.find(header.path_key(leaf));
    if (it == filters.columns.end()) continue;
    auto groups = parse(it->second);
    if (groups.empty()) continue;
    out.columns.push_back(ColumnFilter{n.value, compile_groups(groups)});
  }
  out.level = filters.level;
  return out;
}

bool matches(const std::vector<CompiledGroup>& groups, std::string_view text) {
  if (groups.empty()) return true;
  return std::any_of(groups.begin(), groups.end(), [&](const CompiledGroup& g) { return group_holds(g, text); });
}

bool matches_cell(const std::vector<CompiledGroup>& groups, const CellValue& value) {
  if (const std::string* t = value.as_text()) return matches(groups, *t);
  return matches(groups, value.to_text());
}

bool is_empty(const FilterSet& filters) {
  if (!parse(filters.text).empty()) return false;
  for (const auto& [key, text] : filters.columns)
    if (!parse(text).empty()) return false;
  return true;
}

}  // namespace table::filter

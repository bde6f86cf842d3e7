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
inline bool ascii_equal_at(std::string_view text, std::size_t at, std::string_view term) {
  const char* p = text.data() + at;
  for (std::size_t i = 0; i < term.size(); ++i)
    if (ascii_lower(p[i]) != term[i]) return false;
  return true;
}

// The four modes over one comparison of the term at a position. Every row
// of a filtered build runs this once per term, so it stays inline and the
// mode is decided before any text is read.
template <class EqualAt>
inline bool match_mode(const CompiledTerm& t, std::string_view text, EqualAt&& equal_at) {
  const std::size_t n = t.text.size();
  if (text.size() < n) return false;
  if (t.anchor_start && t.anchor_end) return text.size() == n && equal_at(0);
  if (t.anchor_start) return equal_at(0);
  if (t.anchor_end) return equal_at(text.size() - n);
  for (std::size_t at = 0; at + n <= text.size(); ++at)
    if (equal_at(at)) return true;
  return false;
}

inline bool term_matches(const CompiledTerm& t, std::string_view text) {
  if (t.ascii) return match_mode(t, text, [&](std::size_t at) { return ascii_equal_at(text, at, t.text); });
  const std::string lowered = to_lower(text);
  const std::string_view low = lowered;
  return match_mode(t, low, [&](std::size_t at) { return low.substr(at, t.text.size()) == t.text; });
}

inline bool group_holds(const CompiledGroup& g, std::string_view text) {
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
  for (const CompiledGroup& g : groups)
    if (group_holds(g, text)) return true;
  return false;
}

bool matches_cell(const std::vector<CompiledGroup>& groups, const CellValue& value) {
  if (const std::string* t = value.as_text()) return matches(groups, *t);
  return matches(groups, value.to_text());
}

namespace {

// The lowered first byte every text a group holds on starts with, or -1
// when the group has no such requirement. Only an ASCII term counts: it
// compares the text's bytes with ASCII case folding, so the requirement
// is exact; a non-ASCII term lowercases the whole text first, which may
// change its first byte.
int required_first_byte(const CompiledGroup& g) {
  for (const CompiledTerm& t : g)
    if (t.ascii && !t.negate && t.anchor_start && !t.text.empty()) return static_cast<unsigned char>(t.text[0]);
  return -1;
}

}  // namespace

GroupMatcher::GroupMatcher(const std::vector<CompiledGroup>& groups) : groups_(&groups) {
  constexpr std::size_t kEmpty = 256;
  std::vector<std::vector<std::uint32_t>> by_byte(kEmpty + 1);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int b = required_first_byte(groups[i]);
    if (b >= 0) {
      by_byte[static_cast<std::size_t>(b)].push_back(static_cast<std::uint32_t>(i));
      // An ASCII letter term also holds on the upper-case letter.
      if (b >= 'a' && b <= 'z') by_byte[static_cast<std::size_t>(b - 'a' + 'A')].push_back(static_cast<std::uint32_t>(i));
      continue;
    }
    for (auto& list : by_byte) list.push_back(static_cast<std::uint32_t>(i));
  }
  start_.reserve(kEmpty + 2);
  for (const auto& list : by_byte) {
    start_.push_back(static_cast<std::uint32_t>(list_.size()));
    list_.insert(list_.end(), list.begin(), list.end());
  }
  start_.push_back(static_cast<std::uint32_t>(list_.size()));
  // A text starting with ASCII byte b holds exactly when a group among b's
  // holds; a group that is one plain anchored one-letter term holds on
  // every such text or on none, by b alone. Any other group among them
  // needs the text.
  by_first_byte_ = true;
  for (std::size_t b = 0; b < first_answer_.size(); ++b) {
    bool holds = groups.empty();
    for (std::uint32_t at = start_[b]; at < start_[b + 1]; ++at) {
      const CompiledGroup& g = groups[list_[at]];
      const bool one_letter = g.size() == 1 && g[0].ascii && g[0].anchor_start && !g[0].anchor_end &&
                              !g[0].negate && g[0].text.size() == 1;
      if (!one_letter) {
        by_first_byte_ = false;
        break;
      }
      holds = holds || ascii_lower(static_cast<char>(b)) == g[0].text[0];
    }
    if (!by_first_byte_) break;
    first_answer_[b] = holds;
  }
}

bool GroupMatcher::operator()(std::string_view text) const {
  const std::vector<CompiledGroup>& groups = *groups_;
  if (groups.empty()) return true;
  const std::size_t b = text.empty() ? 256 : static_cast<unsigned char>(text[0]);
  for (std::uint32_t at = start_[b]; at < start_[b + 1]; ++at)
    if (group_holds(groups[list_[at]], text)) return true;
  return false;
}

bool is_empty(const FilterSet& filters) {
  if (!parse(filters.text).empty()) return false;
  for (const auto& [key, text] : filters.columns)
    if (!parse(text).empty()) return false;
  return true;
}

}  // namespace table::filter

#pragma once
// Line highlighting: the span kinds, the line-highlighter interface and the
// three built-in languages (JSON, YAML, SQL).
//
// A language scans one line (without its line ending) given the state that
// the line above ended in, appends that line's spans in increasing,
// non-overlapping order and answers the state for the line below. Languages
// are stateless values with one shared instance each, so any thread may run
// them; the editor that owns a highlighter runs it on the frame thread.
// A language never fails and never allocates beyond the span list: input it
// does not understand gets an Error span or no span.
#include <cstdint>
#include <string_view>
#include <vector>

namespace text {

// The token kind of a span; the editor colours kind k with palette entry k.
enum class SpanKind : std::uint8_t {
  Key = 0,          // JSON keys, YAML mapping keys, SQL keywords
  String = 1,       // string literals, YAML block scalar lines
  Number = 2,
  Literal = 3,      // true, false, null; YAML ~; SQL TRUE, FALSE, NULL
  Comment = 4,
  Punctuation = 5,
  Tag = 6,          // YAML anchors, aliases, tags, block indicators, document markers and
                    // directives; SQL parameters and casts
  Error = 7,        // unterminated strings, characters a language does not accept
};

struct HighlightSpan {
  std::uint64_t start = 0;  // byte offset in the line
  std::uint64_t end = 0;    // exclusive
  SpanKind kind = SpanKind::Key;

  friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

// A language. The meaning of a state value is private to the language.
class LineHighlighter {
 public:
  virtual ~LineHighlighter() = default;
  virtual std::uint32_t initial_state() const = 0;
  virtual std::uint32_t highlight_line(std::string_view line, std::uint32_t state_in,
                                       std::vector<HighlightSpan>& spans) const = 0;
};

namespace highlight {

// The shared instance of each language.
const LineHighlighter& json();
const LineHighlighter& yaml();
const LineHighlighter& sql();

// SQL line states: mode in bits 24-31, data in bits 0-23.
inline constexpr std::uint32_t kSqlModeNormal = 0;
inline constexpr std::uint32_t kSqlModeBlockComment = 1;  // data: nesting depth (>= 1)
inline constexpr std::uint32_t kSqlModeDollarString = 2;  // data: 24-bit hash of the tag
constexpr std::uint32_t sql_state(std::uint32_t mode, std::uint32_t data) {
  return (mode << 24) | (data & 0xFFFFFFu);
}
constexpr std::uint32_t sql_state_mode(std::uint32_t state) { return state >> 24; }
constexpr std::uint32_t sql_state_data(std::uint32_t state) { return state & 0xFFFFFFu; }

// The 24-bit hash of a dollar-quote tag (FNV-1a 32 masked); the empty tag
// hashes to 0x1C9DC5.
std::uint32_t sql_tag_hash(std::string_view tag);

// Whether `word` (at most 16 ASCII bytes, any letter case) is in the SQL
// keyword table. NULL, TRUE and FALSE are literals, not keywords.
bool is_sql_keyword(std::string_view word);

// The SQL keyword table: 88 upper-case words in ascending byte order.
const std::vector<std::string_view>& sql_keywords();

// YAML block-scalar state: 0x10000 + indent of the header line.
inline constexpr std::uint32_t kYamlBlockScalar = 0x10000;

}  // namespace highlight
}  // namespace text

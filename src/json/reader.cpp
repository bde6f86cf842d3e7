// The pull reader over JSON text.
//
// Sections:
//   1. positions and errors
//   2. whitespace, nesting, objects and arrays
//   3. literals, strings and escapes
//   4. numbers and the number readers
//   5. skipping and raw spans (documents are read in document_reader.cpp)
//   6. whole-text entry points

#include "json/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/float_text.hpp"
#include "base/utf8.hpp"
#include "json/scan.hpp"

namespace json {

namespace {

bool is_plain_integer(std::string_view t) {
  return t.find_first_of(".eE") == std::string_view::npos;
}

}  // namespace

// ---- 1. positions and errors -------------------------------------------------

void position_of(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column) {
  offset = std::min(offset, text.size());
  const std::string_view before = text.substr(0, offset);
  line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t nl = before.rfind('\n');
  column = nl == std::string_view::npos ? offset : offset - nl - 1;
}

Error Reader::error_last(std::string message) const {
  Error e{std::move(message)};
  position_of(text_, pos_, e.line, e.column);
  return e;
}

Error Reader::error_next(std::string message) const {
  Error e{std::move(message)};
  position_of(text_, std::min(pos_ + 1, text_.size()), e.line, e.column);
  return e;
}

Error Reader::fix(Error e) const {
  if (e.line == 0) position_of(text_, pos_, e.line, e.column);
  return e;
}

// ---- 2. whitespace, nesting, objects and arrays -------------------------------

int Reader::skip_ws_run() {
  const std::size_t n = text_.size();
  while (pos_ < n && scan::is_ws(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  return peek();
}

Failure Reader::enter() {
  if (--remaining_depth_ <= 0) {
    ++remaining_depth_;
    return error_next("recursion limit exceeded");
  }
  bump();
  return {};
}

Failure Reader::next_key(bool& first, bool& has, std::string_view& key) {
  int c = skip_ws();
  if (c == '}') {
    has = false;
    return {};
  }
  if (c == ',' && !first) {
    bump();
    c = skip_ws();
  } else if (c >= 0) {
    if (!first) return error_next("expected `,` or `}`");
    first = false;
  } else {
    return error_next("EOF while parsing an object");
  }
  if (c == '"') {
    bump();
    has = true;
    return scan_string(key);
  }
  if (c == '}') return error_next("trailing comma");
  if (c < 0) return error_next("EOF while parsing a value");
  return error_next("key must be a string");
}

Failure Reader::object_colon() {
  const int c = skip_ws();
  if (c == ':') {
    bump();
    return {};
  }
  if (c < 0) return error_next("EOF while parsing an object");
  return error_next("expected `:`");
}

Failure Reader::end_object() {
  const int c = skip_ws();
  if (c == '}') {
    bump();
    return {};
  }
  if (c == ',') {
    bump();
    if (skip_ws() == '}') return error_next("trailing comma");
    return error_next("trailing characters");
  }
  if (c < 0) return error_next("EOF while parsing an object");
  return error_next("trailing characters");
}

Failure Reader::next_element(bool& first, bool& has) {
  int c = skip_ws();
  if (c == ']') {
    has = false;
    return {};
  }
  if (c == ',' && !first) {
    bump();
    c = skip_ws();
  } else if (c >= 0) {
    if (!first) return error_next("expected `,` or `]`");
    first = false;
  } else {
    return error_next("EOF while parsing a list");
  }
  if (c == ']') return error_next("trailing comma");
  if (c < 0) return error_next("EOF while parsing a value");
  has = true;
  return {};
}

Failure Reader::end_array() {
  const int c = skip_ws();
  if (c == ']') {
    bump();
    return {};
  }
  if (c == ',') {
    bump();
    if (skip_ws() == ']') return error_next("trailing comma");
    return error_next("trailing characters");
  }
  if (c < 0) return error_next("EOF while parsing a list");
  return error_next("trailing characters");
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at `p + io` ('-' or a digit, else false) checked as
// scan::fast_skip_number checks it, its digits gathered on the way: `io`
// past it and `out` filled, or false.
[[gnu::always_inline]] inline bool scan_scalar_number(const char* p, std::size_t n, std::size_t& io, Scalar& out) {
  std::size_t i = io;
  const bool negative = p[i] == '-';
  i += negative ? 1 : 0;
  if (i >= n) return false;
  std::uint64_t m = 0;
  const std::size_t int_from = i;
  if (p[i] == '0') {
    ++i;
    if (i < n && scan::is_digit(p[i])) return false;
  } else if (p[i] >= '1' && p[i] <= '9') {
    // Past 19 digits `m` may wrap; it is then not used.
    while (i < n && scan::is_digit(p[i])) m = m * 10 + static_cast<std::uint64_t>(p[i++] - '0');
  } else {
    return false;
  }
  std::size_t digits = i - int_from;
  std::size_t decimals = 0;
  if (i < n && p[i] == '.') {
    const std::size_t frac_from = ++i;
    while (i < n && scan::is_digit(p[i])) m = m * 10 + static_cast<std::uint64_t>(p[i++] - '0');
    decimals = i - frac_from;
    if (decimals == 0) return false;
    digits += decimals;
  }
  bool exponent = false;
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
    if (i >= n || !scan::is_digit(p[i])) return false;
    while (i < n && scan::is_digit(p[i])) ++i;
  }
  out.kind = Scalar::Kind::Number;
  out.text = std::string_view(p + io, i - io);
  if (!exponent && digits <= 19 && m <= (std::uint64_t{1} << 53) && decimals <= 22) {
    double v = static_cast<double>(m);
    if (decimals != 0) v /= kExactPow10[decimals];
    out.number = negative ? -v : v;
    out.exact = true;
  }
  io = i;
  return true;
}

}  // namespace

bool Reader::read_scalars(std::span<const Scalar>& out, bool& first) {
  scalar_text_.clear();
  scalar_spans_.clear();
  const char* p = text_.data();
  const std::size_t n = text_.size();
  // The run is written through a local pointer into the reader's own
  // buffer, whose size is its room (a vector's end, pushed to, would be
  // reloaded after every store).
  Scalar* run = scalars_.data();
  std::size_t count = 0;
  // Where the steps would stand: past the last element taken.
  std::size_t done = pos_;
  bool closed = false;
  for (;;) {
    std::size_t i = done;
    scan::fast_ws(p, n, i);
    if (i >= n) break;
    if (p[i] == ']') {
      closed = true;
      break;
    }
    if (!first) {
      if (p[i] != ',') break;
      ++i;
      scan::fast_ws(p, n, i);
      if (i >= n) break;
    }
    if (count == scalars_.size()) [[unlikely]] {
      scalars_.resize(std::max<std::size_t>(scalars_.size() * 2, 256));
      run = scalars_.data();
    }
    Scalar s;
    switch (p[i]) {
      case 'n':
        if (n - i < 4 || std::memcmp(p + i, "null", 4) != 0) goto stop;
        i += 4;
        break;
      case 't':
        if (n - i < 4 || std::memcmp(p + i, "true", 4) != 0) goto stop;
        s.kind = Scalar::Kind::True;
        i += 4;
        break;
      case 'f':
        if (n - i < 5 || std::memcmp(p + i, "false", 5) != 0) goto stop;
        s.kind = Scalar::Kind::False;
        i += 5;
        break;
      case '"': {
        pos_ = i + 1;
        std::string_view v;
        if (scan_string(v)) goto stop;
        i = pos_;
        s.kind = Scalar::Kind::String;
        if (!v.empty() && v.data() >= scratch_.data() && v.data() < scratch_.data() + scratch_.size()) {
          // Decoded into the scratch buffer, which the next string reuses.
          scalar_spans_.emplace_back(count, scalar_text_.size());
          scalar_text_.append(v);
        }
        s.text = v;
        break;
      }
      default:
        if (!scan_scalar_number(p, n, i, s)) goto stop;
        break;
    }
    run[count++] = s;
    first = false;
    done = i;
  }
stop:
  pos_ = done;
  for (const auto& [at, from] : scalar_spans_) run[at].text = std::string_view(scalar_text_).substr(from, run[at].text.size());
  out = std::span<const Scalar>(run, count);
  return closed;
}

Failure Reader::finish() {
  if (skip_ws() >= 0) return error_next("trailing characters");
  return {};
}

// ---- 3. literals, strings and escapes ------------------------------------------

Failure Reader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (pos_ >= text_.size()) return error_last("EOF while parsing a value");
    if (text_[pos_++] != expected) return error_last("expected ident");
  }
  return {};
}

Failure Reader::decode_hex(std::uint16_t& out) {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return error_last("EOF while parsing a string");
  }
  const char* d = text_.data() + pos_;
  const int a = scan::hex_value(d[0]);
  const int b = scan::hex_value(d[1]);
  const int c = scan::hex_value(d[2]);
  const int e = scan::hex_value(d[3]);
  if ((a | b | c | e) < 0) {
    pos_ += 4;
    return error_last("invalid escape");
  }
  const int v = (a << 12) | (b << 8) | (c << 4) | e;
  pos_ += 4;
  out = static_cast<std::uint16_t>(v);
  return {};
}

// After "\u": one code point, a surrogate pair joined. Both the building and
// the skipping road come through here, so a skipped string is refused exactly
// where a parsed one is.
Failure Reader::decode_u_escape(std::uint32_t& out) {
  std::uint16_t n1 = 0;
  if (auto f = decode_hex(n1)) return f;
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return error_last("lone leading surrogate in hex escape");
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    out = n1;
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (const char want : {'\\', 'u'}) {
    if (pos_ >= text_.size()) return error_last("EOF while parsing a string");
    if (text_[pos_++] != want) return error_last("unexpected end of hex escape");
  }
  std::uint16_t n2 = 0;
  if (auto f = decode_hex(n2)) return f;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return error_last("lone leading surrogate in hex escape");
  out = 0x10000 + ((static_cast<std::uint32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00u));
  return {};
}

// After the backslash: the escaped character's UTF-8 bytes into `out`
// (room for four), their count into `len`.
Failure Reader::parse_escape(char* out, std::size_t& len) {
  if (pos_ >= text_.size()) return error_last("EOF while parsing a string");
  const char c = text_[pos_++];
  len = 1;
  switch (c) {
    case '"': *out = '"'; return {};
    case '\\': *out = '\\'; return {};
    case '/': *out = '/'; return {};
    case 'b': *out = '\b'; return {};
    case 'f': *out = '\f'; return {};
    case 'n': *out = '\n'; return {};
    case 'r': *out = '\r'; return {};
    case 't': *out = '\t'; return {};
    case 'u': break;
    default: return error_last("invalid escape");
  }
  std::uint32_t cp = 0;
  if (auto f = decode_u_escape(cp)) return f;
  // A scalar value: lone surrogates were refused and a pair joins to at
  // most U+10FFFF.
  len = scan::encode_utf8(cp, out);
  return {};
}

Failure Reader::skip_escape() {
  if (pos_ >= text_.size()) return error_last("EOF while parsing a string");
  switch (text_[pos_++]) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return {};
    case 'u': {
      std::uint32_t ignored = 0;
      return decode_u_escape(ignored);
    }
    default:
      return error_last("invalid escape");
  }
}

// After the opening quote. The result views the text when the string has no
// escapes, else the reader's scratch buffer.
Failure Reader::scan_string(std::string_view& out) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  const std::size_t start = pos_;
  bool high = false;
  const std::size_t i = scan::plain_run_end(p, pos_, n, high);
  if (i < n && p[i] == '"') {
    pos_ = i + 1;
    out = text_.substr(start, i - start);
    if (high && !base::utf8::is_valid(out)) return error_last("invalid unicode code point");
    return {};
  }
  return scan_escaped_string(start, i, high, out);
}

// The rest of a string whose plain run from `start` ended at `i` on
// something other than the closing quote. The decoded text is written into
// `scratch_`, used as a buffer: its size is the room, `used` the text. The
// loop keeps its position and buffer in locals (stores through the buffer's
// `char*` could otherwise alias every member) and hands `pos_` back at each
// exit.
Failure Reader::scan_escaped_string(std::size_t start, std::size_t i, bool high, std::string_view& out) {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  // Room kept past the text: one block, or one escape.
  constexpr std::size_t kRoom = 32;
  std::size_t used = i - start;
  if (scratch_.size() < used + kRoom) scratch_.resize(std::max(scratch_.size() * 2, used + 4 * kRoom));
  char* buf = scratch_.data();
  std::size_t room = scratch_.size();
  std::memcpy(buf, p + start, used);
  unsigned highs_seen = high ? 1u : 0u;
  const auto grow = [&](std::size_t need) {
    scratch_.resize(std::max(room * 2, need + 4 * kRoom));
    buf = scratch_.data();
    room = scratch_.size();
  };
  for (;;) {
    if (i == n) {
      pos_ = n;
      return error_last("EOF while parsing a string");
    }
    const auto c = static_cast<unsigned char>(p[i]);
    std::size_t pos = i + 1;
    if (c == '"') {
      pos_ = pos;
      out = std::string_view(buf, used);
      // Escapes write only valid UTF-8 (lone surrogates are refused), so
      // the copy is valid exactly when its raw runs are: checked only when
      // a run held a byte >= 0x80.
      if (highs_seen != 0 && !base::utf8::is_valid(out)) return error_last("invalid unicode code point");
      return {};
    }
    if (c != '\\') {
      pos_ = pos;
      return error_last("control character (\\u0000-\\u001F) found while parsing a string");
    }
    // The common escapes inline: a one-character escape, or \u with four
    // hex digits naming a character outside the surrogates. Anything else
    // (pairs, errors, the end of the text) goes through parse_escape.
    const unsigned char e = pos < n ? static_cast<unsigned char>(p[pos]) : 0;
    bool done = false;
    if (const char simple = scan::kSimpleEscapes[e]; simple != 0) {
      buf[used++] = simple;
      pos += 1;
      done = true;
    } else if (e == 'u' && n - pos >= 5) {
      const int a = scan::hex_value(p[pos + 1]);
      const int b = scan::hex_value(p[pos + 2]);
      const int d = scan::hex_value(p[pos + 3]);
      const int f = scan::hex_value(p[pos + 4]);
      const auto cp = static_cast<std::uint32_t>((a << 12) | (b << 8) | (d << 4) | f);
      if ((a | b | d | f) >= 0 && (cp < 0xD800 || cp > 0xDFFF)) {
        used += scan::encode_utf8(cp, buf + used);
        pos += 5;
        done = true;
      }
    }
    if (!done) {
      pos_ = pos;
      std::size_t len = 0;
      if (auto fail = parse_escape(buf + used, len)) return fail;
      used += len;
      pos = pos_;
    }
    i = pos;
    // The next plain run, copied as it is scanned: each block is stored
    // whole and the text advances to its first stop.
    for (;;) {
      if (room < used + kRoom) grow(used + kRoom);
#if defined(__SSE2__)
      if (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + used), v);
        const unsigned stops = scan::stop_mask16(v);
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stops == 0) {
          highs_seen |= highs;
          i += 16;
          used += 16;
          continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
        highs_seen |= highs & ((1u << k) - 1u);
        i += k;
        used += k;
        break;
      }
#endif
      // The last bytes of the text (or every run, without SSE2).
      bool tail_high = false;
      const std::size_t end = scan::plain_run_end(p, i, n, tail_high);
      if (tail_high) highs_seen |= 1u;
      if (room < used + (end - i) + kRoom) grow(used + (end - i) + kRoom);
      std::memcpy(buf + used, p + i, end - i);
      used += end - i;
      i = end;
      break;
    }
  }
}

Failure Reader::skip_string() {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  // Escapes are ASCII, so the raw bytes are valid UTF-8 exactly when the
  // string they spell is.
  const std::size_t start = pos_;
  bool high = false;
  for (;;) {
    const std::size_t i = scan::plain_run_end(p, pos_, n, high);
    if (i == n) {
      pos_ = n;
      return error_last("EOF while parsing a string");
    }
    pos_ = i + 1;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"') {
      if (high && !base::utf8::is_valid(text_.substr(start, i - start))) return error_last("invalid unicode code point");
      return {};
    }
    if (c == '\\') {
      if (auto f = skip_escape()) return f;
      continue;
    }
    return error_last("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

Failure Reader::read_null(bool& was_null) {
  was_null = false;
  if (skip_ws() != 'n') return {};
  bump();
  if (auto f = parse_ident("ull")) return f;
  was_null = true;
  return {};
}

Failure Reader::read_string(std::string& out, std::string_view expected) {
  const int c = skip_ws();
  if (c < 0) return error_next("EOF while parsing a value");
  if (c != '"') return invalid_type_here(expected);
  bump();
  std::string_view s;
  if (auto f = scan_string(s)) return f;
  out.assign(s);
  return {};
}

Failure Reader::read_bool(bool& out, std::string_view expected) {
  const int c = skip_ws();
  if (c < 0) return error_next("EOF while parsing a value");
  if (c == 't') {
    bump();
    if (auto f = parse_ident("rue")) return f;
    out = true;
    return {};
  }
  if (c == 'f') {
    bump();
    if (auto f = parse_ident("alse")) return f;
    out = false;
    return {};
  }
  return invalid_type_here(expected);
}

Error Reader::invalid_type_here(std::string_view expected) {
  std::string found;
  switch (peek()) {
    case 'n':
      bump();
      if (auto f = parse_ident("ull")) return *f;
      found = "null";
      break;
    case 't':
      bump();
      if (auto f = parse_ident("rue")) return *f;
      found = "boolean `true`";
      break;
    case 'f':
      bump();
      if (auto f = parse_ident("alse")) return *f;
      found = "boolean `false`";
      break;
    case '-': case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
    case '8': case '9': {
      std::size_t start = 0;
      if (auto f = scan_number(start)) return *f;
      const std::string_view t = text_.substr(start, pos_ - start);
      if (wording_ == NumberWording::Detailed && !is_plain_integer(t)) {
        double d = 0;
        if (auto f = float_of_text(t, d)) return *f;
      }
      found = describe_number(t, wording_);
      break;
    }
    case '"': {
      bump();
      std::string_view s;
      if (auto f = scan_string(s)) return *f;
      found = "string " + quote_for_error(s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return error_next("expected value");
  }
  return fix(invalid_type(found, expected));
}

// ---- 4. numbers and the number readers ---------------------------------------

Failure Reader::scan_number(std::size_t& start) {
  start = pos_;
  const std::size_t n = text_.size();
  if (peek() == '-') bump();
  if (pos_ >= n) return error_last("invalid number");
  const char first = text_[pos_++];
  if (first == '0') {
    if (scan::is_digit(peek())) return error_next("invalid number");
  } else if (first >= '1' && first <= '9') {
    while (scan::is_digit(peek())) bump();
  } else {
    return error_last("invalid number");
  }
  if (peek() == '.') {
    bump();
    bool any = false;
    while (scan::is_digit(peek())) {
      bump();
      any = true;
    }
    if (!any) return error_next(peek() >= 0 ? "invalid number" : "EOF while parsing a value");
  }
  if (peek() == 'e' || peek() == 'E') {
    bump();
    if (peek() == '+' || peek() == '-') bump();
    if (pos_ >= n) return error_last("invalid number");
    if (!scan::is_digit(text_[pos_++])) return error_last("invalid number");
    while (scan::is_digit(peek())) bump();
  }
  return {};
}

Failure Reader::float_of_text(std::string_view t, double& out) {
  const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec == std::errc::result_out_of_range) {
    // from_chars reports underflow and overflow alike; a value too small for
    // a double reads as zero, one too large is refused.
    const std::size_t e = t.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
    if (!tiny) return error_last("number out of range");
    out = t[0] == '-' ? -0.0 : 0.0;
  }
  return {};
}

struct Reader::IntToken {
  enum class Sort { Unsigned, Signed, Float } sort = Sort::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

Failure Reader::read_int_token(IntToken& tok, std::string_view type) {
  const int c = skip_ws();
  if (c < 0) return error_next("EOF while parsing a value");
  if (c != '-' && !scan::is_digit(c)) return invalid_type_here(type);
  std::size_t start = 0;
  if (auto f = scan_number(start)) return f;
  const std::string_view t = text_.substr(start, pos_ - start);
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (is_plain_integer(t)) {
    if (t[0] == '-') {
      if (std::from_chars(first, last, tok.i).ec == std::errc{}) {
        tok.sort = IntToken::Sort::Signed;
        return {};
      }
    } else if (std::from_chars(first, last, tok.u).ec == std::errc{}) {
      tok.sort = IntToken::Sort::Unsigned;
      return {};
    }
  }
  tok.sort = IntToken::Sort::Float;
  return float_of_text(t, tok.f);
}

namespace {

template <class T>
Failure take_integer(const Reader& r, std::uint64_t u, std::int64_t i, bool is_signed, T& out,
                     std::string_view type) {
  if (is_signed) {
    if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
      return r.fix(invalid_value(fmt::format("integer `{}`", i), type));
    }
    out = static_cast<T>(i);
    return {};
  }
  if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
    return r.fix(invalid_value(fmt::format("integer `{}`", u), type));
  }
  out = static_cast<T>(u);
  return {};
}

}  // namespace

#define TAVRIN_JSON_INT_READER(NAME, T)                                                         \
  Failure Reader::NAME(T& out, std::string_view type) {                                         \
    IntToken tok;                                                                               \
    if (auto f = read_int_token(tok, type)) return f;                                           \
    if (tok.sort == IntToken::Sort::Float) {                                                    \
      return fix(invalid_type(fmt::format("floating point `{}`", base::json_float_text(tok.f)), \
                              type));                                                           \
    }                                                                                           \
    return take_integer<T>(*this, tok.u, tok.i, tok.sort == IntToken::Sort::Signed, out, type); \
  }

TAVRIN_JSON_INT_READER(read_i64, std::int64_t)
TAVRIN_JSON_INT_READER(read_u64, std::uint64_t)
TAVRIN_JSON_INT_READER(read_i32, std::int32_t)
TAVRIN_JSON_INT_READER(read_u32, std::uint32_t)
#undef TAVRIN_JSON_INT_READER

Failure Reader::read_f64(double& out, std::string_view type) {
  IntToken tok;
  if (auto f = read_int_token(tok, type)) return f;
  switch (tok.sort) {
    case IntToken::Sort::Unsigned: out = static_cast<double>(tok.u); break;
    case IntToken::Sort::Signed: out = static_cast<double>(tok.i); break;
    case IntToken::Sort::Float: out = tok.f; break;
  }
  return {};
}

Failure Reader::read_f32(float& out, std::string_view type) {
  double d = 0;
  if (auto f = read_f64(d, type)) return f;
  out = narrow_to_float(d);
  return {};
}

// ---- 5. skipping and raw spans (documents: document_reader.cpp) --------------

Failure Reader::skip_key_and_colon() {
  const int c = skip_ws();
  if (c != '"') return error_next(c < 0 ? "EOF while parsing an object" : "key must be a string");
  bump();
  if (auto f = skip_string()) return f;
  const int d = skip_ws();
  if (d == ':') {
    bump();
    return {};
  }
  return error_next(d < 0 ? "EOF while parsing an object" : "expected `:`");
}

namespace {

// The fast check of a skipped value. It only says whether the value is
// well-formed, so it carries no error texts or positions: a value it refuses
// is walked again by the exact walk, which says what is wrong and where (or
// accepts it, when this check refused something merely unusual). What it
// accepts, the exact walk must accept too, ending at the same byte.

// A member name and its colon, from the whitespace before the name.
[[gnu::always_inline]] inline bool fast_skip_key(const char* p, std::size_t n, std::size_t& i) {
  scan::fast_ws(p, n, i);
  if (i >= n || p[i] != '"') return false;
  ++i;
  bool escaped = false;
  if (!scan::fast_skip_string(p, n, i, escaped)) return false;
  scan::fast_ws(p, n, i);
  if (i >= n || p[i] != ':') return false;
  ++i;
  return true;
}

// One whole value from `io` (whitespace first); past it, or false. The open
// brackets live in `open`, so any depth is safe.
bool fast_skip_value(const char* p, std::size_t n, std::size_t& io, std::vector<char>& open) {
  open.clear();
  std::size_t i = io;
  for (;;) {
    // One value is due here.
    scan::fast_ws(p, n, i);
    if (i >= n) return false;
    const char c = p[i];
    switch (c) {
      case '"':
        ++i;
        if (bool escaped = false; !scan::fast_skip_string(p, n, i, escaped)) return false;
        break;
      case 'n':
        if (n - i < 4 || std::memcmp(p + i, "null", 4) != 0) return false;
        i += 4;
        break;
      case 't':
        if (n - i < 4 || std::memcmp(p + i, "true", 4) != 0) return false;
        i += 4;
        break;
      case 'f':
        if (n - i < 5 || std::memcmp(p + i, "false", 5) != 0) return false;
        i += 5;
        break;
      case '[':
      case '{': {
        ++i;
        scan::fast_ws(p, n, i);
        if (i < n && p[i] == (c == '[' ? ']' : '}')) {
          ++i;
          break;
        }
        open.push_back(c);
        if (c == '{' && !fast_skip_key(p, n, i)) return false;
        continue;
      }
      default:
        if (!scan::fast_skip_number(p, n, i)) return false;
        break;
    }
    // A value ended: close what ends with it, or move to the next element.
    for (;;) {
      if (open.empty()) {
        io = i;
        return true;
      }
      scan::fast_ws(p, n, i);
      if (i >= n) return false;
      const char top = open.back();
      const char d = p[i];
      if (d == ',') {
        ++i;
        if (top == '{' && !fast_skip_key(p, n, i)) return false;
        break;
      }
      if (d != (top == '[' ? ']' : '}')) return false;
      ++i;
      open.pop_back();
    }
  }
}

}  // namespace

Failure Reader::skip_value() {
  std::size_t i = pos_;
  if (fast_skip_value(text_.data(), text_.size(), i, skip_stack_)) {
    pos_ = i;
    return {};
  }
  return skip_value_exact();
}

// Iterative: the open brackets live in `skip_stack_`, never on the call
// stack, so hostile nesting of any depth costs only that vector.
Failure Reader::skip_value_exact() {
  std::vector<char>& open = skip_stack_;
  open.clear();
  for (;;) {
    // One value is due here.
    const int c = skip_ws();
    switch (c) {
      case -1:
        return error_next("EOF while parsing a value");
      case 'n':
        bump();
        if (auto f = parse_ident("ull")) return f;
        break;
      case 't':
        bump();
        if (auto f = parse_ident("rue")) return f;
        break;
      case 'f':
        bump();
        if (auto f = parse_ident("alse")) return f;
        break;
      case '"':
        bump();
        if (auto f = skip_string()) return f;
        break;
      case '[':
      case '{': {
        bump();
        const int d = skip_ws();
        if (d == (c == '[' ? ']' : '}')) {
          bump();
          break;  // empty: a complete value
        }
        if (d < 0 && c == '[') return error_next("EOF while parsing a list");
        open.push_back(static_cast<char>(c));
        if (c == '{') {
          if (auto f = skip_key_and_colon()) return f;
        }
        continue;  // the first element or member value is due
      }
      default: {
        if (c != '-' && !scan::is_digit(c)) return error_next("expected value");
        std::size_t start = 0;
        if (auto f = scan_number(start)) return f;
        break;
      }
    }
    // A value ended: close what ends with it, or move to the next element.
    for (;;) {
      if (open.empty()) return {};
      const char top = open.back();
      const char close = top == '[' ? ']' : '}';
      const int d = skip_ws();
      if (d == ',') {
        bump();
        // A comma must lead to another element or member: a closing bracket
        // here is the same "trailing comma" the document road reports.
        const int e = skip_ws();
        if (e == close) return error_next("trailing comma");
        if (e < 0) return error_next("EOF while parsing a value");
        if (top == '{') {
          if (auto f = skip_key_and_colon()) return f;
        }
        break;
      }
      if (d == close) {
        bump();
        open.pop_back();
        continue;
      }
      if (d < 0) return error_next(top == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
      return error_next(top == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
    }
  }
}

Failure Reader::raw_value(std::string_view& out) {
  skip_ws();
  const std::size_t start = pos_;
  if (auto f = skip_value()) return f;
  out = text_.substr(start, pos_ - start);
  return {};
}

float narrow_to_float(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (d > kMax || d < -kMax) {
    // Values that round to the largest float still do; only those past the
    // rounding midpoint become infinite.
    const float limit = std::numeric_limits<float>::max();
    const double midpoint = kMax + std::ldexp(1.0, 103);  // half an ulp of FLT_MAX
    if (std::fabs(d) < midpoint) return d > 0 ? limit : -limit;
    return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(d);
}

// ---- 6. whole-text entry points ------------------------------------------------

namespace {
thread_local std::uint64_t t_reader_passes = 0;
}  // namespace

std::uint64_t reader_passes() { return t_reader_passes; }
void detail::count_reader_pass() { ++t_reader_passes; }

std::expected<Value, Error> parse(std::string_view text) {
  Reader r(text);
  Value v;
  if (auto f = r.read_value(v)) return std::unexpected(std::move(*f));
  if (auto f = r.finish()) return std::unexpected(std::move(*f));
  return v;
}

std::expected<std::string_view, Error> value_text(std::string_view text) {
  Reader r(text);
  std::string_view out;
  if (auto f = r.raw_value(out)) return std::unexpected(std::move(*f));
  if (auto f = r.finish()) return std::unexpected(std::move(*f));
  return out;
}

}  // namespace json

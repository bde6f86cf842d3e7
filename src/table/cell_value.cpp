#include "table/cell_value.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "base/hash.hpp"

namespace table {

namespace {

// One random seed per process for every key hash of the grid engine.
std::uint64_t process_seed() {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

void append_int(std::string& out, std::int64_t v) {
  std::array<char, 24> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  out.append(buf.data(), r.ptr);
}

// Fixed notation of a finite `x` with `Digits` decimals (0 to 9), from the
// exact binary value (ties to even, the sign kept on a value that rounds to
// zero), as std::to_chars writes it but without its general machinery: a
// filter over a million float cells formats every one of them. The number
// of decimals is a template argument so that the divisions by its power of
// ten are multiplications, and with up to three decimals the scaled
// mantissa fits 64 bits, so the usual values round without 128-bit shifts.
// `fixed_units` finds |x| in units of the last decimal, rounded, and the
// sign; false outside the range it covers (the caller then asks
// std::to_chars). `fast_fixed_digits` writes the text from them and
// returns its length, or 0 outside that range.
template <int Digits>
constexpr std::uint64_t kDecimalScale = [] {
  std::uint64_t p = 1;
  for (int i = 0; i < Digits; ++i) p *= 10;
  return p;
}();

template <int Digits>
bool fixed_units(double x, bool& negative, std::uint64_t& units) {
  static_assert(Digits >= 0 && Digits <= 9);
  constexpr std::uint64_t kScale = kDecimalScale<Digits>;
  const auto bits = std::bit_cast<std::uint64_t>(x);
  negative = (bits >> 63) != 0;
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // |x| * 10^digits = mantissa * scale * 2^exponent, mantissa * scale < 2^83.
  units = 0;
  if (Digits <= 3 && exponent < 0 && exponent > -64) {
    // mantissa * scale < 2^63: the whole computation in 64 bits.
    const std::uint64_t scaled = mantissa * kScale;
    const int shift = -exponent;
    const std::uint64_t whole = scaled >> shift;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    units = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
  } else if (Digits <= 3 && exponent <= -64) {
    units = 0;  // below half a unit of the last decimal (scaled < 2^63 <= half)
  } else {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kScale;
    unsigned __int128 rounded = 0;
    if (exponent >= 0) {
      if (exponent > 40) return false;
      rounded = scaled << exponent;
    } else if (-exponent < 128) {
      const int shift = -exponent;
      const unsigned __int128 whole = scaled >> shift;
      const unsigned __int128 rest = scaled - (whole << shift);
      const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
      rounded = whole + ((rest > half || (rest == half && (whole & 1) != 0)) ? 1 : 0);
    }  // else below 2^-44: rounds to zero
    if ((rounded >> 64) != 0) return false;
    units = static_cast<std::uint64_t>(rounded);
  }
  return true;
}

template <int Digits>
std::size_t fast_fixed_digits(char* out, double x) {
  constexpr std::uint64_t kScale = kDecimalScale<Digits>;
  bool negative = false;
  std::uint64_t units = 0;
  if (!fixed_units<Digits>(x, negative, units)) return 0;
  char* p = out;
  if (negative) *p++ = '-';
  p = std::to_chars(p, p + 24, units / kScale).ptr;
  if constexpr (Digits > 0) {
    *p++ = '.';
    std::uint64_t frac = units % kScale;
    for (int i = Digits - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + frac % 10);
      frac /= 10;
    }
    p += Digits;
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t fast_fixed(char* out, double x, int digits) {
  switch (digits) {
    case 0: return fast_fixed_digits<0>(out, x);
    case 1: return fast_fixed_digits<1>(out, x);
    case 2: return fast_fixed_digits<2>(out, x);
    case 3: return fast_fixed_digits<3>(out, x);
    case 4: return fast_fixed_digits<4>(out, x);
    case 5: return fast_fixed_digits<5>(out, x);
    case 6: return fast_fixed_digits<6>(out, x);
    case 7: return fast_fixed_digits<7>(out, x);
    case 8: return fast_fixed_digits<8>(out, x);
    case 9: return fast_fixed_digits<9>(out, x);
    default: return 0;
  }
}

// `x` finite; `buf` of at least 352 characters (1.8e308 with 9 decimals
// needs about 320).
std::size_t fixed_chars(char* buf, double x, int digits) {
  if (std::size_t n = fast_fixed(buf, x, digits)) return n;
  auto r = std::to_chars(buf, buf + 352, x, std::chars_format::fixed, digits);
  return static_cast<std::size_t>(r.ptr - buf);
}

}  // namespace

void append_fixed(std::string& out, double x, int digits) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return;
  }
  std::array<char, 352> buf;
  out.append(buf.data(), fixed_chars(buf.data(), x, digits));
}

std::string_view int_display_text(std::int64_t v, char* buf) {
  auto r = std::to_chars(buf, buf + kNumberTextMax, v);
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

std::string_view float_display_text(double x, char* buf) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return {buf, fixed_chars(buf, x, 2)};
}

char float_display_first_byte(double x) {
  if (std::isnan(x)) return 'N';
  if (std::isinf(x)) return x < 0 ? '-' : 'i';
  bool negative = false;
  std::uint64_t units = 0;
  if (!fixed_units<2>(x, negative, units)) {
    char buf[kNumberTextMax];
    return float_display_text(x, buf)[0];
  }
  if (negative) return '-';
  // The whole part's leading digit (0 for a value below one).
  std::uint64_t whole = units / kDecimalScale<2>;
  while (whole >= 10) whole /= 10;
  return static_cast<char>('0' + whole);
}

std::string fixed_text(double x, int digits) {
  std::string s;
  append_fixed(s, x, digits);
  return s;
}

double CellValue::number() const {
  if (auto* i = as_int()) return static_cast<double>(*i);
  if (auto* f = as_float()) return *f;
  return 0.0;
}

void CellValue::append_text(std::string& out) const {
  switch (kind()) {
    case Kind::Empty: return;
    case Kind::Text: out += *as_text(); return;
    case Kind::Int: append_int(out, *as_int()); return;
    case Kind::Float: append_fixed(out, *as_float(), 2); return;
    case Kind::Bool: out += *as_bool() ? "true" : "false"; return;
    case Kind::NotAvailable: out += "n/a"; return;
  }
}

std::string CellValue::to_text() const {
  if (auto* t = as_text()) return *t;
  std::string s;
  append_text(s);
  return s;
}

bool CellValue::text_eq(std::string_view text) const {
  switch (kind()) {
    case Kind::Empty: return text.empty();
    case Kind::Text: return *as_text() == text;
    case Kind::Bool: return text == (*as_bool() ? "true" : "false");
    case Kind::NotAvailable: return text == "n/a";
    case Kind::Int: {
      std::array<char, 24> buf;
      auto r = std::to_chars(buf.data(), buf.data() + buf.size(), *as_int());
      return text == std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    }
    case Kind::Float: {
      double x = *as_float();
      if (std::isnan(x)) return text == "NaN";
      if (std::isinf(x)) return text == (x < 0 ? "-inf" : "inf");
      // Formatted on the stack (bounded by the double's range), never on the
      // heap: this runs once per row in path lookups.
      std::array<char, 352> buf;
      return text == std::string_view(buf.data(), fixed_chars(buf.data(), x, 2));
    }
  }
  return false;
}

Ordering CellValue::compare(const CellValue& a, const CellValue& b) {
  bool an = a.is_numeric();
  bool bn = b.is_numeric();
  if (an && bn) {
    double x = a.number();
    double y = b.number();
    if (x < y) return Ordering::Less;
    if (x > y) return Ordering::Greater;
    return Ordering::Equal;
  }
  if (an) return Ordering::Less;
  if (bn) return Ordering::Greater;
  // Texts compare without copies; the rest have short fixed texts.
  std::string sa;
  std::string sb;
  std::string_view ta;
  std::string_view tb;
  if (auto* t = a.as_text()) {
    ta = *t;
  } else {
    a.append_text(sa);
    ta = sa;
  }
  if (auto* t = b.as_text()) {
    tb = *t;
  } else {
    b.append_text(sb);
    tb = sb;
  }
  int c = ta.compare(tb);
  return c < 0 ? Ordering::Less : c > 0 ? Ordering::Greater : Ordering::Equal;
}

GroupKey::View GroupKey::View::of(const CellValue& v) {
  switch (v.kind()) {
    case CellValue::Kind::Empty:
    case CellValue::Kind::NotAvailable: break;
    case CellValue::Kind::Text: return of_text(*v.as_text());
    case CellValue::Kind::Int: return of_int(*v.as_int());
    case CellValue::Kind::Float: return of_float(*v.as_float());
    case CellValue::Kind::Bool: return of_bool(*v.as_bool());
  }
  return View{};
}

GroupKey GroupKey::from_value(const CellValue& v) { return from_view(View::of(v)); }

GroupKey GroupKey::from_view(const View& v) {
  GroupKey k;
  k.kind_ = v.kind;
  k.bits_ = v.bits;
  k.text_ = std::string(v.text);
  return k;
}

GroupKey GroupKey::from_value(CellValue&& v) {
  if (v.kind() != CellValue::Kind::Text) return from_value(static_cast<const CellValue&>(v));
  GroupKey k;
  k.kind_ = Kind::Text;
  k.text_ = std::move(*const_cast<std::string*>(v.as_text()));
  return k;
}

std::uint64_t hash_group_key(GroupKey::View key, std::uint64_t salt) {
  std::uint64_t seed = process_seed() ^ salt;
  if (key.kind == GroupKey::Kind::Text && key.text.size() <= 16) {
    // Short texts (most grouping keys): the bytes as two words, each mixed
    // in through a bijection keyed by the seed, then the length. Texts of
    // one length never collide in full; across lengths a collision depends
    // on the secret seed.
    std::uint64_t w[2] = {0, 0};
    short_text_words(key.text, w);
    std::uint64_t h = base::splitmix64_mix(w[0] ^ seed);
    h = base::splitmix64_mix(h ^ w[1] ^ (seed * base::kSplitMixIncrement));
    return base::splitmix64_mix(h ^ (key.text.size() + 1) * base::kSplitMixIncrement);
  }
  if (key.kind == GroupKey::Kind::Text) {
    base::SipHasher13 h(seed, 1);
    h.write_str(key.text);
    return h.finish();
  }
  // Scalar payloads: mix the variant number into the bits, then finalise.
  return base::splitmix64_mix(key.bits ^ seed ^ (static_cast<std::uint64_t>(key.kind) * base::kSplitMixIncrement));
}

NumberFormat parse_number_format(std::string_view code) {
  if (code.size() < 3) return {};
  char d = code[2];
  if (d < '0' || d > '9') return {};
  auto digits = static_cast<std::uint8_t>(d - '0');
  if (code.substr(0, 2) == "PC") return {1, digits};
  if (code.substr(0, 2) == "DP") return {2, digits};
  return {};
}

std::string format_number(NumberFormat format, const CellValue& value) {
  if (format.kind == 0 || !value.is_numeric()) return value.to_text();
  double x = value.number();
  std::string s;
  if (format.kind == 1) {
    append_fixed(s, x * 100.0, format.digits);
    s += '%';
  } else {
    append_fixed(s, x, format.digits);
  }
  return s;
}

CellStyle CellStyle::named(std::string renderer) {
  CellStyle s;
  s.renderer = std::move(renderer);
  return s;
}

ColumnSpec ColumnSpec::make(std::string name) {
  ColumnSpec s;
  s.title = name;
  s.id = std::move(name);
  return s;
}

ColumnSpec ColumnSpec::with_title(ColumnSpec spec, std::string text) {
  spec.title = std::move(text);
  return spec;
}

ColumnSpec ColumnSpec::with_format(ColumnSpec spec, std::string text) {
  spec.format = std::move(text);
  return spec;
}

ColumnSpec ColumnSpec::with_style(ColumnSpec spec, CellStyle style) {
  spec.style = std::move(style);
  return spec;
}

std::size_t RendererTable::Hash::operator()(std::string_view s) const {
  base::SipHasher13 h(process_seed(), 2);
  h.write_str(s);
  return h.finish();
}

const RendererInfo* RendererTable::get(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? nullptr : &it->second;
}

RendererTable cell_renderer_table() {
  RendererTable t;
  t.insert("Bar", RendererInfo{{0}, 2});
  t.insert("SignedBar", RendererInfo{{0, 1}, 3});
  return t;
}

}  // namespace table

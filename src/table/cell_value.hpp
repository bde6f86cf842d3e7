#pragma once
// Cell values, group keys, number formats and column specs.
//
// `CellValue` is the one kind of value every grid shows. The grid shows it as
// text, orders it, groups by it (through `GroupKey`) and formats numbers by a
// column's `NumberFormat`. Everything here is a plain value: no state, any
// thread.
//
// Traps that must stay handled:
// - `CellValue::compare` makes a NaN equal to every number, so it is not a
//   strict weak order: never hand it to std::sort or an ordered container.
//   Sorts that may see NaN are stable and tie-break through a total order.
// - The smallest Int prints through std::to_chars, never by negation.
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace table {

struct NotAvailableTag {
  friend bool operator==(NotAvailableTag, NotAvailableTag) = default;
};

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

class CellValue {
 public:
  // Variant numbers; the order is part of the contract (display, hashing).
  enum class Kind : std::uint8_t { Empty = 0, Text = 1, Int = 2, Float = 3, Bool = 4, NotAvailable = 5 };
  using Storage = std::variant<std::monostate, std::string, std::int64_t, double, bool, NotAvailableTag>;

  CellValue() = default;
  static CellValue empty() { return {}; }
  static CellValue text(std::string s) { return CellValue(Storage(std::in_place_index<1>, std::move(s))); }
  static CellValue integer(std::int64_t v) { return CellValue(Storage(std::in_place_index<2>, v)); }
  static CellValue floating(double v) { return CellValue(Storage(std::in_place_index<3>, v)); }
  static CellValue boolean(bool v) { return CellValue(Storage(std::in_place_index<4>, v)); }
  static CellValue not_available() { return CellValue(Storage(std::in_place_index<5>)); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_empty() const { return kind() == Kind::Empty; }
  bool is_numeric() const { return kind() == Kind::Int || kind() == Kind::Float; }
  const std::string* as_text() const { return std::get_if<1>(&v_); }
  const std::int64_t* as_int() const { return std::get_if<2>(&v_); }
  const double* as_float() const { return std::get_if<3>(&v_); }
  const bool* as_bool() const { return std::get_if<4>(&v_); }
  // Int converted or Float as is; 0 for anything else (check is_numeric).
  double number() const;
  const Storage& storage() const { return v_; }

  // The display text: "" / text / decimal / two fixed decimals / "true",
  // "false" / "n/a".
  std::string to_text() const;
  // Appends the display text to `out` (no temporary for Text).
  void append_text(std::string& out) const;
  // True exactly when the display text equals `text`, without building it.
  bool text_eq(std::string_view text) const;
  // Numbers first (numerically, NaN equal to every number), then the display
  // texts bytewise with a prefix first.
  static Ordering compare(const CellValue& a, const CellValue& b);

  // Structural equality (same variant, same payload; NaN unequal to itself).
  friend bool operator==(const CellValue& a, const CellValue& b) { return a.v_ == b.v_; }

 private:
  explicit CellValue(Storage v) : v_(std::move(v)) {}
  Storage v_;
};

// Fixed notation with `digits` decimals, ties to even on the exact value,
// "-" kept on negative values that round to zero; "inf", "-inf", "NaN".
std::string fixed_text(double x, int digits);
void append_fixed(std::string& out, double x, int digits);

// The display texts of CellValue::integer and CellValue::floating written
// into a caller's buffer of kNumberTextMax characters (a float with two
// decimals needs up to about 312), for passes over a column of numbers that
// must not allocate per cell. The view points into `buf`, or at a constant.
inline constexpr std::size_t kNumberTextMax = 352;
std::string_view int_display_text(std::int64_t v, char* buf);
std::string_view float_display_text(double x, char* buf);
// The first byte of float_display_text(x), without writing the rest.
char float_display_first_byte(double x);

// The grouping form of a value: Empty (from Empty and NotAvailable), Text,
// Int, Float (compared by bit pattern), Bool.
class GroupKey {
 public:
  enum class Kind : std::uint8_t { Empty = 0, Text = 1, Int = 2, Float = 3, Bool = 4 };

  GroupKey() = default;
  static GroupKey from_value(const CellValue& v);
  static GroupKey from_value(CellValue&& v);
  struct View;
  static GroupKey from_view(const View& v);

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  std::uint64_t bits() const { return bits_; }

  friend bool operator==(const GroupKey& a, const GroupKey& b) {
    return a.kind_ == b.kind_ && a.bits_ == b.bits_ && a.text_ == b.text_;
  }

  // A borrowed form for lookups that must not copy a text.
  struct View {
    Kind kind = Kind::Empty;
    std::uint64_t bits = 0;
    std::string_view text;
    static View of(const CellValue& v);
    // The key of a text / integer / float / boolean payload read in place,
    // without making the value; `of` forms a value's key through them
    // (Empty and NotAvailable: a default View).
    static View of_text(std::string_view t) { return View{Kind::Text, 0, t}; }
    static View of_int(std::int64_t i) { return View{Kind::Int, static_cast<std::uint64_t>(i), {}}; }
    static View of_float(double f) { return View{Kind::Float, std::bit_cast<std::uint64_t>(f), {}}; }
    static View of_bool(bool b) { return View{Kind::Bool, b ? 1u : 0u, {}}; }
    friend bool operator==(const View& a, const View& b) {
      return a.kind == b.kind && a.bits == b.bits && a.text == b.text;
    }
  };
  View view() const { return View{kind_, bits_, text_}; }

 private:
  Kind kind_ = Kind::Empty;
  std::uint64_t bits_ = 0;  // Int as two's complement, Float bits, Bool 0/1
  std::string text_;
};

// Hash of a key from its variant number and payload, seeded once per process.
std::uint64_t hash_group_key(GroupKey::View key, std::uint64_t salt);

// The bytes of a text of at most 16 bytes as two little-endian words, zero
// past the end (`w` must start zeroed): what a copy into zeroed words gives,
// read in whole words (overlapping where the text is shorter) instead of a
// variable-length copy whose bytes the next read must wait for.
inline void short_text_words(std::string_view t, std::uint64_t (&w)[2]) {
  const char* p = t.data();
  const std::size_t n = t.size();
  if constexpr (std::endian::native != std::endian::little) {
    std::memcpy(w, p, n);
    return;
  }
  const auto u8 = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
  if (n >= 8) {
    std::memcpy(&w[0], p, 8);
    if (n > 8) {
      std::uint64_t tail;
      std::memcpy(&tail, p + n - 8, 8);
      w[1] = tail >> (8 * (16 - n));
    }
  } else if (n >= 4) {
    std::uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w[0] = lo | ((static_cast<std::uint64_t>(hi) >> (8 * (8 - n))) << 32);
  } else if (n > 0) {
    w[0] = u8(0) | (u8(n / 2) << (8 * (n / 2))) | (u8(n - 1) << (8 * (n - 1)));
  }
}

struct NumberFormat {
  std::uint8_t kind = 0;    // 0 plain, 1 percent, 2 fixed decimals
  std::uint8_t digits = 0;  // 0..9
  friend bool operator==(const NumberFormat&, const NumberFormat&) = default;
};

NumberFormat parse_number_format(std::string_view code);
std::string format_number(NumberFormat format, const CellValue& value);

// A column's cell style: the grid interprets only `renderer`; the rest is
// carried to the column for its painters.
struct CellStyle {
  std::string renderer;
  std::string colour;
  std::string background_colour;
  std::string text_colour;
  std::map<std::string, std::string> options;  // value colour aliases

  static CellStyle named(std::string renderer);
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

struct ColumnSpec {
  std::string id;
  std::string title;
  CellStyle style;
  std::string format;
  float width = 110.0f;
  bool hidden = false;
  std::uint8_t align = 0;
  std::uint8_t aggregate = 0;

  static ColumnSpec make(std::string name);  // id = title = name, other defaults
  static ColumnSpec with_title(ColumnSpec spec, std::string text);
  static ColumnSpec with_format(ColumnSpec spec, std::string text);
  static ColumnSpec with_style(ColumnSpec spec, CellStyle style);
};

struct RendererInfo {
  std::vector<std::uint8_t> extremes;  // 0 maximum, 1 minimum
  std::uint16_t painter = 0;
};

class RendererTable {
 public:
  void insert(std::string name, RendererInfo info) { map_.insert_or_assign(std::move(name), std::move(info)); }
  // The entry stored under exactly `name` (case-sensitive), or null.
  const RendererInfo* get(std::string_view name) const;
  std::size_t size() const { return map_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
  };
  std::unordered_map<std::string, RendererInfo, Hash, std::equal_to<>> map_;
};

// "Bar" (painter 2, [max]) and "SignedBar" (painter 3, [max, min]).
RendererTable cell_renderer_table();

}  // namespace table

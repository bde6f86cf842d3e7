#pragma once
// The pull reader over JSON text.
//
// One `Reader` walks one text front to back, once. Record readers call its
// steps in the order the text dictates (open an object, take each key, read
// or skip each value, close it) so a record is read straight from text
// without building a `Value`. Every step that fails returns an `Error` whose
// position is the one the step defines:
//   - syntax errors stand on the offending character (at the end of the
//     text, on its last character);
//   - errors raised by a record's reader stand on the last character read
//     (`Reader::fix`).
//
// Nesting: each object or array that is read (not skipped) counts one level;
// 127 open levels are accepted and opening the 128th fails with "recursion
// limit exceeded" at its bracket. Skipped values are checked for syntax with
// their own bracket stack, iteratively, and do not count, so any depth of
// skipped input is safe.
//
// The reader keeps no state beyond its text and position; it never allocates
// for values it only skips.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"

namespace json {

// Passes over text started on the calling thread (each `Reader` is one):
// what shows that an inbound body is read once where it enters.
std::uint64_t reader_passes();
namespace detail {
void count_reader_pass();
// One entry of the document road's tape (document_reader.cpp).
struct TapeEntry;
class Tape;
struct BuildFrom;
// Containers the document road's fast form refused on the calling thread
// (the exact road then read them): only ill-formed text and text past the
// nesting limit are refused, which the tests check.
std::uint64_t fast_road_refusals();
// Whether the document road decodes strings with escapes 32 bytes at a
// time where the processor can (the default) or 16: the tests read both
// ways. Returns the previous choice.
bool set_wide_decode(bool on);
}  // namespace detail

// One element of an array of scalars, as `Reader::read_scalars` reads it.
struct Scalar {
  enum class Kind : std::uint8_t { Null, False, True, Number, String };
  Kind kind = Kind::Null;
  // Number: whether `number` holds its value. It does for the common shape
  // (no exponent, at most 19 digits whose integer is at most 2^53, at most
  // 22 after the point): that integer over an exactly held power of ten is
  // one correctly rounded operation on exact operands, so the same double
  // as a full parse of the text. Other numbers are left to the caller's
  // own reading of `text`.
  bool exact = false;
  double number = 0;
  // Number: its text as written. String: the decoded value, viewing the
  // reader's text or (for a string with escapes) a buffer the reader keeps
  // until its next read_scalars.
  std::string_view text;
};

class Reader {
 public:
  // Levels a reader may have open at once, counting the one being opened:
  // the 128th opening bracket is refused.
  static constexpr int kDepthLimit = 128;

  explicit Reader(std::string_view text, NumberWording wording = NumberWording::Detailed)
      : text_(text), wording_(wording) {
    detail::count_reader_pass();
  }

  std::string_view text() const { return text_; }
  std::size_t offset() const { return pos_; }
  NumberWording number_wording() const { return wording_; }

  // ---- positions ------------------------------------------------------------
  // At the last byte read.
  Error error_last(std::string message) const;
  // At the next byte (at the end of the text: the last byte).
  Error error_next(std::string message) const;
  // Gives an error without a position the position of the last byte read.
  Error fix(Error e) const;

  // ---- bytes ----------------------------------------------------------------
  // Skips space, tab, line feed and carriage return; the next byte or -1.
  int skip_ws() {
    if (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') return static_cast<unsigned char>(text_[pos_]);
    return skip_ws_run();
  }
  int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }
  void bump() { ++pos_; }

  // ---- nesting --------------------------------------------------------------
  // At an opening bracket: counts one level and consumes the bracket.
  Failure enter();
  void leave() { ++remaining_depth_; }

  // ---- objects --------------------------------------------------------------
  // Steps through an object after `enter()` consumed its '{'. `first` starts
  // true. Sets `has` false at the closing brace (not consumed); otherwise
  // `key` is the decoded name, valid until the next string is read.
  Failure next_key(bool& first, bool& has, std::string_view& key);
  // The ':' between a name and its value.
  Failure object_colon();
  // After the last member: consumes the '}'.
  Failure end_object();

  // ---- arrays ---------------------------------------------------------------
  // Steps through an array after `enter()` consumed its '['. Sets `has` false
  // at the closing bracket (not consumed); otherwise an element follows.
  Failure next_element(bool& first, bool& has);
  // After the last element read: consumes the ']'; anything else is
  // "trailing characters" (or "trailing comma" for ",]").
  Failure end_array();
  // Reads the run of elements that follows (after `enter()` consumed the
  // '[', or after elements stepped through with next_element, `first` as
  // they left it) in one loop, while each is a null, a boolean, a number
  // or a string; `out` views them, in a buffer of the reader's that its
  // next read_scalars reuses. True when it stopped at the closing bracket
  // (not consumed: end_array follows). False when it stopped before an
  // element it leaves to the steps (next_element and a value reader): a
  // container, or anything a step refuses, which that step then words
  // where it would have. Each element is read as the steps read it
  // (read_null, read_bool, read_string, raw_value): the two roads accept
  // the same text and end at the same byte.
  bool read_scalars(std::span<const Scalar>& out, bool& first);

  // ---- whole texts ----------------------------------------------------------
  // Only whitespace may remain, else "trailing characters".
  Failure finish();

  // ---- values (each skips leading whitespace) -------------------------------
  // A value of the wrong kind fails with the type error naming `expected`.
  Failure read_string(std::string& out, std::string_view expected = "a string");
  Failure read_bool(bool& out, std::string_view expected = "a boolean");
  // Integers written without fraction or exponent, within the type's range;
  // other numbers fail with "invalid type: floating point `…`, expected
  // {type}", integers out of range with "invalid value: integer `…`, expected
  // {type}".
  Failure read_i64(std::int64_t& out, std::string_view type = "i64");
  Failure read_u64(std::uint64_t& out, std::string_view type = "u64");
  Failure read_i32(std::int32_t& out, std::string_view type = "i32");
  Failure read_u32(std::uint32_t& out, std::string_view type = "u32");
  // Any number; beyond the range of a double: "number out of range".
  Failure read_f64(double& out, std::string_view type = "f64");
  // Read as a double, then rounded to the nearest float.
  Failure read_f32(float& out, std::string_view type = "f32");
  // At the literal `null`: consumes it and sets `was_null`. Anything else is
  // left unread. A value starting with 'n' that is not `null` is "expected
  // ident".
  Failure read_null(bool& was_null);
  // A whole value into a document (levels counted). A name given twice keeps
  // its first position and takes the last value.
  Failure read_value(Value& out) { return read_value_impl(out, false); }
  // A buffered copy of one value, for readers that offer it to several
  // alternatives: like read_value, but an object keeps a name given twice
  // twice, in place, so a record read from it still sees the repetition.
  Failure read_buffered(Value& out) { return read_value_impl(out, true); }
  // Checks one value's syntax and steps over it (levels not counted).
  Failure skip_value();
  // Like skip_value, and gives the value's exact text, from its first to its
  // last character.
  Failure raw_value(std::string_view& out);
  // The type error for the value that starts at the next byte, naming what
  // was wanted. Scalars are read to describe them; brackets are not entered.
  Error invalid_type_here(std::string_view expected);

 private:
  // The document road (document_reader.cpp). `out` must not lie in its
  // stacks: containers are read into locals and moved in.
  Failure read_value_impl(Value& out, bool keep_repeats);
  int skip_ws_run();
  Failure read_array_items(Array& out, bool keep_repeats);
  Failure read_object_members(Object& out, bool keep_repeats);
  // Folds each repeated name among the `n` members at `m` into its first
  // place (taking the last value); returns how many members remain.
  static std::size_t fold_repeated_names(Member* m, std::size_t n);
  // The document road's fast form for a container (document_reader.cpp):
  // the text is read into a flat tape, and each container is built from it
  // in place as it closes. False when the text is not a well-formed value
  // within the nesting limit; the reader is then where it was, for the
  // exact road.
  bool read_container_fast(Value& out, bool keep_repeats);
  bool tape_text(std::size_t& io, int room, detail::Tape& tape, Value& out, bool keep_repeats) const;
  void build_element(const detail::TapeEntry& e, Value& into, const detail::BuildFrom& from) const;
  void build_container(const detail::TapeEntry* t, std::size_t entries, bool object, bool fold, Value& slot,
                       const detail::BuildFrom& from) const;
  static void finish_object(Object& object, bool fold);
  Failure parse_ident(std::string_view rest);
  Failure scan_string(std::string_view& out);
  Failure scan_escaped_string(std::size_t start, std::size_t i, bool high, std::string_view& out);
  Failure skip_string();
  Failure parse_escape(char* out, std::size_t& len);
  Failure skip_escape();
  Failure decode_hex(std::uint16_t& out);
  Failure decode_u_escape(std::uint32_t& out);
  // Scans a number starting at the current byte ('-' or a digit); `start` is
  // where its text begins.
  Failure scan_number(std::size_t& start);
  // Reads any number and sorts it for the integer readers.
  struct IntToken;
  Failure read_int_token(IntToken& tok, std::string_view type);
  Failure float_of_text(std::string_view text, double& out);
  Failure skip_key_and_colon();
  // skip_value's walk that says what is wrong and where; skip_value runs it
  // when its fast check refuses a value.
  Failure skip_value_exact();

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = kDepthLimit;
  NumberWording wording_;
  std::string scratch_;
  std::vector<char> skip_stack_;
  // read_scalars' run; its decoded strings that had escapes, and which
  // elements view them (placed once the run is read: the text buffer may
  // move as it grows).
  std::vector<Scalar> scalars_;
  std::string scalar_text_;
  std::vector<std::pair<std::size_t, std::size_t>> scalar_spans_;
};

// The nearest float; beyond the float range an infinity of the same sign
// (a plain cast would be undefined there).
float narrow_to_float(double d);

// ---- whole texts ----------------------------------------------------------

// Parses one whole text into a document: the value, then only whitespace.
std::expected<Value, Error> parse(std::string_view text);

// The exact text of the one value in `text` (leading and trailing whitespace
// allowed around it, nothing else): checked for syntax without the nesting
// limit, not built.
std::expected<std::string_view, Error> value_text(std::string_view text);

// The JSON string whose text starts at `from` (past its opening quote),
// decoded straight into `out` (replacing what it held; sized once, from the
// rest of the text: no copy, no growth), `end` past its closing quote.
// False when it does not read as a string (nothing says why: a reader's
// steps word the error where they stand), `out` then empty. For a text that
// is one long string, as an envelope holds a document: the value is the one
// a reader's read_string gives.
bool decode_string_at(std::string_view text, std::size_t from, std::string& out, std::size_t& end);

// Line and column of a byte offset, counted as `Error` describes.
void position_of(std::string_view text, std::size_t offset, std::size_t& line, std::size_t& column);

}  // namespace json

#pragma once
// JSON document values: ordered objects and numbers held as their text.
//
// A `Value` owns its whole tree. Objects keep their members in insertion
// order; inserting a name that is already present replaces that member's
// value where it stands. Numbers are never converted to floating point while
// they are held: the text that was parsed (or that the writer would write for
// a stored number) is what is kept and written back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace json {

enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };

class Value;
class Object;
class Reader;
using Array = std::vector<Value>;

// A number as decimal text, exactly as it is held and written.
struct Number {
  std::string text;
  friend bool operator==(const Number&, const Number&) = default;
};

struct Member;

// Members in insertion order, each name once. Lookups are linear for small
// objects; past a few members a hash index over the member positions keeps
// parsing of untrusted objects with many members linear.
class Object {
 public:
  Object();
  ~Object();
  Object(const Object&);
  Object(Object&&) noexcept;
  Object& operator=(const Object&);
  Object& operator=(Object&&) noexcept;

  std::size_t size() const;
  bool empty() const;

  // Inserts at the end, or replaces the value of the member already named
  // `key` in its place. Returns the member's value.
  Value& insert(std::string key, Value value);
  // Appends without looking for the name. Only buffered copies hold a name
  // twice (Reader::read_buffered); `find` then gives the first.
  Value& push_back_unchecked(std::string key, Value value);

  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Removes the named member, keeping the order of the others; false when
  // there was none.
  bool erase(std::string_view key);

  const std::vector<Member>& members() const;
  // Mutable access to values only: names are fixed once inserted.
  Value& value_at(std::size_t i);
  // Moves the members out (the object is left empty).
  std::vector<Member> take_members();

  std::vector<Member>::const_iterator begin() const;
  std::vector<Member>::const_iterator end() const;

 private:
  // The reader hands a parsed object its members in one exact-size vector.
  friend class Reader;

  std::ptrdiff_t index_of(std::string_view key) const;
  void rebuild_index();
  void index_add(std::size_t i);

  std::vector<Member> members_;
  // Open-addressed table of member positions + 1 (0 is empty), built once
  // the object outgrows a linear scan: its slot count (a power of two)
  // first, then the slots. One pointer, so that every value (and member) of
  // a document is smaller by the size of a vector.
  std::unique_ptr<std::uint32_t[]> index_;
};

class Value {
 public:
  // Null. Provided rather than defaulted, so a value made in place (a
  // member, an element) is not cleared byte by byte before it is built.
  Value() noexcept {}
  Value(std::nullptr_t) {}
  explicit Value(bool b) : v_(b) {}
  // A number needs its form chosen (`from_i64`, `from_u64`, `from_f64`,
  // `from_f32`), and only text pointers make strings: without these an
  // integer, a float, a character or any other pointer would quietly
  // convert to the bool above.
  template <class T>
    requires((std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) ||
             (std::is_pointer_v<T> && !std::is_convertible_v<T, const char*>))
  Value(T) = delete;
  explicit Value(Number n) : v_(std::move(n)) {}
  explicit Value(std::string s) : v_(std::move(s)) {}
  explicit Value(std::string_view s) : v_(std::string(s)) {}
  explicit Value(const char* s) : v_(std::string(s)) {}
  explicit Value(Array a) : v_(std::move(a)) {}
  explicit Value(Object o) : v_(std::move(o)) {}

  // Numbers stored by the program hold the text the writer gives them;
  // a float that is not finite is stored as null.
  static Value from_i64(std::int64_t v);
  static Value from_u64(std::uint64_t v);
  static Value from_f64(double v);
  static Value from_f32(float v);
  // A number from its decimal text, taken as given (the caller vouches that
  // it is a JSON number).
  static Value number_text(std::string text) { return Value(Number{std::move(text)}); }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_bool() const { return kind() == Kind::Bool; }
  bool is_number() const { return kind() == Kind::Number; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Typed access; each returns nullptr when the value is of another kind.
  const bool* if_bool() const { return std::get_if<bool>(&v_); }
  const Number* if_number() const { return std::get_if<Number>(&v_); }
  const std::string* if_string() const { return std::get_if<std::string>(&v_); }
  std::string* if_string() { return std::get_if<std::string>(&v_); }
  const Array* if_array() const { return std::get_if<Array>(&v_); }
  Array* if_array() { return std::get_if<Array>(&v_); }
  const Object* if_object() const { return std::get_if<Object>(&v_); }
  Object* if_object() { return std::get_if<Object>(&v_); }

  // Unchecked access for callers that tested the kind.
  bool as_bool() const { return std::get<bool>(v_); }
  const std::string& number_text() const { return std::get<Number>(v_).text; }
  const std::string& as_string() const { return std::get<std::string>(v_); }
  std::string& as_string() { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  // Member lookup on an object; nullptr for other kinds or a missing name.
  const Value* get(std::string_view key) const;

 private:
  // The reader builds values in place.
  friend class Reader;

  std::variant<std::monostate, bool, Number, std::string, Array, Object> v_;
};

struct Member {
  std::string key;
  Value value;
};

// Defined here, where `Member` is complete.
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }
inline const std::vector<Member>& Object::members() const { return members_; }
inline std::vector<Member>::const_iterator Object::begin() const { return members_.begin(); }
inline std::vector<Member>::const_iterator Object::end() const { return members_.end(); }

// Content equality: same kind; numbers and strings byte-equal (so 1 and 1.0
// differ); arrays element by element; objects with the same names and equal
// values, whatever their order.
bool value_eq(const Value& a, const Value& b);
inline bool operator==(const Value& a, const Value& b) { return value_eq(a, b); }

// Releases a value and everything it holds (the value is left null).
void drop_value(Value& v);

}  // namespace json

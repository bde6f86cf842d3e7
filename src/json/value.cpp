#include "json/value.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/float_text.hpp"

namespace json {

namespace {

// Objects up to this many members are searched linearly; the index costs
// more than it saves below it.
constexpr std::size_t kIndexFrom = 12;

std::size_t hash_key(std::string_view key) { return std::hash<std::string_view>{}(key); }

}  // namespace

Object::Object() = default;
Object::~Object() = default;
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;

Object::Object(const Object& other) : members_(other.members_) {
  if (other.index_) {
    const std::size_t words = other.index_[0] + std::size_t{1};
    index_ = std::make_unique_for_overwrite<std::uint32_t[]>(words);
    std::copy_n(other.index_.get(), words, index_.get());
  }
}

Object& Object::operator=(const Object& other) {
  if (this != &other) *this = Object(other);
  return *this;
}

std::ptrdiff_t Object::index_of(std::string_view key) const {
  if (!index_) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].key == key) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
  }
  const std::uint32_t* slots = index_.get() + 1;
  const std::size_t mask = index_[0] - std::size_t{1};
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = slots[slot];
    if (entry == 0) return -1;
    if (members_[entry - 1].key == key) return static_cast<std::ptrdiff_t>(entry - 1);
  }
}

void Object::index_add(std::size_t i) {
  std::uint32_t* slots = index_.get() + 1;
  const std::size_t mask = index_[0] - std::size_t{1};
  std::size_t slot = hash_key(members_[i].key) & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = static_cast<std::uint32_t>(i + 1);
}

void Object::rebuild_index() {
  index_.reset();
  if (members_.size() < kIndexFrom) return;
  std::size_t cap = 32;
  while (cap < members_.size() * 2) cap *= 2;
  index_ = std::make_unique<std::uint32_t[]>(cap + 1);  // the slots start empty
  index_[0] = static_cast<std::uint32_t>(cap);
  for (std::size_t i = 0; i < members_.size(); ++i) index_add(i);
}

Value& Object::insert(std::string key, Value value) {
  const std::ptrdiff_t at = index_of(key);
  if (at >= 0) {
    Value& slot = members_[static_cast<std::size_t>(at)].value;
    slot = std::move(value);
    return slot;
  }
  return push_back_unchecked(std::move(key), std::move(value));
}

Value& Object::push_back_unchecked(std::string key, Value value) {
  members_.push_back(Member{std::move(key), std::move(value)});
  if (members_.size() >= kIndexFrom) {
    // Keep the load factor at or below one half.
    if (!index_ || index_[0] < members_.size() * 2) {
      rebuild_index();
    } else {
      index_add(members_.size() - 1);
    }
  }
  return members_.back().value;
}

const Value* Object::find(std::string_view key) const {
  const std::ptrdiff_t at = index_of(key);
  return at < 0 ? nullptr : &members_[static_cast<std::size_t>(at)].value;
}

Value* Object::find(std::string_view key) {
  const std::ptrdiff_t at = index_of(key);
  return at < 0 ? nullptr : &members_[static_cast<std::size_t>(at)].value;
}

bool Object::erase(std::string_view key) {
  const std::ptrdiff_t at = index_of(key);
  if (at < 0) return false;
  members_.erase(members_.begin() + at);
  rebuild_index();
  return true;
}

Value& Object::value_at(std::size_t i) { return members_[i].value; }

std::vector<Member> Object::take_members() {
  index_.reset();
  return std::exchange(members_, {});
}

Value Value::from_i64(std::int64_t v) { return number_text(std::to_string(v)); }
Value Value::from_u64(std::uint64_t v) { return number_text(std::to_string(v)); }

Value Value::from_f64(double v) {
  if (!std::isfinite(v)) return Value();
  return number_text(base::json_float_text(v));
}

Value Value::from_f32(float v) {
  if (!std::isfinite(v)) return Value();
  return number_text(base::json_float_text(v));
}

const Value* Value::get(std::string_view key) const {
  const Object* o = if_object();
  return o ? o->find(key) : nullptr;
}

bool value_eq(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.as_bool() == b.as_bool();
    case Kind::Number:
      return a.number_text() == b.number_text();
    case Kind::String:
      return a.as_string() == b.as_string();
    case Kind::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!value_eq(x[i], y[i])) return false;
      }
      return true;
    }
    case Kind::Object: {
      const Object& x = a.as_object();
      const Object& y = b.as_object();
      if (x.size() != y.size()) return false;
      for (const Member& m : x) {
        const Value* other = y.find(m.key);
        if (!other || !value_eq(m.value, *other)) return false;
      }
      return true;
    }
  }
  return false;
}

void drop_value(Value& v) { v = Value(); }

}  // namespace json

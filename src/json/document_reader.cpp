// The reader's document road: a whole value built into a `Value`.
//
// Values are built where they will stay. The elements and members of the
// containers being read wait on two stacks (innermost container last); when
// a container closes, its range moves into one vector of exactly its size
// and the stack shrinks back. So no array or member vector grows (and moves
// its values) while a document is read. A container is read into a local and
// moved into its slot once closed, because the stacks may move while it is
// read; scalars are built in their slot directly.
//
// The stacks belong to the thread and outlive each document: readers on one
// thread nest (a record reader may parse inside another's read), and each
// works above the height it found. Keeping them avoids allocating and
// freeing a large block per document, which also let the allocator hand the
// freed document's pages back to the system and fault them in again on the
// next read. Past `kKeptStack` bytes they are released when they are empty
// again.

#include <functional>
#include <iterator>
#include <string_view>

#include "json/reader.hpp"

namespace json {

namespace {

// A six-bit signature of a member name: equal names have equal signatures,
// so a name whose signature is new in its object is not a repeat.
unsigned name_signature(std::string_view key) {
  const std::size_t n = key.size();
  if (n == 0) return 0;
  const auto first = static_cast<unsigned char>(key[0]);
  const auto last = static_cast<unsigned char>(key[n - 1]);
  return static_cast<unsigned>((n * 7u + first * 3u + last * 5u + (n > 2 ? static_cast<unsigned char>(key[n / 2]) : 0u)) & 63u);
}

// Slots are made with a constructor that writes only what it needs:
// `emplace_back()` would value-initialize, zeroing each slot whole first.

// Objects up to this many members look for repeats by signature and a
// linear scan; larger ones through a hash table.
constexpr std::size_t kLinearRepeats = 24;

thread_local std::vector<Value> doc_items;
thread_local std::vector<Member> doc_members;
thread_local std::vector<std::uint32_t> doc_names;

constexpr std::size_t kKeptStack = std::size_t{1} << 20;

// Cuts a stack back to the height a container found it at when the read
// leaves early by an exception (an allocation failing): the normal exits cut
// it themselves, and a stack left high would never shrink again.
template <class T>
struct StackHeight {
  std::vector<T>& stack;
  std::size_t base;
  ~StackHeight() {
    if (stack.size() > base) stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
  }
};

// Releases a stack past `kKeptStack` bytes; called when the stack is empty.
template <class T>
void release_if_large(std::vector<T>& stack) {
  if (stack.capacity() * sizeof(T) > kKeptStack) std::vector<T>().swap(stack);
}

}  // namespace

Failure Reader::read_value_impl(Value& out, bool keep_repeats) {
  const int c = skip_ws();
  switch (c) {
    case -1:
      return error_next("EOF while parsing a value");
    case 'n':
      bump();
      if (auto f = parse_ident("ull")) return f;
      out.v_.emplace<std::monostate>();
      return {};
    case 't':
      bump();
      if (auto f = parse_ident("rue")) return f;
      out.v_.emplace<bool>(true);
      return {};
    case 'f':
      bump();
      if (auto f = parse_ident("alse")) return f;
      out.v_.emplace<bool>(false);
      return {};
    case '"': {
      bump();
      std::string_view s;
      if (auto f = scan_string(s)) return f;
      out.v_.emplace<std::string>(s);
      return {};
    }
    case '[': {
      Array items;
      if (auto f = read_array_items(items, keep_repeats)) return f;
      out.v_.emplace<Array>(std::move(items));
      return {};
    }
    case '{': {
      Object members;
      if (auto f = read_object_members(members, keep_repeats)) return f;
      out.v_.emplace<Object>(std::move(members));
      return {};
    }
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        std::size_t start = 0;
        if (auto f = scan_number(start)) return f;
        std::string_view t = text_.substr(start, pos_ - start);
        // The integer minus zero is held as 0; every other number as written.
        if (t == "-0") t = "0";
        out.v_.emplace<Number>(Number{std::string(t)});
        return {};
      }
      return error_next("expected value");
  }
}

// At the '[': the elements, then the ']'.
Failure Reader::read_array_items(Array& out, bool keep_repeats) {
  if (auto f = enter()) return f;
  const std::size_t base = doc_items.size();
  const StackHeight<Value> height{doc_items, base};
  bool first = true;
  bool has = false;
  Failure err;
  for (;;) {
    if (Failure f = next_element(first, has)) {
      err = std::move(f);
      break;
    }
    if (!has) break;
    const int c = peek();
    if (c == '[') {
      Array nested;
      if (Failure f = read_array_items(nested, keep_repeats)) {
        err = std::move(f);
        break;
      }
      doc_items.emplace_back(std::move(nested));
    } else if (c == '{') {
      Object nested;
      if (Failure f = read_object_members(nested, keep_repeats)) {
        err = std::move(f);
        break;
      }
      doc_items.emplace_back(std::move(nested));
    } else if (Failure f = read_value_impl(doc_items.emplace_back(nullptr), keep_repeats)) {
      err = std::move(f);
      break;
    }
  }
  leave();
  if (!err) err = end_array();
  const auto from = doc_items.begin() + static_cast<std::ptrdiff_t>(base);
  if (!err) out.assign(std::make_move_iterator(from), std::make_move_iterator(doc_items.end()));
  doc_items.erase(from, doc_items.end());
  if (base == 0) release_if_large(doc_items);
  return err;
}

// At the '{': the members, then the '}'. A document keeps a name given twice
// at its first place with its last value; a buffered copy keeps both.
Failure Reader::read_object_members(Object& out, bool keep_repeats) {
  if (auto f = enter()) return f;
  const std::size_t base = doc_members.size();
  const StackHeight<Member> height{doc_members, base};
  bool first = true;
  bool has = false;
  Failure err;
  std::string_view key;
  // One bit per name signature seen: a name whose bit was already set may
  // repeat an earlier one, and only then are the names folded.
  std::uint64_t seen = 0;
  bool maybe_repeated = false;
  for (;;) {
    if (Failure f = next_key(first, has, key)) {
      err = std::move(f);
      break;
    }
    if (!has) break;
    const std::uint64_t bit = std::uint64_t{1} << name_signature(key);
    maybe_repeated = maybe_repeated || (seen & bit) != 0;
    seen |= bit;
    // The name is copied before the value is read, as the value's strings
    // reuse the buffer an escaped name was decoded into.
    const std::size_t at = doc_members.size();
    doc_members.emplace_back(std::string(key), Value(nullptr));
    if (Failure f = object_colon()) {
      err = std::move(f);
      break;
    }
    const int c = skip_ws();
    if (c == '[') {
      Array nested;
      if (Failure f = read_array_items(nested, keep_repeats)) {
        err = std::move(f);
        break;
      }
      doc_members[at].value.v_.emplace<Array>(std::move(nested));
    } else if (c == '{') {
      Object nested;
      if (Failure f = read_object_members(nested, keep_repeats)) {
        err = std::move(f);
        break;
      }
      doc_members[at].value.v_.emplace<Object>(std::move(nested));
    } else if (Failure f = read_value_impl(doc_members[at].value, keep_repeats)) {
      err = std::move(f);
      break;
    }
  }
  leave();
  if (!err) err = end_object();
  const auto from = doc_members.begin() + static_cast<std::ptrdiff_t>(base);
  if (!err) {
    const std::size_t end = keep_repeats || !maybe_repeated ? doc_members.size() : fold_repeated_names(base);
    out.members_.assign(std::make_move_iterator(from),
                        std::make_move_iterator(doc_members.begin() + static_cast<std::ptrdiff_t>(end)));
    out.rebuild_index();
  }
  doc_members.erase(from, doc_members.end());
  if (base == 0) {
    release_if_large(doc_members);
    release_if_large(doc_names);
  }
  return err;
}

std::size_t Reader::fold_repeated_names(std::size_t base) {
  Member* m = doc_members.data() + base;
  const std::size_t n = doc_members.size() - base;
  std::size_t kept = 0;
  // Member `i` goes to place `kept` unless its name is already among the
  // kept ones, whose value it then replaces.
  const auto keep = [&](std::size_t i) {
    if (kept != i) m[kept] = std::move(m[i]);
    ++kept;
  };
  if (n <= kLinearRepeats) {
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << name_signature(m[i].key);
      std::size_t j = kept;
      if ((seen & bit) != 0) {
        for (j = 0; j < kept && m[j].key != m[i].key; ++j) {
        }
      }
      seen |= bit;
      if (j < kept) {
        m[j].value = std::move(m[i].value);
      } else {
        keep(i);
      }
    }
    return base + kept;
  }
  std::size_t cap = 64;
  while (cap < n * 2) cap *= 2;
  doc_names.assign(cap, 0);
  const std::size_t mask = cap - 1;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t slot = std::hash<std::string_view>{}(m[i].key) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t entry = doc_names[slot];
      if (entry == 0) {
        doc_names[slot] = static_cast<std::uint32_t>(kept + 1);
        keep(i);
        break;
      }
      if (m[entry - 1].key == m[i].key) {
        m[entry - 1].value = std::move(m[i].value);
        break;
      }
    }
  }
  return base + kept;
}

}  // namespace json

// The reader's document road: a whole value built into a `Value`.
//
// Sections:
//   1. the fast road: a container read into a tape, then built in place
//   2. the exact road: values built on per-thread stacks, every error
//      given its text and position
//
// A container goes by the fast road first; the exact road reads scalars,
// and any container the fast road refuses, from where it started, so every
// error comes from the exact road and the two always agree.
//
// The exact road: the elements and members of the containers being read
// wait on two stacks (innermost container last); when a container closes,
// its range moves into one vector of exactly its size and the stack shrinks
// back. A container is read into a local and moved into its slot once
// closed, because the stacks may move while it is read; scalars are built
// in their slot directly.
//
// The stacks belong to the thread and outlive each document: readers on one
// thread nest (a record reader may parse inside another's read), and each
// works above the height it found. Keeping them avoids allocating and
// freeing a large block per document, which also let the allocator hand the
// freed document's pages back to the system and fault them in again on the
// next read. Past `kKeptStack` bytes they are released when they are empty
// again.

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <iterator>
#include <string_view>

#include "json/reader.hpp"
#include "json/scan.hpp"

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

// ---- 1. the fast road: a tape, then the values built in place --------------
//
// A container is first read into a flat tape of entries in text order (a
// container's entry, then its elements, or for an object its names and
// values), each scalar held as its span of the text and each container's
// entry given its count when it closes. Then the values are built from the
// tape: every array and member vector at its exact size, every value
// constructed once where it stays, nothing moved, and a string with escapes
// decoded straight into its own storage. The tape only accepts or refuses:
// the first thing it does not take sends the whole container back to the
// exact road below, from where it started, which gives the error its text
// and position (or reads what the tape merely did not expect). So the two
// roads always agree, and an error costs a second read.
//
// The tape belongs to the thread, like the stacks below; one fast read uses
// it from its start to its end without calling out, so reads never nest in
// it. It is kept between documents while they keep using a good part of it:
// growing it again for each large document costs more (fresh pages, copies)
// than the rest of the tape's work.

struct detail::TapeEntry {
  std::uint64_t at;    // text offset of a scalar's span
  std::uint64_t info;  // kind in the low four bits; length or count above
};

namespace {

enum TapeKind : std::uint64_t {
  kTapeNull,
  kTapeTrue,
  kTapeFalse,
  kTapeNumber,   // span of the text
  kTapeText,     // span between the quotes: a string without escapes
  kTapeEscaped,  // the same for a string with escapes
  kTapeArray,    // count of elements
  kTapeObject,   // count of members; kTapeRepeats marks names to fold
};
constexpr std::uint64_t kTapeKindMask = 7;
constexpr std::uint64_t kTapeRepeats = 8;
constexpr unsigned kTapeShift = 4;  // where a length or count starts

}  // namespace

// The tape's storage, grown by doubling; written through a cursor held in
// a local (tape_text).
class detail::Tape {
 public:
  std::size_t size() const { return used_; }
  std::size_t capacity() const { return cap_; }
  TapeEntry* data() { return data_.get(); }
  void set_size(std::size_t used) { used_ = used; }
  // Doubles the room, keeping the first `used` entries.
  void grow(std::size_t used) {
    const std::size_t cap = std::max<std::size_t>(cap_ * 2, 1024);
    auto bigger = std::make_unique_for_overwrite<TapeEntry[]>(cap);
    if (used != 0) std::memcpy(bigger.get(), data_.get(), used * sizeof(TapeEntry));
    data_ = std::move(bigger);
    cap_ = cap;
  }
  // Gives the storage back.
  void release() {
    data_.reset();
    used_ = cap_ = 0;
  }

 private:
  std::unique_ptr<TapeEntry[]> data_;
  std::size_t used_ = 0;
  std::size_t cap_ = 0;
};

namespace {

thread_local detail::Tape doc_tape;

// Copies `n` <= 15 bytes with fixed-size moves (two that may overlap),
// where a copy call would cost more than the copy.
[[gnu::always_inline]] inline void copy_short(char* d, const char* s, std::size_t n) {
  if (n >= 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a;
    std::uint32_t b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n != 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// A string of the text as it stands; one short enough to live inside the
// string is copied in place.
std::string string_of_span(std::string_view raw) {
  constexpr std::size_t kInside = 15;  // what std::string holds without a block
  if (raw.size() > kInside) return std::string(raw);
  std::string s;
  s.resize_and_overwrite(kInside, [&](char* buf, std::size_t) {
    copy_short(buf, raw.data(), raw.size());
    return raw.size();
  });
  return s;
}

// A string's value from its checked text between the quotes.
std::string string_of(std::string_view raw, bool escaped) {
  if (!escaped) return string_of_span(raw);
  std::string s;
  s.resize_and_overwrite(raw.size(), [&](char* buf, std::size_t) {
    return scan::decode_checked(raw.data(), raw.size(), buf);
  });
  return s;
}

}  // namespace

// The value from `io` (whitespace skipped, its first byte there) as
// entries onto the tape; past it, or false. Iterative, with the open
// containers in a local stack: every position and the tape's cursor stay in
// registers. `room` is the reader's remaining depth, counted as `enter`
// does (an opening that leaves none is refused).
bool Reader::tape_text(std::size_t& io, int room, detail::Tape& tape) const {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  struct Open {
    std::size_t entry;  // the container's tape entry
    std::uint64_t count;
    std::uint64_t seen;  // name signatures (objects)
    bool object;
    bool maybe_repeated;
  };
  std::array<Open, Reader::kDepthLimit> open;
  std::size_t depth = 0;
  detail::TapeEntry* base = tape.data();
  detail::TapeEntry* cur = base;
  detail::TapeEntry* lim = base + tape.capacity();
  const auto push = [&](std::uint64_t at, std::uint64_t info) __attribute__((always_inline)) {
    if (cur == lim) [[unlikely]] {
      const auto used = static_cast<std::size_t>(cur - base);
      tape.grow(used);
      base = tape.data();
      cur = base + used;
      lim = base + tape.capacity();
    }
    *cur++ = detail::TapeEntry{at, info};
  };
  const auto ws = [&](std::size_t& i) __attribute__((always_inline)) {
    while (i < n && static_cast<unsigned char>(p[i]) <= ' ' && scan::is_ws(static_cast<unsigned char>(p[i]))) ++i;
  };
  // A member name from its opening quote at `i`, and the colon after it.
  const auto name = [&](std::size_t& i, Open& o) __attribute__((always_inline)) {
    if (i >= n || p[i] != '"') return false;
    std::size_t j = i + 1;
    bool escaped = false;
    if (!scan::fast_skip_string(p, n, j, escaped)) return false;
    const std::string_view raw(p + i + 1, j - i - 2);
    push(i + 1, (escaped ? kTapeEscaped : kTapeText) | (raw.size() << kTapeShift));
    // A name with escapes has no signature of its own before it is
    // decoded: it always has its object's names checked for repeats.
    const std::uint64_t bit = std::uint64_t{1} << name_signature(raw);
    o.maybe_repeated = o.maybe_repeated || escaped || (o.seen & bit) != 0;
    o.seen |= bit;
    ws(j);
    if (j >= n || p[j] != ':') return false;
    i = j + 1;
    return true;
  };
  std::size_t i = io;
  bool ok = false;
  for (;;) {
    // One value is due at `i`, after whitespace.
    ws(i);
    if (i >= n) break;
    const char c = p[i];
    if (c == '[' || c == '{') {
      if (--room <= 0) break;
      const bool object = c == '{';
      open[depth] = Open{static_cast<std::size_t>(cur - base), 0, 0, object, false};
      push(0, object ? kTapeObject : kTapeArray);
      ++i;
      ws(i);
      if (i < n && p[i] == (object ? '}' : ']')) {
        ++i;
        ++room;
      } else {
        ++depth;
        if (object && !name(i, open[depth - 1])) break;
        continue;
      }
    } else if (c == '"') {
      std::size_t j = i + 1;
      bool escaped = false;
      if (!scan::fast_skip_string(p, n, j, escaped)) break;
      push(i + 1, (escaped ? kTapeEscaped : kTapeText) | ((j - i - 2) << kTapeShift));
      i = j;
    } else if (c == 'n' || c == 't') {
      if (n - i < 4 || std::memcmp(p + i, c == 'n' ? "null" : "true", 4) != 0) break;
      push(0, c == 'n' ? kTapeNull : kTapeTrue);
      i += 4;
    } else if (c == 'f') {
      if (n - i < 5 || std::memcmp(p + i, "false", 5) != 0) break;
      push(0, kTapeFalse);
      i += 5;
    } else {
      std::size_t j = i;
      if (!scan::fast_skip_number(p, n, j)) break;
      push(i, kTapeNumber | ((j - i) << kTapeShift));
      i = j;
    }
    // A value ended: close what ends with it, or move to the next one.
    bool next = false;
    while (depth != 0) {
      Open& o = open[depth - 1];
      ++o.count;
      ws(i);
      if (i >= n) break;
      if (p[i] == ',') {
        ++i;
        if (o.object) {
          ws(i);
          if (!name(i, o)) break;
        }
        next = true;
        break;
      }
      if (p[i] != (o.object ? '}' : ']')) break;
      ++i;
      ++room;
      base[o.entry].info = (o.object ? kTapeObject : kTapeArray) | (o.maybe_repeated ? kTapeRepeats : 0) | (o.count << kTapeShift);
      --depth;
    }
    if (next) continue;
    ok = depth == 0;
    break;
  }
  tape.set_size(static_cast<std::size_t>(cur - base));
  if (ok) io = i;
  return ok;
}

// The reader moves only when the container was read: a refused one is left
// at its first byte for the exact road.
bool Reader::read_container_fast(Value& out, bool keep_repeats) {
  detail::Tape& tape = doc_tape;
  tape.set_size(0);
  std::size_t i = pos_;
  const bool ok = tape_text(i, remaining_depth_, tape);
  const std::size_t used = tape.size();
  if (ok) {
    pos_ = i;
    Value built;
    build_from_tape(tape.data(), 0, built, keep_repeats);
    out = std::move(built);
  }
  tape.set_size(0);
  if (tape.capacity() * sizeof(detail::TapeEntry) > kKeptStack && used < tape.capacity() / 4) tape.release();
  return ok;
}

// Builds the value of entry `k` into `slot`, which holds null: the variant
// is constructed over it (a null has nothing to release). The index after
// the value's entries.
std::size_t Reader::build_from_tape(const detail::TapeEntry* t, std::size_t k, Value& slot, bool keep_repeats) const {
  const auto span = [&](const detail::TapeEntry& e) { return std::string_view(text_.data() + e.at, e.info >> kTapeShift); };
  // A scalar's entry into its slot; containers call this inline for their
  // scalar elements and recurse only into nested containers.
  const auto scalar = [&](const detail::TapeEntry& e, Value& into) __attribute__((always_inline)) {
    switch (e.info & kTapeKindMask) {
      case kTapeTrue:
        std::construct_at(&into.v_, std::in_place_type<bool>, true);
        break;
      case kTapeFalse:
        std::construct_at(&into.v_, std::in_place_type<bool>, false);
        break;
      case kTapeNumber: {
        std::string_view v = span(e);
        // The integer minus zero is held as 0; every other number as written.
        if (v == "-0") v = "0";
        std::construct_at(&into.v_, std::in_place_type<Number>, Number{string_of_span(v)});
        break;
      }
      case kTapeText:
      case kTapeEscaped:
        std::construct_at(&into.v_, std::in_place_type<std::string>,
                          string_of(span(e), (e.info & kTapeKindMask) == kTapeEscaped));
        break;
      default:  // kTapeNull: the slot already holds null
        break;
    }
  };
  const auto element = [&](std::size_t at, Value& into) __attribute__((always_inline)) {
    if ((t[at].info & kTapeKindMask) < kTapeArray) {
      scalar(t[at], into);
      return at + 1;
    }
    return build_from_tape(t, at, into, keep_repeats);
  };
  const detail::TapeEntry& e = t[k];
  switch (e.info & kTapeKindMask) {
    case kTapeArray: {
      ++k;
      // Each slot made in turn (a sized vector would clear them all as one
      // block first, at a cost for every element).
      auto* items = std::get_if<Array>(std::construct_at(&slot.v_, std::in_place_type<Array>));
      const std::size_t count = e.info >> kTapeShift;
      items->reserve(count);
      for (std::size_t i = 0; i < count; ++i) k = element(k, items->emplace_back(nullptr));
      return k;
    }
    case kTapeObject: {
      ++k;
      auto* object = std::get_if<Object>(std::construct_at(&slot.v_, std::in_place_type<Object>));
      std::vector<Member>& members = object->members_;
      const std::size_t count = e.info >> kTapeShift;
      members.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        const detail::TapeEntry& name = t[k++];
        Member& m = members.emplace_back(string_of(span(name), (name.info & kTapeKindMask) == kTapeEscaped));
        k = element(k, m.value);
      }
      if ((e.info & kTapeRepeats) != 0 && !keep_repeats) {
        const std::size_t kept = fold_repeated_names(members.data(), members.size());
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
      }
      object->rebuild_index();
      return k;
    }
    default:
      scalar(e, slot);
      return k + 1;
  }
}

// ---- 2. the exact road --------------------------------------------------------

Failure Reader::read_value_impl(Value& out, bool keep_repeats) {
  const int c = skip_ws();
  if ((c == '[' || c == '{') && read_container_fast(out, keep_repeats)) return {};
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
    const std::size_t end = keep_repeats || !maybe_repeated
                                ? doc_members.size()
                                : base + fold_repeated_names(doc_members.data() + base, doc_members.size() - base);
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

std::size_t Reader::fold_repeated_names(Member* m, std::size_t n) {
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
    return kept;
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
  return kept;
}

}  // namespace json

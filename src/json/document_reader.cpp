// The reader's document road: a whole value built into a `Value`.
//
// Sections:
//   1. the fast road: a container read into a tape, each container built
//      as it closes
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
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <iterator>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "json/reader.hpp"
#include "json/scan.hpp"

namespace json {

namespace {

// A six-bit signature of a member name: equal names have equal signatures,
// so a name whose signature is new in its object is not a repeat.
[[gnu::always_inline]] inline unsigned name_signature(std::string_view key) {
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

// Whether a kept buffer of `capacity` elements of `element` bytes is given
// back after a read that used `peak` of them: past `kKeptStack` bytes, and
// under a quarter of it used.
constexpr bool give_back(std::size_t capacity, std::size_t peak, std::size_t element) {
  return capacity * element > kKeptStack && peak < capacity / 4;
}

}  // namespace

// ---- 1. the fast road: a tape, each container built as it closes ------------
//
// The elements of the open containers (for an object its names and values)
// wait on a flat tape of entries in text order, each scalar held as its
// span of the text. When a container closes its count is known, and it is
// built then from its entries: a vector of exactly its size, every scalar
// constructed once where it stays. Its entries leave the tape and one entry
// naming the built value takes their place; the value waits on a stack of
// built values until its parent closes and moves it into its slot. A string
// with escapes is decoded as it is checked, in the same pass over its text,
// into a buffer its container's build copies it from; the buffer is cut
// back when the container closes. Building each
// container while its text and entries were just read keeps that work in
// cache: built after a tape of the whole document, every scalar's text and
// entry would come from memory a second time.
//
// The tape only accepts or refuses: the first thing it does not take drops
// what was built and sends the whole container back to the exact road
// below, from where it started, which gives the error its text and position
// (or reads what the tape merely did not expect). So the two roads always
// agree, and an error costs a second read.
//
// The tape and the stack of built values belong to the thread, like the
// stacks below; one fast read uses them from its start to its end without
// calling out, so reads never nest in them. They are kept between documents
// while documents keep using a good part of them: growing them again for
// each large document costs more (fresh pages, copies) than it saves.

struct detail::TapeEntry {
  std::uint64_t at;    // offset of a scalar's span; a built value's place
  std::uint64_t info;  // kind in the low four bits; a span's length above
};

namespace {

enum TapeKind : std::uint64_t {
  kTapeNull,
  kTapeTrue,
  kTapeFalse,
  kTapeNumber,       // span of the text
  kTapeText,         // span between the quotes: a string without escapes
  kTapeDecoded,      // a string with escapes: span of the decoded buffer
  kTapeBuilt,        // a container, built: its place among the built values
  kTapeEmptyArray,
  kTapeEmptyObject,
  kTapeOpen,         // a container still open (its entry until it closes)
};
constexpr std::uint64_t kTapeKindMask = 15;
constexpr unsigned kTapeShift = 4;  // where a length starts

}  // namespace

// What a build reads the tape's entries against.
struct detail::BuildFrom {
  const char* text;
  const char* decoded;  // the decoded buffer
  Value* built;         // the stack of built values
  // A string's (or a number's) span.
  std::string_view span(const TapeEntry& e) const {
    return {((e.info & kTapeKindMask) == kTapeDecoded ? decoded : text) + e.at, e.info >> kTapeShift};
  }
};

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
// The stack of built values. A value moved out of it (into its parent's
// slot) holds nothing, so it is left as it is when the stack is cut back
// past it: only the values still on the stack are destroyed, when a read
// ends. (A std::vector would destroy each moved-out value, a call through
// the variant's table for every container.)
class BuiltValues {
 public:
  BuiltValues() = default;
  BuiltValues(const BuiltValues&) = delete;
  BuiltValues& operator=(const BuiltValues&) = delete;
  ~BuiltValues() { release(); }

  Value* data() { return slots_; }
  std::size_t size() const { return top_; }
  std::size_t capacity() const { return cap_; }
  Value& operator[](std::size_t i) { return slots_[i]; }
  // A null value on top; its place.
  std::size_t push() {
    if (top_ == cap_) [[unlikely]] grow();
    std::construct_at(slots_ + top_);
    return top_++;
  }
  // Cuts the stack back to `height`; every value above was moved out.
  void cut(std::size_t height) { top_ = height; }
  // Destroys the values on the stack.
  void clear() {
    std::destroy(slots_, slots_ + top_);
    top_ = 0;
  }
  void release() {
    clear();
    std::allocator<Value>().deallocate(slots_, cap_);
    slots_ = nullptr;
    cap_ = 0;
  }

 private:
  void grow() {
    const std::size_t cap = std::max<std::size_t>(cap_ * 2, 256);
    Value* bigger = std::allocator<Value>().allocate(cap);
    for (std::size_t i = 0; i < top_; ++i) {
      std::construct_at(bigger + i, std::move(slots_[i]));
      std::destroy_at(slots_ + i);
    }
    std::allocator<Value>().deallocate(slots_, cap_);
    slots_ = bigger;
    cap_ = cap;
  }

  Value* slots_ = nullptr;
  std::size_t top_ = 0;
  std::size_t cap_ = 0;
};

thread_local BuiltValues doc_built;

// The decoded values of the strings with escapes that wait on the tape;
// or, for decode_string_at, the caller's own memory, lent with room for
// the whole value (it is left only if that room runs out: see there).
class DecodeBuffer {
 public:
  DecodeBuffer() = default;
  DecodeBuffer(char* lent, std::size_t room) : lent_(lent), cap_(room) {}
  char* data() const { return lent_ != nullptr ? lent_ : data_.get(); }
  std::size_t capacity() const { return cap_; }
  // Room for `need` bytes at least, keeping the first `used`.
  void grow(std::size_t used, std::size_t need) {
    const std::size_t cap = std::max({cap_ * 2, need, std::size_t{4096}});
    auto bigger = std::make_unique_for_overwrite<char[]>(cap);
    if (used != 0) std::memcpy(bigger.get(), data(), used);
    data_ = std::move(bigger);
    lent_ = nullptr;
    cap_ = cap;
  }
  void release() {
    data_.reset();
    cap_ = 0;
  }

 private:
  char* lent_ = nullptr;
  std::unique_ptr<char[]> data_;
  std::size_t cap_ = 0;
};

thread_local DecodeBuffer doc_decoded;

// Room kept past a decoded value while a string is decoded: one block, or
// one escape.
constexpr std::size_t kDecodeRoom = 64;

// One escape at `p + i` (its backslash): checked, and the character it
// stands for written at `buf + o`; `i` and `o` past them, or false.
[[gnu::always_inline]] inline bool decode_escape(const char* p, std::size_t n, std::size_t& i, char* buf,
                                                 std::size_t& o) {
  if (n - i < 2) return false;
  const auto e = static_cast<unsigned char>(p[i + 1]);
  if (const char simple = scan::kSimpleEscapes[e]; simple != 0) {
    buf[o++] = simple;
    i += 2;
    return true;
  }
  if (e != 'u' || n - i < 6) return false;
  auto cp = static_cast<std::uint32_t>(scan::fast_hex4(p + i + 2));
  if (cp > 0xFFFF || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;  // > 0xFFFF: not four hex digits
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    // A leading surrogate: its trailing one must follow as an escape.
    if (n - i < 12 || p[i + 6] != '\\' || p[i + 7] != 'u') return false;
    const auto low = static_cast<std::uint32_t>(scan::fast_hex4(p + i + 8));
    if (low < 0xDC00 || low > 0xDFFF) return false;
    cp = 0x10000 + (((cp - 0xD800) << 10) | (low - 0xDC00));
    i += 12;
  } else {
    i += 6;
  }
  o += scan::encode_utf8(cp, buf + o);
  return true;
}

// The plain run at `p + i` shorter than a block (the text ends within it)
// copied to `buf + o`, up to its first stop; `i` and `o` past it.
[[gnu::always_inline]] inline void decode_tail(const char* p, std::size_t n, std::size_t& i, DecodeBuffer& d,
                                               char*& buf, std::size_t& room, std::size_t& o, unsigned& highs_seen) {
  bool tail_high = false;
  const std::size_t end = scan::plain_run_end(p, i, n, tail_high);
  if (tail_high) highs_seen |= 1u;
  if (room < o + (end - i) + kDecodeRoom) {
    d.grow(o, o + (end - i) + kDecodeRoom);
    buf = d.data();
    room = d.capacity();
  }
  std::memcpy(buf + o, p + i, end - i);
  o += end - i;
  i = end;
}

// Makes room for a block or an escape past `o`.
[[gnu::always_inline]] inline void decode_room(DecodeBuffer& d, char*& buf, std::size_t& room, std::size_t o) {
  if (room < o + kDecodeRoom) [[unlikely]] {
    d.grow(o, o + kDecodeRoom);
    buf = d.data();
    room = d.capacity();
  }
}

// The start of decode_string: the plain run already scanned copied.
[[gnu::always_inline]] inline char* decode_start(const char* p, std::size_t start, std::size_t i, DecodeBuffer& d,
                                                 std::size_t& o) {
  if (d.capacity() < o + (i - start) + kDecodeRoom) d.grow(o, o + (i - start) + kDecodeRoom);
  std::memcpy(d.data() + o, p + start, i - start);
  o += i - start;
  return d.data();
}

// The end of decode_string: the raw runs checked for UTF-8. Escapes are
// ASCII, so the text is valid UTF-8 exactly when its raw runs are: checked
// only when a run held a byte >= 0x80.
[[gnu::always_inline]] inline bool decode_end(const char* p, std::size_t start, std::size_t i, unsigned highs_seen) {
  return highs_seen == 0 || base::utf8::is_valid(std::string_view(p + start, i - start));
}

// The rest of a string whose plain run from `start` stopped at `io` on
// something other than the closing quote: checked, and its value decoded
// onto `d` from `used`; past the closing quote and `used` past the value,
// or false. `high` says the run held a byte >= 0x80. The runs between
// escapes are copied as they are scanned, a block at a time, each block
// stored whole and the text advanced to its first stop: sixteen bytes with
// SSE2 (every x86-64 has it), thirty-two with AVX2 where the processor has
// it (decode_string_avx2; the two differ only in their blocks).
bool decode_string(const char* p, std::size_t n, std::size_t start, std::size_t& io, bool high, DecodeBuffer& d,
                   std::size_t& used) {
  std::size_t i = io;
  std::size_t o = used;
  char* buf = decode_start(p, start, i, d, o);
  std::size_t room = d.capacity();
  unsigned highs_seen = high ? 1u : 0u;
  for (;;) {
    if (i >= n) return false;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"') break;
    if (c != '\\' || !decode_escape(p, n, i, buf, o)) return false;  // a control byte, or a bad escape
    for (;;) {
      decode_room(d, buf, room, o);
#if defined(__SSE2__)
      if (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buf + o), v);
        const unsigned stops = scan::stop_mask16(v);
        const auto highs = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stops == 0) {
          highs_seen |= highs;
          i += 16;
          o += 16;
          continue;
        }
        const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
        highs_seen |= highs & ((1u << k) - 1u);
        i += k;
        o += k;
        break;
      }
#endif
      decode_tail(p, n, i, d, buf, room, o, highs_seen);
      break;
    }
  }
  if (!decode_end(p, start, i, highs_seen)) return false;
  io = i + 1;
  used = o;
  return true;
}

#if defined(__x86_64__)
// Bit k set when byte k of `v` ends a plain run: '"', '\\' or a control
// byte (unsigned v <= 0x1F exactly when max(v, 0x1F) == 0x1F).
__attribute__((target("avx2"), always_inline)) inline std::uint64_t stop_bits(__m256i v) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i control_max = _mm256_set1_epi8(0x1F);
  const __m256i stop = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpeq_epi8(v, backslash)),
                                       _mm256_cmpeq_epi8(_mm256_max_epu8(v, control_max), control_max));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(stop));
}

// Bit k set when byte k of `v` is >= 0x80.
__attribute__((target("avx2"), always_inline)) inline std::uint64_t high_bits(__m256i v) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// The bits of a 64-bit mask from `from` up to (not including) `to` <= 64.
inline std::uint64_t bits_between(unsigned from, unsigned to) {
  const std::uint64_t below_to = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return below_to & (~std::uint64_t{0} << from);
}

// The runs are found in windows of 64 bytes: the stops of a window are
// found once, and the escapes within it are stepped over by its bits
// instead of scanning the text again after each one (escapes come every
// few dozen bytes in text that has them).
__attribute__((target("avx2"))) bool decode_string_avx2(const char* p, std::size_t n, std::size_t start,
                                                         std::size_t& io, bool high, DecodeBuffer& d,
                                                         std::size_t& used) {
  std::size_t i = io;
  std::size_t o = used;
  char* buf = decode_start(p, start, i, d, o);
  std::size_t room = d.capacity();
  unsigned highs_seen = high ? 1u : 0u;
  // The window: 64 bytes of text from `w`, with a bit for each stop and
  // each byte >= 0x80; `window` says it holds `i`'s run.
  std::size_t w = 0;
  std::uint64_t stops = 0;
  std::uint64_t highs = 0;
  bool window = false;
  for (;;) {
    // At a stop.
    if (i >= n) return false;
    const auto c = static_cast<unsigned char>(p[i]);
    if (c == '"') break;
    if (c != '\\' || !decode_escape(p, n, i, buf, o)) return false;  // a control byte, or a bad escape
    // The plain run from `i` copied, up to its stop.
    for (;;) {
      decode_room(d, buf, room, o);
      if (window && i < w + 64 && i + 64 <= n) {
        // The run's end is known from the window's bits; its bytes are
        // copied as two blocks (the text from `i`, so the decoded value
        // stays packed).
        const auto rel = static_cast<unsigned>(i - w);
        const std::uint64_t rest = stops & (~std::uint64_t{0} << rel);
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + o), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + o + 32), b);
        const unsigned end = rest != 0 ? static_cast<unsigned>(__builtin_ctzll(rest)) : 64u;
        if ((highs & bits_between(rel, end)) != 0) highs_seen = 1;
        o += end - rel;
        i = w + end;
        if (rest != 0) break;
        window = false;  // the run goes on past the window
        continue;
      }
      if (i + 64 <= n) {
        // A new window at `i`.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + o), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + o + 32), b);
        w = i;
        stops = stop_bits(a) | (stop_bits(b) << 32);
        highs = high_bits(a) | (high_bits(b) << 32);
        if (stops == 0) {
          if (highs != 0) highs_seen = 1;
          i += 64;
          o += 64;
          continue;
        }
        window = true;
        const auto k = static_cast<unsigned>(__builtin_ctzll(stops));
        if ((highs & bits_between(0, k)) != 0) highs_seen = 1;
        i += k;
        o += k;
        break;
      }
      // The last bytes of the text: a block while one fits, then byte by
      // byte.
      window = false;
      if (i + 32 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(buf + o), v);
        const std::uint64_t block_stops = stop_bits(v);
        const std::uint64_t block_highs = high_bits(v);
        if (block_stops == 0) {
          if (block_highs != 0) highs_seen = 1;
          i += 32;
          o += 32;
          continue;
        }
        const auto k = static_cast<unsigned>(__builtin_ctzll(block_stops));
        if ((block_highs & bits_between(0, k)) != 0) highs_seen = 1;
        i += k;
        o += k;
        break;
      }
      decode_tail(p, n, i, d, buf, room, o, highs_seen);
      break;
    }
  }
  if (!decode_end(p, start, i, highs_seen)) return false;
  io = i + 1;
  used = o;
  return true;
}

// Whether this processor runs decode_string_avx2 (asked once, before main:
// the processor's description is read first).
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

// The document road's decoder where the processor has AVX-512 with byte
// permutes and compresses: a 64-byte window of the text at a time, every
// one-character escape in it decoded at once. The escaped bytes are
// replaced by the characters they stand for (one permute over a table of
// the 128 ASCII bytes) and the backslashes dropped (one compress), up to
// the window's first closing quote or first byte it leaves to the scalar
// step: a \u escape, an escaped backslash (a backslash after a backslash,
// whose pairing the window's bits alone do not settle), an escape of
// anything else, or a control byte. That step decodes the one escape (or
// refuses) and the next window starts right after it. A backslash last in
// a window starts the next one; the last window of the text is loaded
// masked, so no byte past the text is read. Raw bytes >= 0x80 are copied as
// they are, and the raw text is checked for UTF-8 once the closing quote is
// found (escapes are ASCII, so it is valid exactly when its runs are).
// Same contract as decode_string.
__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2"))) bool decode_string_avx512(
    const char* p, std::size_t n, std::size_t start, std::size_t& io, bool high, DecodeBuffer& d,
    std::size_t& used) {
  std::size_t i = io;
  std::size_t o = used;
  char* buf = decode_start(p, start, i, d, o);
  std::size_t room = d.capacity();
  bool highs_seen = high;
  // The character each ASCII byte stands for after a backslash; 0 where it
  // escapes nothing (and for 'u', which the scalar step decodes).
  const __m512i escapes_low = _mm512_loadu_si512(scan::kSimpleEscapes.data());
  const __m512i escapes_high = _mm512_loadu_si512(scan::kSimpleEscapes.data() + 64);
  for (;;) {
    if (i >= n) return false;
    decode_room(d, buf, room, o);
    if (p[i] == '\\' && n - i >= 2 && p[i + 1] == 'u') {
      // A \u escape where a window would start (after another one, or
      // where the string's first run stopped) would only stop it at once.
      if (!decode_escape(p, n, i, buf, o)) return false;
      continue;
    }
    const std::size_t rest = n - i;
    unsigned len = rest < 64 ? static_cast<unsigned>(rest) : 64u;
    std::uint64_t window = len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(window, p + i);
    std::uint64_t backslash = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\\'));
    const std::uint64_t quote = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"'));
    const std::uint64_t control = _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(0x20)) & window;
    const std::uint64_t highs = _mm512_movepi8_mask(v);
    // Found before the last backslash is dropped, so that a pair ending the
    // window still stops it where the pair starts.
    const std::uint64_t pairs = backslash & (backslash >> 1);
    if ((backslash >> (len - 1)) & 1u) {
      // A backslash last in the window starts the next one (a last byte of
      // the text that is a backslash leaves the string open).
      if (len == 1) return false;
      --len;
      window >>= 1;
      backslash &= window;
    }
    // Up to the first stop, every backslash starts an escape and the byte
    // after it is escaped.
    const std::uint64_t escaped = backslash << 1;
    const __m512i meant = _mm512_permutex2var_epi8(escapes_low, v, escapes_high);
    const std::uint64_t not_simple = (_mm512_cmpeq_epi8_mask(meant, _mm512_setzero_si512()) | highs) & escaped;
    const std::uint64_t stops = ((not_simple >> 1) | pairs | control | (quote & ~escaped)) & window;
    const std::uint64_t first = stops & (~stops + 1);
    const std::uint64_t value = stops != 0 ? first - 1 : window;
    const std::uint64_t keep = value & ~backslash;
    _mm512_storeu_si512(buf + o, _mm512_maskz_compress_epi8(keep, _mm512_mask_blend_epi8(escaped, v, meant)));
    o += static_cast<std::size_t>(__builtin_popcountll(keep));
    highs_seen = highs_seen || (highs & value) != 0;
    if (stops == 0) {
      i += len;
      continue;
    }
    i += static_cast<std::size_t>(__builtin_ctzll(stops));
    if ((first & quote) != 0) break;
    // The scalar step: one escape, or a refusal (a control byte, a bad
    // escape).
    decode_room(d, buf, room, o);
    if (p[i] != '\\' || !decode_escape(p, n, i, buf, o)) return false;
  }
  if (!decode_end(p, start, i, highs_seen ? 1u : 0u)) return false;
  io = i + 1;
  used = o;
  return true;
}

// Whether this processor runs decode_string_avx512.
const bool kHasAvx512Decode = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
}();
#else
constexpr bool kHasAvx2 = false;
constexpr bool kHasAvx512Decode = false;
bool decode_string_avx512(const char* p, std::size_t n, std::size_t start, std::size_t& io, bool high,
                          DecodeBuffer& d, std::size_t& used) {
  return decode_string(p, n, start, io, high, d, used);
}
bool decode_string_avx2(const char* p, std::size_t n, std::size_t start, std::size_t& io, bool high, DecodeBuffer& d,
                        std::size_t& used) {
  return decode_string(p, n, start, io, high, d, used);
}
#endif

// Whether reads take the widest decoder the processor runs (the document
// road decode_string_avx512 or decode_string_avx2, decode_string_at the
// latter) rather than decode_string; the tests take both.
std::atomic<bool> wide_decode{kHasAvx2};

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

constexpr std::size_t kInside = 15;  // what std::string holds without a block

// Fills `s`, which is empty, with `raw` (at most kInside bytes) in place,
// with fixed-size moves and no call: strings this short are most of a
// document's, and a string made elsewhere and moved in would be copied
// again (std::string moves these byte by byte). Longer strings are made
// where they stay, from their text. (build_container inlines the whole
// of this, std::string's part included.)
[[gnu::always_inline]] inline void fill_short(std::string& s, std::string_view raw) {
  s.resize_and_overwrite(kInside, [&](char* buf, std::size_t) {
    copy_short(buf, raw.data(), raw.size());
    return raw.size();
  });
}


// Empties the stack of built values when a fast read ends, however it
// ends (an allocation failing included), and gives a large one back when
// the read used little of it.
struct BuiltStack {
  BuiltValues& built;
  std::size_t& peak;
  ~BuiltStack() {
    built.clear();
    if (give_back(built.capacity(), peak, sizeof(Value))) built.release();
  }
};

}  // namespace

bool detail::set_wide_decode(bool on) { return wide_decode.exchange(on && kHasAvx2); }

namespace {

#if defined(__x86_64__)
// Text that holds JSON text (a document sent inside a string) escapes every
// quote of it, every few bytes: stepping from escape to escape is most of
// its decoding. Where the processor can, such text is decoded a 64-byte
// window at a time while each window's escapes are only `\"` and `\/`
// (whose character is the one escaped): the backslashes are dropped by one
// compress. A window with anything else (another escape, an escaped
// backslash, a control byte, a byte >= 0x80) is left, from its start, to
// the general decoder; every window taken here is ASCII, so that decoder's
// UTF-8 check of the rest covers every byte >= 0x80. From `io` (past any
// pending plain run) with `used` bytes written at `buf`: true with `end`
// past the closing quote, or false with `io` where the general decoder
// takes over.
__attribute__((target("avx512f,avx512bw,avx512vbmi2"))) bool decode_quoted_text_avx512(
    const char* p, std::size_t n, std::size_t& io, char* buf, std::size_t& used, std::size_t& end) {
  std::size_t i = io;
  std::size_t o = used;
  while (i + 64 <= n) {
    const __m512i v = _mm512_loadu_si512(p + i);
    std::uint64_t backslash = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\\'));
    const std::uint64_t quote = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"'));
    const std::uint64_t slash = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('/'));
    const std::uint64_t odd = _mm512_movepi8_mask(v) | _mm512_cmplt_epu8_mask(v, _mm512_set1_epi8(0x20));
    // A backslash last in the window starts the next one.
    std::uint64_t window = ~std::uint64_t{0};
    unsigned len = 64;
    if (backslash >> 63) {
      window >>= 1;
      len = 63;
      backslash &= window;
    }
    const std::uint64_t escaped = backslash << 1;
    if ((backslash & escaped) != 0 || (escaped & ~(quote | slash)) != 0) break;
    const std::uint64_t closing = quote & ~escaped & window;
    const std::uint64_t value = closing != 0 ? (closing & (~closing + 1)) - 1 : window;
    if ((odd & value) != 0) break;
    const std::uint64_t keep = value & ~backslash;
    _mm512_storeu_si512(buf + o, _mm512_maskz_compress_epi8(keep, v));
    o += static_cast<std::size_t>(__builtin_popcountll(keep));
    if (closing != 0) {
      end = i + static_cast<std::size_t>(__builtin_ctzll(closing)) + 1;
      used = o;
      return true;
    }
    i += len;
  }
  io = i;
  used = o;
  return false;
}

const bool kHasAvx512Compress = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2");
}();
#else
constexpr bool kHasAvx512Compress = false;
bool decode_quoted_text_avx512(const char*, std::size_t, std::size_t&, char*, std::size_t&, std::size_t&) {
  return false;
}
#endif

}  // namespace

bool decode_string_at(std::string_view text, std::size_t from, std::string& out, std::size_t& end) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (from > n) return false;
  // The decoded value is never longer than the raw text; the decoders keep
  // a block's room past what they have written.
  const std::size_t room = n - from + 2 * kDecodeRoom;
  bool ok = false;
  out.resize_and_overwrite(room, [&](char* buf, std::size_t) -> std::size_t {
    bool high = false;
    const std::size_t i = scan::plain_run_end(p, from, n, high);
    if (i < n && p[i] == '"') {
      if (high && !base::utf8::is_valid(std::string_view(p + from, i - from))) return 0;
      std::memcpy(buf, p + from, i - from);
      end = i + 1;
      ok = true;
      return i - from;
    }
    DecodeBuffer lent(buf, room);
    std::size_t start = from;
    std::size_t io = i;
    std::size_t used = 0;
    const bool wide = wide_decode.load(std::memory_order_relaxed);
    if (wide && kHasAvx512Compress && !high) {
      // The plain ASCII run first, then windows while they are quoted text.
      std::memcpy(buf, p + from, i - from);
      used = i - from;
      if (decode_quoted_text_avx512(p, n, io, buf, used, end)) {
        ok = true;
        return used;
      }
      start = io;
      io = scan::plain_run_end(p, start, n, high);
    }
    if (!(wide ? decode_string_avx2 : decode_string)(p, n, start, io, high, lent, used)) return 0;
    // The room always suffices; were it ever to run out, the value would
    // have moved to memory of the buffer's own, and the string is refused.
    if (lent.data() != buf) return 0;
    end = io;
    ok = true;
    return used;
  });
  if (!ok) out.clear();
  return ok;
}

namespace {
thread_local std::uint64_t t_fast_refusals = 0;
}  // namespace

std::uint64_t detail::fast_road_refusals() { return t_fast_refusals; }

// The value from `io` (whitespace skipped, its first byte there) into
// `out`, which holds null, and `io` past it; or false, `io` and `out` left
// as they were. Iterative, with the open containers in a local stack: every
// position and the tape's cursor stay in registers. `room` is the reader's
// remaining depth, counted as `enter` does (an opening that leaves none is
// refused).
bool Reader::tape_text(std::size_t& io, int room, detail::Tape& tape, Value& out, bool keep_repeats) const {
  const char* p = text_.data();
  const std::size_t n = text_.size();
  struct Open {
    std::size_t entry;   // the container's tape entry; its elements follow
    std::size_t place;   // its place among the built values
    std::uint64_t seen;  // name signatures (objects)
    std::size_t decoded;  // the decoded buffer's height when it opened
    bool object;
    bool maybe_repeated;
  };
  std::array<Open, Reader::kDepthLimit> open;
  std::size_t depth = 0;
  BuiltValues& built = doc_built;
  std::size_t built_peak = 0;
  const BuiltStack built_guard{built, built_peak};
  built.clear();
  detail::TapeEntry* base = tape.data();
  detail::TapeEntry* cur = base;
  detail::TapeEntry* lim = base + tape.capacity();
  std::size_t tape_peak = 0;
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
  DecodeBuffer& decoded = doc_decoded;
  // The widest decoder the processor runs, unless the tests ask for the
  // narrowest.
  const bool wide = wide_decode.load(std::memory_order_relaxed);
  const auto decode = !wide ? decode_string : kHasAvx512Decode ? decode_string_avx512 : decode_string_avx2;
  std::size_t decoded_used = 0;
  std::size_t decoded_peak = 0;
  // A string from its opening quote at `i - 1` onto the tape; `i` past it,
  // or false. `escaped` is set for a string with escapes, whose value is
  // decoded onto the buffer now, while its text is in cache.
  const auto string = [&](std::size_t& i, bool& escaped) __attribute__((always_inline)) {
    const std::size_t start = i;
    bool high = false;
    std::size_t j = scan::plain_run_end(p, i, n, high);
    if (j < n && p[j] == '"') [[likely]] {
      if (high && !base::utf8::is_valid(std::string_view(p + start, j - start))) return false;
      push(start, kTapeText | ((j - start) << kTapeShift));
      i = j + 1;
      return true;
    }
    const std::size_t from = decoded_used;
    if (!decode(p, n, start, j, high, decoded, decoded_used)) return false;
    escaped = true;
    push(from, kTapeDecoded | ((decoded_used - from) << kTapeShift));
    i = j;
    return true;
  };
  const auto ws = [&](std::size_t& i) __attribute__((always_inline)) {
    while (i < n && static_cast<unsigned char>(p[i]) <= ' ' && scan::is_ws(static_cast<unsigned char>(p[i]))) ++i;
  };
  // A member name from its opening quote at `i`, and the colon after it.
  const auto name = [&](std::size_t& i, Open& o) __attribute__((always_inline)) {
    if (i >= n || p[i] != '"') return false;
    std::size_t j = i + 1;
    bool escaped = false;
    if (!string(j, escaped)) return false;
    const std::string_view raw(p + i + 1, j - i - 2);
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
      ++i;
      ws(i);
      if (i < n && p[i] == (object ? '}' : ']')) {
        ++i;
        ++room;
        push(0, object ? kTapeEmptyObject : kTapeEmptyArray);
      } else {
        open[depth] = Open{static_cast<std::size_t>(cur - base), built.push(), 0, decoded_used, object, false};
        push(0, kTapeOpen);
        ++depth;
        if (object && !name(i, open[depth - 1])) break;
        continue;
      }
    } else if (c == '"') {
      ++i;
      bool escaped = false;
      if (!string(i, escaped)) break;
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
      // Built now; its elements' entries give way to one naming it.
      detail::TapeEntry* first = base + o.entry + 1;
      const auto entries = static_cast<std::size_t>(cur - first);
      tape_peak = std::max(tape_peak, static_cast<std::size_t>(cur - base));
      built_peak = std::max(built_peak, built.size());
      decoded_peak = std::max(decoded_peak, decoded_used);
      const detail::BuildFrom from{text_.data(), decoded.data(), built.data()};
      build_container(first, entries, o.object, o.maybe_repeated && !keep_repeats, built[o.place], from);
      decoded_used = o.decoded;
      built.cut(o.place + 1);
      base[o.entry] = detail::TapeEntry{o.place, kTapeBuilt};
      cur = first;
      --depth;
    }
    if (next) continue;
    ok = depth == 0;
    break;
  }
  tape.set_size(std::max(tape_peak, static_cast<std::size_t>(cur - base)));
  decoded_peak = std::max(decoded_peak, decoded_used);
  if (give_back(decoded.capacity(), decoded_peak, 1)) decoded.release();
  if (ok) {
    // The outermost value's entry is the tape's first.
    Value value;
    build_element(base[0], value, detail::BuildFrom{text_.data(), decoded.data(), built.data()});
    out = std::move(value);
    io = i;
  }
  return ok;
}

// The reader moves only when the container was read: a refused one is left
// at its first byte for the exact road.
bool Reader::read_container_fast(Value& out, bool keep_repeats) {
  detail::Tape& tape = doc_tape;
  tape.set_size(0);
  std::size_t i = pos_;
  const bool ok = tape_text(i, remaining_depth_, tape, out, keep_repeats);
  const std::size_t used = tape.size();
  if (ok) {
    pos_ = i;
  } else {
    ++t_fast_refusals;
  }
  tape.set_size(0);
  if (give_back(tape.capacity(), used, sizeof(detail::TapeEntry))) tape.release();
  return ok;
}

// Builds the value of entry `e` into `into`, which holds null: the variant
// is constructed over it (a null has nothing to release). A built
// container is moved out of `built`.
[[gnu::always_inline]] inline void Reader::build_element(const detail::TapeEntry& e, Value& into,
                                                         const detail::BuildFrom& from) const {
  switch (e.info & kTapeKindMask) {
    case kTapeTrue:
      std::construct_at(&into.v_, std::in_place_type<bool>, true);
      break;
    case kTapeFalse:
      std::construct_at(&into.v_, std::in_place_type<bool>, false);
      break;
    case kTapeNumber: {
      std::string_view v(from.text + e.at, e.info >> kTapeShift);
      // The integer minus zero is held as 0; every other number as written.
      if (v == "-0") v = "0";
      std::string& text = std::get_if<Number>(std::construct_at(&into.v_, std::in_place_type<Number>))->text;
      if (v.size() > kInside) {
        text.assign(v.data(), v.size());
      } else {
        fill_short(text, v);
      }
      break;
    }
    case kTapeText:
    case kTapeDecoded: {
      const std::string_view raw = from.span(e);
      if (raw.size() > kInside) {
        std::construct_at(&into.v_, std::in_place_type<std::string>, raw.data(), raw.size());
      } else {
        fill_short(*std::get_if<std::string>(std::construct_at(&into.v_, std::in_place_type<std::string>)), raw);
      }
      break;
    }
    case kTapeBuilt: {
      // A built value is a container: moved as the one it is.
      Value& built = from.built[e.at];
      if (Array* items = std::get_if<Array>(&built.v_)) {
        std::construct_at(&into.v_, std::in_place_type<Array>, std::move(*items));
      } else {
        std::construct_at(&into.v_, std::in_place_type<Object>, std::move(*std::get_if<Object>(&built.v_)));
      }
      break;
    }
    case kTapeEmptyArray:
      std::construct_at(&into.v_, std::in_place_type<Array>);
      break;
    case kTapeEmptyObject:
      std::construct_at(&into.v_, std::in_place_type<Object>);
      break;
    default:  // kTapeNull: the slot already holds null
      break;
  }
}

// A closed container from the `entries` entries of its elements (an
// object's: name, value, name, value...) into `slot`, which holds null.
// `fold` folds repeated names (first place, last value).
// The end of an object's build: repeated names folded, the index made. Kept
// out of build_container, which inlines everything else it calls.
[[gnu::noinline]] void Reader::finish_object(Object& object, bool fold) {
  std::vector<Member>& members = object.members_;
  if (fold) {
    const std::size_t kept = fold_repeated_names(members.data(), members.size());
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  }
  object.rebuild_index();
}

// Inlines everything it calls (std::string's and std::vector's parts
// included) but finish_object: the calls cost more than the work for the
// short strings and small containers that make up most of a document.
[[gnu::flatten]] void Reader::build_container(const detail::TapeEntry* t, std::size_t entries, bool object, bool fold, Value& slot,
                             const detail::BuildFrom& from) const {
  if (!object) {
    // Each slot made in turn (a sized vector would clear them all as one
    // block first, at a cost for every element).
    auto* items = std::get_if<Array>(std::construct_at(&slot.v_, std::in_place_type<Array>));
    items->reserve(entries);
    for (std::size_t i = 0; i < entries; ++i) build_element(t[i], items->emplace_back(nullptr), from);
    return;
  }
  auto* object_value = std::get_if<Object>(std::construct_at(&slot.v_, std::in_place_type<Object>));
  std::vector<Member>& members = object_value->members_;
  members.reserve(entries / 2);
  for (std::size_t i = 0; i < entries; i += 2) {
    const detail::TapeEntry& name = t[i];
    // The name made in place (an aggregate made from nothing would be
    // cleared whole first).
    const std::string_view key = from.span(name);
    Member& m = members.emplace_back(key.size() > kInside ? std::string(key) : std::string());
    if (key.size() <= kInside) fill_short(m.key, key);
    build_element(t[i + 1], m.value, from);
  }
  finish_object(*object_value, fold);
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

/*
 * Wraps ICU so that callers work purely in UTF-8 byte offsets. Trimming decodes the text one
 * character at a time, case mapping goes through map_case, and the three segmentation functions
 * pass a visitor to each_break. That loop borrows a break iterator kept per thread, so no locking
 * is needed. When ICU fails, case mapping returns its input unchanged, and the segmentation
 * functions see no breaks and fall back to what they can state without them.
 */
#include "text-engine/unicode.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace text_engine {

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; }
bool is_alphabetic(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)) != 0; }
// Asks for any numeric type, not just decimal digits, so fractions such as ½ and Roman numeral
// characters count too.
bool is_numeric(char32_t cp) {
  return u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string_view trim(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(decode_utf8(text, next))) break;
    start = next;
  }
  // Scans forward, since decoding only runs in that direction, and moves end past each character
  // that is not blank. For "  a b " start is 2 and end goes to 3, then 5; the last space leaves it
  // there. Blank text gives an empty view.
  std::size_t end = start;
  for (std::size_t at = start; at < text.size();) {
    char32_t cp = decode_utf8(text, at);
    if (!is_white_space(cp)) end = at;
  }
  return text.substr(start, end - start);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_white_space(decode_utf8(text, at))) end = at;
  }
  return text.substr(0, end);
}

bool has_non_white_space(std::string_view text) {
  // Stops at the first code point that is not white space (a megabyte of
  // text is answered at its first word, not after a full scan).
  for (std::size_t at = 0; at < text.size();) {
    if (!is_white_space(decode_utf8(text, at))) return true;
  }
  return false;
}

namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

template <class F>
std::string map_case(std::string_view text, F fn) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &err));
  if (U_FAILURE(err)) return std::string(text);
  // The spare 16 bytes absorb small growth, so most texts need one pass. Five ΐ are 10 bytes and
  // fold to 30, which exceeds the 26 available and takes the retry below.
  std::string out(text.size() + 16, '\0');
  err = U_ZERO_ERROR;
  int32_t n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                 static_cast<int32_t>(text.size()), &err);
  // On overflow ICU still returns the full length needed, so the second call fits exactly. The
  // error must be cleared first, because ICU functions do nothing when handed a failure code.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), '\0');
    err = U_ZERO_ERROR;
    n = fn(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(), static_cast<int32_t>(text.size()),
           &err);
  }
  if (U_FAILURE(err)) return std::string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct BreakCloser {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};

// One break iterator per kind and thread: opening one loads rule data and
// costs far more than a short text's breaks, so they are reused.
UBreakIterator* cached_iterator(UBreakIteratorType type) {
  // The iterator stays owned by this thread and is shared by its calls, so a visitor must not
  // start another walk of the same type.
  thread_local std::unique_ptr<UBreakIterator, BreakCloser> iters[4];
  auto& slot = iters[type == UBRK_CHARACTER ? 0 : type == UBRK_WORD ? 1 : type == UBRK_LINE ? 2 : 3];
  if (!slot) {
    UErrorCode err = U_ZERO_ERROR;
    slot.reset(ubrk_open(type, "", nullptr, 0, &err));
    // A failed open leaves the slot empty: the caller gets null and the next call tries again.
    if (U_FAILURE(err)) slot.reset();
  }
  return slot.get();
}

// Runs an ICU break iterator over UTF-8 text; native indexes are byte
// offsets, so no UTF-16 mapping is needed.
template <class Visit>
void each_break(UBreakIteratorType type, std::string_view text, Visit visit) {
  UErrorCode err = U_ZERO_ERROR;
  // The UText refers to the caller's bytes without copying them, so the text must stay alive for
  // the whole walk.
  std::unique_ptr<UText, UTextCloser> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &err));
  UBreakIterator* bi = cached_iterator(type);
  if (U_FAILURE(err) || bi == nullptr) return;
  ubrk_setUText(bi, ut.get(), &err);
  if (U_FAILURE(err)) return;
  // The walk begins at offset 0, which visitors see as a break too. The rule status describes the
  // segment that ends at the current break.
  for (int32_t at = ubrk_first(bi); at != UBRK_DONE; at = ubrk_next(bi)) {
    visit(static_cast<std::size_t>(at), ubrk_getRuleStatus(bi));
  }
}

}  // namespace

std::string fold_case(std::string_view text) {
  return map_case(text, [](UCaseMap* m, char* d, int32_t dn, const char* s, int32_t sn, UErrorCode* e) {
    return ucasemap_utf8FoldCase(m, d, dn, s, sn, e);
  });
}

std::string to_upper(std::string_view text) {
  return map_case(text, [](UCaseMap* m, char* d, int32_t dn, const char* s, int32_t sn, UErrorCode* e) {
    return ucasemap_utf8ToUpper(m, d, dn, s, sn, e);
  });
}

std::vector<std::size_t> grapheme_boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  each_break(UBRK_CHARACTER, text, [&](std::size_t at, int32_t) { out.push_back(at); });
  // These two lines guarantee both ends even if no break was visited. For empty text the single 0
  // serves as both, giving {0}.
  if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
  if (out.back() != text.size()) out.push_back(text.size());
  return out;
}

std::vector<WordSegment> word_segments(std::string_view text) {
  std::vector<WordSegment> out;
  std::size_t prev = 0;
  each_break(UBRK_WORD, text, [&](std::size_t at, int32_t status) {
    // Offset 0 opens the first segment and closes none. "hi, there" then yields 0-2, 2-3, 3-4 and
    // 4-9, of which the first and last are words.
    if (at == 0) return;
    out.push_back({prev, at, status != UBRK_WORD_NONE});
    prev = at;
  });
  return out;
}

std::vector<std::size_t> line_break_opportunities(std::string_view text) {
  std::vector<std::size_t> out;
  each_break(UBRK_LINE, text, [&](std::size_t at, int32_t) {
    if (at > 0) out.push_back(at);
  });
  // Also makes the result non-empty for empty text, which gives {0}.
  if (out.empty() || out.back() != text.size()) out.push_back(text.size());
  return out;
}

}  // namespace text_engine

/*
 * Lower-cases UTF-8 text and decodes it into scalars. Pure ASCII is lowered byte by byte without
 * ICU; other text goes through one case map shared by all calls, and comes back unchanged if ICU
 * fails.
 */
#include "agentdata/unicode.hpp"

#include <unicode/ucasemap.h>

#include <memory>

#include "base/utf8.hpp"

namespace agentdata {
namespace {

struct CaseMapDeleter {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};

const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapDeleter> map = [] {
    UErrorCode err = U_ZERO_ERROR;
    return std::unique_ptr<UCaseMap, CaseMapDeleter>(ucasemap_open("", 0, &err));
  }();
  return map.get();
}

}  // namespace

std::string lower_unicode(std::string_view text) {
  bool ascii = true;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  std::string out(text);
  if (ascii) {
    for (auto& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  const UCaseMap* map = root_case_map();
  if (map == nullptr) return out;
  // Lower case can take more bytes than the input: U+0130 grows from two to three. On overflow ICU
  // reports the needed length in n, which sizes the buffer for the second attempt.
  std::string buf(text.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map, buf.data(), static_cast<int32_t>(buf.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      buf.assign(static_cast<std::size_t>(n) + 1, '\0');
      continue;
    }
    if (U_FAILURE(err)) return out;
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }
  return out;
}

std::vector<char32_t> utf8_scalars(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  // The loop has no step of its own and relies on decode to move i forward.
  for (std::size_t i = 0; i < text.size();) out.push_back(base::utf8::decode(text, i));
  return out;
}

}  // namespace agentdata

/*
 * Finds the words of a line in one pass over its UTF-8 text and asks hunspell about single words.
 * `words` answers byte offsets into the caller's text, not copies, so they hold only while that
 * text stays unchanged. A dictionary owns one hunspell handle from `open` until its destructor.
 */
#include "ui-core/spell.hpp"

#include <hunspell/hunspell.h>

#include <filesystem>

#include "text-engine/unicode.hpp"

namespace ui_core {

namespace spell {

std::vector<SpellWord> words(std::string_view text) {
  std::vector<SpellWord> out;
  std::size_t start = 0, at = 0, count = 0;
  bool in_word = false, flagged = false;
  auto finish = [&](std::size_t end) {
    if (!in_word) return;
    in_word = false;
    if (flagged) return;
    std::size_t a = start, z = end;
    // An apostrophe is one byte and one counted character, so offset and count move together.
    while (a < z && text[a] == '\'') {
      ++a;
      --count;
    }
    while (z > a && text[z - 1] == '\'') {
      --z;
      --count;
    }
    // Counts characters, not bytes: a lone "é" fills two bytes but is dropped.
    if (count >= 2) out.push_back({a, z});
  };
  while (at < text.size()) {
    const std::size_t here = at;
    const char32_t cp = text_engine::decode_utf8(text, at);
    const bool ascii_alnum = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
    const bool numeric = (cp >= '0' && cp <= '9') || (cp >= 0xAA && text_engine::is_numeric(cp));
    const bool word_char =
        ascii_alnum || cp == '\'' || (cp >= 0xAA && (text_engine::is_alphabetic(cp) || text_engine::is_numeric(cp)));
    if (!word_char) {
      finish(here);
      continue;
    }
    if (!in_word) {
      in_word = true;
      flagged = false;
      start = here;
      count = 0;
    }
    ++count;
    if (numeric) flagged = true;
  }
  // A word that runs to the end of the line meets no separator, so it is closed here.
  finish(text.size());
  return out;
}

}  // namespace spell

struct Dictionary::Handle {
  Hunhandle* h = nullptr;
};

std::unique_ptr<Dictionary> Dictionary::open(const std::string& dir, const std::string& name) {
  const std::string aff = dir + "/" + name + ".aff", dic = dir + "/" + name + ".dic";
  // With an error code, a failing file query reads as missing instead of throwing.
  std::error_code ec;
  if (!std::filesystem::exists(aff, ec) || !std::filesystem::exists(dic, ec)) return nullptr;
  Hunhandle* h = Hunspell_create(aff.c_str(), dic.c_str());
  if (h == nullptr) return nullptr;
  return std::unique_ptr<Dictionary>(new Dictionary(new Handle{h}));
}

Dictionary::~Dictionary() {
  Hunspell_destroy(handle_->h);
  delete handle_;
}

bool Dictionary::accepts(std::string_view word) const {
  // Hunspell wants a terminated string, which a view does not promise.
  const std::string w(word);
  return Hunspell_spell(handle_->h, w.c_str()) != 0;
}

}  // namespace ui_core

#pragma once
// UI toolkit: the spelling check of text inputs.
//
// `spell::words` finds the words of one line worth checking; a `SpellCheck`
// says whether the dictionary holds a word. `Dictionary` is the hunspell
// dictionary (en_US from the system's hunspell dictionaries). A dictionary is
// owned by the pane that checks with it, on the frame thread.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui_core {

// Byte range of a word in a line.
struct SpellWord {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const SpellWord&, const SpellWord&) = default;
};

namespace spell {

// Words are runs of ASCII letters and digits, "'" and, from U+00AA on,
// alphabetic or numeric characters. Words with a digit are dropped, leading
// and trailing apostrophes trimmed, and words of fewer than 2 characters
// dropped.
std::vector<SpellWord> words(std::string_view text);

}  // namespace spell

class SpellCheck {
 public:
  virtual ~SpellCheck() = default;
  virtual bool accepts(std::string_view word) const = 0;
};

class Dictionary final : public SpellCheck {
 public:
  // Opens "<dir>/<name>.aff" and ".dic"; nothing when they are missing.
  static std::unique_ptr<Dictionary> open(const std::string& dir = "/usr/share/hunspell",
                                          const std::string& name = "en_US");
  ~Dictionary() override;
  bool accepts(std::string_view word) const override;

 private:
  struct Handle;
  explicit Dictionary(Handle* h) : handle_(h) {}
  Handle* handle_;
};

}  // namespace ui_core

#pragma once
// Statement analysis: reads SQL text without parsing it. Tokens come from the
// SQL line highlighter run line by line with its carried state, so comments
// and quoted text never yield plain words. Never rejects text: odd SQL gives
// fewer tokens, the class Write, or no relation. Pure; any thread.
//
// Classification is the guard in front of writes: the viewer refusal, the
// write confirmation and the one-write rule apply only to Write, so anything
// that could change data while looking like a read must come out Write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agentdata {

enum class TokenClass : std::uint8_t {
  Keyword = 0,
  String = 1,
  Number = 2,
  Literal = 3,
  Comment = 4,  // never becomes a token
  Punctuation = 5,
  Parameter = 6,
  Unterminated = 7,
  Word = 255,
};

struct Token {
  std::string_view text;     // a view into the statement text
  std::uint64_t offset = 0;  // byte offset from the start of the whole text
  TokenClass cls = TokenClass::Word;
};

enum class StatementKind : std::uint8_t { Empty = 0, Read = 1, Write = 2 };

struct RelationRef {
  std::optional<std::string> schema;
  std::string relation;
  friend bool operator==(const RelationRef&, const RelationRef&) = default;
};

namespace statement {

std::vector<Token> tokens(std::string_view text);
StatementKind classify(std::string_view text);
// The relation after the first FROM at parenthesis depth 0.
std::optional<RelationRef> from_target(std::string_view text);
// The relation an INSERT or UPDATE writes, else `from_target`.
std::optional<RelationRef> write_target(std::string_view text);
// A double-quoted identifier without its quotes, doubled quotes made single;
// any other word copied unchanged.
std::string unquote(std::string_view word);

// ASCII case-insensitive equality of a token text and an upper-case word.
// Inline: the parser asks it of nearly every token, mostly about words
// whose length already differs.
[[gnu::always_inline]] inline bool is_word(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace statement
}  // namespace agentdata

/*
 * Joins a verb and its arguments into one text and splits such a text back into a typed request.
 * The writer strips the separator from each piece before joining, so the reader can split at every
 * one it finds. The writer checks neither the verb nor the argument count; a bad text is refused
 * only when it is parsed.
 */
#include "studio/row_pick.hpp"

#include <charconv>

namespace studio {

namespace {
constexpr char kUnitSeparator = '\x1F';
}

std::optional<HubRowPick> parse_hub_row_pick(std::string_view text) {
  // Split at every separator; empty pieces count.
  std::string_view pieces[4];
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(kUnitSeparator, start);
    // Tested before the write, so a fifth piece is refused instead of landing past the array.
    if (count == std::size(pieces)) return std::nullopt;  // more pieces than any verb takes
    pieces[count++] = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  const std::string_view verb = pieces[0];
  // The number of arguments the verb requires, 0 for an unknown verb: "changes" needs a count of
  // 3, while "show" passes with 3 or 4.
  const std::size_t wanted = verb == "publish" ? 1 : (verb == "show" || verb == "changes") ? 2 : 0;
  // "show" may name its dashboard as a third argument.
  const bool named_dashboard = verb == "show" && count == 4;
  if (wanted == 0 || (count != wanted + 1 && !named_dashboard)) return std::nullopt;
  for (std::size_t i = 1; i < count; ++i)
    if (pieces[i].empty()) return std::nullopt;
  if (verb == "publish") return HubRowPick{HubRowPick::Publish{std::string(pieces[1])}};
  if (verb == "show") {
    HubRowPick::Show show{std::string(pieces[1]), std::string(pieces[2]), std::nullopt};
    if (named_dashboard) {
      const std::string_view id = pieces[3];
      std::uint64_t value = 0;
      const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
      // Parsing stops at the first non-digit, so "12a" leaves `end` short of the text and is
      // refused; a number past 64 bits sets `error`.
      if (error != std::errc() || end != id.data() + id.size()) return std::nullopt;
      show.dashboard = value;
    }
    return HubRowPick{std::move(show)};
  }
  return HubRowPick{HubRowPick::Changes{std::string(pieces[1]), std::string(pieces[2])}};
}

std::string strip_unit_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != kUnitSeparator) out += c;
  return out;
}

std::string hub_row_pick_text(std::string_view verb, std::span<const std::string_view> args) {
  std::string out = strip_unit_separators(verb);
  for (const std::string_view a : args) {
    out += kUnitSeparator;
    out += strip_unit_separators(a);
  }
  return out;
}

}  // namespace studio

// The dialog's footer line.
#include "dataview-config/footer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace dataview_config::footer {

namespace {

// Distinct fields with a mark of the kind: many marks of one field count once.
std::size_t distinct(std::span<const DropMark> marks, std::uint8_t kind) {
  std::vector<std::pair<std::uint8_t, std::uint64_t>> seen;
  for (const DropMark& m : marks) {
    if (m.kind != kind) continue;
    // The placement is part of the identity because positions start over in each placement. Marks
    // at (0, 2), (0, 2) and (1, 2) of one kind count as two fields.
    const std::pair<std::uint8_t, std::uint64_t> id{m.placement, m.field};
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
  }
  return seen.size();
}

constexpr std::string_view kOwnDrops = "\u26a0 This view drops rows";
constexpr std::string_view kFeedDrops = "\u26a0 The feed drops rows";
// The double spaces set this separator apart from the single-spaced one that joins filters and
// limits, so `prepare` can search for it and land on the hidden part.
constexpr std::string_view kHiddenJoin = "  \u00b7  ";

}  // namespace

// Builds the line from the three counts. Two filtered fields, one limit and one hidden field give
// "This view drops rows: 2 filters · 1 limit", then the wide separator and "1 hidden field".
FooterLine summary(std::span<const DropMark> marks) {
  const std::size_t f = distinct(marks, 0), l = distinct(marks, 1), h = distinct(marks, 2);
  if (f + l + h == 0) return {"\u2713 This view shows all rows", false, false};
  std::vector<std::string> parts;
  if (f > 0) parts.push_back(fmt::format("{} {}", f, f == 1 ? "filter" : "filters"));
  if (l > 0) parts.push_back(fmt::format("{} {}", l, l == 1 ? "limit" : "limits"));
  FooterLine out;
  if (!parts.empty()) {
    out.text = fmt::format("{}: {}", kOwnDrops, fmt::join(parts, " \u00b7 "));
    out.warning = true;
  }
  // Hidden fields alone leave `warning` false and the text without the "drops rows" lead.
  if (h > 0) {
    if (!parts.empty()) out.text += kHiddenJoin;
    out.text += fmt::format("{} {}", h, h == 1 ? "hidden field" : "hidden fields");
  }
  return out;
}

FooterLine prepare(std::span<const DropMark> marks, const FooterSource& source) {
  using K = FooterSource::Kind;
  switch (source.kind) {
    case K::OwnData:
      return summary(marks);
    case K::Adopts:
      return {fmt::format("\u21c4 Submit adopts feed {} \u00b7 {} \u2014 this card's own fields are replaced",
                          source.channel, source.topic),
              false, true};
    case K::Detaches:
      return {fmt::format("\u21c4 Submit detaches from feed {} \u00b7 {} \u2014 the card fetches its own data from now on",
                          source.channel, source.topic),
              false, true};
    case K::Ended:
      return {"\u26a0 The feed has ended \u2014 choose another, or keep the data as your own view", true, false};
    case K::Follows: {
      FooterLine line = summary(marks);
      // Rewords the summary for a feed. The search resumes after the replacement, so inserted text
      // is not scanned again.
      for (std::size_t at = line.text.find(kOwnDrops); at != std::string::npos;
           at = line.text.find(kOwnDrops, at + kFeedDrops.size())) {
        line.text.replace(at, kOwnDrops.size(), kFeedDrops);
      }
      // The suffix belongs to the filters and limits, so it goes before the hidden part, or at the
      // end when there is none: "1 limit (set in Wire)  ·  1 hidden field".
      if (line.warning) {
        const std::size_t at = line.text.find(kHiddenJoin);
        line.text.insert(at == std::string::npos ? line.text.size() : at, " (set in Wire)");
      }
      return line;
    }
    case K::Awaiting:
      break;
  }
  // Reached by the break of `Awaiting`.
  return {"\u23f3 Awaiting the feed's first event \u2014 nothing to submit yet", false, true};
}

}  // namespace dataview_config::footer

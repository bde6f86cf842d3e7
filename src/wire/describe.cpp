/*
 * Builds display texts for triggers and view specs, and picks out the active signals of a channel.
 * Cron wording is left to `cron::describe`, with the stored expression as the fallback.
 */
#include "wire/describe.hpp"

#include "base/overloaded.hpp"
#include "wire/cron.hpp"

namespace wire::describe {
namespace {

constexpr std::string_view kBetweenGroupings = " \u203A ";  // " › "
constexpr std::string_view kBeforeColumns = "\u00D7 ";      // "× "
constexpr std::string_view kBetweenValues = ", ";
constexpr std::string_view kBetweenParts = " \u00B7 ";  // " · "

// An empty list gives an empty text, which `shape_text` relies on to leave a part out.
std::string joined_labels(const std::vector<dataview::FieldSpec>& fields, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += sep;
    out += fields[i].label();
  }
  return out;
}

using base::Overloaded;

}  // namespace

std::string trigger_text(const Trigger& trigger) {
  // std::visit needs the same return type from every lambda, hence the literals wrapped in
  // std::string.
  return std::visit(
      Overloaded{
          [](const Trigger::Live&) { return std::string("live"); },
          [](const Trigger::Once&) { return std::string("once"); },
          [](const Trigger::Other& o) { return o.text; },
          [](const Trigger::Cron& c) {
            std::string phrase = cron::describe(c.expression);
            if (phrase.empty() || phrase == cron::kInvalidExpression) return c.expression;
            return phrase;
          },
      },
      trigger.kind);
}

std::string shape_text(const dataview::DataViewSpec& spec) {
  const bool pivot = spec.pivots();
  std::string out = pivot ? "Pivot" : "Tree";

  std::string groupings = joined_labels(spec.row_groupings, kBetweenGroupings);
  // A pivot without row groupings still shows its columns, as in "Pivot · × Currency".
  if (pivot) {
    if (!groupings.empty()) groupings += ' ';
    groupings += kBeforeColumns;
    groupings += joined_labels(spec.column_groupings, kBetweenGroupings);
  }
  const std::string values = joined_labels(pivot ? spec.pivot_columns : spec.columns, kBetweenValues);

  // The separator is written only before a part that has text, so a tree without groupings reads
  // "Tree · PnL". Both views borrow locals that outlive the loop.
  for (const std::string_view part : {std::string_view(groupings), std::string_view(values)}) {
    if (part.empty()) continue;
    out += kBetweenParts;
    out += part;
  }
  return out;
}

std::vector<const WireSchedule*> channel_signals(std::span<const WireSchedule> schedules, std::string_view channel) {
  std::vector<const WireSchedule*> out;
  // Must iterate by reference: the address of a copy would dangle once the loop moved on.
  for (const WireSchedule& s : schedules) {
    if (s.is_signal && s.status.is_active() && s.feed.channel == channel) out.push_back(&s);
  }
  return out;
}

}  // namespace wire::describe

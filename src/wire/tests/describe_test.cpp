/*
 * Checks the short texts shown for a view's shape and a schedule's trigger, and the filter that
 * picks a channel's signals. The shape and trigger tests compare whole strings, separators
 * included. The filter test compares addresses, because the result points into the list it was
 * given.
 */
#include "wire/describe.hpp"

#include <gtest/gtest.h>

namespace {

using dataview::FieldSpec;
using wire::Trigger;
using wire::WireSchedule;

// Gives each field an id that differs from its name, so a text that showed the id by mistake would
// not match.
std::vector<FieldSpec> fields(std::initializer_list<const char*> names) {
  std::vector<FieldSpec> out;
  for (const char* n : names) {
    FieldSpec f(std::string("id_") + n);
    f.name = n;
    out.push_back(std::move(f));
  }
  return out;
}

TEST(ShapeText, Table) {
  using L = std::initializer_list<const char*>;
  // One column grouping is enough to make a view a pivot, and the kind decides which values are
  // shown. The tree row leaves out its pivot value Price; the first pivot row shows Notional and
  // not PnL. With no pivot values the last part is dropped, and the plain columns do not step in.
  // Without row groupings the cross still leads the pivot's groupings.
  const struct {
    L rows, cols, values, pivot_values;
    const char* want;
  } cases[] = {
      {{}, {}, {}, {}, "Tree"},
      {{"Desk", "Book"}, {}, {"PnL", "Delta"}, {"Price"}, "Tree · Desk › Book · PnL, Delta"},
      {{}, {}, {"PnL"}, {}, "Tree · PnL"},
      {{"Desk"}, {"Currency"}, {"PnL"}, {"Notional"}, "Pivot · Desk × Currency · Notional"},
      {{}, {"Currency", "Tenor"}, {}, {}, "Pivot · × Currency › Tenor"},
      {{"Desk"}, {"Currency"}, {"PnL"}, {}, "Pivot · Desk × Currency"},
  };
  for (const auto& c : cases) {
    dataview::DataViewSpec spec;
    spec.row_groupings = fields(c.rows);
    spec.column_groupings = fields(c.cols);
    spec.columns = fields(c.values);
    spec.pivot_columns = fields(c.pivot_values);
    EXPECT_EQ(wire::describe::shape_text(spec), c.want);
  }
}

TEST(ShapeText, FieldWithoutNameShowsItsId) {
  dataview::DataViewSpec spec;
  // A name that is absent and a name that is present but empty must both fall back to the id.
  spec.row_groupings.emplace_back("desk_id");  // no name
  spec.columns.emplace_back("pnl_id");
  spec.columns.back().name = "";  // empty name
  EXPECT_EQ(wire::describe::shape_text(spec), "Tree · desk_id · pnl_id");
}

TEST(TriggerText, EveryKind) {
  // A cron text with too few fields comes back unchanged instead of as the describer's invalid
  // text, so the user still sees what is stored.
  const struct {
    Trigger trigger;
    const char* want;
  } cases[] = {
      {{Trigger::Live{}}, "live"},
      {{Trigger::Once{}}, "once"},
      {{Trigger::Other{"WEEKLY"}}, "WEEKLY"},
      {{Trigger::Other{""}}, ""},
      {{Trigger::Cron{"0 0 0 * * ?"}}, "At midnight"},
      {{Trigger::Cron{"0 0 9 ? * MON-FRI"}}, "At 9 AM, on MON through FRI"},
      {{Trigger::Cron{"  0 0 0 * * ?  "}}, "At midnight"},  // the phrase ignores surrounding spaces
      {{Trigger::Cron{"0 0 0 * *"}}, "0 0 0 * *"},          // five fields: as stored
      {{Trigger::Cron{"   "}}, "   "},                      // blank: as stored, untrimmed
      {{Trigger::Cron{""}}, ""},
      {{Trigger::Cron{"0 0 0 1 * MON"}}, "At midnight, on MON, on day 1"},  // no day rule here
  };
  for (const auto& c : cases) EXPECT_EQ(wire::describe::trigger_text(c.trigger), c.want);
}

TEST(ChannelSignals, KeepsActiveSignalsOfTheChannelInOrder) {
  // The topic is the same for every entry, so only channel, signal flag and status can decide what
  // is kept.
  auto make = [](std::string id, std::string channel, bool signal, wire::ScheduleStatus status) {
    WireSchedule s;
    s.id = std::move(id);
    s.feed = {std::move(channel), "topic"};
    s.is_signal = signal;
    s.status = std::move(status);
    return s;
  };
  using S = wire::ScheduleStatus;
  const std::vector<WireSchedule> list = {
      make("a", "Desk", true, {S::Ok{}}),
      make("b", "Desk", false, {S::Ok{}}),                  // a subscription
      make("c", "Desk", true, {S::Error{"boom"}}),          // failed
      make("d", "Desk", true, {S::Other{"PAUSED"}}),        // other state
      make("e", "desk", true, {S::Pending{}}),              // case differs
      make("f", "Desk ", true, {S::Pending{}}),             // not trimmed
      make("g", "Desk", true, {S::Pending{}}),
  };
  const auto got = wire::describe::channel_signals(list, "Desk");
  ASSERT_EQ(got.size(), 2u);
  // The result holds pointers to the caller's elements, not copies, so the list must outlive it
  // and must not reallocate meanwhile.
  EXPECT_EQ(got[0], &list[0]);
  EXPECT_EQ(got[1], &list[6]);
  EXPECT_TRUE(wire::describe::channel_signals(list, "Nowhere").empty());
}

}  // namespace

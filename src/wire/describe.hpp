#pragma once
// Texts that present schedules: a trigger's schedule text, a view's shape,
// and the signals of one channel.
//
// Pure functions of their arguments, run on the user-interface thread; they
// keep no state and never fail.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/spec.hpp"
#include "wire/records.hpp"

namespace wire::describe {

// "live", "once", an Other's text, or a cron expression's phrase; a cron
// expression that cannot be worded (blank, fewer than six fields) is shown
// as stored.
std::string trigger_text(const Trigger& trigger);

// "Tree · Desk › Book · PnL, Delta", "Pivot · Desk × Currency · Notional".
std::string shape_text(const dataview::DataViewSpec& spec);

// The active signals (Pending or OK) published on `channel`, compared byte
// for byte, in list order. The pointers borrow `schedules`.
std::vector<const WireSchedule*> channel_signals(std::span<const WireSchedule> schedules, std::string_view channel);

}  // namespace wire::describe

#pragma once
// Test helpers of the wire slot: a probe into the slot's model (to list rows
// that no arm would list), rows, and a line capture.
#include <string>
#include <string_view>
#include <vector>

#include "wire-pane/adapter.hpp"
#include "wire-slot/wire_slot.hpp"
#include "wire/mock.hpp"

namespace wire_slot {

struct WireSlotProbe {
  static wire_pane::WireModel& model(WireSlot& s) { return s.model_; }
  // Replaces the rows as a listing from the service would.
  static void list(WireSlot& s, std::vector<wire::WireSchedule> rows) {
    wire_pane::adapter::apply_event(s.model_, wire::WireEvent{wire::WireEvent::Listing{std::move(rows)}});
  }
};

}  // namespace wire_slot

namespace wire_slot::test {

struct Lines {
  std::vector<std::string> lines;
  LineSink sink() {
    return [this](std::string_view l) { lines.emplace_back(l); };
  }
};

// A subscription row publishing the first seeded view, on (channel, topic).
inline wire::WireSchedule subscription(std::string id, std::string channel, std::string topic,
                                       wire::ScheduleStatus status = {wire::ScheduleStatus::Ok{}}) {
  wire::WireSchedule row;
  for (const wire::WireSchedule& s : wire::MockWire::seed())
    if (s.spec) {
      row = s;
      break;
    }
  row.id = std::move(id);
  row.feed = {std::move(channel), std::move(topic)};
  row.status = std::move(status);
  row.is_signal = false;
  return row;
}

inline wire::WireSchedule signal(std::string id, std::string channel, std::string topic) {
  wire::WireSchedule row;
  row.id = std::move(id);
  row.feed = {std::move(channel), std::move(topic)};
  row.trigger = {wire::Trigger::Cron{"0 0 9 * * ?"}};
  row.status = {wire::ScheduleStatus::Ok{}};
  row.is_signal = true;
  row.description = "a signal";
  return row;
}

}  // namespace wire_slot::test

/*
 * Turns each schedule of the mock wire's seed into the row the loopback schedule service lists,
 * keeping the seed's order. Owners are translated through the caller's table on the way.
 */
#include "wire_seed.hpp"

#include <string>
#include <variant>

#include "json/writer.hpp"
#include "wire/mock.hpp"

namespace fake_backend {

std::vector<WireWorldSchedule> mock_wire_schedules(const std::map<std::uint32_t, std::int64_t>& owners) {
  std::vector<WireWorldSchedule> out;
  for (const wire::WireSchedule& s : wire::MockWire::seed()) {
    WireWorldSchedule w;
    w.id = s.id;
    w.channel = s.feed.channel;
    w.topic = s.feed.topic;
    w.signal = s.is_signal;
    // `parameters` is pasted unescaped into the listing by WireWorld::entry_json, so both branches
    // must build complete JSON text; write_string adds the quotes and escapes.
    if (s.is_signal) {
      std::string input;
      json::write_string(input, s.description);
      w.service = "echo";
      w.parameters = "{\"input\":" + input + "}";
    } else {
      w.service = "Keld:dataview:requestData";
      w.parameters = "{\"requestBody\":" + json::to_text(s.spec->write_json()) + "}";
    }
    const auto* cron = std::get_if<wire::Trigger::Cron>(&s.trigger.kind);
    w.frequency = cron != nullptr ? "CRON" : "PUSH";
    if (cron != nullptr) w.cron = cron->expression;
    w.status = std::holds_alternative<wire::ScheduleStatus::Pending>(s.status.kind) ? "PENDING" : "OK";
    w.next_trigger = s.next_fire.value_or(0);
    if (s.owner) {
      const auto it = owners.find(*s.owner);
      // With owners {7: 1007}, owner 7 is listed as 1007 and owner 8 stays 8.
      w.user_id = it != owners.end() ? it->second : *s.owner;
    }
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace fake_backend

#pragma once
// The wire world of the loopback back-end: the schedule service the live
// wire arm lists, creates, runs once and cancels ("/api/mcp/scheduled"), the
// channel history pages it reads for newly followed feeds, and the pushed
// "ScheduledMcpComplete" fires and "ScheduledMcpInfo" status events. A
// data-view call run once (the client's Publish now) is run as the service
// runs it and its fire pushed on the call's channel. The socket's subscribe
// and unsubscribe commands are answered by the back-end itself. Tests seed it with the mock wire's four schedules on
// "Holdings Watch" and check that the live arm's events and fires match the
// mock's.
//
// Threads: the world is driven by its test's thread; the back-end serves the
// routes it sets from its own threads, a run-once among them (the channels'
// histories are behind a lock for it).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.hpp"

namespace fake_backend {

// One schedule as the service lists it.
struct WireWorldSchedule {
  std::string id;
  std::string channel;
  std::string topic;
  std::string service;             // "Keld:dataview:requestData", "echo", ...
  std::string parameters = "{}";   // the call's parameters, JSON text
  std::string frequency;           // "PUSH", "CRON", "ONCE"
  std::string cron;
  std::string status = "OK";       // "OK", "PENDING", "ERROR", ...
  std::string info_text;
  std::int64_t next_trigger = 0;
  std::optional<std::int64_t> user_id;
  bool signal = false;
};

class WireWorld {
 public:
  // `segment` writes a channel or schedule id as one path segment, as the
  // client does (the test passes the client's own encoder).
  using Segment = std::function<std::string(std::string_view)>;
  WireWorld(FakeBackend& backend, std::vector<WireWorldSchedule> schedules, Segment segment);

  // Runs a scheduled call once: the call's JSON text ({"serviceName": ...,
  // "parameters": ...}, as the tool path takes it) to the tool's reply text,
  // or an error text when the tool refused it; none when this back-end
  // serves no such tool.
  struct RunResult {
    std::string text;
    bool success = true;
  };
  using Runner = std::function<std::optional<RunResult>(const std::string& call)>;
  // Set before the first run-once comes (before a client connects): what
  // a run-once runs its call with, and the service's clock (ms since the
  // Unix epoch) its fires are stamped with (the system's when none).
  void set_runner(Runner runner) { runner_ = std::move(runner); }
  void set_clock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

  // Routes the listing, the create and run-once POST (answered with
  // `created`; a run-once of a data-view call with a runner is run and its
  // fire pushed), a DELETE per listed schedule, and each channel's history
  // page.
  void serve();
  // The schedule is gone: the listing no longer holds it and a
  // "ScheduledMcpInfo" "Remove" event is pushed on "schedulerEvents".
  void remove(std::string_view id);
  // Pushes a "ScheduledMcpComplete" fire of a data-view schedule on the
  // channel and keeps it in the channel's history page.
  void fire(std::string_view channel, std::string_view topic, std::string_view fire_id, std::int64_t fired_at,
            std::string_view result_json, bool success = true);
  // The schedule a POST answers with.
  WireWorldSchedule created;

  std::string listing_json() const;
  std::string history_json(std::string_view channel) const;
  static std::string entry_json(const WireWorldSchedule& s);
  // The event text of one fire.
  static std::string fire_event(std::string_view channel, std::string_view topic, std::string_view fire_id,
                                std::int64_t fired_at, std::string_view result_json, bool success);

 private:
  void route_listing();
  // The lock held.
  void route_history(const std::string& channel);
  std::string history_text(std::string_view channel) const;
  // A run-once POST's body run, its fire pushed (a backend thread).
  void run_once(const std::string& body);

  FakeBackend& backend_;
  std::vector<WireWorldSchedule> schedules_;
  Segment segment_;
  Runner runner_;
  std::function<std::int64_t()> clock_;
  mutable std::mutex mu_;
  std::map<std::string, std::vector<std::string>> history_;  // channel -> event texts
  std::uint64_t runs_ = 0;
};

}  // namespace fake_backend

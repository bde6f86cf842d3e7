/*
 * Scans a transcript snapshot for successful scheduled data requests, keeps the two latest per
 * channel and topic, and answers lookups from the result. submit queues build on the pool, and
 * adopt later installs the output if the model still holds the same events. Lookups check
 * is_current first, since the index stores positions into one exact event list and could name
 * other events once that list is replaced.
 */
#include "tavrin-hub/feed_index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "json/writer.hpp"
#include "tavrin-hub/model.hpp"
#include "ui-shell/jobs.hpp"

namespace tavrin_hub::feed_index {
namespace {

constexpr std::array<std::string_view, 3> kFeedTools = {"vaskRequestData", "scriptRequestData",
                                                        "Keld:dataview:requestData"};

// The "topic" property: a string as it is, absent or null as the empty text,
// anything else as its JSON text.
std::string topic_of(const std::optional<json::Value>& properties) {
  // A topic that is no string is keyed by its JSON text, so the number 7 and the string "7" land
  // in the same feed.
  if (!properties || !properties->is_object()) return {};
  const json::Value* v = properties->get("topic");
  if (v == nullptr || v->is_null()) return {};
  if (const std::string* s = v->if_string()) return *s;
  return json::to_text(*v);
}

// Positions are not compared: they can shift while the feeds stay the same, and adopt installs the
// new index either way. Labels need no check, as they follow from topic and count.
bool unchanged(const FeedIndex& a, const FeedIndex& b) {
  if (a.size() != b.size()) return false;
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    if (ia->first != ib->first || ia->second.events.size() != ib->second.events.size()) return false;
    for (std::size_t i = 0; i < ia->second.events.size(); ++i) {
      const FeedEvent& x = ia->second.events[i];
      const FeedEvent& y = ib->second.events[i];
      if (x.event_id != y.event_id || x.time != y.time) return false;
    }
  }
  return true;
}

}  // namespace

FeedBuild build(EventList events, FeedIndexPtr previous, FeedStamp stamp) {
  auto index = std::make_shared<FeedIndex>();
  if (events) {
    for (std::size_t pos = 0; pos < events->size(); ++pos) {
      const EventPtr& e = (*events)[pos];
      if (!e) continue;
      const auto* s = std::get_if<tavrin::ScheduledWire>(&e->payload);
      if (s == nullptr || !s->success || !s->request || !s->request->service_name) continue;
      if (std::find(kFeedTools.begin(), kFeedTools.end(), *s->request->service_name) == kFeedTools.end()) continue;
      auto [it, fresh] = index->try_emplace({e->channel_id, topic_of(s->properties)});
      std::vector<FeedEvent>& list = it->second.events;
      if (fresh) list.reserve(3);
      // An event id seen again replaces its earlier record, so one fire can't fill both places of
      // the pair.
      std::erase_if(list, [&](const FeedEvent& f) { return f.event_id == e->event_id; });
      list.push_back(FeedEvent{e->event_id, pos, e->timestamp});
      std::stable_sort(list.begin(), list.end(), [](const FeedEvent& a, const FeedEvent& b) {
        return a.time != b.time ? a.time < b.time : a.event_id < b.event_id;
      });
      // Relies on the sort above to put the oldest in front: fires at 10, 30 and 20 become 10, 20,
      // 30 and leave 20, 30.
      if (list.size() >= 3) list.erase(list.begin());
    }
  }
  for (auto& [key, entry] : *index)
    entry.label = entry.events.size() == 2 ? fmt::format("Show changes · {}", key.second)
                                           : fmt::format("Show changes · {} — two events needed", key.second);
  // A missing previous index counts as an empty one, so a first build reports a change only if it
  // found a feed.
  const bool changed = !unchanged(*index, previous ? *previous : FeedIndex{});
  return FeedBuild{std::move(events), std::move(index), stamp, changed};
}

bool is_current(const HubModel& model) {
  return model.feed_index && model.feed_stamp && *model.feed_stamp == FeedStamp{model.instance, model.events_generation};
}

std::optional<std::pair<EventPtr, EventPtr>> entries_for(const HubModel& model, std::string_view channel_id,
                                                         std::string_view topic) {
  if (!is_current(model) || !model.events) return std::nullopt;
  auto it = model.feed_index->find({std::string(channel_id), std::string(topic)});
  if (it == model.feed_index->end() || it->second.events.size() != 2) return std::nullopt;
  const auto& ev = it->second.events;
  if (ev[0].position >= model.events->size() || ev[1].position >= model.events->size()) return std::nullopt;
  return std::pair{(*model.events)[ev[0].position], (*model.events)[ev[1].position]};
}

std::vector<FeedTarget> target_of(const HubModel& model, std::string_view channel_id) {
  std::vector<FeedTarget> out;
  if (!is_current(model)) return out;
  // An empty topic sorts before any other, so the scan starts at the channel's first feed and ends
  // at the next channel's key.
  for (auto it = model.feed_index->lower_bound({std::string(channel_id), std::string()});
       it != model.feed_index->end() && it->first.first == channel_id; ++it)
    out.push_back(FeedTarget{it->first.second, it->second.label, it->second.events.size()});
  return out;
}

void submit(const ui_shell::WorkerPool& pool, std::string lane, ui_shell::ResultMailbox<FeedBuild> mailbox,
            FeedBuild input) {
  ui_shell::MailboxJob<FeedBuild> job;
  job.lane = std::move(lane);
  job.label = kJobLabel;
  job.perf_name = "hub.feed-index (off-thread)";
  // The input's index is the previous one, needed only for the comparison in build.
  job.compute = [in = std::move(input)]() mutable {
    return build(std::move(in.events), std::move(in.index), in.stamp);
  };
  // A build has no failure of its own; should it panic, the owner gets an
  // output of no snapshot, which never matches the model and is retired.
  job.failure = [] { return FeedBuild{}; };
  ui_shell::submit_mailbox_job(pool, std::move(mailbox), std::move(job));
}

bool adopt(HubModel& model, FeedBuild output, const ui_shell::WorkerPool& pool) {
  // Lists are compared by pointer, not content. The null test rejects the failure output even
  // while the model has no events itself.
  const bool matches = output.events && output.events == model.events &&
                       output.stamp == FeedStamp{model.instance, model.events_generation};
  if (!matches) {
    ui_shell::retire_value(pool, std::move(output));
    return false;
  }
  // Index and stamp are replaced even when no feed changed, because positions must fit the new
  // snapshot and is_current compares the stamp.
  FeedIndexPtr old = std::exchange(model.feed_index, std::move(output.index));
  model.feed_stamp = output.stamp;
  if (old) ui_shell::retire_value(pool, std::move(old));
  if (output.changed) ++model.feed_generation;
  return output.changed;
}

}  // namespace tavrin_hub::feed_index

// From frames to transcript items: the store's views feed the model, a
// frame that cannot be decoded is dropped with one recorded reason, and the
// rest of the transcript renders.
#include <gtest/gtest.h>

#include "pipeline/ingest.hpp"
#include "tavrin-hub/model.hpp"
#include "tavrin-hub/views.hpp"

namespace tavrin_hub {
namespace {

std::string frame(std::string_view id, std::string_view type, std::string_view members) {
  return std::string(R"({"channelId":"c1","event":{"eventTypeId":")") + std::string(type) +
         R"(","routingDetails":{"eventId":")" + std::string(id) + R"(","sourceId":"user:ann@x.com","timestamp":5})" +
         (members.empty() ? "" : ",") + std::string(members) + "}}";
}

TEST(LiveIngest, BadFramesAreDroppedWithOneReasonAndTheRestRenders) {
  pipeline::ClientStore store;
  ViewRegistry registry;
  const HubViews views = register_hub_views(registry, store);
  for (const std::string& body : {frame("e1", "Input", R"("text":"hello")"), std::string(R"({"event":)"),
                                  frame("e2", "LLMStart", ""), frame("e3", "Input", R"("text":"again")")})
    pipeline::ingest::route_frame(store, "EventNotificationDTO", body, 1);
  EXPECT_EQ(registry.refresh(store.flush(), store), 1u);
  ASSERT_TRUE(registry.is_changed(views.transcript_events.key));
  std::string notes;
  store.diagnostics.for_each([&](auto, const pipeline::Diagnostic& d) { notes += d.message + "\n"; });
  // One reason per dropped frame: the truncated one, and the model-start
  // event no session's output owns.
  EXPECT_EQ(store.diagnostics.size(), 2u) << notes;
  EXPECT_NE(notes.find("undecodable frame"), std::string::npos) << notes;

  HubModel m("me@x.com");
  const auto* rows = registry.get<pipeline::catalogue::TranscriptRows>(views.transcript_events.key);
  ASSERT_NE(rows, nullptr);
  m.set_events(*rows);
  std::vector<std::string> bodies;
  for (const auto& [id, item] : m.items) bodies.push_back(item.body);
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "hello"), bodies.end());
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), "again"), bodies.end());
  EXPECT_EQ(m.items.size(), rows->size());
}

// A server that sends every frame twice: each event (same id) is one row of
// the transcript, in one refresh or across two, and no reason is recorded.
TEST(LiveIngest, ARepeatedEventIsShownOnce) {
  pipeline::ClientStore store;
  ViewRegistry registry;
  const HubViews views = register_hub_views(registry, store);
  const std::string first = frame("e1", "Input", R"("text":"hello")");
  const std::string second = frame("e2", "Input", R"("text":"again")");
  for (const std::string& body : {first, first, second, second})
    pipeline::ingest::route_frame(store, "EventNotificationDTO", body, 1);
  registry.refresh(store.flush(), store);
  HubModel m("me@x.com");
  const auto* rows = registry.get<pipeline::catalogue::TranscriptRows>(views.transcript_events.key);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->size(), 2u);
  m.set_events(*rows);
  const auto count = [&](std::string_view body) {
    std::size_t n = 0;
    for (const auto& [id, item] : m.items) n += item.body == body;
    return n;
  };
  EXPECT_EQ(count("hello"), 1u);
  EXPECT_EQ(count("again"), 1u);
  // The repeat arriving after the first was shown changes nothing.
  pipeline::ingest::route_frame(store, "EventNotificationDTO", first, 2);
  registry.refresh(store.flush(), store);
  m.set_events(*registry.get<pipeline::catalogue::TranscriptRows>(views.transcript_events.key));
  EXPECT_EQ(count("hello"), 1u);
  EXPECT_EQ(m.items.size(), 2u);
  EXPECT_EQ(store.diagnostics.size(), 0u);
}

}  // namespace
}  // namespace tavrin_hub

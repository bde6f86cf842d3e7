// The studio outbox's step by table: every kind a section pushes becomes the
// app request of the same number, in order, with its payload; a request whose
// asset id must be a number and is not one is dropped with an escaped line.
#include "tavrin-client/studio_host.hpp"

#include <gtest/gtest.h>

#include "agentdata/page.hpp"

namespace tavrin_client::studio_host_test {
namespace {

using studio::StudioRequest;

TEST(StudioOutboxStep, EachKindBecomesItsAppRequest) {
  auto page = std::make_shared<const agentdata::GridPage>();
  auto outbox = studio::make_outbox();
  {
    auto held = outbox->hold();
    held->push_back({StudioRequest::ReviewAgent{"session:5", "research/Macro Watch"}});
    held->push_back({StudioRequest::ShareAgent{"session:5", "research/Macro Watch"}});
    held->push_back({StudioRequest::ShareAsset{"AGENT_ROLE", "42", "Analyst", "Role", "user"}});
    held->push_back({StudioRequest::ShareSchema{"timelog", "7", "Library/Ostrane/Timelog"}});
    held->push_back({StudioRequest::OpenSchemaInDefine{"timelog", "7"}});
    held->push_back({StudioRequest::DropSchema{"timelog"}});
    held->push_back({StudioRequest::ExportCsv{page}});
    held->push_back({StudioRequest::ShowOnDashboard{"markets", "trades"}});
  }
  std::vector<AppRequest> queue;
  std::vector<std::string> lines;
  ASSERT_TRUE(studio_outbox_step(*outbox, queue, [&](std::string_view l) { lines.emplace_back(l); }));
  EXPECT_TRUE(outbox->hold()->empty());
  EXPECT_TRUE(lines.empty());
  ASSERT_EQ(queue.size(), 8u);
  for (std::size_t i = 0; i < queue.size(); ++i) EXPECT_EQ(queue[i].number(), i);
  const auto& review = std::get<AppRequest::ReviewWithAi>(queue[0].v);
  EXPECT_EQ(review.asset_name, "research/Macro Watch");
  EXPECT_EQ(review.asset_id, 0);  // the mock's ids are not numbers
  EXPECT_EQ(std::get<AppRequest::ShareAgent>(queue[1].v).agent_id, "session:5");
  EXPECT_EQ(std::get<AppRequest::ShareSchema>(queue[3].v).asset_id, 7);
  EXPECT_EQ(std::get<AppRequest::OpenInDefine>(queue[4].v).schema, "timelog");
  EXPECT_EQ(std::get<AppRequest::OpenInDefine>(queue[4].v).asset_id, 7);
  EXPECT_EQ(std::get<AppRequest::DropSchema>(queue[5].v).schema, "timelog");
  EXPECT_EQ(std::get<AppRequest::ExportCsv>(queue[6].v).page, page);  // the same snapshot
  // Nothing taken: false, and the queue is left alone.
  EXPECT_FALSE(studio_outbox_step(*outbox, queue, [](std::string_view) {}));
  EXPECT_EQ(queue.size(), 8u);
}

TEST(StudioOutboxStep, AnAssetIdThatIsNoNumberIsDroppedWithItsLine) {
  struct Case {
    StudioRequest request;
    const char* line;
  };
  const std::vector<Case> cases = {
      {{StudioRequest::ShareSchema{"time\nlog", "asset-timelog", ""}},
       "[studio] Share\u2026 on schema time\\nlog: the asset id asset-timelog is not a number; dropped"},
      {{StudioRequest::OpenSchemaInDefine{"timelog", "7x"}},
       "[studio] Open in Define on schema timelog: the asset id 7x is not a number; dropped"},
      {{StudioRequest::OpenSchemaInDefine{"timelog", ""}},
       "[studio] Open in Define on schema timelog: the asset id  is not a number; dropped"},
  };
  for (const Case& c : cases) {
    auto outbox = studio::make_outbox();
    outbox->hold()->push_back(c.request);
    std::vector<AppRequest> queue;
    std::vector<std::string> lines;
    EXPECT_TRUE(studio_outbox_step(*outbox, queue, [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_TRUE(queue.empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
}

}  // namespace
}  // namespace tavrin_client::studio_host_test

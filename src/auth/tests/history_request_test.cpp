#include "auth/history_request.hpp"

#include <gtest/gtest.h>

namespace auth::history {
namespace {

TEST(HistoryRequest, ChannelIdIsOneEncodedSegment) {
  struct Case {
    std::string_view id;
    std::string_view path;
  };
  for (const Case& c : {Case{"ch-1_a.b~", "/api/channel/ch-1_a.b~/event"}, Case{"a/b c", "/api/channel/a%2Fb%20c/event"},
                        Case{"../x?y#z", "/api/channel/..%2Fx%3Fy%23z/event"}}) {
    auto r = channel_events_request(c.id);
    ASSERT_TRUE(r) << c.id;
    EXPECT_EQ(r->path, c.path);
    EXPECT_EQ(r->method, RestMethod::Get);
    EXPECT_EQ(r->priority, 1);
    EXPECT_FALSE(r->body);
    EXPECT_EQ(rest::request_url("http://h", *r), std::string("http://h") + std::string(c.path) +
                                                     "?limit=50&fullEvents=ScheduledMcpComplete");
  }
  for (std::string_view bad : {"", ".", ".."}) EXPECT_FALSE(channel_events_request(bad)) << bad;
}

}  // namespace
}  // namespace auth::history

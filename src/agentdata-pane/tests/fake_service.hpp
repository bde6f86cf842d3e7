/*
 * Implements DataService for tests without doing any work: each request method turns its arguments
 * into a Call, which add() numbers and records. A test looks up that id, pushes a reply carrying
 * it, and the next take_replies hands over the whole batch.
 */
#pragma once
// A scripted data service: records every call, hands out ids 100, 101, ...
// and returns the replies a test queued.
#include <string>
#include <vector>

#include "agentdata-model/service.hpp"

namespace agentdata_pane::testing {

struct FakeService final : agentdata::DataService {
  struct Call {
    std::string op;
    agentdata::RequestId id = 0;
    std::string sql;  // query, explain and execute
    std::optional<std::string> token;
    std::uint64_t offset = 0;
    std::string schema;
  };
  std::vector<Call> calls;
  std::vector<agentdata::RequestId> cancelled;
  std::vector<agentdata::ServiceReply> replies;
  agentdata::RequestId next = 100;

  agentdata::RequestId add(Call c) {
    // Replaces whatever id the caller filled in, so the zeros passed below are only placeholders.
    c.id = next++;
    calls.push_back(c);
    return c.id;
  }
  agentdata::RequestId catalogue() override { return add({"catalogue"}); }
  agentdata::RequestId describe(const std::string& s) override { return add({"describe", 0, "", {}, 0, s}); }
  agentdata::RequestId query(const agentdata::QueryPayload& q) override {
    return add({"query", 0, q.sql, {}, q.offset, q.schema});
  }
  agentdata::RequestId explain(const agentdata::QueryPayload& q) override {
    return add({"explain", 0, q.sql, {}, q.offset, q.schema});
  }
  agentdata::RequestId execute(const agentdata::ExecutePayload& e) override {
    return add({"execute", 0, e.sql, e.confirm_token, 0, e.schema});
  }
  agentdata::RequestId history(const std::string& s, const std::string& t, const std::string& r) override {
    // There is no field for table and row, so both go into sql, as in "t/3".
    return add({"history", 0, t + "/" + r, {}, 0, s});
  }
  void cancel(agentdata::RequestId id) override { cancelled.push_back(id); }
  void poll(std::int64_t) override {}
  // Leaves the list empty, so a reply is delivered once.
  std::vector<agentdata::ServiceReply> take_replies() override { return std::exchange(replies, {}); }
  bool busy() const override { return false; }

  // The newest matching call, or null. The pointer leads into calls and may dangle once another
  // call is recorded.
  const Call* last(const std::string& op) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->op == op) return &*it;
    }
    return nullptr;
  }
  std::size_t count(const std::string& op) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.op == op;
    return n;
  }
};

}  // namespace agentdata_pane::testing

#pragma once
// The mock data store: one schema from the seed, answering the data service's
// requests without a server. Every request takes an id and queues exactly one
// reply; the caller's next poll releases the queue. Writes go through the
// guard (access level, confirm threshold, single-use confirm tokens bound to
// the statement text), are applied to the rows and audited in "_audit".
// Owned by the data slot on the frame thread; takes no locks; sized for the
// seed's hundreds of rows (lists scanned, replies built from copies).
#include <expected>
#include <map>
#include <string>
#include <vector>

#include "agentdata-model/service.hpp"
#include "agentdata/key.hpp"
#include "agentdata/page.hpp"
#include "agentdata/seed.hpp"
#include "agentdata/sqlish.hpp"

namespace agentdata {

class MockDataStore final : public DataService {
 public:
  explicit MockDataStore(SeedSchema seed);

  RequestId catalogue() override;
  RequestId describe(const std::string& schema) override;
  RequestId query(const QueryPayload& q) override;
  RequestId explain(const QueryPayload& q) override;
  RequestId execute(const ExecutePayload& e) override;
  RequestId history(const std::string& schema, const std::string& table, const std::string& row_id) override;
  void cancel(RequestId id) override;
  void poll(std::int64_t now_ms) override;
  std::vector<ServiceReply> take_replies() override;
  bool busy() const override { return !pending_.empty(); }

  // Not part of the service: the slot drops a schema through its arm. The
  // Dropped reply skips the queue.
  std::expected<void, StoreError> drop_schema(const std::string& schema);

  // The audit rows of one applied write, appended to "_audit" (created
  // when the store has none) and numbered from one scan of the audit table
  // (each appended id is the largest so far, so the next is one more,
  // exactly as a fresh scan would find).
  class AuditBatch {
   public:
    AuditBatch(MockDataStore& store, std::string table);
    void add(const std::string& op, const std::string& row_id, const Row* before, const Row* after);

   private:
    MockDataStore& store_;
    std::string table_;
    std::int64_t next_ = 1;
  };

  const SchemaDescription& schema() const { return schema_; }
  const TableMap& tables() const { return tables_; }
  AccessLevel level() const { return level_; }
  void set_level(AccessLevel level) { level_ = level; }
  void set_confirm_threshold(std::uint64_t n) { confirm_threshold_ = n; }
  MockSchema mock_schema() const;

 private:
  std::optional<StoreError> check_schema(const std::string& name) const;
  RequestId take_id() { return next_request_id_++; }
  void apply(const WritePlan& plan);

  SchemaDescription schema_;
  std::string asset_;
  std::string asset_id_;
  TableMap tables_;
  // Primary-key indexes over `tables_`, dropped whenever a row changes.
  mutable KeyIndexes keys_;
  AccessLevel level_ = AccessLevel::Editor;
  std::string author_ = "you";
  std::string executed_as_ = "timelog_browser";
  std::vector<ServiceReply> pending_;
  std::vector<ServiceReply> released_;
  std::map<std::string, std::string> confirmations_;
  RequestId next_request_id_ = 0;
  std::uint64_t confirm_threshold_ = 50;
  std::uint64_t next_confirm_ = 1;
  std::uint64_t next_batch_ = 1;
  std::int64_t now_ms_ = 0;
  bool announced_ = false;
  bool dropped_ = false;
};

}  // namespace agentdata

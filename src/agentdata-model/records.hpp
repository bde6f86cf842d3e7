#pragma once
// The agent data store's reply records that both arms share (the live vask
// machine and the mock store): a page of query rows, one change of one row,
// and the store's one error enumeration.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agentdata-model/model.hpp"

namespace agentdata {

struct ResultPage {
  std::vector<std::pair<std::string, ColumnType>> columns;
  std::vector<std::vector<Value>> rows;  // a row may be shorter or longer than the columns
  std::string executed_as;
  std::uint64_t elapsed_ms = 0;
  bool truncated = false;  // further rows exist beyond this page (the reply's "more")
  friend bool operator==(const ResultPage&, const ResultPage&) = default;
};

enum class ChangeOp : std::uint8_t { Insert = 0, Update = 1, Delete = 2 };

// One change of one row.
struct HistoryEntry {
  std::string author;
  std::optional<Row> before;  // absent for an insert, or when unreadable
  std::optional<Row> after;   // absent for a delete, or when unreadable
  std::int64_t at = 0;        // ms since 1970-01-01 UTC
  ChangeOp op = ChangeOp::Update;
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

// One error enumeration for the dialect, the store and the live tools. The
// dialect's names and the store's names share the numbers; the live tools'
// kinds map onto them (REFUSED and unknown kinds are Refused, a request
// refused as not valid; TIMEOUT, also the server giving up, is Timeout).
enum class ErrorKind : std::uint8_t {
  NotEvaluated = 0,  // a recognised form the dialect does not evaluate, or a refused write target
  Invalid = 0,       // the store: a request refused as not valid
  Refused = 0,       // the live tools: "REFUSED" and every kind text they do not name
  Syntax = 1,
  Unavailable = 2,   // the live service could not be reached, or its payload did not read
  Undefined = 3,     // a relation or column that does not exist
  NotFound = 3,      // the store: a schema that does not exist
  PermissionDenied = 4,
  Timeout = 5,       // the live tools: the tool timed out, or the server gave up on it
};

struct StoreError {
  ErrorKind kind = ErrorKind::Syntax;
  std::string message;
  friend bool operator==(const StoreError&, const StoreError&) = default;
};

}  // namespace agentdata

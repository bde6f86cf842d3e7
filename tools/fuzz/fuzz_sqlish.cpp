// libFuzzer target: the data store's SQL subset (agentdata/sqlish_*.cpp),
// text a person types or an agent sends, run against the mock store's seed
// schema as the data slot runs it.
//
// The input is cut into statements at each 0x1e byte; a statement's first
// byte picks what is done with it, the second its numbers:
//   op % 5 == 0  a query, paged (offset and limit from byte 1);
//   op % 5 == 1  an EXPLAIN;
//   op % 5 == 2  a write (planned, guarded by the confirm threshold, applied);
//   op % 5 == 3  the last write that asked for a confirmation, confirmed
//                with its token (or with this statement's text instead);
//   op % 5 == 4  the access level and the confirm threshold change.
// Every request must queue exactly one reply, under its own id. Every
// query is also run twice more on the store's rows as they stand: through
// the primary-key indexes and by plain scans, which must answer alike (the
// indexes only narrow which rows are read); and its page must be the
// unpaged answer's rows from the offset on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agentdata/mock_store.hpp"
#include "agentdata/seed.hpp"
#include "agentdata/sqlish.hpp"

namespace {

namespace ad = agentdata;

[[noreturn]] void wrong() { std::abort(); }

// The same value: kind and payload, floats by their bits (a NaN is itself).
bool same_value(const ad::Value& a, const ad::Value& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == ad::Value::Kind::Float) {
    const double x = a.float_value(), y = b.float_value();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

bool same_rows(const std::vector<std::vector<ad::Value>>& a, std::size_t from, std::size_t count,
               const std::vector<std::vector<ad::Value>>& b) {
  if (b.size() != count || from + count > a.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (a[from + i].size() != b[i].size()) return false;
    for (std::size_t k = 0; k < b[i].size(); ++k)
      if (!same_value(a[from + i][k], b[i][k])) return false;
  }
  return true;
}

void same_answer(const ad::SqlResult<ad::QueryResult>& a, const ad::SqlResult<ad::QueryResult>& b) {
  if (a.index() != b.index()) wrong();
  if (const auto* ea = std::get_if<ad::SqlError>(&a)) {
    if (!(*ea == std::get<ad::SqlError>(b))) wrong();
    return;
  }
  const auto& ra = std::get<ad::QueryResult>(a);
  const auto& rb = std::get<ad::QueryResult>(b);
  if (ra.columns != rb.columns || !same_rows(ra.rows, 0, ra.rows.size(), rb.rows)) wrong();
}

const ad::SeedSchema& seed() {
  static const ad::SeedSchema s = ad::seed::build();
  return s;
}

// The one reply a request queued, under its id.
ad::ServiceReply reply_to(ad::MockDataStore& store, ad::RequestId id, std::int64_t now) {
  store.poll(now);
  std::vector<ad::ServiceReply> replies = store.take_replies();
  std::optional<ad::ServiceReply> mine;
  for (ad::ServiceReply& r : replies) {
    const std::optional<ad::RequestId> of = ad::reply_request(r);
    if (!of) continue;  // the link's state
    if (*of != id || mine) wrong();
    mine = std::move(r);
  }
  if (!mine) wrong();
  return std::move(*mine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> script;
  bool writes = false;
  for (std::size_t from = 0; from <= all.size() && script.size() < 24;) {
    const std::size_t cut = all.find('\x1e', from);
    script.push_back(all.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from));
    from = cut == std::string_view::npos ? all.size() + 1 : cut + 1;
    const std::uint8_t op = script.back().empty() ? 0 : static_cast<std::uint8_t>(script.back()[0]);
    writes = writes || op % 5 >= 2;
  }
  // A script that only reads shares one store, built once with its key
  // indexes: its rows never change and reads keep no state that answers
  // differ by. One that writes, confirms or changes the access gets a
  // fresh copy of the seed.
  static ad::MockDataStore reader{ad::SeedSchema(seed())};
  std::optional<ad::MockDataStore> own;
  if (writes) own.emplace(ad::SeedSchema(seed()));
  ad::MockDataStore& store = writes ? *own : reader;
  const std::string schema = store.schema().name;
  std::optional<std::pair<std::string, std::string>> to_confirm;  // (token, statement)
  std::int64_t now = 1'700'000'000'000;
  for (const std::string_view step : script) {
    const std::uint8_t op = step.empty() ? 0 : static_cast<std::uint8_t>(step[0]);
    const std::uint8_t n = step.size() > 1 ? static_cast<std::uint8_t>(step[1]) : 0;
    const std::string sql(step.size() > 2 ? step.substr(2) : std::string_view{});
    now += 1000;
    switch (op % 5) {
      case 0: {
        // The store's rows as they stand, read through the indexes and by
        // plain scans.
        ad::MockSchema indexed = store.mock_schema();
        ad::MockSchema scanned = indexed;
        scanned.keys = nullptr;
        const auto whole = ad::sqlish::query(indexed, sql);
        same_answer(whole, ad::sqlish::query(scanned, sql));
        ad::QueryPayload q{schema, sql, {}, std::uint64_t{n} % 7, std::uint64_t{n} / 7 % 20 + 1};
        const ad::ServiceReply r = reply_to(store, store.query(q), now);
        const auto* page = std::get_if<ad::reply::Page>(&r);
        const auto* all_rows = std::get_if<ad::QueryResult>(&whole);
        if (page && all_rows) {
          const std::size_t total = all_rows->rows.size();
          const std::size_t skip = std::min<std::size_t>(q.offset, total);
          const std::size_t count = std::min<std::size_t>(q.limit, total - skip);
          if (!same_rows(all_rows->rows, skip, count, page->page.rows) || page->page.truncated != (total - skip > q.limit)) {
            wrong();
          }
        }
        break;
      }
      case 1:
        (void)reply_to(store, store.explain(ad::QueryPayload{schema, sql, {}, 0, 100}), now);
        break;
      case 2: {
        const ad::ServiceReply r = reply_to(store, store.execute(ad::ExecutePayload{schema, sql, {}, std::nullopt}), now);
        if (const auto* c = std::get_if<ad::reply::NeedsConfirm>(&r)) to_confirm.emplace(c->token, sql);
        break;
      }
      case 3: {
        if (!to_confirm) break;
        const std::string text = (n & 1) ? sql : to_confirm->second;
        const ad::ServiceReply r =
            reply_to(store, store.execute(ad::ExecutePayload{schema, text, {}, to_confirm->first}), now);
        // A token serves its own statement, and only once.
        const bool executed = std::holds_alternative<ad::reply::Executed>(r);
        if (executed && text != to_confirm->second) wrong();
        if (executed) {
          const ad::ServiceReply again =
              reply_to(store, store.execute(ad::ExecutePayload{schema, text, {}, to_confirm->first}), now);
          if (std::holds_alternative<ad::reply::Executed>(again)) wrong();
          to_confirm.reset();
        }
        break;
      }
      default:
        store.set_level(static_cast<ad::AccessLevel>(n % 3));
        store.set_confirm_threshold(n / 3 % 40);
        break;
    }
  }
  return 0;
}

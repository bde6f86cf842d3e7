/*
 * Computes every answer inside the request call and then holds it back: the answer enters a queue
 * with the current delay as its countdown, `pump` lowers the countdowns, and the take methods hand
 * out what has reached zero. Catalogue and data requests have separate queues but draw their ids
 * from one counter. `latest_` keeps, for each key, the last data request that did not fail, which
 * is how `cancel` finds the queued answer to drop.
 */
#include "dataview/mock.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "base/num.hpp"

namespace dataview::mock {

namespace {

std::string joined(const Messages& messages) {
  std::string out;
  for (const std::string& m : messages) {
    if (!out.empty()) out += "; ";
    out += m;
  }
  return out;
}

// Stops at the first entry still counting, so answers leave in request order. If the delay drops
// from 3 to 1 between two requests, the second is ready first but waits behind the first.
template <class Q>
auto take_ready(Q& queue) {
  std::vector<decltype(queue.front().reply)> out;
  while (!queue.empty() && queue.front().countdown == 0) {
    out.push_back(std::move(queue.front().reply));
    queue.pop_front();
  }
  return out;
}

DataReply failed(std::vector<std::string> errors, std::vector<std::string> error_messages) {
  DataReply r;
  r.outcome = DataFailure{std::move(errors), std::move(error_messages)};
  return r;
}

}  // namespace

std::optional<std::uint64_t> multiplied_rows(std::uint64_t rows, std::uint64_t m) {
  // The checked product is none when it passes 64 bits, so a wrapped total cannot slip under the
  // cap. The cap itself is allowed: 1000 rows times 5000 passes, times 5001 does not.
  const auto total = base::checked_mul<std::uint64_t>(rows, m);
  if (!total || *total > kMaxMockRows) return std::nullopt;
  return total;
}

void scale_copy(MockRow& row, std::uint64_t d) {
  // The factor depends on `d` alone and lies from 0.5 to 1.499, so repeated requests give equal
  // data. For `d` = 1, 7919 % 1000 is 919 and the factor 1.419, which turns 100 into 142.
  const double factor = static_cast<double>((d * 7919) % 1000) / 1000.0 + 0.5;
  const std::string suffix = " #" + std::to_string(d);
  for (auto& [id, value] : row) {
    if (double* x = std::get_if<double>(&value)) {
      *x = std::round(*x * factor);
    } else if (id.ends_with(".instrument") || id.ends_with(".ticker")) {
      // Only these texts change, so a copy keeps its strategy and fund and falls into the same
      // groups as its original, while its instrument stays distinct.
      std::get<std::string>(value) += suffix;
    }
  }
}

MockEngine::MockEngine(std::string today) : today_(std::move(today)), fixtures_(std::make_unique<Fixtures>()) {}

// With a countdown of 0 an answer could be taken before any pump, skipping the wait that hosts are
// meant to go through.
void MockEngine::set_delay(std::uint32_t pumps) { delay_ = std::max<std::uint32_t>(pumps, 1); }

void MockEngine::set_row_multiplier(std::uint64_t m) { row_multiplier_ = std::max<std::uint64_t>(m, 1); }

template <class A>
ViewRequestId MockEngine::queue_catalogue(A answer) {
  const ViewRequestId id = next_id();
  // The delay is copied into the entry, so a later `set_delay` does not affect answers already
  // queued.
  catalogue_.push_back({CatalogueReply{std::move(answer), id}, delay_});
  return id;
}

ViewRequestId MockEngine::request_types() { return queue_catalogue(CatalogueReply::Types{fixtures_->data_types()}); }

ViewRequestId MockEngine::request_fields(std::string_view data_type) {
  auto fields = fixtures_->fields(data_type);
  // An unknown type still returns an id; the failure arrives through the queue like any other
  // answer.
  if (!fields) return queue_catalogue(CatalogueReply::Failed{fmt::format("unknown data type '{}'", data_type)});
  return queue_catalogue(CatalogueReply::Fields{std::string(data_type), std::move(*fields)});
}

ViewRequestId MockEngine::request_properties(std::string_view data_type) {
  auto properties = fixtures_->properties(data_type);
  if (!properties) return queue_catalogue(CatalogueReply::Failed{fmt::format("unknown data type '{}'", data_type)});
  return queue_catalogue(CatalogueReply::Properties{std::string(data_type), std::move(*properties)});
}

ViewRequestId MockEngine::request_roles(std::string_view data_type) {
  return queue_catalogue(CatalogueReply::Roles{std::string(data_type), fixtures_->roles(data_type)});
}

ViewRequestId MockEngine::request_defaults(std::string_view data_type, std::string_view role) {
  return queue_catalogue(CatalogueReply::Defaults{std::string(data_type), std::string(role),
                                                  fixtures_->default_views(data_type, role, today_)});
}

ViewRequestId MockEngine::request_values(const DataSpec& data_spec, std::string_view field_id) {
  // `check_spec` takes a whole view, so the field is wrapped as the one row grouping of a
  // temporary view. The rows come from `data_spec` alone.
  DataViewSpec probe;
  probe.data_spec = data_spec;
  probe.row_groupings.emplace_back(std::string(field_id));
  if (Messages problems = fixtures_->check_spec(probe); !problems.empty()) {
    return queue_catalogue(CatalogueReply::Failed{joined(problems)});
  }
  auto rows = fixtures_->rows(data_spec, today_);
  if (!rows) return queue_catalogue(CatalogueReply::Failed{joined(rows.error())});
  std::vector<std::string> values;
  for (const MockRow& row : *rows) {
    if (const FieldValue* v = engine::value_of(row, field_id)) values.push_back(engine::value_text(*v));
  }
  // `unique` removes only neighbours, so the sort must come first. The order is that of the texts,
  // which puts "10" before "9".
  std::stable_sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return queue_catalogue(CatalogueReply::Values{std::string(field_id), std::move(values)});
}

void MockEngine::pump() {
  // The countdown is unsigned: without the test, an answer that is ready but not yet taken would
  // wrap round to a huge wait.
  for (auto& q : catalogue_) q.countdown = q.countdown > 0 ? q.countdown - 1 : 0;
  for (auto& q : data_) q.countdown = q.countdown > 0 ? q.countdown - 1 : 0;
}

std::vector<CatalogueReply> MockEngine::take_replies() { return take_ready(catalogue_); }

std::vector<DataReply> MockEngine::take_data_replies() { return take_ready(data_); }

DataReply MockEngine::run_request(const DataViewSpec& spec) const {
  if (Messages problems = fixtures_->check_spec(spec); !problems.empty()) return failed(std::move(problems), {});
  auto rows = fixtures_->rows(spec.data_spec, today_);
  if (!rows) return failed({}, std::move(rows.error()));

  const std::uint64_t m = row_multiplier_;
  if (m >= 2) {
    const auto total = multiplied_rows(rows->size(), m);
    if (!total) {
      return failed({fmt::format("mock rows x{} over {} fixture rows exceed the mock's cap of {} rows", m,
                                 rows->size(), kMaxMockRows)},
                    {});
    }
    // Taken before the loop because `rows` grows inside it. Each copy is made from an original
    // row, so scales and suffixes do not pile up: 3 rows with `m` = 3 gain the copies for `d` = 1
    // and 2, 9 rows in all.
    const std::size_t base_count = rows->size();
    rows->reserve(static_cast<std::size_t>(*total));
    for (std::uint64_t d = 1; d < m; ++d) {
      for (std::size_t i = 0; i < base_count; ++i) {
        MockRow copy = (*rows)[i];
        scale_copy(copy, d);
        rows->push_back(std::move(copy));
      }
    }
  }
  return engine::evaluate(spec, std::move(*rows));
}

ViewRequestId MockEngine::request_data(std::string_view key, const DataViewSpec& spec) {
  const ViewRequestId id = next_id();
  DataReply reply = run_request(spec);
  reply.request = id;
  if (reply.kind() == DataKind::Failed) {
    // A failed request also clears the key's earlier entry, so a `cancel` that follows finds
    // nothing and leaves the queued answers in place.
    if (auto it = latest_.find(key); it != latest_.end()) latest_.erase(it);
  } else {
    latest_.insert_or_assign(std::string(key), Latest{id, spec});
  }
  data_.push_back({std::move(reply), delay_});
  return id;
}

void MockEngine::cancel(std::string_view key) {
  auto it = latest_.find(key);
  if (it == latest_.end()) return;
  const ViewRequestId id = it->second.id;
  latest_.erase(it);
  // Matching by id spares the key's earlier answers. If the answer has already been taken, nothing
  // matches and only the `latest_` entry goes.
  std::erase_if(data_, [&](const Queued<DataReply>& q) { return q.reply.request == id; });
}

}  // namespace dataview::mock

#pragma once
// The mock data engine: the data view service of mock mode.
//
// A `MockEngine` answers the catalogue and data requests of the data views
// through `DataViewBackend`, like the live service, from the built-in
// fixtures (mock_fixtures.hpp): data requests are checked and evaluated at
// once (mock_engine.hpp), and every answer waits in a queue until the
// engine has been pumped `delay` times, so the panes go through the same
// request, wait and adopt cycle as against the service.
//
// Ownership and threads: an engine belongs to one host (the dashboard calls
// slot, the mock wire) and is used on that host's thread only; it holds no
// lock. Its work runs inside the caller's request call, so the row
// multiplier is capped (`kMaxMockRows`): a request past the cap answers with
// a failure instead of exhausting memory.
//
// Never: fail a request synchronously, read a clock or a random source (the
// data depends only on the request and the today text), or cancel a
// catalogue answer.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview/backend.hpp"
#include "dataview/mock_fixtures.hpp"

namespace dataview::mock {

// The most rows a multiplied request may hold.
inline constexpr std::uint64_t kMaxMockRows = 5'000'000;

class MockEngine final : public DataViewBackend {
 public:
  // `today` is the engine's date as eight digits (YYYYMMDD); it dates the
  // fixtures and resolves "today" and periods in date ranges.
  explicit MockEngine(std::string today);

  // 0 counts as 1.
  void set_delay(std::uint32_t pumps);
  void set_row_multiplier(std::uint64_t m);
  std::uint64_t row_multiplier() const { return row_multiplier_; }
  const std::string& today() const { return today_; }

  ViewRequestId request_types() override;
  ViewRequestId request_fields(std::string_view data_type) override;
  ViewRequestId request_properties(std::string_view data_type) override;
  ViewRequestId request_roles(std::string_view data_type) override;
  ViewRequestId request_defaults(std::string_view data_type, std::string_view role) override;
  ViewRequestId request_values(const DataSpec& data_spec, std::string_view field_id) override;
  // Every entry of both queues counts down one pump.
  void pump() override;
  std::vector<CatalogueReply> take_replies() override;

  // An earlier request of the same key still answers; hosts drop a result
  // whose id is not the key's latest.
  ViewRequestId request_data(std::string_view key, const DataViewSpec& spec) override;
  // Drops the key's latest request and its queued answer; answers of earlier
  // requests of the key, and of failed requests, stay queued.
  void cancel(std::string_view key) override;
  std::vector<DataReply> take_data_replies() override;

  // The data request's answer (its request id left 0): checks, rows,
  // multiplied copies, evaluation.
  DataReply run_request(const DataViewSpec& spec) const;

 private:
  template <class R>
  struct Queued {
    R reply;
    std::uint32_t countdown = 0;
  };
  struct Latest {
    ViewRequestId id = 0;
    DataViewSpec spec;
  };

  ViewRequestId next_id() { return ++request_counter_; }
  template <class A>
  ViewRequestId queue_catalogue(A answer);

  std::string today_;
  std::deque<Queued<CatalogueReply>> catalogue_;
  std::deque<Queued<DataReply>> data_;
  std::unique_ptr<FixtureSource> fixtures_;
  std::map<std::string, Latest, std::less<>> latest_;
  std::uint64_t request_counter_ = 0;
  std::uint64_t row_multiplier_ = 1;
  std::uint32_t delay_ = 1;
};

// How many rows `rows` fixture rows make multiplied by `m`; none past
// `kMaxMockRows` (or past 64 bits).
std::optional<std::uint64_t> multiplied_rows(std::uint64_t rows, std::uint64_t m);

// Copy `d` (from 1) of multiplied rows: numbers scaled and rounded,
// instrument and ticker texts suffixed " #d".
void scale_copy(MockRow& row, std::uint64_t d);

}  // namespace dataview::mock

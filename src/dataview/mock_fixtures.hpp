#pragma once
// The mock engine's data: the catalogue (data types, roles, properties,
// fields, default views), the request checks and the deterministic fixture
// rows.
//
// Sections (sources):
//   catalogue  mock_catalogue.cpp  `Fixtures`' catalogue answers, default views
//   rows       mock_rows.cpp       request checks, day numbers and periods,
//                                  position and daily P&L rows
//
// `Fixtures` has no state: every answer is built anew from fixed tables, and
// equal questions get equal answers. The rows depend only on the request and
// the engine's today text, never on a clock or a random source. Date
// arithmetic is checked throughout: a day count that overflows is an invalid
// date, never undefined behaviour.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataview/catalogue.hpp"
#include "dataview/mock_engine.hpp"
#include "dataview/spec.hpp"

namespace dataview::mock {

// Problems found in a request, in the order found.
using Messages = std::vector<std::string>;

// Where the mock engine gets everything it knows about data.
class FixtureSource {
 public:
  virtual ~FixtureSource() = default;
  virtual std::vector<DataTypeDto> data_types() const = 0;
  // None for a data type the source does not list.
  virtual std::optional<std::vector<FieldSpec>> fields(std::string_view data_type) const = 0;
  virtual std::optional<std::vector<PropertySpecDto>> properties(std::string_view data_type) const = 0;
  virtual std::vector<RoleSpecDto> roles(std::string_view data_type) const = 0;
  virtual std::vector<DataViewSpec> default_views(std::string_view data_type, std::string_view role,
                                                  std::string_view today) const = 0;
  // Problems of a whole view specification.
  virtual Messages check_spec(const DataViewSpec& spec) const = 0;
  virtual std::expected<std::vector<MockRow>, Messages> rows(const DataSpec& data_spec,
                                                             std::string_view today) const = 0;
};

// The built-in fixtures: "Position" and "DailyPnl".
class Fixtures final : public FixtureSource {
 public:
  std::vector<DataTypeDto> data_types() const override;
  std::optional<std::vector<FieldSpec>> fields(std::string_view data_type) const override;
  std::optional<std::vector<PropertySpecDto>> properties(std::string_view data_type) const override;
  std::vector<RoleSpecDto> roles(std::string_view data_type) const override;
  // The today text is not read by these views; it is handed over because
  // a source may date its views.
  std::vector<DataViewSpec> default_views(std::string_view data_type, std::string_view role,
                                          std::string_view today) const override;
  // Always empty: unknown fields are reported by the evaluation.
  Messages check_spec(const DataViewSpec& spec) const override;
  // The request checks, then the rows.
  std::expected<std::vector<MockRow>, Messages> rows(const DataSpec& data_spec,
                                                     std::string_view today) const override;
};

// A request that passed the checks.
struct MockRequest {
  std::vector<std::string> funds;  // at least one, duplicates kept
  std::vector<std::string> dates;  // YYYYMMDD, ascending, consecutive, at most 31
  friend bool operator==(const MockRequest&, const MockRequest&) = default;
};

}  // namespace dataview::mock

namespace dataview::mock::fixtures {

// The catalogue's funds, "OSN Fund 01" to "OSN Fund 20".
std::vector<std::string> fund_list();

// A catalogue field: key fields (category "Keys", STRING) or value fields
// ("Values", DOUBLE).
FieldSpec field(std::string id, std::string name, bool value, std::optional<std::string> type = std::nullopt);
// The data spec every default view starts from.
DataSpec default_data_spec(std::string_view data_type);
// The "SignedBar" cell style in blue.
WireCellType signed_bar();

// The longest range of days a request may span.
inline constexpr std::int64_t kMaxRangeDays = 31;

std::expected<MockRequest, Messages> check_request(const DataSpec& data_spec, std::string_view today);
// Exactly eight ASCII digits, as a day number since 1970-01-01; none when the
// digits name no calendar date.
std::optional<std::int64_t> parse_day(std::string_view text);
// "P{n}D" or "P{n}W" (n signed): the days back from today.
std::optional<std::int64_t> parse_period(std::string_view text);

// A number in [-1, 1) hashed from the text.
double unit_value(std::string_view text);
std::string asset_class_of(std::string_view strategy_path);
// The three as-of dates of position rows for the today text.
std::vector<std::string> as_of_dates(std::string_view today);
std::vector<MockRow> build_rows(const DataSpec& data_spec, const MockRequest& request, std::string_view today);

}  // namespace dataview::mock::fixtures

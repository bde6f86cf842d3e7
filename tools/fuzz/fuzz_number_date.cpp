// libFuzzer target: the grid's number-format codes (each applied to a few
// values) and the date fields' typed dates and spans.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "table/cell_value.hpp"
#include "ui-core/daterange.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const table::NumberFormat format = table::parse_number_format(text);
  if (format.digits > 9 || format.kind > 2) std::abort();
  for (double v : {0.0, -1.5, 1e300, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), 123456.789}) {
    (void)table::format_number(format, table::CellValue::floating(v));
  }
  for (std::int64_t v : {std::int64_t{0}, std::numeric_limits<std::int64_t>::min(), std::int64_t{-42}}) {
    (void)table::format_number(format, table::CellValue::integer(v));
  }
  (void)ui_core::parse_typed_date(text);
  (void)ui_core::parse_typed_span(text);
  return 0;
}

// Field values as the mock engine reads them: text form, ordering, time
// buckets and the pivot column key.
#include <algorithm>
#include <cmath>

#include "base/float_text.hpp"
#include "base/num.hpp"
#include "dataview/mock_engine.hpp"

namespace dataview::mock::engine {

namespace {

// NaN and the infinities fail the magnitude test and take the last return, as do fractions and
// whole numbers from 10^15 up.
std::string number_text(double d) {
  // Whole numbers below 10^15 have an exact integer form.
  if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
    return std::to_string(base::saturating_cast<long long>(d));  // -0 gives "0"
  }
  return base::plain_float_text(d);
}

std::weak_ordering number_order(double a, double b) {
  if (!std::isnan(a) && !std::isnan(b)) {
    if (a < b) return std::weak_ordering::less;
    if (a > b) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;  // -0 and +0 too
  }
  // Reached only with a NaN on at least one side. By < and > alone a NaN would tie with both 1 and
  // 2, which differ from each other.
  return base::total_cmp(a, b);
}

std::weak_ordering bytes_order(std::string_view a, std::string_view b) {
  const int c = a.compare(b);  // bytes as unsigned chars, a prefix first
  return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

bool eight_digits(std::string_view text) {
  return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string value_text(const FieldValue& v) {
  if (const double* d = std::get_if<double>(&v)) return number_text(*d);
  return std::get<std::string>(v);
}

const FieldValue* value_of(const MockRow& row, std::string_view id) {
  auto it = row.find(id);
  return it == row.end() ? nullptr : &it->second;
}

std::string cell_text(const MockRow& row, std::string_view id) {
  const FieldValue* v = value_of(row, id);
  return v ? value_text(*v) : std::string();
}

// Takes what value_of returns: a missing value (null) sorts before any present one, and two
// missing ones tie.
std::weak_ordering compare_values(const FieldValue* a, const FieldValue* b) {
  if (!a || !b) {
    if (!a && !b) return std::weak_ordering::equivalent;
    return !a ? std::weak_ordering::less : std::weak_ordering::greater;
  }
  const double* x = std::get_if<double>(a);
  const double* y = std::get_if<double>(b);
  if (x && y) return number_order(*x, *y);
  if (!x && !y) return bytes_order(std::get<std::string>(*a), std::get<std::string>(*b));
  return bytes_order(value_text(*a), value_text(*b));
}

// From "20240517", "Monthly" gives "2024-05", "Quarterly" "2024-Q2" and "Annual" "2024". Text of
// another shape, an unset format or an unlisted one gives the text unchanged.
std::string bucket_label(std::string_view text, const FieldSpec& field) {
  if (!eight_digits(text) || !field.format) return std::string(text);
  const std::string& format = *field.format;
  const std::string_view year = text.substr(0, 4);
  if (format == "Monthly") return std::string(year) + "-" + std::string(text.substr(4, 2));
  if (format == "Quarterly") {
    const int m = (text[4] - '0') * 10 + (text[5] - '0');
    // May gives (5 - 1) / 3 + 1 = 2. eight_digits does not check the month, so 00 counts as the
    // first quarter and 13 to 99 as the fourth.
    const int q = m == 0 ? 1 : (std::min(m, 12) - 1) / 3 + 1;
    return std::string(year) + "-Q" + std::to_string(q);
  }
  if (format == "Annual") return std::string(year);
  return std::string(text);
}

// A missing field adds empty text but keeps its separator, so levels hold their positions, as in "
// / 2024-Q2". The number 20240517 buckets like the text, since number_text writes all eight
// digits.
std::string column_key(const MockRow& row, std::span<const FieldSpec> fields) {
  std::string key;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) key += " / ";
    key += bucket_label(cell_text(row, fields[i].id), fields[i]);
  }
  return key;
}

}  // namespace dataview::mock::engine

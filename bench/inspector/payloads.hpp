#pragma once
// The inspector benchmarks' payloads: positions documents (a data view's
// spec and a tree of leaves), sized by rows or by bytes, and the three kinds
// a first show meets (a data document, JSON that is no document, text that
// is no JSON).
#include <algorithm>
#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace bench_inspector {

// A positions document of `rows` leaves in 20 sectors, each leaf
// ["name-i", exposure, weight].
inline std::string document(std::size_t rows, double drift) {
  std::string out =
      R"({"dataViewSpecDTO":{"name":"Desk positions","dataSpec":{"type":"Position"},)"
      R"("rowGroupings":[{"id":"sector"}],"columns":[{"id":"name"},{"id":"exposure","format":"DP0"},)"
      R"({"id":"weight","format":"PC1"}]},"tree":{"columns":[{"id":"name"},{"id":"exposure"},{"id":"weight"}],)"
      R"("root":{"children":{)";
  constexpr std::size_t kSectors = 20;
  for (std::size_t s = 0; s < kSectors; ++s) {
    if (s) out += ",";
    out += fmt::format(R"("sector-{}":{{"leaves":[)", s);
    for (std::size_t i = s; i < rows; i += kSectors) {
      if (i != s) out += ",";
      const double exposure = 1000.0 * static_cast<double>(i % 977) + (i % 7 == 0 ? drift : 0);
      out += fmt::format(R"({{"values":["name-{}",{},{}]}})", i, exposure, static_cast<double>(i % 100) / 1000);
    }
    out += "]}";
  }
  out += "}}}}";
  return out;
}

// A document of at least `bytes` bytes and at most about a hundredth more
// (the rows scaled by the size still missing), so that a "10 MB" payload is
// 10 MB and not the next doubling of a row count.
inline std::string document_of(std::size_t bytes) {
  std::size_t rows = 2000;
  std::string d = document(rows, 0);
  while (d.size() < bytes) {
    const double grow = static_cast<double>(bytes) / static_cast<double>(d.size()) * 1.01;
    rows = std::max(rows + 1, static_cast<std::size_t>(static_cast<double>(rows) * grow));
    d = document(rows, 0);
  }
  return d;
}

// A payload of at least `megabytes` MB of kind 0 (a data document), 1 (the
// same document wrapped, so JSON but no document: the Tree tab's parse and
// layout) or 2 (text that is no JSON: Raw only).
inline std::string payload_of(std::size_t megabytes, int kind) {
  std::string text = document_of(megabytes << 20);
  if (kind == 1) text = R"({"wrapped":)" + text + "}";
  if (kind == 2) text.insert(0, "not json ");
  return text;
}

}  // namespace bench_inspector

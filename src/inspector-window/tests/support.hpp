#pragma once
// Fixtures of the inspector tests: payloads, fires and a window driven the
// way the application drives it.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "inspector-window/inspector_window.hpp"
#include "tavrin-dataview/feed_document.hpp"
#include "tavrin-dataview/rows.hpp"
#include "text-engine/testing/fonts.hpp"

namespace inspector_window::test {

// The 1600 by 900 screen the frame floats in (it keeps the frame's margin
// from its edges).
inline constexpr Rect kScreen{0, 0, 1600, 900};

// A published tree document: key column "k", numeric column "v" (one
// decimal); each leaf is a row path named by its key.
inline std::string document(const std::vector<std::pair<std::string, double>>& leaves, std::string_view name = "Desk") {
  std::string rows;
  for (const auto& [k, v] : leaves) {
    if (!rows.empty()) rows += ",";
    rows += fmt::format(R"({{"values":["{}",{}]}})", k, v);
  }
  return fmt::format(
      R"({{"dataViewSpecDTO":{{"name":"{}","dataSpec":{{"type":"T"}},)"
      R"("columns":[{{"id":"k"}},{{"id":"v","format":"DP1"}}]}},)"
      R"("tree":{{"columns":[{{"id":"k"}},{{"id":"v"}}],"root":{{"leaves":[{}]}}}}}})",
      name, rows);
}

inline hub::EventHeader header(std::uint64_t number, std::string subject = "fill") {
  hub::EventHeader h;
  h.number = number;
  h.subject = std::move(subject);
  h.author = "ann";
  h.time = 1789308300000;
  return h;
}

inline ResolveAsk resolve_ask(std::uint64_t number, std::string payload) {
  return ResolveAsk{header(number), std::make_shared<const std::string>(std::move(payload))};
}

inline wire::FeedFire fire(const std::string& doc_text, std::string id, std::uint64_t at) {
  auto doc = tavrin_dataview::wire::decode_document(doc_text);
  wire::FeedFire f;
  if (doc) {
    f.document = std::make_shared<const wire::FeedDocument>(wire::FeedDocument{std::move(doc->rows)});
    f.spec = std::move(doc->spec);
  }
  f.id = std::move(id);
  f.fired_at = at;
  return f;
}

inline ChangesAsk changes_ask(std::uint64_t number, const std::string& before, const std::string& after,
                              std::string name = "EU desk") {
  ChangesAsk ask;
  ask.header = header(number, "publication");
  ask.name = std::move(name);
  ask.fires.fires = std::make_unique<std::pair<wire::FeedFire, wire::FeedFire>>(fire(before, "fire-1", 1000),
                                                                                fire(after, "fire-2", 5000));
  return ask;
}

// Runs the window's tick until `done` or two seconds pass.
template <class Done>
bool tick_until(InspectorWindow& w, Done done) {
  auto& fonts = test_fonts();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    w.on_due(fonts);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace inspector_window::test

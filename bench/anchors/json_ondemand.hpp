#pragma once
// simdjson's On-Demand walk of the history page (json_ondemand.cpp): the
// events' spans kept and every value visited and validated, the work of
// tavrin::read_page. Only declared where json_anchor has simdjson.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace simdjson {
struct padded_string;
}

namespace bench_json {

struct OnDemandPage {
  std::vector<std::string_view> events;  // each event's text, viewing the page
  std::uint64_t values = 0;              // values visited, events and the page's other members
};

class OnDemandWalk {
 public:
  OnDemandWalk();
  ~OnDemandWalk();
  // False when the page does not read (the walk stops at the first error).
  bool run(const simdjson::padded_string& text, OnDemandPage& out);

 private:
  struct State;  // the parser, reused from run to run as a DOM parser is
  std::unique_ptr<State> state_;
};

}  // namespace bench_json

// simdjson's On-Demand API doing the work tavrin::read_page does on the
// history page, for json_anchor's "spans" comparison: the page object
// walked, its "events" array element by element, each event's span of the
// text kept, and every value of every event (and of the page's other
// members) visited and validated on the way: names and strings unescaped,
// numbers parsed, literals read. On-Demand checks only what is visited, so
// a walk that skipped values would do less than read_page, which checks
// the syntax of every event it keeps.
//
// This file is compiled for AVX2 (the CMake file gives it the processor
// flags simdjson's "haswell" kernel needs), so On-Demand's inline walk
// runs the same kernel simdjson picks at run time on such a processor and
// the instruction set our own reader uses at best; json_anchor calls it
// only where the processor has them.
#include "json_ondemand.hpp"

#include <simdjson.h>

namespace bench_json {

namespace {

namespace od = simdjson::ondemand;

// Every value below `v`, depth first; false on an error (the walk stops).
bool walk(od::value v, std::uint64_t& values) {
  ++values;
  od::json_type type;
  if (v.type().get(type)) return false;
  switch (type) {
    case od::json_type::object: {
      od::object o;
      if (v.get_object().get(o)) return false;
      for (auto field : o) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return false;
        od::value inner;
        if (field.value().get(inner) || !walk(inner, values)) return false;
      }
      return true;
    }
    case od::json_type::array: {
      od::array a;
      if (v.get_array().get(a)) return false;
      for (auto element : a) {
        od::value inner;
        if (element.get(inner) || !walk(inner, values)) return false;
      }
      return true;
    }
    case od::json_type::string: {
      std::string_view s;
      return !v.get_string().get(s);
    }
    case od::json_type::number: {
      od::number n;
      return !v.get_number().get(n);
    }
    case od::json_type::boolean: {
      bool b;
      return !v.get_bool().get(b);
    }
    case od::json_type::null: {
      bool is_null = false;
      return !v.is_null().get(is_null) && is_null;
    }
  }
  return false;
}

// The text of a value that started at `from` and was walked, the walk now
// standing at the next structural character: trailing whitespace dropped.
std::string_view span_to(const char* from, const char* next) {
  while (next > from && (next[-1] == ' ' || next[-1] == '\n' || next[-1] == '\r' || next[-1] == '\t')) --next;
  return {from, static_cast<std::size_t>(next - from)};
}

}  // namespace

struct OnDemandWalk::State {
  od::parser parser;
};

OnDemandWalk::OnDemandWalk() : state_(std::make_unique<State>()) {}
OnDemandWalk::~OnDemandWalk() = default;

bool OnDemandWalk::run(const simdjson::padded_string& text, OnDemandPage& out) {
  out.events.clear();
  out.values = 0;
  od::document doc;
  if (state_->parser.iterate(text).get(doc)) return false;
  od::object page;
  if (doc.get_object().get(page)) return false;
  for (auto field : page) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return false;
    od::value v;
    if (field.value().get(v)) return false;
    if (key != "events") {
      if (!walk(v, out.values)) return false;
      continue;
    }
    od::array events;
    if (v.get_array().get(events)) return false;
    for (auto element : events) {
      od::value event;
      if (element.get(event)) return false;
      const char* from = nullptr;
      if (event.current_location().get(from) || !walk(event, out.values)) return false;
      const char* next = nullptr;
      if (doc.current_location().get(next)) return false;
      out.events.push_back(span_to(from, next));
    }
  }
  // Only whitespace after the page: no structural character is left.
  const char* rest = nullptr;
  return doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace bench_json

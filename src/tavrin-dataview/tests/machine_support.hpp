#pragma once
// A REST submitter for tests: it keeps what the machine submits and runs
// finish steps when the test says so, on the calling thread, filing the reply
// as the REST client would (the body moved into the finish step); and the
// views, requests and replies the machine tests build.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataview/spec.hpp"
#include "json/json.hpp"
#include "tavrin-dataview/machine.hpp"

namespace tavrin_dataview::testing {

struct FakeSubmitter final : RestSubmitter {
  struct Call {
    auth::RestId id;
    auth::RestRequest request;
    std::optional<auth::FinishStep> finish;
  };
  std::vector<Call> calls;
  std::uint64_t next = 100;

  auth::RestId submit(auth::RestRequest request) override {
    calls.push_back({auth::RestId{next++}, std::move(request), std::nullopt});
    return calls.back().id;
  }
  auth::RestId submit_with_finish(auth::RestRequest request, auth::FinishStep finish) override {
    calls.push_back({auth::RestId{next++}, std::move(request), std::move(finish)});
    return calls.back().id;
  }
  // The reply to call `i` for `outcome`, as the REST client files it.
  auth::RestReply reply(std::size_t i, auth::RestOutcome outcome) {
    auth::RestReply r;
    r.id = calls.at(i).id;
    if (calls[i].finish) {
      auth::RestOutcome kept = outcome;
      if (auto* body = std::get_if<auth::outcome::Reply>(&kept)) body->body.clear();
      r.payload = (*calls[i].finish)(std::move(outcome));
      r.outcome = std::move(kept);
    } else {
      r.outcome = std::move(outcome);
    }
    return r;
  }
};

// A view named `name` of "Trade" rows grouped by "desk", with these columns.
inline dataview::DataViewSpec view(std::string name, std::vector<std::string> columns = {}) {
  dataview::DataViewSpec s;
  s.name = std::move(name);
  s.data_spec.type = "Trade";
  s.row_groupings.emplace_back("desk");
  for (auto& c : columns) s.columns.emplace_back(std::move(c));
  return s;
}

// The tool a submitted request calls (its "serviceName").
inline std::string tool_of(const auth::RestRequest& r) { return json::parse(*r.body)->get("serviceName")->as_string(); }

// A 200 reply whose envelope carries `text` as the tool's answer.
inline auth::RestOutcome tool_text(std::string_view text) {
  json::Object response;
  response.insert("text", json::Value(text));
  json::Object envelope;
  envelope.insert("response", json::Value(std::move(response)));
  return auth::outcome::Reply{200, json::to_text(json::Value(std::move(envelope)))};
}

inline std::string tree_reply(std::string_view field, std::initializer_list<std::pair<const char*, int>> rows) {
  std::string children;
  for (const auto& [key, count] : rows) {
    if (!children.empty()) children += ",";
    children += fmt::format(R"("{}":{{"aggregates":["{}",{}]}})", key, key, count);
  }
  return fmt::format(R"({{"tree":{{"columns":[{{"id":"g"}},{{"id":"{}"}}],"root":{{"children":{{{}}}}}}}}})", field,
                     children);
}

}  // namespace tavrin_dataview::testing

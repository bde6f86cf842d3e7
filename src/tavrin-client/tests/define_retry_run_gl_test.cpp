// The real client in a LIVE run against the fake-backend program's default
// worlds behind the fault proxy, the Studio's Define section opened by its
// rail entry as a user opens it, while the service answers parts of the
// asset library badly until the section has said so:
// - the library's listing comes back with no entry the client can read
//   (every id a string): Define says the graph could not be loaded and that
//   it retries, and once the service answers well the library is shown,
//   without the user doing anything;
// - the same listing after the library was shown and the session came back:
//   the failure is said, and the retry shows the library again although it
//   is the one the client already held;
// - the tool catalogue (by the proxy) and one role's payload (by the
//   back-end, as the proxy would cut it) are cut short: the library is
//   shown without them and the line along the canvas's foot names what is
//   missing and retrying; once they are answered well the line goes, the
//   tool nodes are there and the role draws its links;
// - every graph payload answered retyped (its numbers as texts): the JSON
//   parses, but a configuration's template id no longer reads, so those
//   payloads are missing and retried, not taken as read without their
//   edges; once the service answers well each configuration draws the
//   template it uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "deck_slides.hpp"
#include "fake_backend.hpp"
#include "fault_proxy.hpp"
#include "json/reader.hpp"
#include "seen_mark.hpp"
#include "served_run.hpp"
#include "studio/studio.hpp"
#include "tavrin-client/client_app.hpp"
#include "tavrin/assets.hpp"

namespace tavrin_client::define_retry_run_test {
namespace {

using namespace scripted_client;
using served_run::announced;
using seen_mark::mark_seen;
using namespace std::chrono_literals;
using served_run::At;
using served_run::click;

constexpr At kRailStudio{42, 531};
// The explorer's listing asks for every library type; the last is this one
// (the hub's assistants list other types at the same path).
constexpr std::string_view kLibraryFilter = "filter=DATA_SCHEMA";
// A listing the client can parse and of which no entry can be read.
constexpr std::string_view kUnreadableListing =
    R"([{"id":"31","type":"ROLE","name":"system/role/a"},{"id":"32","type":"SKILL","name":"b"}])";

explorer::Explorer* define_explorer(ui_shell::App& app) {
  if (!deck_rests_on_studio(app)) return nullptr;
  ClientRoot* root = client_root(app.roots[0]);
  auto* body = dynamic_cast<studio::Studio*>(root->deck->deck().slide(root->deck->studio()));
  return body == nullptr ? nullptr : &body->define().explorer;
}

std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// The Studio by its rail entry (it opens on Define), then the two states
// Define is to show, in order.
std::vector<Step> through_define(std::string first, std::function<bool(ui_shell::App&)> first_shown,
                                 std::string then, std::function<bool(ui_shell::App&)> then_shown) {
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, announced("the dashboards on the ring", {})});
  steps.push_back({nullptr, true, announced(std::move(first), std::move(first_shown)), 30});
  steps.push_back({nullptr, true, announced(std::move(then), std::move(then_shown)), 30});
  return steps;
}

class DefineRetryRun : public seen_mark::ProxiedRun {
 protected:
  DefineRetryRun()
      : ProxiedRun("TAVRIN_DEFINE_RETRY_DIR", "define-retry-run", "TAVRIN_DEFINE_RETRY_REST",
                  "TAVRIN_DEFINE_RETRY_CHAT") {}
  void SetUp() override {
    RunFolder::SetUp();
    if (IsSkipped() || !owner_) return;
    serve("tok-define-retry");
    // The library's listing, answered unreadable while `unreadable_` holds.
    library_ = spoil_answers("GET", "/api/asset", [this](const fake_backend::Recorded& r, fake_backend::Route route) {
      if (unreadable_ && r.target.find(kLibraryFilter) != std::string::npos) {
        ++unreadable_answers_;
        return fake_backend::Route{.body = std::string(kUnreadableListing)};
      }
      return route;
    });
    // Each payload as the library holds it, but the one of `cut_asset_`
    // cut short (as the proxy cuts an answer) while it is set.
    payloads_ = spoil_answers("GET", "/api/asset-payload", [this](const fake_backend::Recorded& r,
                                                                   fake_backend::Route route) {
      const std::int64_t cut = cut_asset_;
      if (cut != 0 && r.target.find("payloadURI=p%2F" + std::to_string(cut) + "%2F") != std::string::npos) {
        ++cut_payloads_;
        route.body = test_support::cut(route.body);
      }
      return route;
    });
    proxy_and_hand_over([this] {
      unreadable_ = false;
      cut_asset_ = 0;
    });
  }
  // The first role of the library whose payload links to other assets:
  // {its node id, its asset id}.
  std::pair<std::string, std::int64_t> linking_role() {
    fake_backend::Recorded ask;
    ask.method = "GET";
    ask.target = "/api/asset?filter=ROLE";
    const auto roles = json::parse(library_(ask).body);
    if (!roles || !roles->is_array()) return {};
    for (const json::Value& r : roles->as_array()) {
      const json::Value* versions = r.get("versions");
      if (versions == nullptr || !versions->is_array() || versions->as_array().empty()) continue;
      const json::Value* payload = versions->as_array().back().get("payload");
      if (payload == nullptr || !payload->is_string()) continue;
      fake_backend::Recorded fetch;
      fetch.method = "GET";
      fetch.target = "/api/asset-payload?payloadURI=" + escaped(payload->as_string());
      if (payloads_(fetch).body.find("\"links\":[\"") == std::string::npos) continue;
      std::int64_t id = 0;
      if (!tavrin::asset::integer_of(r.get("id"), id)) continue;
      return {r.get("name")->as_string(), id};
    }
    return {};
  }
  fake_backend::FakeBackend::Answerer library_, payloads_;
  std::atomic<bool> unreadable_{false};
  std::atomic<std::size_t> unreadable_answers_{0};
  std::atomic<std::int64_t> cut_asset_{0};
  std::atomic<std::size_t> cut_payloads_{0};

 private:
  static std::string escaped(const std::string& uri) {
    std::string out;
    for (char c : uri) out += c == '/' ? std::string("%2F") : std::string(1, c);
    return out;
  }
};

// A listing of which no entry can be read is a failed fetch: Define says so
// and that it retries, and the library comes in by the retry.
TEST_F(DefineRetryRun, ALibraryListingWithNoReadableEntryIsRetriedUntilTheLibraryIsShown) {
  if (owner_) unreadable_ = true;
  const fs::path dir = dir_;
  const auto failure_shown = [dir](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Failed || !ex->status_text) return false;
    std::fprintf(stderr, "[test] Define: %s\n", one_line(*ex->status_text).c_str());
    mark_seen(dir);
    return true;
  };
  const auto library_shown = [](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || ex->graph.nodes.empty())
      return false;
    std::fprintf(stderr, "[test] Define shows the library: %s\n",
                 ex->graph.node_index("system/role/orchestrator") ? "the orchestrator role is there" : "no orchestrator");
    return true;
  };
  EXPECT_EXIT(run_live(through_define("Define saying the graph could not be loaded", failure_shown,
                                      "Define showing the library", library_shown)), ::testing::ExitedWithCode(0),
              "\\[test\\] Define: Couldn't load the graph.  The server's world fetch failed: none of the 2 listed "
              "assets could be read It retries automatically"
              "(.|\n)*\\[test\\] Define shows the library: the orchestrator role is there");
  if (owner_) {
    EXPECT_GE(unreadable_answers_.load(), 1u);
  }
}

// The library shown, then the session drops and the world fetched on its
// return fails (a listing with no readable entry): Define says so, and once
// the service answers well again its retry shows the library once more,
// although the library is the one the client held before the failure.
TEST_F(DefineRetryRun, AFailedFetchAfterTheLibraryWasShownGivesWayToTheLibraryOnItsRetry) {
  static constexpr const char* kShownMark = "library-shown";
  std::jthread breaker;
  if (owner_) {
    // Once the child has shown the library: the listing goes bad and every
    // session is dropped, so the returning session fetches the world anew.
    breaker = std::jthread([this, mark = dir_ / kShownMark](std::stop_token stop) {
      while (!stop.stop_requested() && !fs::exists(mark)) std::this_thread::sleep_for(20ms);
      if (stop.stop_requested()) return;
      unreadable_ = true;
      backend_->drop_connections();
    });
  }
  const fs::path dir = dir_;
  const auto library_shown = [](std::string_view what) {
    return [what = std::string(what)](ui_shell::App& app) {
      explorer::Explorer* ex = define_explorer(app);
      if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || ex->graph.nodes.empty())
        return false;
      std::fprintf(stderr, "[test] Define shows the library%s: %s\n", what.c_str(),
                   ex->graph.node_index("system/role/orchestrator") ? "the orchestrator role is there"
                                                                    : "no orchestrator");
      return true;
    };
  };
  const auto first_shown = [dir, shown = library_shown("")](ui_shell::App& app) {
    if (!shown(app)) return false;
    std::ofstream(dir / kShownMark) << "shown\n";
    return true;
  };
  const auto failure_shown = [dir](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Failed || !ex->status_text) return false;
    std::fprintf(stderr, "[test] Define: %s\n", one_line(*ex->status_text).c_str());
    mark_seen(dir);
    return true;
  };
  std::vector<Step> steps;
  steps.push_back({[](ui_shell::App&) { return click(kRailStudio); }, true, announced("the dashboards on the ring", {})});
  steps.push_back({nullptr, true, announced("Define showing the library", first_shown), 30});
  steps.push_back({nullptr, true, announced("Define saying the graph could not be loaded", failure_shown), 30});
  steps.push_back({nullptr, true, announced("Define showing the library again", library_shown(" again")), 30});
  EXPECT_EXIT(run_live(std::move(steps)), ::testing::ExitedWithCode(0),
              "\\[test\\] Define shows the library: the orchestrator role is there"
              "(.|\n)*\\[test\\] Define: Couldn't load the graph.  The server's world fetch failed: none of the 2 "
              "listed assets could be read"
              "(.|\n)*\\[test\\] Define shows the library again: the orchestrator role is there");
  if (owner_) {
    breaker.request_stop();
    EXPECT_GE(unreadable_answers_.load(), 1u);
  }
}

// The tool catalogue and a role's payload cut short: the library is shown,
// the line names what is missing, and both come in by their retries.
TEST_F(DefineRetryRun, AMissingCatalogueAndPayloadAreSaidAndFetchedAgainUntilTheyLand) {
  std::string role_id;
  if (owner_) {
    const auto [role, asset] = linking_role();
    ASSERT_FALSE(role.empty()) << "no role of the library links to another asset";
    role_id = role;
    ::setenv("TAVRIN_DEFINE_RETRY_ROLE", role.c_str(), 1);
    // The proxy cuts the tool catalogue (and the ring's tool calls, which
    // share its path and retry on their own); the role's payload is cut by
    // the back-end, since the proxy's rules pick paths, not the query that
    // names a payload.
    proxy_->add_rule({test_support::Fault::Cut, 1000, 0, "/api/mcp", 1000ms});
    cut_asset_ = asset;
  } else if (const char* role = std::getenv("TAVRIN_DEFINE_RETRY_ROLE")) {
    role_id = role;
  }
  const fs::path dir = dir_;
  const auto line_shown = [dir](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || ex->graph.nodes.empty() ||
        ex->missing_line().find("and the contents of 1 asset") == std::string::npos)
      return false;
    std::fprintf(stderr, "[test] missing line: %s\n", ex->missing_line().c_str());
    mark_seen(dir);
    return true;
  };
  const auto filled = [role_id](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || !ex->missing_line().empty())
      return false;
    const std::optional<std::uint32_t> role = ex->graph.node_index(role_id);
    std::size_t links = 0;
    for (const explorer_core::GraphEdge& e : ex->graph.edges) links += role && e.from == *role;
    const bool tools = std::any_of(ex->graph.nodes.begin(), ex->graph.nodes.end(),
                                   [](const explorer_core::AssetNode& n) { return n.id.starts_with("tool/"); });
    if (links == 0 || !tools) return false;
    std::fprintf(stderr, "[test] no missing line; the tool nodes are there; the role draws its links\n");
    return true;
  };
  EXPECT_EXIT(run_live(through_define("Define with the missing line", line_shown, "Define whole, without the line",
                                      filled)), ::testing::ExitedWithCode(0),
              "\\[test\\] missing line: The tool catalogue and the contents of 1 asset could not be loaded \u2014 "
              "retrying\u2026"
              "(.|\n)*\\[test\\] no missing line; the tool nodes are there; the role draws its links");
  if (owner_) {
    ::unsetenv("TAVRIN_DEFINE_RETRY_ROLE");
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Cut), 1u);
    EXPECT_GE(cut_payloads_.load(), 1u);
  }
}

// The configurations of the library and the templates they use: their
// "uses template" edges in the graph Define shows.
std::size_t template_edges(const explorer::Explorer& ex) {
  std::size_t n = 0;
  for (const explorer_core::GraphEdge& e : ex.graph.edges)
    n += e.kind == explorer_core::edge::kUsesTemplate && ex.graph.ids[e.from].starts_with("config/");
  return n;
}

// Graph payloads that parse but do not read as their assets' (retyped by the
// proxy): Define names them as missing and retrying, and draws their edges
// once the retried answers read.
TEST_F(DefineRetryRun, RetypedGraphPayloadsAreSaidMissingAndFetchedAgainUntilTheyRead) {
  if (owner_) proxy_->add_rule({test_support::Fault::Retyped, 1000, 0, "/api/asset-payload", 1000ms});
  const fs::path dir = dir_;
  const auto line_shown = [dir](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || ex->graph.nodes.empty() ||
        ex->missing_line().find("contents of") == std::string::npos)
      return false;
    std::fprintf(stderr, "[test] missing line: %s; template edges: %zu\n", ex->missing_line().c_str(),
                 template_edges(*ex));
    mark_seen(dir);
    return true;
  };
  const auto filled = [](ui_shell::App& app) {
    explorer::Explorer* ex = define_explorer(app);
    if (ex == nullptr || ex->listing.kind != explorer::ListingState::Kind::Loaded || !ex->missing_line().empty() ||
        template_edges(*ex) < 3)
      return false;
    std::fprintf(stderr, "[test] no missing line; template edges: %zu\n", template_edges(*ex));
    return true;
  };
  EXPECT_EXIT(run_live(through_define("Define with the missing line", line_shown, "Define whole, without the line",
                                      filled)), ::testing::ExitedWithCode(0),
              "\\[test\\] missing line: The contents of 3 assets could not be loaded \u2014 retrying\u2026; "
              "template edges: 0"
              "(.|\n)*\\[test\\] no missing line; template edges: 3");
  if (owner_) {
    EXPECT_GE(proxy_->spoilt(test_support::Fault::Retyped), 3u);
  }
}

}  // namespace
}  // namespace tavrin_client::define_retry_run_test

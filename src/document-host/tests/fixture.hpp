#pragma once
// Test support for the document host: a temporary data folder, a content
// builder that makes keyed entries without a viewer, a scripted service arm
// for `Live`, and fixed clocks.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <memory>
#include <string>

#include "document-host/persist_host.hpp"

namespace document_host::testing {

namespace dp = dashboard_persist;

inline std::atomic<std::uint64_t> g_fake_key{1000};

// Builds entries with fresh keys; records what it was asked.
class FakeBuilder : public ContentBuilder {
 public:
  BuiltContent build_document(std::string title, const dp::DefinitionDoc& doc, const dp::DashboardViewState& personal,
                              const ConfigHalves& foreign) override {
    titles.push_back(title);
    personals.push_back(personal);
    BuiltContent b{dashboard::DashboardEntry{std::move(title), nullptr, g_fake_key++, true, false}, reported};
    return b;
  }
  void service_data_tabs(dashboard::DashboardEntry&) override { ++serviced; }
  std::pair<dashboard::DashboardEntry, bool> build_unavailable(std::string title, std::string_view body) override {
    bodies.emplace_back(body);
    return {dashboard::DashboardEntry{std::move(title), nullptr, g_fake_key++, true, false}, accept_tiles};
  }

  dashboard::DashboardEntry build_text_lines(std::string title, std::string tab_title,
                                             std::vector<TextLine> lines) override {
    text_tabs.push_back(tab_title);
    text_lines = std::move(lines);
    return dashboard::DashboardEntry{std::move(title), nullptr, g_fake_key++, false, false};
  }

  std::vector<std::string> text_tabs;
  std::vector<TextLine> text_lines;
  std::vector<std::string> titles;
  std::vector<dp::DashboardViewState> personals;
  std::vector<std::string> bodies;
  ConfigHalves reported;
  int serviced = 0;
  bool accept_tiles = true;
};

// A live service that records requests and answers only what a test posts.
class ScriptedService : public DocumentService {
 public:
  explicit ScriptedService(HostMode mode = HostMode::Live) : mode_(mode) {}
  HostMode mode() const override { return mode_; }
  RequestId listing() override { return log("listing"); }
  RequestId load(std::string_view id, bool pinned, std::uint32_t version) override {
    return log("load " + std::string(id) + (pinned ? " pinned " + std::to_string(version) : " latest"));
  }
  RequestId save(std::string_view id, std::uint32_t base, dp::DefinitionDoc doc) override {
    saved_docs.push_back(std::move(doc));
    return log("save " + std::string(id) + " base " + std::to_string(base));
  }
  RequestId create(std::string name, std::string, dp::CreatePayload) override { return log("create " + name); }
  RequestId rename(std::string_view id, std::string name) override { return log("rename " + std::string(id) + " " + name); }
  RequestId describe(std::string_view id, std::string) override { return log("describe " + std::string(id)); }
  RequestId set_visibility(std::string_view id, bool org) override {
    return log("visibility " + std::string(id) + (org ? " org" : " private"));
  }
  RequestId delete_(std::string_view id) override { return log("delete " + std::string(id)); }
  RequestId history(std::string_view id) override { return log("history " + std::string(id)); }
  std::optional<std::string> principal() const override { return principal_; }
  bool dashboards_missing() const override { return missing; }
  void advance(std::uint64_t now_ms) override {
    last_now = now_ms;
    requests_at_advance.push_back(requests.size());
  }
  std::vector<dp::DashboardOutcome> take_outcomes() override {
    std::vector<dp::DashboardOutcome> out(std::make_move_iterator(posted.begin()), std::make_move_iterator(posted.end()));
    posted.clear();
    return out;
  }

  RequestId log(std::string what) {
    requests.push_back(std::move(what));
    return RequestId{next_++};
  }
  std::uint64_t last_id() const { return next_ - 1; }

  std::optional<std::string> principal_;
  bool missing = false;  // the service's dashboards are being fetched again
  std::vector<std::string> requests;
  std::vector<dp::DefinitionDoc> saved_docs;
  std::deque<dp::DashboardOutcome> posted;
  std::uint64_t last_now = 0;
  // How many requests had been made at each advance (a live arm sends
  // what it was asked for when it is advanced).
  std::vector<std::size_t> requests_at_advance;

 private:
  HostMode mode_;
  std::uint64_t next_ = 1;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dochost-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  os::Env env(std::map<std::string, std::string, std::less<>> extra = {}) const {
    extra.emplace("XDG_DATA_HOME", root_.string());
    return os::Env::from_map(std::move(extra));
  }
  std::filesystem::path data_folder() const { return root_ / "TAVRIN_TEST"; }
  HostContext ctx() {
    HostContext c;
    c.builder = &builder_;
    c.wall_ms = [this] { return wall_; };
    c.steady = [this] { return steady_; };
    return c;
  }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void put(const std::filesystem::path& p, std::string_view text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // A live host over a scripted service; the service stays reachable.
  std::unique_ptr<PersistHost> live_host(ScriptedService*& svc) {
    auto s = std::make_unique<ScriptedService>();
    svc = s.get();
    return PersistHost::new_live(env(), "TEST", std::move(s), ctx());
  }

  std::filesystem::path root_;
  FakeBuilder builder_;
  std::uint64_t wall_ = 1'700'000'000'000ULL;
  std::chrono::steady_clock::time_point steady_ = std::chrono::steady_clock::now();
};

// A live host signed in as "alice" whose first (empty) listing has landed;
// the start's lines and requests are cleared.
class SignedInHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host_ = live_host(svc_);
    svc_->principal_ = "alice";
    ::testing::internal::CaptureStderr();
    host_->pump_outcomes();  // signs in: one listing for the empty record
    using O = dashboard_persist::DashboardOutcome;
    svc_->posted.push_back(O{O::Listed{std::vector<dashboard_persist::DashboardSummary>{}, svc_->last_id()}});
    host_->pump_outcomes();
    ::testing::internal::GetCapturedStderr();
    svc_->requests.clear();
  }

  ScriptedService* svc_ = nullptr;
  std::unique_ptr<PersistHost> host_;
};

// A data-view tab with settable state; it records what the host asked.
class FakeTab : public DataTab {
 public:
  FakeTab(std::string view, std::string instance, std::vector<std::string>* log = nullptr)
      : view_(std::move(view)), instance_(std::move(instance)), log_(log) {}
  std::string view_name() const override { return view_; }
  std::string instance_id() const override { return instance_; }
  bool has_outgoing() const override { return outgoing; }
  void exchange() override {
    outgoing = false;
    if (log_) log_->push_back("exchange " + instance_);
  }
  std::pair<bool, bool> adopt() override { return {std::exchange(changed, false), in_flight}; }
  void rebuild_personal_if_moved() override { ++rebuilds; }

  bool outgoing = false, changed = false, in_flight = false;
  int rebuilds = 0;

 private:
  std::string view_, instance_;
  std::vector<std::string>* log_;
};

class FakePane : public ScreenPane {
 public:
  void visit_data_tabs(const std::function<void(DataTab&)>& visit) override {
    for (auto& t : tabs) visit(*t);
  }
  std::optional<std::string> front_instance_id() const override { return front; }
  std::vector<std::unique_ptr<FakeTab>> tabs;
  std::optional<std::string> front;
};

// A dashboard on screen: one panel per pane (tabs described by `tabs`), laid
// out as a single leaf or a split of the first two panes.
class FakeDashboard : public ScreenDashboard {
 public:
  std::optional<LayoutNode> layout_tree() const override {
    if (described.empty()) return std::nullopt;
    LayoutNode root;
    if (described.size() == 1) {
      root.pane = described.begin()->first;
      return root;
    }
    root.split = true;
    root.fraction = fraction;
    root.a = std::make_unique<LayoutNode>();
    root.a->pane = described.begin()->first;
    root.b = std::make_unique<LayoutNode>();
    root.b->pane = std::next(described.begin())->first;
    return root;
  }
  std::optional<std::pair<std::optional<std::size_t>, std::vector<PaneTab>>> pane_tabs(
      std::uint64_t pane) const override {
    auto it = described.find(pane);
    if (it == described.end()) return std::nullopt;
    return std::make_pair(std::optional<std::size_t>(0), it->second);
  }
  std::optional<std::uint64_t> revision() const override { return rev; }
  bool busy() const override { return is_busy; }
  void settle() override {
    ++settled;
    is_busy = false;
  }
  std::vector<std::uint64_t> pane_ids() const override {
    std::vector<std::uint64_t> ids;
    for (auto& [id, p] : panes) ids.push_back(id);
    return ids;
  }
  ScreenPane* pane(std::uint64_t id) override {
    auto it = panes.find(id);
    return it == panes.end() ? nullptr : &it->second;
  }

  std::map<std::uint64_t, std::vector<PaneTab>> described;
  std::map<std::uint64_t, FakePane> panes;
  std::optional<std::uint64_t> rev = 1;
  bool is_busy = false;
  int settled = 0;
  float fraction = 0.5f;
};

// A definition of one panel with one data-view tab.
inline dp::DefinitionDoc doc_of(std::string title) {
  dp::DefinitionDoc d;
  d.root = dp::Node::panel({dp::TabDef{title, "dataview.v1", "i-" + title, {}}});
  return d;
}

// A typed tab as a pane describes it.
inline PaneTab typed_tab(std::string title, std::string instance, std::string config = "{}") {
  return PaneTab{std::move(title), std::string("dataview.v1"), std::move(instance),
                 std::make_shared<const std::string>(std::move(config)), nullptr};
}

// The kinds of the pending requests, by index of the variant.
inline std::vector<std::size_t> pending_kinds(const PersistHost& h) {
  std::vector<std::size_t> out;
  for (const auto& p : h.pending()) out.push_back(p.kind.index());
  return out;
}

}  // namespace document_host::testing

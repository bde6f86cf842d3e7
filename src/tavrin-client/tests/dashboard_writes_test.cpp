// The live dashboard service's writes against the loopback back-end's
// dashboard world, through the dashboard shell and the real REST client as
// the live document host sends them: a create (a dashboard without panes
// too) and its commit, saves on the latest version and the conflict of a
// stale one, rename and describe with the name rule, the versions, the
// organisation-wide grant and a delete. A second client on the same
// back-end then lists and opens what the first wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "auth/rest.hpp"
#include "fake_backend.hpp"
#include "machine-shell/ports.hpp"
#include "tavrin-dashboard/shell.hpp"

namespace tavrin_client::dashboard_writes_test {
namespace {

using namespace std::chrono_literals;
namespace dp = dashboard_persist;
using O = dp::DashboardOutcome;
using Kind = dp::PersistError::Kind;

// A client of the back-end: the shell over a REST client of its own,
// signed in as the world's user.
struct Client {
  explicit Client(const fake_backend::FakeBackend& backend, const std::string& email) {
    auth::RestConfig config;
    config.base_url = backend.rest_url();
    config.timeout = 5000ms;
    auto rest = std::make_shared<auth::RestClient>(config);
    tavrin_dashboard::DashboardPorts ports;
    ports.rest = machine_shell::rest_port(rest);
    ports.connected = [] { return false; };
    shell = std::make_unique<tavrin_dashboard::DashboardShell>(std::move(ports));
    shell->ingest(auth::event::Authenticated{email, "1.0"});
  }
  // Pumps until the outcome of `id` lands; none after 10 s.
  std::optional<O> wait(dp::RequestId id) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      shell->pump();
      for (O& o : shell->take_outcomes()) {
        if (o.request() && *o.request() == id) held.push_back(std::move(o));
      }
      if (!held.empty()) {
        O out = std::move(held.front());
        held.clear();
        return out;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  template <class T>
  T answer(dp::RequestId id) {
    std::optional<O> o = wait(id);
    EXPECT_TRUE(o.has_value()) << "no answer";
    if (!o) return T{std::unexpected(dp::PersistError::of(Kind::Unavailable)), 0};
    const T* t = std::get_if<T>(&o->v);
    EXPECT_NE(t, nullptr) << "an answer of another kind";
    return t ? *t : T{std::unexpected(dp::PersistError::of(Kind::Unavailable)), 0};
  }
  std::vector<std::string> names() {
    auto listed = answer<O::Listed>(shell->list());
    std::vector<std::string> out;
    if (listed.result)
      for (const dp::DashboardSummary& s : *listed.result) out.push_back(s.name);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::unique_ptr<tavrin_dashboard::DashboardShell> shell;
  std::vector<O> held;
};

dp::DefinitionDoc panel_of(std::vector<std::string> titles) {
  std::vector<dp::TabDef> tabs;
  for (const std::string& t : titles) tabs.push_back(dp::TabDef{t, "Data View", "i-" + t, {}});
  dp::DefinitionDoc d;
  d.root = dp::Node::panel(std::move(tabs));
  return d;
}

std::vector<std::string> titles_of(const dp::DefinitionDoc& doc) {
  std::vector<std::string> out;
  if (!doc.root) return out;
  if (const auto* p = doc.root->if_panel())
    for (const dp::TabDef& t : p->tabs) out.push_back(t.title);
  return out;
}

TEST(DashboardWrites, TheBackEndKeepsWhatAClientWritesForTheNext) {
  const fake_backend::DashboardWorld world = fake_backend::sample_dashboard_world();
  fake_backend::FakeBackend backend;
  const std::shared_ptr<fake_backend::DashboardWorldState> state = fake_backend::serve_dashboard_world(backend, world);
  Client a(backend, world.me.email);
  ASSERT_EQ(a.names(), (std::vector<std::string>{"FX Desk", "Flow Monitor", "Risk Overview"}));

  // A dashboard without panes is created and committed like any other.
  const auto created = a.answer<O::Created>(a.shell->create("Desk notes", "", dp::DefinitionDoc{}));
  ASSERT_TRUE(created.result) << created.result.error().debug();
  EXPECT_EQ(created.result->name, "Desk notes");
  EXPECT_EQ(created.result->latest, 1u);
  const std::string desk = created.result->id;
  const auto twice = a.answer<O::Created>(a.shell->create("desk NOTES", "", dp::DefinitionDoc{}));
  ASSERT_FALSE(twice.result);
  EXPECT_EQ(twice.result.error().kind, Kind::NameExists);

  // An edited dashboard saved on its latest version, then a stale save.
  const auto saved = a.answer<O::Saved>(a.shell->save("101", panel_of({"Exposure", "Limits"}), 1));
  ASSERT_TRUE(saved.result) << saved.result.error().debug();
  EXPECT_EQ(saved.result->version, 2u);
  const auto stale = a.answer<O::Saved>(a.shell->save("101", panel_of({"Old"}), 1));
  ASSERT_FALSE(stale.result);
  EXPECT_EQ(stale.result.error().kind, Kind::Conflict);
  EXPECT_EQ(stale.result.error().latest, 2u);

  // Save As: a new dashboard from an open one's edited definition.
  const auto save_as = a.answer<O::Created>(a.shell->create("Risk copy", "", panel_of({"Exposure", "Limits"})));
  ASSERT_TRUE(save_as.result) << save_as.result.error().debug();

  // Rename (unique per owner, case-insensitively) and describe.
  EXPECT_TRUE(a.answer<O::Done>(a.shell->rename(desk, "Desk")).result);
  const auto taken = a.answer<O::Done>(a.shell->rename(desk, "risk overview"));
  ASSERT_FALSE(taken.result);
  EXPECT_EQ(taken.result.error().kind, Kind::NameExists);
  EXPECT_TRUE(a.answer<O::Done>(a.shell->describe(desk, "Notes of the desk")).result);

  // The versions, the organisation-wide grant and a delete.
  const auto versions = a.answer<O::Versions>(a.shell->history("101"));
  ASSERT_TRUE(versions.result);
  EXPECT_EQ(versions.result->size(), 2u);
  EXPECT_TRUE(a.answer<O::Done>(a.shell->set_visibility(desk, true)).result);
  EXPECT_TRUE(a.answer<O::Done>(a.shell->delete_("102")).result);

  // A second client on the same back-end sees it all.
  Client b(backend, world.me.email);
  EXPECT_EQ(b.names(), (std::vector<std::string>{"Desk", "FX Desk", "Risk Overview", "Risk copy"}));
  const auto opened = b.answer<O::Loaded>(b.shell->load(desk, 0, 0));
  ASSERT_TRUE(opened.result) << opened.result.error().debug();
  EXPECT_FALSE(opened.result->doc.root.has_value()) << "it opens again without panes";
  EXPECT_EQ(opened.result->meta.description, "Notes of the desk");
  EXPECT_EQ(opened.result->meta.visibility, dp::Visibility::Organisation);
  const auto risk = b.answer<O::Loaded>(b.shell->load("101", 0, 0));
  ASSERT_TRUE(risk.result) << risk.result.error().debug();
  EXPECT_EQ(risk.result->version, 2u);
  EXPECT_EQ(titles_of(risk.result->doc), (std::vector<std::string>{"Exposure", "Limits"}));
  const auto first = b.answer<O::Loaded>(b.shell->load("101", 1, 1));
  ASSERT_TRUE(first.result);
  EXPECT_EQ(first.result->version, 1u);
  EXPECT_NE(titles_of(first.result->doc), titles_of(risk.result->doc)) << "the pinned first version is the seed's";

  // What the back-end holds, as its state reads back.
  std::vector<std::string> held;
  for (const auto& d : state->dashboards()) held.push_back(d.name + " v" + std::to_string(d.versions));
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::string>{"Desk v1", "FX Desk v1", "Risk Overview v2", "Risk copy v1"}));
}

}  // namespace
}  // namespace tavrin_client::dashboard_writes_test

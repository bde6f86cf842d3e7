// The Define section and the Studio's construction over it: the derivation,
// preparations on the pool (off the frame thread, at most one queued, only
// the newest adopted), adoption under the configuration fingerprint,
// editing switched off, the explorer's actions to the asset slot and the
// studio outbox, preview routing, live worlds and their failures, and the
// Studio's start, Open in Define and the preview's scroll. The job
// submitters' lanes.
#include "studio/define_section.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "agent-pane/text_prepare.hpp"
#include "asset-slot/explorer_port.hpp"
#include "explorer-core/catalogue.hpp"
#include "studio/job_submitters.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio::define_tests {
namespace {

using explorer::InspectorSubject;
using explorer_core::AssetEdge;
using explorer_core::AssetNode;
using explorer_core::Graph;

text_engine::FontSystem& fonts() { return test_fonts(); }

constexpr std::uint64_t kNow = 1789257600000;
constexpr std::string_view kRole = "system/role/orchestrator";

// A live arm scripted by the test: worlds and failures to hand out, the
// ids it serves, tool records and numeric ids.
struct FakePort final : asset_slot::ExplorerPort {
  std::deque<Graph> worlds;
  std::optional<std::string> failure;
  std::set<std::string, std::less<>> served;
  std::map<std::string, tavrin_explorer::ToolDetails, std::less<>> tools;
  std::map<std::string, std::int64_t, std::less<>> numbers;
  std::vector<std::string> missing;

  void ingest(machine_shell::SessionItem) override {}
  void kick() override {}
  void schedule_pump() override {}
  std::optional<std::int64_t> next_due() const override { return std::nullopt; }
  bool is_busy() const override { return false; }
  bool woken() const override { return false; }
  machine_shell::RequestId history(std::string) override { return 0; }
  machine_shell::RequestId request(std::string, std::optional<std::uint32_t>) override { return 0; }
  machine_shell::RequestId save(std::string, std::uint64_t, std::string) override { return 0; }
  std::vector<tavrin_explorer::ExplorerAnswer> take_answers() override { return {}; }
  std::optional<std::string> take_notice() override { return std::nullopt; }
  std::optional<Graph> take_outcome() override {
    if (worlds.empty()) return std::nullopt;
    Graph g = std::move(worlds.front());
    worlds.pop_front();
    return g;
  }
  std::optional<std::string> take_world_failure() override { return std::exchange(failure, std::nullopt); }
  bool serves_node(std::string_view id) override { return served.contains(id); }
  std::optional<std::string> node_of_asset(std::int64_t asset_id) override {
    for (const auto& [id, n] : numbers)
      if (n == asset_id) return id;
    return std::nullopt;
  }
  std::optional<tavrin_explorer::NodeRef> node_ref(std::string_view id) override {
    const auto it = numbers.find(id);
    if (it == numbers.end()) return std::nullopt;
    return tavrin_explorer::NodeRef{"ROLE", it->second};
  }
  std::optional<tavrin_explorer::ToolDetails> tool_details(std::string_view id) override {
    const auto it = tools.find(id);
    if (it == tools.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> missing_parts() override { return missing; }
};

std::shared_ptr<asset_slot::AssetSlot> live_slot(const std::shared_ptr<FakePort>& port) {
  return std::make_shared<asset_slot::AssetSlot>(asset_slot::AssetArm{std::shared_ptr<asset_slot::ExplorerPort>(port)},
                                                 asset_slot::TitleIndex::from_catalogue());
}

// A small world: a role drawing on a skill, and a tool.
Graph small_world(std::string_view role = "role/a") {
  using namespace explorer_core;
  std::vector<AssetNode> nodes = {
      make_entry(role, "Role A", "a role", kind::kRole, "Library/Roles", std::nullopt, std::nullopt),
      make_entry("skill/b", "Skill B", "a skill", kind::kSkill, "Library/Skills", std::nullopt, std::nullopt),
      make_entry("tool/c", "Tool C", "a tool", kind::kTool, "System/Tools", std::nullopt, std::nullopt),
  };
  std::vector<AssetEdge> edges = {{std::string(role), "skill/b", edge::kDrawsOn}};
  return Graph::build(std::move(nodes), std::move(edges));
}

// Stderr of one call.
template <class F>
std::string stderr_of(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// A pool of one worker that the test can hold busy, so that what it
// submits meanwhile stays queued.
struct HeldPool {
  ui_shell::WorkerPool pool = ui_shell::WorkerPool::create(1, "define-test", [] {});
  std::promise<void> gate;
  std::shared_future<void> open = gate.get_future().share();
  bool released = false;
  HeldPool() {
    pool.submit_free("hold", [f = open](const ui_shell::Waker&) { f.wait(); });
  }
  ~HeldPool() { release(); }
  void release() {
    if (!std::exchange(released, true)) gate.set_value();
  }
};

// Pumps until no preparation is in flight (or a second passes).
void wait_for_job(DefineSection& d) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (d.job_pending() && std::chrono::steady_clock::now() < until) {
    d.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  d.pump();
}

bool all_read_only(const Graph& g) {
  return std::none_of(g.nodes.begin(), g.nodes.end(), [](const AssetNode& n) { return n.editable; });
}

// The inspector's newest subject (the one fading in, else the shown one).
const InspectorSubject* shown(const DefineSection& d) {
  const auto& in = d.explorer.inspector;
  if (in.pending) return &*in.pending;
  return in.subject ? &*in.subject : nullptr;
}

// ---- the derivation --------------------------------------------------------------------

TEST(DefinePrepare, MapsEveryNodeAndRetainsAReadOnlyCopy) {
  const PreparedDefine p = DefineSection::prepare(catalogue_graph(true), true, true);
  EXPECT_EQ(p.derivation.fingerprint, explorer_core::explorer_config().fingerprint());
  EXPECT_EQ(p.kind_of.size(), explorer_core::catalogue::kEntryCount);
  EXPECT_EQ(p.kind_of.at(std::string(kRole)), explorer_core::kind::kRole.value);
  EXPECT_EQ(p.title_index.size(), explorer_core::catalogue::kEntryCount);
  ASSERT_NE(p.title_index.find(kRole), nullptr);
  EXPECT_TRUE(p.editing);
  // The derivation keeps the flags; the retained copy has them cleared.
  EXPECT_FALSE(all_read_only(p.derivation.graph));
  ASSERT_TRUE(p.retained_graph);
  EXPECT_EQ(p.retained_graph->nodes.size(), p.derivation.graph.nodes.size());
  EXPECT_TRUE(all_read_only(*p.retained_graph));

  const PreparedDefine empty = DefineSection::prepare(Graph::build({}, {}), false, true);
  EXPECT_TRUE(empty.kind_of.empty());
  EXPECT_EQ(empty.title_index.size(), 0u);
  ASSERT_TRUE(empty.retained_graph);
  EXPECT_TRUE(empty.retained_graph->nodes.empty());
  EXPECT_FALSE(DefineSection::prepare(Graph::build({}, {}), false, false).retained_graph);
}

// A world with a node id twice and a kind past the kind table: the tables
// describe the graph the explorer shows (its first node of an id), and a
// kind the table does not hold keeps its index but has no label.
TEST(DefinePrepare, TablesFollowTheGraphsNodes) {
  using namespace explorer_core;
  const auto title = [](const PreparedDefine& p, std::string_view id) {
    const asset_slot::AssetTitle* t = p.title_index.find(id);
    return t != nullptr ? *t : asset_slot::AssetTitle{"<none>", "<none>", PayloadKind::Data};
  };
  const PreparedDefine p = DefineSection::prepare(
      Graph::build({make_entry("a", "First A", "", kind::kAgent, "f", std::nullopt, std::nullopt),
                    make_entry("b", "B", "", KindId{99}, "f", std::nullopt, std::nullopt),
                    make_entry("a", "Second A", "", kind::kRole, "f", std::nullopt, std::nullopt)},
                   {{"a", "ghost", edge::kDrawsOn}}),
      false, false);
  struct Case {
    std::string_view id;
    std::optional<std::uint64_t> kind;
    asset_slot::AssetTitle title;
  };
  const Case cases[] = {
      {"a", kind::kAgent.value, {"First A", "Agent", PayloadKind::PlainText}},
      {"b", 99, {"B", "", PayloadKind::PlainText}},
      // An edge's end without a node is in neither table.
      {"ghost", std::nullopt, {"<none>", "<none>", PayloadKind::Data}},
  };
  for (const Case& c : cases) {
    const auto at = p.kind_of.find(c.id);
    EXPECT_EQ(at == p.kind_of.end() ? std::nullopt : std::optional(at->second), c.kind) << c.id;
    EXPECT_EQ(title(p, c.id), c.title) << c.id;
  }
  EXPECT_EQ(p.kind_of.size(), 2u);
  EXPECT_EQ(p.title_index.size(), 2u);
}

TEST(DefinePrepare, KindListsFollowTheConfiguration) {
  const auto config = explorer_core::explorer_config();
  const auto views = kind_views_of(config);
  ASSERT_EQ(views.size(), config.kinds.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(views[i].key, config.kinds[i].key);
    EXPECT_EQ(views[i].icon, config.kinds[i].icon.value_or("cube"));
  }
  EXPECT_EQ(kind_payloads_of(config)[2], config.kinds[2].payload);
}

TEST(DefinePrepare, KindViewsCopyKeyAndLabelAndFallBackToTheCube) {
  explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  config.kinds.resize(2);
  config.kinds[0].icon = "robot";
  config.kinds[1].icon.reset();
  const std::vector<KindView> want = {{config.kinds[0].key, config.kinds[0].display, "robot"},
                                      {config.kinds[1].key, config.kinds[1].display, "cube"}};
  EXPECT_EQ(kind_views_of(config), want);
  EXPECT_TRUE(kind_views_of(explorer_core::ExplorerConfig{}).empty());
}

// ---- mock start, editing off, fingerprints ---------------------------------------------

TEST(DefineSection, MockWithoutPoolAdoptsAtOnceAndDropsThePencilWhenEditingGoesOff) {
  auto slot = asset_slot::AssetSlot::new_mock();
  DefineSection d(slot, std::nullopt, make_outbox(), fonts());
  d.start();
  EXPECT_EQ(d.explorer.listing.kind, explorer::ListingState::Kind::Loaded);
  EXPECT_EQ(d.explorer.graph.nodes.size(), explorer_core::catalogue::kEntryCount);
  EXPECT_EQ(d.adoptions(), 1u);
  EXPECT_FALSE(all_read_only(d.explorer.graph));
  d.explorer.focus(kRole);
  EXPECT_EQ(d.explorer.inspector.mode, explorer::ActionMode::Edit);

  slot->disable_editing();
  d.pump();
  EXPECT_FALSE(d.editing_seen());
  EXPECT_EQ(d.adoptions(), 2u);
  EXPECT_TRUE(all_read_only(d.explorer.graph));
  EXPECT_EQ(d.explorer.focused, std::string(kRole));  // the view keeps its place
  EXPECT_EQ(d.explorer.inspector.mode, explorer::ActionMode::None);
  // Editing never comes back, so nothing is derived again.
  d.pump();
  EXPECT_EQ(d.adoptions(), 2u);
}

TEST(DefineSection, ADerivationUnderAnotherFingerprintIsRefused) {
  auto slot = asset_slot::AssetSlot::new_mock();
  DefineSection d(slot, std::nullopt, make_outbox(), fonts());
  d.start();
  const std::size_t titles = slot->title_index().size();
  PreparedDefine other = DefineSection::prepare(small_world(), true, true);
  other.derivation.fingerprint ^= 1;
  const std::string err = stderr_of([&] { d.adopt_prepared(std::move(other)); });
  EXPECT_NE(err.find(explorer::kAdoptRefused), std::string::npos);
  EXPECT_EQ(d.explorer.listing, explorer::ListingState::failed(std::string(kPreparedElsewhere)));
  // Nothing of the refused value is installed.
  EXPECT_EQ(slot->title_index().size(), titles);
  EXPECT_EQ(d.kind_of().size(), explorer_core::catalogue::kEntryCount);
  EXPECT_FALSE(d.retained_graph());
  EXPECT_EQ(d.adoptions(), 1u);
}

// ---- the pool ----------------------------------------------------------------------------

TEST(DefineSection, LivePreparationsRunOnThePoolAndOnlyTheNewestIsAdopted) {
  HeldPool held;
  auto port = std::make_shared<FakePort>();
  auto slot = live_slot(port);
  DefineSection d(slot, held.pool, make_outbox(), fonts());
  d.start();
  EXPECT_EQ(d.explorer.listing.kind, explorer::ListingState::Kind::Loading);

  port->worlds.push_back(small_world("role/first"));
  d.pump();
  EXPECT_TRUE(d.job_pending());
  port->worlds.push_back(small_world("role/second"));
  d.pump();
  EXPECT_EQ(d.preparations_started(), 2u);
  // The worker is held: neither world was derived on this thread.
  for (int i = 0; i < 5; ++i) d.pump();
  EXPECT_EQ(d.adoptions(), 0u);
  EXPECT_EQ(d.explorer.listing.kind, explorer::ListingState::Kind::Loading);

  held.release();
  wait_for_job(d);
  EXPECT_FALSE(d.job_pending());
  EXPECT_EQ(d.adoptions(), 1u);
  EXPECT_EQ(d.explorer.listing.kind, explorer::ListingState::Kind::Loaded);
  EXPECT_TRUE(d.explorer.graph.node_index("role/second").has_value());
  EXPECT_FALSE(d.explorer.graph.node_index("role/first").has_value());
  ASSERT_TRUE(d.retained_graph());
  EXPECT_TRUE(d.retained_graph()->node_index("role/second").has_value());
  EXPECT_TRUE(all_read_only(*d.retained_graph()));
  EXPECT_FALSE(all_read_only(d.explorer.graph));

  // Editing off: the retained world is derived again, without the pencil.
  slot->disable_editing();
  d.pump();
  wait_for_job(d);
  EXPECT_EQ(d.adoptions(), 2u);
  EXPECT_TRUE(all_read_only(d.explorer.graph));
  EXPECT_TRUE(d.explorer.graph.node_index("role/second").has_value());
  // A world arriving afterwards is prepared read-only straight away.
  port->worlds.push_back(small_world("role/third"));
  d.pump();
  wait_for_job(d);
  EXPECT_TRUE(d.explorer.graph.node_index("role/third").has_value());
  EXPECT_TRUE(all_read_only(d.explorer.graph));
}

TEST(DefineSection, WorldFailuresShowTheirReasonUntilTheNextWorld) {
  auto port = std::make_shared<FakePort>();
  DefineSection d(live_slot(port), std::nullopt, make_outbox(), fonts());
  d.start();
  port->failure = "HTTP 503";
  d.pump();
  EXPECT_EQ(d.explorer.listing,
            explorer::ListingState::failed(
                "The server's world fetch failed: HTTP 503\nIt retries automatically \u2014 on reconnect, and "
                "periodically."));
  EXPECT_NE(d.explorer.status_text->find("Couldn't load the graph."), std::string::npos);
  port->worlds.push_back(small_world());
  d.pump();  // no pool: prepared and adopted inline
  EXPECT_EQ(d.explorer.listing.kind, explorer::ListingState::Kind::Loaded);
}

// The parts of the world the shell names as missing are the explorer's
// missing line, and it goes when they land; a pump that changes nothing
// asks for no paint.
TEST(DefineSection, TheWorldsMissingPartsAreTheExplorersMissingLine) {
  auto port = std::make_shared<FakePort>();
  DefineSection d(live_slot(port), std::nullopt, make_outbox(), fonts());
  d.start();
  port->worlds.push_back(small_world());
  d.pump();
  EXPECT_EQ(d.explorer.missing_line(), "");
  struct Case {
    std::vector<std::string> missing;
    std::string line;
  } cases[] = {
      {{"the tool catalogue"}, "The tool catalogue could not be loaded \u2014 retrying\u2026"},
      {{"the user directory", "the contents of 2 assets"},
       "The user directory and the contents of 2 assets could not be loaded \u2014 retrying\u2026"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    port->missing = c.missing;
    d.dirty = false;
    d.pump();
    EXPECT_EQ(d.explorer.missing_line(), c.line);
    EXPECT_TRUE(d.dirty) << c.line;
    d.dirty = false;
    d.pump();
    EXPECT_FALSE(d.dirty) << c.line;
  }
}

// ---- actions -------------------------------------------------------------------------------

struct MockDefine {
  std::shared_ptr<asset_slot::AssetSlot> slot = asset_slot::AssetSlot::new_mock();
  std::shared_ptr<StudioOutbox> outbox = make_outbox();
  DefineSection d{slot, std::nullopt, outbox, fonts()};
  MockDefine() {
    d.start();
    drain();
  }
  // The slot's round trip: requests answered at the next pump, then handed
  // to the explorer.
  void drain() {
    d.apply();
    slot->pump(kNow);
    d.pump();
  }
  std::string act(explorer::ExplorerAction a) {
    d.explorer.actions.push_back(std::move(a));
    return stderr_of([&] { drain(); });
  }
};

TEST(DefineActions, EditAndViewAskTheSlotWhichOpensTheEditor) {
  MockDefine m;
  m.act(explorer::NodeCommand{std::string(kRole), "edit"});
  auto asks = m.slot->take_editor_asks();
  ASSERT_EQ(asks.size(), 1u);
  const auto* edit = std::get_if<asset_slot::EditorAsk::OpenEdit>(&asks[0].v);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->subtitle, "Based on v3 \u00b7 commits as v4");
  EXPECT_EQ(edit->base, 3u);
  m.slot->end_dialog();

  // View opens the version picked in the inspector.
  m.d.explorer.shown_version = 2;
  m.act(explorer::NodeCommand{std::string(kRole), "view"});
  asks = m.slot->take_editor_asks();
  ASSERT_EQ(asks.size(), 1u);
  const auto* view = std::get_if<asset_slot::EditorAsk::OpenView>(&asks[0].v);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->subtitle, "v2 \u2014 read-only (an earlier version)");
}

TEST(DefineActions, ShareGoesToTheOutboxAsKindTwo) {
  MockDefine m;
  const auto config = explorer_core::explorer_config();
  // Mock: every catalogue node is shareable, tools included, by its id.
  m.act(explorer::NodeCommand{std::string(kRole), "share"});
  m.act(explorer::NodeCommand{"tool/*all*", "share"});
  auto held = m.outbox->hold();
  ASSERT_EQ(held->size(), 2u);
  EXPECT_EQ((*held)[0].kind(), 2u);
  const auto& role = std::get<StudioRequest::ShareAsset>((*held)[0].v);
  const auto& rk = config.kinds[explorer_core::kind::kRole.value];
  EXPECT_EQ(role.kind_key, rk.key);
  EXPECT_EQ(role.target, kRole);
  EXPECT_EQ(role.kind_name, rk.display);
  EXPECT_EQ(role.kind_icon, rk.icon.value_or("cube"));
  EXPECT_EQ(role.title, m.d.explorer.graph.resolve(*m.d.explorer.graph.node_index(kRole))->title);
  EXPECT_EQ(std::get<StudioRequest::ShareAsset>((*held)[1].v).target, "tool/*all*");
}

TEST(DefineActions, WhatCannotBeCarriedOutIsLogged) {
  struct Case {
    explorer::ExplorerAction action;
    std::string line;
  };
  const std::vector<Case> cases = {
      {explorer::FolderCommand{"System/Tools", "edit"},
       "[studio] action \"edit\" -> Folder(\"System/Tools\") -- the store holds no body for it (a tool, or an id the "
       "world never listed)\n"},
      // Tools have no stored text in the mock.
      {explorer::NodeCommand{"tool/*all*", "view"},
       "[studio] action \"view\" -> Node(\"tool/*all*\") -- the store holds no body for it (a tool, or an id the "
       "world never listed)\n"},
      {explorer::NodeCommand{std::string(kRole), "rename"},
       "[studio] action \"rename\" -> Node(\"system/role/orchestrator\") -- the store holds no body for it (a tool, "
       "or an id the world never listed)\n"},
      // Outside text is escaped.
      {explorer::NodeCommand{"x\ny", "edit"},
       "[studio] action \"edit\" -> Node(\"x\\ny\") -- the store holds no body for it (a tool, or an id the world "
       "never listed)\n"},
      {explorer::VersionChosen{std::string(kRole), 2}, "[studio] version v2 on system/role/orchestrator\n"},
  };
  for (const Case& c : cases) {
    MockDefine m;
    EXPECT_EQ(m.act(c.action), c.line);
    EXPECT_TRUE(m.slot->take_editor_asks().empty());
    EXPECT_TRUE(m.outbox->hold()->empty());
  }
}

TEST(DefineActions, LiveShareOnAnUnlistedIdQueuesNothing) {
  auto port = std::make_shared<FakePort>();
  port->numbers["role/a"] = -42;
  auto outbox = make_outbox();
  DefineSection d(live_slot(port), std::nullopt, outbox, fonts());
  d.start();
  port->worlds.push_back(small_world());
  d.pump();
  d.explorer.actions.push_back(explorer::NodeCommand{"tool/c", "share"});
  const std::string err = stderr_of([&] { d.apply(); });
  EXPECT_EQ(err,
            "[studio] share on \"tool/c\": not a shareable asset (a tool, or the world has not landed)\n");
  EXPECT_TRUE(outbox->hold()->empty());
  d.explorer.actions.push_back(explorer::NodeCommand{"role/a", "share"});
  d.apply();
  ASSERT_EQ(outbox->hold()->size(), 1u);
  EXPECT_EQ(std::get<StudioRequest::ShareAsset>(outbox->hold()->front().v).target, "-42");
  EXPECT_EQ(std::get<StudioRequest::ShareAsset>(outbox->hold()->front().v).title, "Role A");
}

// ---- previews --------------------------------------------------------------------------------

TEST(DefinePreview, StoredBodiesComeFromTheSlotOthersFromTheirFallbacks) {
  MockDefine m;
  // A stored asset: the body and its three versions arrive through the slot.
  m.d.explorer.focus(kRole);
  m.drain();
  ASSERT_NE(shown(m.d), nullptr);
  EXPECT_TRUE(std::holds_alternative<InspectorSubject::Markdown>(shown(m.d)->v));
  ASSERT_EQ(m.d.explorer.inspector.versions.size(), 3u);
  EXPECT_EQ(m.d.explorer.inspector.versions[0].label, "v3 \u00b7 12 Aug 26");

  struct Case {
    std::string id;
    std::string_view notice;
  };
  for (const Case& c : {Case{"tool/*all*", kToolNotice}, Case{"tool", kNoPreview}, Case{"nothing/here", kNoPreview}}) {
    m.d.explorer.request_record(c.id, std::nullopt);
    m.drain();
    ASSERT_NE(shown(m.d), nullptr) << c.id;
    EXPECT_EQ(shown(m.d)->v, InspectorSubject{InspectorSubject::Notice{std::string(c.notice)}}.v) << c.id;
  }
}

TEST(DefinePreview, LiveToolsAndBuiltInDocumentsAnswerInline) {
  auto port = std::make_shared<FakePort>();
  tavrin_explorer::ToolDetails tool;
  tool.description = "Lists things.";
  tool.facts = {{"Group", "lists"}};
  tavrin_explorer::ToolProperty param;
  param.name = "limit";
  param.type_text = "integer";
  param.properties.push_back({});
  param.properties.back().name = "inner";
  tool.parameters.push_back(param);
  port->tools["tool/c"] = tool;
  DefineSection d(live_slot(port), std::nullopt, make_outbox(), fonts());
  d.start();
  port->worlds.push_back(small_world(kRole));
  d.pump();

  d.explorer.request_record("tool/c", std::nullopt);
  d.apply();
  ASSERT_NE(shown(d), nullptr);
  const auto* t = std::get_if<InspectorSubject::Tool>(&shown(d)->v);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->description, "Lists things.");
  ASSERT_EQ(t->parameters.size(), 1u);
  EXPECT_EQ(t->parameters[0].type, "integer");
  ASSERT_EQ(t->parameters[0].children.size(), 1u);
  EXPECT_EQ(t->parameters[0].children[0].name, "inner");

  // Not served by the shell, but a built-in document: typed by its kind.
  d.explorer.request_record(std::string(kRole), std::nullopt);
  d.apply();
  ASSERT_NE(shown(d), nullptr);
  const auto payload = explorer_core::explorer_config().kinds[explorer_core::kind::kRole.value].payload;
  const auto doc = std::string(*explorer_core::catalogue::document_text(kRole));
  if (payload == explorer_core::PayloadKind::Markdown) {
    EXPECT_EQ(shown(d)->v, InspectorSubject{InspectorSubject::Markdown{doc}}.v);
  } else {
    EXPECT_EQ(shown(d)->v, InspectorSubject{InspectorSubject::Text{doc}}.v);
  }
}

TEST(DefinePreview, AChangeNoticeRefreshesOnlyTheInspectedAsset) {
  MockDefine m;
  m.d.explorer.focus(kRole);
  m.drain();
  ASSERT_NE(shown(m.d), nullptr);
  // Another asset changed: the explorer asks nothing.
  m.slot->mock_store()->seed_version("system/platform/model", "x", kNow, "new");
  m.slot->pump(kNow);
  m.d.pump();
  EXPECT_TRUE(m.d.explorer.actions.empty());
  // The inspected one changed: the inspector asks for its newest body.
  m.slot->mock_store()->seed_version(std::string(kRole), "x", kNow, "newer");
  m.slot->pump(kNow);
  m.d.pump();
  ASSERT_EQ(m.d.explorer.actions.size(), 1u);
  const auto* r = std::get_if<explorer::RecordRequest>(&m.d.explorer.actions.front());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->node, kRole);
  EXPECT_FALSE(r->version.has_value());
}

// ---- the Studio's start and routing ----------------------------------------------------------------

constexpr document_host::HeaderMetrics kHeader{48, 28, 16, 22, 120};

struct StudioRig {
  std::shared_ptr<StudioInbox> inbox = make_inbox();
  std::unique_ptr<Studio> studio;
  explicit StudioRig(std::shared_ptr<asset_slot::AssetSlot> assets, std::optional<ui_shell::WorkerPool> pool = {},
                     LookSource look = [] { return LookCell{1, 0, 0, 0}; }) {
    studio = std::make_unique<Studio>([] { return ui_paint::Theme::light(); }, std::move(look),
                                      wire_slot::WireSlot::start_mock(), make_outbox(), inbox,
                                      hub_slot::make_directory_cell(), fonts(), nullptr, nullptr, std::move(pool),
                                      std::move(assets));
    studio->set_bounds(1600, 852, kHeader, fonts());
  }
  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    studio->paint(p, {0, 48, 1600, 852}, 1, fonts());
    studio->paint_overlay(p, {0, 48, 1600, 852}, fonts());
  }
  explorer::Explorer& ex() { return studio->define().explorer; }
};

TEST(StudioConstruction, AMockStartWithoutAPoolShowsTheCatalogueAtOnce) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  EXPECT_EQ(rig.studio->section(), StudioSection::Define);
  EXPECT_EQ(rig.ex().listing.kind, explorer::ListingState::Kind::Loaded);
  EXPECT_FALSE(rig.ex().status_text.has_value());
  EXPECT_EQ(rig.ex().graph.nodes.size(), explorer_core::catalogue::kEntryCount);
  EXPECT_EQ(rig.studio->pending_job(), 0u);
  EXPECT_EQ(rig.studio->focused_text().has_value(), true);
  EXPECT_TRUE(explorer::ExplorerMetrics::eq(rig.ex().metrics, explorer::ExplorerMetrics::preset(1)));
}

// The Define explorer's sizes follow the look's size setting: each look
// change takes the preset of its size; a size the look has not announced
// by a new version waits.
TEST(StudioConstruction, TheDefineExplorerTakesThePresetOfTheLooksSize) {
  auto look = std::make_shared<LookCell>(LookCell{1, 0, 0, 0});
  StudioRig rig(asset_slot::AssetSlot::new_mock(), {}, [look] { return *look; });
  struct Case {
    std::uint64_t size;
    std::uint8_t preset;
  };
  std::uint8_t shown = 1;
  for (const Case c : {Case{2, 2}, Case{0, 0}, Case{1, 1}, Case{2, 2}}) {
    SCOPED_TRACE(c.size);
    look->size = c.size;
    rig.paint();
    EXPECT_TRUE(explorer::ExplorerMetrics::eq(rig.ex().metrics, explorer::ExplorerMetrics::preset(shown)));
    ++look->version;
    rig.paint();
    EXPECT_TRUE(explorer::ExplorerMetrics::eq(rig.ex().metrics, explorer::ExplorerMetrics::preset(c.preset)));
    shown = c.preset;
  }
}

TEST(StudioConstruction, AMockStartWithAPoolLoadsThenAdopts) {
  HeldPool held;
  StudioRig rig(asset_slot::AssetSlot::new_mock(), held.pool);
  EXPECT_EQ(rig.ex().listing.kind, explorer::ListingState::Kind::Loading);
  EXPECT_NE(rig.studio->pending_job(), 0u);
  held.release();
  wait_for_job(rig.studio->define());
  EXPECT_EQ(rig.ex().listing.kind, explorer::ListingState::Kind::Loaded);
  EXPECT_EQ(rig.studio->pending_job(), 0u);
}

TEST(StudioConstruction, ALiveStartShowsLoadingUntilTheFirstWorld) {
  auto port = std::make_shared<FakePort>();
  StudioRig rig(live_slot(port));
  for (int i = 0; i < 3; ++i) {
    rig.studio->tick(1.0f / 60);
    rig.paint();
    EXPECT_EQ(rig.ex().listing.kind, explorer::ListingState::Kind::Loading);
    EXPECT_EQ(rig.ex().status_text, "Loading the graph\u2026");
  }
  port->worlds.push_back(small_world());
  rig.studio->tick(1.0f / 60);
  EXPECT_EQ(rig.ex().listing.kind, explorer::ListingState::Kind::Loaded);
  EXPECT_TRUE(rig.studio->needs_paint());
}

TEST(StudioConstruction, OpenInDefineFocusesTheNodeOrSaysWhyNot) {
  auto port = std::make_shared<FakePort>();
  port->numbers["skill/b"] = 77;
  StudioRig rig(live_slot(port));
  port->worlds.push_back(small_world());
  rig.studio->tick(1.0f / 60);
  rig.studio->select_section(StudioSection::Wire, fonts());

  // Not listed: the line, escaped, and the section stays.
  rig.inbox->hold()->push_back({StudioInboxRequest::OpenInDefine{"gone\x1b[2J"}});
  std::string err = stderr_of([&] { rig.paint(); });
  EXPECT_EQ(err,
            "[studio] Open in Define: asset gone\\u{1b}[2J names no node in the Define navigator (the world has not "
            "landed, or it is not listed) -- staying put\n");
  EXPECT_EQ(rig.studio->section(), StudioSection::Wire);

  // By id, and by a data schema's numeric asset id.
  rig.inbox->hold()->push_back({StudioInboxRequest::OpenInDefine{"role/a"}});
  rig.paint();
  EXPECT_EQ(rig.studio->section(), StudioSection::Define);
  EXPECT_EQ(rig.ex().focused, "role/a");
  rig.inbox->hold()->push_back({StudioInboxRequest::OpenInDefine{" 77 "}});
  rig.paint();
  EXPECT_EQ(rig.ex().focused, "skill/b");
}

TEST(DefineRouting, PressesReachTheExplorerBelowTheStripOnly) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  rig.paint();
  // A press on a navigator row, in body coordinates: the explorer's frame
  // starts at the strip.
  explorer::Explorer& ex = rig.ex();
  ex.focus(kRole);
  rig.paint();
  const auto key = ex.navigator.tree.view.selected();
  ASSERT_TRUE(key);
  const auto row = ex.navigator.tree.row_rect(*key);
  ASSERT_TRUE(row);
  rig.studio->context_click(row->x + 60, row->y + row->height / 2 + kHeader.height, fonts());
  EXPECT_TRUE(ex.menu.open);
  EXPECT_EQ(ex.menu_target.text, kRole);
  // Keys go to the search field; Escape first closes the menu.
  EXPECT_TRUE(rig.studio->key({document_host::EditKey::Kind::Escape}, fonts()));
  EXPECT_FALSE(ex.menu.open);
  document_host::EditKey typed{document_host::EditKey::Kind::Text};
  typed.text = "orch\u00e9";
  EXPECT_TRUE(rig.studio->key(typed, fonts()));
  EXPECT_EQ(ex.navigator.search_text(), "orch\u00e9");
  EXPECT_FALSE(rig.studio->key({document_host::EditKey::Kind::Enter}, fonts()));
}

TEST(DefineRouting, ThePreviewScrollStaysInsideItsContent) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  DefineSection& d = rig.studio->define();
  d.explorer.focus("system/orchestration/knowledge");
  rig.paint();
  d.slot()->pump(kNow);
  rig.studio->tick(1.0f / 60);
  for (int i = 0; i < 60; ++i) {
    rig.studio->tick(1.0f / 60);
    rig.paint();
  }
  const auto preview = d.explorer.payload_preview();
  ASSERT_TRUE(preview);
  const double x = preview->rect.x + preview->rect.width / 2;
  const double y = preview->rect.y + preview->rect.height / 2 + kHeader.height;
  const float largest = std::max(rig.studio->define_page().body.height() - preview->rect.height, 0.0f);
  ASSERT_GT(largest, 0);
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(rig.studio->wheel(x, y, -1, 0, fonts()));
  EXPECT_FLOAT_EQ(rig.studio->define_page().scroll, largest);
  // One notch back moves at once: no hidden overshoot to wind back.
  rig.studio->wheel(x, y, 1, 0, fonts());
  EXPECT_FLOAT_EQ(rig.studio->define_page().scroll, std::max(largest - 40, 0.0f));
  for (int i = 0; i < 500; ++i) rig.studio->wheel(x, y, 1, 0, fonts());
  EXPECT_FLOAT_EQ(rig.studio->define_page().scroll, 0);
}

// A sideways wheel (no vertical step) is none of the explorer's: over the
// canvas it would have zoomed out; a real notch still zooms.
TEST(DefineRouting, ASidewaysWheelIsNotHandedToTheExplorer) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  explorer::Explorer& ex = rig.ex();
  ex.focus(kRole);
  for (int i = 0; i < 90; ++i) {
    rig.studio->tick(1.0f / 60);
    rig.paint();
  }
  const Rect c = ex.canvas_rect();
  const double x = c.x + c.width / 2, y = c.y + c.height / 2 + kHeader.height;
  const explorer::ViewTransform before = ex.canvas.view();
  EXPECT_FALSE(rig.studio->wheel(x, y, 0, 0, fonts()));
  EXPECT_FALSE(rig.studio->wheel(x, y, std::nanf(""), 0, fonts()));
  for (int i = 0; i < 60; ++i) rig.studio->tick(1.0f / 60);
  const explorer::ViewTransform after = ex.canvas.view();
  EXPECT_EQ(after.scale, before.scale);
  EXPECT_EQ(after.pan_x, before.pan_x);
  EXPECT_EQ(after.pan_y, before.pan_y);
  EXPECT_TRUE(rig.studio->wheel(x, y, 1, 0, fonts()));
  for (int i = 0; i < 60; ++i) rig.studio->tick(1.0f / 60);
  EXPECT_NE(ex.canvas.view().scale, before.scale);
}

// While the inspector fades, the markdown preview is covered in the panel's
// colour by what the fade has left (half-way: half of the colour's alpha),
// and not at all once shown.
TEST(DefineRouting, TheMarkdownPreviewFadesWithTheInspector) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  DefineSection& d = rig.studio->define();
  d.explorer.focus("system/orchestration/knowledge");
  rig.paint();
  d.slot()->pump(kNow);
  for (int i = 0; i < 60; ++i) {
    rig.studio->tick(1.0f / 60);
    rig.paint();
  }
  const auto preview = d.explorer.payload_preview();
  ASSERT_TRUE(preview);
  ASSERT_EQ(d.explorer.inspector.fade, 1.0f);
  const ui_paint::Rgba panel = ui_paint::Rgba::from_linear(ui_paint::Palette::from_theme(ui_paint::Theme::light()).panel);
  // The covers over the preview in one frame: the alphas of the panel-
  // coloured rectangles of the preview's size.
  const auto covers = [&] {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    rig.studio->paint(p, {0, 48, 1600, 852}, 1, fonts());
    std::set<float> alphas;  // one per cover, whatever vertices it took
    for (const render_core::MeshVertex& v : mesh.vertices) {
      const ui_paint::Rgba c = ui_paint::Rgba::from_linear({v.colour[0], v.colour[1], v.colour[2], 1});
      if (std::abs(v.size[0] - preview->rect.width) < 0.5f && std::abs(v.size[1] - preview->rect.height) < 0.5f &&
          c.r == panel.r && c.g == panel.g && c.b == panel.b)
        alphas.insert(v.colour[3]);
    }
    return alphas;
  };
  EXPECT_TRUE(covers().empty()) << "a shown preview is not covered";
  d.explorer.inspector.fade = 0.5f;
  const std::set<float> half = covers();
  ASSERT_EQ(half.size(), 1u);
  EXPECT_NEAR(*half.begin(), 0.5f * panel.a, 1e-4f);
  d.explorer.inspector.fade = 0;
  const std::set<float> hidden = covers();
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_NEAR(*hidden.begin(), panel.a, 1e-4f);
}

// Each press in the Define section and each key it takes move its focus
// id on (the deck then restarts the caret's blink); a key it leaves does
// not.
TEST(DefineRouting, PressesAndTakenKeysMoveTheFocusId) {
  StudioRig rig(asset_slot::AssetSlot::new_mock());
  rig.paint();
  const std::optional<std::uint64_t> first = rig.studio->focused_text();
  ASSERT_TRUE(first);
  rig.studio->pointer_down(100, 200, false, fonts());
  rig.studio->pointer_up(100, 200, fonts());
  const std::optional<std::uint64_t> pressed = rig.studio->focused_text();
  ASSERT_TRUE(pressed);
  EXPECT_NE(*pressed, *first);
  document_host::EditKey typed{document_host::EditKey::Kind::Text};
  typed.text = "o";
  EXPECT_TRUE(rig.studio->key(typed, fonts()));
  const std::optional<std::uint64_t> keyed = rig.studio->focused_text();
  ASSERT_TRUE(keyed);
  EXPECT_NE(*keyed, *pressed);
  EXPECT_FALSE(rig.studio->key({document_host::EditKey::Kind::Enter}, fonts()));
  EXPECT_EQ(rig.studio->focused_text(), keyed);
}

// ---- job lanes ---------------------------------------------------------------------------------

// Every Studio numbers its explorer lanes from one process-wide counter, and
// its Run section's agent pane takes a text lane from a counter of its own.
TEST(JobLanes, StudiosGetTheirOwnLanes) {
  const std::uint64_t a = next_lane_number(), b = next_lane_number();
  EXPECT_NE(a, b);
  EXPECT_EQ(nav_lane(7), "studio-nav-7");
  EXPECT_EQ(canvas_lane(7), "studio-nav-7-canvas");
  const std::string first = agent_pane::next_text_lane(), second = agent_pane::next_text_lane();
  ASSERT_TRUE(first.starts_with("run-text-"));
  EXPECT_EQ(second, "run-text-" + std::to_string(std::stoull(first.substr(9)) + 1));
}

}  // namespace
}  // namespace studio::define_tests

// The feed sync: each area is rebuilt only when its revision moved, equal
// values bump nothing, and the texts it derives (chart status, banner,
// memory time) follow the model.
#include "pane_fixture.hpp"

namespace agent_pane_test {
namespace {

TEST(AgentPaneSync, RebuildsExactlyTheAreasThatMoved) {
  MockModel m;
  AgentPane p = laid_out_pane();
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.agent_rows.size(), 6u);
  EXPECT_EQ(p.agent_rows_revision, 1u);
  const std::uint64_t overview = p.overview_revision, memory = p.memory_revision, events = p.events_revision;
  const std::uint64_t runs = p.filter_runs;

  // Nothing moved: the call is one comparison and changes nothing.
  p.dirty = false;
  p.sync_feed(m.model, test_fonts());
  EXPECT_FALSE(p.dirty);
  EXPECT_EQ(p.agent_records_revision, 1u);

  // Only the selection moved: the overview and memory follow, the rows do not.
  m.select("session:5");
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.agent_rows_revision, 1u);
  EXPECT_EQ(p.agent_records_revision, 1u);
  EXPECT_EQ(p.overview_revision, overview + 1);
  EXPECT_EQ(*p.overview_name, "research/Macro Watch");
  EXPECT_GT(p.memory_revision, memory);
  EXPECT_EQ(p.selected_agent, std::optional<std::string>("session:5"));
  ASSERT_TRUE(p.agents_table.view.selected().has_value());
  EXPECT_EQ(*p.agents_table.view.selected(), "research\x1fsession:5");
  ASSERT_TRUE(p.chart_document);
  EXPECT_FALSE(p.chart_status.has_value());

  // An equal agent list bumps the records but not the rows.
  m.model.agents_rev++;
  m.model.revision++;
  const std::uint64_t after = p.overview_revision;
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.agent_rows_revision, 1u);
  EXPECT_EQ(p.agent_records_revision, 2u);
  EXPECT_EQ(p.overview_revision, after);
  EXPECT_GE(p.events_revision, events);
  EXPECT_GE(p.filter_runs, runs);
}

// An agent's shown paused value is its pending override when it has one
// (either way), else its record's.
TEST(AgentPaneSync, PendingPauseShowsBeforeTheModelConfirms) {
  MockModel m;
  m.model.pause_overrides.push_back({"session:3", true});   // running, asked to pause
  m.model.pause_overrides.push_back({"session:2", false});  // paused, asked to resume
  m.model.agents_rev++;
  m.model.revision++;
  AgentPane p = laid_out_pane();
  p.sync_feed(m.model, test_fonts());
  struct Case {
    const char* id;
    bool paused;
    std::optional<std::uint8_t> state;  // 2 x paused + 1 for an override
  };
  const Case cases[] = {{"session:3", true, 3}, {"session:2", false, 1}, {"session:1", false, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto it = std::find_if(p.agent_rows.begin(), p.agent_rows.end(), [&](const auto& r) { return r.id == c.id; });
    ASSERT_NE(it, p.agent_rows.end());
    EXPECT_EQ(it->paused, c.paused);
    if (c.state) {
      EXPECT_EQ(it->state, *c.state);
    }
    const auto rec = std::find_if(p.agent_records.begin(), p.agent_records.end(),
                                  [&](const auto& r) { return r.id == c.id; });
    ASSERT_NE(rec, p.agent_records.end());
    EXPECT_EQ(rec->paused, c.paused);
  }
  const auto three = std::find_if(p.agent_records.begin(), p.agent_records.end(),
                                  [](const auto& r) { return r.id == "session:3"; });
  EXPECT_FALSE(three->has_source);
}

TEST(AgentPaneSync, ChartStatusAndBannerTexts) {
  MockModel m;
  AgentPane p = laid_out_pane();
  struct Case {
    agent::ConnectionState connection;
    std::string banner;
  };
  const Case cases[] = {{0, "Connecting\u2026"}, {2, "Connection lost \u2014 showing the last known agents"}, {1, ""}};
  for (const Case& c : cases) {
    m.model.connection = c.connection;
    m.model.connection_rev++;
    m.model.revision++;
    p.sync_feed(m.model, test_fonts());
    EXPECT_EQ(p.banner_text, c.banner);
  }
  // Connected, the rights missing and retried: the banner says so, and goes
  // once they land.
  for (const auto& [missing, banner] :
       {std::pair{true, std::string("Your rights on these agents are missing \u2014 retrying\u2026")},
        std::pair{false, std::string()}}) {
    m.model.rights_missing = missing;
    m.model.connection_rev++;
    m.model.revision++;
    p.sync_feed(m.model, test_fonts());
    EXPECT_EQ(p.banner_text, banner);
  }
  EXPECT_EQ(p.chart_status, std::optional<std::string>("No agent selected."));
  m.model.selected = "session:3";
  m.model.template_state = state::None{};
  m.model.selection_rev++;
  m.model.revision++;
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.chart_status, std::optional<std::string>("This agent records no behaviour-tree template."));
  m.model.template_state = state::Loading{};
  m.model.template_rev++;
  m.model.revision++;
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.chart_status, std::optional<std::string>("Loading the behaviour tree\u2026"));
  m.model.template_state = state::Failed{"line 3: bad indent"};
  m.model.template_rev++;
  m.model.revision++;
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.chart_status, std::optional<std::string>("line 3: bad indent"));
}

TEST(AgentPaneSync, MemoryDefaultSelectionTimeAndLoss) {
  MockModel m;
  AgentPane p = laid_out_pane();
  const auto entry = [](std::vector<std::string> path) { return MemoryEntry{std::move(path), "v"}; };
  struct Case {
    std::vector<MemoryEntry> entries;
    std::optional<std::size_t> selected;
  };
  const Case cases[] = {
      {{entry({"a"}), entry({"ctx", "agentCurrentPrompt"}), entry({"z", "CURRENTPROMPT2"})}, 1},
      {{entry({"a"}), entry({"CURRENTPROMPT"})}, 1},   // 13 bytes exactly
      {{entry({"a"}), entry({"xCURRENTPROMP"})}, std::nullopt},
      {{entry({"a", "b"})}, std::nullopt},
  };
  std::uint64_t rev = p.memory_revision;
  for (const Case& c : cases) {
    m.model.memory = state::MemoryReady{c.entries, 86'400'000ull * 3 - 1000};
    m.model.memory_rev++;
    m.model.revision++;
    p.sync_feed(m.model, test_fonts());
    EXPECT_EQ(p.selected_memory_entry, c.selected);
    EXPECT_EQ(p.memory_revision, ++rev);
    EXPECT_EQ(p.memory_time, "23:59:59");
  }
  // The same list again bumps nothing.
  m.model.memory_rev++;
  m.model.revision++;
  p.sync_feed(m.model, test_fonts());
  EXPECT_EQ(p.memory_revision, rev);
  // Loading empties the table, the selection and the time.
  p.selected_memory_entry = 0;
  m.model.memory = state::Loading{};
  m.model.memory_rev++;
  m.model.revision++;
  p.sync_feed(m.model, test_fonts());
  EXPECT_TRUE(p.memory_entries->empty());
  EXPECT_FALSE(p.selected_memory_entry.has_value());
  EXPECT_TRUE(p.memory_time.empty());
  EXPECT_EQ(p.memory_revision, rev + 1);
}

TEST(AgentPaneSync, NodePathsResolveOrHighlightNothing) {
  auto doc = treechart::TreeDoc::parse_yaml(agent::mock_template_b());
  ASSERT_TRUE(doc.has_value());
  const auto names = resolve_node_path(*doc, "Repeat/0:WaitForEvent/0:Sequence/1:LLM");
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), "LLM");
  EXPECT_TRUE(resolve_node_path(*doc, "Repeat/0:WaitForEvent/9:Nope").empty());
  EXPECT_TRUE(resolve_node_path(*doc, "not a path//").empty());
}

TEST(AgentPaneSync, RowKeysAndReplacedValuesGoToTheRetireThread) {
  EXPECT_EQ(row_key({"a", "b"}, "c.d"), "a\x1f" "b\x1f" "c.d");
  EXPECT_EQ(row_key({}, "x"), "x");
  EXPECT_EQ(clock_text(-1), "23:59:59");
  MockModel m;
  AgentPane p = laid_out_pane();
  auto retire = std::make_shared<CountingRetire>();
  p.attach_preparer(std::make_shared<ManualSink>(), retire);
  const std::uint64_t before = retire->count;
  p.sync_feed(m.model, test_fonts());
  m.select("session:1");
  p.sync_feed(m.model, test_fonts());
  EXPECT_GE(retire->count, before + 2);  // the old overview inputs and the old memory list
}

// What a pane hands to the retire thread never holds the pool that thread
// belongs to: an old link, replaced or released, goes without its sink and
// its retire handle, so a pool's last handle never ends on its own thread.
class KeepingRetire final : public RetireHandle {
 public:
  std::vector<std::unique_ptr<Retired>> kept;
  void retire(std::unique_ptr<Retired> value) override { kept.push_back(std::move(value)); }
};

TEST(AgentPaneSync, ARetiredLinkHoldsNeitherItsSinkNorItsRetireHandle) {
  MockModel m;
  m.select("session:5");
  const AgentLook look = AgentLook::light();
  auto kept = std::make_shared<KeepingRetire>();
  std::weak_ptr<ManualSink> replaced_sink, released_sink;
  {
    AgentPane p = laid_out_pane();
    auto first = std::make_shared<ManualSink>();
    replaced_sink = first;
    p.attach_preparer(first, kept);
    frame(p, m.model, look);
    first->run_all();
    frame(p, m.model, look);
    ASSERT_TRUE(p.preparer->adopted);  // the old link leaves with a result and a cache
    first.reset();
    auto second = std::make_shared<ManualSink>();
    released_sink = second;
    p.attach_preparer(std::move(second), kept);
    EXPECT_TRUE(replaced_sink.expired());
    EXPECT_FALSE(released_sink.expired());
  }
  EXPECT_TRUE(released_sink.expired());
  EXPECT_GE(kept->kept.size(), 3u);  // both links and what they held went to the retire handle
  EXPECT_EQ(kept.use_count(), 1);  // and none of it holds the handle
}

}  // namespace
}  // namespace agent_pane_test

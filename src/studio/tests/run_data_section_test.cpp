// The Studio's Run and Data sections over the mock agent feed and the mock
// data slot: the metrics presets by look size, every action and ask to the
// feed, the slot or the outbox (by table, with the log lines), the Data
// pane's Open in Define reason by arm, and that a section the Studio does
// not show gets no layout, tick or paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "agent-slot/feed.hpp"
#include "agentdata/page.hpp"
#include "base/debug.hpp"
#include "base/testing/log_capture.hpp"
#include "data-slot/slot.hpp"
#include "perf/perf.hpp"
#include "studio/studio.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"
#include "wire-slot/wire_slot.hpp"

namespace studio::run_data_test {
namespace {

using namespace studio;

using agent_pane::AgentAction;
using document_host::HeaderMetrics;
namespace ask = agentdata_pane::ask;

text_engine::FontSystem& fonts() { return test_fonts(); }

constexpr HeaderMetrics kHeader{48, 28, 16, 22, 120};
constexpr std::int64_t kNow = 1'789'257'600'000;

std::shared_ptr<agent_slot::AgentFeed> mock_agents() {
  auto feed = std::make_shared<agent_slot::AgentFeed>(agent_slot::AgentFeed::new_mock([](std::string_view) {}));
  for (int i = 0; i < 6; ++i) feed->pump_prepare(kNow + 100 * i);
  return feed;
}

// A data feed that says it is live; nothing here pumps it, so its shell is
// never reached.
std::shared_ptr<data_slot::DataFeed> live_feed() {
  return data_slot::DataFeed::create(data_slot::DataArm{std::shared_ptr<data_slot::LiveArm>()});
}

struct World {
  std::shared_ptr<wire_slot::WireSlot> wire = wire_slot::WireSlot::start_mock();
  std::shared_ptr<StudioOutbox> outbox = make_outbox();
  std::shared_ptr<agent_slot::AgentFeed> agents = mock_agents();
  std::shared_ptr<data_slot::DataSlot> data =
      std::make_shared<data_slot::DataSlot>(data_slot::DataSlot::new_mock(), [](std::string_view) {});
  LookCell look{1, 0, 0, 0};
  ui_paint::Theme theme = ui_paint::Theme::light();
  std::unique_ptr<Studio> studio;

  explicit World(LookCell l = {1, 0, 0, 0}) : look(l) {
    studio = std::make_unique<Studio>([this] { return theme; }, [this] { return look; }, wire, outbox, make_inbox(),
                                      hub_slot::make_directory_cell(), fonts(), agents, data);
    studio->set_bounds(1600, 852, kHeader, fonts());
  }
  RunSection& run() { return *studio->run(); }
  DataSection& data_section() { return *studio->data(); }
  void paint() {
    static const ui_icons::IconSet icons = ui_icons::IconSet::build();
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    ui_paint::UiPainter p(mesh, lists, icons, {0, 0, 1600, 900}, {}, 1);
    studio->paint(p, {0, 48, 1600, 852}, 1, fonts());
    studio->paint_overlay(p, {0, 48, 1600, 852}, fonts());
  }
  // Pumps and paints until nothing is owed (the deck's frame order).
  void settle(int frames = 400) {
    for (int i = 0; i < frames; ++i) {
      agents->pump_prepare(kNow + 1000 + i);
      data->pump(kNow + 1000 + i);
      const bool more = studio->tick(1.0f / 60);
      if (studio->needs_paint()) paint();
      if (!more && !studio->needs_paint() && !data->busy()) return;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  void click_section(StudioSection s) {
    const Rect r = studio->tabs()[std::size_t(s)].rect;
    studio->pointer_down(r.x + r.width / 2, r.y + r.height / 2, false, fonts());
    studio->pointer_up(r.x + r.width / 2, r.y + r.height / 2, fonts());
  }
  // The Data section opened by its tab and settled: its pane's editor.
  agentdata_pane::TabEditor* open_data_editor() {
    click_section(StudioSection::Data);
    settle();
    return data_section().pane.active_editor();
  }
  std::vector<std::size_t> outbox_kinds() {
    std::vector<std::size_t> kinds;
    for (const StudioRequest& r : *outbox->hold()) kinds.push_back(r.kind());
    return kinds;
  }
};

// ---- metrics ----------------------------------------------------------------

TEST(RunDataMetrics, EachSizeHandsBothPanesItsPreset) {
  struct Case {
    std::uint64_t size;
    float agent_control, agent_events, agent_link, agent_scrollbar;
    float data_square, data_dock, data_menu, data_gutter;
  };
  // Values straight from the presets' tables, so a slipped field shows.
  constexpr Case kCases[] = {
      {0, 18, 30, 1.0f, 9, 18, 98, 200, 9},
      {1, 20, 34, 1.2f, 10, 20, 110, 220, 9},
      {2, 22, 38, 1.4f, 12, 22, 124, 240, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    World w({c.size, 0, 7, 0});
    const auto& am = w.run().pane.metrics;
    EXPECT_EQ(am, pane_metrics::AgentPaneMetrics::preset(std::uint8_t(c.size)));
    EXPECT_FLOAT_EQ(am.control_height, c.agent_control);
    EXPECT_FLOAT_EQ(am.event_row_height, c.agent_events);
    EXPECT_FLOAT_EQ(am.chart[6], c.agent_link);
    EXPECT_FLOAT_EQ(am.scrollbar_width, c.agent_scrollbar);
    const auto& dm = w.data_section().pane.metrics;
    EXPECT_EQ(dm, pane_metrics::DataPaneMetrics::preset(std::uint8_t(c.size)));
    EXPECT_FLOAT_EQ(dm.square, c.data_square);
    EXPECT_FLOAT_EQ(dm.dock_col, c.data_dock);
    EXPECT_FLOAT_EQ(dm.menu_width, c.data_menu);
    EXPECT_FLOAT_EQ(dm.grid_gutter, c.data_gutter);
    EXPECT_EQ(dm.size, c.size);
  }
}

TEST(RunDataMetrics, AnUnchangedLookHandsNothingAndAMovedOneRestyles) {
  World w({1, 0, 3, 0});
  // Mark both panes' records: an apply_metrics that hands them a preset
  // would overwrite the marks.
  w.run().pane.metrics.row_height = 99;
  w.data_section().pane.metrics.row_height = 99;
  EXPECT_FALSE(w.run().apply_metrics(fonts()));
  EXPECT_FALSE(w.data_section().apply_metrics(fonts()));
  EXPECT_FLOAT_EQ(w.run().pane.metrics.row_height, 99);
  EXPECT_FLOAT_EQ(w.data_section().pane.metrics.row_height, 99);
  // The look moves to L: the Studio's cell follows at its next step and both
  // sections restyle.
  w.look = {2, 0, 4, 0};
  w.studio->sync_look();
  (void)w.run().apply_metrics(fonts());
  (void)w.data_section().apply_metrics(fonts());
  EXPECT_EQ(w.run().pane.metrics, pane_metrics::AgentPaneMetrics::preset(2));
  EXPECT_EQ(w.data_section().pane.metrics, pane_metrics::DataPaneMetrics::preset(2));
  // A dark theme flips the dark flag once.
  w.theme = ui_paint::Theme::dark();
  EXPECT_TRUE(w.run().apply_metrics(fonts()));
  EXPECT_FALSE(w.run().apply_metrics(fonts()));
  EXPECT_TRUE(w.data_section().apply_metrics(fonts()));
  EXPECT_TRUE(w.data_section().dark);
}

// ---- Run actions ------------------------------------------------------------

// An agent of the mock the user may both operate and manage, with a source
// asset (so a restart can be asked).
const agent::AgentRecord& managed_agent(const agent_slot::AgentFeed& feed) {
  for (const agent::AgentRecord& r : feed.adapter().records)
    if (r.may_manage && r.may_operate && r.source_asset && !r.name.empty()) return r;
  ADD_FAILURE() << "the mock lists no agent the user manages";
  return feed.adapter().records.front();
}

TEST(RunActions, EachActionReachesTheFeedOrTheOutbox) {
  enum class Effect { Selected, Paused, Resumed, RemoveQueued, RestartQueued, MemoryAsked, Outbox, Nothing };
  struct Case {
    const char* what;
    AgentAction::Kind kind;
    bool with_id;
    std::optional<std::string> verb;
    Effect effect;
    std::vector<std::size_t> kinds;  // the outbox afterwards
    const char* line;                // a log line's part, or null
  };
  const std::vector<Case> cases = {
      {"select", AgentAction::Select, true, {}, Effect::Selected, {}, nullptr},
      {"pause", AgentAction::Pause, true, {}, Effect::Paused, {}, nullptr},
      {"resume", AgentAction::Resume, true, {}, Effect::Resumed, {}, nullptr},
      {"delete", AgentAction::Delete, true, {}, Effect::RemoveQueued, {}, nullptr},
      {"restart", AgentAction::Restart, true, {}, Effect::RestartQueued, {}, nullptr},
      {"refresh memory", AgentAction::RefreshMemory, false, {}, Effect::MemoryAsked, {}, nullptr},
      {"review", AgentAction::Review, true, {}, Effect::Outbox, {0}, "-- reported to the host"},
      {"share", AgentAction::HostVerb, false, "share", Effect::Outbox, {1}, "[run] share "},
      {"other verb", AgentAction::HostVerb, false, "launch", Effect::Nothing, {},
       "[run] host menu entry \"launch\" chosen, but this host configured no such verb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    const agent::AgentRecord agent = managed_agent(*w.agents);
    // The pane's selection (share takes it) and the model's.
    w.agents->select(agent.id);
    for (int i = 0; i < 4; ++i) w.agents->pump_prepare(kNow + 2000 + 100 * i);  // its fetches go out
    w.run().pane.selected_agent = agent.id;
    const auto& model = w.agents->adapter();
    const std::size_t commands = model.commands.size();
    base_testing::LogCapture log;
    AgentAction a{std::uint8_t(c.kind), c.with_id ? std::optional(agent.id) : c.verb, 0};
    w.run().dirty = false;
    w.run().apply(a);
    EXPECT_TRUE(w.run().dirty);
    EXPECT_EQ(w.outbox_kinds(), c.kinds);
    if (c.line != nullptr) {
      EXPECT_TRUE(log.any_contains(c.line));
    }
    const auto last_is = [&](auto tag) {
      using T = decltype(tag);
      return model.commands.size() > commands && std::holds_alternative<T>(model.commands.back());
    };
    switch (c.effect) {
      case Effect::Selected: EXPECT_EQ(model.selected, agent.id); break;
      case Effect::Paused:
      case Effect::Resumed: {
        ASSERT_TRUE(last_is(agent_pane::command::SetPaused{}));
        EXPECT_EQ(std::get<agent_pane::command::SetPaused>(model.commands.back()).paused, c.effect == Effect::Paused);
        break;
      }
      case Effect::RemoveQueued:
      case Effect::RestartQueued:
        ASSERT_TRUE(last_is(agent_pane::command::Remove{}));
        ASSERT_FALSE(model.pending_remove.empty());
        // A restart keeps the launch spec to start the agent again.
        EXPECT_EQ(model.pending_remove.back().spec != nullptr, c.effect == Effect::RestartQueued);
        break;
      case Effect::MemoryAsked: EXPECT_TRUE(last_is(agent_pane::command::FetchMemory{})); break;
      case Effect::Outbox: {
        auto held = w.outbox->hold();
        ASSERT_EQ(held->size(), 1u);
        const StudioRequest& r = held->front();
        const auto [id, name] = r.kind() == 0
                                    ? std::pair{std::get<StudioRequest::ReviewAgent>(r.v).agent_id,
                                                std::get<StudioRequest::ReviewAgent>(r.v).agent_name}
                                    : std::pair{std::get<StudioRequest::ShareAgent>(r.v).agent_id,
                                                std::get<StudioRequest::ShareAgent>(r.v).agent_name};
        EXPECT_EQ(id, agent.id);
        EXPECT_EQ(name, agent.name);
        // The name is quoted (escaped) in the line, the id escaped.
        EXPECT_TRUE(log.any_contains(base::debug_quote(agent.name) + " (" + agent.id + ")"));
        break;
      }
      case Effect::Nothing: EXPECT_EQ(model.commands.size(), commands); break;
    }
  }
}

TEST(RunActions, AgentsTheFeedDoesNotNameFallBackToTheirId) {
  World w;
  base_testing::LogCapture log;
  // Share with nothing selected: only the warning.
  w.run().pane.selected_agent.reset();
  w.run().apply({AgentAction::HostVerb, std::string("share"), 0});
  EXPECT_TRUE(w.outbox_kinds().empty());
  EXPECT_EQ(log.matching("[run] Share\u2026 chosen with no agent selected").size(), 1u);
  // An agent the list does not hold: its id stands for its name, in both
  // requests, and an id with a control character is escaped in the lines.
  const std::string gone = "session:99\n";
  w.run().pane.selected_agent = gone;
  w.run().apply({AgentAction::HostVerb, std::string("share"), 0});
  w.run().apply({AgentAction::Review, gone, 0});
  {
    auto held = w.outbox->hold();
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ(std::get<StudioRequest::ShareAgent>((*held)[0].v).agent_name, gone);
    EXPECT_EQ(std::get<StudioRequest::ReviewAgent>((*held)[1].v).agent_name, gone);
  }
  EXPECT_EQ(log.matching("\"session:99\\n\" (session:99\\n) -- reported to the host").size(), 2u);
  for (const auto& line : log.lines()) EXPECT_EQ(line.message.find('\n'), std::string::npos) << line.message;
  // A notice index past the end changes nothing.
  const std::uint64_t revision = w.agents->revision();
  w.run().apply({AgentAction::DismissNotice, {}, 1000});
  EXPECT_EQ(w.agents->revision(), revision);
}

// ---- Data asks --------------------------------------------------------------

TEST(DataAsks, EachAskReachesTheSlotOrTheOutbox) {
  World w;
  w.click_section(StudioSection::Data);
  w.settle();
  ASSERT_TRUE(w.data->feed()->adapter.catalogue());
  const std::string schema = w.data->feed()->adapter.catalogue()->schemas.front().name;
  const auto entry = w.data->schema_asset(schema);
  ASSERT_TRUE(entry);
  auto page = std::make_shared<const agentdata::GridPage>();
  struct Case {
    const char* what;
    agentdata_pane::DataAsk ask;
    std::vector<std::size_t> kinds;
    const char* line;  // a log line's part, or null
    bool to_slot;
  };
  const std::vector<Case> cases = {
      {"open in define", ask::OpenInDefine{schema}, {4}, nullptr, false},
      {"open in define, unlisted", ask::OpenInDefine{"gone"}, {},
       "[data] Open in Define on \"gone\": the catalogue no longer lists it", false},
      {"share", ask::ShareSchema{schema}, {3}, "-- reported to the host", false},
      {"share, unlisted", ask::ShareSchema{"gone"}, {},
       "[data] Share\u2026 on \"gone\": the catalogue no longer lists it -- nothing to share", false},
      {"drop, no lookup", ask::DropSchema{"gone"}, {5}, nullptr, false},
      {"host menu", ask::HostMenuEntry{7}, {},
       "[data] host menu entry \"7\" chosen, but this host configured no such verb", false},
      {"copy", ask::CopyText{"a,b"}, {}, nullptr, false},
      {"export", ask::ExportCsv{page}, {6}, nullptr, false},
      {"new tab", ask::NewTab{schema}, {}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.outbox->hold()->clear();
    const std::size_t tabs = w.data->feed()->adapter.tabs().size();
    base_testing::LogCapture log;
    w.data_section().dirty = false;
    w.data_section().apply(c.ask);
    EXPECT_TRUE(w.data_section().dirty);
    EXPECT_EQ(w.outbox_kinds(), c.kinds);
    if (c.line != nullptr) {
      EXPECT_TRUE(log.any_contains(c.line));
    }
    EXPECT_EQ(w.data->feed()->adapter.tabs().size(), tabs + (c.to_slot ? 1 : 0));
    auto held = w.outbox->hold();
    if (held->empty()) continue;
    const StudioRequest& r = held->front();
    if (auto* d = std::get_if<StudioRequest::OpenSchemaInDefine>(&r.v)) {
      EXPECT_EQ(d->schema, schema);
      EXPECT_EQ(d->asset_id, entry->first);
    } else if (auto* s = std::get_if<StudioRequest::ShareSchema>(&r.v)) {
      EXPECT_EQ(s->schema, schema);
      EXPECT_EQ(s->asset_id, entry->first);
      EXPECT_EQ(s->entry_text, entry->second);
    } else if (auto* x = std::get_if<StudioRequest::ExportCsv>(&r.v)) {
      EXPECT_EQ(x->page, page);  // the same snapshot, not a copy
    }
  }
}

// ---- asks in flight -----------------------------------------------------------

// Work the shown section's feed has not had answered (the agent feed's
// queued commands, the data feed's requests) counts the section's ask and
// keeps the Studio ticking until it is answered; a settled section asks
// for nothing.
TEST(RunDataAsks, WorkInFlightCountsTheAskAndKeepsTheStudioTicking) {
  struct Case {
    const char* what;
    StudioSection section;
    std::string_view counter;
  };
  const Case cases[] = {
      {"run: a pause not yet sent", StudioSection::Run, "run.ask"},
      {"data: the catalogue asked for on opening", StudioSection::Data, "data.ask"},
  };
  const auto counted = [](std::string_view name) {
    std::uint64_t n = 0;
    for (const auto& [counter, amount] : perf::take_counters())
      if (counter == name) n += amount;
    return n;
  };
  perf::set_enabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    if (c.section == StudioSection::Run) {
      w.click_section(StudioSection::Run);
      w.settle();
      (void)perf::take_counters();
      EXPECT_FALSE(w.studio->tick(1.0f / 60));
      EXPECT_EQ(counted(c.counter), 0u);
      w.agents->pause(managed_agent(*w.agents).id);
      ASSERT_TRUE(w.agents->has_queued_commands());
    } else {
      (void)perf::take_counters();
      w.click_section(StudioSection::Data);
      const auto& adapter = w.data->feed()->adapter;
      ASSERT_FALSE(adapter.outbox().empty() && adapter.pending().empty());
    }
    EXPECT_TRUE(w.studio->tick(1.0f / 60));
    EXPECT_EQ(counted(c.counter), 1u);
    w.settle();
    (void)perf::take_counters();
    (void)w.studio->tick(1.0f / 60);  // the pane may still fade in what landed
    EXPECT_EQ(counted(c.counter), 0u) << "answered: nothing more to ask";
  }
  perf::set_enabled(false);
}

// ---- the Open in Define reason ----------------------------------------------

TEST(DataDefineReason, DisabledOnTheMockArmEnabledLiveRepaintedOnlyOnChange) {
  World w;
  agentdata_pane::DataPane& p = w.data_section().pane;
  ASSERT_TRUE(p.define_reason);
  EXPECT_EQ(*p.define_reason, kDefineNeedsLive);
  EXPECT_EQ(p.icon_buttons[agentdata_pane::kOpenInDefine].enabled, 0);
  w.click_section(StudioSection::Data);
  w.settle();
  ASSERT_FALSE(w.studio->needs_paint());
  // The same arm again: no change, no repaint.
  EXPECT_FALSE(w.data_section().sync_define_reason());
  EXPECT_FALSE(w.studio->needs_paint());
  // The slot goes live: the reason is owed, the next paint clears it and
  // the button is enabled.
  w.data->replace_feed(live_feed());
  EXPECT_TRUE(w.studio->needs_paint());
  w.paint();
  EXPECT_FALSE(p.define_reason);
  EXPECT_EQ(p.icon_buttons[agentdata_pane::kOpenInDefine].enabled, 1);
  EXPECT_FALSE(w.data_section().sync_define_reason());
}

TEST(DataDefineReason, ALiveSlotBuildsTheButtonEnabled) {
  World w;
  auto live = std::make_shared<data_slot::DataSlot>(live_feed(), [](std::string_view) {});
  DataSection section([] { return ui_paint::Theme::light(); }, live, make_outbox(), fonts());
  EXPECT_FALSE(section.pane.define_reason);
  EXPECT_EQ(section.pane.icon_buttons[agentdata_pane::kOpenInDefine].enabled, 1);
}

// ---- routing ----------------------------------------------------------------

TEST(RunDataRouting, ASectionNotCurrentGetsNoLayoutTickOrPaint) {
  World w;
  w.click_section(StudioSection::Wire);
  w.settle();
  RunSection& run = w.run();
  DataSection& data = w.data_section();
  const std::uint64_t run_layouts = run.layouts, data_layouts = data.layouts;
  const auto run_seen = run.pane.seen_revisions;
  const auto data_seen = data.pane.seen_revision;
  const std::uint64_t data_clock = data.pane.clock_ms;
  // A tooltip counting in the Run pane would advance with each tick.
  run.pane.tooltip.state = 0;
  run.pane.tooltip.elapsed = 0;
  // The look moves, the bounds change, frames run, input arrives.
  w.look = {2, 0, 9, 0};
  w.studio->set_bounds(1400, 800, kHeader, fonts());
  w.studio->apply_look(fonts());
  for (int i = 0; i < 5; ++i) {
    (void)w.studio->tick(0.1f);
    w.paint();
  }
  w.studio->pointer_down(500, 400, false, fonts());
  w.studio->pointer_up(500, 400, fonts());
  (void)w.studio->wheel(500, 400, 3, 0, fonts());
  EXPECT_EQ(run.layouts, run_layouts);
  EXPECT_EQ(data.layouts, data_layouts);
  EXPECT_EQ(run.pane.tooltip.elapsed, 0);
  EXPECT_EQ(data.pane.clock_ms, data_clock);
  EXPECT_EQ(data.pane.seen_revision, data_seen);
  EXPECT_EQ(run.pane.seen_revisions.has_value(), run_seen.has_value());
  EXPECT_EQ(run.pane.metrics, pane_metrics::AgentPaneMetrics::preset(1));  // not restyled while hidden
  // Shown again, the Run section catches up: the new size and the bounds.
  w.click_section(StudioSection::Run);
  EXPECT_TRUE(w.agents->state_for_tests().run_shown);
  w.paint();
  EXPECT_EQ(run.pane.metrics, pane_metrics::AgentPaneMetrics::preset(2));
  EXPECT_GT(run.layouts, run_layouts);
  EXPECT_FLOAT_EQ(run.bounds.width, 1400);
  w.click_section(StudioSection::Data);
  EXPECT_FALSE(w.agents->state_for_tests().run_shown);
}

TEST(RunDataRouting, ShownSectionsPaintTheirPanesAndGoIdle) {
  World w;
  w.click_section(StudioSection::Run);
  w.settle();
  EXPECT_FALSE(w.run().pane.agent_rows.empty());
  EXPECT_FALSE(w.studio->needs_paint());
  const std::uint64_t layouts = w.run().layouts;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(w.studio->tick(1.0f / 60));
  EXPECT_FALSE(w.studio->needs_paint());
  EXPECT_EQ(w.run().layouts, layouts);
  w.click_section(StudioSection::Data);
  w.settle();
  EXPECT_TRUE(w.data_section().pane.catalogue);
  EXPECT_FALSE(w.studio->needs_paint());
}

// A press that leaves a field of the Data pane focused, and each key the
// pane takes, move the section's focus id on: the deck restarts the
// caret's blink at each. No focused field: no id.
TEST(RunDataRouting, DataPressesAndKeysMoveTheFocusId) {
  World w;
  w.click_section(StudioSection::Data);
  w.settle();
  EXPECT_FALSE(w.studio->focused_text());
  const Rect f = w.data_section().pane.catalogue_filter.field.rect;
  ASSERT_GT(f.width, 0);
  const double x = f.x + 10, y = f.y + f.height / 2;
  w.studio->pointer_down(x, y, false, fonts());
  w.studio->pointer_up(x, y, fonts());
  const std::optional<std::uint64_t> first = w.studio->focused_text();
  ASSERT_TRUE(first) << "the catalogue's filter took no focus";
  w.studio->pointer_down(x + 4, y, false, fonts());
  w.studio->pointer_up(x + 4, y, fonts());
  const std::optional<std::uint64_t> again = w.studio->focused_text();
  ASSERT_TRUE(again);
  EXPECT_NE(*again, *first);
  document_host::EditKey typed{document_host::EditKey::Kind::Text};
  typed.text = "t";
  EXPECT_TRUE(w.studio->key(typed, fonts()));
  const std::optional<std::uint64_t> keyed = w.studio->focused_text();
  ASSERT_TRUE(keyed);
  EXPECT_NE(*keyed, *again);
}

// A press with Shift held reaches the Data pane as one: in the editor it
// extends the selection from the caret to the point.
TEST(RunDataRouting, AShiftPressExtendsTheEditorsSelection) {
  World w;
  agentdata_pane::TabEditor* editor = w.open_data_editor();
  ASSERT_TRUE(editor);
  agentdata_pane::DataPane& pane = w.data_section().pane;
  editor->editor->set_text("person", fonts());
  const Rect r = pane.editor_text;
  ASSERT_GT(r.width, 0);
  const double y = r.y + std::min(r.height / 2, 10.0f), start = r.x + 1, end = r.x + r.width - 2;
  w.studio->pointer_down(start, y, false, fonts());
  w.studio->pointer_up(start, y, fonts());
  w.studio->pointer_down(end, y, true, fonts());
  w.studio->pointer_up(end, y, fonts());
  EXPECT_EQ(editor->editor->selected_text(), std::optional<std::string>("person"));
}

// A paste longer than one frame's highlighting budget is coloured over the
// frames that follow it, to its last line, with no input in between: each
// frame that leaves lines uncoloured asks for the next.
TEST(DataEditorHighlight, ALongPasteIsColouredToItsLastLineOverTheNextFrames) {
  World w;
  agentdata_pane::TabEditor* editor = w.open_data_editor();
  ASSERT_TRUE(editor);
  agentdata_pane::DataPane& pane = w.data_section().pane;
  const Rect r = pane.editor_text;
  w.studio->pointer_down(r.x + 8, r.y + 8, false, fonts());
  w.studio->pointer_up(r.x + 8, r.y + 8, fonts());
  std::string script;
  for (int i = 0; i < 5000; ++i) script += "SELECT " + std::to_string(i) + ";\n";
  ASSERT_TRUE(w.studio->key(document_host::EditKey{document_host::EditKey::Kind::SelectAll}, fonts()));
  document_host::EditKey paste{document_host::EditKey::Kind::Text};
  paste.text = script;
  ASSERT_TRUE(w.studio->key(paste, fonts()));
  w.settle();
  const text::TextEditor& ed = *editor->editor;
  ASSERT_TRUE(ed.highlighter());
  EXPECT_FALSE(ed.highlighter()->dirty()) << "lines were left waiting for colour";
  ASSERT_EQ(ed.line_spans().size(), 5001u);
  EXPECT_FALSE(ed.line_spans()[4999].empty()) << "the paste's last line has no highlight";
}

}  // namespace
}  // namespace studio::run_data_test

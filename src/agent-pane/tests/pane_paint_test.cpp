// Per-frame preparation, text preparation off the frame thread, and panel
// painting: what is laid out when, which results are adopted, and what the
// recording painter receives.
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "pane_fixture.hpp"
#include "ui-icons/icon_set.hpp"
#include "ui-paint/paint.hpp"

namespace agent_pane_test {
namespace {

using ui_core_test::Recorder;

agent::AgentRecord& record_of(MockModel& m, std::string_view id) {
  for (auto& r : m.model.records)
    if (r.id == id) return r;
  throw std::logic_error("no such agent");
}

struct Painted : ::testing::Test {
  MockModel m;
  AgentPane p = laid_out_pane();
  AgentLook look = AgentLook::light();

  void SetUp() override { m.select("session:5"); }
  Recorder paint_all() {
    frame(p, m.model, look);
    Recorder r;
    p.paint_panels(r, look);
    return r;
  }
  static bool has_text(const Recorder& r, std::string_view t) {
    for (const auto& s : r.texts())
      if (s == t) return true;
    return false;
  }
};

TEST_F(Painted, PanelOrderTitlesAndNoticeStripLast) {
  p.notices = {"Failed to pause 'x': gone"};
  m.model.notices = p.notices;
  const Recorder r = paint_all();
  ASSERT_FALSE(r.ops.empty());
  EXPECT_EQ(r.ops.front().kind, "fill");
  EXPECT_EQ(r.ops.front().rect, p.bounds);
  const auto texts = r.texts();
  const auto at = [&](std::string_view t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
  EXPECT_LT(at("Agents"), at("Agent State"));
  EXPECT_LT(at("Agent State"), at("Memory"));
  EXPECT_EQ(texts.back(), "Failed to pause 'x': gone");
  EXPECT_EQ(r.ops.back().kind, "icon");  // the strip's close button
  EXPECT_EQ(r.ops.back().name, "x");
  EXPECT_TRUE(has_text(r, "research/Macro Watch"));
}

TEST_F(Painted, EmptyStatesByTab) {
  struct Case {
    std::uint8_t tab;
    std::function<void(Painted&)> setup;
    std::string text;
  };
  const Case cases[] = {
      {2, [](Painted& t) { record_of(t.m, "session:5").parameters.clear(); }, "This agent records no parameters."},
      {0, [](Painted& t) { t.m.model.event_rows.clear(); }, "No events from this agent yet."},
      {0,
       [](Painted& t) {
         t.m.model.event_rows = {agent::AgentEvent{"e1", "status", "started", 0, false}};
         t.p.filter_input.insert_text("nothing like it");
       },
       "No events match the filter."},
  };
  for (const Case& c : cases) {
    p.tab = c.tab;
    c.setup(*this);
    m.model.selection_rev++;
    m.model.events_rev++;
    m.model.revision++;
    p.relabel = true;
    const Recorder r = paint_all();
    EXPECT_TRUE(has_text(r, c.text)) << c.text;
  }
}

// The one-row texts that come from the model are painted on their one row:
// their line breaks become spaces.
TEST_F(Painted, TextsOfOneRowHoldNoLineBreak) {
  struct Case {
    const char* name;
    std::uint8_t tab;
    std::function<void(Painted&)> setup;
    std::string shown;
  };
  const Case cases[] = {
      {"notice", 1,
       [](Painted& t) {
         t.p.notices = {"Stopped 'x' but couldn't relaunch.\nno template"};
         t.m.model.notices = t.p.notices;
       },
       "Stopped 'x' but couldn't relaunch. no template"},
      {"event", 0,
       [](Painted& t) { t.m.model.event_rows = {agent::AgentEvent{"e1", "x", "one\ntwo\n", 0, false}}; },
       "one two"},
      {"parameter", 2, [](Painted& t) { record_of(t.m, "session:5").parameters = {{"k", "a\r\nb"}}; }, "a  b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.tab = c.tab;
    c.setup(*this);
    m.model.selection_rev++;
    m.model.events_rev++;
    m.model.agents_rev++;
    m.model.revision++;
    p.relabel = true;
    const Recorder r = paint_all();
    EXPECT_TRUE(has_text(r, c.shown));
  }
}

TEST_F(Painted, EventRowsAndTheFilterRunOnlyOnChange) {
  p.tab = 0;
  m.model.event_rows = {agent::AgentEvent{"e1", "x", "first", 3'600'000, false},
                        agent::AgentEvent{"e2", "node", "tick", 3'601'000, true}};
  m.model.events_rev++;
  m.model.revision++;
  paint_all();
  EXPECT_EQ(p.visible_events, (std::vector<std::size_t>{0}));  // the system event hidden
  const std::uint64_t runs = p.filter_runs;
  for (int i = 0; i < 3; ++i) paint_all();
  EXPECT_EQ(p.filter_runs, runs);
  const Recorder r = paint_all();
  // The second label starts at least 56 px after the first one's start.
  float first_x = -1, time_x = -1;
  for (const auto& op : r.of("text")) {
    if (op.name == "x") first_x = op.rect.x;
    if (op.name == "01:00:00") time_x = op.rect.x;
  }
  ASSERT_GE(first_x, 0);
  EXPECT_GE(time_x - first_x, 56 + p.metrics.filter_gap());
  // The box reveals the system event.
  p.system_events_box.toggled = true;
  p.refilter_events();
  EXPECT_EQ(p.visible_events, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(p.filter_runs, runs + 1);
}

TEST_F(Painted, PropertiesLayOutOnlyTheVisibleRowsAndOneMore) {
  p.tab = 2;
  auto& params = record_of(m, "session:5").parameters;
  params.clear();
  for (int i = 0; i < 1000; ++i) params.push_back({"p" + std::to_string(i), std::to_string(i)});
  m.model.selection_rev++;
  m.model.revision++;
  paint_all();
  const float row_h = p.metrics.small_gap() + p.metrics.body_line();
  const std::size_t visible = std::size_t(std::ceil(p.properties_scroll.scroll.viewport / row_h));
  EXPECT_EQ(p.property_rows.size(), visible + 1);
  EXPECT_FLOAT_EQ(p.properties_scroll.scroll.content, 1000 * row_h);
}

TEST_F(Painted, NameCellPaintersDrawChipsFoldersAndStatus) {
  paint_all();
  Recorder r;
  p.agents_table.draw(r);
  int robots = 0, folders = 0;
  for (const auto& op : r.of("icon")) {
    robots += op.name == "robot";
    folders += op.name == "folder";
  }
  EXPECT_EQ(robots, 6);
  EXPECT_EQ(folders, 4);  // ops, ops/mail, research, Others
  // Agent 2 is paused: its dot takes the third status colour.
  const table::Rgba paused = p.agent_cell_look->status[2];
  bool found = false;
  for (const auto& op : r.of("bordered"))
    found |= op.colour.r == paused.r && op.colour.g == paused.g && op.colour.b == paused.b && op.rect.width == 10;
  EXPECT_TRUE(found);
  // Unchanged look: the painters are not rebuilt.
  const auto* before = p.agents_table.painters[table::kTreePainter].get();
  paint_all();
  EXPECT_EQ(p.agents_table.painters[table::kTreePainter].get(), before);
}

TEST_F(Painted, IconButtonTintsAndDisabledIcons) {
  paint_all();
  p.vertical_button.active = false;
  p.properties_button.active = false;
  p.vertical_button.hover = true;
  p.horizontal_button.enabled = 0;
  Recorder r;
  p.paint_panels(r, look);
  bool tint = false;
  for (const auto& op : r.of("round"))
    tint |= op.rect == p.vertical_button.rect && std::fabs(op.colour.a - 0.036f) < 1e-4f && op.colour.b == 0x33;
  EXPECT_TRUE(tint);
  for (const auto& op : r.of("icon"))
    if (op.name == "arrows-out-line-horizontal") {
      EXPECT_NEAR(op.colour.a, 0.4f, 1e-5);
    }
}

TEST(AgentPaneScrollbar, ThumbByContentFadeAndDrag) {
  const auto m = pane_metrics::AgentPaneMetrics::preset(1);
  const AgentLook look = AgentLook::light();
  const Rect bar{100, 0, 10, 200};
  struct Case {
    ScrollRecord r;
    bool drawn;
    float y, length;
  };
  const Case cases[] = {
      {{false, true, 1, 0, 200, 200.4f, bar}, false, 0, 0},   // fits within half a pixel
      {{false, true, 0, 0, 200, 400, bar}, false, 0, 0},      // idle and faded out
      {{false, true, 1, 100, 200, 400, bar}, true, 50, 100},  // half way down
      {{true, true, 0, 0, 200, 100000, bar}, true, 0, 18},    // dragging shows it; never shorter than 18
  };
  for (const Case& c : cases) {
    Recorder r;
    paint_scrollbar(m, r, look, c.r);
    ASSERT_EQ(r.ops.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    const Rect t = r.ops[0].rect;
    EXPECT_FLOAT_EQ(t.x, bar.x + bar.width - m.thumb_inset - m.thumb_thickness);
    EXPECT_FLOAT_EQ(t.width, m.thumb_thickness);
    EXPECT_FLOAT_EQ(t.y, c.y);
    EXPECT_FLOAT_EQ(t.height, c.length);
  }
}

// A behaviour tree wider than its panel is fitted, zoomed well below 1; its
// links must still be stroked at least one device pixel wide, or they break
// up into pieces that end in empty space between the cards.
TEST_F(Painted, FittedTreeLinksStayOneDevicePixelWide) {
  for (int i = 0; i < 3; ++i) frame(p, m.model, look);
  while (p.tick(0.05f)) frame(p, m.model, look);
  frame(p, m.model, look);
  ASSERT_TRUE(p.chart_document);
  ASSERT_LT(p.state_chart.scale, 0.6f) << "the fixture's tree must be zoomed out to show the fault";
  for (const float pixel_scale : {1.0f, 2.0f}) {
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    const auto icons = ui_icons::IconSet::build();
    // Mesh positions are logical; a device pixel is 1 / pixel_scale of one.
    ui_paint::UiPainter painter(mesh, lists, icons, {0, 0, 1600, 900}, {}, pixel_scale);
    p.paint_chart(painter, look, 0);
    // Links are unsized triangles in the link colour (icons are unsized too,
    // in the cards' ink); each segment is a quad (an, bn, bm, an, bm, am)
    // whose bn-bm edge is the stroke's width.
    const auto link = ui_paint::Rgba::from_linear(look.palette.border_strong).linear();
    std::vector<render_core::Point> stroke;
    for (const auto& v : mesh.vertices) {
      const bool unsized = v.size[0] == 0 && v.size[1] == 0;
      const bool linked = std::abs(v.colour[0] - link[0]) < 1e-3f && std::abs(v.colour[1] - link[1]) < 1e-3f &&
                          std::abs(v.colour[2] - link[2]) < 1e-3f;
      if (unsized && linked) stroke.push_back({v.position[0], v.position[1]});
    }
    ASSERT_GE(stroke.size(), 6u) << "no link was stroked";
    ASSERT_EQ(stroke.size() % 6, 0u);
    float thinnest = 1e9f;
    for (std::size_t i = 0; i + 5 < stroke.size(); i += 6) {
      thinnest = std::min(thinnest, std::hypot(stroke[i + 1].x - stroke[i + 2].x, stroke[i + 1].y - stroke[i + 2].y));
    }
    EXPECT_GE(thinnest * pixel_scale, 0.999f) << "pixel scale " << pixel_scale << ", zoom " << p.state_chart.scale;
  }
}

// Every text line of a card, title and properties, lies inside that card at
// any zoom the chart takes (0.1..1). The mock's Template node has a value
// with line breaks (its prompt text); painted as laid out it put its further
// lines over the next property and across the card's bottom edge.
TEST_F(Painted, CardTextLinesStayInsideTheirCardsAtAnyZoom) {
  for (int i = 0; i < 3; ++i) frame(p, m.model, look);
  while (p.tick(0.05f)) frame(p, m.model, look);
  frame(p, m.model, look);
  ASSERT_TRUE(p.state_chart.document.has_value());
  ASSERT_EQ(p.state_chart.show_properties, 1);
  bool broken_value = false;
  std::vector<const treechart::TreeNode*> open{&p.state_chart.document->root};
  while (!open.empty()) {
    const treechart::TreeNode* n = open.back();
    open.pop_back();
    for (const auto& [key, value] : n->properties) broken_value |= value.find('\n') != std::string::npos;
    for (const auto& c : n->children) open.push_back(&c);
  }
  ASSERT_TRUE(broken_value) << "the fixture's tree must hold a value with a line break to show the fault";
  std::size_t labels = 0;
  for (const auto& card : p.state_chart.cards) labels += 1 + card.properties.size();

  for (const float zoom : {0.1f, 0.28f, 0.5f, 1.0f}) {
    SCOPED_TRACE(zoom);
    p.state_chart.scale = zoom;
    ui_paint::Mesh mesh;
    ui_paint::DrawLists lists;
    const auto icons = ui_icons::IconSet::build();
    ui_paint::UiPainter painter(mesh, lists, icons, {-100000, -100000, 200000, 200000}, {}, 1.0f);
    p.paint_chart(painter, look, 0);
    ASSERT_EQ(lists.text_runs.size(), labels);
    // Each run is clipped to its card, so the clip is the card's box on screen.
    const float eps = 0.01f;
    for (const ui_paint::TextRun& run : lists.text_runs) {
      const auto lines = run.layout->layout_runs();
      EXPECT_EQ(lines.size(), 1u);
      for (const auto& line : lines) {
        const float top = run.origin_y + line.line_top * run.scale;
        const float bottom = top + line.line_height * run.scale;
        EXPECT_GE(top, run.clip.y - eps) << line.text;
        EXPECT_LE(bottom, run.clip.y + run.clip.height + eps) << line.text;
        EXPECT_GE(run.origin_x, run.clip.x - eps) << line.text;
      }
    }
  }
}

TEST_F(Painted, ChartRectSnapsAndTinyChartsPaintNothing) {
  paint_all();
  p.scale = 2;
  p.chart_content = {10.3f, 20.2f, 100.1f, 50.0f};
  const Rect r = p.chart_rect();
  EXPECT_FLOAT_EQ(r.x, 10.5f + 1.0f);  // snapped to half pixels, then the 2-device-pixel border
  EXPECT_FLOAT_EQ(r.width, 110.5f - 10.5f - 2.0f);
  p.scale = 0;
  EXPECT_FLOAT_EQ(p.chart_rect().x, 11.3f);
  p.scale = 1;
  p.chart_content.width = 2;
  Recorder rec;
  p.paint_chart(rec, look, 0);
  EXPECT_TRUE(rec.ops.empty());
}

// ---- text preparation ----

struct Prepared : Painted {
  std::shared_ptr<ManualSink> sink = std::make_shared<ManualSink>();
  std::shared_ptr<CountingRetire> retire = std::make_shared<CountingRetire>();
  void SetUp() override {
    Painted::SetUp();
    p.attach_preparer(sink, retire);
  }
};

TEST_F(Prepared, OneRequestPerKeyAndPlaceholdersWhileWaiting) {
  Recorder r = paint_all();
  ASSERT_EQ(sink->jobs.size(), 1u);
  EXPECT_TRUE(has_text(r, "Preparing text\u2026"));
  EXPECT_FALSE(has_text(r, "research/Macro Watch"));  // never shaped on the frame thread
  paint_all();
  EXPECT_EQ(sink->jobs.size(), 1u);  // same key, no new request
  sink->run_all();
  r = paint_all();
  EXPECT_TRUE(has_text(r, "research/Macro Watch"));
  EXPECT_FALSE(has_text(r, "Preparing text\u2026"));
  ASSERT_TRUE(p.preparer->adopted);
  EXPECT_TRUE(p.preparer->adopted->key == p.current_key(look));
}

TEST_F(Prepared, FastScrollingSupersedesAndStaleResultsAreDroppedAndCounted) {
  paint_all();
  sink->run_all();
  paint_all();
  const SharedOverview overview = p.preparer->adopted->overview;
  // A long memory value to scroll through.
  std::string big = "{";
  for (int i = 0; i < 400; ++i) big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
  big += "\"end\": 0}";
  m.model.memory = state::MemoryReady{{MemoryEntry{{"agentCurrentPrompt"}, big}}, 5};
  m.model.memory_rev++;
  m.model.revision++;
  paint_all();
  sink->run_all();
  paint_all();
  ASSERT_TRUE(p.preparer->adopted);
  ASSERT_EQ(p.preparer->adopted->memory_state, MemoryText::Ready);
  EXPECT_EQ(p.preparer->adopted->overview, overview);  // reused from the cache
  const auto& stats = text_job_stats();
  const std::uint64_t stale_before = stats.stale.load();
  for (int i = 1; i <= 5; ++i) {
    p.memory_scroll.scroll.offset = float(i * 30);
    paint_all();
  }
  EXPECT_EQ(sink->jobs.size(), 5u);  // one request per distinct offset
  sink->run_all();                   // only the newest one does any work
  EXPECT_EQ(stats.stale.load(), stale_before + 4);
  paint_all();
  EXPECT_FLOAT_EQ(p.preparer->adopted->memory->scroll_y, 150);
  // A result for a key that moved on meanwhile is retired unshown.
  p.memory_scroll.scroll.offset = 10;
  paint_all();
  sink->run_all();
  p.memory_scroll.scroll.offset = 20;
  const std::uint64_t retired = retire->count, stale = p.preparer->stale_results;
  paint_all();
  EXPECT_EQ(p.preparer->stale_results, stale + 1);
  EXPECT_GT(retire->count, retired);
  EXPECT_FLOAT_EQ(p.preparer->adopted->memory->scroll_y, 150);
}

TEST_F(Prepared, LeavingTheMemoryTabStopsAskingForMemory) {
  paint_all();
  sink->run_all();
  paint_all();
  p.tab = 0;
  paint_all();
  ASSERT_EQ(sink->jobs.size(), 1u);
  sink->run_all();
  paint_all();
  EXPECT_EQ(p.preparer->adopted->memory_state, MemoryText::NotRequested);
  EXPECT_FALSE(p.preparer->adopted->key.memory_wanted);
}

TEST_F(Prepared, AFailedJobShowsTheFailureForItsKeyOnly) {
  // Runs the request of the current key with its layout faulting.
  const auto fault_current = [&] {
    sink->jobs.clear();
    TextPrepRequest req;
    req.key = *p.preparer->last_key;
    req.number = p.preparer->counter->load();
    req.counter = p.preparer->counter;
    req.fonts = p.preparer->fonts;
    req.cache = p.preparer->cache;
    req.name = p.overview_name;
    req.description = p.overview_description;
    req.sections = p.overview_sections;
    req.memory = p.memory_entries;
    req.mailbox = p.preparer->mailbox;
    req.metrics = p.metrics;
    run_text_job(std::move(req), [] {}, [] { throw std::runtime_error("layout fault"); });
    p.paint(test_fonts(), look, 1);
  };
  const auto count_failed = [&] {
    Recorder r;
    p.paint_panels(r, look);
    int n = 0;
    for (const auto& t : r.texts()) n += t == "Text preparation failed.";
    return std::pair{n, has_text(r, "research/Macro Watch")};
  };
  const auto change_width = [&](float dw) {
    p.overview_scroll.viewport.width += dw;
    p.paint(test_fonts(), look, 1);
    ASSERT_EQ(sink->jobs.size(), 1u);
  };
  p.tab = 2;  // the overview alone (on the Memory tab its placeholder fails too)
  paint_all();
  fault_current();
  ASSERT_TRUE(p.preparer->failed_key);
  EXPECT_FALSE(p.preparer->adopted);
  // Nothing adopted: in place of the overview and on its last line.
  EXPECT_EQ(count_failed(), std::pair(2, false));
  // The cache is still usable: the next key prepares normally.
  change_width(-30);
  sink->run_all();
  p.paint(test_fonts(), look, 1);
  EXPECT_FALSE(p.preparer->failed_key);
  EXPECT_EQ(count_failed(), std::pair(0, true));
  const auto good = p.preparer->adopted->overview;
  // A later failure keeps the adopted overview and adds the note.
  change_width(-30);
  fault_current();
  EXPECT_EQ(p.preparer->adopted->overview, good);
  EXPECT_EQ(count_failed(), std::pair(1, true));
  // Any later change of key asks again.
  change_width(60);
  EXPECT_EQ(count_failed().first, 0);
}

TEST(TextPrepMailbox, AResultReplacingAnUnadoptedOneWakesOnce) {
  TextMailbox box;
  int wakes = 0;
  for (int i = 0; i < 3; ++i)
    if (box.put(PreparedTexts{})) ++wakes;
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(box.replaced(), 2u);
  EXPECT_TRUE(box.waiting());
  EXPECT_TRUE(box.take().has_value());
  EXPECT_FALSE(box.waiting());
}

TEST(TextPrepBlocks, OutOfRangeSelectionsAndNegativeWidths) {
  const auto m = pane_metrics::AgentPaneMetrics::preset(1);
  TextPrepRequest req;
  req.key.memory_wanted = true;
  req.key.memory_selection = 7;
  req.key.memory_width = 200;
  req.counter = std::make_shared<std::atomic<std::uint64_t>>(1);
  req.number = 1;
  req.fonts = std::make_shared<FontCopy>(test_fonts().setup());
  req.cache = std::make_shared<TextPrepCache>();
  req.name = std::make_shared<const std::string>();
  req.description = std::make_shared<const std::string>();
  req.sections = std::make_shared<const std::vector<OverviewSection>>();
  req.memory = std::make_shared<const std::vector<MemoryEntry>>(std::vector<MemoryEntry>{{{"a"}, "1"}});
  req.metrics = m;
  TextMailbox box = req.mailbox;
  run_text_job(std::move(req), [] {});
  auto out = box.take();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->memory_state, MemoryText::None);
  EXPECT_FLOAT_EQ(out->memory_height, 0);
  ASSERT_TRUE(out->overview);
  EXPECT_FLOAT_EQ(out->overview->total_height, 0);  // no texts, no sections
  TextBlock b = wrapped_text_block("a b c", 13, 18, -5, test_fonts());
  EXPECT_FLOAT_EQ(b.wrap_width, 0);
  b.set_wrap_width(-1);
  EXPECT_FALSE(b.reshape);  // still 0: nothing to lay out again
}

// Sections shown on one line take one line, whatever their text holds: a
// block value's line breaks (a one-line flow control section) and a name's
// become spaces, so nothing is drawn over the section below.
TEST(TextPrepBlocks, OneLineTextsStayOnOneLine) {
  const auto m = pane_metrics::AgentPaneMetrics::preset(1);
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"worker", "worker"},
      {"conflation:\n  maxCacheCount: 10\n  noMatch: ALLOW\n", "conflation:   maxCacheCount: 10   noMatch: ALLOW"},
      {"a\r\nb", "a  b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<OverviewSection> sections{{"Flow control", c.text, false}, {"Next", "x", false}};
    const auto doc = build_overview_doc(std::string("ops/\nName"), "", sections, 4000, m, test_fonts());
    ASSERT_TRUE(doc->name);
    EXPECT_EQ(doc->name->shown, "ops/ Name");
    ASSERT_EQ(doc->sections.size(), 2u);
    ASSERT_TRUE(doc->sections[0].line);
    EXPECT_EQ(doc->sections[0].line->shown, c.shown);
    EXPECT_FLOAT_EQ(doc->sections[0].height, m.small_line() + m.body_line());
    EXPECT_FLOAT_EQ(doc->offsets[1], doc->sections[0].height + m.filter_gap());
  }
}

}  // namespace
}  // namespace agent_pane_test

namespace agent_pane_test {
namespace {

// The pool's own lane and retire thread: the overview arrives prepared by
// the preparer's font copy, and nothing is shaped on the frame thread.
TEST(PoolPreparer, TextsArriveFromTheWorkerLane) {
  MockModel m;
  m.select("session:5");
  const AgentLook look = AgentLook::light();
  auto wakes = std::make_shared<std::atomic<int>>(0);
  auto pool = ui_shell::WorkerPool::create(1, "agent-pane-test", [wakes] { wakes->fetch_add(1); });
  AgentPane p = laid_out_pane();
  const std::string lane = next_text_lane();
  EXPECT_TRUE(lane.starts_with("run-text-"));
  p.attach_preparer(std::make_shared<PoolJobSink>(pool, lane), std::make_shared<PoolRetire>(pool));
  frame(p, m.model, look);
  for (int i = 0; i < 2000 && !p.preparer->adopted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (p.needs_paint()) frame(p, m.model, look);
  }
  ASSERT_TRUE(p.preparer->adopted);
  ASSERT_TRUE(p.preparer->adopted->overview);
  ASSERT_TRUE(p.preparer->adopted->overview->name);
  EXPECT_EQ(p.preparer->adopted->overview->name->text, "research/Macro Watch");
  EXPECT_GE(wakes->load(), 1);
  EXPECT_FALSE(p.name_label.has_value());  // the frame thread laid out no name
}

}  // namespace
}  // namespace agent_pane_test

// The text editor on the frame thread: one keystroke in a 10,000-line SQL
// text (edit, highlight refresh at the frame budget, measure and view
// layout); a 5,000-line paste coloured at 2,000 lines a frame (the frames it
// takes are reported); and the line highlighters' throughput per language.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "text-engine/embedded_fonts.hpp"
#include "text/editor.hpp"

namespace {

// The font system is built on the first call and deliberately never deleted, so every benchmark
// here gets the same instance and it outlives other statics. Each benchmark that needs it calls it
// during set-up, which keeps font loading out of the timed loops.
text_engine::FontSystem& fonts() {
  static auto* f = [] {
    auto* s = new text_engine::FontSystem();
    text_engine::load_embedded_fonts(*s);
    return s;
  }();
  return *f;
}

const char* kSqlLines[] = {
    "SELECT d.name AS desk, SUM(t.amount)::numeric(18, 2) AS revenue",
    "FROM trades t JOIN desks d ON d.id = t.desk_id -- booked trades",
    "WHERE t.booked_at >= :from AND t.status <> 'void' AND t.amount > 10.5",
    "GROUP BY 1 ORDER BY revenue DESC LIMIT 50; /* one statement */",
};

// The newline goes before each line but the first, so n lines hold n - 1 newlines and no empty
// line trails; zero lines give an empty text. The four samples repeat in turn: line index 4 is the
// SELECT line again.
std::string sql_text(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) {
    if (i > 0) out += '\n';
    out += kSqlLines[i % 4];
  }
  return out;
}

// The result of refresh is dropped, so one call is one frame even when colouring is left over. The
// paste benchmark runs the same three steps itself because it needs that result.
void frame(text::TextEditor& e) {
  e.refresh(fonts(), true, text::TextEditor::kFrameBudget);
  e.measure(fonts());
  e.layout_view(800, 900);
}

text::TextEditor sql_editor(int lines) {
  text::TextEditor e(text::EditorConfig{.no_wrap = true}, fonts());
  e.set_highlighter(&text::highlight::sql(), fonts());
  e.set_palette({0xFF569CD6, 0xFFCE9178, 0xFFB5CEA8, 0xFF4FC1FF, 0xFF6A9955, 0xFFBBBBBB, 0xFFC586C0, 0xFFF44747},
                fonts());
  e.set_width(900, fonts());
  e.set_text(sql_text(lines), fonts());
  // refresh returns true while lines are still uncoloured, so this drains the backlog. Without it
  // the first timed frames would also pay for colouring the starting text.
  while (e.refresh(fonts(), true, text::TextEditor::kFrameBudget)) {
  }
  frame(e);
  return e;
}

void BM_KeystrokeIn10kLineSql(benchmark::State& state) {
  text::TextEditor e = sql_editor(10000);
  // The caret goes to the middle of the text, with about as many lines above the edit as below it.
  e.goto_line(5000, fonts());
  e.motion(text::EditorMotion::ParagraphEnd, false, fonts());
  // This frame absorbs the caret move, so the first keystroke is not charged for it.
  frame(e);
  bool type = true;
  for (auto _ : state) {
    // Typing and deleting in turn keeps the text the same size.
    if (type) {
      e.insert_text("x", fonts());
    } else {
      e.backspace(fonts());
    }
    // The reported time is therefore the mean of an insertion frame and a deletion frame.
    type = !type;
    frame(e);
  }
}
BENCHMARK(BM_KeystrokeIn10kLineSql)->Unit(benchmark::kMicrosecond);

void BM_Paste5000LinesColoured(benchmark::State& state) {
  const std::string paste = sql_text(5000);
  double frames = 0;
  for (auto _ : state) {
    // The paste changes the editor, so each iteration needs a fresh ten-line one, made with the
    // clock stopped.
    state.PauseTiming();
    text::TextEditor e = sql_editor(10);
    state.ResumeTiming();
    e.insert_text(paste, fonts());
    int n = 0;
    bool more = true;
    while (more) {
      // The pass that returns false is still measured, laid out and counted, so n is at least 1.
      more = e.refresh(fonts(), true, text::TextEditor::kFrameBudget);
      e.measure(fonts());
      e.layout_view(800, 900);
      ++n;
    }
    // Assigned, not added: the counter shows the frames of the last paste, not a sum over
    // iterations.
    frames = n;
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_Paste5000LinesColoured)->Unit(benchmark::kMillisecond);

// Each language over its own sample, line by line with the carried state.
void BM_HighlighterThroughput(benchmark::State& state) {
  static const std::vector<std::string> json = {
      R"(  {"id": 1024, "name": "Quarterly desk review", "public": false,)",
      R"(   "tags": ["revenue", "desks", null], "ratio": 0.75e-1, "owner": "risk"},)"};
  static const std::vector<std::string> yaml = {
      "  - name: Quarterly desk review   # the main one", "    limits: {rows: 50, ratio: 0.75}",
      "    anchor: &base ~", "    tags: [revenue, desks, 'north']"};
  static const std::vector<std::string> sql(std::begin(kSqlLines), std::end(kSqlLines));
  // langs and samples are matched by position and both indexed by range(0); the label below
  // follows the same order. A new language needs an entry in each, a label and an Arg.
  const text::LineHighlighter* langs[] = {&text::highlight::json(), &text::highlight::yaml(),
                                          &text::highlight::sql()};
  const std::vector<std::string>* samples[] = {&json, &yaml, &sql};
  const auto& lang = *langs[state.range(0)];
  const auto& lines = *samples[state.range(0)];
  std::vector<text::HighlightSpan> spans;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The state restarts with each iteration but is carried through all 1,000 repetitions, so the
    // last sample line hands its state to the first.
    std::uint32_t st = lang.initial_state();
    for (int rep = 0; rep < 1000; ++rep) {
      for (const std::string& l : lines) {
        spans.clear();
        st = lang.highlight_line(l, st, spans);
        // The extra byte stands for the newline that the samples leave out.
        bytes += l.size() + 1;
      }
    }
    benchmark::DoNotOptimize(spans.data());
  }
  // bytes already sums over all iterations, so it is not multiplied by their number.
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetLabel(state.range(0) == 0 ? "json" : state.range(0) == 1 ? "yaml" : "sql");
}
BENCHMARK(BM_HighlighterThroughput)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

BENCHMARK_MAIN();

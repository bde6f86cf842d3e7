// App requests by table: each stage handles its own requests and puts the
// others back in order (Show on dashboard waits for the wire pump), the
// absent parts' lines, the drop confirmation and its answer, the catalogue
// check, and the CSV export into the private per-user folder.
#include "tavrin-client/app_requests.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "agentdata/page.hpp"
#include "temp_dir.hpp"
#include "text-engine/testing/fonts.hpp"

namespace tavrin_client {
namespace {

using R = AppRequest;

// Records what reached the targets; its answers are set per case.
struct FakeTargets final : RequestTargets {
  // The default leaves a review without its window, so a case that expects one to be recorded has
  // to set Ready first.
  Creator creator = Creator::Absent;
  bool share_opens = true;
  bool live = false;
  std::optional<std::string> refusal;
  std::optional<std::vector<std::string>> catalogue;
  std::vector<std::string> calls;

  // The agent arm's name and data_live() both come from the one live flag, so a case switches both
  // arms together.
  Creator agent_creator() const override { return creator; }
  std::string agent_arm() const override { return live ? "live" : "mock"; }
  void review(std::int64_t id, std::string_view name, std::int64_t now) override {
    calls.push_back("review " + std::to_string(id) + " " + std::string(name) + " @" + std::to_string(now));
  }
  // The call is recorded before the answer is given, so a refused share still leaves an entry in
  // calls.
  bool share(const ShareSubject& s) override {
    calls.push_back("share " + s.kind + " " + s.id + " " + s.name);
    return share_opens;
  }
  void open_in_define(std::string_view schema, std::int64_t id) override {
    calls.push_back("define " + std::string(schema) + " " + std::to_string(id));
  }
  bool data_live() const override { return live; }
  // The token shows up in the record as a suffix: "drop old" without one, "drop old with tok-1"
  // with it. An empty refusal means the drop was accepted; a text is the reason it was turned
  // down.
  std::optional<std::string> drop_schema(std::string_view schema, std::optional<std::string> token) override {
    calls.push_back("drop " + std::string(schema) + (token ? " with " + *token : ""));
    return refusal;
  }
  std::optional<std::vector<std::string>> catalogue_names() const override { return catalogue; }
};

// The say and mark lambdas capture this, so a run must stay where it was built: a copy or a move
// would go on writing into the first object. Said lines join into one string, while marks stay
// separate entries so that their number can be checked.
struct RequestsRun {
  AppRequestState state;
  FakeTargets targets;
  std::string said;
  std::vector<std::string> marks;
  SayLine say = [this](std::string_view l) { said += l; };
  MarkMain mark = [this](std::string_view r) { marks.emplace_back(r); };

  // Reduces the queue to kind numbers, front first, so one comparison checks both what is left and
  // its order.
  std::vector<std::uint8_t> numbers() const {
    std::vector<std::uint8_t> out;
    for (const AppRequest& r : *state.queue) out.push_back(r.number());
    return out;
  }
};

// One request of every kind, in table order.
std::vector<AppRequest> every_kind() {
  // The position in this list is the number the kind must report, so a new kind belongs at the
  // same place here as in the request's own table.
  return {R{R::ReviewWithAi{7, "Q3 model"}},
          R{R::ShareAgent{"ag-1", "Pricer"}},
          R{R::ShareResource{"dashboard", 12, "Risk", "owned by you"}},
          R{R::ShareSchema{"sales", 31}},
          R{R::OpenInDefine{"sales", 31}},
          R{R::DropSchema{"old"}},
          R{R::ExportCsv{nullptr}},
          R{R::ShowOnDashboard{"prices", "fx"}}};
}

TEST(AppRequests, EachStageTakesItsOwnAndPutsTheRestBackInOrder) {
  // The table's numbers are the kinds' positions.
  const std::vector<AppRequest> all = every_kind();
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].number(), i);

  RequestsRun r;
  r.targets.creator = RequestTargets::Creator::Ready;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  // Panes add in this order: the wire's and the data section's first.
  *r.state.queue = {R{R::ShowOnDashboard{"prices", "fx"}}, R{R::ShareSchema{"sales", 31}},
                    R{R::ReviewWithAi{7, "Q3 model"}}, R{R::OpenInDefine{"sales", 31}},
                    R{R::ShareAgent{"ag-1", "Pricer"}}, R{R::ShareResource{"dashboard", 12, "Risk", ""}}};
  // The queue goes in as 7, 3, 0, 4, 1, 2. This stage takes 0, 1 and 2 in the order they were
  // queued, and 7, 3, 4 stay behind in their old relative order.
  requests_stage_one(r.state, r.targets, 5000, r.say, r.mark);
  EXPECT_EQ(r.targets.calls,
            (std::vector<std::string>{"review 7 Q3 model @5000", "share agent ag-1 Pricer", "share dashboard 12 Risk"}));
  EXPECT_EQ(r.said, "[agent] Review with AI on Q3 model (7, the mock agent arm)\n");
  // Three handled requests leave a single mark, not one apiece.
  EXPECT_EQ(r.marks, std::vector<std::string>{"sweep"});
  EXPECT_EQ(r.numbers(), (std::vector<std::uint8_t>{7, 3, 4}));

  // Calls and lines start afresh for the second stage, but marks still holds the first stage's
  // "sweep" and is not compared again below.
  r.targets.calls.clear();
  r.said.clear();
  StageTwoContext ctx;
  ctx.booted = true;
  ctx.root.prompt = &prompt;
  ctx.fonts = &test_fonts();
  requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
  // For a schema, the asset number becomes the share's id (as text) and the schema's name becomes
  // the shown name.
  EXPECT_EQ(r.targets.calls, (std::vector<std::string>{"share schema 31 sales", "define sales 31"}));
  EXPECT_EQ(r.said,
            "[data] Share\xE2\x80\xA6 on schema sales (asset 31)\n"
            "[data] Open in Define on schema sales (asset 31)\n");
  // Show on dashboard is the wire pump's: it stays queued for it.
  EXPECT_EQ(r.numbers(), std::vector<std::uint8_t>{7});
  // The number alone would not show a damaged payload, so the channel and topic are read back as
  // well.
  const auto& show = std::get<R::ShowOnDashboard>(r.state.queue->front().v);
  EXPECT_EQ(show.channel, "prices");
  EXPECT_EQ(show.topic, "fx");
}

// Absent or busy parts: each request leaves its line (or nothing) and is
// gone.
TEST(AppRequests, AbsentPartsTakeTheirLinesAndDropTheRequest) {
  struct Case {
    AppRequest request;
    RequestTargets::Creator creator;
    bool share_opens;
    std::string said;
  };
  // The first name holds a real line break, and the expected line shows it as a backslash and an
  // n: names are escaped so that one request stays one line. An Empty creator, unlike an Absent
  // one, drops the review silently.
  const std::vector<Case> cases = {
      {R{R::ReviewWithAi{7, "Q3\nmodel"}}, RequestTargets::Creator::Absent, true,
       "[agent] Review with AI on Q3\\nmodel (7): this session has no agent creator window (refused at boot)\n"},
      {R{R::ReviewWithAi{7, "Q3 model"}}, RequestTargets::Creator::Empty, true, ""},
      {R{R::ShareAgent{"ag-1", "Pricer"}}, RequestTargets::Creator::Absent, false,
       "[access] Share\xE2\x80\xA6 on Pricer: another room is open (one modal per window; close it first)\n"},
      {R{R::ShareResource{"dashboard", 12, "Risk", ""}}, RequestTargets::Creator::Absent, false,
       "[access] Share\xE2\x80\xA6 on Risk: another room is open (one modal per window; close it first)\n"},
  };
  for (const Case& c : cases) {
    RequestsRun r;
    r.targets.creator = c.creator;
    r.targets.share_opens = c.share_opens;
    r.state.queue->push_back(c.request);
    requests_stage_one(r.state, r.targets, 0, r.say, r.mark);
    // The cast makes a failure print the kind as a number, even where number() yields a byte that
    // would stream as a character.
    EXPECT_EQ(r.said, c.said) << int(c.request.number());
    EXPECT_TRUE(r.state.queue->empty());
    EXPECT_TRUE(r.marks.empty());
    // Shares may well be in calls, since the fake notes them before refusing; what must be missing
    // is a review reaching a creator that is not ready.
    for (const std::string& call : r.targets.calls) EXPECT_FALSE(call.starts_with("review"));
  }
}

// The user's drop, and the live server's ask to confirm it (with its
// estimate and token), each asked on the root prompt; the answer reaches
// the data slot, the server's with its token.
TEST(AppRequests, DropSchemaAsksOnceAndTheAnswerReachesTheDataSlot) {
  const std::string users_question =
      "Drop this schema and every relation in it?\nold\nThe vask keeps the audit trail; the data does not come back.";
  const std::string servers_question =
      "The server asks to confirm: dropping this schema affects about 12 rows.\nold\nThe vask keeps the audit "
      "trail; the data does not come back.";
  // button is an index into the prompt's buttons: 0 drops, 1 cancels. An empty call means the data
  // slot must not be reached at all.
  struct Case {
    std::size_t button;
    bool live;
    std::optional<std::string> refusal;
    bool servers_ask;
    std::string said;
    std::optional<std::string> call;
  };
  // The mock arm reports the drop as done, while the live arm can report no more than that it was
  // submitted, because its outcome comes later. A refusal replaces either line, though the call
  // has still been made. Cancelling gives the same line whether the user or the server asked.
  const std::vector<Case> cases = {
      {1, false, std::nullopt, false, "[data] drop schema old: cancelled\n", std::nullopt},
      {0, false, std::nullopt, false, "[data] dropped schema old (the mock arm)\n", "drop old"},
      {0, true, std::nullopt, false,
       "[data] drop schema old: submitted (the live arm; the outcome lands on the strip)\n", "drop old"},
      {0, true, "in use", false, "[data] drop schema old refused: in use (said on the pane's strip)\n", "drop old"},
      {0, true, std::nullopt, true,
       "[data] drop schema old: submitted (the live arm; the outcome lands on the strip)\n", "drop old with tok-1"},
      {1, true, std::nullopt, true, "[data] drop schema old: cancelled\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    RequestsRun r;
    r.targets.live = c.live;
    r.targets.refusal = c.refusal;
    ui_core::Prompt prompt = ui_core::Prompt::make();
    StageTwoContext ctx;
    ctx.booted = true;
    ctx.root.prompt = &prompt;
    ctx.fonts = &test_fonts();
    // Two drops in one frame: the first asks, the second waits.
    if (c.servers_ask) {
      // The server's ask goes through the same queue as the user's drop, but says its line at
      // once, before any prompt opens. That line is cleared here so that the later check for
      // silence sees just what the prompt steps say.
      queue_drop_confirm(r.state, "old", 12, "tok-1", r.say);
      EXPECT_EQ(r.said, "[data] drop schema old: the server asks to confirm (about 12 rows) -- asking again\n");
      r.said.clear();
    } else {
      r.state.queue->push_back(R{R::DropSchema{"old"}});
    }
    // There is one root prompt and one pending name, so the second drop has to stay queued until
    // the first is answered.
    r.state.queue->push_back(R{R::DropSchema{"older"}});
    requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
    // These two are fatal because the lines below read through spec.
    ASSERT_TRUE(prompt.open);
    ASSERT_TRUE(prompt.spec);
    EXPECT_EQ(prompt.spec->title, "Drop schema");
    EXPECT_EQ(prompt.spec->message, c.servers_ask ? servers_question : users_question);
    ASSERT_EQ(prompt.spec->buttons.size(), 2u);
    EXPECT_EQ(prompt.spec->buttons[0].label, "Drop schema");
    EXPECT_EQ(prompt.spec->buttons[0].style, 2);  // destructive
    EXPECT_EQ(prompt.spec->buttons[1].label, "Cancel");
    // The pending name is what ties a later button press to its schema; the prompt itself carries
    // the name merely as message text.
    EXPECT_EQ(r.state.pending_drop, std::optional<std::string>("old"));
    EXPECT_EQ(r.numbers(), std::vector<std::uint8_t>{5});
    EXPECT_EQ(r.marks, std::vector<std::string>{"damage"});
    // No answer yet: waiting, the second still queued.
    drop_schema_answer(r.state, r.targets, ctx.root, r.say, r.mark);
    requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
    EXPECT_TRUE(r.said.empty());
    EXPECT_EQ(r.numbers(), std::vector<std::uint8_t>{5});
    // A title ask holds the prompt: the answer waits, said each pump.
    prompt.choose(c.button);
    // A copy with the flag set, pointing at the same prompt, so ctx.root stays free of a title ask
    // for the real answer below.
    RootPromptUse titled = ctx.root;
    titled.title_ask = true;
    // The choice must survive this call: it is neither acted on nor used up, and the next call
    // without the title ask still finds it.
    drop_schema_answer(r.state, r.targets, titled, r.say, r.mark);
    EXPECT_EQ(r.said,
              "[data] drop schema old: the root dialog is a title ask's this frame -- the confirm's answer waits\n");
    r.said.clear();
    // The opening of the prompt has already left a "damage" mark; without this the answer's own
    // mark could not be told from it.
    r.marks.clear();
    drop_schema_answer(r.state, r.targets, ctx.root, r.say, r.mark);
    EXPECT_EQ(r.said, c.said);
    EXPECT_EQ(r.marks, std::vector<std::string>{"damage"});
    EXPECT_FALSE(r.state.pending_drop.has_value());
    // The token goes together with the name, on cancel too; one left behind could be sent along
    // with a later drop of another schema.
    EXPECT_FALSE(r.state.pending_drop_token.has_value());
    // The whole record is compared, so a second call for the same answer would fail as well.
    EXPECT_EQ(r.targets.calls, c.call ? std::vector<std::string>{*c.call} : std::vector<std::string>{});
  }
}

TEST(AppRequests, DropSchemaWaitsForAFreePromptAndForTheBoot) {
  RequestsRun r;
  ui_core::Prompt prompt = ui_core::Prompt::make();
  // booted stays at its default here and no prompt is set, which is the state before the root
  // window exists.
  StageTwoContext ctx;
  ctx.fonts = &test_fonts();
  r.state.queue->push_back(R{R::DropSchema{"old"}});
  // Before the boot: said and re-queued every pump.
  requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
  EXPECT_EQ(r.said, "[data] drop schema old: no root window yet -- re-queued\n");
  EXPECT_EQ(r.numbers(), std::vector<std::uint8_t>{5});
  // Another owner's ask, or a title ask, holds the prompt: kept without a line.
  r.said.clear();
  ctx.booted = true;
  ctx.root.prompt = &prompt;
  // Either flag is enough by itself. The prompt is closed in both rounds, so it is the flags, not
  // an open prompt, that hold the request back.
  for (const auto& [other, title] : {std::pair{true, false}, std::pair{false, true}}) {
    ctx.root.other_ask = other;
    ctx.root.title_ask = title;
    requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
    EXPECT_TRUE(r.said.empty());
    EXPECT_FALSE(prompt.open);
    EXPECT_EQ(r.numbers(), std::vector<std::uint8_t>{5});
  }
}

TEST(AppRequests, AWideSchemaNameEndsInOneEllipsis) {
  // One unit per byte: "…" counts 3.
  const auto bytes = [](std::string_view t) { return static_cast<float>(t.size()); };
  struct Case {
    std::string name;
    float width;
    std::string fitted;
  };
  // One character is kept even when it does not fit. "étés" is 6 wide against 4, and "é…" still
  // takes 5; cutting by bytes would reach 4 but split the é in half. At width 0, "a…" remains for
  // the same reason.
  const std::vector<Case> cases = {
      {"sales", 10, "sales"},
      {"quarterly_sales", 10, "quarter\xE2\x80\xA6"},
      {"abc\xE2\x80\xA6\xE2\x80\xA6", 5, "ab\xE2\x80\xA6"},       // its own ellipses go first
      {"\xC3\xA9t\xC3\xA9s", 4, "\xC3\xA9\xE2\x80\xA6"},            // characters, not bytes
      {"abcdef", 0, "a\xE2\x80\xA6"},                               // one character left
  };
  for (const Case& c : cases) EXPECT_EQ(fit_schema_name(c.name, c.width, bytes), c.fitted) << c.name;
}

TEST(AppRequests, TheCatalogueIsSaidOnlyWhenItsNamesChange) {
  // One run serves the whole test because the last list said is remembered in its state; a fresh
  // state would say an equal list again.
  RequestsRun r;
  check_catalogue(r.state, r.targets, r.say);  // the mock arm: no catalogue
  EXPECT_TRUE(r.said.empty());
  r.targets.catalogue = std::vector<std::string>{"sales", "risk"};
  check_catalogue(r.state, r.targets, r.say);
  EXPECT_EQ(r.said,
            "[data] catalogue lists 2 schema(s): [\"sales\", \"risk\"] -- the vask subscribes their data/ channels "
            "(DM3)\n");
  r.said.clear();
  check_catalogue(r.state, r.targets, r.say);
  EXPECT_TRUE(r.said.empty()) << "an equal list is not said again";
  // The same two names in another order count as a change, so the comparison goes by order and not
  // just by content.
  r.targets.catalogue = std::vector<std::string>{"risk", "sales"};
  check_catalogue(r.state, r.targets, r.say);
  EXPECT_NE(r.said.find("[\"risk\", \"sales\"]"), std::string::npos);
}

// The export lands in the private per-user folder, through a 0600 file,
// inline without a pool and on the export lane with one.
TEST(AppRequests, CsvExportsLandInThePrivateFolder) {
  testing_support::TempDir dir;
  auto page = std::make_shared<agentdata::GridPage>();
  page->columns.push_back(agentdata::GridColumn{"desk", {}, agentdata::CellClass::Text});
  // The comma inside the cell is the CSV separator too. The expected text comes from to_csv
  // itself, so this test checks that the file holds exactly those bytes, not how the cell is
  // quoted.
  page->rows.push_back({agentdata::Value::text("FX, spot")});
  const std::string csv = agentdata::grid::to_csv(*page);
  const auto folder = dir.path() / "run" / "tavrin-client";
  const auto file = folder / "agentdata-export.csv";
  // Just the runtime directory is made beforehand; the export has to create its own folder inside
  // it, which is what makes the folder's mode below worth checking.
  std::filesystem::create_directories(dir.path() / "run");

  for (const bool pooled : {false, true}) {
    // Without this the inline round's file would still be there, the pooled round would not wait
    // for its worker, and the folder's mode would come from the first round.
    std::filesystem::remove_all(folder);
    // ctx.pool points into this optional, so it is declared before the context and outlives it.
    std::optional<ui_shell::WorkerPool> pool;
    if (pooled) pool = ui_shell::WorkerPool::create(1, "csv-test", [] {});
    RequestsRun r;
    StageTwoContext ctx;
    ctx.booted = true;
    ctx.pool = pool ? &*pool : nullptr;
    // The environment is built by hand, so the user's real folders are not involved. Both
    // variables are set, and the expected path shows that XDG_RUNTIME_DIR is preferred to HOME.
    ctx.env = os::Env::from_map({{"XDG_RUNTIME_DIR", (dir.path() / "run").string()}, {"HOME", dir.path().string()}});
    r.state.queue->push_back(R{R::ExportCsv{page}});
    testing::internal::CaptureStderr();
    requests_stage_two(r.state, r.targets, ctx, r.say, r.mark);
    // The pooled write happens on another thread, so the file is polled for, up to about two
    // seconds (1000 times 2 ms). Inline, it exists already and the loop ends at once.
    for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(r.state.queue->empty());
    if (!pooled) {
      EXPECT_EQ(r.said, "[data] no worker pool: the CSV export formats and writes INLINE (a rig-shaped boot)\n");
      // The export's own line goes to stderr rather than through say, hence the capture. It must
      // name the byte count and the full path.
      EXPECT_NE(err.find("[data] exported " + std::to_string(csv.size()) + " bytes of CSV to " + file.string()),
                std::string::npos)
          << err;
    } else {
      EXPECT_TRUE(r.said.empty());  // the worker writes its own line
    }
    struct stat st {};
    // Fatal, because the mode below means nothing if the file is not there.
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << (pooled ? "pooled" : "inline");
    // The mask drops the file type bits, leaving the permissions: the owner may read and write,
    // others nothing. The folder adds the owner's search bit, giving 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ifstream in(file);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(body, csv);
  }
}

}  // namespace
}  // namespace tavrin_client

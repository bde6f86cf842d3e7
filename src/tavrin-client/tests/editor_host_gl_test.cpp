// The editor window in the client: shown while the editor is open in a
// window of its own, a sheet of its body picture built only when the
// picture changed (or the window was shown again), its keys, the editor's
// step with the asset slot (the outcome out first, then the asks in), a
// commit's time-out through the client, and its in-process golden pictures
// with an asset open (tests/data/editor-window-in-process.png,
// tests/data/asset-editor-in-process.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "asset-slot/slot.hpp"
#include "asset-slot/tests/fake_explorer.hpp"
#include "dashboard-gfx/frame.hpp"
#include "document-host/deck/asset_editor_body.hpp"
#include "document-host/deck/editor_window.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "tavrin-client/asset_host.hpp"
#include "tavrin-client/editor_host.hpp"
#include "tavrin-client/client_hooks.hpp"
#include "text-engine/testing/fonts.hpp"
#include "treechart/chart.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace tavrin_client {
namespace {

// An asset editor that opens on an open request and closes on a written
// commit or an idle close; it logs what the host asks of it, in order.
class OpeningBody final : public document_host::EditorBody {
 public:
  void set_metrics(const document_host::EditorMetrics&) override {}
  void set_markdown_style(std::shared_ptr<const markdown::MarkdownStyle>) override {}
  bool layout(ui_paint::Rect, const document_host::EditorMetrics&, const ui_paint::Palette&, float) override {
    return false;
  }
  void paint(ui_paint::Paint& p, ui_paint::Rect rect, const ui_paint::Palette&) override {
    p.bordered_rounded_rect({rect.x + 20, rect.y + 20, rect.width - 40, rect.height - 40}, 1, {8, 8, 8, 8},
                            {0xC9, 0xD0, 0xDA, 1}, fill);
  }
  bool is_open() const override { return open; }
  bool own_window() const override { return windowed; }
  bool visible() const override { return open; }
  std::optional<document_host::FloatingLabel> floating_label() const override { return std::nullopt; }
  bool animating() const override { return false; }
  bool wants_frames() const override { return false; }
  void apply(const document_host::EditorRequest& r) override {
    using R = document_host::EditorRequest;
    log.push_back("apply");
    if (std::holds_alternative<R::OpenEdit>(r.v) || std::holds_alternative<R::OpenView>(r.v)) open = true;
    if (std::holds_alternative<R::CommitDone>(r.v)) open = false;
  }
  void press(double, double, bool) override {}
  void release(double, double) override {}
  void clear_hover() override {}
  void scroll(double, double) override {}
  void scroll_sideways(double) override {}
  bool close_request() override {
    if (!open) return false;
    if (!committing) open = false;
    return true;
  }
  void insert_text(std::string_view t) override { log.push_back("insert " + std::string(t)); }
  void backspace() override { log.push_back("backspace"); }
  void indent(bool unindent) override { log.push_back(unindent ? "unindent" : "indent"); }
  void undo() override { log.push_back("undo"); }
  void motion(text::EditorMotion m, bool extend) override {
    log.push_back("motion " + std::to_string(int(m)) + (extend ? " extend" : ""));
  }
  std::optional<std::string> copy() override { return std::string("copied"); }
  bool commit_in_flight() const override { return committing; }
  std::uint8_t cursor_at(double, double) const override { return 0; }
  std::optional<explorer_core::CommitReport> take_outcome() override {
    log.push_back("outcome");
    return std::exchange(outcome, std::nullopt);
  }

  bool open = false, windowed = true, committing = false;
  std::optional<explorer_core::CommitReport> outcome;
  ui_paint::Rgba fill{0xFF, 0xFF, 0xFF, 1};
  std::vector<std::string> log;
};

class EditorHostTest : public ::testing::Test {
 protected:
  EditorHostTest() {
    auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
    state = &hooks->state;
    app.hooks = std::move(hooks);
    app.init = std::make_unique<ui_shell::AppInit>();
    state->fonts = &::test_fonts();
    auto b = std::make_unique<OpeningBody>();
    body = b.get();
    state->bodies.editor =
        std::make_unique<EditorHost>(std::move(b), window_theme_provider(state->theme_index), state->look, state->fonts);
    host = editor_host(app);
    ui_shell::SecondaryWindow w;
    w.window_id = 77;
    app.editor = std::move(w);
  }
  ~EditorHostTest() override { app.init.reset(); }

  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const ui_shell::ShellCommand& c : app.shell_commands) {
      using K = ui_shell::ShellCommand::Kind;
      out.push_back(std::string(c.kind == K::Hide ? "hide " : c.kind == K::Focus ? "focus " : "other ") +
                    std::to_string(c.window));
    }
    app.shell_commands.clear();
    // A show is the window's own (no shell command); its redraw reason
    // stands for it here.
    if (!app.editor->redraw_reasons.empty()) {
      out.insert(out.begin(), "show " + std::to_string(app.editor->window_id));
      app.editor->redraw_reasons.clear();
    }
    return out;
  }
  ui_shell::WindowFrame frame() {
    ui_shell::FrameRequest r;
    r.window = 77;
    r.size = {900, 640};
    r.scale = 1;
    return editor_frame(app, dynamic_cast<ClientHooks&>(*app.hooks), r);
  }
  const dashboard_gfx::SheetFrame& sheet(const ui_shell::WindowFrame& f) {
    return std::get<dashboard_gfx::SheetFrame>(f.packet->packet);
  }

  ui_shell::App app;
  ClientApp* state = nullptr;
  OpeningBody* body = nullptr;
  EditorHost* host = nullptr;
};

TEST_F(EditorHostTest, TheWindowFollowsTheEditorsOpenStateWithOneCommandPerChange) {
  struct Step {
    bool open, windowed;
    std::vector<std::string> want;
  };
  const Step steps[] = {
      {false, true, {}},             // closed and hidden: nothing
      {true, true, {"show 77"}},     // opened: shown
      {true, true, {}},              // still open: nothing again
      {true, false, {"hide 77"}},    // moved out of its own window: hidden
      {true, true, {"show 77"}},
      {false, true, {"hide 77"}},    // closed: hidden
      {false, true, {}},
  };
  for (const Step& s : steps) {
    body->open = s.open;
    body->windowed = s.windowed;
    app.hook().sync_editor_window(app);
    EXPECT_EQ(commands(), s.want) << "open " << s.open << ", own window " << s.windowed;
    EXPECT_EQ(app.editor->visible, s.open && s.windowed);
  }
  EXPECT_FALSE(app.editor->visible);
}

TEST_F(EditorHostTest, ASheetIsBuiltWhenThePictureChangesOrTheWindowIsShownAgain) {
  EXPECT_FALSE(frame().packet) << "hidden: nothing built";
  body->open = true;
  sync_editor(app);
  ui_shell::WindowFrame f = frame();
  ASSERT_TRUE(f.packet);
  const std::uint64_t first = sheet(f).generation;
  EXPECT_EQ(sheet(f).width, 900u);
  // The sheet carries the recorded picture itself, drawn whole on the
  // render side over the editor's panel colour.
  ASSERT_TRUE(sheet(f).picture);
  EXPECT_EQ(sheet(f).picture, host->recorder().picture());
  EXPECT_FALSE(sheet(f).picture->first.rects.empty() && sheet(f).picture->first.quads.empty()) << "the editor's frame";
  EXPECT_EQ(sheet(f).scene.background, host->background());
  // The picture is in logical pixels; the sheet says how many physical
  // pixels each covers.
  EXPECT_EQ(sheet(f).scene.scale, sheet(f).picture->scale);

  EXPECT_FALSE(frame().packet) << "an unchanged picture builds no sheet";
  body->fill = {0xFF, 0xF0, 0xF0, 1};
  f = frame();
  ASSERT_TRUE(f.packet) << "one colour changed";
  EXPECT_EQ(sheet(f).generation, first + 1);

  body->open = false;
  sync_editor(app);
  body->open = true;
  sync_editor(app);
  f = frame();
  ASSERT_TRUE(f.packet) << "shown again: drawn afresh although the picture is the one shared before";
  EXPECT_EQ(host->recorder().version(), 2u) << "the picture itself did not change";
}

TEST_F(EditorHostTest, KeysBecomeEditingCommandsAndEscapeClosesAnIdleEditor) {
  body->open = true;
  namespace k = window_loop::key;
  struct Key {
    std::uint32_t named;
    const char* character;
    std::optional<std::string> text;
    bool shift, ctrl;
    const char* want;
  };
  const Key keys[] = {
      {k::kBackspace, "", std::nullopt, false, false, "backspace"},
      {k::kNone, "a", "A", true, false, "insert A"},
      {k::kTab, "", std::nullopt, true, false, "unindent"},
      {k::kNone, "z", std::nullopt, false, true, "undo"},
      {k::kArrowLeft, "", std::nullopt, true, false, "motion 2 extend"},
  };
  for (const Key& c : keys) {
    window_loop::KeyEvent e;
    e.pressed = true;
    e.named = c.named;
    e.character = c.character;
    e.text = c.text;
    EXPECT_TRUE(host->key(e, c.shift, c.ctrl)) << c.want;
    ASSERT_FALSE(body->log.empty());
    EXPECT_EQ(body->log.back(), c.want);
  }
  // Copy leaves its text for the clipboard.
  window_loop::KeyEvent copy;
  copy.pressed = true;
  copy.character = "c";
  EXPECT_TRUE(host->key(copy, false, true));
  EXPECT_EQ(host->take_copy_text(), "copied");
  EXPECT_FALSE(host->take_copy_text());
  copy.pressed = false;
  EXPECT_FALSE(host->key(copy, false, true)) << "releases are not keys";
  // Escape and the window's close request close it unless a commit is in flight.
  body->committing = true;
  window_loop::KeyEvent esc;
  esc.pressed = true;
  esc.named = k::kEscape;
  host->key(esc, false, false);
  EXPECT_TRUE(body->open) << "a commit in flight keeps the editor open";
  host->close_by_user();
  EXPECT_TRUE(body->open);
  body->committing = false;
  host->key(esc, false, false);
  EXPECT_FALSE(body->open);
}

// The editor's step: the outcome the last input left reaches the slot before
// any ask is applied, so that a reopening never discards it.
TEST_F(EditorHostTest, TheStepHandsTheOutcomeOverBeforeItAppliesAsks) {
  state->assets = asset_slot::AssetSlot::new_mock([](std::string_view) {});
  asset_slot::AssetSlot& slot = *state->assets;
  slot.open_view("system/role/orchestrator", 2);
  slot.pump(1);
  body->outcome = explorer_core::CommitReport{std::nullopt, 0};
  sync_editor(app);
  EXPECT_EQ(body->log, (std::vector<std::string>{"outcome", "apply"}));
  EXPECT_TRUE(body->open);
  EXPECT_TRUE(app.editor->visible);
  // An editor that closed on its own ends the slot's dialog.
  body->open = false;
  sync_editor(app);
  EXPECT_FALSE(slot.dialog_open());
}

TEST_F(EditorHostTest, AsksWithoutAnEditorWindowAreDroppedWithTheirLine) {
  state->assets = asset_slot::AssetSlot::new_mock([](std::string_view) {});
  asset_slot::AssetSlot& slot = *state->assets;
  app.editor.reset();
  slot.open_edit("system/role/orchestrator");
  slot.pump(1);
  ASSERT_TRUE(slot.dialog_open());
  ::testing::internal::CaptureStderr();
  sync_editor(app);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[asset] 1 editor ask(s) with no editor window this session; dropped"), std::string::npos) << err;
  EXPECT_FALSE(slot.dialog_open());
  EXPECT_FALSE(slot.under_edit());
  EXPECT_TRUE(slot.take_editor_asks().empty());
}

// The client's editor over the mock slot, end to end.
class AssetEditorHost : public ::testing::Test {
 protected:
  AssetEditorHost() {
    auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
    state = &hooks->state;
    app.hooks = std::move(hooks);
    app.init = std::make_unique<ui_shell::AppInit>();
    state->fonts = &::test_fonts();
    state->assets = asset_slot::AssetSlot::new_mock([this](std::string_view line) { lines.emplace_back(line); });
    EXPECT_TRUE(boot_editor_window(app));
    host = editor_host(app);
    ui_shell::SecondaryWindow w;
    w.window_id = 9;
    app.editor = std::move(w);
  }
  ~AssetEditorHost() override { app.init.reset(); }

  asset_slot::AssetSlot& slot() { return *state->assets; }
  document_host::AssetEditorBody& body() {
    return dynamic_cast<document_host::AssetEditorBody&>(host->window().body());
  }
  // One wake: the slot's pump (a move runs the step), the frame tick's step,
  // then a frame of the window.
  void wake(double w = 900, double h = 640) {
    if (slot().pump(++now)) sync_editor(app);
    sync_editor(app);
    host->frame(1.0f / 60, w, h);
  }
  void type(const char* text) {
    window_loop::KeyEvent k;
    k.pressed = true;
    k.character = text;
    k.text = text;
    ASSERT_TRUE(host->key(k, false, false));
    sync_editor(app);  // the app loop's step after a key
  }
  void open_orchestrator(double w = 900, double h = 640) {
    slot().open_edit("system/role/orchestrator");
    for (int i = 0; i < 20; ++i) wake(w, h);
  }

  ui_shell::App app;
  ClientApp* state = nullptr;
  EditorHost* host = nullptr;
  std::vector<std::string> lines;
  std::uint64_t now = 1'790'000'000'000;
};

// Edit opens the newest version; another open while it shows is dropped by
// the slot with its line; Commit writes v4 and the written commit closes it.
TEST_F(AssetEditorHost, EditThenCommitWritesVersionFourAndCloses) {
  open_orchestrator();
  const explorer::AssetEditor& ed = body().editor();
  ASSERT_TRUE(ed.is_open());
  EXPECT_EQ(ed.subtitle(), "Based on v3 \u00b7 commits as v4");
  EXPECT_EQ(ed.base_version(), 3u);
  EXPECT_EQ(ed.payload_kind(), 1) << "a role is markdown";
  EXPECT_TRUE(app.editor->visible);

  slot().open_view("system/role/orchestrator", 1);
  wake();
  bool dropped = false;
  for (const std::string& l : lines) dropped = dropped || l.find("dropped \u2014 a dialog is already open") != std::string::npos;
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(ed.read_only()) << "the editor is left as it was";

  type("x");
  wake();
  const ui_paint::Rect c = ed.commit_button().rect;
  host->press(c.x + 4, c.y + 4, false);
  host->release(c.x + 4, c.y + 4, 0);
  sync_editor(app);  // the app loop's step after a release
  EXPECT_TRUE(ed.committing());
  EXPECT_EQ(slot().pending_count(), 1u) << "the commit reached the slot";
  for (int i = 0; i < 5; ++i) wake();
  EXPECT_FALSE(ed.is_open());
  EXPECT_FALSE(slot().dialog_open());
  const auto* history = slot().mock_store()->history("system/role/orchestrator");
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(history->size(), 4u);
  EXPECT_EQ(history->back().text.substr(0, 1), "x");
  for (int i = 0; i < 20; ++i) wake();
  EXPECT_FALSE(app.editor->visible) << "hidden once closed";
}

TEST_F(AssetEditorHost, ClosingAChangedEditorAsksFirstThenEndsTheDialog) {
  open_orchestrator();
  type("x");
  host->close_by_user();
  sync_editor(app);
  EXPECT_TRUE(body().editor().is_open()) << "the first close asks";
  EXPECT_TRUE(slot().dialog_open());
  host->close_by_user();
  sync_editor(app);
  EXPECT_FALSE(body().editor().is_open());
  EXPECT_FALSE(slot().dialog_open()) << "the closed report ended the dialog";
}

// A template opened for editing previews its tree with the explorer's
// nine node kinds, in their order: a known type keeps its label, icon and
// colours; the types the agent monitor alone knows have no entry (the
// chart draws them in its fallback style).
TEST_F(AssetEditorHost, ATemplatesTreePreviewStylesItsCardsByTheExplorersNodeKinds) {
  slot().open_edit("template/System/Default/Multi Action");
  for (int i = 0; i < 20; ++i) wake();
  const explorer::AssetEditor& ed = body().editor();
  ASSERT_TRUE(ed.is_open());
  ASSERT_EQ(ed.payload_kind(), 3) << "a template is a tree";
  const treechart::TreeChart* chart = ed.tree_chart();
  ASSERT_NE(chart, nullptr);
  std::vector<std::string> types;
  for (const treechart::NodeStyle& s : chart->styles) types.push_back(s.node_type);
  EXPECT_EQ(types, (std::vector<std::string>{"Repeat", "WaitForEvent", "Sequence", "Selector", "Condition", "Template",
                                             "LLM", "MCP", "PublishAgentOutput"}));
  ASSERT_EQ(chart->styles.size(), 9u);
  const treechart::NodeStyle& sequence = chart->styles[2];
  EXPECT_EQ(sequence.label, "Sequence");
  EXPECT_EQ(sequence.icon, "rows");
  EXPECT_EQ(sequence.light_fill, (treechart::Rgba{1.0f, 0xE3, 0xF2, 0xFD}));
  EXPECT_EQ(sequence.light_ink, (treechart::Rgba{1.0f, 0x15, 0x65, 0xC0}));
  EXPECT_EQ(sequence.dark_fill, (treechart::Rgba{1.0f, 0x1B, 0x2A, 0x3D}));
  EXPECT_EQ(sequence.dark_ink, (treechart::Rgba{1.0f, 0x90, 0xCA, 0xF9}));
  EXPECT_EQ(chart->styles[8].icon, "arrow-square-out");
  EXPECT_EQ(chart->styles[8].light_ink, (treechart::Rgba{1.0f, 0x00, 0x60, 0x64}));
}

// A commit the live service never answers, in an idle client: the first
// wake after the hand-over comes 29 s later. The commit's 30 s still run
// from the hand-over (the loop's wake plan has its deadline at once), so
// the wake 30.1 s after it finds the editor out of Committing with its
// text kept and the slot idle, and the panel closes again (asking first,
// as its text still differs).
TEST(AssetEditorTimeout, AnUnansweredCommitFailsThirtySecondsAfterTheHandOverAndTheEditorClosesAgain) {
  ui_shell::App app;
  auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
  ClientApp& state = hooks->state;
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui_shell::AppInit>();
  std::uint64_t now = 1'790'000'000'000;
  app.clocks.wall_ms = [&now] { return now; };
  state.fonts = &::test_fonts();
  auto fake = asset_slot::testing::seeded_explorer();
  fake->hold_saves = true;
  state.assets = std::make_shared<asset_slot::AssetSlot>(
      asset_slot::AssetArm(std::shared_ptr<asset_slot::ExplorerPort>(fake)), asset_slot::TitleIndex::from_catalogue(),
      [](std::string_view) {});
  ASSERT_TRUE(boot_editor_window(app));
  EditorHost* host = editor_host(app);
  ui_shell::SecondaryWindow w;
  w.window_id = 3;
  app.editor = std::move(w);
  asset_slot::AssetSlot& slot = *state.assets;
  // One wake of the loop: the slot pump's asset step, the frame tick's
  // editor step, a frame of the window.
  auto wake = [&](std::uint64_t step_ms = 16) {
    now += step_ms;
    run_asset_step(app, slot);
    sync_editor(app);
    host->frame(1.0f / 60, 900, 640);
  };
  slot.open_edit("system/role/orchestrator");
  for (int i = 0; i < 20; ++i) wake();
  const auto& body = dynamic_cast<document_host::AssetEditorBody&>(host->window().body());
  const explorer::AssetEditor& ed = body.editor();
  ASSERT_TRUE(ed.is_open());
  ASSERT_EQ(ed.base_version(), 3u);
  window_loop::KeyEvent k;
  k.pressed = true;
  k.character = "x";
  k.text = "x";
  host->key(k, false, false);
  wake();
  const ui_paint::Rect c = ed.commit_button().rect;
  host->press(c.x + 4, c.y + 4, false);
  host->release(c.x + 4, c.y + 4, 0);
  sync_editor(app);  // the app loop's step after a release
  ASSERT_TRUE(ed.committing());
  ASSERT_EQ(fake->saves_seen, 1u);
  EXPECT_TRUE(slot.has_work());
  const std::uint64_t handed_over = now;
  EXPECT_EQ(slot.commit_deadline(), handed_over + asset_slot::kCommitTimeoutMs) << "the clock starts at the hand-over";
  const ui_shell::Instant at{};
  EXPECT_EQ(asset_next_wake(slot, at, std::chrono::milliseconds(16), now), at + std::chrono::seconds(30))
      << "the loop wakes at the time-out with nothing else due";
  // Escape does nothing while the commit is in flight.
  host->close_by_user();
  sync_editor(app);
  EXPECT_TRUE(ed.committing());
  wake(29'000);
  EXPECT_TRUE(ed.committing()) << "not yet";
  wake(1'100);
  EXPECT_FALSE(ed.committing());
  ASSERT_TRUE(ed.error());
  EXPECT_EQ(ed.error()->rfind("The commit failed: ", 0), 0u) << *ed.error();
  EXPECT_EQ(ed.source().text().substr(0, 6), "xthree");
  EXPECT_FALSE(slot.has_work());
  EXPECT_FALSE(slot.commit_deadline());
  // Closing works again: the first close asks, the second closes and ends the dialog.
  host->close_by_user();
  sync_editor(app);
  EXPECT_TRUE(ed.is_open());
  host->close_by_user();
  sync_editor(app);
  EXPECT_FALSE(ed.is_open());
  EXPECT_FALSE(slot.dialog_open());
  app.init.reset();
}

class EditorWindowGolden : public gpu_testing::GlDeviceTest {};

// The editor window as the client runs it: the boot's editor over the mock
// asset slot, "system/role/orchestrator" (a markdown role) opened for
// editing over v3, one line typed, and the window painted at its size.
void render_orchestrator(gpu::Device& device, std::uint32_t width, std::uint32_t height, const char* picture) {
  ui_shell::App app;
  auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
  ClientApp& state = hooks->state;
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui_shell::AppInit>();
  state.fonts = &::test_fonts();
  state.assets = asset_slot::AssetSlot::new_mock([](std::string_view) {});
  ASSERT_TRUE(boot_editor_window(app));
  EditorHost* host = editor_host(app);
  ui_shell::SecondaryWindow w;
  w.window_id = 5;
  app.editor = std::move(w);
  state.assets->open_edit("system/role/orchestrator");
  std::uint64_t now = 1'790'000'000'000;
  auto wake = [&] {
    if (state.assets->pump(++now)) sync_editor(app);
    host->frame(1.0f / 60, width, height);
  };
  for (int i = 0; i < 4; ++i) wake();
  window_loop::KeyEvent k;
  k.pressed = true;
  k.named = window_loop::key::kNone;
  for (const char* s : {"Reviewed", " ", "again."}) {
    k.character = s;
    k.text = s;
    host->key(k, false, false);
  }
  k = {};
  k.pressed = true;
  k.named = window_loop::key::kEnter;
  host->key(k, false, false);
  for (int i = 0; i < 16; ++i) wake();  // faded in, the caret in its shown half
  ASSERT_TRUE(host->window().body().is_open());
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  ui_paint_testing::RenderOptions o;
  o.width = width;
  o.height = height;
  o.clear = {palette.panel[0], palette.panel[1], palette.panel[2], 1};
  const auto frame = ui_paint_testing::render_ui(device, o, {[&](ui_paint::UiPainter& p) {
    ui_paint::UiPainter overlay = p;
    host->window().paint(p, overlay, ::test_fonts(), 1.0f);
  }});
  ui_paint_testing::expect_golden(frame, std::string(TAVRIN_TEST_DATA_DIR) + "/" + picture);
  app.init.reset();
}

// The docs/ pictures of the editor are the program's own (the scripted
// scenes editor-view and asset-editor); these in-process ones are kept here.
TEST_F(EditorWindowGolden, TheWindowWithAMarkdownRoleOpenForEditing) {
  render_orchestrator(*device_, 900, 640, "editor-window-in-process.png");
}

TEST_F(EditorWindowGolden, TheAssetEditorAtTheMainWindowsSize) {
  render_orchestrator(*device_, 1600, 900, "asset-editor-in-process.png");
}

}  // namespace
}  // namespace tavrin_client

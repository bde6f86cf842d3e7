// The editor window in the client: shown while the editor is open in a
// window of its own, a sheet of its body picture built only when the
// picture changed (or the window was shown again), its keys, and its
// golden picture with the empty editor (docs/editor-window.png).
#include <gtest/gtest.h>

#include <memory>

#include "dashboard-gfx/frame.hpp"
#include "document-host/deck/editor_window.hpp"
#include "gpu/testing/gl_device_test.hpp"
#include "tavrin-client/editor_host.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/testing/golden.hpp"
#include "ui-paint/theme.hpp"

namespace tavrin_client {
namespace {

// An asset editor that opens on an Open request and closes on Close; its
// frame is a bordered panel with a caption strip.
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
    open = std::holds_alternative<document_host::EditorRequest::Open>(r.v);
  }
  void press(double, double, bool) override {}
  void release(double, double) override {}
  void clear_hover() override {}
  void scroll(double, double) override {}
  void scroll_sideways(double) override {}
  bool key(const std::string& k) override {
    keys.push_back(k);
    return true;
  }
  bool commit_in_flight() const override { return committing; }
  std::uint8_t cursor_at(double, double) const override { return 0; }

  bool open = false, windowed = true, committing = false;
  ui_paint::Rgba fill{0xFF, 0xFF, 0xFF, 1};
  std::vector<std::string> keys;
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

TEST_F(EditorHostTest, KeysReachTheEditorByNameAndEscapeCloses) {
  body->open = true;
  window_loop::KeyEvent k;
  k.pressed = true;
  k.named = window_loop::key::kBackspace;
  EXPECT_TRUE(host->key(k, false, false));
  k.named = window_loop::key::kNone;
  k.character = "a";
  k.text = "A";
  EXPECT_TRUE(host->key(k, true, false));
  k.pressed = false;
  EXPECT_FALSE(host->key(k, false, false)) << "releases are not keys";
  EXPECT_EQ(body->keys, (std::vector<std::string>{"Backspace", "A"}));
  body->committing = true;
  k = {};
  k.pressed = true;
  k.named = window_loop::key::kEscape;
  host->key(k, false, false);
  EXPECT_TRUE(body->open) << "a commit in flight keeps the editor open";
  host->close_by_user();
  EXPECT_TRUE(body->open);
  body->committing = false;
  host->key(k, false, false);
  EXPECT_FALSE(body->open);
}

TEST(EditorKeyText, NamedKeysByNameElseTheText) {
  namespace k = window_loop::key;
  const struct {
    std::uint32_t named;
    const char* character;
    std::optional<std::string> text;
    std::optional<std::string> want;
  } cases[] = {
      {k::kEnter, "", std::nullopt, "Enter"},    {k::kArrowLeft, "", std::nullopt, "ArrowLeft"},
      {k::kDelete, "", std::nullopt, "Delete"},  {k::kEscape, "", std::nullopt, std::nullopt},
      {k::kF12, "", std::nullopt, std::nullopt}, {k::kNone, "q", "Q", "Q"},
      {k::kNone, "q", std::nullopt, "q"},        {k::kNone, "", std::string(), std::nullopt},
  };
  for (const auto& c : cases) {
    window_loop::KeyEvent e;
    e.named = c.named;
    e.character = c.character;
    e.text = c.text;
    EXPECT_EQ(editor_key_text(e), c.want) << c.named << " '" << c.character << "'";
  }
}

// The sheet takes logical pixels: a picture recorded at scale 2 is halved;
// coloured quads become rounded rects with the layer's opacity; image
// quads and glyph records are what the sheet cannot carry.
TEST(PictureSheet, LogicalGeometryAndWhatCannotTravel) {
  body_picture::BodyPicture pic;
  pic.scale = 2;
  render_core::MeshVertex v{};
  v.position[0] = 40;
  v.position[1] = 80;
  v.size[0] = 200;
  v.radii[0] = 8;
  v.colour[3] = 1;
  pic.first.rects = {v};
  pic.second.opacity = 0.5f;
  pic.second.quads = {body_picture::BodyQuad::coloured({20, 20, 100, 60}, {4, 4, 4, 4}, {1, 0, 0, 1})};
  body_picture::BodyQuad image = pic.second.quads[0];
  image.textured = 1;
  pic.second.quads.push_back(image);
  pic.first.glyphs.resize(3);
  dashboard_gfx::SheetFrame out;
  EXPECT_EQ(picture_sheet(pic, {0.1f, 0.2f, 0.3f, 1}, out), 4u);
  ASSERT_TRUE(out.scene.shapes);
  const auto& shapes = *out.scene.shapes;
  ASSERT_EQ(shapes.size(), 1u + 6u);
  // The picture's logical pixels pass unchanged (the sheet's scale says how
  // many physical pixels each one covers): at scale 2 a division would
  // draw the body at half its size.
  EXPECT_EQ(shapes[0].position[0], 40.0f);
  EXPECT_EQ(shapes[0].position[1], 80.0f);
  EXPECT_EQ(shapes[0].size[0], 200.0f);
  EXPECT_EQ(shapes[0].radii[0], 8.0f);
  float min_x = 1e9f, max_x = -1e9f;
  for (std::size_t i = 1; i < shapes.size(); ++i) {
    min_x = std::min(min_x, shapes[i].position[0]);
    max_x = std::max(max_x, shapes[i].position[0]);
    EXPECT_FLOAT_EQ(shapes[i].colour[3], 0.5f);
  }
  EXPECT_FLOAT_EQ(min_x, 20.0f);
  EXPECT_FLOAT_EQ(max_x, 120.0f);
  EXPECT_EQ(out.scene.scale, 2.0f);
  EXPECT_EQ(out.scene.background, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
}

class EditorWindowGolden : public gpu_testing::GlDeviceTest {};

// The window as the render side draws its sheet: cleared to the sheet's
// background, then the picture's rects and quads (the empty editor has no
// text or image). It shows nothing open, so the window is its panel colour.
TEST_F(EditorWindowGolden, TheWindowWithItsEmptyEditor) {
  ui_shell::App app;
  auto hooks = std::make_unique<ClientHooks>(nullptr, nullptr);
  ClientApp& state = hooks->state;
  app.hooks = std::move(hooks);
  app.init = std::make_unique<ui_shell::AppInit>();
  state.fonts = &::test_fonts();
  ASSERT_TRUE(boot_editor_window(app));
  ui_shell::SecondaryWindow w;
  w.window_id = 5;
  w.visible = true;  // shown as its command would
  app.editor = std::move(w);
  ui_shell::FrameRequest r;
  r.window = 5;
  r.size = {900, 640};
  r.scale = 1;
  const ui_shell::WindowFrame f = editor_frame(app, dynamic_cast<ClientHooks&>(*app.hooks), r);
  ASSERT_TRUE(f.packet);
  const auto& sheet = std::get<dashboard_gfx::SheetFrame>(f.packet->packet);
  ui_paint_testing::RenderOptions o;
  o.width = sheet.width;
  o.height = sheet.height;
  const auto& bg = sheet.scene.background;
  o.clear = {bg[0], bg[1], bg[2], bg[3]};
  ASSERT_TRUE(sheet.picture);
  dashboard_gfx::SheetFrame rects;
  EXPECT_EQ(picture_sheet(*sheet.picture, bg, rects), 0u) << "nothing but rects and coloured quads";
  const auto frame = ui_paint_testing::render_ui(*device_, o, {[&](ui_paint::UiPainter& p) {
    if (rects.scene.shapes) p.mesh.vertices.insert(p.mesh.vertices.end(), rects.scene.shapes->begin(), rects.scene.shapes->end());
  }});
  ui_paint_testing::expect_golden(frame, ui_paint_testing::docs_picture("editor-window.png"));
  app.init.reset();
}

}  // namespace
}  // namespace tavrin_client

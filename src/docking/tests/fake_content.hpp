/*
 * Lets docking tests drive a real DockPane with scripted contents. A test sets a fake's public
 * fields, sends pointer or frame calls to the pane, then checks the pane's state, the fake's
 * fields or the shared log, where calls appear as "name.what" in the order they came. Fixture owns
 * the log, the pane and the panel factory; Two adds a pair of settled panels and a way to start a
 * drag. Panels must be settled before a test reads their rects, as arrivals and closings play out
 * over frames.
 */
#pragma once
// A panel content that records what the pane asks of it and answers as a
// test sets it up; and a painter that records rounded rects.
#include <memory>
#include <string>
#include <vector>

#include "docking/pane.hpp"
#include "text-engine/testing/fonts.hpp"

namespace docking::testing {

// Shared by a fixture's fakes and outliving each of them, so a test can still read it after a
// content has been destroyed.
struct Log {
  std::vector<std::string> calls;
  // Counts every fake that dies, including torn-off tabs and contents the pane refused.
  int destroyed = 0;
};

class FakeContent final : public PanelContent {
 public:
  // The log must not be null: the destructor and note both write through it.
  explicit FakeContent(std::shared_ptr<Log> log, std::string title = "c") : name(std::move(title)), log_(std::move(log)) {}
  ~FakeContent() override { ++log_->destroyed; }

  std::string name;
  // The answer to every press until a test changes it; unlike the two move flags, it is not used
  // up.
  PanelRequest press = PanelRequest::None;
  bool popup = false;
  std::pair<float, float> min{0, 0};
  // One-shot: the next move inside the panel answers TornOff and clears it.
  bool detach_on_move = false;
  bool lift_on_move = false;  // the next move answers Lift (an only tab left the header)
  bool handles_keys = false;
  // Reaches the pane's layout_hash through revision; change it to imitate a content edit, or empty
  // it for a content without a revision.
  std::optional<std::uint64_t> rev = 1;
  bool fronted = false;
  bool zoomed = false;
  Rect bounds;
  std::optional<tabpane::FadeOverlay> fade;  // the floating quad `fade_overlay` answers
  // A picture `paint` draws over a fill at the panel's top-left corner (as
  // a hub tab draws a person's avatar), by its key; none: nothing drawn.
  std::optional<std::uint64_t> photo;
  std::optional<double> frame_at;  // the frame `next_frame_at` waits for
  std::vector<std::unique_ptr<PanelContent>> adopted;

  void note(const std::string& what) { log_->calls.push_back(name + "." + what); }

  void set_bounds(Rect r) override { bounds = r; }
  // Leaves no log entry, so "down" in the log means the press came through pointer_down_mods.
  PanelRequest pointer_down(float, float, const PanelCtx&) override { return press; }
  PanelRequest pointer_down_mods(float, float, std::uint32_t, const PanelCtx&) override {
    note("down");
    return press;
  }
  tabpane::MoveOutcome pointer_move(float x, float, const PanelCtx&) override {
    // Checked first, so a leave notice does not use up a pending detach or lift. With both flags
    // set, the first real move tears off and the second lifts.
    if (x == kPointerGone) {
      note("left");
      return {};
    }
    if (detach_on_move) {
      detach_on_move = false;
      // The torn-off tab shares this log, so its end is counted too; from "a" it is named "a-tab".
      return tabpane::MoveOutcome{tabpane::MoveOutcome::Kind::TornOff, std::make_unique<FakeContent>(log_, name + "-tab")};
    }
    if (lift_on_move) {
      lift_on_move = false;
      return tabpane::MoveOutcome{tabpane::MoveOutcome::Kind::Lift, nullptr};
    }
    return {};
  }
  void pointer_up(float, float) override { note("up"); }
  bool wheel(float, float, float, bool) override {
    note("wheel");
    return true;
  }
  bool key(const KeyEvent&) override { return handles_keys; }
  void set_fronted(bool f) override { fronted = f; }
  bool wants_frames() override { return false; }
  bool double_click(float, float, const PanelCtx&) override {
    note("double");
    return true;
  }
  // A fixed answer that a test can recognise as coming from the content.
  std::uint8_t cursor_at(float, float) override { return 7; }
  void pointer_release(float, float) override { note("cancel"); }
  void set_clip(std::optional<Rect>) override {}
  bool has_popup() override { return popup; }
  bool dismiss_popups() override { return false; }
  void absorb(std::unique_ptr<PanelContent> c, const PanelCtx&) override {
    note("adopt");
    // Kept alive here, so an adopted content does not count as destroyed until this fake goes.
    adopted.push_back(std::move(c));
  }
  // The default of zero makes the pane fall back to its own default panel minimum.
  std::pair<float, float> min_size(const PanelCtx&) override { return min; }
  void set_scale(float) override {}
  void set_hidden(bool) override {}
  void set_maximized(bool z) override {
    zoomed = z;
    note(z ? "zoomed" : "unzoomed");
  }
  std::optional<std::string> active_title() override { return name; }
  void apply_look(const PanelCtx&) override {}
  std::pair<std::optional<std::size_t>, std::vector<tabpane::TabSnapshot>> snapshot() override { return {}; }
  std::optional<std::string> active_instance_id() override { return std::nullopt; }
  std::optional<std::uint64_t> revision() override { return rev; }
  std::pair<bool, bool> restore_personal(std::string_view, std::string_view) override { return {false, false}; }
  std::pair<bool, bool> import_foreign_state(std::string_view, std::string_view) override { return {false, false}; }
  bool select_instance(std::string_view, const PanelCtx&) override { return false; }
  std::optional<std::string> take_rename_request() override { return std::nullopt; }
  std::optional<tabpane::TabEvent> take_event() override { return std::nullopt; }
  bool rename_instance(std::string_view, std::string, const PanelCtx&) override { return false; }
  bool tick(float, float, float, std::string_view) override { return false; }
  bool needs_paint() override { return false; }
  bool has_pending() override { return false; }
  std::optional<double> next_frame_at() override { return frame_at; }
  void paint(PaintContext& pc, Rect at, const PanelCtx&) override {
    note("paint");
    if (!photo) return;
    // With the panel at 100, 50 the tile is 30 by 30 at 104, 54.
    const Rect tile{at.x + 4, at.y + 4, 30, 30};
    pc.painter.fill_rounded_rect(tile, {10, 10, 10, 10}, ui_paint::Rgba{200, 30, 60, 1});
    pc.painter.image(*photo, tile, at, 10, 1);
  }
  void paint_overlay(PaintContext&, Rect, const PanelCtx&) override {}
  std::optional<tabpane::FadeOverlay> fade_overlay() override { return fade; }
  // Holds a FakeContent pointer exactly, so an any_cast to the PanelContent base pointer would
  // fail.
  std::any as_any() override { return this; }
  void for_each_component(const std::function<void(std::string_view, std::any)>&) override {}

 private:
  std::shared_ptr<Log> log_;
};

// Keeps plain and rounded fills in one list, in paint order and without their radii. Borders,
// text, images and layer fills leave no trace, so a test cannot look for them here.
struct RecordingPaint final : ui_paint::Paint {
  struct Fill {
    Rect rect;
    ui_paint::Rgba colour;
  };
  std::vector<Fill> fills;
  void fill_rect(Rect r, ui_paint::Rgba c) override { fills.push_back({r, c}); }
  void fill_rounded_rect(Rect r, ui_paint::Radii, ui_paint::Rgba c) override { fills.push_back({r, c}); }
  void stroke_rect(Rect, float, ui_paint::Rgba) override {}
  void bordered_rounded_rect(Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  // Returns the rect as given, with no inset applied.
  std::pair<Rect, float> inset_rect(Rect r, float w) override { return {r, w}; }
  void text(const text_engine::Buffer&, float, float, Rect, ui_paint::Rgba) override {}
  void icon(std::string_view, Rect, Rect, ui_paint::Rgba) override {}
  void embed(std::uint32_t, Rect, void*) override {}
  void placeholder(ui_paint::PlaceholderTag, Rect, Rect) override {}
  void image(std::uint64_t, Rect, Rect, float, float) override {}
  void layer_fill_rounded_rect(Rect, ui_paint::Radii, ui_paint::Rgba) override {}
  void layer_bordered_rounded_rect(Rect, float, ui_paint::Radii, ui_paint::Rgba, ui_paint::Rgba) override {}
  void hairline(Rect, ui_paint::Rgba) override {}
  void stroke_polyline(std::span<const ui_paint::Point>, float, Rect, ui_paint::Rgba) override {}
  void fill_triangle(std::array<ui_paint::Point, 3>, std::array<ui_paint::Rgba, 3>, Rect) override {}
};

// A pane whose factory makes fake contents named "f1", "f2", ...
struct Fixture {
  // log and made are declared before pane because its initialiser captures them, and members are
  // built in declaration order.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<int> made = std::make_shared<int>(0);
  DockPane pane{std::make_shared<const std::function<std::unique_ptr<PanelContent>(std::uint64_t, const DockLook&, const PanelCtx&)>>(
      [log = log, made = made](std::uint64_t, const DockLook&, const PanelCtx&) -> std::unique_ptr<PanelContent> {
        return std::make_unique<FakeContent>(log, "f" + std::to_string(++*made));
      })};

  Fixture() { pane.set_bounds(Rect{0, 0, 1016, 616}); }  // inner bounds 8,8 1000x600

  std::unique_ptr<FakeContent> make(std::string name) { return std::make_unique<FakeContent>(log, std::move(name)); }
  // The id must belong to a live panel: an unknown one gives a null content, which is dereferenced
  // here.
  FakeContent& fake(PanelId id) { return *std::any_cast<FakeContent*>(pane.content_of_mut(id)->as_any()); }
  PanelCtx ctx;
  // The defaults suit only the first panel, as a root needs an empty tree; later ones need a
  // target and a side. A refusal fails the test but does not stop it, and returns 0.
  PanelId add(std::string name, PanelId target = 0, std::optional<Side> side = std::nullopt) {
    auto [ok, id] = pane.insert_content(make(std::move(name)), target, side);
    EXPECT_TRUE(ok);
    return id;
  }
  // Runs frames until the pane stops animating.
  void settle() {
    RecordingPaint p;
    // The cap, about 3.3 seconds of frames, keeps a pane that never comes to rest from hanging the
    // test. The paint comes before the check, so the final state is painted too.
    for (int i = 0; i < 200; ++i) {
      const bool more = pane.tick(1.0f / 60.0f);
      paint(p);
      if (!more) break;
    }
  }
  void paint(ui_paint::Paint& painter) {
    static const ui_paint::Palette palette{};
    PaintContext pc{painter, test_fonts(), palette, nullptr, 1};
    pane.paint(pc, ctx);
  }
  Rect rect_of(PanelId id) {
    for (const LeafRect& r : pane.panel_rects()) {
      if (r.id == id) return r.rect;
    }
    // An id with no rect gives an empty one, not a failure.
    return {};
  }
};

// Panels a and b side by side, settled.
struct Two : Fixture {
  PanelId a = 0, b = 0;
  Two() {
    a = add("a");
    // Needs a in the tree already, as it is the target.
    b = add("b", a, Side::Right);
    settle();
  }
  // Presses panel `id`'s drag handle at (x, y), which must start a carry.
  void grab(PanelId id, float x, float y) {
    // Set before the press, since the fake answers with it, and it stays set for later presses.
    // The asserts below return from grab only, so the calling test carries on after a failure.
    fake(id).press = PanelRequest::DragPanel;
    ASSERT_TRUE(pane.pointer_down(x, y, ctx));
    ASSERT_TRUE(pane.carry());
  }
};

}  // namespace docking::testing

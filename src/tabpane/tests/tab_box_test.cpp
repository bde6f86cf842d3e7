// Tab header geometry, the tab box over fake contents, and the painters on
// a recorded paint list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/hash.hpp"
#include "tabpane/tab_box.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/tests/recorder.hpp"
#include "ui-icons/icon_set.hpp"

using namespace tabpane;
using ui_core_test::Recorder;

namespace {

struct Log {
  std::vector<std::string> calls;
};

class Fake final : public ui_core::QuietContent {
 public:
  Fake(std::string id, Log* log) : id(std::move(id)), log(log) {}
  std::string id;
  Log* log;
  bool popup = false;
  std::optional<std::uint64_t> rev = 1;
  bool wheel(float, float, float, bool zoom) override {
    log->calls.push_back(id + (zoom ? ":zoom" : ":wheel"));
    return true;
  }
  void set_fronted(bool f) override { log->calls.push_back(id + (f ? ":front" : ":back")); }
  void set_bounds(Rect) override { log->calls.push_back(id + ":bounds"); }
  bool has_popup() override { return popup; }
  bool pointer_down_mods(float, float, std::uint32_t) override {
    log->calls.push_back(id + ":down");
    return true;
  }
  std::optional<std::pair<std::string, std::string>> ids() override {
    if (id.empty()) return std::nullopt;
    return std::pair{std::string("fake.v1"), id};
  }
  std::optional<std::uint64_t> revision() override { return rev; }
  void paint(ui_core::PaintContext&, Rect) override { log->calls.push_back(id + ":paint"); }
  std::any as_any() override { return this; }
};

TabMetrics metrics() {
  TabMetrics m;
  m.header_height = 30;
  m.tab_flare = 6;
  m.header_right_padding = 6;
  m.tab_left_padding = 8;
  m.tab_right_padding = 8;
  m.close_gap = 4;
  m.close_size = 14;
  m.max_tab_width = 200;
  m.min_tab_width = 40;
  m.button_size = 22;
  m.button_gap = 4;
  m.button_padding = 4;
  m.slide_time = 0.2f;
  m.content_inset = 0;
  m.button_background = {ui_core::ColourEntry{0.5f, 1, 2, 3}, ui_core::ColourEntry{0.5f, 4, 5, 6},
                         ui_core::ColourEntry{0.5f, 7, 8, 9}};
  m.icon_colour = m.button_background;
  return m;
}

struct Fixture {
  Log log;
  int made = 0;
  std::shared_ptr<const TabBoxTemplate> kit;
  PanelCtx ctx;
  explicit Fixture(bool always_list = false, std::vector<PanelButton> buttons = PanelButton::application_list()) {
    ctx.fonts = &test_fonts();
    kit = TabBoxTemplate::make(
        [this](TabEnv*, const TabMetrics& m, FontSystem& f) {
          const std::string id = "t" + std::to_string(made++);
          return TabEntry::make("Tab " + id, std::make_unique<Fake>(id, &log), m, f);
        },
        [](const LookContext&) { return metrics(); }, std::move(buttons), always_list);
  }
  std::unique_ptr<TabBox> box(std::size_t n, Rect bounds = {0, 0, 800, 400}) {
    auto b = TabBox::make(n, kit, ctx);
    for (std::size_t i = 1; i < n; ++i) {}  // made by the factory in order
    b->set_bounds(bounds);
    b->layout(metrics(), test_fonts());
    return b;
  }
  void add(TabBox& b, std::string title, std::string id = {}) {
    if (id.empty()) id = "x" + std::to_string(made++);
    b.push_tab(TabEntry::make(std::move(title), std::make_unique<Fake>(id, &log), metrics(), test_fonts()), ctx);
  }
};

Rect tab_rect(TabBox& b, std::size_t i) { return b.state.tabs.item_rects(i, i + 1).front(); }
std::pair<float, float> centre(Rect r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

}  // namespace

// ---- the template -------------------------------------------------------------

// Every template draws from the process's one icon set: a set of its own
// would hold a second tessellation of every icon for as long as the kit.
TEST(TabBoxTemplate, KitsDrawFromTheProcesssOneIconSet) {
  Fixture a, b(true, {});
  ASSERT_TRUE(a.kit->icons);
  EXPECT_EQ(a.kit->icons.get(), &ui_icons::IconSet::shared());
  EXPECT_EQ(b.kit->icons.get(), a.kit->icons.get());
}

// ---- header geometry ---------------------------------------------------------

TEST(TabHeader, WidthsAddButtonAndRemoval) {
  Fixture fx;
  auto b = fx.box(0);
  const TabMetrics m = metrics();
  EXPECT_EQ(header::strip_end(b->state), 0);
  EXPECT_FLOAT_EQ(header::add_rect(b->state, m).x, 0 + 6 + 4);
  EXPECT_EQ(header::hit_test(b->state, 5, 15, m, test_fonts()).code, HeaderHit::kNone);
  fx.add(*b, "Alpha");
  const float title = b->state.tabs.items[0].value.caption.width(test_fonts());
  EXPECT_FLOAT_EQ(b->state.tabs.items[0].width, std::ceil(title) + 8 + 8 + 4 + 14 + 1);
  fx.add(*b, std::string(200, 'W'));
  b->layout(m, test_fonts());
  EXPECT_FLOAT_EQ(b->state.tabs.items[1].width, 200);  // capped
  fx.add(*b, "Gamma");
  fx.add(*b, "Delta");
  // Removing the active tab in the middle makes the last one active.
  b->state.tabs.selected = b->state.tabs.items[1].id;
  b->remove_tab(1);
  EXPECT_EQ(b->state.tabs.selected, b->state.tabs.items.back().id);
}

TEST(TabHeader, OverflowHidesAllButWhatFitsWithTheActiveTab) {
  Fixture fx(true);
  auto b = fx.box(0, {0, 0, 420, 300});
  for (int i = 0; i < 6; ++i) fx.add(*b, "Quarterly " + std::to_string(i));
  fx.add(*b, "Q");  // narrow enough to fit, yet after the first tab that does not
  const TabMetrics m = metrics();
  b->state.tabs.selected = b->state.tabs.items[4].id;
  b->layout(m, test_fonts());
  ASSERT_FALSE(b->state.overflow.empty());
  EXPECT_FALSE(b->state.is_hidden(b->state.tabs.items[4].id));
  EXPECT_TRUE(b->state.is_hidden(b->state.tabs.items[5].id));
  EXPECT_TRUE(b->state.is_hidden(b->state.tabs.items[6].id)) << "every tab after the first hidden one hides";
  // The hidden tabs: the first that does not fit and every later one but
  // the active tab, in tab order.
  std::size_t first = 0;
  while (!b->state.is_hidden(b->state.tabs.items[first].id)) ++first;
  ASSERT_LT(first, 4u);
  std::vector<std::uint64_t> tail;
  for (std::size_t i = first; i < b->state.tabs.items.size(); ++i)
    if (i != 4) tail.push_back(b->state.tabs.items[i].id);
  EXPECT_EQ(b->state.overflow, tail);
  for (std::uint64_t id : b->state.overflow) EXPECT_EQ(b->state.tabs.items[*b->state.tabs.index_of(id)].width, 0);
  const auto menu = header::menu_rect(b->state, m);
  ASSERT_TRUE(menu);
  const Rect add = header::add_rect(b->state, m);
  EXPECT_FLOAT_EQ(add.x - menu->x, m.button_gap + m.button_size);
  EXPECT_EQ(header::hit_test(b->state, menu->x + 2, menu->y + 2, m, test_fonts()).code, HeaderHit::kMenu);
  // Without the menu, nothing hides.
  Fixture plain(false);
  auto c = plain.box(0, {0, 0, 420, 300});
  for (int i = 0; i < 6; ++i) plain.add(*c, "Quarterly " + std::to_string(i));
  c->layout(m, test_fonts());
  EXPECT_TRUE(c->state.overflow.empty());
}

TEST(TabHeader, AnimationSettlesAndTheCloseButtonNeedsItsFade) {
  Fixture fx;
  auto b = fx.box(2);
  const TabMetrics m = metrics();
  auto [px, py] = centre(tab_rect(*b, 0));
  EXPECT_TRUE(header::animate(b->state, 0.016f, px, py));
  EXPECT_TRUE(b->state.over_active);
  const Rect close = header::label_layout(b->state, 0, m, test_fonts()).second;
  EXPECT_NE(header::hit_test(b->state, close.x + 1, close.y + 1, m, test_fonts()).code, HeaderHit::kClose);
  int frames = 0;
  while (header::animate(b->state, 0.016f, px, py) && frames < 1000) ++frames;
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(b->state.close_fade, 1);
  EXPECT_EQ(header::hit_test(b->state, close.x + 1, close.y + 1, m, test_fonts()),
            (HeaderHit{HeaderHit::kClose, 0}));
  // A dragged tab turns the close fade's target off.
  b->state.tabs.press(px, py, true);
  b->state.tabs.drag_to(px + 10, py);
  header::animate(b->state, 0.016f, px, py);
  EXPECT_FALSE(b->state.over_active);
  EXPECT_LT(b->state.close_fade, 1);
}

// The hover test reuses the active tab's rectangle while the strip is
// settled; every change of what the rectangle depends on must show at once.
TEST(TabHeader, HoverFollowsTheActiveTabThroughEveryLayoutChange) {
  Fixture fx;
  auto b = fx.box(3);
  auto settle = [&] {
    for (int i = 0; i < 400 && header::animate(b->state, 0.016f, -1, -1); ++i) {
    }
  };
  // Probes across the header row and the strip: the left edge, the middle and
  // the right edge of every tab as it is laid out now.
  auto probes_agree = [&](const char* step) {
    const auto active = b->state.active_index();
    ASSERT_TRUE(active) << step;
    for (std::size_t i = 0; i < b->state.tabs.size(); ++i) {
      const Rect r = tab_rect(*b, i);
      for (float x : {r.x + 1, r.x + r.width / 2, r.x + r.width - 1, r.x + r.width + 3}) {
        const float y = r.y + r.height / 2;
        header::animate(b->state, 0.0f, x, y);
        EXPECT_EQ(b->state.over_active, tab_rect(*b, *active).contains(x, y)) << step << " at x " << x;
      }
    }
  };
  settle();
  probes_agree("settled");
  b->state.tabs.set_width(0, b->state.tabs.items[0].width + 60);  // the others slide right
  probes_agree("sliding after a wider first tab");
  settle();
  probes_agree("settled after a wider first tab");
  b->state.tabs.selected = b->state.tabs.items[2].id;
  probes_agree("another tab selected");
  b->state.tabs.strip.x += 100;
  probes_agree("strip moved");
  b->state.tabs.strip.width = 90;  // too narrow: the tabs shrink
  probes_agree("strip narrowed");
  b->state.tabs.scale = 1.5f;
  probes_agree("pixel scale changed");
  b->state.tabs.items[1].width = 20;  // a width written without a slide
  probes_agree("width written directly");
  fx.add(*b, "Epsilon");
  settle();
  probes_agree("tab added and settled");
  b->remove_tab(0);
  probes_agree("first tab removed");
}

// ---- the tab box ---------------------------------------------------------------

TEST(TabBox, TearOffNeedsTwoTabsAndLeavingTheBandWhereAnOnlyTabLiftsItsPanel) {
  Fixture fx;
  auto single = fx.box(1);
  auto [sx, sy] = centre(tab_rect(*single, 0));
  single->pointer_down(sx, sy, fx.ctx);
  EXPECT_EQ(single->pointer_move(sx + 5, sy, fx.ctx).kind, MoveOutcome::Kind::Repaint);  // along the strip
  // Out of the band: never torn off, the box's host carries the panel.
  EXPECT_EQ(single->pointer_move(sx + 5, sy + 200, fx.ctx).kind, MoveOutcome::Kind::Lift);
  EXPECT_FALSE(single->pressed_header);
  EXPECT_EQ(single->state.tabs.size(), 1u);
  EXPECT_FALSE(single->state.tabs.dragging()) << "the caption went back into its strip";
  single->pointer_up(sx, sy + 200);

  Fixture fx4;
  auto b = fx4.box(4);
  b->select_tab(b->state.tabs.items[0].id, fx4.ctx);
  auto [x, y] = centre(tab_rect(*b, 3));
  b->pointer_down(x, y, fx4.ctx);
  b->pointer_move(x + 5, y, fx4.ctx);
  EXPECT_EQ(b->pointer_move(x + 5, 30 + 8, fx4.ctx).kind, MoveOutcome::Kind::Repaint);  // exactly 8 px below
  auto out = b->pointer_move(x + 5, 30 + 8.5f, fx4.ctx);
  ASSERT_EQ(out.kind, MoveOutcome::Kind::TornOff);
  auto torn = downcast<TabBox>(out.torn);
  ASSERT_TRUE(torn);
  EXPECT_EQ(torn->active_title(), "Tab t3");
  EXPECT_EQ(b->active_title(), "Tab t2");  // pressing selected it; index 3 gives way to index 2
  EXPECT_FALSE(b->pressed_header);
  // Tearing off the selected tab at index 0 selects the new first tab; at 1, index 0.
  for (auto [index, want] : {std::pair{std::size_t{0}, "Tab t1"}, std::pair{std::size_t{1}, "Tab t1"}}) {
    b->layout(metrics(), test_fonts());
    b->select_tab(b->state.tabs.items[index].id, fx4.ctx);
    auto [tx, ty] = centre(tab_rect(*b, index));
    b->pointer_down(tx, ty, fx4.ctx);
    b->pointer_move(tx + 5, ty, fx4.ctx);
    ASSERT_EQ(b->pointer_move(tx + 5, -20, fx4.ctx).kind, MoveOutcome::Kind::TornOff);
    EXPECT_EQ(b->active_title(), want);
  }
}

TEST(TabBox, DoublePressWithinTheWindowAsksForARename) {
  Fixture fx;
  auto b = fx.box(2);
  auto [x, y] = centre(tab_rect(*b, 0));
  fx.ctx.now = 10.0;
  b->pointer_down(x, y, fx.ctx);
  b->pointer_up(x, y);
  fx.ctx.now = 10.39;
  b->pointer_down(x, y, fx.ctx);
  b->pointer_up(x, y);
  EXPECT_EQ(b->take_rename_request(), "t0");
  EXPECT_FALSE(b->take_rename_request());
  fx.ctx.now = 10.5;  // a third quick press only starts a new memory
  b->pointer_down(x, y, fx.ctx);
  b->pointer_up(x, y);
  EXPECT_FALSE(b->take_rename_request());
  auto [x2, y2] = centre(tab_rect(*b, 1));
  fx.ctx.now = 10.6;
  b->pointer_down(x2, y2, fx.ctx);
  b->pointer_up(x2, y2);
  EXPECT_FALSE(b->take_rename_request());
  EXPECT_TRUE(b->rename_instance("t1", "Renamed", fx.ctx));
  EXPECT_EQ(b->state.tabs.items[1].value.caption.text, "Renamed");
  EXPECT_FALSE(b->rename_instance("nope", "x", fx.ctx));
}

TEST(TabBox, AbsorbAppendsTheOtherBoxesTabs) {
  Fixture fx;
  auto a = fx.box(2);
  auto other = fx.box(2);
  std::unique_ptr<PanelContent> boxed = std::move(other);
  a->absorb(std::move(boxed), fx.ctx);
  ASSERT_EQ(a->state.tabs.size(), 4u);
  EXPECT_EQ(a->state.tabs.items[2].value.caption.text, "Tab t2");
  EXPECT_EQ(a->active_title(), "Tab t3");
}

TEST(TabBox, SwitchFadesOnlyForSelectTab) {
  Fixture fx;
  auto b = fx.box(2);
  PanelCtx& ctx = fx.ctx;
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext pc{r, test_fonts(), pal};
  b->paint(pc, {0, 0, 800, 400}, ctx);
  b->select_instance("t1", ctx);
  EXPECT_FALSE(b->fade_overlay());
  b->select_tab(b->state.tabs.items[0].id, ctx);
  auto o = b->fade_overlay();
  ASSERT_TRUE(o);
  EXPECT_FLOAT_EQ(o->alpha, 1);
  b->tick(0.1f, -1, -1, "arrow-square-out");
  o = b->fade_overlay();
  ASSERT_TRUE(o);
  EXPECT_NEAR(o->alpha, 0.5f, 1e-5);
  b->tick(0.2f, -1, -1, "arrow-square-out");
  EXPECT_FALSE(b->fade_overlay());
}

TEST(TabBox, WheelRoutingFrontingAndButtons) {
  Fixture fx;
  auto b = fx.box(1);
  fx.log.calls.clear();
  EXPECT_FALSE(b->wheel(100, 10, 1, false));  // over the header, no popup
  EXPECT_TRUE(b->wheel(100, 200, 1, false));
  EXPECT_TRUE(b->wheel(100, 200, 1, true));  // the zoom flag reaches the content
  static_cast<Fake*>(b->selected_content())->popup = true;
  EXPECT_TRUE(b->wheel(100, 10, 1, false));
  EXPECT_EQ(fx.log.calls, (std::vector<std::string>{"t0:wheel", "t0:zoom", "t0:wheel"}));
  fx.log.calls.clear();
  b->set_fronted(true);
  b->set_fronted(true);
  EXPECT_EQ(fx.log.calls, std::vector<std::string>{"t0:front"});
  b->set_maximized(true);
  EXPECT_EQ(b->state.buttons[1].icon, "arrows-in-simple");
  EXPECT_EQ(b->state.buttons[0].icon, "dots-three");
  EXPECT_EQ(b->state.buttons[2].icon, "arrow-square-out");
  EXPECT_EQ(b->state.buttons[3].icon, "x");
  // Panel buttons: configure yields an event, close and maximise answer.
  const auto rects = header::button_rects(b->state, metrics());
  auto press = [&](std::size_t i) {
    const auto req = b->pointer_down(rects[i].x + 2, rects[i].y + 2, fx.ctx);
    b->pointer_up(rects[i].x + 2, rects[i].y + 2);
    return req;
  };
  EXPECT_EQ(press(0), PanelRequest::None);
  EXPECT_EQ(b->take_event(), (TabEvent{"dataview:configure", "t0"}));
  EXPECT_EQ(press(1), PanelRequest::ToggleMaximize);
  EXPECT_EQ(press(2), PanelRequest::PopOut);
  EXPECT_EQ(press(3), PanelRequest::Close);
  // The add button makes a tab and says so.
  const Rect add = header::add_rect(b->state, metrics());
  b->pointer_down(add.x + 2, add.y + 2, fx.ctx);
  EXPECT_EQ(b->take_event(), (TabEvent{"tabpane:new", "t1"}));
  EXPECT_EQ(b->state.tabs.size(), 2u);
}

TEST(TabBox, EmptyBoxSnapshotRevisionAndLabel) {
  Fixture fx;
  auto b = fx.box(0);
  const auto [sel, tabs] = b->snapshot();
  EXPECT_FALSE(sel);
  EXPECT_TRUE(tabs.empty());
  EXPECT_EQ(b->revision(), base::splitmix64_mix(base::kSplitMixIncrement - 1));
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext pc{r, test_fonts(), pal};
  b->paint(pc, {10, 20, 400, 300}, fx.ctx);
  ASSERT_EQ(r.texts(), std::vector<std::string>{"no tabs \u2014 press + to add one"});
  EXPECT_EQ(r.of("text")[0].rect.x, 26);
  EXPECT_EQ(r.of("text")[0].rect.y, 50);
  // With tabs: the revision follows the contents and fails with one unknown.
  auto c = fx.box(2);
  const auto r1 = c->revision();
  ASSERT_TRUE(r1);
  static_cast<Fake*>(c->state.tabs.items[1].value.content.get())->rev = 2;
  EXPECT_NE(c->revision(), r1);
  static_cast<Fake*>(c->state.tabs.items[1].value.content.get())->rev.reset();
  EXPECT_FALSE(c->revision());
  EXPECT_EQ(c->snapshot().second[1].instance_id, "t1");
}

// ---- painters --------------------------------------------------------------------

TEST(TabPaint, CrossfadeDisabledButtonsAndHiddenTabs) {
  Fixture fx(true);
  auto b = fx.box(0, {0, 0, 420, 300});
  for (int i = 0; i < 6; ++i) fx.add(*b, "Quarterly " + std::to_string(i));
  const TabMetrics m = metrics();
  b->state.tabs.selected = b->state.tabs.items[0].id;
  b->layout(m, test_fonts());
  b->state.appear.reset();  // the second tab's opening is over
  std::size_t prev = 1;
  while (b->state.is_hidden(b->state.tabs.items[prev].id)) ++prev;
  ASSERT_LT(prev, b->state.tabs.size());
  b->state.unselect = TabFade{b->state.tabs.items[prev].id, 0.5f, 0.18f};
  b->state.buttons[2].enabled = 0;
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext pc{r, test_fonts(), pal};
  header::paint(pc, b->state, m, b->paint_cache, {-1e9, -1e9}, {0, 0, 420, 300}, {0, 0, 420, 300});
  // Two tab bodies (previous and active) at half the active alpha each.
  std::vector<ui_core_test::Op> bodies;
  for (const auto& op : r.of("round")) {
    if (op.radii[2] == 0 && op.radii[0] > 0 && op.rect.height == 30) bodies.push_back(op);
  }
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NEAR(bodies[0].colour.a, 0.5f, 1e-5);
  EXPECT_NEAR(bodies[1].colour.a, 0.5f, 1e-5);
  // Hidden tabs get no caption; the active content is painted.
  std::size_t captions = 0;
  for (const auto& t : r.texts()) captions += t.rfind("Quarterly", 0) == 0;
  EXPECT_EQ(captions, b->state.tabs.size() - b->state.overflow.size());
  // The disabled pop-out button's icon at 40 %.
  const auto icons = r.of("icon");
  const auto it = std::find_if(icons.begin(), icons.end(), [](const auto& o) { return o.name == "arrow-square-out"; });
  ASSERT_NE(it, icons.end());
  EXPECT_NEAR(it->colour.a, 0.4f * 0.5f, 1e-5);
  EXPECT_TRUE(std::count(fx.log.calls.begin(), fx.log.calls.end(), "x0:paint"));
}

TEST(TabPaint, RowStyleLineIndicatorAndCaptions) {
  Fixture fx;
  auto b = fx.box(3);
  RowStyle st;
  st.line = {1, 1, 1, 1};
  st.indicator = {1, 0, 0, 1};
  st.hover = {0, 0, 1, 1};
  st.caption_active = {1, 2, 3};
  st.caption_normal = {4, 5, 6};
  st.caption_hovered = {7, 8, 9};
  auto layouts = header::label_layouts(b->state, metrics(), test_fonts());
  Recorder r;
  const Rect t1 = tab_rect(*b, 1);
  header::paint_row(r, b->state, st, {t1.x + 5, t1.y + 5}, 1, {0, 0, 800, 400}, layouts,
                    Rect{t1.x, 0, t1.width, 2}, 2.0f);
  const auto fills = r.of("fill");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_FLOAT_EQ(fills[0].rect.height, 1);  // the bottom line, one logical px at scale 2
  EXPECT_FLOAT_EQ(fills[1].rect.x, t1.x);
  const auto texts = r.of("text");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].colour.r, 1);  // active
  EXPECT_EQ(texts[1].colour.r, 7);  // hovered
  EXPECT_EQ(texts[2].colour.r, 4);
  EXPECT_EQ(r.of("round").size(), 1u);  // hover background
}

TEST(TabPaint, ActiveCloseButtonShowsWithItsFade) {
  Fixture fx;
  auto b = fx.box(2);
  b->state.appear.reset();
  const TabMetrics m = metrics();
  Recorder r;
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  ui_core::PaintContext pc{r, test_fonts(), pal};
  const Rect close = header::label_layout(b->state, *b->state.active_index(), m, test_fonts()).second;
  auto close_icons = [&] {
    std::size_t n = 0;
    for (const auto& op : r.of("icon")) n += op.name == "x" && close.contains(op.rect.x + 1, op.rect.y + 1);
    return n;
  };
  b->state.close_fade = 0;
  header::paint(pc, b->state, m, b->paint_cache, {-1e9, -1e9}, {0, 0, 800, 400}, {0, 0, 800, 400});
  EXPECT_EQ(close_icons(), 0u) << "no close button before its fade";
  r.ops.clear();
  b->state.close_fade = 1;
  header::paint(pc, b->state, m, b->paint_cache, {-1e9, -1e9}, {0, 0, 800, 400}, {0, 0, 800, 400});
  EXPECT_EQ(close_icons(), 1u);
}

// The active tab's shape: a body over the visible rect with rounded top
// corners (the radius at most half the width) and outward feet of the
// flare at its bottom corners, the right one the left one's mirror. A first
// tab flush with the strip's start has no left foot, and no foot reaches
// left of the strip. The feet are built once per flare.
TEST(TabPaint, TheActiveShapeHasRoundedTopCornersAndOutwardFeet) {
  struct Case {
    const char* what;
    std::size_t active;
    float offset;  // slide offset of the first tab
    float radius;
    bool left_foot;
  };
  const Case cases[] = {
      {"first tab, flush with the strip", 0, 0, 6, false},
      {"second tab", 1, 0, 6, true},
      {"first tab sliding in from the right", 0, 3, 6, true},
      {"radius wider than half the tab", 1, 0, 500, true},
  };
  const float kQuarterCut = 1 - 3.14159265f / 4;  // a flare square less the quarter disc
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture fx;
    auto b = fx.box(3);
    TabMetrics m = metrics();
    m.tab_corner_radius = c.radius;
    b->state.appear.reset();
    b->state.tabs.selected = b->state.tabs.items[c.active].id;
    b->state.tabs.items[0].offset = c.offset;
    b->layout(m, test_fonts());
    const Rect vis = header::visible_rect(b->state, c.active, m);
    Recorder r;
    const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
    ui_core::PaintContext pc{r, test_fonts(), pal};
    header::paint(pc, b->state, m, b->paint_cache, {-1e9, -1e9}, {0, 0, 800, 400}, {0, 0, 800, 400});
    std::vector<ui_core_test::Op> bodies;
    for (const auto& op : r.of("round"))
      if (op.radii[2] == 0 && op.radii[3] == 0 && op.radii[0] > 0) bodies.push_back(op);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].rect, vis);
    const float radius = std::min(c.radius, vis.width / 2);
    EXPECT_FLOAT_EQ(bodies[0].radii[0], radius);
    EXPECT_FLOAT_EQ(bodies[0].radii[1], radius);
    // Sort the feet by side; each lies in the flare square beside a bottom
    // corner and fills it but for the quarter disc.
    const float f = m.tab_flare, bottom = vis.y + vis.height;
    float left_area = 0, right_area = 0;
    for (const auto& t : r.triangles) {
      const auto& p = t.points;
      const float area = std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2;
      for (const auto& q : p) {
        EXPECT_GE(q.y, bottom - f - 1e-3f);
        EXPECT_LE(q.y, bottom + 1e-3f);
      }
      if (p[0].x <= vis.x + 1e-3f && p[1].x <= vis.x + 1e-3f && p[2].x <= vis.x + 1e-3f) {
        for (const auto& q : p) EXPECT_GE(q.x, vis.x - f - 1e-3f);
        EXPECT_FLOAT_EQ(t.clip.x, b->state.tabs.strip.x) << "cut at the strip's start";
        left_area += area;
      } else {
        for (const auto& q : p) {
          EXPECT_GE(q.x, vis.x + vis.width - 1e-3f);
          EXPECT_LE(q.x, vis.x + vis.width + f + 1e-3f);
        }
        right_area += area;
      }
    }
    // Up to the 12 chords of the arc (0.08 at a flare of 6).
    EXPECT_NEAR(right_area, f * f * kQuarterCut, 0.1f);
    EXPECT_NEAR(left_area, c.left_foot ? f * f * kQuarterCut : 0.0f, 0.1f);
    EXPECT_EQ(b->paint_cache.builds, 1u);
    header::paint(pc, b->state, m, b->paint_cache, {-1e9, -1e9}, {0, 0, 800, 400}, {0, 0, 800, 400});
    EXPECT_EQ(b->paint_cache.builds, 1u) << "the same flare reuses its feet";
  }
  PaintCache cache;
  cache.ensure(6);
  ASSERT_EQ(cache.right_foot.size(), cache.left_foot.size());
  for (std::size_t i = 0; i < cache.left_foot.size(); ++i) {
    const auto l = cache.left_foot[i], q = cache.right_foot[cache.right_foot.size() - 1 - i];
    EXPECT_EQ(q.x, -l.x);
    EXPECT_EQ(q.y, l.y);
  }
  cache.ensure(8);
  EXPECT_EQ(cache.builds, 2u);
}

// A header icon button: the hover entries while the pointer is in its
// square (edges included), else the normal ones; a background only while
// its alpha is positive; the icon fitted into the square less the inset,
// its alpha the entry's times the opacity.
TEST(TabPaint, IconButtonsTakeTheHoverEntriesUnderThePointerAndTheirInset) {
  struct Case {
    const char* what;
    std::pair<double, double> pointer;
    float background_alpha;
    float opacity;
    bool hovered;
    bool background;
  };
  const Rect sq{100, 4, 22, 22};
  const Case cases[] = {
      {"pointer away", {0, 0}, 0.5f, 1, false, true},
      {"pointer inside", {110, 10}, 0.5f, 1, true, true},
      {"pointer on the far edge", {122, 26}, 0.5f, 1, true, true},
      {"transparent background", {110, 10}, 0, 1, true, false},
      {"opacity 0", {110, 10}, 0.5f, 0, true, false},
      {"half opacity", {0, 0}, 0.5f, 0.5f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TabMetrics m = metrics();
    for (auto& e : m.button_background) e.a = c.background_alpha;
    m.icon_colour[0].a = 0.8f;
    m.icon_colour[1].a = 0.6f;
    Recorder r;
    header::icon_button(r, sq, m, c.pointer, c.opacity, "x", 3);
    const auto& bg = m.button_background[c.hovered ? 1 : 0];
    const auto rounds = r.of("round");
    ASSERT_EQ(rounds.size(), c.background ? 1u : 0u);
    if (c.background) {
      EXPECT_EQ(rounds[0].rect, sq);
      EXPECT_EQ(rounds[0].radii[0], m.button_corner_radius);
      EXPECT_EQ(rounds[0].colour.r, bg.r);
      EXPECT_FLOAT_EQ(rounds[0].colour.a, bg.a * c.opacity);
    }
    const auto icons = r.of("icon");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].rect, (Rect{103, 7, 16, 16}));
    const auto& ic = m.icon_colour[c.hovered ? 1 : 0];
    EXPECT_EQ(icons[0].colour.r, ic.r);
    EXPECT_FLOAT_EQ(icons[0].colour.a, ic.a * c.opacity);
  }
}

TEST(TabBox, ReplaceComponentAndVisitAndRestore) {
  Fixture fx;
  auto b = fx.box(2);
  b->set_fronted(true);
  EXPECT_TRUE(b->replace_component("t0", std::make_unique<Fake>("t9", &fx.log)));
  EXPECT_EQ(b->active_instance_id(), "t9");
  EXPECT_FALSE(b->replace_component("missing", std::make_unique<Fake>("tx", &fx.log)));
  std::vector<std::string> seen;
  b->for_each_component([&](std::string_view id, std::any c) {
    seen.emplace_back(id);
    EXPECT_TRUE(std::any_cast<Fake*>(&c));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"t9", "t1"}));
  EXPECT_EQ(b->restore_personal("t1", "{}"), (std::pair{true, false}));
  EXPECT_EQ(b->restore_personal("nope", "{}"), (std::pair{false, false}));
  EXPECT_TRUE(b->select_instance("t1", fx.ctx));
  EXPECT_EQ(b->active_title(), "Tab t1");
  EXPECT_FALSE(b->fade_overlay());
}

// Drag boxes, the component registry and placeholders.
#include <gtest/gtest.h>

#include <cmath>

#include "recorder.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-core/dragbox.hpp"
#include "ui-core/registry.hpp"

using namespace ui_core;
using ui_core_test::Recorder;

namespace {

// Items start at 0, 100 and 200 in a strip with 100 to spare, so none has to shrink. The position
// sums in the tests rest on these numbers.
DragBox<char> three() {
  DragBox<char> b;
  b.strip = {0, 0, 400, 30};
  for (char c : {'a', 'b', 'c'}) b.insert(b.size(), c, b.next_id++, 100);
  return b;
}

std::string order(const DragBox<char>& b) {
  std::string s;
  for (const auto& it : b.items) s.push_back(it.value);
  return s;
}

}  // namespace

// A press selects at once, but a drag begins only when the pointer has moved 3 px: 2.9 leaves the
// order and the offsets untouched, 3.0 starts it.
TEST(DragBox, ThresholdStartsTheDrag) {
  DragBox<char> b = three();
  EXPECT_EQ(b.press(150, 10, true), (std::pair{true, std::size_t{1}}));
  EXPECT_EQ(b.selected, 1u);
  b.drag_to(152.9f, 10);
  EXPECT_FALSE(b.dragging());
  b.drop();
  EXPECT_EQ(order(b), "abc");
  for (const auto& it : b.items) EXPECT_EQ(it.offset, 0);
  b.press(150, 10, true);
  b.drag_to(153.0f, 10);
  EXPECT_TRUE(b.dragging());
}

// 'b' is grabbed 50 px in, so its left edge follows the pointer less 50. At -49 that edge is at
// 51, short of the middle of 'a' at 50; at -51 it is at 49 and the two swap.
TEST(DragBox, SwapsPastTheNeighboursMiddleAndSlides) {
  for (auto [dx, want] : {std::pair{-49.0f, "abc"}, std::pair{-51.0f, "bac"}}) {
    DragBox<char> b = three();
    b.press(150, 10, true);
    b.drag_to(150 + dx, 10);
    EXPECT_EQ(order(b), want);
    if (std::string(want) == "bac") {
      EXPECT_FLOAT_EQ(b.items[1].offset, -100);  // 'a' moved right but still shows at 0
      EXPECT_FLOAT_EQ(b.items[0].offset, 0);     // the dragged item follows the pointer
      EXPECT_TRUE(b.settle(0.1f));
      // One step decays the offset exponentially: -100 × e^-0.975 is about -37.7.
      EXPECT_NEAR(b.items[1].offset, -100 * std::exp(-0.975f), 1e-3);
      // The cap on the steps ends the loop even if the motion never comes to rest.
      for (int i = 0; i < 100 && b.settle(0.1f); ++i) {
      }
      // Exactly 0, which decay alone would only approach, so `settle` has to finish the last
      // stretch itself.
      EXPECT_EQ(b.items[1].offset, 0);
    }
  }
}

TEST(DragBox, DraggedItemStaysInTheStripAndDropSlidesHome) {
  DragBox<char> b = three();
  b.strip = {0, 0, 300, 30};
  b.press(250, 10, true);  // 'c', grabbed 50 px in
  b.drag_to(1000, 10);
  auto lay = b.layout();
  EXPECT_FLOAT_EQ(b.item_pos(2, lay), 200);  // clamped to extent − width
  b.drag_to(240, 10);
  lay = b.layout();
  EXPECT_FLOAT_EQ(b.item_pos(2, lay), 190);
  b.drop();
  // Its slot is at 200 and it was let go at 190, so it starts 10 to the left and slides home.
  EXPECT_FLOAT_EQ(b.items[2].offset, -10);
  EXPECT_FALSE(b.drag);
  // A zero-distance drop gives no offset.
  b.items[2].offset = 0;
  b.press(250, 10, true);
  b.drag_to(250, 14);
  b.drag_to(250, 10);
  b.drop();
  EXPECT_EQ(b.items[2].offset, 0);
}

// Both ways of taking an item out end a running drag. `remove` also clears the selection when its
// item goes, and `take_dragged` has nothing to give once the drag is over.
TEST(DragBox, RemovalsClearSelectionAndDrag) {
  DragBox<char> b = three();
  b.press(150, 10, true);
  b.drag_to(160, 10);
  auto gone = b.remove(1);
  EXPECT_EQ(gone.value, 'b');
  EXPECT_FALSE(b.selected);
  EXPECT_FALSE(b.drag);
  EXPECT_FLOAT_EQ(b.items[1].offset, 100);  // 'c' slides left from where it was
  EXPECT_FALSE(b.take_dragged());
  b.press(50, 10, true);
  b.drag_to(60, 10);
  auto taken = b.take_dragged();
  ASSERT_TRUE(taken);
  EXPECT_EQ(std::get<0>(*taken), 'a');
  // The point is where the item was grabbed at the press, not the pointer's later position of 60.
  EXPECT_EQ(std::get<1>(*taken), (std::pair{50.0f, 10.0f}));
  EXPECT_EQ(order(b), "c");
  EXPECT_EQ(b.ids_except(0, 1, 5), std::vector<std::uint64_t>{2});
}

// Three items of 100 share a strip of 100. At scale 1.5 a device pixel is 2/3 of a logical one, so
// both edges of each item must be multiples of that; the tolerance of 0.7 on the total allows
// about one device pixel.
TEST(DragBox, ShrinksProportionallyAndSnapsAtTheScale) {
  DragBox<char> b = three();
  b.strip = {0, 0, 100, 30};
  b.scale = 1.5f;
  b.min_width = 10;
  const auto lay = b.layout();
  for (const auto& [pos, w] : lay) {
    EXPECT_NEAR(std::round(pos * 1.5f), pos * 1.5f, 1e-4);
    EXPECT_NEAR(std::round((pos + w) * 1.5f), (pos + w) * 1.5f, 1e-4);
  }
  EXPECT_NEAR(lay.back().first + lay.back().second, 100, 0.7);
  // Offsets below half a pixel are never started.
  b.set_width(0, 100.2f);
  for (const auto& it : b.items) EXPECT_TRUE(it.offset == 0 || std::abs(it.offset) >= 0.5f);
}

// ---- registry and placeholder ----------------------------------------------

namespace {

// The number tells which registered factory built the content.
class Named final : public QuietContent {
 public:
  explicit Named(int which) : which(which) {}
  int which;
};

ComponentKind kind(std::string id, int which) {
  ComponentKind k;
  k.type_id = std::move(id);
  k.title = "T";
  k.factory = std::make_shared<const ComponentFactory>(
      [which](TabEnv*, const TabMetrics&, std::string_view, SharedText) { return std::make_unique<Named>(which); });
  return k;
}

}  // namespace

// Covers creation by type id. The later "dataview.v1" replaces the earlier, so its factory's 3
// comes back. An id without a registration is still accepted and yields a placeholder that keeps
// its ids and configuration, while a kind's own `accepts` can refuse.
TEST(Registry, LastRegistrationWinsAndUnknownKindsArePlaceholders) {
  auto& f = test_fonts();
  ComponentRegistry r;
  r.register_kind(kind("dataview.v1", 1));
  r.register_kind(kind("hub.v1", 2));
  r.register_kind(kind("dataview.v1", 3));
  auto c = r.create("dataview.v1", "i1", nullptr, TabMetrics{}, nullptr, f);
  ASSERT_TRUE(dynamic_cast<Named*>(c.get()));
  EXPECT_EQ(dynamic_cast<Named*>(c.get())->which, 3);
  EXPECT_TRUE(r.accepts("nope.v9", nullptr));
  ComponentKind picky = kind("table.v1", 4);
  picky.accepts = [](std::string_view, const std::string* cfg) { return cfg != nullptr; };
  r.register_kind(picky);
  EXPECT_FALSE(r.accepts("table.v1", nullptr));

  const auto cfg = std::make_shared<const std::string>("{\"a\":1}");
  auto p = r.create("chart.v7", "inst-9", cfg, TabMetrics{}, nullptr, f);
  EXPECT_EQ(p->ids(), (std::pair<std::string, std::string>{"chart.v7", "inst-9"}));
  ASSERT_TRUE(p->config_json());
  EXPECT_EQ(*p->config_json(), *cfg);
  EXPECT_NE(p->config_json().get(), cfg.get());  // a copy of the stored bytes
  EXPECT_FALSE(p->personal_json());
  EXPECT_EQ(p->revision(), 0u);
  // Each restore stores its bytes and raises the revision by one, so two restores give 2 and the
  // later text.
  EXPECT_TRUE(p->restore_personal("one"));
  EXPECT_TRUE(p->restore_personal("two"));
  EXPECT_EQ(p->revision(), 2u);
  EXPECT_EQ(*p->personal_json(), "two");
  EXPECT_TRUE(p->needs_paint());
  EXPECT_FALSE(p->as_any().has_value());
  EXPECT_EQ(p->cursor_at(1, 1), kDefaultCursor);
}

// The message is inset by 16 on each side: 100 + 16 = 116, and 400 - 32 = 368 remains for the
// text.
TEST(Registry, PlaceholderPaintsItsMessageInsideItsBounds) {
  auto& f = test_fonts();
  auto p = Placeholder::make("chart.v7", "i", nullptr, TabMetrics{}, f);
  const auto pal = ui_paint::Palette::from_theme(ui_paint::Theme::dark());
  Recorder r;
  PaintContext ctx{r, f, pal};
  p->set_bounds({100, 50, 400, 300});
  p->paint(ctx, {100, 50, 400, 300});
  ASSERT_EQ(r.texts(), std::vector<std::string>{"Unknown component: chart.v7"});
  EXPECT_EQ(r.of("text")[0].rect.x, 116);
  EXPECT_EQ(r.of("text")[0].rect.y, 66);
  EXPECT_FLOAT_EQ(p->message.max_width, 368);
  // A width of 20 would leave -12 for the text, so the limit stops at 0.
  p->set_bounds({0, 0, 20, 300});
  p->paint(ctx, {0, 0, 20, 300});
  EXPECT_FLOAT_EQ(p->message.max_width, 0);
}

#include "markdown/view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "markdown/body.hpp"
#include "recorder.hpp"
#include "text-engine/testing/fonts.hpp"

namespace markdown {
namespace {

StyleHandle plain_style() { return std::make_shared<const MarkdownStyle>(MarkdownStyle::light()); }

// A content of a fixed height that answers presses as told.
struct Fake final : BlockContent {
  float h = 100;
  bool fold = false;
  BlockOutcome on_press;
  int releases = 0;
  int layouts = 0;
  int dropped = 0;  // release_layout calls
  void release_layout() override { ++dropped; }
  float layout(float, text_engine::FontSystem&) override {
    ++layouts;
    return h;
  }
  void paint(Rect, Rect, const PaintExtra&, ui_paint::Paint&) override {}
  bool collapsible() const override { return fold; }
  BlockOutcome event(const BlockEvent& e, Rect) override {
    if (e.kind == 2) ++releases;
    return e.kind == 0 ? on_press : BlockOutcome{};
  }
};

BlockSpec spec(std::uint64_t key, std::string text = {}) {
  BlockSpec s;
  s.key = key;
  s.text = std::move(text);
  return s;
}

Fake* add_fake(MarkdownView& v, std::uint64_t key, float h) {
  auto f = std::make_unique<Fake>();
  f->h = h;
  Fake* raw = f.get();
  v.insert_block(v.blocks().size(), spec(key), std::move(f));
  return raw;
}

TEST(MarkdownView, TopsCountUnmeasuredBlocksAsGapsOnly) {
  MarkdownView v(plain_style());
  EXPECT_EQ(v.visible_range(), (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(v.selected_text(), "");
  EXPECT_EQ(v.position_at(5, 5), std::nullopt);

  v.set_viewport(Rect{0, 0, 400, 40});
  add_fake(v, 1, 100);
  add_fake(v, 2, 200);
  add_fake(v, 3, 50);
  v.tick(0.016f, test_fonts());  // lays out only the first (visible) block, then the queue
  // Measure by hand what a tick would leave unmeasured: block 2 never laid out.
  MarkdownView w(plain_style());
  w.set_viewport(Rect{0, 0, 400, 2000});
  add_fake(w, 1, 100);
  add_fake(w, 2, 0);
  add_fake(w, 3, 50);
  w.tick(0, test_fonts());
  EXPECT_EQ(w.tops(), (std::vector<float>{0, 108, 116, 166}));
  EXPECT_EQ(w.scroll.content, 166.0f);
  // All three measured, the visible range follows the offset.
  EXPECT_EQ(v.tops(), (std::vector<float>{0, 108, 316, 366}));
  v.follow_tail = false;
  v.scroll.offset = 108;
  EXPECT_EQ(v.visible_range(), (std::pair<std::size_t, std::size_t>{1, 2}));
  v.scroll.offset = 100;
  EXPECT_EQ(v.visible_range(), (std::pair<std::size_t, std::size_t>{0, 2}));
}

// An inserted block is the only one laid out again: blocks before and after
// it keep their layouts, a block still queued is laid out once at its new
// index, and the tops take the new block in.
TEST(MarkdownView, InsertedBlockAloneIsLaidOut) {
  for (const std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
    SCOPED_TRACE(at);
    MarkdownView v(plain_style());
    v.set_viewport(Rect{0, 0, 400, 2000});
    std::vector<Fake*> fakes;
    for (std::uint64_t k = 1; k <= 4; ++k) fakes.push_back(add_fake(v, k, 10));
    v.tick(0, test_fonts());
    for (Fake* f : fakes) ASSERT_EQ(f->layouts, 1);
    auto f = std::make_unique<Fake>();
    f->h = 30;
    Fake* added = f.get();
    v.insert_block(at, spec(9), std::move(f));
    EXPECT_EQ(v.queue_size(), 1u);
    v.tick(0, test_fonts());
    for (Fake* g : fakes) EXPECT_EQ(g->layouts, 1);
    EXPECT_EQ(added->layouts, 1);
    EXPECT_EQ(v.blocks()[at].spec.key, 9u);
    EXPECT_EQ(v.scroll.content, 4 * 10.0f + 30 + 4 * 8);
    EXPECT_EQ(v.tops()[at + 1] - v.tops()[at], at < 4 ? 30.0f + 8 : 30.0f);  // no gap after the last
  }
  // Blocks below the viewport wait in the queue; an insert above them keeps
  // each queued once, at its shifted index.
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 20});
  Fake* first = add_fake(v, 1, 100);
  Fake* second = add_fake(v, 2, 100);
  Fake* third = add_fake(v, 3, 100);
  auto f = std::make_unique<Fake>();
  Fake* added = f.get();
  v.insert_block(1, spec(9), std::move(f));
  for (int i = 0; i < 3; ++i) v.tick(0, test_fonts());
  EXPECT_EQ(first->layouts, 1);
  EXPECT_EQ(second->layouts, 1);
  EXPECT_EQ(third->layouts, 1);
  EXPECT_EQ(added->layouts, 1);
  EXPECT_EQ(v.queue_size(), 0u);
}

// The tops are summed again only from the first block an edit touched: after
// every kind of edit they must still be the sums of the blocks' animated
// heights and gaps, as a sum from the start gives.
void expect_tops_are_sums(const MarkdownView& v, const char* step) {
  const auto& blocks = v.blocks();
  ASSERT_EQ(v.tops().size(), blocks.size() + 1) << step;
  float s = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(v.tops()[i], s) << step << " top " << i;
    if (!std::isnan(blocks[i].height)) s += v.animated_height(i);
    if (i + 1 < blocks.size()) s += 8;
  }
  EXPECT_EQ(v.tops().back(), s) << step;
  EXPECT_EQ(v.scroll.content, s) << step;
}

TEST(MarkdownView, TopsStayTheSumsAfterEveryEdit) {
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 5000});
  std::vector<Fake*> fakes;
  for (std::uint64_t k = 1; k <= 6; ++k) fakes.push_back(add_fake(v, k, float(10 * k)));
  v.tick(0, test_fonts());
  expect_tops_are_sums(v, "start");
  fakes[5]->fold = true;
  struct Step {
    const char* name;
    std::function<void()> edit;
  } steps[] = {
      {"pushed at the end (the old last block gains its gap)", [&] { add_fake(v, 7, 70); }},
      {"inserted in the middle", [&] { v.insert_block(2, spec(8), std::make_unique<Fake>()); }},
      {"removed the first", [&] { v.remove_block(1); }},
      {"removed the last", [&] { v.remove_block(7); }},
      {"content replaced with a taller one",
       [&] {
         auto f = std::make_unique<Fake>();
         f->h = 300;
         v.replace_content(3, std::move(f));
       }},
      {"collapsed while animating", [&] { v.set_collapsed(6, true); }},
      {"grown in place and laid out again",
       [&] {
         fakes[1]->h = 55;
         v.upsert_block(2, spec(2), std::make_unique<Fake>());
       }},
  };
  for (const Step& step : steps) {
    step.edit();
    for (int i = 0; i < 3; ++i) {
      v.tick(0.05f, test_fonts());
      expect_tops_are_sums(v, step.name);
    }
  }
}

// Only blocks far from the viewport drop their layouts, once each, and an
// insert above a laid-out block keeps it tracked at its new index.
TEST(MarkdownView, FarAwayBlocksDropTheirLayoutsOnce) {
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 100});
  v.follow_tail = false;
  std::vector<Fake*> fakes;
  for (std::uint64_t k = 1; k <= 20; ++k) fakes.push_back(add_fake(v, k, 100));
  for (int i = 0; i < 3; ++i) v.tick(0, test_fonts());  // the queue lays out every block
  for (Fake* f : fakes) ASSERT_EQ(f->layouts, 1);
  // From offset 0 a block is kept while it starts at 300 (three viewports)
  // or above: the fourth starts at 324 and goes with every one after it.
  for (std::size_t i = 0; i < fakes.size(); ++i) EXPECT_EQ(fakes[i]->dropped, i >= 3 ? 1 : 0) << i;
  v.insert_block(0, spec(99), std::make_unique<Fake>());
  v.scroll.offset = 1500;
  for (int i = 0; i < 3; ++i) v.tick(0, test_fonts());
  // The first blocks are now far above and drop theirs; the visible ones
  // were laid out again and keep theirs; the far ones are released.
  EXPECT_EQ(fakes[0]->dropped, 1);
  EXPECT_EQ(fakes[1]->dropped, 1);
  for (Fake* f : fakes) EXPECT_LE(f->dropped, 2);
  const float o = v.scroll.offset;
  for (std::size_t i = 0; i < v.blocks().size(); ++i) {
    const ViewBlock& b = v.blocks()[i];
    if (v.tops()[i] < o + 100 && v.tops()[i + 1] > o) { EXPECT_FALSE(b.released) << i; }
    if (v.tops()[i + 1] < o - 200 || v.tops()[i] > o + 300) {
      EXPECT_TRUE(b.released || std::isnan(b.height)) << i;
    }
  }
}

TEST(MarkdownView, FollowTailEasesNearAndJumpsFar) {
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 100});
  Fake* last = add_fake(v, 1, 90);
  v.tick(0.016f, test_fonts());
  EXPECT_EQ(v.scroll.offset, 0.0f);
  last->h = 150;  // grows within one viewport: eases
  v.replace_content(0, std::make_unique<Fake>(*last));
  EXPECT_TRUE(v.tick(0.016f, test_fonts()));
  EXPECT_GT(v.scroll.offset, 0.0f);
  EXPECT_LT(v.scroll.offset, 50.0f);
  for (int i = 0; i < 200; ++i) v.tick(0.016f, test_fonts());
  EXPECT_NEAR(v.scroll.offset, 50.0f, 0.01f);
  auto big = std::make_unique<Fake>();
  big->h = 1000;  // far: jumps
  v.replace_content(0, std::move(big));
  v.tick(0.016f, test_fonts());
  EXPECT_EQ(v.scroll.offset, 900.0f);

  // Up more than a line stops following; back down within a line resumes.
  EXPECT_FALSE(v.scroll_by(-100));
  EXPECT_FALSE(v.follow_tail);
  EXPECT_TRUE(v.scroll_by(95));
  EXPECT_TRUE(v.follow_tail);
}

// Blocks pushed one after another below a full view, as a transcript grows
// by its owner's sends: a pushed block is queued nowhere, so only the
// visible-range layout can measure it. Each newest block, sitting unmeasured
// at the view's bottom edge, is laid out; the tail reaches its bottom and so
// does a wheel-down after scrolling up. Heights that give an offset that
// does not sum back exactly (a fraction of a pixel) are among the cases.
TEST(MarkdownView, TheNewestPushedBlockBelowAFullViewIsLaidOutAndReached) {
  for (const float h : {60.0f, 37.3f, 101.7f}) {
    SCOPED_TRACE(h);
    MarkdownView v(plain_style());
    v.set_viewport(Rect{0, 0, 400, 100.3f});
    v.default_factory = [h](const BlockSpec&, const StyleHandle&) {
      auto f = std::make_unique<Fake>();
      f->h = h;
      return std::unique_ptr<BlockContent>(std::move(f));
    };
    for (std::uint64_t k = 1; k <= 9; ++k) {
      v.push_block(spec(k));
      for (int i = 0; i < 400 && v.tick(0.016f, test_fonts()); ++i) {
      }
      v.tick(0.016f, test_fonts());
      ASSERT_FALSE(std::isnan(v.blocks().back().height)) << "block " << k << " was never laid out";
      EXPECT_EQ(v.tops().back(), v.tops()[k - 1] + h) << k;
      EXPECT_NEAR(v.scroll.offset, std::max(v.scroll.content - 100.3f, 0.0f), 0.01f) << k;
      EXPECT_EQ(v.visible_range().second, k) << k;
    }
    // Up, then a wheel-down as far as it goes: the newest block's bottom is
    // the view's bottom.
    v.scroll_by(-250);
    v.tick(0.016f, test_fonts());
    EXPECT_FALSE(v.follow_tail);
    v.scroll_by(1000);
    v.tick(0.016f, test_fonts());
    EXPECT_NEAR(v.tops().back() - v.scroll.offset, 100.3f, 0.01f);
  }
}

TEST(MarkdownView, ToggleAnimatesOverItsDuration) {
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 1000});
  Fake* f = add_fake(v, 7, 200);
  f->fold = true;
  f->on_press = BlockOutcome{BlockOutcome::Kind::Toggle, {}, 0};
  v.tick(0.016f, test_fonts());
  EXPECT_EQ(v.animated_height(0), 200.0f);
  EXPECT_EQ(v.pointer_press(50, 50), BlockOutcome::handled());
  EXPECT_TRUE(v.is_collapsed(7));
  EXPECT_TRUE(v.tick(0.09f, test_fonts()));  // half-way
  EXPECT_NEAR(v.animated_height(0), 28 + 172 * 0.5f, 0.01f);
  v.tick(0.09f, test_fonts());
  EXPECT_NEAR(v.animated_height(0), 28.0f, 0.01f);
  EXPECT_FALSE(v.tick(0.09f, test_fonts()));
  EXPECT_EQ(v.tops().back(), 28.0f);
}

TEST(MarkdownView, LinksClicksAndSelectionAcrossBlocks) {
  MarkdownView v(plain_style());
  v.follow_tail = false;
  v.set_viewport(Rect{0, 0, 600, 800});
  v.push_finished(spec(1, "[link](https://x.test) alpha"));
  v.push_finished(spec(2, "bravo charlie"));
  v.push_finished(spec(3, "delta ![i](p.png)"));
  v.push_finished(spec(4, "echo foxtrot"));
  v.tick(0.016f, test_fonts());
  // Press and release on the link without moving: the link.
  const float y0 = v.tops()[0] + 15;
  EXPECT_EQ(v.pointer_press(14, y0), BlockOutcome::none());
  EXPECT_EQ(v.pointer_release(), BlockOutcome::link("https://x.test"));
  EXPECT_FALSE(v.has_selection());
  // With a 10-pixel drag in between: a selection, and Handled.
  v.pointer_press(14, y0);
  EXPECT_TRUE(v.pointer_drag(24, y0));
  EXPECT_EQ(v.pointer_release(), BlockOutcome::handled());
  EXPECT_TRUE(v.has_selection());

  // From the middle of block 2 to the middle of block 4.
  const auto* b2 = dynamic_cast<const MarkdownBody*>(v.blocks()[1].content.get());
  const Block& p2 = b2->blocks()[b2->tree().nodes[0].children[0]];
  const auto& g2 = p2.segments[0].buffer->layout_runs()[0].glyphs;
  const float x2 = p2.x + g2[6].x + 0.2f;  // before "charlie"
  const auto* b4 = dynamic_cast<const MarkdownBody*>(v.blocks()[3].content.get());
  const Block& p4 = b4->blocks()[b4->tree().nodes[0].children[0]];
  const float x4 = p4.x + p4.segments[0].buffer->layout_runs()[0].glyphs[5].x + 0.2f;  // before "foxtrot"
  v.pointer_press(x2, v.tops()[1] + p2.y + 5);
  v.pointer_drag(x4, v.tops()[3] + p4.y + 5);
  v.pointer_release();
  EXPECT_EQ(v.selected_text(), "charlie\n\ndelta \n\necho ");

  markdown_testing::Recorder rec;
  v.paint(rec);
  std::size_t selection_fills = 0;
  for (const auto& f : rec.fills)
    if (f.colour == MarkdownStyle::light().selection) ++selection_fills;
  EXPECT_GE(selection_fills, 4u);  // "charlie", "delta ", the image, "echo "
}

TEST(MarkdownView, KeyedEditsAndClicks) {
  MarkdownView v(plain_style());
  v.set_viewport(Rect{0, 0, 400, 500});
  Fake* a = add_fake(v, 1, 40);
  a->on_press = BlockOutcome{BlockOutcome::Kind::Clicked, {}, 0};
  add_fake(v, 2, 40);
  v.tick(0, test_fonts());
  v.pointer_press(10, 10);
  EXPECT_EQ(v.pointer_release(), (BlockOutcome{BlockOutcome::Kind::Clicked, {}, 1}));
  // A press then a removal: the pressed block is told the press ended.
  v.pointer_press(10, 10);
  v.remove_block(2);
  EXPECT_EQ(a->releases, 2);
  EXPECT_EQ(v.blocks().size(), 1u);
  EXPECT_EQ(v.tops().size(), 2u);
  v.remove_block(99);  // unknown keys are ignored
  v.replace_block(spec(99, "x"));
  EXPECT_EQ(v.blocks().size(), 1u);
  v.set_collapsed(1, true);
  EXPECT_TRUE(v.is_collapsed(1));
  v.replace_block(spec(1, "text"));
  EXPECT_TRUE(v.is_collapsed(1));  // kept across the replacement
  EXPECT_EQ(v.blocks()[0].height, 40.0f);  // nothing jumps before the next tick
}

}  // namespace
}  // namespace markdown

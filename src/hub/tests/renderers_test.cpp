/*
 * Checks how an item's kind picks the block that displays it. Test renderers return a block
 * stamped with a tag, so a cast and a look at the tag show which registration ran. Kinds without a
 * registration end up as a markdown body, whose open last line and style are inspected directly,
 * including after text is appended.
 */
#include "hub/renderers.hpp"

#include <gtest/gtest.h>

#include "markdown/body.hpp"
#include "markdown/style.hpp"

namespace hub {
namespace {

// A block that remembers who built it and from which body.
struct TaggedBlock final : markdown::BlockContent {
  TaggedBlock(std::string t, std::string b) : tag(std::move(t)), body(std::move(b)) {}
  float layout(float, text_engine::FontSystem&) override { return 0; }
  void paint(ui_paint::Rect, ui_paint::Rect, const markdown::PaintExtra&, ui_paint::Paint&) override {}
  std::string tag, body;
};

// The tag is captured by value, so the renderer stays usable after this call returns and can be
// stored in the registry.
ItemRenderer tagged(std::string tag) {
  return [tag](const TranscriptItem& item, const MarkdownTheme&) {
    return std::make_unique<TaggedBlock>(tag, item.body);
  };
}

MarkdownTheme theme() { return std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light()); }

TEST(ItemRenderers, ChoosesByExactKindAndFallsBackToPlainMarkdown) {
  ItemRenderers r;
  r.register_renderer("run", tagged("first"));
  r.register_renderer("run", tagged("second"));  // replaces the first
  const MarkdownTheme t = theme();

  auto run = r.render(TranscriptItem::make(1, 1, 0, "run", "ran"), t);
  auto* block = dynamic_cast<TaggedBlock*>(run.get());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->tag, "second");
  EXPECT_EQ(block->body, "ran");

  // One unrelated kind and two near misses: a different case or a trailing space must not reach
  // the "run" renderer.
  for (std::string_view kind : {"system-data", "Run", "run "}) {
    auto plain = r.render(TranscriptItem::make(2, 1, 0, kind, "positions snapshot"), t);
    auto* body = dynamic_cast<markdown::MarkdownBody*>(plain.get());
    ASSERT_NE(body, nullptr) << kind;
    EXPECT_EQ(body->tail_text(), "positions snapshot");  // the open line: fed, not finished
    EXPECT_EQ(&body->style(), t.get());  // the shared theme, not a copy
  }

  // An empty body still yields a markdown body, with empty text, rather than null.
  auto empty = ItemRenderers::render_plain(TranscriptItem::make(3, 1, 0, "x", ""), t);
  auto* body = dynamic_cast<markdown::MarkdownBody*>(empty.get());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->tail_text(), "");
  EXPECT_TRUE(r.has_renderer("run"));
  EXPECT_FALSE(r.has_renderer("msg"));
}

TEST(ItemRenderers, PlainBlockKeepsStreamingAppends) {
  auto block = ItemRenderers::render_plain(TranscriptItem::make(1, 1, 0, "msg", "Looking at that"), theme());
  block->append_text(" for you…");
  // The cast is to a reference, so a block of another type throws and fails the test. The appended
  // text joins the open line without a break.
  EXPECT_EQ(dynamic_cast<markdown::MarkdownBody&>(*block).tail_text(), "Looking at that for you…");
}

}  // namespace
}  // namespace hub

// Transcript blocks: the block-by-block sync of a conversation's items, and
// the run card's texts, marks, layout and pointer answers.
#include <gtest/gtest.h>

#include <memory>

#include "hub/run_card.hpp"
#include "hub/tests/widgets_fixture.hpp"
#include "hub/transcript.hpp"
#include "markdown/style.hpp"

namespace {

using hub::TranscriptItem;
using hub::transcript::SyncCounts;

// The style is built once and the same shared handle is returned on later calls, so an entry and
// the syncs run on it see one style object and not merely equal ones.
hub::MarkdownTheme theme() {
  static const auto t = std::make_shared<const markdown::MarkdownStyle>(markdown::MarkdownStyle::light());
  return t;
}

// Holds what one sync needs: the renderers, the entry that keeps the blocks between syncs, and the
// set of opened ids. GoogleTest makes a new fixture for each test, so blocks and counts start
// empty.
struct Transcript : ::testing::Test {
  hub::ItemRenderers renderers;
  hub::TranscriptEntry entry{theme()};
  std::unordered_set<std::uint64_t> disclosed;
  // Counts calls of the "msg" renderer, which tells a block that was rebuilt from one that was
  // extended in place.
  int builds = 0;

  void SetUp() override {
    renderers.register_renderer("msg", [this](const TranscriptItem& item, const hub::MarkdownTheme& t) {
      ++builds;
      return hub::ItemRenderers::render_plain(item, t);
    });
  }
  // Takes the items by reference and passes pointers into the caller's vector, so a test changes
  // its items and syncs again to play the next state of the conversation.
  SyncCounts sync(const std::vector<TranscriptItem>& items) {
    std::vector<const TranscriptItem*> refs;
    for (const TranscriptItem& i : items) refs.push_back(&i);
    return hub::transcript::sync_blocks(entry, refs, renderers, theme(), disclosed);
  }
  std::vector<std::uint64_t> keys() const {
    std::vector<std::uint64_t> out;
    for (const auto& b : entry.view.blocks()) out.push_back(*b.spec.key);
    return out;
  }
  // The address serves as identity: if it is the same after a sync, the block's content was kept.
  const markdown::BlockContent* content(std::size_t i) const { return entry.view.blocks()[i].content.get(); }
};

// No store is involved here, so the revision does not rise by itself; a test that wants an edit to
// count as a new revision passes the number.
TranscriptItem msg(std::uint64_t id, std::string body, std::uint32_t revision = 0) {
  TranscriptItem i = TranscriptItem::make(id, 1, std::int64_t(id), "msg", body);
  i.revision = revision;
  return i;
}

// Each case syncs a fresh entry to the first list and then to the second, and compares the counts
// of the second sync. Counts not named in an initialiser are zero, so an unexpected extra rebuild
// or move fails too.
TEST_F(Transcript, SyncByCase) {
  struct Case {
    const char* name;
    std::vector<TranscriptItem> before, after;
    SyncCounts want;
    std::vector<std::uint64_t> keys;
  };
  std::vector<Case> cases;
  cases.push_back({"same list twice", {msg(1, "a"), msg(2, "b")}, {msg(1, "a"), msg(2, "b")}, {}, {1, 2}});
  cases.push_back({"vanished", {msg(1, "a"), msg(2, "b"), msg(3, "c")}, {msg(1, "a"), msg(3, "c")},
                   {.removed = 1}, {1, 3}});
  // Swapping the first two of three blocks counts as one move, not two: once 2 is in front, 1 and
  // 3 already stand in the right order.
  cases.push_back({"moved", {msg(1, "a"), msg(2, "b"), msg(3, "c")}, {msg(2, "b"), msg(1, "a"), msg(3, "c")},
                   {.moved = 1}, {2, 1, 3}});
  cases.push_back({"inserted before", {msg(1, "a"), msg(2, "b")}, {msg(9, "x"), msg(1, "a"), msg(2, "b")},
                   {.created = 1}, {9, 1, 2}});
  cases.push_back({"revised", {msg(1, "a"), msg(2, "b")}, {msg(1, "a"), msg(2, "B", 1)}, {.rebuilt = 1}, {1, 2}});
  // The revision is unchanged and "hel" is the start of "hello", so the block takes just the added
  // text.
  cases.push_back({"grown", {msg(1, "a"), msg(2, "hel")}, {msg(1, "a"), msg(2, "hello")}, {.appended = 1}, {1, 2}});
  // The new text is longer at the same revision but does not start with the old one, so length
  // alone must not lead to an append.
  cases.push_back({"edited in place and grown", {msg(1, "hello")}, {msg(1, "jello!")}, {.rebuilt = 1}, {1}});
  // The old body ends after two of the three bytes of the euro sign. It is a byte prefix of the
  // new body, but the join would fall inside a character, so the block is rebuilt.
  cases.push_back({"cut to a split character", {msg(1, "a\xE2\x82")}, {msg(1, "a\xE2\x82\xAC!")}, {.rebuilt = 1}, {1}});
  cases.push_back({"shrunk", {msg(1, "hello")}, {msg(1, "he")}, {.rebuilt = 1}, {1}});
  cases.push_back({"new", {}, {msg(1, "a"), msg(2, "b")}, {.created = 2}, {1, 2}});
  cases.push_back({"appended after a grown one", {msg(1, "a"), msg(2, "hel")},
                   {msg(1, "a"), msg(2, "hello"), msg(3, "c")}, {.appended = 1, .created = 1}, {1, 2, 3}});
  // The side-by-side walk meets an item that is not the block's after it
  // already brought the first blocks up to date: nothing is counted twice.
  cases.push_back({"grown, then one inserted before the rest", {msg(1, "a"), msg(2, "hel"), msg(3, "c")},
                   {msg(1, "a"), msg(2, "hello"), msg(9, "x"), msg(3, "c")}, {.appended = 1, .created = 1},
                   {1, 2, 9, 3}});
  // Items 2 and 3 stand at the same position, but blocks are matched by id, so this is a removal
  // and a creation and not a rebuild.
  cases.push_back({"the last one vanished and one added", {msg(1, "a"), msg(2, "b")}, {msg(1, "a"), msg(3, "c")},
                   {.removed = 1, .created = 1}, {1, 3}});
  cases.push_back({"all gone", {msg(1, "a"), msg(2, "b")}, {}, {.removed = 2}, {}});
  for (const Case& c : cases) {
    hub::TranscriptEntry e{theme()};
    std::vector<const TranscriptItem*> refs;
    for (const TranscriptItem& i : c.before) refs.push_back(&i);
    // Sets up the blocks of the first list; its counts are of no interest here.
    hub::transcript::sync_blocks(e, refs, renderers, theme(), disclosed);
    refs.clear();
    for (const TranscriptItem& i : c.after) refs.push_back(&i);
    EXPECT_EQ(hub::transcript::sync_blocks(e, refs, renderers, theme(), disclosed), c.want) << c.name;
    std::vector<std::uint64_t> got;
    for (const auto& b : e.view.blocks()) got.push_back(*b.spec.key);
    EXPECT_EQ(got, c.keys) << c.name;
    // Every block's text is its item's body.
    for (std::size_t i = 0; i < c.after.size() && i < e.view.blocks().size(); ++i)
      EXPECT_EQ(e.view.blocks()[i].spec.text, c.after[i].body) << c.name;
    // The entry keeps its own record of blocks beside the view, and it must shrink and grow along
    // with it.
    EXPECT_EQ(e.blocks.size(), c.after.size()) << c.name;
  }
}

// A change to the middle item must leave its neighbours' content objects in place. The three
// builds are those of the first sync.
TEST_F(Transcript, UnchangedBlocksKeepTheirContent) {
  std::vector<TranscriptItem> items{msg(1, "a"), msg(2, "b"), msg(3, "c")};
  sync(items);
  const auto* first = content(0);
  const auto* third = content(2);
  items[1].body = "bb";  // grown in place, same revision
  EXPECT_EQ(sync(items), (SyncCounts{.appended = 1}));
  EXPECT_EQ(content(0), first);
  EXPECT_EQ(content(2), third);
  EXPECT_EQ(builds, 3) << "no block was built again";
}

TEST_F(Transcript, ThousandAppendsKeepOneBlock) {
  std::vector<TranscriptItem> items{msg(7, "")};
  sync(items);
  const auto* block = content(0);
  for (int i = 0; i < 1000; ++i) {
    // Adds whole characters, the two-byte one included, so the old text ends on a character
    // boundary and can be extended each time.
    items[0].body += "w\u00e9 ";
    // Asserted, so that a failure stops the loop instead of being reported up to a thousand times.
    ASSERT_EQ(sync(items), (SyncCounts{.appended = 1}));
  }
  ASSERT_EQ(entry.view.blocks().size(), 1u);
  EXPECT_EQ(content(0), block);
  EXPECT_EQ(entry.view.blocks()[0].spec.text, items[0].body);
  EXPECT_EQ(builds, 1);
}

TEST_F(Transcript, AppendedBlocksAreTheRenderersEvenWithAHostFactory) {
  // A factory the host registered on the view for the kind does not get to
  // replace the renderer's block.
  entry.view.register_factory("msg", [](const markdown::BlockSpec& spec, const markdown::StyleHandle& style) {
    // Does not touch the build counter, so the two builds expected below prove that the renderer
    // made both blocks.
    return markdown::markdown_factory(spec, style);
  });
  std::vector<TranscriptItem> items{msg(1, "a")};
  sync(items);
  items.push_back(msg(2, "b"));
  EXPECT_EQ(sync(items), (SyncCounts{.created = 1}));
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(*entry.pending) << "nothing is left waiting for the next block";
  EXPECT_EQ(keys(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(entry.view.blocks()[1].spec.text, "b");
}

// The set lists the open ids, so a block's collapsed flag is the opposite of membership. The
// second sync changes the set alone: blocks must follow it even though their items have the same
// body and revision.
TEST_F(Transcript, DisclosedSetOpensBlocks) {
  std::vector<TranscriptItem> items{msg(1, "a"), msg(2, "b")};
  disclosed = {2};
  sync(items);
  EXPECT_TRUE(entry.view.blocks()[0].spec.collapsed);
  EXPECT_FALSE(entry.view.blocks()[1].spec.collapsed);
  EXPECT_EQ(entry.view.blocks()[1].progress, 1.0f) << "created open, no animation";
  disclosed = {1};
  sync(items);
  EXPECT_FALSE(entry.view.blocks()[0].spec.collapsed);
  EXPECT_TRUE(entry.view.blocks()[1].spec.collapsed);
}

// The casts tell the block types apart: a kind with a registered renderer gets its card, and
// "system-data", which has none, gets a plain markdown body.
TEST_F(Transcript, KindsWithoutRendererFallBackToPlain) {
  renderers.register_renderer("run", hub::run_renderer);
  TranscriptItem run = TranscriptItem::make(5, 1, 5, "run", "**done**");
  run.extra = hub::RunDetails{"commentary", "39s", "64839", "Report published", 1};
  std::vector<TranscriptItem> items{run, TranscriptItem::make(6, 1, 6, "system-data", "snapshot")};
  sync(items);
  EXPECT_NE(dynamic_cast<const hub::RunCard*>(content(0)), nullptr);
  EXPECT_NE(dynamic_cast<const markdown::MarkdownBody*>(content(1)), nullptr);
}

// ---------------------------------------------------------------------------
// Run card

TEST(RunCard, TextsFromDetailsOrDefaults) {
  // The fields in order are title, duration, run number, outcome and the acted count, as the
  // getters below show.
  const hub::RunDetails d{"commentary", "39s", "64839", "Report published", 1};
  TranscriptItem with = TranscriptItem::make(1, 1, 1, "run", "body");
  with.extra = d;
  auto a = hub::run_renderer(with, theme());
  // A cast to a reference throws on the wrong type, so a renderer that returned another block
  // fails the test here.
  const auto& card = dynamic_cast<const hub::RunCard&>(*a);
  EXPECT_EQ(card.title(), "commentary");
  EXPECT_EQ(card.outcome(), "Report published");
  EXPECT_EQ(card.duration(), "39s");
  EXPECT_EQ(card.run_number(), "64839");
  EXPECT_EQ(card.acted(), 1);
  EXPECT_EQ(card.height(), 36) << "the header height until measured";
  // Other details (a message's author) are not run details.
  TranscriptItem other = TranscriptItem::make(2, 1, 2, "run", "body");
  // An extra of another type is treated as if there were none: the title falls back to "agent",
  // the outcome is absent and the run number is an empty string.
  other.extra = hub::Person{};
  auto b = hub::run_renderer(other, theme());
  const auto& plain = dynamic_cast<const hub::RunCard&>(*b);
  EXPECT_EQ(plain.title(), "agent");
  EXPECT_EQ(plain.outcome(), std::nullopt);
  EXPECT_EQ(plain.run_number(), "");
}

// Also shows that null details are accepted. At a width of 20 the insets leave no room for the
// body, so its width is held at 1 instead of reaching zero or below; the card adds 46 to the
// body's height.
TEST(RunCard, NarrowCardLaysItsBodyOutAtWidthOne) {
  hub::RunCard card(nullptr, "some body text", theme());
  const float h = card.measure(20, test_fonts());
  EXPECT_EQ(card.body().laid_out_width(), 1.0f);
  EXPECT_FLOAT_EQ(h, card.body().height() + 46);
}

TEST(RunCard, HeaderTextsAndMarks) {
  const hub::RunDetails d{"commentary", "39s", "64839", "Report published", 1};
  hub::RunCard card(&d, "Body line", theme());
  // The height passed to paint below is valid after measuring; before that the card answers with
  // its header height.
  card.measure(600, test_fonts());
  hub_test::Recorder open;
  card.paint({0, 0, 600, card.height()}, 1.0f, {0, 0, 600, 1000}, open);
  const auto texts = open.texts();
  // Asserted because the next line takes five elements from the start and would read past the end
  // of a shorter list.
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5),
            (std::vector<std::string>{"commentary", "Report published", "39s", "\u25BE", "64839"}));
  EXPECT_NE(open.find_text("Body line"), nullptr) << "the open card shows its body";
  // The card at x = 42, the glyph 12 inside, the title 8 after the glyph.
  EXPECT_EQ(open.ops[0].rect.x, 42);
  // The 20 in the sum is the width of the glyph, which puts the title at x = 82.
  EXPECT_FLOAT_EQ(open.find_text("commentary")->rect.x, 42 + 12 + 20 + 8);
  // The run number ends 4 left of the toggle button.
  const ui_paint::Rect b = card.button_rect(600);
  // The button is 24 wide and ends 6 before the right edge, so on a card 600 wide it starts at
  // 570.
  EXPECT_EQ(b.x, 600 - 6 - 24);
  hub_test::Recorder closed;
  // The rectangle has the open height, and 0.0 in place of 1.0 is what closes the card: the
  // triangle changes, the body is not painted and the background shrinks to the header.
  card.paint({0, 0, 600, card.height()}, 0.0f, {0, 0, 600, 1000}, closed);
  EXPECT_NE(closed.find_text("\u25B8"), nullptr);
  EXPECT_EQ(closed.find_text("Body line"), nullptr);
  EXPECT_EQ(closed.ops[0].rect.height, 36) << "closed: the header only";
}

// The first argument is the phase: 0 press, 1 move, 2 release. The calls share the card's armed
// and hovered state, so their order matters.
TEST(RunCard, PointerAnswers) {
  const hub::RunDetails d{"commentary", "39s", "64839", "", 0};
  hub::RunCard card(&d, "b", theme());
  card.measure(600, test_fonts());
  const ui_paint::Rect r{0, 0, 600, card.height()};
  const ui_paint::Rect b = card.button_rect(600);
  // A point 5 inside the button's corner, used wherever the pointer should be over the button.
  const float bx = b.x + 5, by = b.y + 5;
  // Menu press: press arms (repaint), release inside toggles.
  EXPECT_EQ(card.pointer(0, bx, by, r), hub::RunCard::kRepaint);
  EXPECT_TRUE(card.armed());
  EXPECT_EQ(card.pointer(2, bx, by, r), hub::RunCard::kToggle);
  EXPECT_FALSE(card.armed());
  // Press in the button, moved out, released: repaint only.
  card.pointer(0, bx, by, r);
  // Moving out while pressed changes nothing on screen; the release outside then disarms the
  // button, which needs the repaint but must not toggle.
  EXPECT_EQ(card.pointer(1, 300, 100, r), hub::RunCard::kNotHandled) << "still drawn pressed while held";
  EXPECT_EQ(card.pointer(2, 300, 100, r), hub::RunCard::kRepaint);
  // Release without a press: nothing.
  EXPECT_EQ(card.pointer(2, bx, by, r), hub::RunCard::kNotHandled);
  // Header: toggle; run number: 4; below the header: nothing.
  EXPECT_EQ(card.pointer(0, 100, 10, r), hub::RunCard::kToggle);
  // The run number ends at 570 - 4 = 566, so x = 564 is just inside it. Header and run number
  // answer on the press itself, while the button waits for the release.
  EXPECT_EQ(card.pointer(0, b.x - 4 - 2, 10, r), hub::RunCard::kRunNumber);
  EXPECT_EQ(card.pointer(0, 100, 40, r), hub::RunCard::kNotHandled);
  // Hover in and out of the button.
  EXPECT_EQ(card.pointer(1, bx, by, r), hub::RunCard::kRepaint);
  // Still inside the button, so the hover state is unchanged and no repaint is asked for.
  EXPECT_EQ(card.pointer(1, bx + 1, by, r), hub::RunCard::kNotHandled);
  EXPECT_TRUE(card.hovered());
  // Through the block interface: 2 toggles, 1 is handled.
  EXPECT_EQ(card.event({0, bx, by}, r).kind, markdown::BlockOutcome::Kind::Handled);
  EXPECT_EQ(card.event({2, bx, by}, r).kind, markdown::BlockOutcome::Kind::Toggle);
}

}  // namespace

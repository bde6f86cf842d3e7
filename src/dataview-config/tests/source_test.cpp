// The Source section: header and height, channel choice, catalogue
// equality, topic rows and their actions, the details card and its cache.
#include <gtest/gtest.h>

#include "dataview-config/source.hpp"
#include "text-engine/testing/fonts.hpp"

namespace dataview_config {
namespace {

using dataview::FeedCatalogue;
using dataview::FeedListing;

FeedListing listing(std::string channel, std::string topic, bool ended = false) {
  FeedListing f;
  f.channel = std::move(channel);
  f.topic = std::move(topic);
  f.status = ended ? "ended" : "live";
  f.publishes = "every minute";
  f.owner = "Ana";
  f.name = "Risk view";
  f.latest = "12:01";
  if (ended) f.ended = "yesterday";
  return f;
}

FeedCatalogue catalogue() {
  FeedCatalogue c;
  c.channels = {{"fx", "FX desk"}, {"rates", "Rates"}};
  c.feeds = {listing("fx", "spot"), listing("fx", "forwards"), listing("fx", "old", true), listing("rates", "curve")};
  return c;
}

SourcePanel section(SourceState state, FeedCatalogue cat = catalogue()) {
  auto& fonts = test_fonts();
  SourcePanel s = SourcePanel::make(fonts);
  s.rect = {20, 20, 1020, 600};
  s.set_feeds(std::move(cat));
  s.sync(state);
  s.prepare(fonts);
  return s;
}

std::optional<SourceAction> click(SourcePanel& s, Rect r) {
  s.pointer_down(r.x + 3, r.y + 3, test_fonts());
  return s.pointer_up(r.x + 3, r.y + 3);
}

TEST(SourceSection, HeaderHeightAndChannels) {
  SourcePanel empty = section({}, {});
  EXPECT_FALSE(empty.header_shows());
  EXPECT_EQ(empty.height(), 0);
  SourcePanel own = section({});
  EXPECT_EQ(own.height(), 30);
  EXPECT_EQ(own.chosen_channel, "fx");  // the first channel
  // A followed feed chooses its channel; a vanished channel falls back.
  SourcePanel f = section({FeedRef{"rates", "curve"}, {}, {}, SourceMode::AFeed});
  EXPECT_EQ(f.chosen_channel, "rates");
  ASSERT_EQ(f.rows.size(), 1u);
  FeedCatalogue smaller;
  smaller.channels = {{"fx", "FX desk"}};
  f.set_feeds(smaller);
  EXPECT_EQ(f.chosen_channel, "rates");  // still the followed feed's channel
  f.sync({{}, {}, {}, SourceMode::AFeed});
  f.chosen_channel = "gone";
  f.set_feeds(catalogue());
  EXPECT_EQ(f.chosen_channel, "fx");
  // Equal catalogues change nothing.
  f.prepare(test_fonts());
  EXPECT_FALSE(f.set_feeds(catalogue()));
  EXPECT_FALSE(f.texts_dirty);
  // No channels in feed mode: no list opens.
  SourcePanel none = section({{}, {}, {}, SourceMode::AFeed}, {});
  click(none, none.channel_combo.field);
  EXPECT_FALSE(none.channel_combo.is_open());
  EXPECT_TRUE(none.rows.empty());
}

TEST(SourceSection, ActionsModeTopicsAndLink) {
  SourcePanel s = section({FeedRef{"fx", "spot"}, {}, {}, SourceMode::AFeed});
  EXPECT_FALSE(click(s, s.choice.segment_rect(1)).has_value());  // already "A feed"
  EXPECT_EQ(click(s, s.choice.segment_rect(0)), (SourceAction{SourceAction::ChooseMode{SourceMode::ThisCard}}));
  ASSERT_EQ(s.rows.size(), 3u);
  EXPECT_EQ(click(s, s.rows[1].rect), (SourceAction{SourceAction::ChooseTopic{FeedRef{"fx", "forwards"}}}));
  // Press on a row, release elsewhere: nothing, and the press is gone.
  s.pointer_down(s.rows[0].rect.x + 3, s.rows[0].rect.y + 3, test_fonts());
  EXPECT_FALSE(s.pointer_up(900, 5).has_value());
  EXPECT_FALSE(s.rows[0].pressed);
  EXPECT_EQ(click(s, s.publish.rect), (SourceAction{SourceAction::Publish{}}));
  ASSERT_TRUE(s.link.visible);
  EXPECT_EQ(click(s, s.link.rect), (SourceAction{SourceAction::OpenFeed{FeedRef{"fx", "spot"}}}));
  // A channel pick moves the topic list.
  click(s, s.channel_combo.field);
  ASSERT_TRUE(s.channel_combo.is_open());
  const Rect list = s.channel_combo.popup->list_rect();
  s.pointer_down(list.x + 5, list.y + s.channel_combo.popup->row_height() * 1.5f, test_fonts());
  EXPECT_EQ(s.chosen_channel, "rates");
}

TEST(SourceSection, DetailsCardCachedAndEnded) {
  SourcePanel s = section({FeedRef{"fx", "spot"}, {}, {}, SourceMode::AFeed});
  const auto layouts = s.card_layouts;
  for (int i = 0; i < 5; ++i) s.prepare(test_fonts());
  EXPECT_EQ(s.card_layouts, layouts);  // cached per (followed feed, listing)
  s.sync({FeedRef{"fx", "old"}, {}, {}, SourceMode::AFeed});
  s.prepare(test_fonts());
  EXPECT_EQ(s.card_layouts, layouts + 1);
  // Unlisted followed feed: the choose-topic text, no pairs.
  SourcePanel u = section({FeedRef{"fx", "nowhere"}, {}, {}, SourceMode::AFeed});
  EXPECT_EQ(u.card_rect.height, 24 + 14 + 14 + 30);
}

TEST(SourceSection, OpenChannelListAnimates) {
  auto& fonts = test_fonts();
  SourcePanel s = section({FeedRef{"fx", "spot"}, {}, {}, SourceMode::AFeed});
  EXPECT_FALSE(s.animate(0.016f));
  const Rect face = s.channel_combo.field;
  s.pointer_down(face.x + 5, face.y + 5, fonts);
  ASSERT_TRUE(s.channel_combo.is_open());
  const Rect list = s.channel_combo.popup->list_rect();
  EXPECT_TRUE(s.pointer_move(list.x + 5, list.y + 5, fonts));
  EXPECT_TRUE(s.animate(0.1f));   // the list eases the pointer in
  EXPECT_FALSE(s.animate(0.2f));
  s.pointer_move(list.x + list.width + 40, list.y + 5, fonts);
  EXPECT_TRUE(s.animate(0.1f));   // and out
}

TEST(SourceSection, TopicScrollRangeAndBlocks) {
  FeedCatalogue c;
  c.channels = {{"fx", "FX"}};
  c.feeds = {listing("fx", "a"), listing("fx", "b"), listing("fx", "c")};
  SourcePanel s = section({{}, {}, {}, SourceMode::AFeed}, c);
  s.list_rect.height = 60;
  EXPECT_TRUE(s.wheel(s.list_rect.x + 5, s.list_rect.y + 5, 100));
  EXPECT_EQ(s.topic_scroll, 3 * 26 + 2 - 60);
  // A notice slides open with the keep button once revealed.
  SourcePanel n = section({FeedRef{"fx", "old"}, {}, std::string("The feed has ended."), SourceMode::ThisCard});
  while (n.animate(0.05f)) {
  }
  n.prepare(test_fonts());
  EXPECT_EQ(n.block, SourceBlock::Notice);
  EXPECT_GT(n.keep.rect.width, 0);
  EXPECT_EQ(click(n, n.keep.rect), (SourceAction{SourceAction::KeepOwn{}}));
  n.sync({});
  while (n.animate(0.05f)) {
  }
  EXPECT_EQ(n.block, SourceBlock::Nothing);
}

}  // namespace
}  // namespace dataview_config

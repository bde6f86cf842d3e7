#pragma once
// The Source section at the top of the Data tab: "This card" (the card asks
// for its own data) or "A feed" (the card shows what a subscription
// publishes), with the feed browser (channel chooser, topic list, details
// card and open link), "Publish this view as a new feed…" and "Keep as my
// own view", and the sliding notice and private-copy blocks.
//
// The section never edits the draft: `pointer_up` answers a `SourceAction`
// and the dialog re-syncs it. The catalogue arrives through `set_feeds`,
// which keeps the held one when the new one is equal in every field. The
// details card's texts are cached per (followed feed, listing) rather than
// laid out every frame. Frame thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "dataview-config/kit.hpp"
#include "dataview/feed_catalogue.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/label.hpp"
#include "ui-core/popup.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/button.hpp"

namespace dataview_config {

struct FeedRef {
  std::string channel;
  std::string topic;
  friend bool operator==(const FeedRef&, const FeedRef&) = default;
};

enum class SourceMode : std::uint8_t { ThisCard = 0, AFeed = 1 };

struct SourceState {
  std::optional<FeedRef> followed;
  std::optional<FeedRef> detached;
  std::optional<std::string> notice;
  SourceMode mode = SourceMode::ThisCard;
};

struct SourceAction {
  struct ChooseMode {
    SourceMode mode;
    friend bool operator==(const ChooseMode&, const ChooseMode&) = default;
  };
  struct ChooseTopic {
    FeedRef feed;
    friend bool operator==(const ChooseTopic&, const ChooseTopic&) = default;
  };
  struct Publish {
    friend bool operator==(const Publish&, const Publish&) = default;
  };
  struct KeepOwn {
    friend bool operator==(const KeepOwn&, const KeepOwn&) = default;
  };
  struct OpenFeed {
    FeedRef feed;
    friend bool operator==(const OpenFeed&, const OpenFeed&) = default;
  };
  std::variant<ChooseMode, ChooseTopic, Publish, KeepOwn, OpenFeed> v;
  friend bool operator==(const SourceAction&, const SourceAction&) = default;
};

enum class SourceBlock : std::uint8_t { Notice = 0, PrivateCopy = 1, Nothing = 2 };

struct TopicRow {
  FeedRef feed;
  ui_core::Label topic, status, owner;
  Rect rect;
  bool hovered = false, pressed = false, enabled = true;
  bool ended = false;
};

struct SourceButton {
  Rect rect;
  float width = 0;
  bool hovered = false, pressed = false, focused = false, enabled = true;
};

class SourcePanel {
 public:
  ui_core::SegmentStrip choice = ui_core::SegmentStrip::with_len(2);
  ui_core::ComboBox<std::size_t> channel_combo;
  dataview::FeedCatalogue catalogue;
  std::vector<TopicRow> rows;
  std::optional<FeedRef> followed, detached;
  std::optional<std::string> notice;
  std::optional<std::string> chosen_channel;
  std::optional<std::string> open_label;
  SourceButton publish, keep;
  struct Link {
    Rect rect;
    bool hovered = false, pressed = false, visible = false;
  } link;
  Rect rect;
  Rect frame{0, 0, 1280, 800};
  ui_core::Reveal reveal{0, 0, 0.18f, 0.18f, false};
  float topic_scroll = 0;
  SourceMode mode = SourceMode::ThisCard;
  bool texts_dirty = true;
  bool channels_dirty = true;
  SourceBlock block = SourceBlock::Nothing;

  static SourcePanel make(FontSystem& fonts);  // `new`
  void sync(const SourceState& state);
  bool set_feeds(dataview::FeedCatalogue feeds);
  void set_open_label(std::optional<std::string> text);
  void prepare(FontSystem& fonts);
  float height() const;
  void paint(Paint& painter, const Palette& p, float opacity) const;
  void paint_overlay(Paint& painter, const Palette& p) const;
  bool animate(float dt);
  bool pointer_down(float x, float y, FontSystem& fonts);
  bool pointer_move(float x, float y, FontSystem& fonts);
  std::optional<SourceAction> pointer_up(float x, float y);
  bool pointer_leave();
  bool wheel(float x, float y, float delta);
  bool close_menu();

  // ---- geometry written by prepare ----
  bool header_shows() const;
  float block_height() const;
  Rect list_rect;
  Rect card_rect;
  Rect left_col, right_col;
  // How many times the details card's texts were laid out (a cache check).
  std::uint64_t card_layouts = 0;

 private:
  void settle_channel();
  void rebuild_channels(FontSystem& fonts);
  void rebuild_texts(FontSystem& fonts);
  void rebuild_card(FontSystem& fonts);

  std::optional<ui_core::Label> title_, hint_, feed_caption_, channel_caption_, face_, caret_, topic_heading_,
      empty_text_, publish_text_, details_heading_, choose_topic_, open_text_, keep_text_;
  std::vector<ui_core::Label> option_labels_, item_labels_, publish_hint_, follow_note_, notice_lines_, private_lines_;
  std::vector<std::pair<ui_core::Label, ui_core::Label>> details_;
  float hint_width_ = 0;
  // The details card cache key: the followed feed and its listing, and the
  // right column's width.
  std::optional<std::tuple<std::optional<FeedRef>, std::optional<dataview::FeedListing>, float>> card_key_;
};

}  // namespace dataview_config

#pragma once
// `HubWindow`: the window body of the deck's Hub slide. It wraps one
// `HubSlot` under a `WindowHeader` titled "Hub", forwards input to the pane,
// carries the pane's queued intents to the hub after every press and
// release, and refreshes the pane when the hub shell or the people
// directory moved. A secondary click on a rail channel adds to the pane's
// context menu, for each open dashboard of the main window, "Show on
// dashboard · {name}" (per topic the channel publishes), then that
// channel's "Show changes · {topic}" entries (from the live hub's feed
// index, the mock wire's publications and the wire listing); a chosen entry
// leaves through the shell as a hub row pick: "show", channel, topic and
// the dashboard's id, or "changes", channel, topic, joined by U+001F. Built
// once at boot; lives as long as the process. Frame thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document-host/deck/hosted_pane.hpp"
#include "document-host/deck/window_header.hpp"
#include "hub-slot/slot.hpp"

namespace tavrin_hub {
struct FeedTarget;
}

namespace hub_slot {

// What the Hub window reads of the application to build a channel's menu:
// the wire slot's feeds on it and the main window's dashboards. The
// application implements it over its wire slot and its main window; frame
// thread only, each call takes the slot for its own length.
class WireListing {
 public:
  virtual ~WireListing() = default;
  // The main window's open dashboards as (id, name), in its order.
  virtual std::vector<std::pair<std::uint64_t, std::string>> open_dashboards() const = 0;
  // The mock wire's publications on the channel as (topic, publications
  // held); none while the wire slot runs its live arm.
  virtual std::optional<std::vector<std::pair<std::string, std::size_t>>> mock_publications(
      std::string_view channel) const = 0;
  // The topics of the listed, active subscriptions publishing on the
  // channel, each once.
  virtual std::vector<std::string> listed_topics(std::string_view channel) const = 0;
  // The active signals publishing on the channel as (schedule id, topic),
  // in listing order.
  virtual std::vector<std::pair<std::string, std::string>> channel_signals(std::string_view channel) const = 0;
};

// The "Publish now · {topic}" entries of a channel's signals, in their
// order, each enabled; each key is the hub row pick "publish", U+001F, the
// schedule id. A signal whose id holds U+001F gets no entry (its pick
// would not name it).
std::vector<hub::HostMenuItem> publish_now_entries(std::span<const std::pair<std::string, std::string>> signals);

// The "Show changes" entries of a channel, in topic order: the feed index's
// entries (count and label as given), then the mock publications (one
// replaces an entry of a smaller count, or is added), then the listed
// topics not yet present (count 0). Each entry is enabled only with two
// events to compare; its key is the hub row pick "changes", U+001F, the
// channel, U+001F, the topic (both without U+001F, so a name cannot add a
// field).
std::vector<hub::HostMenuItem> show_changes_entries(
    std::string_view channel, std::span<const tavrin_hub::FeedTarget> index,
    const std::optional<std::vector<std::pair<std::string, std::size_t>>>& mock_publications,
    std::span<const std::string> listed_topics);

// The "Show on dashboard · {name}" entries of a channel: for each open
// dashboard (in its order), one per topic the channel publishes (in topic
// order), each enabled. With more than one topic the label names it
// ("Show on dashboard · {name} — {topic}"). Each key is the hub row pick
// "show", U+001F, the channel, U+001F, the topic, U+001F, the dashboard's id
// in decimal (texts without U+001F, so a name cannot add a field).
std::vector<hub::HostMenuItem> show_on_dashboard_entries(
    std::string_view channel, std::span<const std::string> topics,
    std::span<const std::pair<std::uint64_t, std::string>> dashboards);

// The topics published on a channel, in topic order, as the "Show changes"
// entries gather them.
std::vector<std::string> channel_topics(
    std::span<const tavrin_hub::FeedTarget> index,
    const std::optional<std::vector<std::pair<std::string, std::size_t>>>& mock_publications,
    std::span<const std::string> listed_topics);

class HubWindow final : public document_host::HostedPane {
 public:
  HubWindow(std::unique_ptr<HubSlot> slot, document_host::Fonts& fonts);

  void set_bounds(float width, float height, const document_host::HeaderMetrics& header,
                  document_host::Fonts& fonts) override;
  bool hits_tab_strip(double, double) override { return false; }
  void paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float scale, document_host::Fonts& fonts) override;
  void paint_overlay(ui_paint::UiPainter& painter, ui_paint::Rect rect, document_host::Fonts& fonts) override;
  void pointer_down(double x, double y, bool shift, document_host::Fonts& fonts) override;
  void context_click(double x, double y, document_host::Fonts& fonts) override;
  bool pointer_move(double x, double y, document_host::Fonts& fonts) override;
  void pointer_up(double x, double y, document_host::Fonts& fonts) override;
  void pointer_cancel(document_host::Fonts& fonts) override;
  bool pointer_leave() override;
  bool wheel(double x, double y, float delta, std::uint32_t modifiers, document_host::Fonts& fonts) override;
  bool key(const document_host::EditKey& key, document_host::Fonts& fonts) override;
  bool tick(float dt) override;
  bool needs_paint() override;
  bool wants_frames() override { return slot_->animating; }
  document_host::CursorHint cursor_at(double x, double y) override;
  std::optional<std::uint64_t> focused_text() override;
  void set_caret_visible(bool visible) override;
  void apply_look(document_host::Fonts& fonts) override;
  std::uint64_t pending_job() override { return 0; }

  // The wire slot's listing; without one a secondary click adds no "Show
  // on dashboard" or "Show changes" entries.
  void set_wire_listing(std::shared_ptr<const WireListing> listing) { wire_listing_ = std::move(listing); }
  const std::shared_ptr<const WireListing>& wire_listing() const { return wire_listing_; }

  HubSlot& slot() { return *slot_; }
  const document_host::WindowHeader& header() const { return header_; }
  bool pressed() const { return pressed_; }
  std::uint64_t layouts() const { return layouts_; }
  float elapsed() const { return elapsed_; }
  ui_paint::Rect pane_rect() const;

 private:
  void layout_header(document_host::Fonts& fonts);
  // Installs the "Show on dashboard" and "Show changes" entries of the rail
  // channel under (x, y).
  void offer_channel_entries(double x, double y);

  std::unique_ptr<HubSlot> slot_;
  std::shared_ptr<const WireListing> wire_listing_;
  document_host::WindowHeader header_;
  float width_ = 0, height_ = 0;
  document_host::HeaderMetrics metrics_;
  bool bounds_set_ = false;
  float scale_ = 1;
  float elapsed_ = 0;
  bool pressed_ = false;
  std::uint64_t layouts_ = 0;
};

}  // namespace hub_slot

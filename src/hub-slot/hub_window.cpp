/*
 * Hosts the hub pane below a window header and builds the menu entries offered on a channel row.
 * Pointer input goes to the slot's pane; a press or release then drains the intents it queued, and
 * `tick` drains those that arose without input and refreshes when the shell's version has moved.
 * Painting shifts the painter to the window's origin and puts its state back afterwards. The
 * handlers record the need to repaint in `slot_->dirty`, which `needs_paint` reads.
 */
#include "hub-slot/hub_window.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "base/debug.hpp"
#include "hub-slot/live_arm.hpp"
#include "hub-slot/live_step.hpp"
#include "tavrin-hub/feed_index.hpp"
#include "tavrin-hub/model.hpp"
#include "ui-paint/palette.hpp"

namespace hub_slot {
namespace {

// A coordinate far outside the pane, used for both axes once the pointer has left.
constexpr double kGone = -10000;
constexpr double kSplitterReach = 4.5;

bool same(float a, float b) { return a == b; }  // a NaN never equals

constexpr char kUnitSeparator = '\x1F';

// Keeps a name from adding a field to a key: "a", separator, "b" becomes "ab", so a key has as
// many fields as its builder wrote.
std::string without_separators(std::string_view text) {
  std::string out(text);
  std::erase(out, kUnitSeparator);
  return out;
}

// A comparison takes two events, so with 0 or 1 the label says why the entry cannot be used. The
// limit must match the one that enables the entry in `show_changes_entries`.
std::string changes_label(std::string_view topic, std::size_t count) {
  return count >= 2 ? fmt::format("Show changes \u00b7 {}", topic)
                    : fmt::format("Show changes \u00b7 {} \u2014 two events needed", topic);
}

}  // namespace

namespace {

struct TopicEntry {
  std::size_t count = 0;
  std::string label;
};

// The channel's topics, each with its event count and "Show changes" label:
// the feed index's entries, then the mock publications (one replaces an
// entry of a smaller count, or is added), then the listed topics not yet
// present (count 0).
std::map<std::string, TopicEntry> topic_entries(
    std::span<const tavrin_hub::FeedTarget> index,
    const std::optional<std::vector<std::pair<std::string, std::size_t>>>& mock_publications,
    std::span<const std::string> listed_topics) {
  using Entry = TopicEntry;
  // The map sorts by topic, so the menus list topics in the same order whatever order the sources
  // had.
  std::map<std::string, Entry> topics;
  for (const tavrin_hub::FeedTarget& t : index) topics[t.topic] = {t.count, t.label};
  if (mock_publications) {
    for (const auto& [topic, count] : *mock_publications) {
      const auto it = topics.find(topic);
      // On a tie the index's entry and its label stay: with 3 events in the index, a mock count of
      // 3 changes nothing, while 5 replaces both count and label.
      if (it == topics.end() || it->second.count < count) topics[topic] = {count, changes_label(topic, count)};
    }
  }
  for (const std::string& topic : listed_topics) topics.try_emplace(topic, Entry{0, changes_label(topic, 0)});
  return topics;
}

}  // namespace

// Uses the same merge as `show_changes_entries`, so the dashboard entries and the change entries
// cover the same topics.
std::vector<std::string> channel_topics(
    std::span<const tavrin_hub::FeedTarget> index,
    const std::optional<std::vector<std::pair<std::string, std::size_t>>>& mock_publications,
    std::span<const std::string> listed_topics) {
  std::vector<std::string> out;
  for (auto& [topic, entry] : topic_entries(index, mock_publications, listed_topics)) out.push_back(topic);
  return out;
}

// Makes one entry for each pair, grouped by dashboard: 2 dashboards and 3 topics give 6 entries,
// and no topics give none. The key's fields are "show", channel, topic and dashboard id. The label
// names the topic only when there is a choice of several.
std::vector<hub::HostMenuItem> show_on_dashboard_entries(
    std::string_view channel, std::span<const std::string> topics,
    std::span<const std::pair<std::uint64_t, std::string>> dashboards) {
  std::vector<hub::HostMenuItem> out;
  out.reserve(dashboards.size() * topics.size());
  const std::string channel_field = without_separators(channel);
  for (const auto& [id, name] : dashboards) {
    for (const std::string& topic : topics) {
      std::string key = "show";
      key += kUnitSeparator;
      key += channel_field;
      key += kUnitSeparator;
      key += without_separators(topic);
      key += kUnitSeparator;
      key += std::to_string(id);
      std::string label = topics.size() == 1 ? fmt::format("Show on dashboard \u00b7 {}", name)
                                             : fmt::format("Show on dashboard \u00b7 {} \u2014 {}", name, topic);
      out.push_back({std::move(key), std::move(label), true});
    }
  }
  return out;
}

std::vector<hub::HostMenuItem> publish_now_entries(std::span<const std::pair<std::string, std::string>> signals) {
  std::vector<hub::HostMenuItem> out;
  for (const auto& [id, topic] : signals) {
    // An id holding the separator is left out rather than stripped, since a stripped id would no
    // longer name the same signal.
    if (base::has_unit_separator(id)) continue;
    std::string key = "publish";
    key += kUnitSeparator;
    key += id;
    out.push_back({std::move(key), fmt::format("Publish now \u00b7 {}", topic), true});
  }
  return out;
}

std::vector<hub::HostMenuItem> show_changes_entries(
    std::string_view channel, std::span<const tavrin_hub::FeedTarget> index,
    const std::optional<std::vector<std::pair<std::string, std::size_t>>>& mock_publications,
    std::span<const std::string> listed_topics) {
  // Held as a local, non-const map so that the labels can be moved out of it.
  std::map<std::string, TopicEntry> topics = topic_entries(index, mock_publications, listed_topics);
  std::vector<hub::HostMenuItem> out;
  out.reserve(topics.size());
  const std::string channel_field = without_separators(channel);
  for (auto& [topic, entry] : topics) {
    std::string key = "changes";
    key += kUnitSeparator;
    key += channel_field;
    key += kUnitSeparator;
    key += without_separators(topic);
    // A topic with fewer than two events is still listed, but disabled.
    out.push_back({std::move(key), std::move(entry.label), entry.count >= 2});
  }
  return out;
}

// Takes over the slot, which must not be null: the methods use it without a check.
HubWindow::HubWindow(std::unique_ptr<HubSlot> slot, document_host::Fonts& fonts)
    : slot_(std::move(slot)), header_(document_host::WindowHeader::make("Hub", fonts)) {}

ui_paint::Rect HubWindow::pane_rect() const {
  // A window lower than its header gets an empty pane: height 20 under a header of 32 gives 0, not
  // -12.
  return {0, metrics_.height, width_, std::max(height_ - metrics_.height, 0.0f)};
}

void HubWindow::layout_header(document_host::Fonts& fonts) {
  // The theme and the pane's overlay width are read afresh on each call, so a change in either
  // shows without new bounds.
  const WindowLook look = slot_->look_source_for_header();
  const ui_paint::Palette palette = ui_paint::Palette::from_theme(look.theme);
  header_.layout(width_, metrics_, slot_->pane().overlay_width(), palette, fonts);
}

void HubWindow::set_bounds(float width, float height, const document_host::HeaderMetrics& header,
                           document_host::Fonts& fonts) {
  // `bounds_set_` lets the first call through even if the size equals the initial members. A NaN
  // size never matches, so it is laid out on every call.
  if (bounds_set_ && same(width, width_) && same(height, height_) && header == metrics_) return;
  bounds_set_ = true;
  width_ = width;
  height_ = height;
  metrics_ = header;
  slot_->pane().relayout(pane_rect());
  ++layouts_;
  layout_header(fonts);
}

void HubWindow::paint(ui_paint::UiPainter& painter, ui_paint::Rect rect, float scale, document_host::Fonts& fonts) {
  slot_->prepare(scale);
  scale_ = scale;
  layout_header(fonts);
  const ui_paint::Palette ui = ui_paint::Palette::from_theme(slot_->look_source_for_header().theme);
  // The painter is shared with the caller, so translation, clip and snapping are saved here and
  // must be restored on every way out.
  const float tx = painter.translation_x, ty = painter.translation_y;
  const ui_paint::Rect clip = painter.clip;
  const bool snapping = painter.snapping;
  // Given the display scale, fills and borders land on whole device pixels.
  painter.snapping = scale > 0;
  painter.translation_x += rect.x;
  painter.translation_y += rect.y;
  header_.paint(painter, ui);
  hub::HubPane& pane = slot_->pane();
  pane.paint(painter);
  const ui_paint::Rect content = pane.content_rect();
  // Must follow the shift of the origin: `to_target` turns the pane's rectangle into target
  // coordinates, the ones the caller's clip is in. An empty overlap skips the markdown altogether.
  const ui_paint::Rect cut = ui_paint::intersect(painter.to_target(content), clip);
  if (cut.width > 0 && cut.height > 0) {
    painter.clip = cut;
    pane.paint_markdown(painter, content);
    painter.clip = clip;
  }
  painter.translation_x = tx;
  painter.translation_y = ty;
  painter.snapping = snapping;
}

void HubWindow::paint_overlay(ui_paint::UiPainter& painter, ui_paint::Rect rect, document_host::Fonts&) {
  const float tx = painter.translation_x, ty = painter.translation_y;
  const bool snapping = painter.snapping;
  // Uses the scale that the last `paint` stored, so the overlay snaps in the same way as the
  // window under it.
  painter.snapping = scale_ > 0;
  painter.translation_x += rect.x;
  painter.translation_y += rect.y;
  slot_->paint_overlay(painter);
  painter.translation_x = tx;
  painter.translation_y = ty;
  painter.snapping = snapping;
}

void HubWindow::pointer_down(double x, double y, bool /*shift*/, document_host::Fonts& fonts) {
  slot_->pane().pointer_down(x, y, fonts);
  // Until release or cancel, moves count as drags and leaving the window is ignored.
  pressed_ = true;
  slot_->drain_intents();
  slot_->dirty = true;
}

void HubWindow::offer_channel_entries(double x, double y) {
  hub::HubPane& pane = slot_->pane();
  const auto link = pane.item_link_at(float(x), float(y));
  // Off a channel link, or with no channel id known, the pane's opened target is left untouched.
  if (!link) return;
  const auto& [name, conversation, deletable] = *link;
  // Live: the channel id the hub model knows for the row (none before its
  // first listing); mock: the row's own name.
  const std::optional<std::string> channel = feed_target(slot_->shell(), std::size_t(conversation), name);
  if (!channel) return;
  std::vector<tavrin_hub::FeedTarget> index;
  {
    // The shell is held in this block only. The index is filled into a local vector, so the
    // listing calls below run after the shell is let go.
    auto shell = slot_->shell().hold();
    if (const LiveArm* live = shell->live(); live != nullptr && live->hub.model)
      index = tavrin_hub::feed_index::target_of(*live->hub.model, *channel);
  }
  const std::vector<std::string> listed = wire_listing_->listed_topics(*channel);
  const auto mock = wire_listing_->mock_publications(*channel);
  // The channel's signals to publish now first, then the open dashboards,
  // each offered the channel's feeds, then what the feeds' publications let
  // the inspector compare.
  std::vector<hub::HostMenuItem> entries = publish_now_entries(wire_listing_->channel_signals(*channel));
  for (hub::HostMenuItem& e :
       show_on_dashboard_entries(*channel, channel_topics(index, mock, listed), wire_listing_->open_dashboards()))
    entries.push_back(std::move(e));
  for (hub::HostMenuItem& e : show_changes_entries(*channel, index, mock, listed)) entries.push_back(std::move(e));
  hub::HostItems items;
  if (!entries.empty()) items.emplace(conversation, std::move(entries));
  // Also called with an empty map, so a row with nothing to offer does not show the entries of an
  // earlier click.
  pane.set_opened_target(std::move(items));
}

void HubWindow::context_click(double x, double y, document_host::Fonts& fonts) {
  // The entries are handed over before the pane gets the click, so they are there when it opens
  // the menu. A busy pane, or a window without a listing, gets none.
  if (!slot_->pane().busy() && wire_listing_) offer_channel_entries(x, y);
  if (slot_->pane().context_click(x, y, fonts)) slot_->dirty = true;
}

bool HubWindow::pointer_move(double x, double y, document_host::Fonts& fonts) {
  // A drag asks for a repaint on every move, a plain move only when the pane reports a change.
  if (pressed_) {
    slot_->pane().pointer_drag(x, y, fonts);
    slot_->dirty = true;
    return true;
  }
  const bool changed = slot_->pane().pointer_move(x, y);
  slot_->dirty |= changed;
  return changed;
}

void HubWindow::pointer_up(double, double, document_host::Fonts&) {
  slot_->pane().pointer_up();
  pressed_ = false;
  // Comes after the pane's own `pointer_up`, so intents queued by the release are drained at once
  // instead of at the next tick.
  slot_->drain_intents();
  slot_->dirty = true;
}

// Unlike a release this does not drain; intents still queued wait for the next `tick`.
void HubWindow::pointer_cancel(document_host::Fonts&) {
  slot_->pane().pointer_cancel();
  pressed_ = false;
  slot_->dirty = true;
}

bool HubWindow::pointer_leave() {
  if (pressed_) return false;
  const bool changed = slot_->pane().pointer_move(kGone, kGone);
  slot_->dirty |= changed;
  return changed;
}

bool HubWindow::wheel(double x, double y, float delta, std::uint32_t, document_host::Fonts&) {
  hub::HubPane& pane = slot_->pane();
  // A positive delta gives a negative distance of three steps per unit: delta 1 with a step of 20
  // passes -60.
  pane.wheel(x, y, delta * -3 * pane.look().wheel_step());
  slot_->dirty = true;
  return true;
}

bool HubWindow::key(const document_host::EditKey& key, document_host::Fonts&) { return slot_->key(key); }

bool HubWindow::tick(float dt) {
  elapsed_ += dt;
  // Adds up, so several ticks between two uses of the time lose none of it.
  slot_->pending_dt += dt;
  bool out = false;
  // The poll comes first, so a change it makes to the shell is picked up by the refresh in the
  // same tick.
  if (slot_->poll(false) || slot_->shell_version() != slot_->shell_seen) {
    slot_->refresh();
    out = true;
  }
  // A view adopted without input (the service's history, a message that
  // arrived) queues its conversation's read mark: drained here, or the
  // channel being viewed kept its unread badge until the next click or key.
  if (!slot_->pane().intents().empty()) {
    // Read after the refresh above, so a difference later is the work of this drain alone.
    const std::uint64_t seen = slot_->shell_seen;
    slot_->drain_intents();
    out = out || slot_->shell_seen != seen;
  }
  slot_->dirty |= slot_->animating;
  // A running animation keeps the window dirty and the result true, so frames go on until it ends.
  return out || slot_->animating;
}

bool HubWindow::needs_paint() { return slot_->dirty || slot_->stale(); }

document_host::CursorHint HubWindow::cursor_at(double x, double) {
  const hub::HubPane& pane = slot_->pane();
  if (pane.busy()) return document_host::kNoCursorPreference;
  // Only x counts, so the reach runs the full height of the window. With the line at 200 the
  // pointer hits at 204 but not at 205.
  if (const auto r = pane.splitter_x(); r && std::fabs(x - double(r->x)) <= kSplitterReach) return 0;
  if (const auto r = pane.cursor_hint(); r && std::fabs(x - double(r->x)) <= kSplitterReach) return 0;
  return document_host::kNoCursorPreference;
}

std::optional<std::uint64_t> HubWindow::focused_text() {
  hub::HubPane& pane = slot_->pane();
  // The pane's edit revision moves with every edit and every change of the
  // popups' text focus: the deck restarts the caret's blink at each, so the
  // caret shows while the user types or clicks into a field.
  if (pane.keyboard_focused || pane.rail_popups().name_dialog_open()) return pane.edit_revision();
  return std::nullopt;
}

void HubWindow::set_caret_visible(bool visible) {
  slot_->pane().caret_visible = visible;
  slot_->dirty = true;
}

void HubWindow::apply_look(document_host::Fonts& fonts) {
  // When the settings version has moved past the one last seen, the pane is passed over here; the
  // repaint and the header's new measurement happen either way.
  if (slot_->settings_version() == slot_->settings_seen) slot_->pane().apply_look(fonts);
  slot_->dirty = true;
  header_.remeasure(fonts);
}

}  // namespace hub_slot

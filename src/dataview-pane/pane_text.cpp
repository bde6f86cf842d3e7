/*
 * Turns the pane's state into the laid-out labels that painting later reads, together with flags
 * saying which optional ones apply. The functions in `texts` only format strings; `prepare_texts`
 * gathers the state, calls them and updates the labels. It works only when `dirty` is set, so code
 * that changes something shown here has to set that flag, or the old text stays.
 */
#include "dataview-pane/pane.hpp"

#include <cmath>

#include "base/num.hpp"
#include "ui-core/retry_line.hpp"

// The text step of the frame: which label shows which text.

namespace dataview_pane {

namespace texts {

// A comma goes in wherever the number of digits still to come is a multiple of three: for 1234567
// that is before the 2 and the 5, giving "1,234,567 rows".
std::string rows_text(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Without the first test, a six-digit number would begin with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + " rows";
}

std::string zoom_text(float zoom) {
  // Rounds rather than truncates, because a float such as 1.15 is stored slightly below its value
  // and would otherwise show as 114%.
  const double pct = std::round(static_cast<double>(zoom) * 100.0);
  return std::to_string(base::saturating_cast<std::int64_t>(pct)) + "%";
}

std::string status_line(StatusState status, const std::optional<FeedHeader>& header, std::string_view time,
                        const std::optional<std::string>& failure) {
  const std::string t(time);
  switch (status) {
    case StatusState::NoData:
      // An empty pane that has a feed in state 0 is waiting rather than unloaded, so it gets its
      // own sentence.
      return header && header->state == 0 ? "Following \xc2\xb7 awaiting the first event" : "No data loaded";
    case StatusState::Requesting: return "Requesting data\xe2\x80\xa6";
    case StatusState::Cached: return "Cached \xc2\xb7 not refreshed since " + t;
    case StatusState::Refreshing: return "Refreshing \xc2\xb7 showing data as of " + t;
    case StatusState::RefreshFailed:
      // The reason is appended only when there is one, so the line never ends in a dangling
      // separator.
      if (failure && !failure->empty()) return "Refresh failed \xc2\xb7 showing data as of " + t + " \xc2\xb7 " + *failure;
      return "Refresh failed \xc2\xb7 showing data as of " + t;
    case StatusState::Live: return "Live \xc2\xb7 last push " + t;
    case StatusState::DataAsOf: return "Data as of " + t;
  }
  return {};
}

// No value means nothing is missing and no retry band is shown; otherwise one or two parts are
// joined by `missing_line`, the data first.
std::optional<std::string> retry_line(bool data, bool catalogue) {
  if (!data && !catalogue) return std::nullopt;
  std::vector<std::string> parts;
  if (data) parts.emplace_back("the view's data");
  if (catalogue) parts.emplace_back("the data type catalogue");
  return ui_core::missing_line(parts);
}

// With a cap of 99, a count of 0 gives no text, 99 gives "99" and 100 gives "99+".
std::optional<std::string> badge_text(std::uint64_t unseen, std::uint64_t cap) {
  if (unseen < 1) return std::nullopt;
  if (unseen > cap) return std::to_string(cap) + "+";
  return std::to_string(unseen);
}

}  // namespace texts

namespace {

// Updates a label that lives as long as the pane, calling a setter only where the value differs.
// `layout` runs every time, so the label is laid out on return even if nothing changed.
void set_label(ui_core::Label& label, std::string_view text, float size, float line, std::uint16_t weight,
               text_engine::FontSystem& fonts) {
  if (label.font_size != size || label.line_height != line) label.set_size(size, line, fonts);
  if (label.weight != weight) label.set_weight(weight, fonts);
  if (label.text != text) label.set_text(text);
  label.layout(fonts);
}

ui_core::Label make_label(std::string_view text, float size, float line, std::uint16_t weight,
                          text_engine::FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(std::string(text), size, line, fonts);
  // Relies on a new label starting out at weight 400.
  if (weight != 400) l.set_weight(weight, fonts);
  l.layout(fonts);
  return l;
}

}  // namespace

void DataViewPane::prepare_texts(text_engine::FontSystem& fonts) {
  if (!dirty) return;
  dirty = false;
  const float body = metrics.text.body_size, body_line = metrics.text.body_line;
  const float small = metrics.text.small_size, small_line = metrics.text.small_line;
  const float header = metrics.bar.heading_size, header_line = metrics.bar.heading_line;

  // The number of lines can change, so this list and the drawer's are rebuilt instead of updated
  // in place.
  empty_line_labels.clear();
  for (const auto& line : empty_lines) empty_line_labels.push_back(make_label(line, body, body_line, 400, fonts));
  has_empty_label = empty_text.has_value();
  if (empty_text) set_label(empty_label, *empty_text, body, body_line, 400, fonts);
  set_label(summary_label, shaping_summary, small, small_line, 400, fonts);
  set_label(title_label, title_text, body, body_line, 600, fonts);

  if (!feed_header) {
    has_source_label = has_topic_label = false;
    // During the fade the note's label stays, because the shrinking band still shows it.
    if (fade_progress <= 0) has_note_label = false;
  } else {
    // `identity` overrides or completes the feed's own texts: slot 0 replaces the source, 1 goes
    // before the topic, 2 is the topic and 3 the note. With slot 1 "A" and slot 2 unset, the topic
    // reads "A", a dot and a dash.
    const std::string& source = identity[0] ? *identity[0] : feed_header->source_text;
    set_label(source_label, source + " \xc2\xb7 " + feed_header->topic_text, header, header_line, 600, fonts);
    has_source_label = true;
    std::string topic = identity[2] ? *identity[2] : "\xe2\x80\x94";
    if (identity[1]) topic = *identity[1] + " \xc2\xb7 " + topic;
    set_label(topic_label, topic, small, small_line, 400, fonts);
    has_topic_label = true;
    if (identity[3]) {
      set_label(note_label, *identity[3], small, small_line, 400, fonts);
      has_note_label = true;
    } else if (fade_progress <= 0) {
      has_note_label = false;
    }
  }
  has_rows_label = !awaiting_data;
  if (has_rows_label) set_label(rows_label, texts::rows_text(row_count), small, small_line, 400, fonts);
  set_label(changes_label, "\xce\x94 changes", small, small_line, 400, fonts);
  set_label(zoom_label, texts::zoom_text(zoom), small, small_line, 400, fonts);
  const std::string time = as_of_text.empty() ? "\xe2\x80\x94" : as_of_text;
  // With no data loaded the time is a dash even if `as_of_text` still holds a value.
  set_label(time_label, status == StatusState::NoData ? "\xe2\x80\x94" : time, small, small_line, 400, fonts);
  status_text = texts::status_line(status, feed_header, time, failure_detail);
  // Shown by the status tooltip, in a fixed size independent of the pane's metrics.
  set_label(status_label, status_text, 12, 17, 400, fonts);
  has_retry_label = retry_text.has_value();
  if (retry_text) set_label(retry_label, *retry_text, small, small_line, 400, fonts);

  drawer_labels.clear();
  has_heading = drawer_kind_shown != MessageKind::NoKind;
  if (has_heading) {
    static constexpr const char* kHeadings[3] = {"Info messages", "Warning messages", "Error messages"};
    const std::size_t k = static_cast<std::size_t>(drawer_kind_shown);
    set_label(drawer_heading, kHeadings[k], body, body_line, 600, fonts);
    for (const auto& m : messages[k]) drawer_labels.push_back(make_label(m, small, small_line, 400, fonts));
  }
  // These texts are constant, so they are built once and kept; `zoom_text_rects` and the accent
  // colour in `paint_overlay` go by their order.
  if (zoom_labels.empty()) {
    for (const char* t : {"50%", "200%", "reset to 100%"}) zoom_labels.push_back(make_label(t, small, small_line, 400, fonts));
  }
  for (std::size_t k = 0; k < 3; ++k) {
    const auto text = texts::badge_text(unseen[k]);
    if (!text) {
      // Dropping the label is what tells the painter to draw the badge without a count.
      badge_labels[k].reset();
      continue;
    }
    badge_labels[k] = make_label(*text, small, small_line, 700, fonts);
  }
}

}  // namespace dataview_pane

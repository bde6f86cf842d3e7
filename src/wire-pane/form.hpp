#pragma once
// The create form (`FeedForm`): the signals pane's dialog for a new signal
// (a cron schedule on a channel and topic with a description) or a new
// subscription (a data view published on a channel and topic, live or on a
// cron schedule).
//
// At opening it copies the channels, the views and the pane's listed rows
// and never reads the pane again while open (the overlap warning reads the
// rows copied then, on purpose). It checks its input after every change:
// the schedule in words or the checker's reason, the overlap warning, and
// whether Create is enabled. Create hands a `FormOutcome` to the pane and
// closes at once; the request's fate belongs to the wire pane model.
//
// Sections: form.cpp (opening, validation, choices, submit, close, keys),
// form_view.cpp (restyle, layout, paint, open lists, pointer).
//
// A plain value owned by the pane on the frame thread; the font system is
// passed in to every call that shapes text and never kept.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pane-metrics/wire_pane_metrics.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/rowlist.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "wire-pane/records.hpp"
#include "wire/records.hpp"

namespace wire_pane {

using pane_metrics::PaneMetrics;
using text_engine::FontSystem;
using ui_paint::Rect;

enum class FormMode : std::uint8_t { Signal, Subscription, Closed };
enum class FormFocus : std::uint8_t { None, Topic, Description, Schedule };

struct CronPreset {
  std::string_view label;
  std::string_view expression;
};
inline constexpr std::array<CronPreset, 5> kCronPresets = {{
    {"Every minute", "0 * * * * ?"},
    {"Every hour", "0 0 * * * ?"},
    {"Every day", "0 0 0 * * ?"},
    {"Every weekday", "0 0 9 ? * MON-FRI"},
    {"Monthly", "0 0 0 1 * ?"},
}};
inline constexpr std::size_t kDefaultPreset = 2;
inline constexpr std::size_t kPublishLive = 0, kPublishScheduled = 1;

// What the form hands to the pane.
struct FormOutcome {
  struct CreateSignal {
    wire::NewSignal request;
  };
  struct CreateSubscription {
    wire::NewSubscription request;
  };
  struct Closed {};
  std::variant<CreateSignal, CreateSubscription, Closed> v;
};

// A closed combo field's pointer state.
struct ChoiceField {
  Rect rect;
  bool hovered = false;
  bool pressed = false;
};

class FeedForm {
 public:
  // ---- model state (form.cpp) ----
  FormMode mode = FormMode::Closed;
  bool open = false;
  FormFocus focus = FormFocus::None;
  std::vector<ChannelChoice> channels;
  std::vector<ViewChoice> views;
  ui_core::ComboBox<std::size_t> channel;  // items: indices into `channels`
  ui_core::ComboBox<std::size_t> view;     // items: indices into `views`
  ui_core::SegmentStrip publish = ui_core::SegmentStrip::with_len(2);
  ui_core::SegmentStrip presets = ui_core::SegmentStrip::with_len(kCronPresets.size());
  ui_core::TextField topic;
  ui_core::TextField description;
  ui_core::TextField schedule;
  std::vector<wire::WireSchedule> rows;  // copied at opening; the overlap warning reads only these
  std::optional<std::string> cron_description;
  std::optional<std::string> cron_error;
  std::vector<ui_core::Label> warning;  // wrapped lines; empty without an overlap
  bool create_enabled = false;
  std::vector<FormOutcome> outcomes;
  std::uint64_t revision = 0;
  bool needs_paint = false;
  bool caret_on = true;  // the deck's caret blink over the focused field
  PaneMetrics metrics = PaneMetrics::preset(1);

  // ---- view state (form_view.cpp) ----
  ui_core::FloatingFrame frame;
  Rect pane_rect;
  Rect content;
  Rect view_field_rect, channel_field_rect, topic_rect, description_rect, publish_rect, presets_rect, schedule_rect;
  Rect hint_rect, warning_rect;
  ui_paint::IconButton create_button, cancel_button;
  ChoiceField view_field, channel_field;
  struct Labels {
    std::array<ui_core::Label, 6> rows;  // Data view, Channel, Topic, Description, Publish, Schedule
    ui_core::Label topic_placeholder, description_placeholder, pick, create, cancel, title;
    ui_core::Label hint_live, hint_no_views, cron;
    std::array<ui_core::Label, 2> publish;
    std::array<ui_core::Label, kCronPresets.size()> presets;
    std::vector<ui_core::Label> channel_items, view_items;
  } labels;

  static FeedForm make(FontSystem& fonts);  // `new`

  // ---- model (form.cpp) ----
  void open_with(FormMode m, std::span<const ChannelChoice> channel_list, std::span<const ViewChoice> view_list,
                 std::span<const wire::WireSchedule> listed, FontSystem& fonts);  // `open`
  void open_for_view(std::span<const ChannelChoice> channel_list, std::span<const ViewChoice> view_list,
                     std::span<const wire::WireSchedule> listed, const ViewChoice& chosen, FontSystem& fonts);
  bool key(const PaneKey& key, FontSystem& fonts);
  void validate(FontSystem& fonts);
  void view_changed(FontSystem& fonts);
  void choose_channel(std::size_t index, FontSystem& fonts);
  void choose_view(std::size_t index, FontSystem& fonts);
  void choose_publish(std::size_t index, FontSystem& fonts);
  void choose_preset(std::size_t index, FontSystem& fonts);
  void submit();
  void close();
  std::vector<FormOutcome> take_outcomes() { return std::exchange(outcomes, {}); }
  bool take_needs_paint() { return std::exchange(needs_paint, false); }
  // Advances the frame's fade; true while it moves.
  bool tick(float dt) { return frame.tick(dt); }

  bool schedule_shown() const {
    return mode == FormMode::Signal || (mode == FormMode::Subscription && publish.selected == kPublishScheduled);
  }
  const ChannelChoice* chosen_channel() const;
  const ViewChoice* chosen_view() const;
  std::string trimmed(const ui_core::TextField& f) const;

  // ---- view (form_view.cpp) ----
  void layout(Rect pane, FontSystem& fonts);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette, FontSystem& fonts);
  void paint_lists(ui_paint::Paint& painter, const ui_paint::Palette& palette);
  void paint_choice_field(ui_paint::Paint& painter, const ui_paint::Palette& palette, const ChoiceField& field,
                          const ui_core::Label* chosen);
  void pointer_down(float x, float y, FontSystem& fonts);
  void pointer_move(float x, float y, FontSystem& fonts);
  void pointer_up(float x, float y, FontSystem& fonts);
  void restyle(FontSystem& fonts);
  void set_metrics(const PaneMetrics& m, FontSystem& fonts);
  // Whether the frame shows at all (open, or still fading out).
  bool visible() const { return mode != FormMode::Closed && !(frame.fade_target != 1 && frame.fade <= 0); }

 private:
  void closing_steps();
  void clear_pointer_state();
  void wrap_warning(std::string_view text, FontSystem& fonts);
  void rebuild_combos(FontSystem& fonts);
  void open_list(ui_core::ComboBox<std::size_t>& box, Rect field, FontSystem& fonts);
  ui_core::FieldStyle field_style(bool mono) const;
  float row_height() const { return metrics.control_height + 4; }
};

// The row label index of each row in `FeedForm::Labels::rows`.
inline constexpr std::size_t kLabelView = 0, kLabelChannel = 1, kLabelTopic = 2, kLabelDescription = 3,
                             kLabelPublish = 4, kLabelSchedule = 5;

}  // namespace wire_pane

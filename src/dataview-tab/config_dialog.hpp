#pragma once
// `ConfigDialog`: the "Configure view" dialog's record, draft edits, panel
// sync and service traffic.
//
// The dialog edits a `Draft`, never the tab's specification: each panel
// reports what the user did as a small value, the dialog turns it into a new
// draft and re-synchronises every panel from it. It never talks to a
// service: its needs wait in `outbox` as `DialogEvent`s, which the data view
// host hands to the tab's adapter (`to_request`), and the adapter's answers
// come back as `DialogInput`s (`from_adapter`) to `adopt_input`. The chart
// preview is built off the frame thread from the one `PreviewRequest` left
// in `pending_preview`; results carry a serial, and stale ones are dropped
// into `retired`, which the host hands to the pool's retire path.
//
// Frame thread only. One dialog per application, built closed.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "dataview-config/charts.hpp"
#include "dataview-config/data_tab.hpp"
#include "dataview-config/inspector.hpp"
#include "dataview-config/picker.hpp"
#include "dataview-config/source.hpp"
#include "dataview-config/strip.hpp"
#include "dataview-config/table_tab.hpp"
#include "dataview-pane/adapter.hpp"
#include "dataview-pane/build.hpp"
#include "dataview/draft.hpp"
#include "ui-core/frame.hpp"
#include "ui-core/label.hpp"
#include "ui-core/menu.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/palette.hpp"

namespace dataview_tab {

using dataview::DataViewSpec;
using dataview_config::ExpandSetting;
using dataview_config::TableLook;

// The dialog's source choice.
struct FeedChoice {
  enum class Kind : std::uint8_t { ThisCard = 0, Unchosen = 1, Feed = 2 };
  Kind kind = Kind::ThisCard;
  wire::FeedAddress feed;  // Feed only
  bool is_feed() const { return kind == Kind::Feed; }
  friend bool operator==(const FeedChoice&, const FeedChoice&) = default;
};

// What the host hands over from the tab before `begin`.
struct SourceContext {
  std::optional<wire::FeedAddress> feed;
  std::optional<DataViewSpec> feed_spec;
  std::optional<std::string> feed_notice;
  ExpandSetting expand_to;
  std::optional<bool> show_changes;
};

struct DialogOutcome {
  struct None {};
  struct Submitted {
    DataViewSpec spec;
    TableLook look;
    std::optional<std::pair<wire::FeedAddress, dataview::Presentation>> feed;
  };
  struct Publish {
    DataViewSpec spec;
  };
  struct OpenFeed {
    wire::FeedAddress feed;
  };
  std::variant<None, Submitted, Publish, OpenFeed> v;
  bool none() const { return std::holds_alternative<None>(v); }
};

// What the dialog asks of the tab's adapter, in the order of its tags.
struct DialogEvent {
  struct Reset {};
  struct ListTypes {};
  struct ListProperties { std::string type; };
  struct ListFields { std::string type; };
  struct ListDefaults { std::string type; };
  struct LoadDefault { std::string type; std::string name; bool quiet = false; };
  struct FetchPreview { DataViewSpec spec; };
  struct ScopeValues { std::string field_id; };
  // A whole specification carrying the draft's data spec, so the service
  // reads the values under the view's type, user and properties.
  struct AllValues { std::string field_id; DataViewSpec spec; };
  std::variant<Reset, ListTypes, ListProperties, ListFields, ListDefaults, LoadDefault, FetchPreview, ScopeValues,
               AllValues>
      v;
};

// What the host hands back.
struct DialogInput {
  struct PreviewData { DataViewSpec spec; dataview_pane::BuildKind kind; dataview::SharedRows data; };
  struct PreviewFailed { std::string text; };
  struct Types { std::vector<dataview::DataTypeDto> list; };
  struct Properties { std::variant<std::vector<dataview::PropertySpecDto>, std::string> answer; };
  struct Fields { std::string type; std::vector<dataview::FieldSpec> list; };
  struct DefaultNames { std::vector<std::string> names; };
  struct DefaultSpec { std::string name; std::vector<std::optional<DataViewSpec>> specs; bool quiet = false; };
  struct Notice { std::string text; };
  struct ScopeValues { std::string field_id; std::vector<std::string> values; };
  struct AllValues { std::string field_id; std::vector<std::string> values; };
  struct ValuesFailed { std::string field_id; std::string text; };
  struct PreviewBuilt { dataview_pane::BuiltView result; };
  std::variant<PreviewData, PreviewFailed, Types, Properties, Fields, DefaultNames, DefaultSpec, Notice, ScopeValues,
               AllValues, ValuesFailed, PreviewBuilt>
      v;
};

struct PreviewRequest {
  DataViewSpec spec;
  dataview_pane::ChartSettings settings;
  dataview_pane::BuildKind kind = dataview_pane::BuildKind::Tree;
  dataview::SharedRows data;
  std::uint64_t serial = 0;
};

// Values the dialog lets go of that are slow to drop; the host hands them to
// the pool's retire path.
struct DialogRetired {
  std::vector<chart::ChartModel> models;
  std::vector<dataview::SharedRows> tree_data;
  std::vector<dataview::SharedRows> pivot_data;
  std::vector<dataview_pane::BuiltView> stale;
  std::vector<std::shared_ptr<const table::ReplyTree>> trees;
  std::vector<std::shared_ptr<const table::ReplyPivot>> pivots;
  std::vector<DataViewSpec> specs;
  bool empty() const {
    return models.empty() && tree_data.empty() && pivot_data.empty() && stale.empty() && trees.empty() &&
           pivots.empty() && specs.empty();
  }
};

// The adapter's request for a dialog event, and the dialog's input for an
// adapter event (none for an answer the dialog has no use for).
dataview_pane::DialogRequest to_request(DialogEvent event);
std::optional<DialogInput> from_adapter(dataview_pane::AdapterEvent event);

// The staged view build over a preview request: no previous build, no
// filter, no change decoration. The "chart-preview" job's body.
namespace build {
dataview_pane::BuiltView run_from_job(const PreviewRequest& request);
}

class ConfigDialog {
 public:
  enum Tab : std::uint8_t { kData = 0, kFields = 1, kCharts = 2, kTable = 3 };

  static ConfigDialog make(const ui_core::Date& today, text_engine::FontSystem& fonts);
  // Defined in config_dialog.cpp, so that a file holding the dialog does not
  // compile every panel's members itself.
  ~ConfigDialog();
  ConfigDialog(ConfigDialog&&);
  ConfigDialog& operator=(ConfigDialog&&) noexcept;

  // --- host side ---
  void set_status(std::optional<std::string> text, std::optional<std::string> link);
  void set_feeds(dataview::FeedCatalogue feeds);
  void set_columns(std::vector<std::string> names) { columns = std::move(names); }
  void set_source_context(SourceContext c) { context = std::move(c); }
  void set_resolved_fields(std::vector<dataview::FieldSpec> fields);
  // The ids of the fields the view's own column-header sorts order (the
  // field picker marks them "°"); taken at the next sync of the panels.
  void set_viewer_sorts(std::vector<std::string> ids);
  void begin(DataViewSpec spec);
  // Escape: the innermost popup, else the dialog; true while it was open.
  bool dismiss_popups();
  std::vector<DialogEvent> take_outbox() { return std::exchange(outbox, {}); }
  std::optional<PreviewRequest> take_pending_preview() { return std::exchange(pending_preview, std::nullopt); }
  DialogRetired take_retired() { return std::exchange(retired, {}); }

  // --- lifecycle ---
  void close();
  void revert();
  DialogOutcome submit();
  bool can_submit() const;
  std::optional<DataViewSpec> feed_spec(const wire::FeedAddress& feed) const;
  void select_tab(Tab t);

  // --- draft edits ---
  void apply_data_edit(dataview_config::DataEdit edit);
  void drain_data_edits();
  DialogOutcome apply_source_action(dataview_config::SourceAction action);
  void apply_picker_edit(dataview_config::PickerAction edit);
  void apply_strip_action(const dataview_config::StripOutcome& action);
  // Applies an inspector edit; the link under the feed note leaves the dialog
  // for the followed feed's subscription (an OpenFeed outcome).
  DialogOutcome edit_field(dataview_config::InspectorEdit action);
  void apply_chart_edit(std::optional<dataview::ChartSpec> edit);
  void apply_table_edit(const dataview_config::TableEdit& edit);
  void inspect_selected();
  void sync_panels();

  // --- frame, layout and painting (config_dialog_view.cpp) ---
  // Layout in the window: frame, panel area, buttons; labels rebuilt when
  // `dirty`. Nothing while the frame is faded out.
  void prepare(ui_core::Rect window, const ui_paint::Palette& palette);
  bool animate(float dt);
  void paint(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  void paint_chart_preview(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  void paint_overlay(ui_paint::Paint& painter, const ui_paint::Palette& palette) const;
  // The open popup that takes every pointer event alone, in precedence
  // order: the defaults menu; on Data the source section's popup, then the
  // data section's (only while the view is this card's own); on Charts an
  // open combo; on Fields an inspector popup; on Table an open combo.
  enum class PopupOwner : std::uint8_t { None, DefaultsMenu, Source, Data, Charts, Inspector, Table };
  PopupOwner popup_owner() const;
  bool pointer_down(float x, float y);
  bool pointer_move(float x, float y);
  DialogOutcome pointer_up(float x, float y);
  DialogOutcome enter();
  // Clears every hover and press mark; true when one was set.
  bool pointer_leave();
  // The pointer shape for the frame zone under the pointer; 255 while closed.
  std::uint8_t cursor_at(float x, float y) const;
  // Restyles the panels after a theme or look change.
  void apply_look();
  // `delta` in pixels (positive moves the content up); `horizontal`: the
  // turn scrolls sideways (Shift held), which only the field picker reads.
  void wheel(float x, float y, float delta, bool horizontal = false);
  // A text input of the current tab has the focus (on the Fields tab also a
  // term of the inspector's filter popup being typed into).
  bool captures_keys() const;
  bool filter_term_editing() const;
  void insert_text(std::string_view text);
  void backspace();
  void delete_selected();
  // Caret keys and select-all reach the input `captures_keys` names (never
  // the picker's search field).
  void move_caret(text_engine::Motion motion, bool extend);
  void select_all();

  // --- traffic ---
  void adopt_input(DialogInput input);
  void request_preview();
  std::uint64_t install_preview_data(DataViewSpec spec, dataview_pane::BuildKind kind, dataview::SharedRows data);
  std::uint64_t queue_preview(DataViewSpec spec, dataview_pane::BuildKind kind, dataview::SharedRows data);
  void cancel_preview();
  // The menu of default views at the data section's defaults anchor.
  void open_defaults_menu(const std::vector<std::string>& names);

  dataview_config::FieldPicker picker;
  dataview_config::Inspector inspector;
  dataview_config::ShapingStrip strip;
  dataview_config::DataPanel data;
  dataview_config::ChartsPanel charts;
  dataview_config::TablePanel table;
  dataview_config::SourcePanel source;
  ui_core::FloatingFrame frame;
  DataViewSpec baseline;
  dataview::Draft draft;
  std::vector<std::string> columns;
  DialogRetired retired;
  std::vector<DialogEvent> outbox;
  // The default views of the data type, when there are several to pick from.
  ui_core::Menu defaults_menu;
  ui_core::MenuMetrics menu_metrics{26, 8, 6, 180};
  std::vector<ui_core::Label> defaults_labels;
  std::optional<SourceContext> context;
  std::optional<DataViewSpec> feed_spec_held;
  std::optional<std::string> feed_notice;
  std::optional<std::string> status_text, status_link;
  std::optional<DataViewSpec> preview_spec;
  std::optional<std::pair<dataview_pane::BuildKind, dataview::SharedRows>> preview_data;
  std::optional<PreviewRequest> pending_preview;
  FeedChoice feed_choice, initial_feed;
  ExpandSetting expand_to, baseline_expand_to;
  TableLook incoming_look, baseline_look, look;
  std::uint64_t preview_serial = 0;
  std::optional<bool> show_changes;
  bool open = false;
  bool dirty = true;
  Tab tab = kData;
  // Data, Fields, Charts, Table; Submit, Revert, Cancel.
  std::array<ui_paint::IconButton, 7> buttons;
  std::optional<ui_core::Label> title_label, close_label, footer_label;
  std::vector<ui_core::Label> tab_labels, button_labels;
  bool footer_warning = false, footer_notice = false;
  ui_core::Rect window_rect{0, 0, 1280, 800};
  ui_core::Rect panel_rect;

 private:
  ConfigDialog(const ui_core::Date& today, text_engine::FontSystem& fonts);
  void set_draft(dataview::Draft next);
  void close_panels_popups();
  // The chart title's and the Fields tab's text inputs lose the focus.
  void blur_chart_title();
  void blur_field_inputs();
  DialogOutcome popup_release(PopupOwner owner, float x, float y);
  text_engine::FontSystem* fonts_;
};

}  // namespace dataview_tab

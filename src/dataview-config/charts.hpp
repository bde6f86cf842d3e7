#pragma once
// The Charts tab of the Configure view dialog: ten choice rows (kind, bar
// style, colour by, orientation, the two label orientations, categories,
// series, row level, value column), the title input, the point-marker check
// box, the mapping summary with its notes, and a live chart preview.
//
// Every accepted action yields a complete new `ChartSpec` (a copy of the
// draft's with one member changed); the dialog stores it and re-syncs. The
// preview model is built on the dialog's pool and handed over on the frame
// thread through `adopt_preview`, which also takes the mapping it drew.
// Frame thread; labels laid out only in `prepare`.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chart/view.hpp"
#include "dataview-config/kit.hpp"
#include "dataview/draft.hpp"
#include "ui-core/combobox.hpp"
#include "ui-core/editor.hpp"
#include "ui-core/label.hpp"

namespace dataview_config {

using ChartForm = dataview::ChartsModel;

struct PreviewStatus {
  enum class Kind : std::uint8_t { Idle, Running, Failed };
  Kind kind = Kind::Idle;
  std::string error;
  friend bool operator==(const PreviewStatus&, const PreviewStatus&) = default;
};

// What the last adopted preview drew.
struct PreviewMapping {
  std::optional<std::string> row_level;
  std::optional<std::string> value_column;
  bool defaulted = false;
  dataview::ChartSource categories;
  dataview::ChartSource series;
};

struct ChartNote {
  std::string text;
  bool warning = false;
  friend bool operator==(const ChartNote&, const ChartNote&) = default;
};

class ChartsPanel {
 public:
  static constexpr std::size_t kCombos = 10;
  enum Row : std::size_t {
    Kind = 0, BarStyle, ColourBy, Orientation, CategoryLabels, ValueLabels, Categories, Series, RowLevel, ValueColumn
  };

  chart::ChartView view;
  std::array<ui_core::ComboBox<std::size_t>, kCombos> combos;
  std::array<std::vector<std::string>, kCombos> choices;
  std::optional<ChartForm> form;
  std::optional<ui_core::TextField> title_input;
  std::vector<dataview::ChartSource> sources;
  std::vector<std::string> column_group_names;
  std::optional<PreviewMapping> mapping;
  PreviewStatus status;
  // The point-markers check: `toggled` is the chart's setting.
  ui_core::ToggleButton points_box;
  Rect bounds{0, 0, 1000, 600};
  Rect viewport{0, 0, 1280, 800};
  PanelMetrics metrics = PanelMetrics::standard();
  bool title_focused = false;
  // The press that placed the title's caret is held: moves drag its
  // selection until the release.
  bool title_press = false;
  bool dirty = true;

  explicit ChartsPanel(FontSystem& fonts);
  static ChartsPanel make(FontSystem& fonts) { return ChartsPanel(fonts); }  // `new`
  void sync(const dataview::Draft& draft, FontSystem& fonts);
  void prepare(FontSystem& fonts, const Palette& p, float scale);
  std::optional<dataview::ChartSpec> pointer_down(float x, float y, FontSystem& fonts);
  std::optional<dataview::ChartSpec> pointer_up(float x, float y);
  bool pointer_move(float x, float y, FontSystem& fonts);
  bool wheel(float delta);
  bool animate(float dt);
  std::optional<dataview::ChartSpec> insert_text(std::string_view text, FontSystem& fonts);
  std::optional<dataview::ChartSpec> backspace(FontSystem& fonts);
  void set_preview_status(PreviewStatus s);
  chart::ChartModel adopt_preview(chart::ChartModel model);
  bool close_popups();
  bool has_open_combo() const;
  void apply_look(FontSystem& fonts);
  void paint(Paint& painter, const Palette& p) const;
  void paint_overlay(Paint& painter, const Palette& p) const;
  void paint_preview(Paint& painter, const Palette& p) const;

  // Texts the tab shows.
  std::string combo_value(std::size_t k) const;
  std::string summary() const;
  std::vector<ChartNote> notes() const;
  bool row_shown(std::size_t k) const;
  Rect combo_rect(std::size_t k) const;
  Rect preview_rect() const;
  float row_y(std::size_t r) const;

  // The summary and notes as laid out by the last prepare: each text wrapped
  // to the summary width, one 14-px line after another from Y + 54. They
  // must end above the preview (Y + 120), so every text keeps at least one
  // line and the last line a text gets ends in "…" when the rest is cut.
  struct TextLine {
    ui_core::Label label;
    bool warning = false;
  };
  const std::vector<TextLine>& text_lines() const { return text_lines_; }

  // The edit of choice i in combo k; none when it writes nothing.
  std::optional<dataview::ChartSpec> pick(std::size_t k, std::size_t i) const;

 private:
  void rebuild_combos();
  std::pair<dataview::ChartSource, dataview::ChartSource> sources_in_use() const;
  std::string source_text(const dataview::ChartSource& s, const std::optional<std::string>& row_level) const;

  std::array<std::optional<ui_core::Label>, 3> headings_;
  std::array<std::optional<ui_core::Label>, 11> row_names_;
  std::array<std::optional<ui_core::Label>, kCombos> values_;
  std::array<std::vector<ui_core::Label>, kCombos> items_;
  std::optional<ui_core::Label> title_label_, points_label_, chevron_;
  std::vector<TextLine> text_lines_;
  std::string title_text_;
  chart::ChartStyle style_;
};

}  // namespace dataview_config

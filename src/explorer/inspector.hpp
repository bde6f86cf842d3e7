#pragma once
// The asset inspector: the explorer's right pane. Two panes stacked in one
// rectangle by a draggable divider:
//  - connections (top): the selected asset's neighbours grouped by relation
//    kind and direction, each a link that selects that asset;
//  - preview (bottom): a "Preview" header with the action button (edit or
//    view) and the version chip, and under it the asset's content in one of
//    seven forms (text, markdown, YAML, JSON, fields, a notice, a tool).
// A new subject fades the old one out and itself in.
//
// A plain value owned by the explorer view on the frame thread; it keeps no
// reference to the graph and never calls the service. Every laid-out text
// is cached and rebuilt only on its trigger (new groups, a changed chip
// text, a body width moved by more than 0.5, a changed syntax table, a
// changed field count, a look change); paint shapes nothing.
//
// The action button is a display hint: the service authorises every
// commit, whatever the button offered.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "explorer-core/graph.hpp"
#include "explorer/metrics.hpp"
#include "text-engine/buffer.hpp"
#include "ui-core/label.hpp"
#include "ui-core/splitter.hpp"
#include "ui-paint/button.hpp"
#include "ui-paint/paint.hpp"
#include "ui-paint/palette.hpp"

namespace explorer {

struct ToolParam {
  std::string name;
  std::string type;
  std::string description;
  std::vector<std::string> allowed;
  std::vector<ToolParam> children;
  bool required = false;
  friend bool operator==(const ToolParam&, const ToolParam&) = default;
};

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

struct InspectorSubject {
  struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
  struct Markdown { std::string text; friend bool operator==(const Markdown&, const Markdown&) = default; };
  struct Yaml { std::string text; friend bool operator==(const Yaml&, const Yaml&) = default; };
  struct Json { std::string text; friend bool operator==(const Json&, const Json&) = default; };
  struct Fields { FieldPairs pairs; friend bool operator==(const Fields&, const Fields&) = default; };
  struct Notice { std::string text; friend bool operator==(const Notice&, const Notice&) = default; };
  struct Tool {
    std::string description;
    FieldPairs details;
    std::vector<ToolParam> parameters;
    friend bool operator==(const Tool&, const Tool&) = default;
  };
  std::variant<Text, Markdown, Yaml, Json, Fields, Notice, Tool> v;
  friend bool operator==(const InspectorSubject&, const InspectorSubject&) = default;
};

struct Connection {
  std::string id;
  std::string title;
  bool missing = false;
  friend bool operator==(const Connection&, const Connection&) = default;
};
struct ConnectionGroup {
  std::string label;
  std::vector<Connection> entries;
  friend bool operator==(const ConnectionGroup&, const ConnectionGroup&) = default;
};

// The groups of one node: each configured relation kind in order (outgoing
// then incoming, non-empty only), then kinds beyond the configuration in
// order of first appearance, named "edge#{}" and "edge#{} (incoming)".
std::vector<ConnectionGroup> connection_groups(const explorer_core::Graph& graph, std::uint32_t node,
                                               const std::vector<explorer_core::EdgeKindSpec>& kinds);

struct VersionEntry {
  std::string label;
  std::uint64_t version = 0;
  friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};

enum class ActionMode : std::uint8_t { None = 0, Edit = 1, View = 2 };
enum class FadePhase : std::uint8_t { Idle = 0, Out = 1, In = 2 };

struct InspectorClick {
  enum class Kind : std::uint8_t { None, VersionMenu, Edit, View, Go };
  Kind kind = Kind::None;
  float x = 0, y = 0;  // VersionMenu anchor
  std::string id;      // Go
  friend bool operator==(const InspectorClick&, const InspectorClick&) = default;
};

struct InspectorColours {
  ui_paint::Rgba label, body, dim, divider;
  float backdrop_alpha = 1;
  ui_paint::Rgba backdrop;
};

// The eight syntax colours (span kinds 0 to 7) of a look.
std::array<std::uint32_t, 8> syntax_colours(const ui_paint::Palette& palette);

class AssetInspector {
 public:
  struct ConnectionRow {
    ui_core::Label label;
    std::string id;
    ui_paint::Rect rect;
    bool hovered = false, pressed = false, focused = false, clickable = true;
    float shown_width = 0;
    bool missing = false;
  };
  struct ConnectionSection {
    ui_core::Label heading;
    std::vector<ConnectionRow> rows;
  };
  struct FieldRow {
    ui_core::Label key, value;
  };
  enum class RowKind : std::uint8_t { Heading = 0, Pair = 1, Param = 2, Line = 3 };
  struct PreviewRow {
    ui_core::Label first;
    std::optional<ui_core::Label> second;
    float indent = 0, height = 0;
    RowKind kind = RowKind::Line;
  };
  enum class PressTarget : std::uint8_t { Chip = 0, Button = 1, Other = 2, None = 255 };

  AssetInspector();

  void restyle();
  void set_connections(std::vector<ConnectionGroup> groups);
  void set_versions(std::vector<VersionEntry> entries, bool has_version, std::uint64_t version);
  void show(InspectorSubject subject, ActionMode mode);
  bool tick(float dt);
  void layout(ui_core::FontSystem& fonts, const ExplorerMetrics& m, const std::array<std::uint32_t, 8>& syntax);
  void paint(ui_paint::Paint& painter, const ExplorerMetrics& m, const InspectorColours& c,
             const ui_paint::Palette& palette) const;
  void press(double x, double y, const ExplorerMetrics& m);
  bool hover(double x, double y, const ExplorerMetrics& m);
  InspectorClick release(double x, double y, const ExplorerMetrics& m);
  void wheel(double x, double y, float delta, const ExplorerMetrics& m);

  // The header's chip and action button, when they exist.
  std::optional<ui_paint::Rect> chip_rect(const ExplorerMetrics& m) const;
  std::optional<ui_paint::Rect> button_rect(const ExplorerMetrics& m) const;
  // Whether the header says the shown asset cannot be changed: an asset's
  // content is shown and no action is offered on it (neither Edit nor View
  // of an earlier version). Said before anyone tries, not after a commit.
  bool says_read_only() const;
  // Where the header's read-only note starts and its room (after "Preview",
  // short of the chip).
  std::pair<float, float> read_only_span(const ExplorerMetrics& m) const;
  // The bottom pane's body area the host draws a markdown subject into.
  ui_paint::Rect markdown_area(const ExplorerMetrics& m) const;
  ui_paint::Rect top_pane() const { return splitter.first_rect(); }
  ui_paint::Rect bottom_pane() const { return splitter.second_rect(); }
  void set_rect(ui_paint::Rect r) { splitter.rect = r; }
  // Rebuilds of the cached texts so far, by kind (tests check triggers).
  struct Builds {
    std::uint64_t sections = 0, chip = 0, body = 0, fields = 0;
  } builds;

  ui_core::Splitter splitter;
  std::vector<ConnectionGroup> groups;
  std::vector<ConnectionSection> sections;
  bool sections_built = true;
  std::optional<ui_core::Label> no_connections;
  float top_scroll = 0;
  std::vector<VersionEntry> versions;
  bool has_version = false;
  std::uint64_t version = 0;
  bool versions_stale = false;
  std::optional<ui_core::Label> chip_label;
  std::optional<std::string> chip_text;
  float chip_width = 110;
  bool chip_hovered = false;
  ActionMode mode = ActionMode::None;
  ui_paint::IconButton button;
  std::optional<ui_core::Label> preview_title;
  std::optional<ui_core::Label> read_only_note;
  std::optional<InspectorSubject> subject, pending;
  std::optional<text_engine::Buffer> body;
  float body_width = 0;
  bool code_built = false;
  std::array<std::uint32_t, 8> code_colours{};
  std::vector<FieldRow> field_rows;
  std::vector<PreviewRow> rows;
  float text_height = 0;
  float bottom_scroll = 0, bottom_max = 0;
  float fade = 1, fade_time = 0.15f;
  FadePhase fade_phase = FadePhase::Idle;
  double press_x = 0, press_y = 0;
  PressTarget press_target = PressTarget::None;

 private:
  void apply_subject(InspectorSubject s);
  void build_body(ui_core::FontSystem& fonts, const ExplorerMetrics& m, float width,
                  const std::array<std::uint32_t, 8>& syntax);
  void push_param_rows(const ToolParam& p, float indent, ui_core::FontSystem& fonts, const ExplorerMetrics& m);
};

}  // namespace explorer

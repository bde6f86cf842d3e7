#pragma once
// The event inspector's pane: one hub event at a time, a header line and
// four tabs over the payload ("Raw" the payload verbatim in one fenced code
// block, "Tree" a disclosure tree of its JSON value in the shared grid
// (`table::Table` over a `table::Tree`), "Rendered" the payload
// as markdown, "Data" the window's own data view), and the preparation of
// those forms (`inspect::prepare`), inline or as jobs on a worker.
//
// `InspectPane` lives on the frame thread. In async mode it never parses or
// lays out a payload there: `take_request` hands out owned references, a
// worker runs `inspect::prepare`, and `adopt` takes a result only while its
// (serial, wrap width) still matches; anything replaced goes to `retired`
// for the window to release off the frame thread. Payloads are outside data:
// parsing stops at the JSON reader's nesting limit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "markdown/body.hpp"
#include "markdown/view.hpp"
#include "table-ui/grid.hpp"
#include "ui-core/label.hpp"
#include "ui-paint/colour.hpp"
#include "ui-paint/rect.hpp"

namespace ui_paint {
class Paint;
}

namespace hub {

struct EventHeader {
  std::optional<std::uint64_t> resolves;
  std::string author;
  std::string subject;
  std::uint64_t number = 0;
  std::int64_t time = 0;  // epoch ms
};

namespace inspect {

using SharedText = std::shared_ptr<const std::string>;
using SharedValue = std::shared_ptr<const json::Value>;
using SharedDocument = std::shared_ptr<markdown::MarkdownBody>;

// The payload tree is the shared grid's row tree: one group node per JSON
// value under the root, labelled as the inspector shows it ("a {1}",
// "b [2]", "x: null"). Scalars are childless groups too, so that a parent's
// children keep the payload's order (the tree puts groups before rows).
struct PayloadNode {};
using PayloadTree = table::Tree<PayloadNode>;

// One node of the payload tree as a reader sees it, in pre-order.
struct TreeRow {
  std::string label;
  std::string path;  // the grid's path key: labels from "$" down, joined by 0x1F
  std::uint16_t depth = 0;  // 0 for "$"
  std::uint32_t children = 0;
  friend bool operator==(const TreeRow&, const TreeRow&) = default;
};

// Which rows the user closed: the grid's collapsed path keys, shared
// read-only with the jobs that rebuild the tree.
using Disclosure = table::KeySet;
using SharedDisclosure = std::shared_ptr<const Disclosure>;

// The tree model of a payload: one column, "node".
struct TreeModel {
  std::shared_ptr<const PayloadTree> tree;  // never null once built
  // The visible-row index with the disclosure applied, built where the
  // tree was (off the frame thread in async mode), for the view state's
  // expansion `generation`; the grid takes it over at adoption.
  std::optional<table::Rank> rank;
  std::uint64_t generation = 0;
  std::uint64_t serial = 0;  // of the content it was adopted with

  // Every node in pre-order.
  std::vector<TreeRow> rows() const;
  // The labels of the rows the disclosure leaves visible, in order (every
  // row without a rank).
  std::vector<std::string> visible() const;
};
using SharedTree = std::shared_ptr<TreeModel>;

inline constexpr std::uint8_t kRaw = 0, kTree = 1, kRendered = 2, kData = 3;

struct PrepareRequest {
  SharedText payload;
  std::shared_ptr<const markdown::MarkdownStyle> theme;
  std::uint64_t serial = 0;
  SharedValue tree_value;
  SharedDisclosure disclosure;  // present exactly for "Tree"
  std::uint64_t disclosure_setting = 0;  // the expansion generation of `disclosure`
  float wrap_width = 0;
  std::uint8_t tab = kRendered;
};

struct PrepareResult {
  SharedDocument document;
  SharedTree tree;
  std::uint64_t serial = 0;
  float wrap_width = 0;
  bool failed = false;
};

// The payload and, for a JSON object or array, its value (a parse failure,
// nesting past the reader's limit or a scalar give none).
std::pair<SharedText, SharedValue> make_payload(std::string_view text);
// The job body: the tree for "Tree", a laid-out document for "Raw" and
// "Rendered", nothing for "Data".
PrepareResult prepare(const PrepareRequest& request, text_engine::FontSystem& fonts);
// The payload inside a fence longer than any backtick run that opens one of
// its lines (after up to three spaces), so it shows verbatim; inside "~~~"
// when a line of bare backticks would end any backtick fence in our
// markdown reader.
std::string raw_markdown(std::string_view text);
TreeModel build_tree(const json::Value& value);
// Adds the value's row under `parent` and its children below it (nesting is
// bounded by the JSON reader's limit).
void insert_value(PayloadTree& tree, table::NodeId parent, std::string_view key, const json::Value& value);
// "#7 · ann · fill · 23:59 · resolves #3".
std::string header_line(const EventHeader& header);
// Applies the user's closed rows to a freshly built model: its visible-row
// index. The setting is the view state's expansion generation the
// disclosure was taken at, passed through so that the pane installs the
// index only while the view state still has that expansion.
void apply_disclosure(TreeModel& model, const Disclosure& disclosure, std::uint64_t setting);

}  // namespace inspect

// The colours and the row height the inspector window lends the pane.
struct InspectLook {
  ui_paint::Rgba header_fill{240, 242, 245, 1};
  ui_paint::Rgba separator{218, 222, 228, 1};
  ui_paint::Rgba text{28, 32, 36, 1};
  ui_paint::Rgba dim_text{150, 155, 162, 1};
  ui_paint::Rgba selected_fill{59, 110, 220, 1};
  ui_paint::Rgba selected_text{255, 255, 255, 1};
  ui_paint::Rgba panel_fill{246, 247, 249, 1};
  float row_height = 32;
};

class InspectPane {
 public:
  explicit InspectPane(std::shared_ptr<const markdown::MarkdownStyle> theme);

  std::string title() const;
  void open_event(EventHeader header);
  std::pair<inspect::SharedText, inspect::SharedValue> set_payload(inspect::SharedText payload,
                                                                   inspect::SharedValue tree_value, bool has_data);
  void set_has_data(bool flag);
  void set_async(bool flag);
  void set_theme(std::shared_ptr<const markdown::MarkdownStyle> theme);
  void apply_look(const InspectLook& look);
  void restyle();
  float layout(ui_paint::Rect rect);
  void prepare_labels(text_engine::FontSystem& fonts, const InspectLook& look, float dt);
  void paint(ui_paint::Paint& painter) const;
  void paint_markdown(ui_paint::Paint& painter) const;
  bool animate(float dt, text_engine::FontSystem& fonts);

  bool pointer_down(float x, float y);
  bool pointer_move(float x, float y);
  void pointer_drag(float x, float y);
  void pointer_up();
  void wheel(float delta);

  std::optional<inspect::PrepareRequest> take_request();
  // The result back when it could not be adopted (the caller retires it).
  std::optional<inspect::PrepareResult> adopt(inspect::PrepareResult result);

  // Geometry and state, for the window and tests.
  std::uint8_t tab() const { return tab_; }
  std::uint64_t serial() const { return serial_; }
  bool failed() const { return failed_; }
  bool has_markdown() const { return view_ != nullptr; }
  const inspect::TreeModel& tree() const { return *tree_; }
  // The grid that shows the "Tree" tab.
  const table::Table& table() const { return table_; }
  ui_paint::Rect content_rect() const;
  ui_paint::Rect tab_rect(int i) const;
  float wrap_width() const;
  bool tab_available(int i) const;
  std::size_t retired_count() const { return retired_.size(); }
  // The retired values, for the window's pool.
  std::vector<std::shared_ptr<const void>> take_retired() { return std::exchange(retired_, {}); }
  std::uint64_t stale_results() const { return stale_; }
  const markdown::MarkdownView* markdown_view() const { return view_.get(); }

 private:
  struct Key {
    std::uint64_t serial = 0;
    float wrap = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  void sync();
  void reset(bool new_event);
  void choose_tab();
  bool content_current() const;
  bool tree_shown() const;
  void show_document(inspect::SharedDocument doc, std::optional<float> scroll);
  // Hands the grid a new tree model (its rank too, when it was built for
  // the view state's present expansion); the old model goes to `retired`.
  void install_tree(inspect::SharedTree tree);

  std::optional<EventHeader> header_;
  inspect::SharedText payload_;
  inspect::SharedValue tree_value_;
  bool has_data_ = false;
  std::uint8_t tab_ = inspect::kRendered;
  bool async_ = false;
  std::uint64_t serial_ = 0;
  std::optional<Key> requested_, adopted_;
  bool failed_ = false;
  std::unique_ptr<markdown::MarkdownView> view_;
  inspect::SharedTree tree_;
  // The "Tree" grid; its view state's collapsed keys are the disclosure
  // intent the tree requests carry.
  table::Table table_;
  table::TableStyle table_style_;
  inspect::SharedDocument document_;
  std::shared_ptr<const markdown::MarkdownStyle> theme_;
  std::vector<std::shared_ptr<const void>> retired_;
  std::optional<ui_core::Label> header_label_, status_label_;
  std::vector<ui_core::Label> tab_labels_;
  float label_size_ = 0, label_width_ = -1;
  bool tab_hover_ = false;
  int hover_index_ = 4;
  ui_paint::Rect rect_{};
  InspectLook look_;
  std::uint64_t stale_ = 0;
};

}  // namespace hub

#pragma once
// The event inspector's pane: one hub event at a time, a header line and
// four tabs over the payload ("Raw" the payload verbatim in one fenced code
// block, "Tree" a disclosure tree of its JSON value, "Rendered" the payload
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
#include <unordered_set>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "markdown/body.hpp"
#include "markdown/view.hpp"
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

// One row of the payload tree, in pre-order.
struct TreeRow {
  std::string label;
  std::string path;  // keys from the root joined by 0x1F: names the row across rebuilds
  std::uint32_t parent = 0;  // row index; the root names itself
  std::uint16_t depth = 0;
  std::uint32_t children = 0;
  bool open = true;  // a container's disclosure
};

// The tree model of a payload: one column, "node".
struct TreeModel {
  std::vector<std::string> columns{"node"};
  std::vector<TreeRow> rows;
  std::uint64_t serial = 0;  // of the content it was adopted with
  // The rows every ancestor of which is open, in order.
  std::vector<std::uint32_t> visible() const;
};
using SharedTree = std::shared_ptr<TreeModel>;

// Which rows the user closed (by path), shared between the pane and the
// jobs that rebuild its tree.
struct Disclosure {
  std::unordered_set<std::string> closed;
};
using SharedDisclosure = std::shared_ptr<Disclosure>;

inline constexpr std::uint8_t kRaw = 0, kTree = 1, kRendered = 2, kData = 3;

struct PrepareRequest {
  SharedText payload;
  std::shared_ptr<const markdown::MarkdownStyle> theme;
  std::uint64_t serial = 0;
  SharedValue tree_value;
  SharedDisclosure disclosure;  // present exactly for "Tree"
  std::uint64_t disclosure_setting = 0;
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
// its lines (after up to three spaces), so it shows verbatim.
std::string raw_markdown(std::string_view text);
TreeModel build_tree(const json::Value& value);
void insert_value(TreeModel& model, std::optional<std::uint32_t> parent, std::string_view key,
                  const json::Value& value);
// "#7 · ann · fill · 23:59 · resolves #3".
std::string header_line(const EventHeader& header);
// Closes the rows the disclosure names; the setting is passed through.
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
  void toggle_row(float x, float y);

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
  inspect::SharedDocument document_;
  inspect::SharedDisclosure disclosure_;
  std::uint64_t disclosure_setting_ = ~std::uint64_t{0};
  std::shared_ptr<const markdown::MarkdownStyle> theme_;
  std::vector<std::shared_ptr<const void>> retired_;
  std::optional<ui_core::Label> header_label_, status_label_;
  std::vector<ui_core::Label> tab_labels_;
  std::vector<std::optional<ui_core::Label>> row_labels_;
  float label_size_ = 0, label_width_ = -1;
  bool tab_hover_ = false;
  int hover_index_ = 4;
  ui_paint::Rect rect_{};
  InspectLook look_;
  float tree_scroll_ = 0;
  std::uint64_t stale_ = 0;
};

}  // namespace hub

// The event inspector pane and its payload preparation.
//
//   payload forms     make_payload, raw_markdown, build_tree, header_line, prepare
//   shared body       the block that shows a prepared document in a view
//   pane state        open_event, set_payload, sync, reset, requests, adoption
//   geometry, labels  layout, prepare_labels
//   paint and input
#include "hub/inspect.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "markdown/style.hpp"
#include "markdown/tree.hpp"
#include "ui-paint/paint.hpp"

namespace hub {
namespace inspect {

// ---- payload forms ----------------------------------------------------------------

std::pair<SharedText, SharedValue> make_payload(std::string_view text) {
  // The text is copied into shared storage, so the caller's view may go away afterwards. The
  // parsed value stays null for invalid JSON and also for a bare scalar such as 42, and a null
  // value is what makes the Tree tab unavailable.
  auto payload = std::make_shared<const std::string>(text);
  SharedValue value;
  if (auto parsed = json::parse(text); parsed && (parsed->is_object() || parsed->is_array()))
    value = std::make_shared<const json::Value>(std::move(*parsed));
  return {std::move(payload), std::move(value)};
}

// Wraps the payload in a code fence that its own lines can't end. A line "```cpp" counts as a run
// of three but closes nothing, so the fence grows to four backticks; a bare "```" line would close
// any backtick fence, so tildes are used.
std::string raw_markdown(std::string_view text) {
  std::size_t longest = 0;
  // Our markdown reader ends a code block at any line of three or more of
  // its fence character with nothing after them, however long the opening
  // fence was; such a payload line would end the block early whatever the
  // backtick fence's length.
  bool closes_backticks = false, closes_tildes = false;
  std::size_t start = 0;
  // The bound includes the end of the text, so an empty payload and an empty last line are still
  // looked at once. The step to one past the line end then finishes the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A fence may be indented by up to three spaces: its run counts too, or
    // "   ````" inside the payload would close the block early.
    std::size_t i = 0;
    while (i < 3 && i < line.size() && line[i] == ' ') ++i;
    std::size_t run = 0;
    while (i + run < line.size() && line[i + run] == '`') ++run;
    longest = std::max(longest, run);
    closes_backticks = closes_backticks || markdown::closes_fence(line, '`');
    closes_tildes = closes_tildes || markdown::closes_fence(line, '~');
    start = end + 1;
  }
  // Then a tilde fence keeps the payload whole, unless a line would close
  // that too (no fence can hold such a payload; the backtick one stays).
  if (closes_backticks && !closes_tildes) return fmt::format("~~~\n{}\n~~~", text);
  // At least three backticks, or one more than the longest run that starts a line: no run gives 3,
  // a run of four gives 5.
  const std::string fence(std::max<std::size_t>(longest + 1, 3), '`');
  return fmt::format("{}\n{}\n{}", fence, text, fence);
}

// Adds one node for the value and recurses into objects and arrays, so recursion goes as deep as
// the payload nests. The payload {"a":[1]} under the key "$" becomes "$ {1}", below it "a [1]",
// below that "0: 1".
void insert_value(PayloadTree& tree, table::NodeId parent, std::string_view key, const json::Value& value) {
  // Every node is appended, never looked up by its label: two siblings can
  // never merge, whatever their labels.
  if (const auto* o = value.if_object()) {
    const table::NodeId node =
        tree.append_group(parent, table::CellValue::text(fmt::format("{} {{{}}}", key, o->size())));
    // Sorts pointers to the members, which leaves the shared value untouched and copies no
    // subtree. The stable sort keeps duplicate keys in their original order.
    std::vector<const json::Member*> members;
    members.reserve(o->size());
    for (const auto& m : o->members()) members.push_back(&m);
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
    for (const json::Member* m : members) insert_value(tree, node, m->key, m->value);
  } else if (const auto* a = value.if_array()) {
    const table::NodeId node =
        tree.append_group(parent, table::CellValue::text(fmt::format("{} [{}]", key, a->size())));
    for (std::size_t i = 0; i < a->size(); ++i) insert_value(tree, node, std::to_string(i), (*a)[i]);
  } else {
    // A scalar is a group node too, just one without children, so the grid needs a single kind of
    // row.
    tree.append_group(parent, table::CellValue::text(fmt::format("{}: {}", key, json::to_text(value))));
  }
}

namespace {

// A tree with its one column, "node", and only the root.
std::shared_ptr<PayloadTree> new_payload_tree() {
  auto tree = std::make_shared<PayloadTree>();
  table::TreeColumn<PayloadNode> node;
  node.title = "node";
  tree->level_columns.push_back(std::move(node));
  return tree;
}

// What the grid shows before (and between) payloads.
SharedTree empty_tree() {
  // Returns a new model with a real tree, never null. The pane dereferences its model without a
  // check and relies on this.
  auto model = std::make_shared<TreeModel>();
  model->tree = new_payload_tree();
  return model;
}

}  // namespace

TreeModel build_tree(const json::Value& value) {
  std::shared_ptr<PayloadTree> tree = new_payload_tree();
  // Node 0 is the tree's root, and the payload's outermost value hangs below it as "$".
  insert_value(*tree, 0, "$", value);
  tree->refresh_aggregates();
  TreeModel model;
  model.tree = std::move(tree);
  return model;
}

// Lists each node below the root, parents before their children, whatever is collapsed.
std::vector<TreeRow> TreeModel::rows() const {
  std::vector<TreeRow> out;
  if (!tree) return out;
  out.reserve(tree->node_count());
  // Pre-order without recursion: children pushed in reverse.
  std::vector<table::NodeId> stack(tree->children(0).rbegin(), tree->children(0).rend());
  while (!stack.empty()) {
    const table::NodeId n = stack.back();
    stack.pop_back();
    const auto& kids = tree->children(n);
    // The depth is one less than the tree's own, because the root isn't listed.
    out.push_back(TreeRow{tree->group_value(n).to_text(), tree->node_key(n), std::uint16_t(tree->depth(n) - 1),
                          std::uint32_t(kids.size())});
    // Reversed, so the first child ends on top of the stack and comes out next.
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  return out;
}

std::vector<std::string> TreeModel::visible() const {
  std::vector<std::string> out;
  if (!tree) return out;
  // Without a rank there is no record of what is collapsed, so every row is listed.
  if (!rank) {
    for (TreeRow& r : rows()) out.push_back(std::move(r.label));
    return out;
  }
  for (const table::VisibleRow& r : rank->rows_from(*tree, 0, rank->total()))
    out.push_back(tree->group_value(r.node).to_text());
  return out;
}

void apply_disclosure(TreeModel& model, const Disclosure& disclosure, std::uint64_t setting) {
  if (!model.tree) return;
  // The rank is tied to this tree and this disclosure. The setting stored beside it lets the pane
  // notice later that rows were opened or closed in the meantime.
  model.rank = table::Rank::build(*model.tree, disclosure, std::nullopt);
  model.generation = setting;
}

std::string header_line(const EventHeader& h) {
  // Division rounds down for times before the epoch as well. A time of -1 ms gives minute -1, then
  // hour -1 and minute -1, which wrap to 23:59, where plain division would show 00:00. A time of
  // 5400000 gives minute 90, shown as 01:30. No time zone offset is applied.
  auto floor_div = [](std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  const std::int64_t m = floor_div(h.time, 60000);
  const std::int64_t hours = ((floor_div(m, 60) % 24) + 24) % 24;
  const std::int64_t minutes = ((m % 60) + 60) % 60;
  std::string line = fmt::format("#{} \u00b7 {} \u00b7 {} \u00b7 {:02}:{:02}", h.number, h.author, h.subject, hours,
                                 minutes);
  if (h.resolves) line += fmt::format(" \u00b7 resolves #{}", *h.resolves);
  return line;
}

// Works from the request alone and touches no pane state. The serial and wrap width are echoed
// into the result because adoption compares them with the pane's current ones.
PrepareResult prepare(const PrepareRequest& request, text_engine::FontSystem& fonts) {
  PrepareResult out;
  out.serial = request.serial;
  out.wrap_width = request.wrap_width;
  if (request.tab == kTree) {
    if (request.tree_value) {
      auto tree = std::make_shared<TreeModel>(build_tree(*request.tree_value));
      if (request.disclosure) apply_disclosure(*tree, *request.disclosure, request.disclosure_setting);
      out.tree = std::move(tree);
    }
    return out;
  }
  // The Data tab has no document, and neither has a request without payload or theme; such a
  // result carries just its serial and width.
  if (request.tab == kData || !request.payload || !request.theme) return out;
  auto doc = std::make_shared<markdown::MarkdownBody>(request.theme);
  doc->set_text(request.tab == kRaw ? raw_markdown(*request.payload) : *request.payload);
  doc->finish();
  // Laid out here at the requested width, so the pane receives a document that needs no new layout
  // while its width stays the same.
  doc->layout(request.wrap_width, fonts);
  out.document = std::move(doc);
  return out;
}

}  // namespace inspect

// ---- shared body ------------------------------------------------------------------

namespace {

using ui_paint::Rect;

// The view's one block: a prepared document the pane shares with the job
// that built it (and lays out again only when the width differs).
class SharedBody final : public markdown::BlockContent {
 public:
  explicit SharedBody(inspect::SharedDocument doc) : doc_(std::move(doc)) {}
  float layout(float width, text_engine::FontSystem& fonts) override { return doc_->layout(width, fonts); }
  void paint(Rect rect, Rect clip, const markdown::PaintExtra& extra, ui_paint::Paint& p) override {
    doc_->paint(rect, clip, extra, p);
  }
  markdown::BlockOutcome event(const markdown::BlockEvent& e, Rect bounds) override { return doc_->event(e, bounds); }
  const markdown::Selectable* as_selectable() const override { return doc_.get(); }
  bool hoverable() const override { return false; }

 private:
  inspect::SharedDocument doc_;
};

constexpr float kHeaderBand = 44, kTabGap = 4, kTabHeight = 26, kSidePad = 14, kPadX = 10, kPadY = 8,
                kWrapReserve = 12, kLabelSize = 13, kLabelLine = 18;
constexpr std::string_view kTabNames[4] = {"Raw", "Tree", "Rendered", "Data"};

// The alpha factor multiplies the colour's own alpha, so an already translucent colour becomes
// fainter still.
table::Rgba grid_colour(ui_paint::Rgba c, float alpha = 1) { return table::Rgba{c.r, c.g, c.b, c.a * alpha}; }

// The tree grid's colours from the look the window lends the pane: its text
// and dim text for the labels and carets, the panel fill for hover, the
// selected-tab fill (faint) for the selected row.
table::TableStyle grid_style(const InspectLook& look) {
  // Starts from the fallback style so that fields not set below still have a value.
  table::TableStyle s = table::TableStyle::fallback();
  s.text = s.group_text = s.highlight_text = grid_colour(look.text);
  s.muted_text = s.icon = s.header_text = grid_colour(look.dim_text);
  s.header_fill = grid_colour(look.header_fill);
  s.rule = grid_colour(look.separator);
  s.hover = s.surface = grid_colour(look.panel_fill);
  s.selection = grid_colour(look.selected_fill, 0.18f);
  s.focus = s.accent = s.accent_text = grid_colour(look.selected_fill);
  s.scrollbar = grid_colour(look.dim_text, 0.45f);
  return s;
}

ui_core::Label make_label(std::string text, text_engine::FontSystem& fonts) {
  ui_core::Label l = ui_core::Label::make(std::move(text), kLabelSize, kLabelLine, fonts);
  l.layout(fonts);
  return l;
}

}  // namespace

// ---- pane state -------------------------------------------------------------------

InspectPane::InspectPane(std::shared_ptr<const markdown::MarkdownStyle> theme)
    : tree_(inspect::empty_tree()),
      table_(table::Table::make()),
      table_style_(grid_style(InspectLook{})),
      theme_(std::move(theme)) {
  table_.row_height = look_.row_height;
  table_.header_row_height = 0;  // one unnamed column: no header row
  table_.header_rule = false;
  table_.text_metrics = {kLabelSize, kLabelLine};
  // The grid starts on the empty tree, so it can be laid out and painted before a payload arrives.
  table_.set_shared_tree(tree_->tree);
}

void InspectPane::install_tree(inspect::SharedTree tree) {
  // The old model keeps its tree alive in `retired` until the window lets
  // it go off the frame thread; the grid's own reference goes first here.
  retired_.push_back(std::exchange(tree_, std::move(tree)));
  table_.set_shared_tree(tree_->tree);
  // A prepared rank is handed over only while its setting equals the grid's expansion generation.
  // If a row was toggled since the request, the rank describes the wrong set of open rows and
  // isn't installed.
  if (tree_->rank && tree_->generation == table_.view.expansion_generation()) {
    std::optional<table::Rank> old =
        table_.rank_keeper.install(std::move(*tree_->rank), tree_->tree.get(), tree_->generation);
    tree_->rank.reset();
    table_.rank_valid = true;
    table_.rank_generation = tree_->generation;
    // The replaced rank joins the retired objects too, rather than being destroyed here.
    if (old) retired_.push_back(std::make_shared<const table::Rank>(std::move(*old)));
  }
}

std::string InspectPane::title() const {
  if (!header_) return "Event";
  return fmt::format("Event #{} \u2014 {}", header_->number, header_->subject);
}

// Clears what was derived for display and, for a new event, the payload behind it as well. Large
// objects move to the retired list instead of being freed on the spot.
void InspectPane::reset(bool new_event) {
  std::vector<std::shared_ptr<const void>> taken;
  // Taken before the view goes: the view's block shares this document, and holding it here keeps
  // the view's release from being the last one.
  if (document_) taken.push_back(std::exchange(document_, nullptr));
  view_.reset();
  adopted_.reset();
  failed_ = false;
  status_label_.reset();
  if (new_event) {
    // A new serial makes adoption refuse results still being prepared for the previous event.
    ++serial_;
    requested_.reset();
    if (payload_) taken.push_back(std::exchange(payload_, nullptr));
    if (tree_value_) taken.push_back(std::exchange(tree_value_, nullptr));
  }
  if (!taken.empty()) retired_.push_back(std::make_shared<const std::vector<std::shared_ptr<const void>>>(taken));
  if (new_event) {
    install_tree(inspect::empty_tree());
    table_.scroll_y.offset = 0;
  }
}

// Shows the header at once; the payload comes separately through set_payload, and until then the
// pane has only its status text to show.
void InspectPane::open_event(EventHeader header) {
  reset(true);
  header_ = std::move(header);
  has_data_ = false;
  // The new event has no data yet, so the Data tab would be unavailable; the other tabs are kept
  // as chosen.
  if (tab_ == inspect::kData) tab_ = inspect::kRendered;
  view_.reset();
  header_label_.reset();
}

void InspectPane::choose_tab() {
  // Data wins when present. Otherwise a JSON object or array opens as Raw, and other text opens as
  // Rendered.
  tab_ = has_data_ ? inspect::kData : tree_value_ ? inspect::kRaw : inspect::kRendered;
}

std::pair<inspect::SharedText, inspect::SharedValue> InspectPane::set_payload(inspect::SharedText payload,
                                                                              inspect::SharedValue tree_value,
                                                                              bool has_data) {
  // Clears the display but leaves the old payload in place, because the next step hands that
  // payload and its value back to the caller to release. The tab is chosen after the new value and
  // flag are stored, and sync comes last because it builds for that tab.
  reset(false);
  auto old = std::pair{std::exchange(payload_, std::move(payload)), std::exchange(tree_value_, std::move(tree_value))};
  has_data_ = has_data;
  choose_tab();
  sync();
  return old;
}

void InspectPane::set_has_data(bool flag) {
  has_data_ = flag;
  // Losing the data matters only while its tab is open; otherwise the user's current tab stays.
  if (flag || tab_ == inspect::kData) {
    choose_tab();
    sync();
  }
}

void InspectPane::set_async(bool flag) {
  async_ = flag;
  sync();
}

void InspectPane::set_theme(std::shared_ptr<const markdown::MarkdownStyle> theme) {
  theme_ = std::move(theme);
  sync();
}

void InspectPane::apply_look(const InspectLook& look) {
  look_ = look;
  table_.row_height = look.row_height;
  table_style_ = grid_style(look);
  header_label_.reset();
  status_label_.reset();
  tab_labels_.clear();
}

// Unlike apply_look, this also drops the grid's own label caches and rebuilds the content, so the
// text is shaped again throughout.
void InspectPane::restyle() {
  header_label_.reset();
  status_label_.reset();
  tab_labels_.clear();
  table_.header_labels.clear();
  table_.label_cache.clear();
  table_style_ = grid_style(look_);
  sync();
}

// Brings the content in line with the payload, tab and theme. In async mode it builds nothing: it
// invalidates earlier work and leaves the next take_request to ask for more. Otherwise it builds
// the tree or document right here.
void InspectPane::sync() {
  if (async_) {
    // The tab isn't part of the request key, so the new serial is what separates a Raw request
    // from a Rendered one of the same width.
    ++serial_;
    requested_.reset();
    reset(false);
    return;
  }
  if (!payload_ || tab_ == inspect::kData) {
    view_.reset();
    return;
  }
  if (tab_ == inspect::kTree) {
    view_.reset();
    if (tree_value_) {
      auto tree = std::make_shared<inspect::TreeModel>(inspect::build_tree(*tree_value_));
      // Uses the grid's present collapsed rows and generation, so install_tree finds them equal
      // and takes the rank.
      inspect::apply_disclosure(*tree, table_.view.collapsed_keys(), table_.view.expansion_generation());
      install_tree(std::move(tree));
    }
    return;
  }
  auto doc = std::make_shared<markdown::MarkdownBody>(theme_);
  const std::string text = tab_ == inspect::kRaw ? inspect::raw_markdown(*payload_) : *payload_;
  if (!text.empty()) doc->set_text(text);
  doc->finish();
  show_document(std::move(doc), std::nullopt);
}

void InspectPane::show_document(inspect::SharedDocument doc, std::optional<float> scroll) {
  // The old document is retired before the pane's reference is overwritten, so replacing the view
  // below doesn't free it.
  if (document_) retired_.push_back(document_);
  document_ = doc;
  auto view = std::make_unique<markdown::MarkdownView>(theme_);
  // The view holds this one block. The pane keeps its own reference to the document, so that it
  // can be retired later.
  view->insert_block(0, markdown::BlockSpec{}, std::make_unique<SharedBody>(std::move(doc)));
  view->set_viewport(content_rect());
  if (scroll) view->scroll.offset = *scroll;
  view_ = std::move(view);
}

// Hands out one request per combination of serial and wrap width, so it can be polled freely. A
// resize changes the width and yields a new request under the same serial; the Tree tab has width
// 0 and asks for nothing on a resize.
std::optional<inspect::PrepareRequest> InspectPane::take_request() {
  if (!async_ || !payload_ || tab_ == inspect::kData) return std::nullopt;
  const Key key{serial_, wrap_width()};
  if (key == requested_ || key == adopted_) return std::nullopt;
  requested_ = key;
  inspect::PrepareRequest r;
  r.payload = payload_;
  r.theme = theme_;
  r.tree_value = tree_value_;
  r.serial = serial_;
  if (tab_ == inspect::kTree) r.disclosure = table_.view.collapsed();
  r.disclosure_setting = table_.view.expansion_generation();
  r.wrap_width = key.wrap;
  r.tab = tab_;
  return r;
}

// Returns nothing when the result was taken and hands it back when it is stale, leaving its
// release to the caller. A result prepared for 368 is refused once the pane wraps at 300, even if
// the serial still matches.
std::optional<inspect::PrepareResult> InspectPane::adopt(inspect::PrepareResult result) {
  if (!async_ || !payload_ || tab_ == inspect::kData || result.serial != serial_ ||
      result.wrap_width != wrap_width()) {
    ++stale_;
    return result;
  }
  // A serial not adopted before means new content; the same serial means another wrapping of what
  // is already shown.
  const bool is_new = !adopted_ || adopted_->serial != result.serial;
  if (view_ && result.document && !result.failed && !is_new) {
    // The same content re-wrapped for a new width: swapped in place, the
    // scroll position stays.
    show_document(result.document, view_->scroll.offset);
  } else {
    std::optional<float> scroll;
    // Read before the reset, which destroys the view holding the offset.
    if (view_) scroll = view_->scroll.offset;
    reset(false);
    // Set after the reset, which clears the flag and the status label; the label is then rebuilt
    // with the failure text.
    failed_ = result.failed;
    if (result.document) show_document(result.document, scroll);
    if (result.tree) {
      result.tree->serial = result.serial;
      install_tree(std::move(result.tree));
    }
  }
  // Last, because the reset above clears it. Failures are recorded as well, so take_request
  // doesn't ask for the same key again.
  adopted_ = Key{result.serial, result.wrap_width};
  return std::nullopt;
}

// ---- geometry, labels ---------------------------------------------------------------

float InspectPane::layout(Rect rect) {
  // Stored first, since the content rectangle is derived from it.
  rect_ = rect;
  const Rect content = content_rect();
  if (view_) view_->set_viewport(content);
  table_.rect = content;
  table_.tree_column_width = content.width;
  return content.height;
}

// What remains below the header band and the tab strip. A pane of 400 by 300 at the origin has its
// tabs end at 78 and its content at x 10, y 86, sized 380 by 206. Width and height never fall
// below 1, even in a tiny pane.
Rect InspectPane::content_rect() const {
  const float hb = std::min(kHeaderBand, rect_.height);
  const float ct = rect_.y + hb + std::min(kTabHeight + kPadY, std::max(rect_.height - hb, 0.0f));
  return {rect_.x + kPadX, ct + kPadY, std::max(rect_.width - 2 * kPadX, 1.0f),
          std::max(rect_.y + rect_.height - ct - 2 * kPadY, 1.0f)};
}

Rect InspectPane::tab_rect(int i) const {
  const float hb = std::min(kHeaderBand, rect_.height);
  // Tabs shrink with the pane: 400 wide gives the full 76, 210 wide gives 50. At 76 the second tab
  // starts at 14 + 82 = 96.
  const float tw = std::min(rect_.width / 4.2f, 76.0f);
  return {rect_.x + kSidePad + float(i) * (tw + 6), rect_.y + hb + kTabGap, tw, kTabHeight};
}

float InspectPane::wrap_width() const {
  // Trees don't wrap. The fixed 0 keeps their request key the same across resizes, and tree_shown
  // looks for exactly this value.
  if (tab_ == inspect::kTree) return 0;
  // A pane 400 wide has 380 of content and wraps at 368.
  return std::max(std::max(rect_.width - 2 * kPadX, 1.0f) - kWrapReserve, 1.0f);
}

bool InspectPane::tab_available(int i) const {
  if (i == inspect::kTree) return tree_value_ != nullptr;
  if (i == inspect::kData) return has_data_;
  return i >= 0 && i < 4;
}

// Whether the shown content may take input. Only the serial is compared, not the width, so a
// document stays usable while its new wrapping is being prepared.
bool InspectPane::content_current() const {
  if (!payload_) return false;
  if (!async_) return true;
  return adopted_ && adopted_->serial == serial_ && !failed_;
}

bool InspectPane::tree_shown() const {
  return tab_ == inspect::kTree && payload_ &&
         (!async_ || view_ || (!failed_ && adopted_ == Key{serial_, 0}));
}

void InspectPane::prepare_labels(text_engine::FontSystem& fonts, const InspectLook& look, float) {
  look_ = look;
  // Width counts because the header text is cut to it; the labels are then made again below.
  if (label_size_ != kLabelSize || label_width_ != rect_.width) {
    header_label_.reset();
    status_label_.reset();
    tab_labels_.clear();
    label_size_ = kLabelSize;
    label_width_ = rect_.width;
  }
  if (header_ && !header_label_) {
    header_label_ = ui_core::Label::make(inspect::header_line(*header_), kLabelSize, kLabelLine, fonts);
    header_label_->max_width = std::max(rect_.width - 28, 0.0f);
    header_label_->layout(fonts);
  }
  if (tab_labels_.empty())
    for (auto name : kTabNames) tab_labels_.push_back(make_label(std::string(name), fonts));
  // The text is fixed when the label is made, so the label must be dropped whenever the failed
  // flag changes.
  if (!status_label_) status_label_ = make_label(failed_ ? "Unable to prepare payload" : "Loading payload\u2026", fonts);
  // The grid shapes its text here, where fonts are at hand; the const paint step later just draws
  // it.
  if (tree_shown()) table_.paint(fonts, table_style_, 1.0f);
}

bool InspectPane::animate(float dt, text_engine::FontSystem& fonts) {
  // Both ticks run before the results are combined; joining the calls with || would stop the
  // view's animation whenever the grid's is running.
  const bool grid = tree_shown() && table_.tick(dt);
  const bool view = view_ && view_->tick(dt, fonts);
  return grid || view;
}

// ---- paint and input ---------------------------------------------------------------

void InspectPane::paint(ui_paint::Paint& painter) const {
  // Draws the header, the tabs and then either the grid or a status text. Documents are not drawn
  // here but by paint_markdown, so those cases return and leave the content area empty.
  const float hb = std::min(kHeaderBand, rect_.height);
  painter.fill_rect({rect_.x, rect_.y, rect_.width, hb}, look_.header_fill);
  painter.fill_rect({rect_.x, rect_.y + hb - 1, rect_.width, 1}, look_.separator);
  const Rect clip = rect_;
  if (header_label_)
    painter.text(header_label_->buffer, rect_.x + kSidePad, rect_.y + (hb - header_label_->line_height) / 2, clip,
                 look_.text);
  for (int i = 0; i < 4 && i < int(tab_labels_.size()); ++i) {
    const Rect r = tab_rect(i);
    const bool selected = i == tab_;
    const bool available = tab_available(i);
    if (selected) painter.fill_rounded_rect_uniform(r, 6, look_.selected_fill);
    else if (tab_hover_ && hover_index_ == i && available) painter.fill_rounded_rect_uniform(r, 6, look_.panel_fill);
    const auto& l = tab_labels_[std::size_t(i)];
    const ui_paint::Rgba colour = selected ? look_.selected_text : available ? look_.text : look_.dim_text;
    painter.text(l.buffer, r.x + (r.width - l.shown_width) / 2, r.y + (kTabHeight - l.line_height) / 2, clip, colour);
  }
  const Rect content = content_rect();
  if (tree_shown()) {
    table_.draw(painter);
    return;
  }
  if (payload_ && !async_) return;
  // In async mode the status text appears while the payload is missing, still being prepared, or
  // failed.
  if (payload_ && (tab_ == inspect::kData || view_ || content_current())) return;
  painter.fill_rect(content, look_.panel_fill);
  if (status_label_)
    painter.text(status_label_->buffer, content.x + (content.width - status_label_->shown_width) / 2,
                 content.y + (content.height - status_label_->line_height) / 2, content, look_.dim_text);
}

void InspectPane::paint_markdown(ui_paint::Paint& painter) const {
  if (view_) view_->paint(painter);
}

bool InspectPane::pointer_move(float x, float y) {
  const Rect strip = tab_rect(0);
  // Index 4 means no tab. It is kept while the pointer is elsewhere, so moving about outside the
  // tabs reports no change.
  int index = 4;
  if (y >= strip.y && y < strip.y + kTabHeight) {
    for (int i = 0; i < 4; ++i) {
      const Rect r = tab_rect(i);
      if (x >= r.x && x < r.x + r.width && tab_available(i)) index = i;
    }
  }
  const bool hover = index != 4;
  const bool changed = hover != tab_hover_ || index != hover_index_;
  tab_hover_ = hover;
  hover_index_ = index;
  // The grid's row hover needs a repaint too.
  if (tree_shown()) return table_.pointer_move(x, y) || changed;
  if (view_ && content_current()) view_->pointer_move(x, y);
  return changed;
}

// Returns true only when the tab changed. Presses on the grid or the document are passed on but
// return false.
bool InspectPane::pointer_down(float x, float y) {
  const Rect strip = tab_rect(0);
  if (y >= strip.y && y < strip.y + kTabHeight) {
    for (int i = 0; i < 4; ++i) {
      const Rect r = tab_rect(i);
      if (x >= r.x && x < r.x + r.width) {
        if (i == tab_ || !tab_available(i)) return false;
        tab_ = std::uint8_t(i);
        sync();
        return true;
      }
    }
    // The strip swallows presses between its tabs, so they don't reach the content.
    return false;
  }
  // Content from an earlier serial takes no presses, so a click can't act on rows or links about
  // to be replaced.
  if (!content_current()) return false;
  // What the grid or the view reports (a toggle, a link) is theirs: the
  // grid opens and closes rows itself on the release.
  if (tab_ == inspect::kTree) (void)table_.pointer_down(x, y, 0, false);
  else if (view_) view_->pointer_press(x, y);
  return false;
}

void InspectPane::pointer_drag(float x, float y) {
  if (!content_current()) return;
  if (tab_ == inspect::kTree) (void)table_.pointer_move(x, y);
  else if (view_) view_->pointer_drag(x, y);
}

void InspectPane::pointer_up() {
  // Unlike the press, the release isn't tied to current content: a grid press that began before a
  // refresh still gets its end.
  if (tab_ == inspect::kTree) (void)table_.pointer_up();
  else if (view_) view_->pointer_release();
}

void InspectPane::wheel(float delta) {
  if (tab_ == inspect::kTree) {
    table_.scroll_y.scroll_by(delta);
    // Clamped at once, so the offset stays within range before the next layout.
    table_.scroll_y.clamp();
  } else if (view_) {
    view_->scroll_by(delta);
  }
}

}  // namespace hub

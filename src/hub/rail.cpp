// The rail's tree, its adoption of views and its gestures.
//
// Sections:
//   keys          path keys, entry labels, decimal ids
//   tree          building the row tree from the view
//   adoption      set_entries with its cache and deferred input
//   gestures      presses, releases and drops
//   queries       entry_at, select_conversation, folder_list, style
#include "hub/rail.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/num.hpp"
#include "hub/rail_paint.hpp"

namespace hub {

// ---------------------------------------------------------------------------
// keys

namespace rail {

// Tree keys join their parts with kKeySeparator where paths use '/'. key_path undoes this,
// provided the path itself contains no separator character.
std::string path_key(std::string_view path) {
  std::string key(path);
  std::replace(key.begin(), key.end(), '/', table::kKeySeparator);
  return key;
}

std::string key_path(std::string_view key) {
  std::string path(key);
  std::replace(path.begin(), path.end(), table::kKeySeparator, '/');
  return path;
}

// The mark tells an entry from a folder in a key's last part; id 42 becomes the mark followed by
// 42. A 64-bit id has at most 20 digits, so with the mark it fits the 24 bytes and the result's
// error needs no test.
std::string entry_label(std::uint64_t id) {
  char buf[24];
  buf[0] = kEntryMark;
  const auto r = std::to_chars(buf + 1, buf + sizeof buf, id);
  return std::string(buf, r.ptr);
}

// Takes digits with one optional leading '+'. Empty text, a lone '+', any other character and a
// number beyond 64 bits give nothing, never a partial value.
std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t d = std::uint64_t(c - '0');
    // Tested before multiplying, as unsigned arithmetic would wrap silently. With v at
    // 1844674407370955161 a last digit of 5 still passes and gives UINT64_MAX, while 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::uint64_t> entry_id(std::string_view label) {
  if (label.empty() || label.front() != kEntryMark) return std::nullopt;
  return parse_decimal(label.substr(1));
}

// ---------------------------------------------------------------------------
// tree

table::NodeId ensure_folder(RailTree& tree, PrefixMap& prefixes, std::string_view path) {
  // Node 0 is the root, so an empty path gives the root. The walk goes down one part at a time,
  // creating the groups that prefixes doesn't know yet.
  table::NodeId at = 0;
  std::string prefix;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(start, end - start);
    start = end + 1;
    // Empty parts are skipped, so "/a//b/" leads to the same folder as "a/b".
    if (seg.empty()) {
      if (end == path.size()) break;
      continue;
    }
    if (!prefix.empty()) prefix.push_back('/');
    prefix.append(seg);
    if (const auto it = prefixes.find(prefix); it != prefixes.end()) {
      at = it->second;
      if (!tree.is_group(at)) return at;
    } else {
      at = tree.append_group(at, table::CellValue::text(std::string(seg)));
      prefixes.emplace(prefix, at);
    }
    if (end == path.size()) break;
  }
  return at;
}

std::unique_ptr<RailTree> build_tree(std::span<const RailEntry> entries, bool filter,
                                     std::span<const std::string> folders, const FolderSet& extra) {
  auto tree = std::make_unique<RailTree>();
  // A hidden column that holds the marked id as text. on_row_dropped relies on a row's key ending
  // in this label when it reads the id back with entry_id.
  table::TreeColumn<RailEntry> id;
  id.title = "id";
  id.hidden = true;
  id.value_of = [](const RailEntry& e) { return table::CellValue::text(entry_label(e.id)); };
  tree->value_columns.push_back(std::move(id));

  // With the filter on, muted entries are left out unless they want attention. The folder test
  // below looks at the kept ones, so a folder holding only filtered entries goes too, unless extra
  // names it.
  std::vector<const RailEntry*> kept;
  kept.reserve(entries.size());
  for (const RailEntry& e : entries)
    if (!filter || !e.muted || e.attention) kept.push_back(&e);

  PrefixMap prefixes;
  prefixes.reserve(folders.size() * 2 + 8);
  // Listed folders are made before the entries add theirs, so groups follow the order of folders,
  // and those known only from an entry's path come after them.
  for (const std::string& f : folders) {
    bool keep = extra.contains(f);
    for (std::size_t i = 0; !keep && i < kept.size(); ++i) {
      const std::string& p = kept[i]->path;
      // The character after the prefix must be '/': "work" is kept for "work/ops" but not for
      // "workshop".
      keep = p == f || (p.size() > f.size() && p.starts_with(f) && p[f.size()] == '/');
    }
    if (keep) ensure_folder(*tree, prefixes, f);
  }
  for (const RailEntry* e : kept) {
    const table::NodeId folder = ensure_folder(*tree, prefixes, e->path);
    // ensure_folder can return a node that is not a group; the row then goes in beside it, under
    // its parent.
    tree->push_row(tree->is_group(folder) ? folder : tree->parent(folder), *e);
  }
  return tree;
}

// The panel aims at 0.4 of the rail's height but shows between 2 and 5 rows at its limit. At
// height 600 with a header of 30 and rows of 28, 7 rows fit, so the limit is 5.
AttentionGeometry attention_geometry(std::size_t n, float rail_height, const RailStyle& s) {
  AttentionGeometry g;
  if (n == 0) return g;
  const float q = std::floor((0.4f * rail_height - s.panel_header) / s.panel_row);
  // A negative or NaN result counts as 0 and doesn't reach the cast; the minimum of 2 then
  // applies.
  const std::size_t fit = q > 0 ? base::saturating_cast<std::size_t>(q) : 0;
  const std::size_t cap = std::min<std::size_t>(std::max<std::size_t>(fit, 2), 5);
  // One row of the limit is given up to the overflow line: 7 items with a limit of 5 show 4 and
  // count 3. Exactly 5 items are shown in full, without that line.
  if (n > cap) {
    g.shown = cap - 1;
    g.overflow = n - cap + 1;
  } else {
    g.shown = n;
  }
  const std::size_t rows = g.shown + (g.overflow > 0 ? 1 : 0);
  g.height = s.panel_header + float(rows) * s.panel_row + s.panel_bottom;
  return g;
}

}  // namespace rail

// ---------------------------------------------------------------------------
// adoption

Rail::Rail() : table(table::Table::make()) {
  table.row_height = style_.row_height;
  table.header_row_height = 0;
  table.header_rule = false;
  table.text_metrics = {text_size_, line_height_};
  // Channels move anywhere, but only between rows: a channel held over a
  // folder row passes it (it reaches an open folder between its rows).
  table.row_drag_mode = table::RowDragMode::Free;
  table.drop_into_groups = false;
  install_painter();
}

// The painter is built from style_, which is why set_style assigns the new style first and then
// installs another painter.
void Rail::install_painter() { table.painters[table::kTreePainter] = std::make_unique<RailCellPainter>(style_); }

AttentionGeometry Rail::attention_geometry() const {
  return rail::attention_geometry(attention_.size(), rect_.height, style_);
}

// The table gets what the attention panel leaves, down to a height of 0. The panel depends on the
// rectangle, the items and the style, so the methods that set one of these end by calling this.
void Rail::place_table() {
  const float panel = attention_geometry().height;
  table.rect = {rect_.x, rect_.y + panel, rect_.width, std::max(rect_.height - panel, 0.0f)};
  table.tree_column_width = rect_.width;
}

void Rail::set_rect(ui_paint::Rect rect) {
  rect_ = rect;
  place_table();
}

// The cast holds only as long as the table's model is a tree from build_tree, which is what
// set_entries gives it.
const RailTree* Rail::tree() const { return static_cast<const RailTree*>(table.tree()); }

void Rail::set_entries(std::span<const RailEntry> entries, std::span<const AttentionEntry> attention, bool filter,
                       std::span<const std::string> folders, const FolderSet& extra_folders,
                       const FolderSet& collapsed) {
  // A new model would replace the rows under a drag, so the inputs are copied and wait. The spans
  // point to the caller's data, hence the copy; a later call during the same drag replaces the
  // earlier one.
  if (table.row_drag) {
    deferred_ = Inputs{{entries.begin(), entries.end()}, {attention.begin(), attention.end()}, filter,
                       {folders.begin(), folders.end()}, extra_folders, collapsed};
    return;
  }
  deferred_.reset();
  // Attention and collapsed are not part of the comparison, because both are applied below on a
  // hit as well. A change in either doesn't rebuild the tree.
  const bool hit = cache_ && cache_->entries.size() == entries.size() &&
                   model::same_rail_entries(cache_->entries, entries) && cache_->filter == filter &&
                   std::equal(cache_->folders.begin(), cache_->folders.end(), folders.begin(), folders.end()) &&
                   cache_->extra_folders == extra_folders;
  if (hit) {
    for (const std::string& f : folders) {
      const std::string key = rail::path_key(f);
      const bool open = !collapsed.contains(f);
      // toggle flips the state, so it may run only where the present state differs from the wanted
      // one.
      if (table.view.is_expanded(key) != open) table.toggle(key);
    }
  } else {
    table.set_model(rail::build_tree(entries, filter, folders, extra_folders));
    for (const std::string& f : folders) table.view.set_expanded(rail::path_key(f), !collapsed.contains(f));
    cache_ = Inputs{{entries.begin(), entries.end()}, {}, filter, {folders.begin(), folders.end()}, extra_folders, {}};
  }
  // Holds every entry, including those the filter hides; on_row_dropped needs these to write a
  // complete order.
  row_index_.clear();
  row_index_.reserve(entries.size());
  for (const RailEntry& e : entries) row_index_.emplace_back(e.id, e.path);

  std::vector<AttentionItem> items;
  items.reserve(attention.size());
  for (const AttentionEntry& a : attention) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const RailEntry& e) { return e.id == a.conversation; });
    // An item whose conversation isn't among the entries is dropped, since its name and kind come
    // from there. The count that sizes the panel is taken after this.
    if (it == entries.end()) continue;
    items.push_back(AttentionItem{it->name, a.conversation, it->kind, std::string(a.label)});
  }
  // Equal items leave the panel as it is, so an adoption that changes nothing there doesn't mark
  // it dirty.
  if (items != attention_) {
    attention_ = std::move(items);
    attention_dirty_ = true;
  }
  place_table();
}

void Rail::adopt(const Inputs& in) {
  set_entries(in.entries, in.attention, in.filter, in.folders, in.extra_folders, in.collapsed);
}

// ---------------------------------------------------------------------------
// gestures

std::optional<RailAction> Rail::pointer_down(float x, float y) {
  // The panel lies above the table and is tested first. A press on its header or its overflow line
  // selects nothing but still ends here, so the table doesn't see it.
  const AttentionGeometry g = attention_geometry();
  if (!attention_.empty() && x >= rect_.x && x < rect_.x + rect_.width && y >= rect_.y && y < rect_.y + g.height) {
    const float dy = y - rect_.y - style_.panel_header;
    if (dy >= 0 && style_.panel_row > 0) {
      // With a header of 30 and rows of 28, a press 90 below the top gives 60 / 28, which is row
      // 2.
      const std::size_t row = base::saturating_cast<std::size_t>(std::floor(dy / style_.panel_row));
      if (row < g.shown) {
        const std::uint64_t id = attention_[row].id;
        select_conversation(id);
        return RailAction{RailAction::Select{id}};
      }
    }
    return std::nullopt;
  }
  if (!table.rect.contains(x, y)) return std::nullopt;
  const std::optional<table::TableEvent> ev = table.pointer_down(x, y, 0, false);
  const auto* pressed = ev ? std::get_if<table::TableEvent::RowPressed>(&ev->v) : nullptr;
  const RailTree* t = tree();
  if (!pressed || !t) return std::nullopt;
  // The table reports a key; it must lead to an entry row. Folder rows and the root select
  // nothing.
  const auto [found, node] = t->find_by_path(pressed->key);
  if (!found || node == 0 || t->is_group(node)) return std::nullopt;
  return RailAction{RailAction::Select{t->row(node).id}};
}

namespace {

// A key without a separator lies directly under the root: the parent is empty and the whole key is
// the last part.
std::pair<std::string_view, std::string_view> split_last(std::string_view key) {
  const std::size_t at = key.rfind(table::kKeySeparator);
  if (at == std::string_view::npos) return {{}, key};
  return {key.substr(0, at), key.substr(at + 1)};
}

std::string joined(std::string_view parent, std::string_view child) { return table::tree::join_key(parent, child); }

}  // namespace

std::vector<RailAction> Rail::on_row_dropped(std::string_view dragged, std::string_view drop_key) {
  std::vector<RailAction> out;
  // By now the table has moved the row in its own tree, so the tree no longer matches the cached
  // inputs. Without the reset, a following set_entries with the same inputs would count as a hit
  // and leave a refused move on show.
  cache_.reset();
  const RailTree* t = tree();
  if (!t) return out;
  const auto [parent, last] = split_last(dragged);
  const std::string drop_path = rail::key_path(drop_key);
  if (const auto id = rail::entry_id(last)) {
    // Looked up under the new parent, as the move has already happened in the tree. The id is
    // compared as well before an action is made from it.
    const auto [found, node] = t->find_by_path(joined(drop_key, last));
    if (!found || node == 0 || t->is_group(node) || t->row(node).id != *id) return out;
    // Moving within one folder needs only the new order; the path is sent when the folder differs.
    if (drop_path != rail::key_path(parent)) out.push_back(RailAction{RailAction::SetPath{drop_path, *id}});
  } else {
    // Folders can be reordered among their siblings but not moved into another folder. Such a drop
    // gives no action, and the next set_entries rebuilds the tree.
    if (drop_key != parent) return out;
    const auto [found, node] = t->find_by_path(joined(drop_key, last));
    if (!found || node == 0 || !t->is_group(node)) return out;
  }
  const auto [found, folder] = t->find_by_path(drop_key);
  if (!found || !t->is_group(folder)) return out;
  std::vector<OrderEntry> order;
  std::vector<std::uint64_t> ids;
  // The children already stand in their order after the drop, so the whole order is read from
  // them, with folders as full paths and conversations as ids.
  for (const table::NodeId child : t->children(folder)) {
    if (t->is_group(child)) {
      const std::string label = t->node_label(child);
      order.push_back(OrderEntry::folder(drop_path.empty() ? label : drop_path + "/" + label));
    } else {
      ids.push_back(t->row(child).id);
      order.push_back(OrderEntry::conversation(ids.back()));
    }
  }
  // Conversations of this folder that the tree doesn't show go at the end, so the order doesn't
  // lose them. Those already listed are passed over, among them the dragged one.
  for (const auto& [id, path] : row_index_) {
    if (path != drop_path || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    ids.push_back(id);
    order.push_back(OrderEntry::conversation(id));
  }
  out.push_back(RailAction{RailAction::SetOrder{drop_path, std::move(order)}});
  // Opens the folder so the dropped row can be seen; the root has no collapsed state to set.
  if (!drop_path.empty()) out.push_back(RailAction{RailAction::SetCollapsed{drop_path, false}});
  return out;
}

std::vector<RailAction> Rail::pointer_up() {
  std::vector<RailAction> out;
  if (std::optional<table::TableEvent> ev = table.pointer_up()) {
    if (const auto* toggled = std::get_if<table::TableEvent::Toggled>(&ev->v)) {
      // The one action (`out` is still empty); assigned rather than pushed,
      // which made GCC warn of the moved variant as maybe uninitialised.
      out.assign(1, RailAction{RailAction::SetCollapsed{rail::key_path(toggled->key), !toggled->expanded}});
    } else if (const auto* moved = std::get_if<table::TableEvent::RowMoved>(&ev->v)) {
      out = on_row_dropped(moved->key, moved->parent);
    }
  }
  // Tells moves and reorders from a mere toggle, because this decides what becomes of the held
  // inputs below.
  const bool changes = std::any_of(out.begin(), out.end(), [](const RailAction& a) {
    return std::holds_alternative<RailAction::SetPath>(a.v) || std::holds_alternative<RailAction::SetOrder>(a.v);
  });
  // Held inputs are from before the drop; adopting them after a move would put the row back in its
  // old place. They are taken out of deferred_ either way, so adopt_deferred can't bring them in
  // later.
  if (std::optional<Inputs> held = std::exchange(deferred_, std::nullopt); held && !changes) adopt(*held);
  return out;
}

bool Rail::adopt_deferred() {
  if (table.row_drag || !deferred_) return false;
  // Moved out first: set_entries resets deferred_ while its spans still point into the inputs
  // passed to it, so adopting straight from deferred_ would read destroyed data.
  const Inputs held = std::move(*deferred_);
  deferred_.reset();
  adopt(held);
  return true;
}

// ---------------------------------------------------------------------------
// queries

std::optional<RailEntryHit> Rail::entry_at(float x, float y) {
  // Gives a hit only for entry rows; folders, the space below the rows and the attention panel
  // give nothing.
  if (!table.rect.contains(x, y)) return std::nullopt;
  const std::optional<std::string> key = table.row_at_y(x, y);
  const RailTree* t = tree();
  if (!key || !t) return std::nullopt;
  const auto [found, node] = t->find_by_path(*key);
  if (!found || node == 0 || t->is_group(node)) return std::nullopt;
  const RailEntry& e = t->row(node);
  return RailEntryHit{e.name, e.id, e.deletable};
}

void Rail::select_conversation(std::optional<std::uint64_t> id) {
  const RailTree* t = tree();
  if (id && t) {
    // Starts at 1 because node 0 is the root. An id that isn't in the tree, such as a filtered
    // one, ends in the call below that clears the selection.
    for (table::NodeId n = 1; n < t->node_count(); ++n) {
      if (!t->is_group(n) && t->row(n).id == *id) {
        table.view.select_row(t->node_key(n));
        return;
      }
    }
  }
  table.view.select_row(std::nullopt);
}

// Pairs of whole path and label, each parent before its children and the root left out. A folder
// work holding ops, followed by home, gives work, work/ops, home.
std::vector<std::pair<std::string, std::string>> Rail::folder_list() const {
  std::vector<std::pair<std::string, std::string>> out;
  const RailTree* t = tree();
  if (!t) return out;
  // (node, whole path), children pushed in reverse so they pop in tree order.
  std::vector<std::pair<table::NodeId, std::string>> stack;
  const auto push_children = [&](table::NodeId node, const std::string& path) {
    const auto& kids = t->children(node);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (!t->is_group(*it)) continue;
      const std::string label = t->node_label(*it);
      stack.emplace_back(*it, path.empty() ? label : path + "/" + label);
    }
  };
  push_children(0, {});
  while (!stack.empty()) {
    // Moved into a pair of its own before the pop, since push_children can grow the stack and move
    // its storage.
    auto [node, path] = std::move(stack.back());
    stack.pop_back();
    out.emplace_back(path, t->node_label(node));
    push_children(node, path);
  }
  return out;
}

void Rail::set_style(const RailStyle& style, float text_size, float line_height) {
  // An unchanged style keeps the painter and the labels. The fields are compared before they are
  // overwritten.
  if (style == style_ && text_size == text_size_ && line_height == line_height_) return;
  style_ = style;
  text_size_ = text_size;
  line_height_ = line_height;
  table.row_height = style.row_height;
  table.text_metrics = {text_size, line_height};
  install_painter();
  attention_dirty_ = true;
  // These labels were shaped with the old text size, so they are dropped along with marking the
  // panel dirty.
  header_label_.reset();
  overflow_label_.reset();
  // The panel's header and row heights come from the style, so the table below it has to be placed
  // again.
  place_table();
}

}  // namespace hub

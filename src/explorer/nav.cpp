// Navigator rows. Sections:
//   search     folding and the row and folder filters
//   builders   by kind, by folder
//   targets    what a row stands for
//   rebuild    the job and the frame-thread half
#include "explorer/nav.hpp"

#include <algorithm>

#include "text-engine/unicode.hpp"

namespace explorer {

namespace {

// ASCII text folds to its ASCII lower case under full case folding too, so
// the common case skips ICU.
std::string fold_text(std::string_view text) {
  // Bytes are read as unsigned because a signed char would make those from 0x80 up negative, and
  // they would pass as ASCII.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return text_engine::fold_case(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::unique_ptr<NavTree> new_model() {
  auto tree = std::make_unique<NavTree>();
  table::TreeColumn<NavRow> id;
  id.title = "id";
  id.value_of = [](const NavRow& r) { return table::CellValue::text(r.id); };
  tree->value_columns.push_back(std::move(id));
  return tree;
}

// Runs once after the last push_row, so the aggregates cover the full tree.
void finish(NavTree& tree) { tree.refresh_aggregates(); }

}  // namespace

// ---- search -------------------------------------------------------------------------

namespace nav {

// Trimming first makes a search of blanks fold to nothing, which the filters treat as no search.
std::string fold_search(std::string_view text) { return fold_text(text_engine::trim(text)); }

// Folder and title are joined before matching, so a search may span the slash: folder src/ui and
// title Button give src/ui/button, which ui/but finds.
std::string searched_text(const NavRow& row) {
  std::string searched;
  searched.reserve(row.folder.size() + 1 + row.title.size());
  searched += row.folder;
  searched += '/';
  searched += row.title;
  return fold_text(searched);
}

// Expects a search already passed through fold_search, whereas folder_matches folds its own.
bool row_matches(const NavRow& row, std::string_view folded) {
  if (folded.empty()) return true;
  return searched_text(row).find(folded) != std::string::npos;
}

bool folder_matches(std::string_view path, std::string_view search) {
  const std::string folded = fold_search(search);
  return folded.empty() || fold_text(path).find(folded) != std::string::npos;
}

// Empty parts are dropped, so /a//b/ gives a and b, and an empty path gives none. The results are
// views into path and must not outlive its text.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    if (end > start) out.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return out;
}

std::vector<table::ColumnSpec> columns() { return {table::ColumnSpec::make("id")}; }

// ---- builders -----------------------------------------------------------------------

std::unique_ptr<NavTree> group_by_kind(std::span<const NavRow* const> rows, const std::vector<std::string>& labels) {
  auto tree = new_model();
  const std::size_t n = labels.size();
  std::vector<std::vector<const NavRow*>> buckets(n + 1);
  // Kinds without a label share the last bucket: with 3 labels, kind 7 goes to bucket 3, titled
  // kOtherGroup. The minimum is taken in 64 bits, before the cast.
  for (const NavRow* r : rows) buckets[static_cast<std::size_t>(std::min<std::uint64_t>(r->kind.value, n))].push_back(r);
  for (std::size_t b = 0; b <= n; ++b) {
    auto& bucket = buckets[b];
    if (bucket.empty()) continue;
    // The id settles equal titles, so rows with distinct ids come out in the same order however
    // they arrived.
    std::stable_sort(bucket.begin(), bucket.end(), [](const NavRow* x, const NavRow* y) {
      if (x->title != y->title) return x->title < y->title;
      return x->id < y->id;
    });
    const table::CellValue key = table::CellValue::text(b < n ? labels[b] : std::string(kOtherGroup));
    const table::NodeId group = tree->insert_path(std::span<const table::CellValue>(&key, 1));
    for (const NavRow* r : bucket) tree->push_row(group, *r);
  }
  finish(*tree);
  return tree;
}

std::unique_ptr<NavTree> group_by_folder(std::span<const NavRow* const> rows, const std::vector<std::string>& skeleton,
                                         std::string_view search) {
  auto tree = new_model();
  std::vector<table::CellValue> path;
  const auto insert = [&](std::string_view folder) {
    path.clear();
    for (std::string_view s : segments(folder)) path.push_back(table::CellValue::text(std::string(s)));
    return tree->insert_path(path);
  };
  // The skeleton goes in ahead of the rows, so a folder without passing rows still shows when its
  // path matches the search.
  for (const std::string& s : skeleton) {
    if (folder_matches(s, search)) insert(s);
  }
  // Prepared rows come sorted by folder: consecutive rows mostly share one.
  std::optional<std::string_view> last_folder;
  table::NodeId last_group = 0;
  for (const NavRow* r : rows) {
    // The optional makes the first row insert its folder even when that folder is the empty
    // string.
    if (!last_folder || *last_folder != r->folder) {
      last_group = insert(r->folder);
      last_folder = r->folder;
    }
    tree->push_row(last_group, *r);
  }
  finish(*tree);
  return tree;
}

}  // namespace nav

// ---- targets ------------------------------------------------------------------------

std::optional<NavTarget> row_at(const NavModel& model, table::NodeId node) {
  // Node 0 is the root and is no target; the upper bound turns away an id left over from a larger
  // tree.
  if (!model.tree || node == 0 || node >= model.tree->node_count()) return std::nullopt;
  const NavTree& t = *model.tree;
  if (!t.is_group(node)) return NavTarget{NavTarget::Kind::Node, t.row(node).id};
  if (model.grouping == NavGrouping::ByKind) {
    return NavTarget{NavTarget::Kind::KindGroup, t.group_value(node).to_text()};
  }
  // Collected from the node upwards and read backwards: ui then src becomes src/ui. The root is
  // left out.
  std::vector<table::NodeId> chain;
  for (table::NodeId at = node; at != 0; at = t.parent(at)) chain.push_back(at);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += t.group_value(*it).to_text();
  }
  return NavTarget{NavTarget::Kind::Folder, std::move(path)};
}

// ---- rebuild ------------------------------------------------------------------------

const std::vector<std::string>& FoldedRows::get(const std::vector<NavRow>& rows) const {
  // The first caller folds and later ones get the stored texts, even from another thread, so one
  // object must serve one row list. Entry i belongs to row i.
  std::call_once(once_, [&] {
    folded_.reserve(rows.size());
    for (const NavRow& r : rows) folded_.push_back(nav::searched_text(r));
  });
  return folded_;
}

std::optional<NavRebuilt> rebuild(const NavRebuildInput& in, const std::atomic<std::uint64_t>& current) {
  // Stops a job that was overtaken while it waited, before it does the work.
  if (current.load(std::memory_order_acquire) != in.generation) return std::nullopt;
  static const std::vector<NavRow> kNoRows;
  static const std::vector<std::string> kNoTexts;
  const std::vector<NavRow>& rows = in.rows ? *in.rows : kNoRows;
  const std::string folded = nav::fold_search(in.search);
  // Holds pointers into the row list, which the shared pointer in the input keeps alive during the
  // build.
  std::vector<const NavRow*> passing;
  passing.reserve(rows.size());
  if (folded.empty()) {
    for (const NavRow& r : rows) passing.push_back(&r);
  } else if (in.folded) {
    const std::vector<std::string>& texts = in.folded->get(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (texts[i].find(folded) != std::string::npos) passing.push_back(&rows[i]);
    }
  } else {
    for (const NavRow& r : rows) {
      if (nav::row_matches(r, folded)) passing.push_back(&r);
    }
  }
  std::unique_ptr<NavTree> tree =
      in.grouping == NavGrouping::ByKind
          ? nav::group_by_kind(passing, in.kind_labels ? *in.kind_labels : kNoTexts)
          : nav::group_by_folder(passing, in.skeleton ? *in.skeleton : kNoTexts, in.search);
  NavRebuilt out;
  out.generation = in.generation;
  static const table::KeySet kNothingCollapsed;
  out.rank = table::Rank::build(*tree, in.view.collapsed ? *in.view.collapsed : kNothingCollapsed, std::nullopt);
  // Node ids belong to one tree, so the selection travels as a path and is looked up again here.
  // If the search filtered it out, out.selected keeps its initial value.
  if (in.view.selected) {
    const auto [found, node] = tree->find_by_path(*in.view.selected);
    if (found) out.selected = node;
  }
  out.view_generation = in.view.generation;
  out.model = NavModel{std::shared_ptr<const NavTree>(std::move(tree)), in.grouping};
  return out;
}

NavRows::NavRows() : generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

NavRows::~NavRows() {
  // A job still running finds itself overtaken and posts nothing.
  generation_->store(~0ull, std::memory_order_release);
  if (pool_) {
    ui_shell::retire_value(*pool_, std::move(shown_));
    ui_shell::retire_value(*pool_, std::move(model_));
  }
}

void NavRows::set_pool(std::optional<ui_shell::WorkerPool> pool, std::string lane) {
  pool_ = std::move(pool);
  lane_ = std::move(lane);
}

void NavRows::apply_config(const explorer_core::ExplorerConfig& config) {
  std::vector<std::string> labels;
  labels.reserve(config.kinds.size());
  for (const auto& k : config.kinds) labels.push_back(k.display);
  // Display names are all the tree takes from the config, so other changes in it cause no rebuild.
  if (kind_labels_ && *kind_labels_ == labels) return;
  kind_labels_ = std::make_shared<const std::vector<std::string>>(std::move(labels));
  dirty_ = true;
}

void NavRows::set_rows(std::shared_ptr<const std::vector<NavRow>> rows,
                       std::shared_ptr<const std::vector<std::string>> skeleton) {
  rows_ = std::move(rows);
  // A new cache is needed because the old one may have folded the old rows already and would not
  // fold again.
  folded_ = std::make_shared<const FoldedRows>();
  skeleton_ = std::move(skeleton);
  dirty_ = true;
}

void NavRows::set_search(std::string text) {
  if (text == search_) return;
  search_ = std::move(text);
  dirty_ = true;
}

void NavRows::set_grouping(NavGrouping grouping) {
  if (grouping == grouping_) return;
  grouping_ = grouping;
  dirty_ = true;
}

// Answers whether a rebuild was started, or done on the spot when there is no pool; adopt then
// picks up the result.
bool NavRows::prepare(const table::ViewState& view) {
  if (!dirty_ && view_generation_ == view.generation()) return false;
  dirty_ = false;
  view_generation_ = view.generation();
  // Raising the counter makes earlier requests stale: from 4 it goes to 5, and a job holding 4
  // stops at its next check.
  const std::uint64_t g = generation_->fetch_add(1, std::memory_order_acq_rel) + 1;
  NavRebuildInput in{g, rows_, folded_, skeleton_, kind_labels_, search_, grouping_,
                     NavViewSnapshot{view.collapsed(), view.selected(), view.generation()}};
  // Without a pool the result still goes through the mailbox, so adopt handles both cases the same
  // way.
  if (!pool_) {
    if (auto built = rebuild(in, *generation_)) mailbox_.put(std::move(*built));
    return true;
  }
  running_ = true;
  // The job holds its input, the mailbox and a weak pointer but not this object, so it may outlast
  // NavRows.
  std::weak_ptr<std::atomic<std::uint64_t>> weak_generation = generation_;
  ui_shell::ResultMailbox<NavRebuilt> box = mailbox_;
  pool_->submit_lane(lane_, kRebuildJobLabel, [in = std::move(in), weak_generation, box](const ui_shell::Waker& wake) mutable {
    auto generation = weak_generation.lock();
    if (!generation) return;
    auto built = rebuild(in, *generation);
    // Checked again because a newer request may have come in during the build.
    if (!built || generation->load(std::memory_order_acquire) != in.generation) return;
    ui_shell::deliver(box, std::move(*built), wake);
  });
  return true;
}

bool NavRows::adopt() {
  auto result = mailbox_.take();
  if (!result) return false;
  // A result can also go stale while it sits in the mailbox. running_ stays as it is then, since
  // the newer request has yet to be adopted.
  if (result->generation != generation_->load(std::memory_order_acquire)) {
    if (pool_) ui_shell::retire_value(*pool_, std::move(*result));
    return false;
  }
  running_ = false;
  // Copied here because the result is moved from two steps below.
  model_ = result->model;
  std::optional<NavRebuilt> old = std::move(shown_);
  shown_ = std::move(*result);
  if (pool_ && old) ui_shell::retire_value(*pool_, std::move(*old));
  return true;
}

}  // namespace explorer

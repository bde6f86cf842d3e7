/*
 * Fingerprints a row tree, fills its lazy indexes, diffs two replies and names change columns;
 * index and diff work runs through the timed `stage` helper, while naming relies on a set the
 * caller keeps across calls.
 */
#include "table/build_support.hpp"

#include "base/hash.hpp"
#include "dataview/diff.hpp"

namespace table {

std::uint64_t shape_hash(const TreeBase& tree) {
  base::SipHasher13 h;
  h.write_u64(tree.node_count());
  // Starts at 1 to skip the root, whose label therefore never affects the hash; nodes are fed in
  // id order, so numbering matters too.
  for (NodeId id = 1; id < tree.node_count(); ++id) {
    h.write_u64(tree.parent(id));
    h.write_str(tree.node_label(id));
  }
  return h.finish();
}

void build::prepare_indexes(const TreeBase& tree, bool paths) {
  if (paths && !tree.path_index_built()) stage("build.paths", [&] { tree.path_index(); });
  if (!tree.sibling_cache_built()) stage("build.rank", [&] { tree.sibling_cache(); });
}

void build::diff_stage(dataview::ChangeSet& out, const dataview::SharedRows& previous,
                       const dataview::SharedRows& next, const DataViewSpec& spec) {
  // The stage holds its own references for its whole run, so the rows
  // outlive the comparison whatever becomes of the handles it was given.
  dataview::SharedRows held_previous = previous;
  dataview::SharedRows held_next = next;
  const dataview::diff::Precisions key = dataview::diff::precisions(spec);
  stage("build.diff", [&] { dataview::diff::diff_replies(out, held_previous, held_next, key); });
}

std::string delta_column_name(std::set<std::string>& names, const FieldSpec& field) {
  const std::string first = grid_label(field) + " \xc2\xb7 \xce\x94 prev";
  std::string name = first;
  // The suffix goes on `first`, not on the last attempt: with the plain name and "[2]" taken, the
  // result ends in "[3]", not "[2] [3]".
  for (int n = 2; names.contains(name); ++n) name = first + " [" + std::to_string(n) + "]";
  names.insert(name);
  return name;
}

}  // namespace table

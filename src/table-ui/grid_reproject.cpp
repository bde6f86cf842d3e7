// Expansions indexed off the frame thread. While the host keeps a deferral
// window open, an expand (or a level toggle) changes only the view state and
// the carets; the grid keeps showing its old rows, hands out one request per
// new expansion, and installs the index a worker built for it, provided it
// still answers the grid's question: the same rows, the same expansion, the
// same window, the request it waits for. Anything else is refused unchanged.
#include "table-ui/grid.hpp"

namespace table {

Reprojection reproject(const ReprojectionRequest& request) {
  Reprojection out;
  out.id = request.id;
  out.token = request.token;
  out.generation = request.generation;
  out.tree = request.tree;
  if (request.tree) {
    static const KeySet kNone;
    out.rank = Rank::build(*request.tree, request.collapsed ? *request.collapsed : kNone, std::nullopt);
  }
  return out;
}

void Table::offload_expansion(std::optional<std::uint64_t> token) {
  if (token) {
    defer_toggles = true;
    deferral_open = token;
    if (!reprojection) reprojection = ReprojectionState{};
    return;
  }
  defer_toggles = false;
  deferral_open.reset();
  reprojection.reset();
  if (deferral) {
    // Nobody will answer it: the next upkeep builds the index here.
    deferral.reset();
    deferred_expanded.clear();
    rank_valid = false;
  }
}

std::optional<std::uint64_t> Table::reprojection_pending() const {
  if (!reprojection || !deferral) return std::nullopt;
  return reprojection->pending;
}

std::optional<ReprojectionRequest> Table::reprojection_request() {
  if (!reprojection || !deferral || !deferral_open || !rows || rows->form != RowSource::Form::SharedTree)
    return std::nullopt;
  const std::uint64_t g = view.expansion_generation();
  if (reprojection->pending && reprojection->generation == g) return std::nullopt;  // already asked
  ReprojectionRequest r;
  r.id = ++reprojection->issued;
  r.token = deferral->token;
  r.generation = g;
  r.tree = rows->shared_tree;
  r.collapsed = view.collapsed();
  reprojection->pending = r.id;
  reprojection->generation = g;
  deferral->reported = true;
  return r;
}

bool Table::adopt_reprojection(Reprojection& finished) {
  const bool wanted = reprojection && deferral && finished.rank && reprojection->pending == finished.id &&
                      reprojection->generation == finished.generation &&
                      view.expansion_generation() == finished.generation && deferral_open &&
                      *deferral_open == finished.token && deferral->token == finished.token && rows &&
                      rows->form == RowSource::Form::SharedTree && rows->shared_tree == finished.tree &&
                      !row_drag && !drop_preview;
  if (!wanted) return false;
  reprojection->pending.reset();
  Deferral ended = std::move(*deferral);
  deferral.reset();
  deferred_expanded.clear();
  // The log of every change since the shown rows: the deferred toggles, then
  // whatever changed the expansion meanwhile without a toggle.
  std::optional<RankKeeper::ChangeLog> log = std::move(ended.changes);
  if (auto more = view.take_changes())
    log->insert(log->end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
  else
    log.reset();
  std::optional<Rank> old = rank_keeper.install(std::move(*finished.rank), tree(), finished.generation);
  finished.rank.reset();
  rank_valid = true;
  rank_generation = finished.generation;
  visible_rows.clear();
  ensure_rows();
  animate_rows(std::move(ended.snapshot), false, old ? &*old : nullptr, std::move(log));
  // The replaced index leaves with the result, to be dropped off the frame.
  finished.rank = std::move(old);
  return true;
}

}  // namespace table

// DataAdapter's tab operations: adding, opening a relation, authored and new
// tabs, selecting and closing, confirming a write, loading the next page,
// the result view and the row dock.
#include <algorithm>

#include <fmt/format.h>

#include "agentdata-pane/adapter.hpp"
#include "agentdata/key.hpp"

namespace agentdata_pane {

namespace request = agentdata::request;
namespace pending = agentdata::pending;

namespace {

std::string default_statement(const std::string& schema, const std::string& name) {
  return "SELECT *\nFROM " + agentdata::quote_qualified(schema, name);
}

}  // namespace

// Gives the tab the next id, which is never handed out twice by this counter, and a fresh query
// state under that id. It neither activates the tab nor raises a revision; open_relation and
// authored_tab do both after the call.
TabId DataAdapter::add_tab(std::optional<RelationName> relation, std::string title, std::string text,
                           std::string schema) {
  const TabId id = ++next_tab_id_;
  tabs_.push_back(QueryTab{std::move(title), std::move(text), std::move(schema), std::move(relation), id});
  TabQueryState fresh;
  fresh.tab = id;
  tab_states_.insert_or_assign(id, std::move(fresh));
  return id;
}

void DataAdapter::describe_schema(const std::string& schema) {
  // A schema whose Describe is still pending is not asked for a second time.
  for (const auto& [id, p] : pending_) {
    const auto* d = std::get_if<pending::Describe>(&p);
    if (d && d->schema == schema) return;
  }
  outbox_.push_back(request::Describe{schema});
}

void DataAdapter::open_relation(const std::string& schema, const std::string& name,
                                std::optional<std::string> statement) {
  selected_relation_ = RelationName{schema, name};
  if (!described_.contains(schema)) describe_schema(schema);
  const RelationName rel{schema, name};
  std::optional<TabId> id;
  // A relation's tab is used again instead of opening a second one. Tabs made by authored_tab have
  // no relation, so they never match.
  for (const QueryTab& t : tabs_) {
    if (t.relation == rel) {
      id = t.id;
      break;
    }
  }
  if (!id) id = add_tab(rel, name, default_statement(schema, name), schema);
  active_tab_ = id;
  raise(&Revisions::tabs);
  const std::string text = statement ? std::move(*statement) : default_statement(schema, name);
  // Opening a relation never runs a write by itself: the tab is opened and made active, but the
  // statement is not run and a notice is given.
  if (agentdata::statement::classify(text) == agentdata::StatementKind::Write) {
    notice(fmt::format("{}'s tab holds a write \u2014 Run it yourself, or edit it back to a read.", name));
    return;
  }
  run(*id, text);
}

// The statement only becomes the tab's text; nothing is run.
void DataAdapter::authored_tab(const std::string& schema, std::string title, std::string statement) {
  active_tab_ = add_tab(std::nullopt, std::move(title), std::move(statement), schema);
  raise(&Revisions::tabs);
}

void DataAdapter::new_tab(const std::string& schema) {
  // Counts the open tabs without a relation, authored ones included: with two of them the new tab
  // is titled "Query 3".
  const auto free_tabs = std::count_if(tabs_.begin(), tabs_.end(), [](const QueryTab& t) { return !t.relation; });
  authored_tab(schema, fmt::format("Query {}", free_tabs + 1), std::string());
}

void DataAdapter::select_tab(TabId tab_id) {
  if (active_tab_ == tab_id || !has_tab(tab_id)) return;
  active_tab_ = tab_id;
  raise(&Revisions::tabs);
}

void DataAdapter::close_tab(TabId tab_id) {
  auto found = std::find_if(tabs_.begin(), tabs_.end(), [&](const QueryTab& t) { return t.id == tab_id; });
  if (found == tabs_.end()) return;
  // The index has to be taken before the erase, which invalidates the iterator. It is used below
  // to choose the next active tab.
  const std::size_t index = static_cast<std::size_t>(found - tabs_.begin());
  tabs_.erase(found);
  if (auto st = tab_states_.find(tab_id); st != tab_states_.end()) {
    retire_rows(std::move(st->second.rows));
    retire_projection(std::move(st->second.projection));
    tab_states_.erase(st);
  }
  // Dropping the pending entry along with the cancel means that a late answer to this query no
  // longer finds one.
  if (auto q = query_in_flight_.find(tab_id); q != query_in_flight_.end()) {
    pending_.erase(q->second);
    outbox_.push_back(request::Cancel{q->second});
    query_in_flight_.erase(q);
  }
  // A write already sent keeps its pending entry: its answer still refreshes
  // the catalogue and re-queries the tabs that show the written relation.
  execute_in_flight_.erase(tab_id);
  std::erase_if(prep_queue_, [&](const PrepItem& p) { return p.tab() == tab_id; });
  rows_prep_in_flight_.erase(tab_id);
  projection_prep_in_flight_.erase(tab_id);
  if (pending_confirm_ && pending_confirm_->tab == tab_id) {
    pending_confirm_.reset();
    raise(&Revisions::confirmation);
  }
  if (active_tab_ == tab_id) {
    if (tabs_.empty()) {
      active_tab_.reset();
    } else {
      // The tab that moved into the closed one's place becomes active, or the last one if there is
      // none. Of A, B, C, closing an active B (index 1) activates C; closing an active C gives
      // min(2, 1) = 1, so B.
      active_tab_ = tabs_[std::min(index, tabs_.size() - 1)].id;
    }
  }
  raise(&Revisions::tabs);
  raise(&Revisions::tab_results);
}

void DataAdapter::confirm_write(TabId tab_id) {
  if (!pending_confirm_ || pending_confirm_->tab != tab_id) return;
  // Runs the statement held by the confirmation, not the tab's present text, so an edit made
  // meanwhile doesn't change what was confirmed. The copy stays valid whatever run does to
  // pending_confirm_.
  const std::string text = pending_confirm_->statement;
  run(tab_id, text);
}

void DataAdapter::load_more(TabId tab_id) {
  const QueryTab* t = tab(tab_id);
  const TabQueryState* st = state(tab_id);
  // There is a next page only when the shown rows were cut short, and none is asked for while the
  // tab is running.
  if (!t || !st || !st->rows || !st->rows->grid.truncated || st->running) return;
  request::Query q{tab_id, true, {t->schema, st->statement, {}, st->loaded + st->page_size, st->page_size}};
  const std::string text = st->statement;
  submit(tab_id, std::move(q), text, false);
}

void DataAdapter::set_result_view(TabId tab_id, std::optional<ResultSort> sort, ResultsFilter filter) {
  TabQueryState* st = find_state(tab_id);
  if (!st) return;
  st->sort = std::move(sort);
  st->filter = std::move(filter);
  // The new order is not worked out here, only scheduled.
  schedule_projection(tab_id);
}

void DataAdapter::reset_dock() { dock_ = RowDock{}; }

void DataAdapter::row_history(TabId tab_id, std::optional<std::size_t> row) {
  if (!row) {
    // An already empty dock raises no revision, so asking to clear it again costs the pane
    // nothing.
    if (dock_.empty()) return;
    reset_dock();
    forget_history();
    raise(&Revisions::row_dock);
    return;
  }
  const QueryTab* found = tab(tab_id);
  const TabQueryState* st = state(tab_id);
  // The row is a position in the loaded page, not in the sorted or filtered order.
  if (!found || !st || !st->rows || *row >= st->rows->row_count()) return;
  const QueryTab t = found->clone();
  const RowsSnapshot& snap = *st->rows;
  DockRow selected;
  selected.schema = t.schema;
  selected.table = st->source ? st->source->second : std::string();
  const auto& values = snap.grid.rows[*row];
  // The smaller of the two counts bounds the loop, so a row with fewer values than columns is not
  // read past its end.
  for (std::size_t c = 0; c < std::min(snap.grid.columns.size(), values.size()); ++c) {
    selected.cells.emplace_back(snap.grid.columns[c].name, values[c]);
  }
  auto keys = rows::key_values(snap, *row);
  // Without usable key values the row is located by its position instead: row 4 gets the single
  // integer 4.
  selected.locator = keys ? *keys : std::vector<Value>{Value::integer(static_cast<std::int64_t>(*row))};
  // Copied because selected is moved into the dock before the request is built.
  const std::string table = selected.table;
  dock_ = RowDock{};
  dock_.selected = std::move(selected);
  // Loading is shown only when a History request follows below. A row without keys appears in the
  // dock with its cells and no history on the way.
  dock_.history_loading = keys.has_value();
  forget_history();
  if (keys) outbox_.push_back(request::History{t.schema, table, agentdata::row_label(*keys)});
  raise(&Revisions::row_dock);
}

}  // namespace agentdata_pane

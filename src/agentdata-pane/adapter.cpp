// DataAdapter: state, the run and guarded write path, submit, explain,
// notices, catalogue and history withdrawal, projection scheduling, the
// adoption of prepared results and the tab phase.
//
//   state       construction, revisions, state lookup, retirement
//   run         run, explain, text_changed, cancel_write
//   submit      submit
//   notices     notice, replace_notice, drop_notice, dismiss_notice
//   refreshes   refresh_catalogue, catalogue_on_open, reask_on_open, forget_history
//   preparation schedule_projection, adopt_prep, prep_inline, requeue_prep
//   phase       tab_phase
#include "agentdata-pane/adapter.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace agentdata_pane {

namespace {

using agentdata::StatementKind;
namespace request = agentdata::request;
namespace pending = agentdata::pending;

// The result views the same characters as the argument, so it lives no longer than they do; text
// that is all blanks gives an empty view.
std::string_view trim_leading_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' ||
                          s[i] == '\v')) {
    ++i;
  }
  return s.substr(i);
}

template <class T>
bool is_tab_request(const DataRequest& r, TabId tab) {
  const T* q = std::get_if<T>(&r);
  return q && q->tab == tab;
}

}  // namespace

// ---- state ----------------------------------------------------------------

DataAdapter::DataAdapter() { refresh_catalogue(); }

// Each change moves its own counter and `master` together, so a reader that compares only `master`
// still notices it. Passing `&Revisions::master` would count twice.
void DataAdapter::raise(std::uint64_t Revisions::* part) {
  ++(rev_.*part);
  ++rev_.master;
}

// The pointer leads into `tabs_` and dies when that vector grows or loses a tab; null means no
// such tab.
const QueryTab* DataAdapter::tab(TabId id) const {
  for (const QueryTab& t : tabs_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const TabQueryState* DataAdapter::state(TabId tab) const {
  auto it = tab_states_.find(tab);
  return it == tab_states_.end() ? nullptr : &it->second;
}

TabQueryState* DataAdapter::find_state(TabId tab) {
  auto it = tab_states_.find(tab);
  return it == tab_states_.end() ? nullptr : &it->second;
}

// An entry is made for whatever id is given, without a check against `tabs_`, so callers test the
// tab first where that matters. The reference stays valid while other tabs' states are added.
TabQueryState& DataAdapter::state_mut(TabId tab) {
  auto [it, fresh] = tab_states_.try_emplace(tab);
  if (fresh) it->second.tab = tab;
  return it->second;
}

void DataAdapter::retire_rows(SharedRows rows) {
  if (rows) retired_.push_back(Retired{0, std::move(rows)});
}

void DataAdapter::retire_projection(SharedProjection projection) {
  if (projection) retired_.push_back(Retired{1, std::move(projection)});
}

// ---- run ------------------------------------------------------------------

void DataAdapter::run(TabId tab_id, std::string_view text) {
  const QueryTab* found = tab(tab_id);
  if (!found) return;
  const QueryTab t = found->clone();
  const StatementKind kind = agentdata::statement::classify(text);
  if (kind == StatementKind::Empty) {
    notice("Nothing to run: the editor is empty.");
    return;
  }
  if (kind == StatementKind::Read) {
    const auto tokens = agentdata::statement::tokens(text);
    // EXPLAIN typed in the editor counts as a read and is turned into an explain of what follows
    // it. For "EXPLAIN  select 1" the keyword ends at 7, and the remainder is trimmed to "select
    // 1". The `min` keeps `substr` from throwing.
    if (!tokens.empty() && agentdata::statement::is_word(tokens.front().text, "EXPLAIN")) {
      const std::size_t end = tokens.front().offset + tokens.front().text.size();
      explain(tab_id, trim_leading_space(text.substr(std::min(end, text.size()))));
      return;
    }
    TabQueryState& st = state_mut(tab_id);
    // `submit` leaves these two alone, so the outcome of an earlier write has to be cleared here
    // or it would stay beside the new read.
    st.affected.reset();
    st.last_write.reset();
    request::Query q{tab_id, false, {t.schema, std::string(text), {}, 0, page_size()}};
    submit(tab_id, std::move(q), text, false);
    return;
  }
  // A write: one per tab, never for a Viewer, and confirmed when the service
  // asked for it. The service enforces access itself; this is the quick answer.
  const bool queued = std::any_of(outbox_.begin(), outbox_.end(),
                                  [&](const DataRequest& r) { return is_tab_request<request::Execute>(r, tab_id); });
  // Both places count: a write queued below sits in `outbox_` and is not yet in
  // `execute_in_flight_`, so a second run before it is sent would otherwise slip past.
  if (execute_in_flight_.contains(tab_id) || queued) {
    notice("A write is already running on this tab \u2014 wait for it to finish.");
    return;
  }
  // Until a catalogue has arrived the access level is unknown, and the write is refused in the
  // same way.
  if (!catalogue_ || catalogue_->level_of(t.schema) == agentdata::AccessLevel::Viewer) {
    notice(fmt::format("You are a Viewer on {} \u2014 writes are not allowed.", t.schema));
    return;
  }
  std::optional<std::string> token;
  // The token goes along only when tab and statement match exactly, and it is used up here, so one
  // confirmation covers one write. Any other text is sent without a token and leaves the pending
  // confirmation in place.
  if (pending_confirm_ && pending_confirm_->tab == tab_id && pending_confirm_->statement == text) {
    token = std::move(pending_confirm_->token);
    pending_confirm_.reset();
    raise(&Revisions::confirmation);
  }
  TabQueryState& st = state_mut(tab_id);
  st.running = true;
  st.message.reset();
  st.affected.reset();
  // Writes do not pass through `submit`: the tab's outstanding query is not withdrawn, and its
  // statement, source and rows stay as they are.
  outbox_.push_back(request::Execute{tab_id, {t.schema, std::string(text), {}, std::move(token)}});
  raise(&Revisions::tab_results);
}

void DataAdapter::explain(TabId tab_id, std::string_view text) {
  const QueryTab* found = tab(tab_id);
  if (!found) return;
  const QueryTab t = found->clone();
  if (agentdata::statement::classify(text) == StatementKind::Empty) {
    notice("Nothing to explain: the editor is empty.");
    return;
  }
  TabQueryState& st = state_mut(tab_id);
  st.affected.reset();
  st.last_write.reset();
  request::Explain e{tab_id, {t.schema, std::string(text), {}, 0, page_size()}};
  // With `keep` true the tab's statement, source, paging and plan remain those of the last query,
  // so explaining does not change what the shown rows belong to.
  submit(tab_id, std::move(e), text, true);
}

void DataAdapter::text_changed(TabId tab_id, std::string_view text) {
  // The comparison is exact, so even an added space drops the confirmation, while a call with
  // unchanged text moves no revision.
  if (pending_confirm_ && pending_confirm_->tab == tab_id && pending_confirm_->statement != text) {
    pending_confirm_.reset();
    raise(&Revisions::confirmation);
  }
}

void DataAdapter::cancel_write(TabId tab_id) {
  if (pending_confirm_ && pending_confirm_->tab == tab_id) {
    pending_confirm_.reset();
    raise(&Revisions::confirmation);
  }
}

// ---- submit ---------------------------------------------------------------

std::optional<RelationName> DataAdapter::source_of(const QueryTab& tab, std::string_view text) {
  auto target = agentdata::statement::from_target(text);
  if (!target) return std::nullopt;
  return RelationName{target->schema.value_or(tab.schema), target->relation};
}

// Makes `req` the tab's only outstanding query or explain. Everything older is withdrawn before
// the new request is queued; in the other order the first step would erase the new request as
// well. A write of the same tab is untouched.
void DataAdapter::submit(TabId tab_id, DataRequest req, std::string_view text, bool keep) {
  // 1-2: withdraw the tab's older query or explain, queued or sent.
  std::erase_if(outbox_, [&](const DataRequest& r) {
    return is_tab_request<request::Query>(r, tab_id) || is_tab_request<request::Explain>(r, tab_id);
  });
  // A request already sent has an id and needs a Cancel; one still in the outbox was simply erased
  // above. Removing its `pending_` record means a late reply finds nothing to answer.
  if (auto it = query_in_flight_.find(tab_id); it != query_in_flight_.end()) {
    const RequestId old = it->second;
    query_in_flight_.erase(it);
    pending_.erase(old);
    outbox_.push_back(request::Cancel{old});
  }
  // 3: a Rows preparation already running comes back stale.
  std::erase_if(prep_queue_, [&](const PrepItem& p) { return p.is_rows() && p.tab() == tab_id; });
  // A worker cannot be stopped, but without this entry `adopt_prep` finds no matching generation
  // and discards its result.
  rows_prep_in_flight_.erase(tab_id);
  // 4: the statement's source relation and its key columns.
  std::optional<RelationName> source;
  std::optional<std::vector<std::string>> key_columns;
  if (const QueryTab* t = tab(tab_id)) {
    source = source_of(*t, text);
    if (source) {
      // A schema not described yet leaves the key columns empty; `key_rows_again` can correct the
      // rows later.
      if (auto d = described_.find(source->first); d != described_.end()) {
        key_columns = d->second.key_columns(source->second);
      }
    }
  }
  // 5-6
  TabQueryState& st = state_mut(tab_id);
  st.running = true;
  // The preparation was just withdrawn, so nothing else would clear this flag.
  st.preparing = false;
  st.message.reset();
  st.asked_by_section = false;
  if (!keep) {
    st.statement = std::string(text);
    st.source = source;
    st.key_columns = std::move(key_columns);
    const auto* q = std::get_if<request::Query>(&req);
    if (q && q->append) {
      // An appended page advances by the size the first page was asked with, not by the current
      // setting. At 500 a page, `loaded` goes 0, 500, 1000, even if `set_page_size` is called in
      // between.
      st.loaded += st.page_size;
    } else {
      st.loaded = 0;
      st.page_size = page_size();
      st.plan.reset();
    }
  }
  // 7-9
  outbox_.push_back(std::move(req));
  // The relation's changed mark goes when the query is queued, not when it is answered. This is
  // why `source` was copied into the state above, not moved.
  if (!keep && source && changed_relations_.erase(*source) > 0) raise(&Revisions::changed_relations);
  raise(&Revisions::tab_results);
}

// ---- notices --------------------------------------------------------------

void DataAdapter::notice(std::string text) {
  notices_.push_back(std::move(text));
  raise(&Revisions::notices);
}

void DataAdapter::set_catalogue_retrying(bool retrying) {
  if (retrying == catalogue_retrying_) return;
  catalogue_retrying_ = retrying;
  raise(&Revisions::link);
}

// Only the newest notice is compared. If another notice has been added after the one with this
// prefix, the text is appended as a new entry. The same text again changes nothing and moves no
// revision.
void DataAdapter::replace_notice(std::string_view prefix, std::string text) {
  if (!notices_.empty() && notices_.back().starts_with(prefix)) {
    if (notices_.back() == text) return;
    notices_.back() = std::move(text);
  } else {
    notices_.push_back(std::move(text));
  }
  raise(&Revisions::notices);
}

void DataAdapter::drop_notice(std::string_view text) {
  for (auto it = notices_.rbegin(); it != notices_.rend(); ++it) {
    if (*it != text) continue;
    // A reverse iterator's `base()` is one element further on. For a match at index 1, `it.base()`
    // is index 2 and `std::next(it).base()` is index 1, the one to erase. The erase invalidates
    // the iterators, hence the return.
    notices_.erase(std::next(it).base());
    raise(&Revisions::notices);
    return;
  }
}

void DataAdapter::dismiss_notice(std::size_t index) {
  if (index >= notices_.size()) return;
  notices_.erase(notices_.begin() + static_cast<std::ptrdiff_t>(index));
  raise(&Revisions::notices);
}

// ---- refreshes ------------------------------------------------------------

void DataAdapter::refresh_catalogue() {
  if (catalogue_request_) {
    const RequestId id = *catalogue_request_;
    catalogue_request_.reset();
    pending_.erase(id);
    outbox_.push_back(request::Cancel{id});
  }
  std::erase_if(outbox_, [](const DataRequest& r) { return std::holds_alternative<request::Catalogue>(r); });
  outbox_.push_back(request::Catalogue{});
  catalogue_loading_ = true;
  raise(&Revisions::catalogue);
}

bool DataAdapter::catalogue_on_open() {
  if (!catalogue_retrying_ && !catalogue_failure_) return false;
  refresh_catalogue();
  return true;
}

bool DataAdapter::reask_on_open() {
  bool asked = false;
  // The map is emptied before the loop, so a failure recorded from now on goes into a fresh map
  // and is not mixed with those being retried.
  for (auto& [schema, text] : std::exchange(describe_failures_, {})) {
    drop_notice(text);
    // A schema the catalogue no longer lists has nothing to describe.
    if (!catalogue_ || !catalogue_->schema(schema)) continue;
    describe_schema(schema);
    asked = true;
  }
  for (const QueryTab& t : tabs_) {
    const TabQueryState* st = state(t.id);
    // A message means the last attempt failed; a query still outstanding is left to finish, so
    // opening the section repeatedly does not restart it.
    if (!st || !st->asked_by_section || !st->message || query_outstanding(t.id)) continue;
    // This must be a copy: `run` takes a view, and `submit` overwrites the very string the view
    // would point into.
    const std::string text = st->statement;
    run(t.id, text);
    // `submit` clears the flag for every statement, so it is set again here; otherwise a second
    // failure would not be retried.
    state_mut(t.id).asked_by_section = true;
    asked = true;
  }
  return asked;
}

// Only the request is withdrawn. `dock_` and the revisions are not touched, so a caller that
// changes what the dock shows must do both itself.
void DataAdapter::forget_history() {
  if (history_request_) {
    const RequestId id = *history_request_;
    history_request_.reset();
    pending_.erase(id);
    outbox_.push_back(request::Cancel{id});
  }
  std::erase_if(outbox_, [](const DataRequest& r) { return std::holds_alternative<request::History>(r); });
}

// ---- preparation ----------------------------------------------------------

void DataAdapter::schedule_projection(TabId tab_id) {
  std::erase_if(prep_queue_, [&](const PrepItem& p) { return !p.is_rows() && p.tab() == tab_id; });
  TabQueryState* st = find_state(tab_id);
  if (!st) return;
  // Without sort or filter the rows are shown directly. Forgetting the projection in flight makes
  // a late result stale, so it cannot bring the old view back.
  if (!st->sort && table::filter::is_empty(st->filter)) {
    projection_prep_in_flight_.erase(tab_id);
    if (st->projection) {
      retire_projection(std::move(st->projection));
      st->projection.reset();
      raise(&Revisions::tab_results);
    }
    return;
  }
  // Nothing to project yet; `adopt_prep` calls this again once rows arrive.
  if (!st->rows) return;
  // One counter serves all tabs, and a newer projection replaces the tab's entry. If 7 is running
  // when 8 is queued, the result of 7 no longer matches and is dropped. The old projection stays
  // in the state until 8 is adopted.
  ++projection_generation_;
  projection_prep_in_flight_[tab_id] = PrepInFlight{tab_id, projection_generation_};
  prep_queue_.push_back(PrepItem{prep::Project{st->filter, st->sort, st->rows, projection_generation_, tab_id}});
}

// Returns true for any result that was still awaited, failures included; false means it was stale
// and changed nothing but the counter.
bool DataAdapter::adopt_prep(PrepResult result) {
  const TabId tab_id = result_tab(result);
  auto& in_flight = result_is_rows(result) ? rows_prep_in_flight_ : projection_prep_in_flight_;
  auto it = in_flight.find(tab_id);
  if (it == in_flight.end() || it->second.generation != result_generation(result)) {
    ++stale_results_;
    return false;
  }
  in_flight.erase(it);
  TabQueryState& st = state_mut(tab_id);
  if (auto* r = std::get_if<prepared::RowsReady>(&result)) {
    st.preparing = false;
    // An empty optional means the appended page did not fit; the rows shown so far are then kept
    // and only the message is set.
    if (r->rows && *r->rows) {
      SharedRows old = std::exchange(st.rows, std::move(*r->rows));
      retire_rows(std::move(old));
      // A page's rows are the tab's statement's (a newer submit withdraws
      // them); rows keyed again keep the statement they came from.
      if ((result_generation(result) & prep::kRekeyGeneration) == 0) st.rows_statement = st.statement;
    } else {
      st.message = TabMessage{"the next page's columns differ from the first \u2014 re-run the query", 0};
    }
    raise(&Revisions::tab_results);
    // The current projection was built from the previous rows, so a sorted or filtered view has to
    // be computed again from the new ones.
    schedule_projection(tab_id);
    key_rows_again(tab_id);
  } else if (auto* p = std::get_if<prepared::ProjectionReady>(&result)) {
    SharedProjection old = std::exchange(st.projection, std::move(p->projection));
    retire_projection(std::move(old));
    raise(&Revisions::tab_results);
  } else if (auto* f = std::get_if<prepared::RowsFailed>(&result)) {
    // The previous rows are left in place, and `tab_phase` reports Failed because of the message.
    st.preparing = false;
    st.message = TabMessage{fmt::format("the result could not be prepared: {}", f->message), 5};
    raise(&Revisions::tab_results);
  } else if (auto* pf = std::get_if<prepared::ProjectionFailed>(&result)) {
    st.message = TabMessage{fmt::format("the result could not be prepared: {}", pf->message), 5};
    raise(&Revisions::tab_results);
  }
  return true;
}

bool DataAdapter::prep_inline() {
  bool adopted = false;
  // `adopt_prep` stands left of `||` so that every item is prepared; the other way round, the
  // first success would skip the rest. The queue is taken first, so projections that adoption
  // queues wait for the next call.
  for (const PrepItem& item : take_prep_queue()) adopted = adopt_prep(item.prepare()) || adopted;
  return adopted;
}

// With items A, B and a queue holding C the result is A, B, C. Items superseded in the meantime
// need no filtering, since `adopt_prep` rejects their results by generation.
void DataAdapter::requeue_prep(std::vector<PrepItem> items) {
  if (items.empty()) return;
  for (PrepItem& p : prep_queue_) items.push_back(std::move(p));
  prep_queue_ = std::move(items);
}

// ---- phase ----------------------------------------------------------------

TabPhase DataAdapter::tab_phase(TabId tab_id) const {
  const TabQueryState* st = state(tab_id);
  if (!st) return TabPhase::Idle;
  // The order of the tests sets the priority: work under way hides a failure, and a failure hides
  // staleness. A tab with rows, a message and a changed source is Failed, not Stale. Without a
  // known source, rows cannot become Stale.
  if (st->running) return st->rows ? TabPhase::Refreshing : TabPhase::Running;
  if (st->rows) {
    if (st->preparing) return TabPhase::Refreshing;
    if (st->message) return TabPhase::Failed;
    if (!st->source) return TabPhase::Fresh;
    return changed_relations_.contains(*st->source) ? TabPhase::Stale : TabPhase::Fresh;
  }
  if (st->preparing) return TabPhase::Running;
  return st->message ? TabPhase::Failed : TabPhase::Idle;
}

}  // namespace agentdata_pane

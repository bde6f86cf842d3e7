// DataAdapter's reply cycle: send the outbox, let the service progress,
// fold every reply in: notifications, then answers by (pending kind, reply
// kind), with the catalogue, description, page and write adoptions.
#include <algorithm>

#include <fmt/format.h>

#include "agentdata-pane/adapter.hpp"
#include "base/log.hpp"

namespace agentdata_pane {

namespace request = agentdata::request;
namespace pending = agentdata::pending;
namespace reply = agentdata::reply;

namespace {

constexpr std::string_view kLogTarget = "agentdata_pane";

TabMessage message_of(const agentdata::StoreError& e) {
  return TabMessage{e.message, static_cast<std::uint8_t>(e.kind)};
}

// A failure that may pass: the service was not reached, its answer did not
// read, or it timed out. A refusal is the service's answer and stays.
bool may_pass(const agentdata::StoreError& e) {
  return e.kind == agentdata::ErrorKind::Unavailable || e.kind == agentdata::ErrorKind::Timeout;
}

}  // namespace

bool DataAdapter::reply_cycle(DataService& service, std::int64_t now_ms) {
  const std::uint64_t master = rev_.master;
  for (DataRequest& r : std::exchange(outbox_, {})) {
    std::visit(
        [&](auto& q) {
          using T = std::decay_t<decltype(q)>;
          if constexpr (std::is_same_v<T, request::Catalogue>) {
            const RequestId id = service.catalogue();
            catalogue_request_ = id;
            pending_.insert_or_assign(id, pending::Catalogue{});
          } else if constexpr (std::is_same_v<T, request::Describe>) {
            const RequestId id = service.describe(q.schema);
            pending_.insert_or_assign(id, pending::Describe{q.schema});
          } else if constexpr (std::is_same_v<T, request::Query>) {
            const RequestId id = service.query(q.payload);
            query_in_flight_[q.tab] = id;
            pending_.insert_or_assign(id, pending::Query{q.tab, q.append});
          } else if constexpr (std::is_same_v<T, request::Explain>) {
            const RequestId id = service.explain(q.payload);
            query_in_flight_[q.tab] = id;
            pending_.insert_or_assign(id, pending::Explain{q.tab});
          } else if constexpr (std::is_same_v<T, request::Execute>) {
            const RequestId id = service.execute(q.payload);
            execute_in_flight_[q.tab] = id;
            pending_.insert_or_assign(id, pending::Execute{q.payload.sql, q.tab, q.payload.schema});
          } else if constexpr (std::is_same_v<T, request::History>) {
            const RequestId id = service.history(q.schema, q.table, q.key);
            history_request_ = id;
            pending_.insert_or_assign(id, pending::History{});
          } else {
            service.cancel(q.request);
          }
        },
        r);
  }
  service.poll(now_ms);
  for (ServiceReply& r : service.take_replies()) handle_reply(std::move(r));
  return rev_.master != master;
}

void DataAdapter::catalogue_step() {
  if (catalogue_request_) {
    catalogue_refresh_wanted_ = true;
  } else {
    refresh_catalogue();
  }
}

bool DataAdapter::query_outstanding(TabId tab_id) const {
  const bool queued = std::any_of(outbox_.begin(), outbox_.end(), [&](const DataRequest& r) {
    const auto* q = std::get_if<request::Query>(&r);
    return q && q->tab == tab_id;
  });
  if (queued) return true;
  if (auto it = query_in_flight_.find(tab_id); it != query_in_flight_.end()) {
    auto p = pending_.find(it->second);
    if (p != pending_.end() && std::holds_alternative<pending::Query>(p->second)) return true;
  }
  const auto rows = rows_prep_in_flight_.find(tab_id);
  return rows != rows_prep_in_flight_.end() && (rows->second.generation & prep::kRekeyGeneration) == 0;
}

bool DataAdapter::current_query(TabId tab_id, RequestId id) {
  auto it = query_in_flight_.find(tab_id);
  if (it == query_in_flight_.end() || it->second != id) {
    ++stale_results_;
    return false;
  }
  query_in_flight_.erase(it);
  return true;
}

void DataAdapter::handle_reply(ServiceReply r) {
  // Notifications first: they answer no request.
  if (auto* link = std::get_if<reply::Link>(&r)) {
    const auto b = static_cast<std::uint8_t>(link->state);
    if (b != link_) {
      link_ = b;
      raise(&Revisions::link);
    }
    return;
  }
  if (auto* changed = std::get_if<reply::DataChanged>(&r)) {
    if (changed->table) {
      changed_relations_.insert(RelationName{changed->schema, *changed->table});
    } else {
      if (catalogue_) {
        if (const auto* s = catalogue_->schema(changed->schema)) {
          for (const auto& rel : s->relations) changed_relations_.insert(RelationName{changed->schema, rel.name});
        }
      }
      std::erase_if(pending_, [&](const auto& kv) {
        const auto* d = std::get_if<pending::Describe>(&kv.second);
        return d && d->schema == changed->schema;
      });
      outbox_.push_back(request::Describe{changed->schema});
    }
    raise(&Revisions::changed_relations);
    catalogue_step();
    return;
  }
  if (auto* dropped = std::get_if<reply::SchemaDropped>(&r)) {
    const std::string schema = dropped->schema;
    described_.erase(schema);
    std::erase_if(changed_relations_, [&](const RelationName& n) { return n.first == schema; });
    std::erase_if(pending_, [&](const auto& kv) {
      const auto* d = std::get_if<pending::Describe>(&kv.second);
      return d && d->schema == schema;
    });
    std::erase_if(outbox_, [&](const DataRequest& q) {
      const auto* d = std::get_if<request::Describe>(&q);
      return d && d->schema == schema;
    });
    raise(&Revisions::catalogue);
    raise(&Revisions::changed_relations);
    catalogue_step();
    return;
  }

  // Answers.
  const RequestId id = *agentdata::reply_request(r);
  auto found = pending_.find(id);
  if (found == pending_.end()) {
    ++stale_results_;
    return;
  }
  const PendingRequest p = std::move(found->second);
  pending_.erase(found);
  auto* failed = std::get_if<reply::Failed>(&r);

  if (std::holds_alternative<pending::Catalogue>(p)) {
    if (auto* c = std::get_if<reply::Catalogue>(&r)) return adopt_catalogue(std::move(c->catalogue));
    if (failed) return catalogue_failed(failed->error);
  } else if (const auto* d = std::get_if<pending::Describe>(&p)) {
    if (auto* desc = std::get_if<reply::Described>(&r)) return adopt_description(d->schema, std::move(desc->schema));
    if (failed) {
      std::string text = fmt::format("Describe failed: {}", failed->error.message);
      if (may_pass(failed->error)) describe_failures_.insert_or_assign(d->schema, text);
      return notice(std::move(text));
    }
  } else if (const auto* q = std::get_if<pending::Query>(&p)) {
    if (auto* page = std::get_if<reply::Page>(&r)) return adopt_page(id, q->tab, q->append, std::move(page->page));
    if (failed) {
      if (!current_query(q->tab, id)) return;
      TabQueryState& st = state_mut(q->tab);
      st.running = false;
      st.message = message_of(failed->error);
      if (!may_pass(failed->error)) st.asked_by_section = false;
      return raise(&Revisions::tab_results);
    }
  } else if (const auto* e = std::get_if<pending::Explain>(&p)) {
    auto* plan = std::get_if<reply::Plan>(&r);
    if (plan || failed) {
      if (!current_query(e->tab, id)) return;
      TabQueryState& st = state_mut(e->tab);
      st.running = false;
      if (plan) {
        st.plan = std::move(plan->text);
      } else {
        st.message = message_of(failed->error);
      }
      return raise(&Revisions::tab_results);
    }
  } else if (const auto* x = std::get_if<pending::Execute>(&p)) {
    if (auto* done = std::get_if<reply::Executed>(&r)) return adopt_write(*x, done->affected);
    auto* confirm = std::get_if<reply::NeedsConfirm>(&r);
    if (confirm || failed) {
      execute_in_flight_.erase(x->tab);
      // The tab closed while its write was out: nothing of it is kept.
      if (!has_tab(x->tab)) return;
      TabQueryState& st = state_mut(x->tab);
      st.running = false;
      if (confirm) {
        pending_confirm_ = PendingConfirm{std::move(confirm->token), confirm->estimate, x->sql, x->tab};
        raise(&Revisions::tab_results);
        return raise(&Revisions::confirmation);
      }
      st.message = message_of(failed->error);
      return raise(&Revisions::tab_results);
    }
  } else if (std::holds_alternative<pending::History>(p)) {
    auto* h = std::get_if<reply::History>(&r);
    if (h || failed) {
      if (history_request_ != id) {
        ++stale_results_;
        return;
      }
      history_request_.reset();
      dock_.history_loading = false;
      if (h) {
        dock_.history = std::move(h->entries);
      } else {
        dock_.history_failure = message_of(failed->error);
      }
      return raise(&Revisions::row_dock);
    }
  }
  // A reply that does not fit its request is dropped with one logged reason.
  base::log::warn(kLogTarget, "[data] reply #{} of kind {} answers a request of kind {}; dropped", id, r.index(),
                  p.index());
  notice("The service answered a request with the wrong reply kind.");
}

void DataAdapter::adopt_catalogue(agentdata::Catalogue catalogue) {
  catalogue.sort_schemas();
  catalogue_request_.reset();
  catalogue_loading_ = false;
  catalogue_failure_.reset();
  const auto first = catalogue.first_table();
  std::vector<std::string> gone;
  if (catalogue_) {
    for (const auto& s : catalogue_->schemas) {
      if (!catalogue.schema(s.name)) gone.push_back(s.name);
    }
  }
  catalogue_ = std::move(catalogue);
  raise(&Revisions::catalogue);
  for (const std::string& name : gone) notice(fmt::format("schema {} was dropped -- it is no longer listed", name));
  if (!selected_relation_ && !first_table_opened_) {
    first_table_opened_ = true;
    if (first) {
      open_relation(first->first, first->second, std::nullopt);
      if (active_tab_) state_mut(*active_tab_).asked_by_section = true;
    }
  }
  if (catalogue_refresh_wanted_) {
    catalogue_refresh_wanted_ = false;
    refresh_catalogue();
  }
}

void DataAdapter::catalogue_failed(const agentdata::StoreError& error) {
  catalogue_request_.reset();
  catalogue_loading_ = false;
  std::string text = fmt::format("Catalogue failed: {}", error.message);
  if (!notices_.empty() && notices_.back().starts_with("Catalogue failed")) {
    if (notices_.back() != text) {
      notices_.back() = std::move(text);
      raise(&Revisions::notices);
    }
  } else {
    notice(std::move(text));
  }
  catalogue_failure_ = message_of(error);
  raise(&Revisions::catalogue);
  if (catalogue_refresh_wanted_) {
    catalogue_refresh_wanted_ = false;
    refresh_catalogue();
  }
}

// A description may land after a tab's first page (both are asked for when
// a relation opens) or change a relation's key; either way the tab's key
// columns follow it, and rows already shown are keyed again, so a page is
// never left labelled by row numbers once its keys are known.
void DataAdapter::adopt_description(const std::string& schema, agentdata::SchemaDescription description) {
  description.sort();
  bool keys_moved = false;
  for (auto& [id, st] : tab_states_) {
    if (!st.source || st.source->first != description.name) continue;
    auto keys = description.key_columns(st.source->second);
    if (keys == st.key_columns) continue;
    st.key_columns = std::move(keys);
    keys_moved = true;
    key_rows_again(id);
  }
  (void)schema;
  const std::string name = description.name;
  if (auto failure = describe_failures_.find(name); failure != describe_failures_.end()) {
    drop_notice(failure->second);
    describe_failures_.erase(failure);
  }
  described_.insert_or_assign(name, std::move(description));
  raise(&Revisions::catalogue);
  if (keys_moved) raise(&Revisions::tab_results);
}

// A first page still waiting in the queue simply takes the new keys. A page
// already with a worker (or an appended page, which keeps its base's keys)
// is keyed again when its rows are adopted: `adopt_prep` calls this again.
// The keying runs as a Rows preparation of its own, so a newer query of the
// tab withdraws it like any page, and the old rows stay shown until it is
// done.
void DataAdapter::key_rows_again(TabId tab_id) {
  TabQueryState* st = find_state(tab_id);
  if (!st) return;
  for (PrepItem& item : prep_queue_) {
    auto* r = std::get_if<prep::Rows>(&item.work);
    if (r && r->tab == tab_id && !r->base) r->key_columns = st->key_columns;
  }
  // While a new query of the tab is out, the shown rows belong to the
  // statement before it and the key columns to the new one: its page is
  // keyed when it lands.
  if (rows_prep_in_flight_.contains(tab_id) || query_outstanding(tab_id)) return;
  if (!st->rows || st->rows->asked_keys == st->key_columns) return;
  const std::uint64_t generation = prep::kRekeyGeneration | ++rekey_generation_;
  rows_prep_in_flight_[tab_id] = PrepInFlight{tab_id, generation};
  prep_queue_.push_back(PrepItem{prep::Rekey{st->rows, st->key_columns, generation, tab_id}});
}

void DataAdapter::adopt_page(RequestId id, TabId tab_id, bool append, agentdata::QueryPage page) {
  if (!current_query(tab_id, id)) return;
  TabQueryState& st = state_mut(tab_id);
  SharedRows base = append ? st.rows : SharedRows{};
  st.running = false;
  st.asked_by_section = false;
  st.preparing = true;
  st.elapsed_ms = page.elapsed_ms;
  st.executed_as = page.executed_as;
  rows_prep_in_flight_[tab_id] = PrepInFlight{tab_id, id};
  prep_queue_.push_back(PrepItem{prep::Rows{std::make_shared<const agentdata::QueryPage>(std::move(page)),
                                            st.key_columns, id, tab_id, std::move(base)}});
  raise(&Revisions::tab_results);
}

void DataAdapter::adopt_write(const pending::Execute& p, std::uint64_t affected) {
  execute_in_flight_.erase(p.tab);
  if (has_tab(p.tab)) {
    TabQueryState& st = state_mut(p.tab);
    st.running = false;
    st.affected = affected;
    st.last_write = p.sql;
    raise(&Revisions::tab_results);
  }
  // A write whose tab closed while it ran still names its relation (the
  // pending entry keeps the schema it ran against).
  if (auto target = agentdata::statement::write_target(p.sql)) {
    const RelationName written{target->schema.value_or(p.schema), target->relation};
    // Read again: the first tab opened on the written relation, and every
    // tab whose shown rows read it (the writing tab showing a SELECT on the
    // table it then updates, a second tab on it): each shows the relation
    // as the write left it, never the rows from before it.
    bool opened_seen = false;
    for (const QueryTab& t : tabs_) {
      // The tab shows the written relation again as it shows it now: a
      // query still out runs again; otherwise the statement of the shown
      // rows, not a later one that failed (it would fail again and put its
      // old message back over the write's outcome, the rows left stale).
      // A tab that shows no rows and has no query out has nothing to
      // refresh.
      const TabQueryState* st = state(t.id);
      std::string text;
      if (st && query_outstanding(t.id)) {
        text = st->statement;
      } else if (st && st->rows) {
        text = st->rows_statement;
      }
      const bool opened_on = !opened_seen && t.relation == written;
      opened_seen = opened_seen || opened_on;
      if (text.empty() || !(opened_on || source_of(t, text) == written)) continue;
      // A tab read again for what its rows read runs in its own schema, as
      // its statement was written to.
      request::Query q{t.id, false, {opened_on ? written.first : t.schema, text, {}, 0, page_size()}};
      submit(t.id, std::move(q), text, false);
    }
    reset_dock();
    forget_history();
    raise(&Revisions::row_dock);
  }
  refresh_catalogue();
}

}  // namespace agentdata_pane

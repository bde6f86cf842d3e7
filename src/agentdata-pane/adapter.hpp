#pragma once
// `DataAdapter`: the model behind the Data panel. It holds the query tabs,
// the notices, the catalogue and schema descriptions, each tab's query state
// with its result snapshots, the outbox of service requests, the queue of
// preparation work and the bookkeeping of requests in flight. It never
// talks to the service: the data slot runs its reply cycle against a
// `DataService` once per wake, and hands its preparation queue to a worker
// pool (or prepares inline) and the results back to `adopt_prep`.
//
// Owned by the data slot's feed and used only on the frame thread. Nothing
// here builds or sorts rows, blocks or takes a lock; replaced snapshots go
// to `retired` so that their possibly large drop happens off the frame.
//
// Sources: adapter.cpp (state, run and write path, submit, notices,
// adoption, phases), tabs.cpp (tab, relation, paging, confirmation, result
// view and row dock operations), replies.cpp (the reply cycle).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "agentdata-model/model.hpp"
#include "agentdata-model/records.hpp"
#include "agentdata-model/service.hpp"
#include "agentdata-pane/contract.hpp"

namespace agentdata_pane {

using agentdata::DataRequest;
using agentdata::DataService;
using agentdata::PendingRequest;
using agentdata::ServiceReply;

inline constexpr std::uint64_t kPageSize = 500;

using RelationName = std::pair<std::string, std::string>;  // (schema, relation)

struct QueryTab {
  std::string title;
  std::string text;
  std::string schema;
  std::optional<RelationName> relation;  // set when opened on a catalogue relation
  TabId id = 0;
  QueryTab clone() const { return *this; }
  friend bool operator==(const QueryTab&, const QueryTab&) = default;
};

// A tab's message: text and kind byte (the service's failure kinds).
struct TabMessage {
  std::string text;
  std::uint8_t kind = 0;
  friend bool operator==(const TabMessage&, const TabMessage&) = default;
};

struct TabQueryState {
  TabId tab = 0;
  std::optional<std::uint64_t> affected;
  ResultsFilter filter;
  std::string statement;
  // The statement whose pages the shown `rows` are: `statement` once its
  // first page is adopted; a failed statement leaves the rows, and this, of
  // the one before it.
  std::string rows_statement;
  std::string executed_as;
  std::optional<ResultSort> sort;
  std::optional<TabMessage> message;
  std::optional<std::string> plan;
  std::optional<RelationName> source;
  std::optional<std::vector<std::string>> key_columns;
  std::optional<std::string> last_write;
  SharedRows rows;
  SharedProjection projection;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t loaded = 0;
  std::uint64_t page_size = kPageSize;
  bool running = false;
  bool preparing = false;
  // The tab's statement is the one the section asked for by itself (the
  // first relation it opened when the catalogue came), not one the user
  // ran, and it has not been answered: a failure that may pass (the service
  // unreachable, its answer unreadable, a time-out) is asked again when the
  // section is opened.
  bool asked_by_section = false;
};

struct PendingConfirm {
  std::string token;
  std::uint64_t estimate = 0;
  std::string statement;
  TabId tab = 0;
  friend bool operator==(const PendingConfirm&, const PendingConfirm&) = default;
};

enum class TabPhase : std::uint8_t { Idle = 0, Running = 1, Refreshing = 2, Failed = 3, Stale = 4, Fresh = 5 };

// The row dock's selected row.
struct DockRow {
  std::string schema;
  std::string table;                 // the result's source relation; empty when none
  std::vector<agentdata::Value> locator;  // key values, or the row index as one Int
  std::vector<std::pair<std::string, agentdata::Value>> cells;
  friend bool operator==(const DockRow&, const DockRow&) = default;
};

struct RowDock {
  std::vector<agentdata::HistoryEntry> history;
  std::optional<DockRow> selected;
  std::optional<TabMessage> history_failure;
  bool history_loading = false;
  bool empty() const { return history.empty() && !selected && !history_failure && !history_loading; }
};

struct Revisions {
  std::uint64_t master = 0, catalogue = 0, tabs = 0, tab_results = 0, row_dock = 0, confirmation = 0, notices = 0,
                link = 0, changed_relations = 0;
};

// A retired snapshot: tag 0 rows, 1 projection.
struct Retired {
  std::uint8_t tag = 0;
  std::shared_ptr<const void> snapshot;
};

struct PrepInFlight {
  TabId tab = 0;
  std::uint64_t generation = 0;
};

class DataAdapter {
 public:
  // Queues the first catalogue request.
  DataAdapter();

  // ---- run and write path (adapter.cpp)
  void run(TabId tab, std::string_view text);
  void submit(TabId tab, DataRequest request, std::string_view text, bool keep);
  void explain(TabId tab, std::string_view text);
  void text_changed(TabId tab, std::string_view text);
  void cancel_write(TabId tab);
  void notice(std::string text);
  void replace_notice(std::string_view prefix, std::string text);
  void dismiss_notice(std::size_t index);
  void refresh_catalogue();
  // The Data section was opened: a catalogue that waits for its retry, or
  // whose request failed, is asked for at once. True when it was.
  bool catalogue_on_open();
  // The Data section was opened: what the section asked for by itself and
  // lost to a failure that may pass -- its first relation's query, a
  // schema's description -- is asked for again, and the failed description's
  // notice goes. A statement the user ran is never run again. True when
  // something was asked.
  bool reask_on_open();
  // The service's catalogue failed and is being asked for again (or no
  // longer is); the link's revision moves with it.
  void set_catalogue_retrying(bool retrying);
  void forget_history();
  void schedule_projection(TabId tab);
  bool adopt_prep(PrepResult result);
  bool prep_inline();
  TabPhase tab_phase(TabId tab) const;

  // ---- tab operations (tabs.cpp)
  TabId add_tab(std::optional<RelationName> relation, std::string title, std::string text, std::string schema);
  void describe_schema(const std::string& schema);
  void open_relation(const std::string& schema, const std::string& name, std::optional<std::string> statement);
  void authored_tab(const std::string& schema, std::string title, std::string statement);
  void new_tab(const std::string& schema);
  void select_tab(TabId tab);
  void close_tab(TabId tab);
  void confirm_write(TabId tab);
  void load_more(TabId tab);
  void set_result_view(TabId tab, std::optional<ResultSort> sort, ResultsFilter filter);
  void row_history(TabId tab, std::optional<std::size_t> row);

  // ---- reply cycle (replies.cpp): true when the master revision moved.
  bool reply_cycle(DataService& service, std::int64_t now_ms);

  // ---- reads
  std::optional<TabId> active_tab() const { return active_tab_; }
  const std::vector<QueryTab>& tabs() const { return tabs_; }
  const QueryTab* tab(TabId id) const;
  const RowDock& row_dock() const { return dock_; }
  const std::vector<std::string>& notices() const { return notices_; }
  const std::optional<agentdata::Catalogue>& catalogue() const { return catalogue_; }
  const std::optional<TabMessage>& catalogue_failure() const { return catalogue_failure_; }
  const std::optional<RelationName>& selected_relation() const { return selected_relation_; }
  const std::optional<PendingConfirm>& pending_confirm() const { return pending_confirm_; }
  const std::map<std::string, agentdata::SchemaDescription>& described() const { return described_; }
  const TabQueryState* state(TabId tab) const;
  const std::set<RelationName>& changed_relations() const { return changed_relations_; }
  const Revisions& revisions() const { return rev_; }
  bool catalogue_loading() const { return catalogue_loading_; }
  bool catalogue_retrying() const { return catalogue_retrying_; }
  std::uint8_t link() const { return link_; }
  std::optional<RequestId> history_request() const { return history_request_; }
  std::optional<RequestId> catalogue_request() const { return catalogue_request_; }
  std::uint64_t page_size() const { return page_size_.value_or(kPageSize); }
  void set_page_size(std::optional<std::uint64_t> n) { page_size_ = n; }
  const std::vector<DataRequest>& outbox() const { return outbox_; }
  const std::vector<PrepItem>& prep_queue() const { return prep_queue_; }
  const std::unordered_map<RequestId, PendingRequest>& pending() const { return pending_; }
  const std::unordered_map<TabId, RequestId>& query_in_flight() const { return query_in_flight_; }
  const std::unordered_map<TabId, RequestId>& execute_in_flight() const { return execute_in_flight_; }
  const std::unordered_map<TabId, PrepInFlight>& rows_prep_in_flight() const { return rows_prep_in_flight_; }
  const std::unordered_map<TabId, PrepInFlight>& projection_prep_in_flight() const {
    return projection_prep_in_flight_;
  }
  std::uint64_t stale_results() const { return stale_results_; }
  const std::vector<Retired>& retired() const { return retired_; }

  // ---- the slot's takes
  std::vector<PrepItem> take_prep_queue() { return std::exchange(prep_queue_, {}); }
  std::vector<Retired> take_retired() { return std::exchange(retired_, {}); }
  // Puts items back at the head of the queue, in their order (items whose
  // results were lost with a replaced worker mailbox).
  void requeue_prep(std::vector<PrepItem> items);

 private:
  friend struct AdapterAccess;
  TabQueryState& state_mut(TabId tab);  // get or create
  TabQueryState* find_state(TabId tab);
  bool has_tab(TabId tab) const { return this->tab(tab) != nullptr; }
  // The relation a statement of the tab reads: its FROM target, in the
  // tab's schema when the target names none.
  static std::optional<RelationName> source_of(const QueryTab& tab, std::string_view text);
  void raise(std::uint64_t Revisions::* part);
  void retire_rows(SharedRows rows);
  void retire_projection(SharedProjection projection);
  void reset_dock();
  // Takes the newest notice with exactly this text off the list.
  void drop_notice(std::string_view text);
  // Keys the tab's shown rows again when they were built for other key
  // columns than the tab's (replies.cpp).
  void key_rows_again(TabId tab);

  // reply handling (replies.cpp)
  void handle_reply(ServiceReply reply);
  void catalogue_step();
  void adopt_catalogue(agentdata::Catalogue catalogue);
  void catalogue_failed(const agentdata::StoreError& error);
  void adopt_description(const std::string& schema, agentdata::SchemaDescription description);
  void adopt_page(RequestId id, TabId tab, bool append, agentdata::QueryPage page);
  void adopt_write(const agentdata::pending::Execute& pending, std::uint64_t affected);
  bool current_query(TabId tab, RequestId id);
  // A query of the tab is queued, out, or its page is being prepared.
  bool query_outstanding(TabId tab) const;

  std::optional<TabId> active_tab_;
  std::vector<QueryTab> tabs_;
  RowDock dock_;
  std::vector<std::string> notices_;
  std::optional<agentdata::Catalogue> catalogue_;
  std::optional<TabMessage> catalogue_failure_;
  std::optional<RelationName> selected_relation_;
  std::optional<PendingConfirm> pending_confirm_;
  std::map<std::string, agentdata::SchemaDescription> described_;
  std::unordered_map<TabId, TabQueryState> tab_states_;
  std::set<RelationName> changed_relations_;
  Revisions rev_;
  bool catalogue_loading_ = false;
  bool catalogue_retrying_ = false;
  std::uint8_t link_ = 255;
  std::optional<RequestId> history_request_;
  std::optional<RequestId> catalogue_request_;
  std::optional<std::uint64_t> page_size_;
  std::vector<DataRequest> outbox_;
  std::vector<PrepItem> prep_queue_;
  std::vector<Retired> retired_;
  std::unordered_map<RequestId, PendingRequest> pending_;
  std::unordered_map<TabId, RequestId> query_in_flight_;
  std::unordered_map<TabId, RequestId> execute_in_flight_;
  std::unordered_map<TabId, PrepInFlight> rows_prep_in_flight_;
  std::unordered_map<TabId, PrepInFlight> projection_prep_in_flight_;
  TabId next_tab_id_ = 0;
  std::uint64_t projection_generation_ = 0;
  std::uint64_t rekey_generation_ = 0;  // below prep::kRekeyGeneration's bit
  std::uint64_t stale_results_ = 0;
  bool catalogue_refresh_wanted_ = false;
  // Schemas whose description failed in a way that may pass, with the
  // notice that said so.
  std::map<std::string, std::string> describe_failures_;
  bool first_table_opened_ = false;
};

}  // namespace agentdata_pane

#pragma once
// The Data pane's side of the data service contract: the units of result
// preparation (`PrepItem`, what they produce `PrepResult`) and the pane's
// requests to its host (`DataAsk`, 21 kinds). The requests the adapter
// queues, the records it keeps per request id and the reply records live
// with the service interface in agentdata-model/service.hpp.
//
// Plain owned values. A PrepItem travels by value to a worker and shares the
// snapshot it reads read-only; it never points into the adapter.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "agentdata-model/service.hpp"
#include "agentdata-pane/snapshot.hpp"
#include "agentdata/statement.hpp"
#include "table/filter.hpp"

namespace agentdata_pane {

using TabId = std::uint64_t;
using agentdata::RequestId;

namespace prep {
// A result page to build into a rows snapshot; with a base, an appended
// page that joins the base's rows (the item's key columns are then unused).
struct Rows {
  std::shared_ptr<const QueryPage> page;
  std::optional<std::vector<std::string>> key_columns;
  std::uint64_t generation = 0;  // the request id of the page
  TabId tab = 0;
  SharedRows base;
};
// The shown rows keyed again: the tab's key columns changed after its rows
// were built (a schema's description that landed after the first page, or
// one that changed the relation's key). Nothing is fetched again: the
// snapshot's own grid is keyed afresh. Its generation carries
// kRekeyGeneration, so it never equals a page's request id.
struct Rekey {
  SharedRows rows;
  std::optional<std::vector<std::string>> key_columns;
  std::uint64_t generation = 0;
  TabId tab = 0;
};
inline constexpr std::uint64_t kRekeyGeneration = std::uint64_t{1} << 63;
// A snapshot to order and filter for the tab's result view.
struct Project {
  table::FilterSet filter;
  std::optional<ResultSort> sort;
  SharedRows rows;
  std::uint64_t generation = 0;
  TabId tab = 0;
};
}  // namespace prep

namespace prepared {
struct RowsFailed {
  TabId tab = 0;
  std::uint64_t generation = 0;
  std::string message;
};
struct ProjectionFailed {
  TabId tab = 0;
  std::uint64_t generation = 0;
  std::string message;
};
// `rows` is none when an appended page's columns did not match.
struct RowsReady {
  std::uint64_t generation = 0;
  TabId tab = 0;
  std::optional<SharedRows> rows;
};
struct ProjectionReady {
  SharedProjection projection;
  std::uint64_t generation = 0;
  TabId tab = 0;
};
}  // namespace prepared

using PrepResult = std::variant<prepared::RowsFailed, prepared::ProjectionFailed, prepared::RowsReady,
                                prepared::ProjectionReady>;

struct PrepItem {
  std::variant<prep::Rows, prep::Project, prep::Rekey> work;

  // Rows and Rekey items both build the tab's rows snapshot.
  bool is_rows() const { return !std::holds_alternative<prep::Project>(work); }
  TabId tab() const;
  std::uint64_t generation() const;
  // Pure computation on owned inputs; any thread.
  PrepResult prepare() const;
  // What the owner receives when `prepare` panicked on a worker.
  PrepResult failure(std::string message) const;
};

// The tab and generation a result answers, and whether it is a rows result.
TabId result_tab(const PrepResult& r);
std::uint64_t result_generation(const PrepResult& r);
bool result_is_rows(const PrepResult& r);

// ---- the pane's requests --------------------------------------------------

// The results grid's filter state (filter text and per-column filters).
using ResultsFilter = table::FilterSet;

namespace ask {
struct OpenRelation {
  std::string schema;
  std::string relation;
  std::optional<std::string> statement;
};
struct Run {
  TabId tab = 0;
  std::string text;
};
struct Explain {
  TabId tab = 0;
  std::string text;
};
struct TextChanged {
  TabId tab = 0;
  std::string text;
};
struct LoadMore {
  TabId tab = 0;
};
struct ConfirmWrite {
  TabId tab = 0;
};
struct CancelWrite {
  TabId tab = 0;
};
struct SelectTab {
  TabId tab = 0;
};
struct CloseTab {
  TabId tab = 0;
};
struct NewTab {
  std::string schema;
};
struct RowHistory {
  TabId tab = 0;
  std::optional<std::size_t> row;
};
struct AuthoredTab {
  std::string schema;
  std::string title;
  std::string statement;
};
struct ResultViewChanged {
  TabId tab = 0;
  std::optional<ResultSort> sort;
  ResultsFilter filter;
};
struct RefreshCatalogue {};
struct OpenInDefine {
  std::string schema;
};
struct ShareSchema {
  std::string schema;
};
struct DropSchema {
  std::string schema;
};
struct HostMenuEntry {
  std::uint64_t entry = 0;
};
struct CopyText {
  std::string text;
};
struct ExportCsv {
  std::shared_ptr<const GridPage> page;
};
struct DismissNotice {
  std::size_t index = 0;
};
}  // namespace ask

// The variant index is the kind: 0..13 and 20 go to the data slot, 14..19
// stay with the studio's Data section.
using DataAsk = std::variant<ask::OpenRelation, ask::Run, ask::Explain, ask::TextChanged, ask::LoadMore,
                             ask::ConfirmWrite, ask::CancelWrite, ask::SelectTab, ask::CloseTab, ask::NewTab,
                             ask::RowHistory, ask::AuthoredTab, ask::ResultViewChanged, ask::RefreshCatalogue,
                             ask::OpenInDefine, ask::ShareSchema, ask::DropSchema, ask::HostMenuEntry,
                             ask::CopyText, ask::ExportCsv, ask::DismissNotice>;

inline bool ask_goes_to_slot(const DataAsk& a) { return a.index() <= 13 || a.index() == 20; }

// `statement::classify` of an editor's text, kept until the editor's version
// changes: the pane asks every frame, and a long script costs a full
// tokenisation.
class ClassifyCache {
 public:
  agentdata::StatementKind classify(std::uint64_t version, std::string_view text);
  std::uint64_t misses() const { return misses_; }

 private:
  std::optional<std::uint64_t> version_;
  agentdata::StatementKind kind_ = agentdata::StatementKind::Empty;
  std::uint64_t misses_ = 0;
};

}  // namespace agentdata_pane

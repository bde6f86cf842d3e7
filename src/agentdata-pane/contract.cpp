// The preparation items' dispatch and the classification cache.
#include "agentdata-pane/contract.hpp"

namespace agentdata_pane {

// The visitor is generic, so every kind of work must have a `tab` member; `generation` asks the
// same.
TabId PrepItem::tab() const {
  return std::visit([](const auto& w) { return w.tab; }, work);
}

std::uint64_t PrepItem::generation() const {
  return std::visit([](const auto& w) { return w.generation; }, work);
}

PrepResult PrepItem::prepare() const {
  if (const auto* r = std::get_if<prep::Rows>(&work)) {
    // A base decides the path: the page joins its rows and the item's key columns are ignored.
    // Otherwise the page starts a new snapshot.
    if (r->base) return prepared::RowsReady{r->generation, r->tab, rows::next_page(*r->base, *r->page)};
    return prepared::RowsReady{r->generation, r->tab, rows::first_page(*r->page, r->key_columns)};
  }
  if (const auto* k = std::get_if<prep::Rekey>(&work)) {
    return prepared::RowsReady{k->generation, k->tab, rows::keyed_again(*k->rows, k->key_columns)};
  }
  const auto& p = std::get<prep::Project>(work);
  return prepared::ProjectionReady{rows::project(*p.rows, p.sort, p.filter), p.generation, p.tab};
}

// Carries the item's own tab and generation, so `adopt_prep` checks a failure for staleness just
// like a success.
PrepResult PrepItem::failure(std::string message) const {
  if (is_rows()) return prepared::RowsFailed{tab(), generation(), std::move(message)};
  return prepared::ProjectionFailed{tab(), generation(), std::move(message)};
}

TabId result_tab(const PrepResult& r) {
  return std::visit([](const auto& v) { return v.tab; }, r);
}

std::uint64_t result_generation(const PrepResult& r) {
  return std::visit([](const auto& v) { return v.generation; }, r);
}

bool result_is_rows(const PrepResult& r) {
  return std::holds_alternative<prepared::RowsFailed>(r) || std::holds_alternative<prepared::RowsReady>(r);
}

// Only the version is compared, so changed text under an unchanged version returns the old kind.
// `version_` starts empty, which makes the first call a miss whatever the version, 0 included.
agentdata::StatementKind ClassifyCache::classify(std::uint64_t version, std::string_view text) {
  if (version_ != version) {
    ++misses_;
    kind_ = agentdata::statement::classify(text);
    version_ = version;
  }
  return kind_;
}

}  // namespace agentdata_pane

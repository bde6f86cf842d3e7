// The built-in sample corpus of mock runs: three users and five dashboards
// (six versions), seeded through the store's own operations so ids, owners
// and versions follow its rules.
#include <fmt/format.h>

#include "dashboard-persist/mock.hpp"

namespace dashboard_persist::mock {

namespace {

constexpr std::string_view kU1 = "ana.ruiz@example.com";
constexpr std::string_view kU2 = "ben";
constexpr std::string_view kU3 = "chloe";
constexpr std::string_view kFund = "Global Macro Fund";

// The samples' dates (ms since the Unix epoch, UTC). The seeding operations
// stamp at the store's clock, which reads 0 while the corpus is built, so
// a fresh mock run listed every dashboard as saved on 1970-01-01. The dates
// are fixed so every run, and every picture of one, shows the same.
constexpr std::uint64_t kMinute = 60'000;
constexpr std::uint64_t k20240305At1407 = 1'709'647'620'000;  // 2024-03-05 14:07
constexpr std::uint64_t k20240301At0912 = 1'709'284'320'000;  // 2024-03-01 09:12
constexpr std::uint64_t k20240304At1630 = 1'709'569'800'000;  // 2024-03-04 16:30

// Per seeded dashboard in seeding order, the time of each version, oldest
// first; a dashboard's creation is its first version's.
const std::vector<std::vector<std::uint64_t>>& sample_dates() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::vector<std::uint64_t>> dates{
      {k20240305At1407},                                   // d-1 Risk
      {k20240305At1407 + 1 * kMinute},                     // d-2 FX Desk
      {k20240301At0912, k20240305At1407 + 2 * kMinute},    // d-3 PM Overview, versions 1 and 2
      {k20240304At1630},                                   // d-4 Draft ideas
      {k20240305At1407 + 3 * kMinute},                     // d-5 Flow Monitor
  };
  return dates;
}

// The store hands out its corpus read-only, so a copy is edited and put back whole. Dates are
// matched by position, not by id: the rows of sample_dates must follow the order of the seed
// calls, and this has to run after the last of them.
void stamp_sample_dates(MockStore& store) {
  Store corpus = store.to_store();
  const auto& dates = sample_dates();
  // Both bounds are checked, here and for the versions, so a document or version added without a
  // date keeps its clock stamp.
  for (std::size_t i = 0; i < corpus.docs.size() && i < dates.size(); ++i) {
    StoredDoc& d = corpus.docs[i];
    for (std::size_t v = 0; v < d.versions.size() && v < dates[i].size(); ++v) d.versions[v].created = dates[i][v];
    // For d-3 this gives a creation on 1 March at 09:12, while its last version is stamped 5 March
    // at 14:09.
    if (!d.versions.empty()) d.created = d.versions.front().created;
  }
  store.replace_store(std::move(corpus));
}

using Members = std::vector<std::pair<std::string, json::Value>>;

// Takes the members by value so that keys and nested values can be moved out of them.
json::Value object(Members members) {
  json::Object o;
  for (auto& [key, value] : members) o.insert(std::move(key), std::move(value));
  return json::Value(std::move(o));
}

json::Value array(std::vector<json::Value> items) { return json::Value(json::Array(std::move(items))); }

json::Value text(std::string_view s) { return json::Value(s); }

json::Value fund_ids() { return object({{"values", array({text(kFund)})}}); }

// A one-entry array; only the id differs between the position and P&L specs.
json::Value grouping(std::string_view id) {
  return array({object({{"id", text(id)}, {"name", text("Strategy")}, {"delimiter", text("|")}})});
}

json::Value signed_bar() { return object({{"type", text("SignedBar")}}); }

// Sets the layout alone and leaves the other fields at their defaults; with_specs fills in the
// config afterwards.
DefinitionDoc doc_of(Node root) {
  DefinitionDoc d;
  d.root = std::move(root);
  return d;
}

Node panel(std::vector<TabDef> tabs) { return Node::panel(std::move(tabs)); }

}  // namespace

// The component is fixed to "dataview.v1", so a tab of another kind has to be built as a TabDef
// directly.
TabDef tab(std::string title, std::string instance_id) {
  return TabDef{std::move(title), "dataview.v1", std::move(instance_id), {}};
}

Node split(Axis axis, float fraction, Node a, Node b) {
  return Node::split(axis, fraction, std::move(a), std::move(b));
}

// The first string of each pair must equal a tab's instance id, since that is the config key. Each
// spec is wrapped under "dataViewSpec", and if an instance is given twice the later spec replaces
// the earlier.
DefinitionDoc with_specs(DefinitionDoc doc, std::vector<std::pair<std::string, json::Value>> specs) {
  for (auto& [instance, spec] : specs) {
    doc.config.insert_or_assign(std::move(instance), object({{"dataViewSpec", std::move(spec)}}));
  }
  return doc;
}

// The grouping and column ids carry the "Position." prefix that matches the data type; change them
// together. Only the exposure column is drawn as a signed bar.
json::Value positions_spec(std::string_view title) {
  return object({
      {"name", text(title)},
      {"includeLeaves", json::Value(true)},
      {"showTotals", json::Value(true)},
      {"dataSpec", object({{"type", text("Position")}, {"properties", object({{"fundIds", fund_ids()}})}})},
      {"rowGroupings", grouping("Position.strategy")},
      {"columns", array({object({{"id", text("Position.exposure")},
                                 {"name", text("Exposure")},
                                 {"aggregationType", text("SUM")},
                                 {"format", text("DP0")},
                                 {"cellType", signed_bar()}}),
                         object({{"id", text("Position.marketValue")},
                                 {"name", text("Market Value")},
                                 {"aggregationType", text("SUM")},
                                 {"format", text("DP0")}})})},
  });
}

// Same shape as positions_spec, but with "DailyPnl." ids and a date range. The range is kept as
// the texts "P5D" and "today", so the spec holds no calendar date.
json::Value pnl_spec(std::string_view title) {
  return object({
      {"name", text(title)},
      {"includeLeaves", json::Value(true)},
      {"showTotals", json::Value(true)},
      {"dataSpec",
       object({{"type", text("DailyPnl")},
               {"properties", object({{"fundIds", fund_ids()},
                                      {"dateRange", object({{"dateFrom", text("P5D")}, {"dateTo", text("today")}})}})}})},
      {"rowGroupings", grouping("DailyPnl.strategy")},
      {"columns", array({object({{"id", text("DailyPnl.totalPnl")},
                                 {"name", text("P&L")},
                                 {"aggregationType", text("SUM")},
                                 {"format", text("DP0")},
                                 {"cellType", signed_bar()}})})},
  });
}

// Builds the corpus signed in as kU1, who owns d-1 and d-2 and can also read the shared d-3 and
// d-5. The private d-4 is missing from that user's listing, and d-3 and d-5 refuse writes, so both
// sides of the rights rules show up in the samples.
MockStore seed_corpus() {
  MockStore store{std::string(kU1)};
  store.add_user(std::string(kU1), "Ana Ruiz");
  store.add_user(std::string(kU2), "Ben Okafor");
  store.add_user(std::string(kU3), "Chloé Martin");

  // Instance ids need to be distinct only within one document, as each document has its own
  // config; "i-1" recurs in all five.
  DefinitionDoc risk = with_specs(
      doc_of(split(Axis::H, 0.62f, panel({tab("Exposure", "i-1"), tab("Limits", "i-2")}), panel({tab("Alerts", "i-3")}))),
      {{"i-1", positions_spec("Exposure by strategy")},
       {"i-2", positions_spec("Limits")},
       {"i-3", pnl_spec("Alerts \u2014 P&L")}});
  store.seed(std::string(kU1), "Risk", "House risk overview", Visibility::Organisation, std::move(risk));

  DefinitionDoc fx = with_specs(doc_of(panel({tab("Majors", "i-1")})), {{"i-1", positions_spec("Majors")}});
  store.seed(std::string(kU1), "FX Desk", "Private scratchpad", Visibility::Private, std::move(fx));

  DefinitionDoc pm1 = with_specs(doc_of(split(Axis::V, 0.5f, panel({tab("PnL", "i-1")}), panel({tab("Positions", "i-2")}))),
                                 {{"i-1", pnl_spec("Desk P&L")}, {"i-2", positions_spec("Positions")}});
  // The minted id, "d-3" here, is kept because seed_version below needs it.
  const std::string pm = store.seed(std::string(kU2), "PM Overview", "Desk P&L, shared", Visibility::Organisation,
                                    std::move(pm1));

  // Version 2 keeps "i-1" and "i-2" for the tabs that stay and gives the added Attribution tab the
  // unused "i-3".
  DefinitionDoc pm2 = with_specs(
      doc_of(split(Axis::V, 0.38f, panel({tab("PnL", "i-1"), tab("Attribution", "i-3")}), panel({tab("Positions", "i-2")}))),
      {{"i-1", pnl_spec("Desk P&L")}, {"i-2", positions_spec("Positions")}, {"i-3", pnl_spec("Attribution")}});
  store.seed_version(pm, std::string(kU2), std::move(pm2));

  DefinitionDoc draft = with_specs(doc_of(panel({tab("Scratch", "i-1")})), {{"i-1", positions_spec("Scratch")}});
  store.seed(std::string(kU2), "Draft ideas", "", Visibility::Private, std::move(draft));

  DefinitionDoc flows = with_specs(
      doc_of(panel({tab("Flows", "i-1"), TabDef{"Heat", "heatmap.v2", "i-2", {}}})), {{"i-1", pnl_spec("Flows")}});
  // Set directly because this tab's settings sit at the top level of its config entry, where
  // with_specs would wrap them under "dataViewSpec".
  flows.config.insert_or_assign(
      "i-2", object({{"palette", text("inferno")}, {"rows", json::Value::from_u64(40)}}));
  store.seed(std::string(kU3), "Flow Monitor", "Cross-desk flows", Visibility::Organisation, std::move(flows));

  // The one queued item is the Changed notice from seed_version, which the first pump delivers at
  // the default delay of 1. Emptying the outbox then lets the host start without leftover notices.
  // The clock is left at 3.
  for (std::uint64_t t = 0; t < 4; ++t) store.pump(t);
  store.take_outbox();
  // Comes last, as seed and seed_version stamp from the clock and would leave any later version
  // undated.
  stamp_sample_dates(store);
  return store;
}

}  // namespace dashboard_persist::mock

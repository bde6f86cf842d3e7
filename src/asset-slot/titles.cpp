// Title indexes, version labels and editor titles.

#include <fmt/format.h>

#include "asset-slot/slot.hpp"
#include "base/date.hpp"
#include "explorer-core/catalogue.hpp"
#include "ui-core/layout.hpp"

namespace asset_slot {

namespace {

constexpr std::uint64_t kDayMs = 86'400'000;

AssetTitle title_of(const explorer_core::ExplorerConfig& config, const explorer_core::AssetNode& node) {
  // The kind is an index into the configured kinds, so it is checked before use. With kind 99,
  // past the end, the node keeps its title but gets an empty label and plain text.
  if (node.kind.value >= config.kinds.size()) return AssetTitle{node.title, {}, PayloadKind::PlainText};
  const explorer_core::KindSpec& kind = config.kinds[node.kind.value];
  return AssetTitle{node.title, kind.display, kind.payload};
}

// "d Mon yy" of the UTC day that holds `at_ms`.
std::string label_date(std::uint64_t at_ms) {
  // Every u64 millisecond count is at most ~2.1e11 days: well inside the
  // civil conversion's range.
  const auto days = static_cast<std::int64_t>(at_ms / kDayMs);
  // The division has dropped the time of day: 1786492799999 / 86400000 gives day 20676, which is
  // 11 Aug 26 up to its last millisecond.
  const std::optional<base::CivilDate> d = base::civil_from_days(days);
  if (!d) return "?";
  return ui_core::date::short_label(
      ui_core::Date{d->year, static_cast<std::uint8_t>(d->month), static_cast<std::uint8_t>(d->day)});
}

}  // namespace

TitleIndex TitleIndex::from_catalogue() {
  const explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  TitleIndex index;
  for (const explorer_core::AssetNode& node : explorer_core::catalogue::seed().nodes) {
    index.insert(node.id, title_of(config, node));
  }
  return index;
}

TitleIndex TitleIndex::from_graph(const explorer_core::Graph& graph) {
  const explorer_core::ExplorerConfig config = explorer_core::explorer_config();
  TitleIndex index;
  for (const explorer_core::AssetNode& node : graph.nodes) index.insert(node.id, title_of(config, node));
  return index;
}

// A repeated id replaces the earlier title, so the last node with that id wins.
void TitleIndex::insert(std::string id, AssetTitle title) { titles_.insert_or_assign(std::move(id), std::move(title)); }

const AssetTitle* TitleIndex::find(std::string_view id) const {
  const auto it = titles_.find(id);
  // The pointer refers into the index, which keeps ownership; null means the id isn't there.
  return it == titles_.end() ? nullptr : &it->second;
}

std::vector<VersionLabel> format_version_labels(const std::vector<VersionInfo>& versions) {
  std::vector<VersionLabel> labels;
  labels.reserve(versions.size());
  for (const VersionInfo& v : versions) {
    // The number is kept beside the text so that a caller can ask for the version without parsing
    // the label. Input order is kept and nothing is sorted.
    labels.push_back(VersionLabel{fmt::format("v{} \xC2\xB7 {}", v.number, label_date(v.at_ms)), v.number});
  }
  return labels;
}

std::string AssetSlot::editor_title(std::string_view verb, std::string_view id) const {
  const AssetTitle* t = title_index_.find(id);
  // Falls back step by step so there is something to show: "Edit Skill — Alpha" with a kind label,
  // "View — Beta" without one, "Edit — zzz" for an id that isn't indexed.
  if (t == nullptr) return fmt::format("{} \xE2\x80\x94 {}", verb, id);
  if (t->kind_label.empty()) return fmt::format("{} \xE2\x80\x94 {}", verb, t->title);
  return fmt::format("{} {} \xE2\x80\x94 {}", verb, t->kind_label, t->title);
}

}  // namespace asset_slot

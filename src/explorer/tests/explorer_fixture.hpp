#pragma once
// Test support: an explorer over the built-in catalogue's derivation, laid
// out and settled (inline layouts, no pool), with a host that answers its
// record requests from the catalogue's documents.
#include <limits>
#include <optional>
#include <string>

#include "explorer-core/catalogue.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/view.hpp"
#include "text-engine/testing/fonts.hpp"
#include "ui-paint/palette.hpp"

namespace explorer_testing {

// A pointer cancel's coordinates.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline const ui_paint::Palette& light() {
  static const ui_paint::Palette p = ui_paint::Palette::from_theme(ui_paint::Theme::light());
  return p;
}

inline explorer_core::Prepared catalogue_prepared(const explorer_core::ExplorerConfig& config) {
  explorer_core::AssetCatalogue c = explorer_core::catalogue::seed();
  return explorer_core::prepare(explorer_core::Graph::build(std::move(c.nodes), std::move(c.edges)), config);
}

// Frames until nothing moves (card layouts are inline without a pool).
inline void settle(explorer::Explorer& ex, int frames = 240) {
  for (int i = 0; i < frames; ++i) {
    ex.prepare_paint(test_fonts(), light());
    const bool more = ex.tick(1.0f / 60);
    if (!more && !ex.canvas.has_pending() && !ex.canvas.job_running()) break;
  }
  ex.prepare_paint(test_fonts(), light());
}

// Answers every queued record request: markdown for a document of the
// catalogue, a notice otherwise; and a version list of three.
inline void answer_records(explorer::Explorer& ex) {
  while (auto a = ex.take_action()) {
    const auto* r = std::get_if<explorer::RecordRequest>(&*a);
    if (!r) continue;
    explorer::InspectorSubject s;
    if (auto doc = explorer_core::catalogue::document_text(r->node)) {
      s.v = explorer::InspectorSubject::Markdown{std::string(*doc)};
    } else {
      s.v = explorer::InspectorSubject::Notice{"No body is stored for this asset."};
    }
    ex.set_versions(r->node, r->generation,
                    {{"v3 \u00b7 12 Aug 26", 3}, {"v2 \u00b7 5 Aug 26", 2}, {"v1 \u00b7 28 Jul 26", 1}});
    ex.inspect_by_id(r->node, r->generation, std::move(s));
  }
}

}  // namespace explorer_testing

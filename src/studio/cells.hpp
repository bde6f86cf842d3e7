#pragma once
// The shared records between the Studio, its sections and the application:
// the look cell, the theme source, the studio outbox (requests only the
// application can serve) and the Studio's inbox (open-in requests other
// parts of the system push to it).
//
// Frame thread only. The outbox and the inbox sit in one-holder cells: a
// second holder while the first still holds one is a programming error.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "hub-slot/hubcore.hpp"
#include "studio/cells_fwd.hpp"
#include "ui-paint/theme.hpp"
#include "wire-pane/records.hpp"
#include "wire/records.hpp"

namespace agentdata {
struct GridPage;
}

namespace studio {

// The look as the Studio and its sections read it: the size preset (0 S,
// 1 M, 2 L), the font choice (0..2) and a version that moves on every change
// of the look.
struct LookCell {
  std::uint64_t size = 1;
  std::uint64_t font = 0;
  std::uint64_t version = 0;
  std::uint8_t flag = 0;
  friend bool operator==(const LookCell&, const LookCell&) = default;
};

// A look version no cell ever has: a section whose seen version is this
// restyles at its next look check.
inline constexpr std::uint64_t kNever = ~std::uint64_t{0};

// The application's current look, read by the Studio into its shared cell
// once per step (a few integers, no allocation).
using LookSource = std::function<LookCell()>;
// The current theme of the window the Studio fills.
using ThemeSource = std::function<ui_paint::Theme()>;

// A theme is dark when (0.299 R + 0.587 G + 0.114 B) / 255 < 0.5 over the
// bytes of its window background.
bool theme_is_dark(const ui_paint::Theme& theme);

// ---- the studio outbox -----------------------------------------------------

// A request a section makes that only the application can serve, in kind
// order (the kind is the variant's index).
struct StudioRequest {
  struct ReviewAgent {  // 0: review the agent with the assistant
    std::string agent_id, agent_name;
  };
  struct ShareAgent {  // 1
    std::string agent_id, agent_name;
  };
  struct ShareAsset {  // 2: the Define section's share
    std::string kind_key, target, title, kind_name, kind_icon;
  };
  struct ShareSchema {  // 3
    std::string schema, asset_id, entry_text;
  };
  struct OpenSchemaInDefine {  // 4
    std::string schema, asset_id;
  };
  struct DropSchema {  // 5: after confirmation
    std::string schema;
  };
  struct ExportCsv {  // 6
    std::shared_ptr<const agentdata::GridPage> page;
  };
  struct ShowOnDashboard {  // 7: the Wire section's
    std::string channel, topic;
  };
  std::variant<ReviewAgent, ShareAgent, ShareAsset, ShareSchema, OpenSchemaInDefine, DropSchema, ExportCsv,
               ShowOnDashboard>
      v;
  std::size_t kind() const { return v.index(); }
};
// The outbox itself is `StudioOutbox` (studio/cells_fwd.hpp).

// ---- the Studio's inbox ------------------------------------------------------

struct StudioInboxRequest {
  struct OpenInDefine {
    std::string asset_id;
  };
  struct OpenInWire {
    wire::FeedAddress feed;
  };
  // Seeds the Wire section's New Subscription form with a data view.
  struct NewSubscription {
    std::unique_ptr<wire_pane::ViewChoice> prefill;
  };
  std::variant<OpenInDefine, OpenInWire, NewSubscription> v;
};
// The inbox itself is `StudioInbox` (studio/cells_fwd.hpp).

}  // namespace studio

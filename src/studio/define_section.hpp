#pragma once
// The Studio's Define section: the asset library in the explorer view,
// connected to the asset slot. It derives what the explorer shows from an
// asset graph (the built-in catalogue's in mock runs, the explorer shell's
// world in live runs) in a "prepare" job on the Studio's worker pool, adopts
// the result in a later frame under the explorer configuration's
// fingerprint, hands the slot's updates (inspector bodies, version lists,
// change notices) to the explorer, and turns the explorer's actions
// (preview, version pick, the node menu's Edit, View and Share) into asset
// slot requests or studio outbox requests (kind 2), logging the ones it
// cannot carry out.
//
// Owned by the Studio on the frame thread; the explorer and everything it
// shows are the frame thread's. A preparation job owns its graph, its flags
// and its mailbox handle and shares nothing else; it never touches the
// frame thread's font system (the derivation shapes no text). Never: adopt
// a derivation made under another configuration, read an abandoned job's
// mailbox, or hold more than one preparation in flight.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asset-slot/slot.hpp"
#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "explorer-core/prepare.hpp"
#include "explorer/view.hpp"
#include "studio/cells.hpp"
#include "ui-shell/mailbox.hpp"
#include "ui-shell/worker.hpp"

namespace studio {

// The lane and label of the Define section's preparation job.
inline constexpr std::string_view kPrepareLane = "studio";
inline constexpr std::string_view kPrepareLabel = "prepare";

// Listing texts (shown under "Couldn't load the graph.").
inline constexpr std::string_view kPreparePanicked = "the corpus prepare panicked on the worker";
inline constexpr std::string_view kPreparedElsewhere = "the corpus was prepared under another kind table";
// The reason goes in place of the braces.
inline constexpr std::string_view kWorldFailed =
    "The server's world fetch failed: {}\nIt retries automatically \u2014 on reconnect, and periodically.";
// Inspector notices.
inline constexpr std::string_view kToolNotice = "An MCP tool \u2014 the fixture carries no catalogue description.";
inline constexpr std::string_view kNoPreview = "No preview available for this node.";

// One kind of the configuration as a share request names it.
struct KindView {
  std::string key;
  std::string display;
  std::string icon;  // "cube" when the kind has none
  friend bool operator==(const KindView&, const KindView&) = default;
};

using KindOf = std::unordered_map<std::string, std::uint64_t, explorer_core::IdHash, std::equal_to<>>;

// One finished preparation, as it travels from the job to the frame thread.
struct PreparedDefine {
  explorer_core::Prepared derivation;  // stamped with the configuration's fingerprint
  KindOf kind_of;                      // node id -> kind index, every node
  asset_slot::TitleIndex title_index;
  // Present only when asked for: the graph with every `editable` cleared,
  // kept for a re-preparation once editing goes off.
  std::shared_ptr<const explorer_core::Graph> retained_graph;
  bool editing = true;  // the editing flag the preparation was made under
};

// What a job's mailbox receives: the preparation, or the failure text.
using PrepareResult = std::expected<PreparedDefine, std::string>;

// The configuration's kinds in kind-index order.
std::vector<KindView> kind_views_of(const explorer_core::ExplorerConfig& config);
std::vector<explorer_core::PayloadKind> kind_payloads_of(const explorer_core::ExplorerConfig& config);

// A copy of `graph` with every node's `editable` cleared (the pencil
// derives away).
explorer_core::Graph without_edits(const explorer_core::Graph& graph);
// The built-in catalogue's graph, its `editable` flags cleared unless
// `editing`.
explorer_core::Graph catalogue_graph(bool editing);

class DefineSection {
 public:
  // The explorer over the live configuration, its metrics and lanes set by
  // the Studio; nothing is prepared until `start`.
  DefineSection(std::shared_ptr<asset_slot::AssetSlot> slot, std::optional<ui_shell::WorkerPool> pool,
                std::shared_ptr<StudioOutbox> outbox, ui_core::FontSystem& fonts);
  // Defined in define_section.cpp, so that a file holding the section does
  // not compile the explorer's and the prepared graph's members itself.
  ~DefineSection();

  // The first listing: live, "Loading the graph…" until the first world;
  // mock with a pool, the initial preparation in a job; mock without one,
  // the catalogue prepared and adopted at once.
  void start();

  // Once at the start of every Studio paint and tick: a finished job, a new
  // world, a world failure, the world's missing parts, editing switched
  // off, the slot's updates.
  void pump();
  // Drains the explorer's actions into slot or outbox requests.
  void apply();
  // Installs a finished preparation (refused under another fingerprint).
  void adopt_prepared(PreparedDefine prepared);

  // The derivation itself, on any thread: touches only its arguments.
  static PreparedDefine prepare(explorer_core::Graph graph, bool editing, bool retain);

  // Whether a preparation job is in flight (its mailbox held).
  bool job_pending() const { return pending_job_.has_value(); }
  // How many preparations were started and adopted (tests, benches).
  std::uint64_t preparations_started() const { return started_; }
  std::uint64_t adoptions() const { return adopted_; }
  bool editing_seen() const { return editing_seen_; }
  const KindOf& kind_of() const { return kind_of_; }
  const std::vector<KindView>& kind_views() const { return kind_views_; }
  const std::shared_ptr<const explorer_core::Graph>& retained_graph() const { return retained_graph_; }
  const std::shared_ptr<asset_slot::AssetSlot>& slot() const { return slot_; }

  explorer::Explorer explorer;
  // Set whenever a step changed the explorer; the Studio folds it into its
  // own needs-paint flag and clears it when it paints.
  bool dirty = true;

 private:
  enum class Start : std::uint8_t { InitialMock, LiveWorld, MockAgain, LiveAgain };
  // Starts one preparation of `kind` (`world` for a live world).
  void start_preparation(Start kind, std::optional<explorer_core::Graph> world);
  void start_re_preparation();
  void preview(std::optional<std::uint64_t> version, const std::string& id, std::uint64_t token);
  void share(const std::string& id);

  std::shared_ptr<asset_slot::AssetSlot> slot_;
  std::optional<ui_shell::WorkerPool> pool_;
  std::shared_ptr<StudioOutbox> outbox_;
  std::optional<ui_shell::ResultMailbox<PrepareResult>> pending_job_;
  std::shared_ptr<const explorer_core::Graph> retained_graph_;
  KindOf kind_of_;
  std::vector<KindView> kind_views_;
  std::vector<explorer_core::PayloadKind> kind_payloads_;
  bool editing_seen_ = true;
  std::uint64_t started_ = 0;
  std::uint64_t adopted_ = 0;
};

}  // namespace studio

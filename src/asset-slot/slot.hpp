#pragma once
// The asset slot: the frame thread's one link between the asset library as
// the user sees it (the Studio's Define section and the asset editor
// window) and the asset service that stores the assets' texts and versions.
// Two arms answer the same three requests (text of a version, version list,
// commit) with the same `StoreReply` records: the live explorer shell
// (tavrin-explorer, pumped by its "asset.pump.job" on the "ctl" pool) and
// the mock `AssetStore` seeded from the built-in catalogue. The slot
// remembers what each ticket was for, turns replies into updates for the
// Define section and asks for the editor window, carries the editor's
// commits back, and keeps the state of the one viewer-or-editor dialog.
//
// One slot per process, owned through a shared handle by the application
// and reached by the frame loop, the session drain, the Studio and the
// editor window's host, all on the frame thread; its operations never
// overlap and never nest. The live shell is shared with its pump job and
// reached only through its own locks. Never: block, call back into a
// caller, log outside text unescaped, or leave a commit pending for ever
// (a commit unanswered for 30 s ends as a commit failure).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "explorer-core/commit_report.hpp"
#include "explorer-core/config.hpp"
#include "explorer-core/graph.hpp"
#include "explorer-core/store.hpp"
#include "explorer/inspector.hpp"
#include "machine-shell/ports.hpp"

namespace asset_slot {

// The live arm's port (asset-slot/explorer_port.hpp): the slot only holds
// it and hands it out, so the explorer shell's machine is not compiled
// wherever the slot is named.
class ExplorerPort;

using explorer_core::CommitReport;
using explorer_core::PayloadKind;
using explorer_core::StoreError;
using explorer_core::StoreReply;
using explorer_core::Ticket;
using explorer_core::VersionInfo;
// The inspector's body (Plain and Untyped both arrive as `Text`).
using InspectBody = explorer::InspectorSubject;
// {label, version}: one entry of the inspector's version list.
using VersionLabel = explorer::VersionEntry;

// A `Commit` with no reply this long after it was sent is answered
// `CommitFailed`, so the editor never stays stuck in Committing.
inline constexpr std::uint64_t kCommitTimeoutMs = 30'000;
// Two short ids of the mock people directory: the author of v3 of the
// orchestrator role (and the store's user until the client names the
// signed-in user, who authors the commits from then on) and of v2.
inline constexpr std::string_view kMockUser = "ana.lind";
inline constexpr std::string_view kMockSecond = "tomas.berg";
inline constexpr std::string_view kLiveLine =
    "[asset] live: the Define section reads the FED asset store over the app's one session; the graph derives "
    "from the server's listing on the ctl pool's pump job";
inline constexpr std::string_view kMockEventLine =
    "[asset-slot] session event on the mock arm; dropped -- no session exists here";

// ---- titles --------------------------------------------------------------------------

struct AssetTitle {
  std::string title;
  std::string kind_label;  // empty for a kind outside the configuration
  PayloadKind payload = PayloadKind::PlainText;
  friend bool operator==(const AssetTitle&, const AssetTitle&) = default;
};

class TitleIndex {
 public:
  // Every catalogue entry, in order; a later entry with the same id wins.
  static TitleIndex from_catalogue();
  // Every node of the graph, under the same configuration.
  static TitleIndex from_graph(const explorer_core::Graph& graph);

  void insert(std::string id, AssetTitle title);
  const AssetTitle* find(std::string_view id) const;
  std::size_t size() const { return titles_.size(); }

 private:
  std::unordered_map<std::string, AssetTitle, explorer_core::IdHash, std::equal_to<>> titles_;
};

// "v{n} · {d} {Mon} {yy}" per version, in the order given (UTC dates).
std::vector<VersionLabel> format_version_labels(const std::vector<VersionInfo>& versions);

// ---- what the slot hands out ------------------------------------------------------

// Slot to Define section.
struct DefineUpdate {
  struct ShowBody {
    std::string id;
    InspectBody body;
    std::uint64_t token = 0;
    friend bool operator==(const ShowBody&, const ShowBody&) = default;
  };
  struct ShowVersions {
    std::string id;
    std::vector<VersionLabel> labels;
    std::uint64_t token = 0;
    friend bool operator==(const ShowVersions&, const ShowVersions&) = default;
  };
  struct AssetChanged {
    std::string id;
    friend bool operator==(const AssetChanged&, const AssetChanged&) = default;
  };
  std::variant<ShowBody, ShowVersions, AssetChanged> v;
  friend bool operator==(const DefineUpdate&, const DefineUpdate&) = default;
};

// Slot to editor window.
struct EditorAsk {
  struct OpenEdit {
    std::string title, subtitle, text;
    std::uint64_t base = 0;  // the version the commit will be based on
    PayloadKind payload = PayloadKind::PlainText;
    friend bool operator==(const OpenEdit&, const OpenEdit&) = default;
  };
  struct OpenView {
    std::string title, subtitle, text;
    PayloadKind payload = PayloadKind::PlainText;
    friend bool operator==(const OpenView&, const OpenView&) = default;
  };
  struct CommitDone {
    friend bool operator==(const CommitDone&, const CommitDone&) = default;
  };
  struct CommitFailed {
    std::string message;
    friend bool operator==(const CommitFailed&, const CommitFailed&) = default;
  };
  struct CommitConflict {
    std::string subtitle, message;
    std::uint64_t latest = 0;  // the editor's new base
    friend bool operator==(const CommitConflict&, const CommitConflict&) = default;
  };
  std::variant<OpenEdit, OpenView, CommitDone, CommitFailed, CommitConflict> v;
  friend bool operator==(const EditorAsk&, const EditorAsk&) = default;
};

// ---- the slot -------------------------------------------------------------------------

// What each outstanding ticket was for.
struct PendingRequest {
  struct Preview {
    std::uint64_t token = 0;
    std::string id;
  };
  struct VersionList {
    std::uint64_t token = 0;
    std::string id;
  };
  struct Edit {
    std::string id;
  };
  struct View {
    std::string id;
  };
  struct Commit {
    std::string id;
    // The clock of the first pump after it was sent; none until then.
    std::optional<std::uint64_t> sent_ms;
  };
  std::variant<Preview, VersionList, Edit, View, Commit> v;
};

// The mock store or the live shell's port.
using AssetArm = std::variant<std::unique_ptr<explorer_core::AssetStore>, std::shared_ptr<ExplorerPort>>;

// A line on standard error; tests replace it.
using LineSink = std::function<void(std::string_view)>;

class AssetSlot {
 public:
  // The mock arm over the seeded store (see the catalogue's versions).
  static std::shared_ptr<AssetSlot> new_mock(LineSink sink = {});
  // Writes the live line and builds the explorer shell over the session and
  // the REST client, its pump job on `pump` ("tavrin-explorer",
  // "asset.pump.job").
  static std::shared_ptr<AssetSlot> connect_live(std::shared_ptr<machine_shell::SessionPort> session,
                                                 std::shared_ptr<machine_shell::RestPort> rest,
                                                 std::shared_ptr<machine_shell::PumpSubmitter> pump,
                                                 LineSink sink = {});
  // Empty queues, nothing pending or under edit, no dialog, editing on.
  AssetSlot(AssetArm arm, TitleIndex titles, LineSink sink = {});
  // Defined in slot.cpp, so that a file making a slot does not compile the
  // arms', the queues' and the pending map's members itself.
  ~AssetSlot();
  AssetSlot(AssetSlot&&) noexcept;
  AssetSlot& operator=(AssetSlot&&) noexcept;

  // ---- frame loop and event drain ----
  // Once per wake (span "asset.pump"); `now_ms` is the wall clock, 0 before
  // 1970. True when a reply was handled or a deferred change released.
  bool pump(std::uint64_t now_ms);
  // Pending requests, or (live) the shell's work in flight.
  bool has_work() const;
  // What the next pump must carry and nothing else will wake the loop for:
  // requests the live shell holds unsent, answers made here, a change
  // notice released once no dialog is open.
  bool has_unsent() const;
  // Live: the shell's own deadline ("asset.job.due"); mock: none.
  std::optional<std::int64_t> next_due() const;
  // The wall-clock time (ms) at which the oldest pending commit times out;
  // the frame loop pumps the slot then, whatever the arm.
  std::optional<std::uint64_t> commit_deadline() const;
  // Live: asks the shell to pump (its deadline elapsed); mock: nothing.
  void schedule_pump();
  // Live: to the shell; mock: dropped with `kMockEventLine`.
  void route_event(const machine_shell::SessionItem& item);
  // The editor window was refused at start; never undone.
  void disable_editing();

  // ---- Define section ----
  bool is_known(std::string_view id);
  void preview(std::string_view id, std::optional<std::uint64_t> version, std::uint64_t token);
  void open_view(std::string_view id, std::optional<std::uint64_t> version);
  void open_edit(std::string_view id);
  // Live: the asset's numeric id in decimal; mock: the id itself.
  std::optional<std::string> share_target(std::string_view id);
  std::vector<DefineUpdate> take_define_updates();
  // Answers the replaced index: as large as the graph, so the Define
  // section frees it on the pool's retire thread, not in the frame.
  TitleIndex set_title_index(TitleIndex titles);
  bool editing_available() const { return editing_available_; }
  bool is_live() const { return arm_.index() == 1; }
  // The live arm's port (the Define section takes the world graph, the
  // world failure and tool records from it); null on the mock arm.
  ExplorerPort* live() const;
  // The mock arm's store; null on the live arm.
  explorer_core::AssetStore* mock_store() const;

  // ---- Studio ----
  // Live: a trimmed decimal i64 (optional sign) to the node listing it.
  std::optional<std::string> node_for_number(std::string_view text);

  // ---- editor window host ----
  std::vector<EditorAsk> take_editor_asks();
  void commit_reported(CommitReport report);
  void end_dialog();
  // "{verb} {kind} — {title}", "{verb} — {title}" or "{verb} — {id}".
  std::string editor_title(std::string_view verb, std::string_view id) const;

  // ---- reads ----
  bool dialog_open() const { return dialog_open_; }
  const std::optional<std::string>& under_edit() const { return under_edit_; }
  const std::optional<std::string>& deferred_change() const { return deferred_change_; }
  std::size_t pending_count() const { return pending_.size(); }
  const TitleIndex& title_index() const { return title_index_; }

 private:
  void line(std::string_view text) const;
  PayloadKind payload_of(std::string_view id) const;
  Ticket request_text(std::string_view id, std::optional<std::uint64_t> version);
  void take_replies(std::vector<explorer_core::ReadyReply>& out);
  Ticket answer_locally(StoreReply reply);
  void handle(explorer_core::ReadyReply& ready);
  void on_versions(PendingRequest& p, StoreReply::Versions& r);
  void on_text(PendingRequest& p, StoreReply::Text& r);
  void on_commit(PendingRequest& p, StoreReply::Commit& r);
  void on_changed(StoreReply::Changed& c);
  bool expire_commits(std::uint64_t now_ms);
  void queue_changed(std::string id, bool check_duplicate);

  AssetArm arm_;
  std::vector<DefineUpdate> define_updates_;
  std::vector<EditorAsk> editor_asks_;
  std::optional<std::string> under_edit_;
  std::optional<std::string> deferred_change_;
  std::map<Ticket, PendingRequest> pending_;
  TitleIndex title_index_;
  bool dialog_open_ = false;
  bool editing_available_ = true;
  LineSink sink_;
  // Live: replies the slot answers itself (a request the service cannot
  // take), delivered by the next pump like any other; their tickets count
  // down from the top so they never meet the shell's.
  std::vector<explorer_core::ReadyReply> local_ready_;
  Ticket next_local_ticket_ = ~Ticket{0};
  // The detail of a commit the slot refused itself.
  std::optional<std::string> local_notice_;
  // Reused by every pump, so an idle pump allocates nothing.
  std::vector<explorer_core::ReadyReply> replies_;
  std::vector<std::string> committed_now_;
};

}  // namespace asset_slot

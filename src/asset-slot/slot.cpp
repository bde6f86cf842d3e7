// Sections:
//   1. construction (mock seeding, live connection)
//   2. the Define section's requests
//   3. the Studio's number lookup
//   4. the editor window's side
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "asset-slot/slot.hpp"
#include "asset-slot/explorer_port.hpp"
#include "base/debug.hpp"
#include "base/white_space.hpp"
#include "explorer-core/catalogue.hpp"
#include "tavrin-explorer/lib.hpp"

namespace asset_slot {

namespace {

// Builds a slot over one of two arms, an in-memory mock store or the live explorer shell, and
// records what was asked of it. A request returns a ticket, and pending_ keeps under that ticket
// what the answer is for; the answer is handled in a later pump. Outcomes gather in two queues,
// Define updates and editor asks, which callers drain with the take methods. An edit runs from
// open_edit() through the arrival of its text to commit_reported(), and under_edit_ names the
// asset in between.
constexpr std::uint64_t kSeedV1Ms = 1785196800000;  // 2026-07-28 00:00 UTC
constexpr std::uint64_t kSeedV2Ms = 1785888000000;  // 2026-08-05 00:00 UTC
constexpr std::uint64_t kSeedV3Ms = 1786492800000;  // 2026-08-12 00:00 UTC
constexpr std::string_view kOrchestrator = "system/role/orchestrator";
// The largest 32-bit number, 4294967295. Reads and saves on the live arm are checked against it
// before the version is narrowed.
constexpr std::uint64_t kWireVersionMax = 0xFFFF'FFFFull;

void emit(const LineSink& sink, std::string_view text) {
  if (sink) {
    sink(text);
    return;
  }
  // A string_view need not end in a null byte, so its length is passed along. The newline is added
  // only here; a sink gets the bare text.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

std::string mock_body(const explorer_core::AssetNode& node, const TitleIndex& titles) {
  if (std::optional<std::string_view> doc = explorer_core::catalogue::document_text(node.id)) return std::string(*doc);
  const AssetTitle* t = titles.find(node.id);
  return fmt::format(
      "# {}\nkind: {}\nid: {}\n\n{}\n\n(Mock body \xE2\x80\x94 the real spec payload arrives with the live "
      "adapter;\nevery asset is text in the mock store, so versioning and editing\nwork here exactly as they will "
      "there.)\n",
      t ? t->title : node.title, t ? t->kind_label : std::string(), node.id, node.summary);
}

}  // namespace

// ---------------------------------------------------------------------------
// 1. construction

AssetSlot::AssetSlot(AssetArm arm, TitleIndex titles, LineSink sink)
    : arm_(std::move(arm)), title_index_(std::move(titles)), sink_(std::move(sink)) {}

AssetSlot::~AssetSlot() = default;
AssetSlot::AssetSlot(AssetSlot&&) noexcept = default;
AssetSlot& AssetSlot::operator=(AssetSlot&&) noexcept = default;

std::shared_ptr<AssetSlot> AssetSlot::new_mock(LineSink sink) {
  auto store = std::make_unique<explorer_core::AssetStore>(std::string(kMockUser));
  TitleIndex titles = TitleIndex::from_catalogue();
  for (const explorer_core::AssetNode& node : explorer_core::catalogue::seed().nodes) {
    if (node.kind == explorer_core::kind::kTool) continue;  // tools hold no text
    store->seed(node.id, "system", kSeedV1Ms, mock_body(node, titles));
  }
  if (std::optional<std::string_view> doc = explorer_core::catalogue::document_text(kOrchestrator)) {
    // Both later texts grow from the first body, not from each other.
    store->seed_version(kOrchestrator, kMockSecond, kSeedV2Ms,
                        "(v2 \xE2\x80\x94 tightened the handover wording.)\n\n" + std::string(*doc));
    store->seed_version(kOrchestrator, kMockUser, kSeedV3Ms,
                        "(v3 \xE2\x80\x94 current. Reviewed 12 Aug.)\n\n" + std::string(*doc));
  }
  // The seeding's change notices are never delivered.
  (void)store->take_ready();
  return std::make_shared<AssetSlot>(AssetArm(std::move(store)), std::move(titles), std::move(sink));
}

std::shared_ptr<AssetSlot> AssetSlot::connect_live(std::shared_ptr<machine_shell::SessionPort> session,
                                                   std::shared_ptr<machine_shell::RestPort> rest,
                                                   std::shared_ptr<machine_shell::PumpSubmitter> pump,
                                                   LineSink sink) {
  // Uses the free function because no slot exists yet, and must run before the sink is moved into
  // one.
  emit(sink, kLiveLine);
  auto shell = tavrin_explorer::ExplorerShell::create(std::move(session), std::move(rest), std::move(pump));
  // The catalogue's titles serve until the Define section adopts the
  // server's graph and installs its index.
  return std::make_shared<AssetSlot>(AssetArm(shell_port(std::move(shell))), TitleIndex::from_catalogue(),
                                     std::move(sink));
}

void AssetSlot::line(std::string_view text) const { emit(sink_, text); }

// Null means that the mock store is the arm, and callers branch on that. The pointer is borrowed
// from arm_ and must not be kept beyond it.
ExplorerPort* AssetSlot::live() const {
  const auto* p = std::get_if<std::shared_ptr<ExplorerPort>>(&arm_);
  return p ? p->get() : nullptr;
}

explorer_core::AssetStore* AssetSlot::mock_store() const {
  const auto* p = std::get_if<std::unique_ptr<explorer_core::AssetStore>>(&arm_);
  return p ? p->get() : nullptr;
}

void AssetSlot::route_event(const machine_shell::SessionItem& item) {
  if (ExplorerPort* port = live()) {
    port->ingest(item);
    return;
  }
  line(kMockEventLine);
}

// Also reaches requests already sent: on_text() tests the flag again before it opens anything.
void AssetSlot::disable_editing() { editing_available_ = false; }

// Counts requests still waiting for an answer, unlike has_unsent(), which reports only what a pump
// could deal with right now.
bool AssetSlot::has_work() const {
  if (!pending_.empty() || !local_ready_.empty()) return true;
  const ExplorerPort* port = live();
  return port != nullptr && port->is_busy();
}

bool AssetSlot::has_unsent() const {
  // A held change counts only once the dialog is closed. While it is open pump() would not release
  // it, and a caller pumping for as long as this is true would spin.
  if (!local_ready_.empty() || (!dialog_open_ && deferred_change_)) return true;
  const ExplorerPort* port = live();
  return port != nullptr && port->woken();
}

std::optional<std::int64_t> AssetSlot::next_due() const {
  const ExplorerPort* port = live();
  return port ? port->next_due() : std::nullopt;
}

std::optional<std::uint64_t> AssetSlot::commit_deadline() const {
  std::optional<std::uint64_t> due;
  for (const auto& [ticket, p] : pending_) {
    const auto* c = std::get_if<PendingRequest::Commit>(&p.v);
    // A commit that no pump has stamped yet has no start time and so no deadline.
    if (c == nullptr || !c->sent_ms) continue;
    // Stops at the maximum instead of wrapping: a start close to UINT64_MAX would otherwise give a
    // small sum that looks long overdue.
    const std::uint64_t at = *c->sent_ms > UINT64_MAX - kCommitTimeoutMs ? UINT64_MAX : *c->sent_ms + kCommitTimeoutMs;
    if (!due || at < *due) due = at;
  }
  return due;
}

void AssetSlot::schedule_pump() {
  if (ExplorerPort* port = live()) port->schedule_pump();
}

PayloadKind AssetSlot::payload_of(std::string_view id) const {
  const AssetTitle* t = title_index_.find(id);
  // An id the index lacks counts as plain text, so its preview is shown as it stands.
  return t ? t->payload : PayloadKind::PlainText;
}

// Queues a reply as if the arm had given it, so the caller can file the ticket in pending_ as
// usual. Local tickets count down while the shell's ids count up from 1, which keeps the two apart
// in that table.
Ticket AssetSlot::answer_locally(StoreReply reply) {
  const Ticket ticket = next_local_ticket_--;
  local_ready_.push_back(explorer_core::ReadyReply{std::move(reply), ticket});
  return ticket;
}

// ---------------------------------------------------------------------------
// 2. the Define section's requests

bool AssetSlot::is_known(std::string_view id) {
  if (ExplorerPort* port = live()) return port->serves_node(id);
  return mock_store()->contains(id);
}

Ticket AssetSlot::request_text(std::string_view id, std::optional<std::uint64_t> version) {
  ExplorerPort* port = live();
  // The mock store takes the full 64-bit version, so the range check applies to the live arm only.
  if (port == nullptr) return mock_store()->version_text(id, version);
  if (version && *version > kWireVersionMax) {
    // No version of the service carries such a number: answered here, by
    // the next pump, as the service would answer an unknown version.
    line(fmt::format("[asset] {}: v{} is beyond the service's version range; answered NotFound",
                     base::log_safe(id, 240), *version));
    return answer_locally(StoreReply{StoreReply::Text{*version, StoreError::not_found()}});
  }
  // The check above makes the cast exact; without it v4294967296 would be cut to v0.
  return port->request(std::string(id),
                       version ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*version)) : std::nullopt);
}

// Sends up to two requests, one for the text and one for the version list. Their answers may come
// in either order, and both carry the caller's token back.
void AssetSlot::preview(std::string_view id, std::optional<std::uint64_t> version, std::uint64_t token) {
  const Ticket text = request_text(id, version);
  pending_.insert_or_assign(text, PendingRequest{PendingRequest::Preview{token, std::string(id)}});
  if (!editing_available_) {
    // Without an editor window the inspector offers no versions.
    define_updates_.push_back(DefineUpdate{DefineUpdate::ShowVersions{std::string(id), {}, token}});
    return;
  }
  ExplorerPort* port = live();
  const Ticket list = port ? port->history(std::string(id)) : mock_store()->versions(id);
  pending_.insert_or_assign(list, PendingRequest{PendingRequest::VersionList{token, std::string(id)}});
}

void AssetSlot::open_edit(std::string_view id) {
  if (!editing_available_) {
    line(fmt::format("[asset] edit {}: no editor window this session (refused at boot) -- nothing opens",
                     base::log_safe(id, 240)));
    return;
  }
  // Names no version; the one that comes back with the text becomes the base of the commit.
  const Ticket t = request_text(id, std::nullopt);
  pending_.insert_or_assign(t, PendingRequest{PendingRequest::Edit{std::string(id)}});
}

void AssetSlot::open_view(std::string_view id, std::optional<std::uint64_t> version) {
  if (!editing_available_) {
    line(fmt::format("[asset] view {}: no editor window this session (refused at boot) -- nothing opens",
                     base::log_safe(id, 240)));
    return;
  }
  const Ticket t = request_text(id, version);
  pending_.insert_or_assign(t, PendingRequest{PendingRequest::View{std::string(id)}});
}

// On the mock arm an id is its own target. On the live arm it is the asset's number as text, such
// as "42", or nothing when the shell has no reference for the node.
std::optional<std::string> AssetSlot::share_target(std::string_view id) {
  ExplorerPort* port = live();
  if (port == nullptr) return std::string(id);
  const std::optional<tavrin_explorer::NodeRef> ref = port->node_ref(id);
  if (!ref) return std::nullopt;
  return std::to_string(ref->asset_id);
}

// The exchange leaves an empty queue behind, so an update is handed out once.
std::vector<DefineUpdate> AssetSlot::take_define_updates() { return std::exchange(define_updates_, {}); }

// Returns the former index. Payload kinds looked up from now on use the new one, even for requests
// already sent.
TitleIndex AssetSlot::set_title_index(TitleIndex titles) { return std::exchange(title_index_, std::move(titles)); }

// ---------------------------------------------------------------------------
// 3. the Studio's number lookup

std::optional<std::string> AssetSlot::node_for_number(std::string_view text) {
  ExplorerPort* port = live();
  if (port == nullptr) return std::nullopt;
  std::string_view s = base::trim_white_space(text);
  bool plus = false;
  // std::from_chars reads a minus but refuses a plus, so the plus is removed by hand: " +42 "
  // gives 42, while "+-5" is refused below.
  if (!s.empty() && s.front() == '+') {
    plus = true;
    s.remove_prefix(1);
  }
  // A lone sign, a second sign or any other character is no number.
  if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
  if (s.front() == '-' && s.size() == 1) return std::nullopt;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The error code catches numbers too large for 64 bits, and the end test catches trailing
  // characters: "42x" parses as 42 but stops before the x.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return port->node_of_asset(n);
}

// ---------------------------------------------------------------------------
// 4. the editor window's side

std::vector<EditorAsk> AssetSlot::take_editor_asks() { return std::exchange(editor_asks_, {}); }

// Leaves deferred_change_ alone: with the flag cleared, the next pump releases it.
void AssetSlot::end_dialog() {
  dialog_open_ = false;
  under_edit_.reset();
}

void AssetSlot::commit_reported(CommitReport report) {
  // A report without text means the dialog closed with nothing to commit.
  if (!report.text) {
    end_dialog();
    return;
  }
  if (!under_edit_) {
    line("[asset] a commit reported with no asset under edit; dropped");
    return;
  }
  // Refers into under_edit_, which stays set while the commit is under way; the pending entry
  // below gets its own copy.
  const std::string& id = *under_edit_;
  // The next pump stamps the commit's start: the last pump's clock may be
  // long past when the app has been idle, and would time it out at once.
  const std::optional<std::uint64_t> sent;
  ExplorerPort* port = live();
  Ticket t = 0;
  if (port != nullptr && report.base > kWireVersionMax) {
    // The save body carries the base as a 32-bit number; a larger one
    // would be cut to another version, so it is refused here.
    line(fmt::format("[asset] commit {}: base v{} is beyond the service's version range; refused",
                     base::log_safe(id, 240), report.base));
    // on_commit() picks this up together with the local answer, so the editor's message gives the
    // reason and not just Unavailable.
    local_notice_ = fmt::format("base v{} is beyond the service's version range", report.base);
    t = answer_locally(StoreReply{StoreReply::Commit{StoreError::unavailable()}});
  } else if (port != nullptr) {
    // A detail still waiting belongs to an earlier save whose answer nobody
    // read (it came after the commit had timed out here): it must not
    // explain this one's failure.
    (void)port->take_notice();
    t = port->save(id, report.base, std::move(*report.text));
  } else {
    t = mock_store()->commit_version(id, report.base, std::move(*report.text));
  }
  // The dialog still counts as open until the answer comes, so after a conflict or a failure the
  // editor can report another commit for the same asset.
  pending_.insert_or_assign(t, PendingRequest{PendingRequest::Commit{id, sent}});
}

}  // namespace asset_slot

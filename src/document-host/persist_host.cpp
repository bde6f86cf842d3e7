// Construction, modes and lifecycle of the document host.
//
// Sections:
//   1. Free helpers: today stamp, data folder, view key hash, preview outline
//   2. Construction: common, mock, live, replay
//   3. Reopen, wake deadline, store write, unreadable marks
//   4. User record, flow abort and write failures
#include "document-host/persist_host.hpp"
#include "document-host/log.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "base/date.hpp"
#include "base/debug.hpp"
#include "base/hash.hpp"
#include "os/files.hpp"
#include "os/known_folders.hpp"

namespace document_host {

namespace {

constexpr std::string_view kNoUser = "\xE2\x80\x94";  // "—"

std::uint64_t system_wall_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::string stamp_of_ms(std::uint64_t ms) {
  const auto days = static_cast<std::int64_t>(ms / 86'400'000ULL);
  const auto date = base::civil_from_days(days);
  if (!date) return "19700101";
  return base::eight_digit_text(*date).value_or("19700101");
}

}  // namespace

// ---- 1. Free helpers ------------------------------------------------------

std::string today_stamp(const os::Env& env, std::uint64_t now_ms) {
  if (auto raw = env.raw("DASH_TODAY")) {
    if (os::is_valid_utf8(*raw)) {
      bool digits = raw->size() == 8;
      for (char c : *raw) digits = digits && c >= '0' && c <= '9';
      // Any eight digits pass, a calendar check is not made: the stamp is
      // the tester's to choose.
      if (digits) return *raw;
      eprint(fmt::format("[persist] DASH_TODAY={} ignored: YYYYMMDD expected", base::debug_quote(*raw)));
    }
  }
  return stamp_of_ms(now_ms);
}

std::string today_stamp(const os::Env& env) { return today_stamp(env, system_wall_ms()); }
std::string today_stamp() { return today_stamp(os::Env::process()); }

std::filesystem::path local_data_folder(const os::Env& env, std::string_view env_name) {
  auto dir = dashboard_persist::doc::dashboards_dir(env, env_name, "");
  if (!dir || !dir->has_parent_path()) return ".persist";
  return dir->parent_path();
}

std::uint64_t view_key_hash(std::string_view id, std::uint32_t version) {
  base::SipHasher13 h;
  h.write_bytes(id);
  h.write_u8(0xFF);
  h.write_u32(version);
  h.write_u32(768);
  h.write_u32(480);
  return h.finish();
}

namespace {
std::shared_ptr<const dashboard::PreviewNode> outline_of(const dp::Node& node) {
  if (const auto* s = node.if_split()) {
    dashboard::PreviewNode::Split sp;
    sp.axis = s->axis == dp::Axis::H ? 1 : 0;
    sp.fraction = s->fraction;
    if (s->a) sp.a = outline_of(*s->a);
    if (s->b) sp.b = outline_of(*s->b);
    return std::make_shared<const dashboard::PreviewNode>(dashboard::PreviewNode{std::move(sp)});
  }
  const auto& p = *node.if_panel();
  return std::make_shared<const dashboard::PreviewNode>(
      dashboard::PreviewNode{dashboard::PreviewNode::Panel{static_cast<std::uint32_t>(p.tabs.size())}});
}
}  // namespace

std::shared_ptr<const dashboard::PreviewNode> layout_from_definition(const dp::DefinitionDoc& doc) {
  if (!doc.root) return nullptr;
  return outline_of(*doc.root);
}

bool PendingRequest::is_write() const {
  return std::holds_alternative<RestoreFetch>(kind) || std::holds_alternative<RestoreCommit>(kind) ||
         std::holds_alternative<MetaEdit>(kind) || std::holds_alternative<Save>(kind) ||
         std::holds_alternative<Create>(kind) || std::holds_alternative<ReplaceSave>(kind);
}

std::string FlowKind::debug() const {
  if (const auto* s = std::get_if<Switch>(&v)) return base::debug_tuple("Switch", {base::debug_quote(s->target)});
  return "Quit";
}

// ---- 2. Construction --------------------------------------------------------

PersistHost::PersistHost(std::unique_ptr<DocumentService> arm, std::filesystem::path record_dir,
                         std::filesystem::path store_path, HostContext ctx, bool persist_enabled)
    : arm_(std::move(arm)),
      ctx_(std::move(ctx)),
      record_dir_(std::move(record_dir)),
      store_path_(std::move(store_path)),
      writer_(Writer::spawn([](const std::string& path, const dp::DashboardUserState& record)
                                -> std::expected<void, std::string> {
        auto written = dp::workspace::write_record(path, record);
        if (!written) return std::unexpected(written.error().debug());
        return {};
      })),
      persist_enabled_(persist_enabled) {
  last_reconcile_ = steady_now();
  last_handoff_ = last_reconcile_;
  record_path_ = dp::doc::workspace_path(dp::doc::principal_folder(record_dir_, user_display()));
}

PersistHost::~PersistHost() {
  writer_.wait_idle();
  store_writer_.wait_idle();
}

std::unique_ptr<PersistHost> PersistHost::new_mock(const os::Env& env, std::string_view env_name, HostContext ctx,
                                                   EngineFactory engine) {
  const std::filesystem::path folder = local_data_folder(env, env_name);
  const std::filesystem::path store_path = folder / "mock-store.json";
  dp::MockStore store = dp::mock::seed_corpus();
  bool unreadable = false;
  auto read = dp::mock::read_store(store, store_path);
  if (!read) {
    eprint(fmt::format("[persist] corpus file unreadable ({}) -- seeding in memory; the file is left untouched",
                       read.error().debug()));
    store = dp::mock::seed_corpus();
    unreadable = true;
  } else if (*read) {
    eprint(fmt::format("[persist] corpus loaded from {}", base::log_safe(store_path.string())));
  } else {
    store = dp::mock::seed_corpus();
    auto written = store.write(store_path);
    if (!written) {
      eprint(fmt::format("[persist] corpus seeded IN MEMORY ONLY ({}) -- restarts start fresh", written.error().debug()));
    } else {
      eprint(fmt::format("[persist] first run: corpus seeded to {}", base::log_safe(store_path.string())));
    }
  }
  std::string today = today_stamp(env, ctx.wall_ms ? ctx.wall_ms() : system_wall_ms());
  StoreArm::DataStep data_step = engine ? engine(today) : StoreArm::DataStep{};
  auto arm = std::make_unique<StoreArm>(HostMode::Mock, std::move(store), std::move(today), std::move(data_step));
  auto host = std::make_unique<PersistHost>(std::move(arm), folder, store_path, std::move(ctx), true);
  host->store_unreadable_ = unreadable;
  host->load_user_record();
  host->reopen_workspace();
  return host;
}

std::unique_ptr<PersistHost> PersistHost::new_live(const os::Env& env, std::string_view env_name,
                                                   std::unique_ptr<DocumentService> machine, HostContext ctx) {
  const std::filesystem::path folder = local_data_folder(env, env_name);
  return std::make_unique<PersistHost>(std::move(machine), folder, folder / "unused-live-store.json", std::move(ctx),
                                       false);
}

std::filesystem::path replay_state_dir(const std::filesystem::path& replay_dir) { return replay_dir / "replay-state"; }

std::unique_ptr<PersistHost> PersistHost::replayed(const std::filesystem::path& replay_dir,
                                                   std::unique_ptr<DocumentService> replay_arm,
                                                   std::optional<std::size_t> limit, HostContext ctx) {
  const std::filesystem::path record_dir = replay_state_dir(replay_dir);
  auto host = std::make_unique<PersistHost>(std::move(replay_arm), record_dir, record_dir / "mock-store.json",
                                            std::move(ctx), true);
  if (host->mode() != HostMode::Replay || host->arm_->store() == nullptr) {
    throw std::logic_error("internal error: entered unreachable code: replayed() builds the replay arm");
  }
  // The user's own record is not read in a replay: the record opens the
  // whole corpus (or its first `limit` dashboards).
  dp::DashboardUserState record;
  const auto& docs = host->arm_->store()->to_store().docs;
  const std::size_t n = limit ? std::min(*limit, docs.size()) : docs.size();
  for (std::size_t i = 0; i < n; ++i) record.open.push_back(dp::OpenRef{docs[i].id, dp::VersionRef::latest()});
  host->record_ = std::move(record);
  const std::string principal = host->user_display();
  // A count below the corpus leaves dashboards off the ring: the line says
  // how many, and where they still are.
  const std::string opened =
      n < docs.size()
          ? fmt::format("{} of the {} dashboard(s) from {} open on the ring as {} (DASH_REPLAY :{}; the other {} are "
                        "in the Dashboards window)",
                        n, docs.size(), base::log_safe(replay_dir.string()), base::log_safe(principal), n,
                        docs.size() - n)
          : fmt::format("{} dashboard(s) from {} open on the ring as {}", n, base::log_safe(replay_dir.string()),
                        base::log_safe(principal));
  eprint(fmt::format("[persist] replay: {}; what you save is kept under {} and the next replay of {} opens it",
                     opened, base::log_safe(record_dir.string()), base::log_safe(replay_dir.string())));
  host->reopen_workspace();
  return host;
}

std::string PersistHost::user_display() const {
  auto p = arm_->principal();
  return p ? *p : std::string(kNoUser);
}

std::uint64_t PersistHost::wall_ms() const { return ctx_.wall_ms ? ctx_.wall_ms() : system_wall_ms(); }

std::chrono::steady_clock::time_point PersistHost::steady_now() const {
  return ctx_.steady ? ctx_.steady() : std::chrono::steady_clock::now();
}

void PersistHost::set_account_info(AccountInfo info) {
  account_info_ = std::move(info);
  browser_changed_ = true;
}

// ---- 3. Reopen, wake deadline, store write ---------------------------------

RequestId PersistHost::send_load(const std::string& id, bool pinned, std::uint32_t version) {
  return arm_->load(id, pinned, version);
}

void PersistHost::reopen_workspace() {
  front_.reset();
  if (capture_run_) {
    eprint(fmt::format(
        "[persist] capture run: opening EVERY readable dashboard (the record read and written under {}, -- the real "
        "workspace record is untouched)",
        base::log_safe(record_dir_.string())));
  } else if (!record_.open.empty() || !record_.satellites.empty()) {
    std::vector<dp::OpenRef> open = record_.open;
    if (record_.selected) {
      auto it = std::find_if(open.begin(), open.end(), [&](const dp::OpenRef& r) { return r.id == *record_.selected; });
      if (it != open.end()) {
        std::rotate(open.begin(), it, it + 1);
        front_ = *record_.selected;
      }
    }
    for (const dp::OpenRef& r : open) {
      const RequestId rid = send_load(r.id, r.pin.pinned.has_value(), r.pin.pinned.value_or(0));
      add_pending(rid, PendingRequest::Open{r.id, r.pin, Place::Main, {}, true});
      restore_list_.push_back(RestoreEntry{r.id, r.pin, Place::Main, {}});
    }
    for (const dp::SatelliteRef& s : record_.satellites) {
      const Rect4 rect{s.x, s.y, s.w, s.h};
      const RequestId rid = send_load(s.id, s.pin.pinned.has_value(), s.pin.pinned.value_or(0));
      add_pending(rid, PendingRequest::Open{s.id, s.pin, Place::Satellite, rect, true});
      restore_list_.push_back(RestoreEntry{s.id, s.pin, Place::Satellite, rect});
    }
    return;
  }
  add_pending(arm_->listing(), PendingRequest::Listing{});
}

namespace {
bool any_not_write_failed(const std::deque<Ask>& asks) {
  return std::any_of(asks.begin(), asks.end(), [](const Ask& a) { return !a.is_write_failed(); });
}
}  // namespace

std::optional<std::chrono::steady_clock::time_point> PersistHost::next_wake(std::chrono::steady_clock::time_point now,
                                                                             std::chrono::nanoseconds poll) const {
  // A failed fetch asked again wakes the loop when its backoff is over:
  // nothing else may (a live service's replies wake it, but none is due).
  std::optional<std::chrono::steady_clock::time_point> retry;
  if (const auto due = machine_shell::earliest(listing_retries_.deadline(), open_retries_.deadline())) {
    const std::uint64_t wall = wall_ms();
    const std::uint64_t at = *due < 0 ? 0 : static_cast<std::uint64_t>(*due);
    // A retry is never more than a minute away; the clamp keeps the sum in range.
    const std::uint64_t left = at > wall ? std::min<std::uint64_t>(at - wall, 86'400'000) : 0;
    retry = now + std::chrono::milliseconds(static_cast<std::int64_t>(left));
  }
  if (mode() == HostMode::Live) return retry;
  const bool work = flow_.has_value() || (dialog_ && !dialog_->is_write_failed()) || any_not_write_failed(asks_) ||
                    !pending_.empty() || loaded_preview_.has_value() || data_hub_busy_;
  if (!work) return retry;
  if (poll == std::chrono::nanoseconds::zero()) poll = std::chrono::nanoseconds(16'667'000);
  const auto frame = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(poll);
  return retry && *retry < frame ? *retry : frame;
}

bool PersistHost::write_store() {
  if (mode() == HostMode::Live) return true;
  const dp::MockStore* store = arm_->store();
  if (store == nullptr) return true;
  if (store_unreadable_) {
    // The file that could not be read at start is the user's data: keep it
    // under another name before the corpus replaces it. While it can be
    // neither moved nor shown to be gone, the corpus is not written over it.
    std::filesystem::path aside = store_path_;
    aside += fmt::format(".unreadable-{}", wall_ms());
    std::error_code ec;
    std::filesystem::rename(store_path_, aside, ec);
    if (!ec) {
      eprint(fmt::format("[persist] the unreadable corpus file was kept as {}", base::log_safe(aside.string())));
    } else {
      std::error_code probe;
      const bool present = std::filesystem::exists(std::filesystem::symlink_status(store_path_, probe));
      if (present) {
        eprint(fmt::format("[persist] the unreadable corpus file could not be kept aside ({}) -- not overwritten; the "
                           "corpus lives in memory",
                           base::log_safe(ec.message())));
        return false;
      }
    }
    store_unreadable_ = false;
  }
  // Serialising and writing a large corpus is the writer thread's: the
  // frame thread only copies it.
  store_writer_.submit(store_path_, store->to_store());
  return true;
}

void PersistHost::mark_unreadable(const std::string& id, bool did_not_decode) {
  auto it = unreadable_.find(id);
  if (it == unreadable_.end()) {
    unreadable_.emplace(id, did_not_decode);
    browser_changed_ = true;
  } else if (it->second != did_not_decode) {
    it->second = did_not_decode;
    browser_changed_ = true;
  }
}

// ---- 4. User record, flow abort and write failures --------------------------

void PersistHost::load_user_record() {
  const std::string user = user_display();
  // The principal id is one safe folder name: an id such as "../x" cannot
  // move the record out of `record_dir`.
  record_path_ = dp::doc::workspace_path(dp::doc::principal_folder(record_dir_, user));
  record_principal_ = arm_->principal();
  auto read = dp::workspace::read_record(record_path_);
  if (!read) {
    const std::string err = read.error().debug();
    eprint(fmt::format(
        "[persist] user record UNREADABLE ({}) -- running on an empty workspace; the file stands until the next write",
        err));
    record_ = dp::DashboardUserState{};
    // Kept aside (under its name, printed) before the first write. A folder
    // that cannot even be examined (a symlink loop, no search right, a name
    // too long) is no reason to stop the start: the query takes an error
    // code, and what cannot be shown to be absent is treated as present, so
    // the first write tries to keep it aside rather than write over it.
    std::error_code probe;
    const bool present = std::filesystem::exists(record_path_, probe);
    record_unreadable_ = read.error().kind == dp::RecordError::Kind::Corrupt || present || probe;
  } else {
    record_ = std::move(*read);
    record_unreadable_ = false;
  }
  revisions_.clear();
}

void PersistHost::cancel_flow(std::string_view reason) {
  if (flow_) {
    eprint(fmt::format("[persist] the {} flow is ABORTED: {} -- nothing was torn down", flow_->debug(), reason));
    flow_.reset();
  }
  asks_.clear();
  if (dialog_) {
    dialog_.reset();
    close_prompt_ = true;
  }
}

void PersistHost::notify_write_failed(std::string_view what) {
  const bool had_flow = flow_.has_value();
  cancel_flow(what);
  queue_back(Ask{Ask::WriteFailed{fmt::format(
      "{}.\n{}\nYour open workspace has been kept.\nPlease retry the operation before closing.", what,
      had_flow ? "Closing or switching was cancelled." : "The write did not complete.")}});
}

}  // namespace document_host

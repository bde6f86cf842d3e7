// The data slot: feed construction, the ask routing, the pump (live notices,
// reply cycle, preparation on the pool or inline, retirement, notice echo),
// the wake plan, schema drops and assets.
//
//   feed         DataFeed::create, set_worker, Borrow, arms
//   construction new_mock, connect_live
//   asks         handle_ask, section_opened
//   pump         pump, live_notices, prepare
//   plan         next_wake, busy
//   schema       drop_schema, schema_asset, retire
#include "data-slot/slot.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "agentdata/seed.hpp"
#include "base/debug.hpp"
#include "base/log.hpp"
#include "base/panic.hpp"
#include "perf/perf.hpp"
#include "tavrin-vask/shell.hpp"

namespace data_slot {

namespace ask = agentdata_pane::ask;
namespace vn = tavrin_vask::vask_notice;

// ---- the live arm -----------------------------------------------------------

agentdata::RequestId LiveArm::catalogue() { return shell_->catalogue(); }
agentdata::RequestId LiveArm::describe(const std::string& schema) { return shell_->describe(schema); }
agentdata::RequestId LiveArm::query(const agentdata::QueryPayload& q) { return shell_->query(q); }
agentdata::RequestId LiveArm::explain(const agentdata::QueryPayload& q) { return shell_->explain(q); }
agentdata::RequestId LiveArm::execute(const agentdata::ExecutePayload& e) { return shell_->execute(e); }
agentdata::RequestId LiveArm::history(const std::string& schema, const std::string& table,
                                      const std::string& row_id) {
  return shell_->history(schema, table, row_id);
}
void LiveArm::cancel(agentdata::RequestId id) { shell_->forget(id); }
// The time passed in is ignored here: the live arm has no clock of its own to step and leaves it
// to the shell whether a pump is due.
void LiveArm::poll(std::int64_t) { shell_->pump_if_needed(); }
std::vector<agentdata::ServiceReply> LiveArm::take_replies() { return shell_->take_replies(); }
bool LiveArm::busy() const { return shell_->has_pending(); }

// ---- feed -----------------------------------------------------------------

std::shared_ptr<DataFeed> DataFeed::create(DataArm arm) { return std::make_shared<DataFeed>(std::move(arm)); }

// Holding the feed is a flag, not a lock, so a second borrow trips the assertion at once and does
// not wait. A DataSlot method that has borrowed must therefore not call another one that borrows;
// that is why live_notices and prepare take the feed by reference from pump.
DataFeed::Borrow::Borrow(DataFeed& f) : feed_(&f) {
  TAVRIN_ASSERT(!f.borrowed_, "the data feed is a shared cell with one holder at a time: a second holder is a "
                              "programming error");
  f.borrowed_ = true;
}

// On a change of pool the items in flight are taken back and queued again, because prepare reads
// only the box of the current worker, and that one starts new here. Jobs still running on the old
// pool hold their own copy of the old box and deliver there. On the first call there is nothing to
// take back and the requeued list is empty.
void DataFeed::set_worker(ui_shell::WorkerPool pool) {
  std::vector<PrepItem> lost;
  if (worker) {
    // Results already in the old mailbox are adopted with the next pump's
    // queue: their items go back too, and the adapter keeps only the newest.
    lost = std::exchange(in_flight, {});
  }
  worker.emplace(std::move(pool), ResultBox{});
  adapter.requeue_prep(std::move(lost));
}

// The arm is told apart by its position in the variant: 0 is the mock store, 1 the live arm.
// Reordering the alternatives would break this method, mock and live together.
agentdata::DataService& DataFeed::service() {
  if (auto* m = std::get_if<0>(&arm)) return **m;
  return *std::get<1>(arm);
}

// Null while the feed is live, just as live is null on the mock arm; exactly one of the two fits
// the arm held.
agentdata::MockDataStore* DataFeed::mock() {
  auto* m = std::get_if<0>(&arm);
  return m ? m->get() : nullptr;
}

LiveArm* DataFeed::live() {
  auto* l = std::get_if<1>(&arm);
  return l ? l->get() : nullptr;
}

// ---- construction ---------------------------------------------------------

DataSlot::DataSlot(std::shared_ptr<DataFeed> feed, LineSink sink) : feed_(std::move(feed)), sink_(std::move(sink)) {}

// The sink gets the text without a line end; only the stderr fallback adds one.
void DataSlot::line(std::string_view text) const {
  if (sink_) {
    sink_(text);
  } else {
    fmt::print(stderr, "{}\n", text);
  }
}

std::shared_ptr<DataFeed> DataSlot::new_mock() {
  agentdata::SeedSchema seed = agentdata::seed::build();
  seed.level = agentdata::AccessLevel::Owner;
  auto store = std::make_unique<agentdata::MockDataStore>(std::move(seed));
  store->set_level(agentdata::AccessLevel::Owner);
  return DataFeed::create(std::move(store));
}

// Makes the same choice as line, but on the sink passed in, and writes its line before the shell
// is created. The feed it returns carries no worker yet, so preparation runs inline until
// set_worker is called.
std::shared_ptr<DataFeed> DataSlot::connect_live(std::shared_ptr<machine_shell::RestPort> rest,
                                                 std::shared_ptr<machine_shell::SessionPort> session,
                                                 std::shared_ptr<machine_shell::PumpSubmitter> pump,
                                                 const LineSink& sink) {
  if (sink) {
    sink(kLiveLine);
  } else {
    fmt::print(stderr, "{}\n", kLiveLine);
  }
  auto shell = tavrin_vask::VaskShell::create(std::move(rest), std::move(session), std::move(pump));
  return DataFeed::create(std::make_shared<LiveArm>(std::move(shell)));
}

// ---- asks -----------------------------------------------------------------

bool DataSlot::handle_ask(DataAsk a) {
  // Tested before the borrow: an ask meant for someone else returns false without touching the
  // feed. The ask is taken by value so that its strings can be moved on below.
  if (!agentdata_pane::ask_goes_to_slot(a)) return false;
  auto f = feed_->borrow();
  DataAdapter& m = f->adapter;
  // The chain of branches has no final else. An ask type that ask_goes_to_slot lets through needs
  // its own branch here, or it would do nothing and still be reported as handled.
  std::visit(
      [&](auto& q) {
        using T = std::decay_t<decltype(q)>;
        if constexpr (std::is_same_v<T, ask::OpenRelation>) {
          m.open_relation(q.schema, q.relation, std::move(q.statement));
        } else if constexpr (std::is_same_v<T, ask::Run>) {
          m.run(q.tab, q.text);
        } else if constexpr (std::is_same_v<T, ask::Explain>) {
          m.explain(q.tab, q.text);
        } else if constexpr (std::is_same_v<T, ask::TextChanged>) {
          m.text_changed(q.tab, q.text);
        } else if constexpr (std::is_same_v<T, ask::LoadMore>) {
          m.load_more(q.tab);
        } else if constexpr (std::is_same_v<T, ask::ConfirmWrite>) {
          m.confirm_write(q.tab);
        } else if constexpr (std::is_same_v<T, ask::CancelWrite>) {
          m.cancel_write(q.tab);
        } else if constexpr (std::is_same_v<T, ask::SelectTab>) {
          m.select_tab(q.tab);
        } else if constexpr (std::is_same_v<T, ask::CloseTab>) {
          m.close_tab(q.tab);
        } else if constexpr (std::is_same_v<T, ask::NewTab>) {
          m.new_tab(q.schema);
        } else if constexpr (std::is_same_v<T, ask::RowHistory>) {
          m.row_history(q.tab, q.row);
        } else if constexpr (std::is_same_v<T, ask::AuthoredTab>) {
          m.authored_tab(q.schema, std::move(q.title), std::move(q.statement));
        } else if constexpr (std::is_same_v<T, ask::ResultViewChanged>) {
          m.set_result_view(q.tab, std::move(q.sort), std::move(q.filter));
        } else if constexpr (std::is_same_v<T, ask::RefreshCatalogue>) {
          m.refresh_catalogue();
        } else if constexpr (std::is_same_v<T, ask::DismissNotice>) {
          m.dismiss_notice(q.index);
        }
      },
      a);
  return true;
}

void DataSlot::section_opened() {
  auto f = feed_->borrow();
  if (f->adapter.catalogue_on_open()) {
    base::log::info(kLogTarget, "[data] the Data section opened without its catalogue: asking for it now");
  }
}

// ---- pump -----------------------------------------------------------------

namespace {

// The name a data channel's subscription was for ("data/{schema}").
std::string subscription_name(std::string_view channel) {
  // "data/sales" gives "sales"; a channel without the prefix comes back whole.
  constexpr std::string_view prefix = "data/";
  return std::string(channel.starts_with(prefix) ? channel.substr(prefix.size()) : channel);
}

}  // namespace

// Moves what the shell has gathered into the adapter and tells whether the adapter's master
// revision changed by it. A drop confirm goes to the feed's own list instead, so it does not count
// as a change by itself; take_drop_confirms hands it out.
bool DataSlot::live_notices(DataFeed& f) {
  LiveArm* live = f.live();
  if (!live) return false;
  DataAdapter& m = f.adapter;
  const std::uint64_t master = m.revisions().master;
  for (tavrin_vask::VaskNotice& n : live->shell()->take_notices()) {
    if (auto* d = std::get_if<vn::Dropped>(&n)) {
      m.notice(fmt::format("Drop schema {}: dropped; the audit trail and the last describe were exported to {} -- "
                           "{} ({} audit rows)",
                           d->outcome.schema, d->outcome.file, d->outcome.file_url, d->outcome.audit_rows));
    } else if (auto* x = std::get_if<vn::DropFailed>(&n)) {
      m.notice(fmt::format("Drop schema {}: {}", x->schema, x->message));
    } else if (auto* c = std::get_if<vn::DropConfirm>(&n)) {
      f.drop_confirms.push_back(DropConfirmAsk{c->id, c->schema, c->estimate, c->token});
    } else if (auto* s = std::get_if<vn::SubscribeRefused>(&n)) {
      // The prefix is passed on its own and also opens the text, so the two must stay the same
      // string. For the channel "data/sales" it is "Live changes on sales".
      const std::string prefix = fmt::format("Live changes on {}", subscription_name(s->channel));
      m.replace_notice(prefix, fmt::format("{} are off: the server refused the subscribe -- {}. If the schema is "
                                           "not shared with you, Share it (or ask its Owner to) and reconnect",
                                           prefix, s->reason));
    } else if (const auto* r = std::get_if<vn::CatalogueRetry>(&n)) {
      m.set_catalogue_retrying(r->retrying);
    }
  }
  auto retired = live->shell()->take_retired();
  if (!retired.empty()) drop_off_frame(f.worker, std::move(retired));
  return m.revisions().master != master;
}

bool DataSlot::prepare(DataFeed& f) {
  DataAdapter& m = f.adapter;
  if (!f.worker) {
    // Without a pool the work runs on the calling thread. The warning comes once per feed, and
    // only when something was really adopted.
    const bool adopted = m.prep_inline();
    if (adopted && !f.warned_inline) {
      f.warned_inline = true;
      base::log::warn(kLogTarget, "{}", kInlineWarning);
    }
    return adopted;
  }
  auto& [pool, box] = *f.worker;
  std::vector<PrepItem> queue = m.take_prep_queue();
  if (!queue.empty()) perf::count("data.prep", queue.size());
  for (PrepItem& item : queue) {
    // Read now because the item is moved away below, while the lane name still needs the kind.
    const bool rows = item.is_rows();
    // The newest item of a tab and kind replaces the one it supersedes.
    std::erase_if(f.in_flight, [&](const PrepItem& p) { return p.tab() == item.tab() && p.is_rows() == rows; });
    // A copy stays behind so that set_worker can queue the item again if the pool is replaced
    // before its result is in.
    f.in_flight.push_back(item);
    // The job and its panic handler share this one item, read only, whichever of them runs.
    auto shared = std::make_shared<const PrepItem>(std::move(item));
    ui_shell::JobFn run = [box = box, shared](const ui_shell::Waker& wake) mutable {
      ui_shell::deliver_item<PrepResult>(box, shared->prepare(), wake);
    };
    // A job that panics still delivers a result, a failure for the same item, so it passes through
    // the same matching and adoption as a good one.
    ui_shell::JobFn on_panic = [box = box, shared](const ui_shell::Waker& wake) mutable {
      ui_shell::deliver_item<PrepResult>(box, shared->failure(std::string(kPanicMessage)), wake);
    };
    // The lane is keyed by tab and kind: rows for tab 3 go to "tab-3" and "rows", apart from that
    // tab's "project" work.
    pool.submit_lane(fmt::format("tab-{}", shared->tab()), rows ? "rows" : "project", std::move(run),
                     std::move(on_panic));
  }
  bool adopted = false;
  if (auto results = box.take()) {
    for (PrepResult& r : *results) {
      // Tab, generation and kind are read before the result is moved into the adapter.
      const auto tab = agentdata_pane::result_tab(r);
      const auto gen = agentdata_pane::result_generation(r);
      const bool rows = agentdata_pane::result_is_rows(r);
      // The generation must match too. If generation 5 has replaced 4 for a tab, a late result of
      // 4 removes nothing and 5 stays in flight; whether the late one is used is left to
      // adopt_prep.
      std::erase_if(f.in_flight, [&](const PrepItem& p) {
        return p.tab() == tab && p.generation() == gen && p.is_rows() == rows;
      });
      // The call stands before the "or" so that each result reaches the adapter, even after one
      // was adopted.
      adopted = m.adopt_prep(std::move(r)) || adopted;
    }
  }
  return adopted;
}

// One turn under a single borrow: shell notices, then replies, then preparation, so items the
// replies have queued go out in the same pump. The three results are stored first and joined at
// the end; joining the calls directly would skip the later steps once one returned true.
bool DataSlot::pump(std::int64_t now_ms) {
  auto f = feed_->borrow();
  DataAdapter& m = f->adapter;
  const bool noticed = live_notices(*f);
  const bool cycled = m.reply_cycle(f->service(), now_ms < 0 ? 0 : now_ms);
  const bool prepared = prepare(*f);
  // Taken after prepare, so that whatever adoption has just retired leaves with this pump.
  auto retired = m.take_retired();
  if (!retired.empty()) drop_off_frame(f->worker, std::move(retired));
  // Only the newest notice is echoed, even if several arrived since the last pump. The sink runs
  // while the feed is borrowed, so it must not call back into a slot method that borrows.
  if (m.revisions().notices != f->echoed_notice_revision) {
    f->echoed_notice_revision = m.revisions().notices;
    if (!m.notices().empty()) line("[data] " + m.notices().back());
  }
  return noticed || cycled || prepared;
}

// ---- plan -----------------------------------------------------------------

std::optional<std::uint64_t> DataSlot::next_wake(std::uint64_t now_ns, std::uint64_t interval_ns) {
  auto f = feed_->borrow();
  const DataAdapter& m = f->adapter;
  bool work = !m.outbox().empty() || !m.prep_queue().empty();
  // Live: the replies wake the loop, but a request the shell holds unsent
  // (a drop asked outside the pump) waits for the next pump, due now.
  if (!work && f->is_live()) work = f->live() != nullptr && f->live()->shell()->woken();
  // On the mock arm pending requests need further pumps to move on, so they keep the wake coming.
  if (!work && !f->is_live()) work = !m.pending().empty() || f->service().busy();
  if (!work) return std::nullopt;
  // An interval of 0 means the default frame step; with now at 1000 and an interval of 500 the
  // wake is at 1500.
  return now_ns + (interval_ns == 0 ? kFrameNs : interval_ns);
}

// Unlike next_wake, this counts pending requests on the live arm as well: the slot can be busy and
// still ask for no wake.
bool DataSlot::busy() {
  auto f = feed_->borrow();
  const DataAdapter& m = f->adapter;
  if (!m.outbox().empty() || !m.prep_queue().empty() || !m.pending().empty()) return true;
  return f->service().busy();
}

// ---- schema ---------------------------------------------------------------

std::expected<void, std::string> DataSlot::drop_schema(const std::string& schema,
                                                       std::optional<std::string> confirm_token) {
  auto f = feed_->borrow();
  // Live, success here means only that the request was submitted. The outcome comes with a later
  // pump, as a notice of the drop, of its failure, or as a confirm ask carrying the token to pass
  // back in.
  if (LiveArm* live = f->live()) {
    const auto id = live->shell()->drop_schema(schema, std::move(confirm_token));
    line(fmt::format("[data] drop schema {}: vaskDropSchema submitted (request {})", base::log_safe(schema, 256), id));
    return {};
  }
  // The mock answers at once and does not use the token. A failure is both shown as a notice and
  // returned.
  auto done = f->mock()->drop_schema(schema);
  if (done) return {};
  f->adapter.notice(fmt::format("Drop schema {}: {}", schema, done.error().message));
  return std::unexpected(done.error().message);
}

// Gives the asset id first, then the asset, as copies that outlive the borrow. An absent catalogue
// and an unknown schema both give nullopt.
std::optional<std::pair<std::string, std::string>> DataSlot::schema_asset(const std::string& schema) {
  auto f = feed_->borrow();
  const auto& cat = f->adapter.catalogue();
  if (!cat) return std::nullopt;
  const auto* s = cat->schema(schema);
  if (!s) return std::nullopt;
  return std::pair{s->asset_id, s->asset};
}

void DataSlot::retire(std::vector<agentdata_pane::Retired> batch) {
  // An empty batch returns before the borrow.
  if (batch.empty()) return;
  auto f = feed_->borrow();
  drop_off_frame(f->worker, std::move(batch));
}

std::vector<DropConfirmAsk> DataSlot::take_drop_confirms() {
  auto f = feed_->borrow();
  // The list is emptied as it is handed over, so each confirm is given out once.
  return std::exchange(f->drop_confirms, {});
}

}  // namespace data_slot

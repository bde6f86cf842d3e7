// libFuzzer target: the dashboard machine's readers of outside data, driven
// as its shell drives it (machine_script.hpp): the world's replies (who the
// principal is, the roles, the public and own grants, the asset listing),
// asset records and version payloads (load), save, create, rename and grant
// answers, and the asset and auth notifications it follows; the document
// host's requests (list, load, history, create, save, rename, describe,
// visibility, delete) name a dashboard by the step's text or a small id.
//
// Every request must end in at most one outcome, of its own kind, and no
// outcome may answer a request that was never made.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine_script.hpp"
#include "tavrin-dashboard/machine.hpp"
#include "tavrin/events.hpp"
#include "tavrin/replies.hpp"

namespace {

namespace td = tavrin_dashboard;
using O = td::DashboardOutcome;

// The outcome kinds, in the order of `DashboardOutcome::v`.
enum Kind : std::size_t { kListed, kLoaded, kVersions, kCreated, kSaved, kDone };

// One request of the document host, as the script step made it.
struct Ask {
  std::uint8_t pick = 0;
  std::uint8_t number = 0;
  std::string text;
};

// The machine behind the script driver's operations: the shell reads every
// reply inline (no finish steps), hands each session item over on its own,
// and takes the outcomes out after each pump.
class Adapter {
 public:
  using Request = Ask;
  struct Outcome {};

  void set_now(std::int64_t now) { m_.set_now(now); }
  void on_items(std::vector<machine_shell::SessionItem> items) {
    for (const auto& item : items) m_.on_event(item);
  }
  void on_request(Ask a) {
    const std::string doc_id = (a.number & 0x80) ? a.text : std::to_string(a.number % 8 + 1);
    td::DefinitionDoc doc;
    if (a.number & 0x40) {
      if (auto parsed = td::DefinitionDoc::parse(a.text)) doc = std::move(*parsed);
    }
    const std::uint32_t version = a.number % 5;
    switch (a.pick % 9) {
      case 0: expect(m_.list(), kListed); break;
      case 1: expect(m_.load(doc_id, (a.pick / 9) & 1, version), kLoaded); break;
      case 2: expect(m_.history(doc_id), kVersions); break;
      case 3: expect(m_.create(a.text, "about " + a.text, std::move(doc)), kCreated); break;
      case 4: expect(m_.save(doc_id, std::move(doc), version), kSaved); break;
      case 5: expect(m_.rename(doc_id, a.text), kDone); break;
      case 6: expect(m_.describe(doc_id, a.text), kDone); break;
      case 7: expect(m_.set_visibility(doc_id, (a.pick / 9) & 1), kDone); break;
      default: expect(m_.delete_(doc_id), kDone); break;
    }
  }
  void tick(std::int64_t now) { m_.tick(now); }
  std::vector<machine_shell::OutboundFrame> take_frames() { return m_.take_frames(); }
  std::vector<machine_shell::OutboundRest> take_rest() { return m_.take_rest(); }
  // The outcomes, each checked against the request it answers.
  int take_outbox() {
    for (const O& o : m_.take_outcomes()) {
      const std::optional<td::RequestId> id = o.request();
      if (!id) {
        if (!std::holds_alternative<O::Changed>(o.v)) std::abort();
        continue;
      }
      const auto it = open_.find(*id);
      if (it == open_.end() || it->second != o.v.index()) std::abort();  // unknown, answered twice, or of another kind
      open_.erase(it);
    }
    return 0;
  }
  bool take_side() {
    if (!m_.take_directory_flag()) return false;
    m_.set_directory({});
    return true;
  }
  int next_deadline() const { return 0; }
  std::optional<auth::FinishStep> job_decoder(std::uint64_t) const { return std::nullopt; }
  void on_job_outcome(std::uint64_t, Outcome&&) {}
  void decode_inline(std::uint64_t job, const auth::RestReply& reply) { m_.on_rest_reply(job, reply.outcome); }

 private:
  void expect(td::RequestId id, Kind kind) {
    if (!open_.emplace(id, kind).second) std::abort();  // an id given twice
  }

  td::DashboardMachine m_;
  std::map<td::RequestId, std::size_t> open_;  // request, the outcome kind it must end in
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<std::string_view, 4> kFrames{tavrin::kEventNotification, tavrin::commands::kSubscribeReply,
                                                           "tavrin:Asset", "ServerHeartbeat"};
  Adapter m;
  fuzz_script::Driver<Adapter> d(m);
  d.items({auth::event::Authenticated{"fuzz@example.com", "1"}});
  d.run(fuzz_script::steps(data, size), kFrames, [&](auto& drv, std::string_view rest) {
    drv.request(Ask{fuzz_script::byte_at(rest, 0), fuzz_script::byte_at(rest, 1),
                    std::string(rest.size() > 2 ? rest.substr(2) : std::string_view{})});
  });
  return 0;
}

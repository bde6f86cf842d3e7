// The hub model on a large hosting: 200 conversations with 50,000 items.
// `build_view` runs after every change that reports a difference, so it must
// stay within a few milliseconds; the scans are its inner loops; a change
// that changes nothing runs on every repeated gesture and allocates nothing
// ("allocs" per change).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "hub/hub.hpp"

namespace {

using namespace hub;

constexpr std::uint64_t kConversations = 200;
constexpr std::uint64_t kItems = 50'000;

struct Hosting {
  ItemStore items;
  std::vector<Conversation> conversations;
  std::vector<Person> people;
  HubState state;
  ItemKindTable kinds = mock::item_kind_table();
  LocalUser user{kPersonKind, "person0@example.com", "Person 0"};

  Hosting() {
    for (std::uint64_t p = 0; p < 50; ++p) {
      people.push_back(Person{{kPersonKind, "person" + std::to_string(p) + "@example.com"},
                              "Person " + std::to_string(p), std::nullopt, p % 2 == 0, false, std::uint8_t(p % 3 == 0)});
    }
    for (std::uint64_t c = 0; c < kConversations; ++c) {
      Conversation conv;
      conv.id = 1000 + c;
      conv.name = "conversation " + std::to_string(c);
      conv.kind = std::uint8_t(c % 4);
      conv.flag = 1;
      conv.participants = {people[0].member, people[1 + c % 49].member, MemberRef{kAgentKind, "agent"}};
      if (c % 25 == 0) conv.access = std::vector<MemberRef>{people[3].member};
      conversations.push_back(std::move(conv));
      if (c % 3 == 0) state.paths[1000 + c] = "Desk " + std::to_string(c % 7) + "/Team " + std::to_string(c % 5);
    }
    const std::string_view kinds_cycle[] = {item_kind::kMsg, item_kind::kMsg, item_kind::kMsg, item_kind::kRun,
                                            item_kind::kRouting, item_kind::kMsg, item_kind::kApproval,
                                            item_kind::kMsg};
    for (std::uint64_t i = 0; i < kItems; ++i) {
      const std::uint64_t conv = 1000 + i % kConversations;
      const std::string body = i % 40 == 0 ? "looping in @person0 on the " + std::to_string(i) + " numbers"
                                           : "update " + std::to_string(i) + " on positions and pricing";
      TranscriptItem item = TranscriptItem::make(10'000 + i, conv, std::int64_t(i) * 1000, kinds_cycle[i % 8], body);
      if (i % 80 == 7) item.resolves = 10'000 + i - 1;
      item.extra = people[i % people.size()];
      items.upsert(std::move(item));
    }
    // Read to the middle of each conversation.
    for (std::uint64_t c = 0; c < kConversations; ++c) {
      state.mark_read(1000 + c, std::int64_t(kItems / 2) * 1000, 0);
    }
    state.folders = {"Desk 1/Empty", "Archive"};
    state.collapsed = {"Desk 2"};
  }
};

const Hosting& hosting() {
  static const Hosting h;
  return h;
}

void BM_BuildView(benchmark::State& st) {
  const Hosting& h = hosting();
  for (auto _ : st) {
    HubView view = model::build_view(h.items, h.conversations, h.people, h.user, h.state, Selection{true, 1001},
                                     h.kinds, {});
    benchmark::DoNotOptimize(view.rail_entries.data());
  }
}
BENCHMARK(BM_BuildView)->Unit(benchmark::kMillisecond);

void BM_Scans(benchmark::State& st) {
  const Hosting& h = hosting();
  // The rail's scans as build_view runs them: one walk per conversation.
  const std::vector<std::string> needles = model::mention_needles(h.user, h.people);
  for (auto _ : st) {
    std::uint64_t total = 0;
    for (const Conversation& c : h.conversations) {
      const model::ConversationScan scan =
          model::scan_conversation(h.items, c.id, h.state, h.kinds, model::ScanParts{true, &needles, true});
      total += scan.unread + scan.mention.has_value() + scan.attention.has_value();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Scans)->Unit(benchmark::kMillisecond);

// A change per iteration that changes nothing: a read marker that is not
// newer, closing a detail that is not open, and a draft equal to the stored
// one (short enough to need no heap text).
void BM_UnchangedChange(benchmark::State& st) {
  HubState s = hosting().state;
  s.drafts[1001] = "noted";
  const std::uint64_t before = bench_support::allocations();
  std::uint64_t changed = 0;
  for (auto _ : st) {
    changed += s.apply(change::MarkRead{1001, 0, 0});
    changed += s.apply(change::SetDisclosed{42, false});
    changed += s.apply(change::SetDraft{"noted", 1001});
  }
  st.counters["allocs"] =
      benchmark::Counter(double(bench_support::allocations() - before) / double(st.iterations() * 3));
  if (changed != 0) st.SkipWithError("a change reported a difference");
}
BENCHMARK(BM_UnchangedChange);

}  // namespace

BENCHMARK_MAIN();

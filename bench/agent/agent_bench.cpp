/*
 * Times what the agent model costs as updates reach it: a sync with nothing new, a sync after a
 * thousand agents changed, the flattening of a large memory tree and the adoption of the flattened
 * list. Each model benchmark queues updates in a stub backend, and the model's sync drains them.
 * Adoption follows a stricter order: an agent is selected, a reload and sync produce a ticket, and
 * the hand-made result must carry that same ticket.
 */
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "agent-pane/adapter.hpp"

namespace {

using agent_pane::AgentAdapter;

// A backend that answers nothing and hands out whatever list it was given.
struct ListBackend final : agent::AgentBackend {
    std::vector<agent::AgentUpdate> pending;
    // One counter serves all five request methods, so tickets are unique within a backend and
    // start at 0.
    agent::Ticket next = 0;
    agent::Ticket set_paused(const std::string&, bool) override { return next++; }
    agent::Ticket remove(const std::string&) override { return next++; }
    agent::Ticket relaunch(const agent::LaunchSpec&) override { return next++; }
    agent::Ticket fetch_memory(const std::string&) override { return next++; }
    agent::Ticket fetch_template(const std::string&) override { return next++; }
    void watch(const std::optional<std::string>&) override {}
    void tick(std::int64_t) override {}
    // The exchange leaves `pending` empty, so an update is delivered once and the next sync finds
    // nothing unless a benchmark queues more.
    std::vector<agent::AgentUpdate> drain_updates() override { return std::exchange(pending, {}); }
    bool is_ready() const override { return false; }
};

// Records differ by index only: i = 20 gives "session:20" and "desk/3/agent 20". The same
// arguments give equal lists.
std::vector<agent::AgentRecord> agents(std::size_t n, bool paused) {
    std::vector<agent::AgentRecord> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i].id = fmt::format("session:{}", i);
        out[i].name = fmt::format("desk/{}/agent {}", i % 17, i);
        out[i].parameters = {{"promptVersionId", "1207"}};
        out[i].paused = paused;
    }
    return out;
}

void BM_SyncNoChange(benchmark::State& state) {
    AgentAdapter model;
    ListBackend backend;
    backend.pending.emplace_back(agent::update::AgentList{agents(1000, false)});
    // This sync takes the list in, so the loop's syncs drain nothing and only `now` moves.
    model.sync(backend, 1);
    std::uint64_t now = 2;
    for (auto _ : state) benchmark::DoNotOptimize(model.sync(backend, now++));
}
BENCHMARK(BM_SyncNoChange);

void BM_SyncThousandAgentsChanged(benchmark::State& state) {
    AgentAdapter model;
    ListBackend backend;
    // Agent 5 is in every list sent below, so each sync runs with a selection that still exists.
    model.select(std::string("session:5"));
    bool paused = false;
    std::uint64_t now = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // The flag flips inside the call: the first list is paused, the next is not, so every
        // record differs from the list before it. Building the list stays off the clock.
        backend.pending.emplace_back(agent::update::AgentList{agents(1000, paused = !paused)});
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.sync(backend, now++));
    }
}
// The fixed count bounds the untimed work too, since each iteration builds 1,000 records.
BENCHMARK(BM_SyncThousandAgentsChanged)->Iterations(200)->Unit(benchmark::kMicrosecond);

// 1,000 objects of 100 leaves: about 1 MB of JSON, 100,000 entries.
json::Value big_memory() {
    json::Object root;
    for (int i = 0; i < 1000; ++i) {
        json::Object inner;
        for (int k = 0; k < 100; ++k) inner.insert(fmt::format("key{:03}", k), json::Value(fmt::format("v{}", i)));
        root.insert(fmt::format("group{:04}", i), json::Value(std::move(inner)));
    }
    return json::Value(std::move(root));
}

void BM_FlattenOnTheWorker(benchmark::State& state) {
    const json::Value memory = big_memory();
    for (auto _ : state) benchmark::DoNotOptimize(agent::flatten_memory(memory));
    // Must match big_memory: 1,000 groups of 100 leaves. Changing either loop there without this
    // number makes the item rate wrong.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FlattenOnTheWorker)->Unit(benchmark::kMillisecond);

// What the frame thread pays: adopting the finished list.
void BM_AdoptFlattenedMemory(benchmark::State& state) {
    const std::vector<agent::MemoryEntry> entries = agent::flatten_memory(big_memory());
    AgentAdapter model;
    ListBackend backend;
    backend.pending.emplace_back(agent::update::AgentList{agents(1, false)});
    model.sync(backend, 1);
    model.select(std::string("session:0"));
    model.sync(backend, 2);
    for (auto _ : state) {
        state.PauseTiming();
        model.reload_memory();
        model.sync(backend, 3);
        // The ticket is read only after the reload and the sync, because dereferencing it while
        // unset is undefined.
        const agent::Ticket t = *model.memory_ticket;
        backend.pending.emplace_back(agent::update::Memory{json::Value(), t});
        model.sync(backend, 4);
        // Requests raised by the syncs are taken and dropped, as the result is put together by
        // hand below.
        model.take_prep_requests();
        agent_pane::PrepResult result;
        result.kind = agent_pane::kPrepMemory;
        result.ticket = t;
        // The copy of 100,000 entries is made while the clock is stopped; adopt then receives it
        // by move, so the copy is not in the figure.
        result.entries = entries;
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.adopt(std::move(result)));
    }
}
BENCHMARK(BM_AdoptFlattenedMemory)->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

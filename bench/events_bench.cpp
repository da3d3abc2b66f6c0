// Reading replay datasets and exporting recordings: the two bulk event paths.
// Goals: at least 2 million events read per second, and 250,000 events exported in under 100 ms.
//
// Each path is measured twice, the fresh runs first (the warm read changes the allocator). "Fresh" allocates its result anew in every iteration, as the
// first read of a dataset does; on a machine with costly page faults the first touch of that
// memory dominates. "Warm" runs with memory the process already holds: the export appends to a
// kept buffer, and the read runs with the allocator told to keep freed memory instead of
// handing it back to the system.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "tarvex/model/recording.hpp"
#include "tarvex/model/replay_dataset.hpp"

namespace {

using namespace tarvex::model;

Decimal decimal(std::string_view text) { return *Decimal::parse(text); }

// Half trades, half book deltas with two levels a side, as a busy market's feed looks.
std::vector<Event> make_events(size_t count) {
    std::vector<Event> events;
    events.reserve(count);
    const Symbol symbol{"BTC", "USDT"};
    for (size_t i = 0; i < count; ++i) {
        std::string price = std::to_string(50000 + (i * 7919) % 1000);
        price += '.';
        price += std::to_string(10 + i % 90);
        const int64_t ts = 1700000000000 + static_cast<int64_t>(i);
        if (i % 2 == 0) {
            const Decimal quantity = decimal(std::string("0.0") + static_cast<char>('1' + i % 9));
            events.push_back(Event{TradePrint{symbol, decimal(price), quantity, i % 4 ? Side::Buy : Side::Sell, ts}});
        } else {
            BookDelta delta{symbol, i, i + 1, {}, {}, ts};
            delta.bids = {{decimal(price), decimal("1.25")}, {decimal("49999.5"), decimal("0")}};
            delta.asks = {{decimal("50001.00"), decimal("3")}, {decimal("50002.5"), decimal("0.750")}};
            events.push_back(Event{std::move(delta)});
        }
    }
    return events;
}

const std::string& dataset_text() {
    static const std::string text = write_recording_json(make_events(1'000'000));
    return text;
}

void read_dataset(benchmark::State& state) {
    const std::string& text = dataset_text();
    for (auto _ : state) {
        auto events = read_replay_events(text);
        if (!events || events->size() != 1'000'000) state.SkipWithError("dataset did not read back");
        benchmark::DoNotOptimize(events);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1'000'000));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadReplayDataset_Fresh(benchmark::State& state) { read_dataset(state); }
BENCHMARK(BM_ReadReplayDataset_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteRecording_Fresh(benchmark::State& state) {
    const std::vector<Event> events = make_events(250'000);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = write_recording_json(events);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteRecording_Fresh)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadReplayDataset_Warm(benchmark::State& state) {
#if defined(__GLIBC__)
    // Large blocks come from the heap and stay there when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    { auto warm = read_replay_events(dataset_text()); }
#endif
    read_dataset(state);
}
BENCHMARK(BM_ReadReplayDataset_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteRecording_Warm(benchmark::State& state) {
    const std::vector<Event> events = make_events(250'000);
    std::string buffer;
    append_recording_json(buffer, events);
    for (auto _ : state) {
        buffer.clear();
        append_recording_json(buffer, events);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_WriteRecording_Warm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

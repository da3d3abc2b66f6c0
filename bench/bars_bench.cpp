// One closed candle through each alternative-bar builder and each market profile, built from
// their example parameters. Goal for the bar builders: under 50 ns per update on one core, with
// no allocation per update beyond a retained bar (a stream's ring holds its bars in place, so
// "allocs_per_update" should read 0). "bars_per_update" shows how often the random walk
// completes a bar. The last case is the worst move there is: the smallest positive brick
// against a move of 100, about 2^53 bricks of which the newest 256 are made.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/profile.hpp"


namespace {

using namespace tarvex::indicators;
using tarvex::model::Candle;

// Closed one-minute candles of a random walk around 100, cycled through.
std::vector<IndicatorInput> candles() {
    std::vector<IndicatorInput> out(4096);
    double close = 100.0;
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto uniform = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    int64_t t = 1'700'000'000'000;
    for (IndicatorInput& in : out) {
        const double open = close;
        close = open + (uniform() - 0.5) * 2.0;
        const double high = std::max(open, close) + uniform() * 0.5;
        const double low = std::min(open, close) - uniform() * 0.5;
        in.candle = Candle{open, high, low, close, 50.0 + uniform() * 200.0, t};
        in.price = close;
        t += 60'000;
    }
    return out;
}

void BM_BarBuilder(benchmark::State& state, std::string_view kind) {
    const std::vector<IndicatorInput> inputs = candles();
    std::span<const double> params;
    for (const ExampleParams& row : bar_types())
        if (row.name == kind) params = row.params;
    auto builder = create_bar_builder(kind, params);
    if (!builder) {
        state.SkipWithError(builder.error().display().c_str());
        return;
    }
    Ring<Bar> bars(BAR_STREAM_CAPACITY);
    size_t i = 0;
    uint64_t completed = 0;
    const uint64_t before = bench_support::allocations.load();
    for (auto _ : state) {
        // Emptied well before it fills, so that the growth counts the completed bars.
        if (bars.size() >= BAR_STREAM_CAPACITY / 2)
            while (!bars.empty()) bars.pop();
        const size_t held = bars.size();
        (*builder)->push(inputs[i], bars);
        completed += bars.size() - held;
        benchmark::DoNotOptimize(bars);
        i = (i + 1) & (inputs.size() - 1);
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["allocs_per_update"] = static_cast<double>(bench_support::allocations.load() - before) / updates;
    state.counters["bars_per_update"] = static_cast<double>(completed) / updates;
}

void BM_Profile(benchmark::State& state, std::string_view kind) {
    const std::vector<IndicatorInput> inputs = candles();
    std::span<const double> params;
    for (const ExampleParams& row : profile_kinds())
        if (row.name == kind) params = row.params;
    auto profile = create_profile(kind, params);
    if (!profile) {
        state.SkipWithError(profile.error().display().c_str());
        return;
    }
    ProfileOutput out;
    size_t i = 0;
    const uint64_t before = bench_support::allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize((*profile)->update(inputs[i], out));
        i = (i + 1) & (inputs.size() - 1);
    }
    state.counters["allocs_per_update"] =
        static_cast<double>(bench_support::allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_RenkoSmallestBoxAgainstAMoveOf100(benchmark::State& state) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    auto builder = create_bar_builder("RenkoBars", std::vector<double>{tiny});
    Ring<Bar> bars(BAR_STREAM_CAPACITY);
    IndicatorInput input;
    input.candle = Candle{0, 0, 0, 0, 1, 0};
    (*builder)->push(input, bars);
    // Each close reverses the last move: from near zero through every double up to where the
    // brick stops moving the anchor (2^-1021), on the other side of zero.
    double close = 100.0;
    for (auto _ : state) {
        input.candle = Candle{close, close, close, close, 1, 0};
        (*builder)->push(input, bars);
        benchmark::DoNotOptimize(bars);
        close = -close;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_BarBuilder, DollarBars, "DollarBars");
BENCHMARK_CAPTURE(BM_BarBuilder, ImbalanceBars, "ImbalanceBars");
BENCHMARK_CAPTURE(BM_BarBuilder, KagiBars, "KagiBars");
BENCHMARK_CAPTURE(BM_BarBuilder, PointAndFigureBars, "PointAndFigureBars");
BENCHMARK_CAPTURE(BM_BarBuilder, RangeBars, "RangeBars");
BENCHMARK_CAPTURE(BM_BarBuilder, RenkoBars, "RenkoBars");
BENCHMARK_CAPTURE(BM_BarBuilder, RunBars, "RunBars");
BENCHMARK_CAPTURE(BM_BarBuilder, ThreeLineBreakBars, "ThreeLineBreakBars");
BENCHMARK_CAPTURE(BM_BarBuilder, TickBars, "TickBars");
BENCHMARK_CAPTURE(BM_BarBuilder, VolumeBars, "VolumeBars");
BENCHMARK_CAPTURE(BM_Profile, DayOfWeekProfile, "DayOfWeekProfile");
BENCHMARK_CAPTURE(BM_Profile, IntradayVolatilityProfile, "IntradayVolatilityProfile");
BENCHMARK_CAPTURE(BM_Profile, TimeOfDayReturnProfile, "TimeOfDayReturnProfile");
BENCHMARK_CAPTURE(BM_Profile, TpoProfile, "TpoProfile");
BENCHMARK_CAPTURE(BM_Profile, VolumeByTimeProfile, "VolumeByTimeProfile");
BENCHMARK_CAPTURE(BM_Profile, VolumeProfile, "VolumeProfile");
BENCHMARK(BM_RenkoSmallestBoxAgainstAMoveOf100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

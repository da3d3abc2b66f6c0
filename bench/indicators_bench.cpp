// One indicator update through the Indicator interface: Sma(20), Ema(50) and the relative
// strength kernel. Goal: under 10 ns per update on one core, with no heap allocation; the
// "allocs_per_update" counter shows the allocations counted inside the timed loop.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"
#include "tarvex/indicators/slots.hpp"


namespace {

using namespace tarvex::indicators;

// The relative strength kernel behind the interface, as the Rsi kind will hold it.
class RsiProbe final : public Indicator {
public:
    explicit RsiProbe(RsiState s) : state_(std::move(s)) {}
    std::optional<double> update(const IndicatorInput& input) override {
        const auto value = rsi_update(state_, input.price);
        if (value && std::isfinite(*value)) return *value;
        return std::nullopt;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(state_.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    RsiState state_;
};

// A random walk of prices, cycled through so that the updates see varied values.
std::vector<double> prices() {
    std::vector<double> out(4096);
    double p = 100.0;
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (double& x : out) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        p += (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5) * 0.2;
        x = p;
    }
    return out;
}

void run_updates(benchmark::State& state, Indicator& indicator) {
    const std::vector<double> series = prices();
    IndicatorInput input;
    size_t at = 0;
    // Warm up past the first values and the first exact re-sum.
    for (int i = 0; i < 2000; ++i) {
        input.price = series[at++ & 4095];
        benchmark::DoNotOptimize(indicator.update(input));
    }
    const uint64_t before = bench_support::allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        input.price = series[at++ & 4095];
        benchmark::DoNotOptimize(indicator.update(input));
    }
    const uint64_t counted = bench_support::allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
}

// The cost of the call itself: an indicator that hands the price back.
class PassThrough final : public Indicator {
public:
    std::optional<double> update(const IndicatorInput& input) override { return input.price; }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

void BM_InterfaceCallOnly(benchmark::State& state) {
    std::unique_ptr<Indicator> probe = std::make_unique<PassThrough>();
    run_updates(state, *probe);
}
BENCHMARK(BM_InterfaceCallOnly);

void BM_SmaUpdate(benchmark::State& state) {
    auto sma = create_indicator("Sma", std::vector<double>{20}, std::nullopt);
    if (!sma) return state.SkipWithError("Sma(20) was not built");
    run_updates(state, **sma);
}
BENCHMARK(BM_SmaUpdate);

void BM_EmaUpdate(benchmark::State& state) {
    auto ema = create_indicator("Ema", std::vector<double>{50}, std::nullopt);
    if (!ema) return state.SkipWithError("Ema(50) was not built");
    run_updates(state, **ema);
}
BENCHMARK(BM_EmaUpdate);

void BM_RsiKernelUpdate(benchmark::State& state) {
    auto rsi = RsiState::create(14);
    if (!rsi) return state.SkipWithError("Rsi(14) state was not built");
    std::unique_ptr<Indicator> probe = std::make_unique<RsiProbe>(std::move(*rsi));
    run_updates(state, *probe);
}
BENCHMARK(BM_RsiKernelUpdate);

}  // namespace

BENCHMARK_MAIN();

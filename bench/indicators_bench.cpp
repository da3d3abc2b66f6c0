// One update of every built indicator kind through the Indicator interface, over a fixed series
// in which every input carries everything some kind reads: a completed candle, the price, a
// trade and its quote, a 20-level book, a derivatives snapshot, a 50-row cross-section and the
// reference market's price. Each kind runs with its catalogue example parameters; EXTRA_RUNS adds
// the parameter lists that a goal names. After the runs the distribution is printed: the median
// kind, the slowest kinds and the most allocations per update (goal: 0).
//
//   build/bench/bench/indicators_bench [--benchmark_filter=Sma] [--benchmark_repetitions=5]
//   TARVEX_BENCH_SMOKE=1 build/bench/bench/indicators_bench --benchmark_min_time=0   (every run, briefly)
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"
#include "tarvex/indicators/slots.hpp"
#include "tarvex/indicators/sorted_window.hpp"
#include "tarvex/indicators/tracked.hpp"
#include "tarvex/model/indicator_spec.hpp"

namespace {

using namespace tarvex::indicators;
using tarvex::model::Candle;

// The market every pair kind is compared with, one of the eight markets (in byte order) whose
// prices every input carries.
constexpr std::string_view REFERENCE = "ETH/USDT";
constexpr std::array<std::string_view, 8> REFERENCE_MARKETS = {"ADA/USDT", "BNB/USDT", "BTC/USDT", "DOGE/USDT",
                                                               "ETH/USDT", "SOL/USDT", "TRX/USDT", "XRP/USDT"};

// Parameter lists beside the example ones, for kinds whose goal names them.
const tarvex::model::IndicatorSpec EXTRA_RUNS[] = {
    {"Sma", {20}, std::nullopt},
    {"Ema", {50}, std::nullopt},
    {"Rwi", {10000}, std::nullopt},
    // The periodogram's spectrum grows with (M - m + 1)(M - 2); above 65,536 pairs it also
    // computes a cosine and a sine per term (the warm-up alone takes minutes at [10, 1000]).
    {"AutocorrelationPeriodogram", {10, 256}, std::nullopt},
    {"AutocorrelationPeriodogram", {10, 1000}, std::nullopt},
    {"Cointegration", {10000, 100}, std::string(REFERENCE)},
    {"GrangerCausality", {10000, 100}, std::string(REFERENCE)},
    {"LeadLagCrossCorrelation", {1000, 500}, std::string(REFERENCE)},
    {"SpreadHurst", {20000}, std::string(REFERENCE)},
    // The bounds on an update's work: period * chunks = 2,000,000 (a window the warm-up fills) and
    // the largest period of the quadratic template count.
    {"HurstExponent", {2000, 1000}, std::nullopt},
    {"SampleEntropy", {2000, 2, 0.2}, std::nullopt},
};

constexpr size_t SERIES = 4096;  // a power of two, cycled through
constexpr size_t BOOK_LEVELS = 20;
constexpr size_t CROSS_SECTION_ROWS = 50;

// The inputs and the buffers their views point into; built once, never moved.
struct Series {
    std::vector<std::vector<DepthLevel>> bids, asks;
    std::vector<std::vector<CrossSectionRow>> rows;
    std::vector<std::array<ReferencePrice, REFERENCE_MARKETS.size()>> references;
    std::vector<IndicatorInput> inputs;
};

const Series& series() {
    static const Series built = [] {
        Series s;
        s.bids.resize(SERIES);
        s.asks.resize(SERIES);
        s.rows.resize(SERIES);
        s.references.resize(SERIES);
        s.inputs.resize(SERIES);
        uint64_t seed = 0x9E3779B97F4A7C15ull;
        const auto uniform = [&seed] {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(seed >> 11) / 9007199254740992.0;
        };
        double close = 100.0;
        double reference = 2000.0;
        double long_liquidation = 0.0;
        double short_liquidation = 0.0;
        for (size_t i = 0; i < SERIES; ++i) {
            const double open = close;
            close = std::max(1.0, close + (uniform() - 0.5) * 2.0);
            reference = std::max(1.0, reference + (uniform() - 0.5) * 20.0);
            const double high = std::max(open, close) + uniform();
            const double low = std::max(0.5, std::min(open, close) - uniform());
            const double volume = 1.0 + 100.0 * uniform();
            const int64_t time = 1'700'000'000'000 + static_cast<int64_t>(i) * 60'000;
            const double mid = close;
            for (size_t level = 0; level < BOOK_LEVELS; ++level) {
                s.bids[i].push_back({mid - 0.01 * static_cast<double>(level + 1), 1.0 + 5.0 * uniform()});
                s.asks[i].push_back({mid + 0.01 * static_cast<double>(level + 1), 1.0 + 5.0 * uniform()});
            }
            for (size_t row = 0; row < CROSS_SECTION_ROWS; ++row) {
                const double change = uniform() - 0.5;
                s.rows[i].push_back({change, 10.0 * uniform(), uniform() < 0.1, uniform() < 0.1, change > 0,
                                     uniform() < 0.5});
            }
            long_liquidation += uniform();
            short_liquidation += uniform();
            for (size_t m = 0; m < REFERENCE_MARKETS.size(); ++m) {
                const bool compared = REFERENCE_MARKETS[m] == REFERENCE;
                const double level = compared ? reference : reference * static_cast<double>(m + 1);
                s.references[i][m] = ReferencePrice{REFERENCE_MARKETS[m], level};
            }

            IndicatorInput& input = s.inputs[i];
            input.candle = Candle{open, high, low, close, volume, time};
            input.price = close;
            const Side side = uniform() < 0.5 ? Side::Buy : Side::Sell;
            input.trade = SignedTrade{close, volume / 10.0, time, side};
            input.tick = QuotedTrade{mid, close + (side == Side::Buy ? 0.005 : -0.005), volume / 10.0, time, side};
            input.book = BookDepth{s.bids[i], s.asks[i]};
            input.cross_section = CrossSection{s.rows[i], time};
            input.derivatives = DerivativesTick{0.0001 * (uniform() - 0.5), close * 1.0001, close, close * 1.002,
                                                1e6 + 1e4 * uniform(), 500 + 100 * uniform(), 500 + 100 * uniform(),
                                                1e3 * uniform(), 1e3 * uniform(), long_liquidation,
                                                short_liquidation, time};
            input.references = ReferencePrices(s.references[i]);
        }
        return s;
    }();
    return built;
}

// TARVEX_BENCH_SMOKE set: each benchmark runs as briefly as it can (with --benchmark_min_time=0,
// one iteration), past its kind's warm-up only, to show that every one of them runs to its end.
bool smoke_run() {
    static const bool smoke = std::getenv("TARVEX_BENCH_SMOKE") != nullptr;
    return smoke;
}

void run_updates(benchmark::State& state, Indicator& indicator) {
    const std::vector<IndicatorInput>& inputs = series().inputs;
    size_t at = 0;
    // Past the warm-up and the first exact re-sums before the timing starts.
    const size_t before_timing = smoke_run() ? indicator.warmup() : std::max(2 * SERIES, indicator.warmup());
    for (size_t i = 0; i < before_timing; ++i) benchmark::DoNotOptimize(indicator.update(inputs[at++ & (SERIES - 1)]));
    const uint64_t before = bench_support::allocations.load(std::memory_order_relaxed);
    for (auto _ : state) benchmark::DoNotOptimize(indicator.update(inputs[at++ & (SERIES - 1)]));
    const uint64_t counted = bench_support::allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
}

void run_spec(benchmark::State& state, const tarvex::model::IndicatorSpec& spec) {
    std::optional<std::string_view> reference;
    if (spec.reference) reference = *spec.reference;
    auto built = create_indicator(spec.kind, spec.params, reference);
    if (!built) return state.SkipWithError(built.error().display().c_str());
    run_updates(state, **built);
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
    PassThrough probe;
    run_updates(state, probe);
}

// The relative strength kernel behind the interface.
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

void BM_RsiKernelUpdate(benchmark::State& state) {
    auto rsi = RsiState::create(14);
    if (!rsi) return state.SkipWithError("Rsi(14) state was not built");
    RsiProbe probe(std::move(*rsi));
    run_updates(state, probe);
}

// One push into a full sorted window of the given capacity: two halving searches and two block
// moves, so linear in the capacity. The window is filled in ascending order (no moves while it
// fills), then pushed random values.
void BM_SortedWindowPush(benchmark::State& state) {
    const auto capacity = static_cast<size_t>(state.range(0));
    uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    std::vector<double> fill(capacity);
    for (double& v : fill) v = uniform();
    std::ranges::sort(fill);
    std::vector<double> pushes(SERIES);
    for (double& v : pushes) v = uniform();
    SortedWindow window(capacity);
    for (const double v : fill) window.push(v);
    size_t at = 0;
    const uint64_t before = bench_support::allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        window.push(pushes[at++ & (SERIES - 1)]);
        benchmark::DoNotOptimize(window.sorted().data());
    }
    const uint64_t counted = bench_support::allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_update"] =
        benchmark::Counter(static_cast<double>(counted) / static_cast<double>(state.iterations()));
}

// NakedPoc in a market that never revisits its levels: a rising series leaves one naked level
// per block of three candles behind, and each timed candle meets 100,000 of them (the 30,000
// timed candles add 10,000 more).
void BM_NakedPocLargeList(benchmark::State& state) {
    auto built = create_indicator("NakedPoc", std::vector<double>{3, 7}, std::nullopt);
    if (!built) return state.SkipWithError(built.error().display().c_str());
    Indicator& naked = **built;
    double close = 100.0;
    IndicatorInput input;
    const auto next_candle = [&] {
        close += 0.5;
        input.candle = Candle{close - 0.5, close + 0.25, close - 0.5, close, 10.0, 0};
        return naked.update(input);
    };
    const auto levels = static_cast<size_t>(state.range(0));
    for (size_t i = 0; i < 3 * levels; ++i) next_candle();
    for (auto _ : state) benchmark::DoNotOptimize(next_candle());
}

// Every built kind once with its example parameters, then the extra runs.
std::vector<tarvex::model::IndicatorSpec> kind_runs() {
    std::vector<tarvex::model::IndicatorSpec> runs;
    for (const KindRow& row : kind_rows()) {
        tarvex::model::IndicatorSpec spec{std::string(row.name), {row.params.begin(), row.params.end()}, std::nullopt};
        if (is_pair_kind(row.name)) spec.reference = std::string(REFERENCE);
        if (!create_indicator(spec)) continue;  // not in this build
        runs.push_back(std::move(spec));
    }
    for (const auto& extra : EXTRA_RUNS) runs.push_back(extra);
    return runs;
}

// Keeps each kind run's time and allocations for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    struct Figure {
        double ns = 0.0;
        double allocs = 0.0;
    };
    std::map<std::string, std::vector<Figure>> figures;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, or with --benchmark_report_aggregates_only the median of the repetitions.
            const bool single = run.run_type == Run::RT_Iteration;
            if (run.error_occurred || !(single || run.aggregate_name == "median")) continue;
            const std::string name = run.run_name.function_name;
            if (!name.starts_with("Kind/")) continue;
            const auto allocs = run.counters.find("allocs_per_update");
            figures[name.substr(5)].push_back(
                {run.GetAdjustedRealTime(), allocs == run.counters.end() ? 0.0 : double(allocs->second)});
        }
    }
};

void print_summary(const SummaryReporter& reporter) {
    struct Row {
        std::string name;
        double median_ns, worst_ns, allocs;
    };
    std::vector<Row> rows;
    for (const auto& [name, figures] : reporter.figures) {
        std::vector<double> ns;
        double allocs = 0.0;
        for (const auto& f : figures) {
            ns.push_back(f.ns);
            allocs = std::max(allocs, f.allocs);
        }
        std::ranges::sort(ns);
        rows.push_back({name, ns[ns.size() / 2], ns.back(), allocs});
    }
    if (rows.empty()) return;
    std::ranges::sort(rows, {}, &Row::median_ns);
    const Row& median = rows[rows.size() / 2];
    std::printf("\n%zu kind runs; median kind %s at %.1f ns per update\n", rows.size(), median.name.c_str(),
                median.median_ns);
    std::printf("slowest (median ns, worst ns, allocations per update):\n");
    for (size_t i = rows.size(); i-- > 0 && i + 10 >= rows.size();)
        std::printf("  %-40s %10.1f %10.1f %8.3f\n", rows[i].name.c_str(), rows[i].median_ns, rows[i].worst_ns,
                    rows[i].allocs);
    const auto most = std::ranges::max_element(rows, {}, &Row::allocs);
    std::printf("most allocations per update: %s %.3f\n", most->name.c_str(), most->allocs);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("InterfaceCallOnly", BM_InterfaceCallOnly);
    benchmark::RegisterBenchmark("RsiKernelUpdate", BM_RsiKernelUpdate);
    benchmark::RegisterBenchmark("SortedWindowPush", BM_SortedWindowPush)->Arg(14)->Arg(1'000)->Arg(100'000)->Arg(1'000'000);
    benchmark::RegisterBenchmark("NakedPocLargeList", BM_NakedPocLargeList)->Arg(100'000)->Iterations(30'000);
    static const std::vector<tarvex::model::IndicatorSpec> runs = kind_runs();
    for (const auto& spec : runs) {
        auto* run = benchmark::RegisterBenchmark(("Kind/" + indicator_label(spec)).c_str(), run_spec, spec);
        if (!smoke_run()) run->MinTime(0.05);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter);
    benchmark::Shutdown();
    return 0;
}

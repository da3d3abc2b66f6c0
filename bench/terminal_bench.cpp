// The terminal core's hot paths on one core, with the default indicators (Sma 20, Ema 50) and
// the default five-panel layout. Goals: under 300 ns per applied trade, under 100 microseconds
// per frame of a full market (256 candles, full indicator series, a 20-level book, a full tape).
// Read the median rows of --benchmark_repetitions=5. Applying a trade allocates nothing once the
// market's queues are full: "allocs_per_trade" should read 0.
#include <benchmark/benchmark.h>

#include "allocation_counter.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/terminal/terminal.hpp"

namespace {

using tarvex::model::Decimal;
using tarvex::model::Event;
using tarvex::model::Side;
using tarvex::model::Symbol;
using tarvex::model::TradePrint;
using tarvex::terminal::Terminal;

constexpr int64_t START_MS = 1'700'000'000'000;
const Symbol BTC{"BTC", "USDT"};

// Trades every 250 ms over a band of 200 cent-priced levels, so candles close every 240 trades
// and the footprint stays within its level cap.
std::vector<Event> trades(size_t count) {
    std::vector<Event> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int64_t cents = 5'000'000 + static_cast<int64_t>((i * 7919) % 200) - 100;
        const std::string price = std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
        const std::string quantity = "0." + std::to_string(10 + i % 90);
        out.push_back(Event{TradePrint{BTC, *Decimal::parse(price), *Decimal::parse(quantity),
                                       i % 3 == 0 ? Side::Sell : Side::Buy, START_MS + static_cast<int64_t>(i) * 250}});
    }
    return out;
}

Terminal default_terminal() { return std::move(*Terminal::create("{}")); }

// A BTC/USDT book of 20 levels a side.
tarvex::model::OrderBookSnapshot book_of_20_levels() {
    tarvex::model::OrderBookSnapshot book{BTC, 1, {}, {}, 0};
    for (int level = 0; level < 20; ++level) {
        book.bids.push_back({*Decimal::parse(std::to_string(49'990 - level) + ".5"), *Decimal::parse("1.25")});
        book.asks.push_back({*Decimal::parse(std::to_string(50'010 + level) + ".5"), *Decimal::parse("0.75")});
    }
    return book;
}

// Times one applied BTC/USDT trade, after warming the market: full queues, a forming candle,
// indicators with values.
void time_applied_trades(benchmark::State& state, Terminal& terminal) {
    const std::vector<Event> events = trades(1 << 16);
    for (const Event& event : events) terminal.apply_event(0, BTC, event);
    size_t i = 0;
    const uint64_t before = bench_support::allocations.load();
    for (auto _ : state) {
        terminal.apply_event(0, BTC, events[i]);
        i = (i + 1) & (events.size() - 1);
    }
    state.counters["allocs_per_trade"] =
        static_cast<double>(bench_support::allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void BM_ApplyTrade(benchmark::State& state) {
    Terminal terminal = default_terminal();
    time_applied_trades(state, terminal);
}
BENCHMARK(BM_ApplyTrade);

// Stand-ins for an order-book kind and a two-market kind, so that every trade's input carries the
// book and the references (none of those kinds is needed to make the terminal build them).
class BookReader final : public tarvex::indicators::Indicator {
public:
    std::optional<double> update(const tarvex::indicators::IndicatorInput& input) override {
        if (!input.book) return std::nullopt;
        return input.book->bids.front().price + input.book->asks.front().price;
    }
    tarvex::indicators::IndicatorOutputs outputs() const override { return {}; }
    size_t warmup() const override { return 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return true; }
};

class PairReader final : public tarvex::indicators::Indicator {
public:
    std::optional<double> update(const tarvex::indicators::IndicatorInput& input) override {
        const auto reference = input.references.find("ETH/USDT");
        if (!reference) return std::nullopt;
        return input.price / *reference;
    }
    tarvex::indicators::IndicatorOutputs outputs() const override { return {}; }
    size_t warmup() const override { return 1; }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

tarvex::indicators::TrackedIndicator tracked(std::unique_ptr<tarvex::indicators::Indicator> indicator) {
    tarvex::indicators::TrackedIndicator out;
    out.label = "StandIn";
    out.indicator = std::move(indicator);
    return out;
}

// Trades on BTC/USDT with a 20-level book, while the indicator list names a reference market and
// a breadth kind, so that every input is built with the book, the references and the
// cross-section of three markets. Goal: 0 allocations per applied trade.
void BM_ApplyTradeWithBookReferencesAndBreadth(benchmark::State& state) {
    Terminal terminal = default_terminal();
    const Symbol eth{"ETH", "USDT"};
    const Symbol sol{"SOL", "USDT"};
    terminal.apply_event(0, BTC, Event{book_of_20_levels()});
    for (const Symbol& other : {eth, sol}) {
        terminal.apply_event(0, other, Event{TradePrint{other, *Decimal::parse("2000"), *Decimal::parse("1"), Side::Buy, START_MS}});
        terminal.apply_event(0, other, Event{TradePrint{other, *Decimal::parse("2001"), *Decimal::parse("1"), Side::Buy, START_MS + 120'000}});
    }
    terminal.indicators.push_back({"Sma", {20}, "ETH/USDT"});
    terminal.indicators.push_back({std::string(tarvex::indicators::breadth_kinds().front()), {}, std::nullopt});
    terminal.indicator_specs_changed();
    tarvex::terminal::SymbolState& btc = terminal.state_for(0, BTC);
    btc.indicators.push_back(tracked(std::make_unique<BookReader>()));
    btc.indicators.push_back(tracked(std::make_unique<PairReader>()));
    time_applied_trades(state, terminal);
}
BENCHMARK(BM_ApplyTradeWithBookReferencesAndBreadth);

// A market with everything the default panels show at their full depth.
Terminal full_terminal() {
    Terminal terminal = default_terminal();
    terminal.apply_event(0, BTC, Event{book_of_20_levels()});
    // 256 closed candles need trades across at least 257 buckets of one minute.
    for (const Event& event : trades(240 * 300)) terminal.apply_event(0, BTC, event);
    terminal.subscriptions.push_back({0, BTC});
    terminal.set_focus(0, BTC);
    return terminal;
}

void BM_WriteFrame(benchmark::State& state) {
    const Terminal terminal = full_terminal();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string frame = terminal.write_frame();
        bytes = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

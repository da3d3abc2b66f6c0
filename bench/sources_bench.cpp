// The source-driven command paths, timed through Terminal::command with the default indicators
// (Sma 20, Ema 50) and the default five-panel layout, so every figure includes the frame.
// Goals on one core: a fed trade and a replay Tick under 100 microseconds per command, a Seek
// that rebuilds the state from 500,000 events under 1 second. Read the median rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tarvex/terminal/terminal.hpp"

namespace {

using tarvex::terminal::Terminal;

constexpr size_t REPLAY_TRADES = 1'000'000;
constexpr int64_t START_MS = 1'700'000'000'000;

// A trade every 250 ms walking up and down a few dollars, so that candles close every 240 trades.
std::string trade_json(size_t i) {
    const int64_t cents = 5'000'000 + static_cast<int64_t>((i * 7919) % 2000) - 1000;
    std::string price = std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
    std::string out = R"({"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":")";
    out += price;
    out += R"(","quantity":"0.)";
    out += std::to_string(10 + i % 90);
    out += R"(","aggressor":")";
    out += i % 3 == 0 ? "Sell" : "Buy";
    out += R"(","timestamp":)";
    out += std::to_string(START_MS + static_cast<int64_t>(i) * 250);
    out += '}';
    return out;
}

std::string json_string(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::unique_ptr<Terminal> create(const std::string& config) {
    auto created = Terminal::create(config);
    if (!created) return nullptr;
    return std::make_unique<Terminal>(std::move(*created));
}

bool run(Terminal& terminal, const std::string& command) {
    auto result = terminal.command(command);
    benchmark::DoNotOptimize(result);
    return result.has_value();
}

// One terminal with the million-trade replay, built once and shared by the Tick and Seek runs.
Terminal* replay_terminal() {
    static std::unique_ptr<Terminal> terminal = [] {
        std::string dataset = "[";
        dataset.reserve(REPLAY_TRADES * 140);
        for (size_t i = 0; i < REPLAY_TRADES; ++i) {
            if (i) dataset += ',';
            dataset += trade_json(i);
        }
        dataset += ']';
        auto t = create(R"({"sources":[{"Replay":{"dataset":)" + json_string(dataset) + "}}]}");
        if (t && !run(*t, R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})")) t.reset();
        return t;
    }();
    return terminal.get();
}

// (a) A Feed of one trade to a manual source. The queue holds 4096 events, so every 4000 feeds
// a Tick drains it outside the timing.
void BM_FeedTrade(benchmark::State& state) {
    auto terminal = create(R"({"sources":["Manual"]})");
    if (!terminal || !run(*terminal, R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})")) {
        state.SkipWithError("terminal did not build");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        if (!run(*terminal, R"({"type":"Feed","source":0,"event":)" + trade_json(i++) + "}")) {
            state.SkipWithError("Feed failed");
            break;
        }
        if (i % 4000 == 0) {
            state.PauseTiming();
            run(*terminal, R"({"type":"Tick"})");
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FeedTrade)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// (a') The same with the Tick that applies each fed trade: two commands per iteration.
void BM_FeedTradeThenTick(benchmark::State& state) {
    auto terminal = create(R"({"sources":["Manual"]})");
    if (!terminal || !run(*terminal, R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})")) {
        state.SkipWithError("terminal did not build");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        if (!run(*terminal, R"({"type":"Feed","source":0,"event":)" + trade_json(i++) + "}") ||
            !run(*terminal, R"({"type":"Tick"})")) {
            state.SkipWithError("Feed or Tick failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FeedTradeThenTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// (b) Tick after Tick over the replay: one trade applied and one frame written per Tick. At the
// end of the data the replay is sought back to the start outside the timing.
void BM_ReplayTick(benchmark::State& state) {
    Terminal* terminal = replay_terminal();
    if (!terminal) {
        state.SkipWithError("replay terminal did not build");
        return;
    }
    run(*terminal, R"({"type":"Seek","source":0,"index":0})");
    size_t played = 0;
    for (auto _ : state) {
        if (!run(*terminal, R"({"type":"Tick"})")) {
            state.SkipWithError("Tick failed");
            break;
        }
        if (++played == REPLAY_TRADES) {
            state.PauseTiming();
            run(*terminal, R"({"type":"Seek","source":0,"index":0})");
            played = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ReplayTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// (c) Seek to the middle: the market state is rebuilt from the first 500,000 trades.
void BM_ReplaySeekMiddle(benchmark::State& state) {
    Terminal* terminal = replay_terminal();
    if (!terminal) {
        state.SkipWithError("replay terminal did not build");
        return;
    }
    const std::string seek = R"({"type":"Seek","source":0,"index":)" + std::to_string(REPLAY_TRADES / 2) + "}";
    for (auto _ : state) {
        if (!run(*terminal, seek)) {
            state.SkipWithError("Seek failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (REPLAY_TRADES / 2)));
}
BENCHMARK(BM_ReplaySeekMiddle)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();

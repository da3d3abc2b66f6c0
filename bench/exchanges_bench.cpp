// The venues' hot paths, one group per venue: a trade message and a 20-level depth update (10
// bids, 10 asks) decoded to records as the adapter's poll decodes them, and one signed request
// prepared and handed to a transport that answers at once. Goals: under 1 us, 3 us and 2 us.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "tarvex/exchanges/binance.hpp"

namespace {

using namespace tarvex;

// Answers every request at once, so only the request's own preparation is measured.
class InstantTransport final : public net::HttpTransport {
public:
    net::HttpResult execute(const net::HttpRequest& request) const override {
        benchmark::DoNotOptimize(request.url.data());
        return net::HttpResponse{{}, "{}", 200};
    }
};

// ---- Binance ----------------------------------------------------------------------------------


const exchanges::SymbolMap& binance_symbols() {
    static const exchanges::SymbolMap map = exchanges::symbol_map({{"BTCUSDT", {"BTC", "USDT"}}});
    return map;
}

const std::string binance_trade =
    R"({"e":"trade","E":1672515782136,"s":"BTCUSDT","t":12345,"p":"16500.10","q":"0.250","b":88,"a":50,)"
    R"("T":1672515782134,"m":true,"M":true})";

std::string binance_depth() {
    std::string text = R"({"e":"depthUpdate","E":1672515782136,"s":"BTCUSDT","U":157,"u":160,"b":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"16500." + std::to_string(10 + i) + "\",\"0.25" + std::to_string(i) + "\"]";
    text += R"(],"a":[)";
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + "[\"16501." + std::to_string(10 + i) + "\",\"1.5" + std::to_string(i) + "\"]";
    return text + "]}";
}

// What a poll does with a received text: the one-pass reading, else the general reader.
std::optional<model::Event> binance_decode(std::string_view text) {
    if (auto event = exchanges::binance::binance_scan_hot_message(text, binance_symbols())) return event;
    auto decoded = exchanges::binance::binance_decode_message(text, binance_symbols());
    return decoded ? std::move(*decoded) : std::nullopt;
}

void BM_BinanceTrade(benchmark::State& state) {
    for (auto _ : state) {
        auto event = binance_decode(binance_trade);
        if (!event) state.SkipWithError("trade did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceTrade);

void BM_BinanceDepthUpdate20(benchmark::State& state) {
    const std::string depth = binance_depth();
    for (auto _ : state) {
        auto event = binance_decode(depth);
        if (!event) state.SkipWithError("depth update did not decode");
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceDepthUpdate20);

// The general reader alone, for comparison with the one-pass reading.
void BM_BinanceTradeGeneralReader(benchmark::State& state) {
    for (auto _ : state) {
        auto event = exchanges::binance::binance_decode_message(binance_trade, binance_symbols());
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceTradeGeneralReader);

void BM_BinanceDepthUpdate20GeneralReader(benchmark::State& state) {
    const std::string depth = binance_depth();
    for (auto _ : state) {
        auto event = exchanges::binance::binance_decode_message(depth, binance_symbols());
        benchmark::DoNotOptimize(event);
    }
}
BENCHMARK(BM_BinanceDepthUpdate20GeneralReader);

// A signed cancel: the query, the signed text with window and timestamp, HMAC-SHA256 in hex, the
// URL and the one header.
void BM_BinanceSignedRequest(benchmark::State& state) {
    exchanges::AdapterSetup<exchanges::binance::BinanceEndpoints> setup;
    setup.transport = std::make_unique<InstantTransport>();
    setup.clock = [] { return uint64_t{1'700'000'000'000}; };
    auto adapter = exchanges::binance::make_binance_adapter(
        std::move(setup), exchanges::AdapterConfig{},
        exchanges::Credentials(exchanges::SecretString("vmPUZE6mv9SD5VNHk4HlWFsOr6aKE2zvsw0MuIgwCIPy6utIco14y7Ju91duEh8A"),
                               exchanges::SecretString("NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j")));
    const model::Symbol market{"BTC", "USDT"};
    for (auto _ : state) {
        auto cancelled = adapter->cancel_order(market, "28");
        if (!cancelled) state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_BinanceSignedRequest);

}  // namespace

BENCHMARK_MAIN();

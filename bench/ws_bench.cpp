// Small text messages through one WebSocket connection: the loopback test server writes 100,000
// ready-made text frames in one go, and the host drains them with `recv`, as adapters do on a
// Tick. The figure covers the worker's reading and framing, the hand-over through the incoming
// channel and the host's taking. Goal: at least 500,000 messages per second ("items_per_second").
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "tarvex/net/testing/ws_test_server.hpp"
#include "tarvex/net/ws_net_connector.hpp"

namespace {

using tarvex::net::NetConnector;
using tarvex::net::WsConnection;
using tarvex::net::testing::WsTestServer;

constexpr size_t messages = 100'000;

void BM_WsRecvSmallTexts(benchmark::State& state) {
    WsTestServer server;
    NetConnector connector;
    auto connected = connector.connect(server.url());
    if (!connected || !server.wait_for_connections(1)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::unique_ptr<WsConnection> connection = std::move(*connected);
    const std::string text = R"({"e":"trade","s":"BTCUSDT","p":"42000.10","q":"0.0015","T":1700000000000})";
    const std::string frames = tarvex::net::testing::text_frames(text, messages);

    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string burst = frames;
        state.ResumeTiming();
        server.push_raw(std::move(burst));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t received = 0;
        while (received < messages) {
            auto item = connection->recv();
            if (!item) {
                state.SkipWithError("the connection failed");
                return;
            }
            if (item->has_value()) {
                bytes += (*item)->size();
                benchmark::DoNotOptimize((*item)->data());
                ++received;
            } else if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError("messages did not arrive in time");
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * messages));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WsRecvSmallTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

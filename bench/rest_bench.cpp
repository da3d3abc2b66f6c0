// The REST path's own costs: preparing one signed request (HMAC-SHA256 over a query, written
// as hex) and one small GET against a loopback server on a kept-alive connection.
#include <benchmark/benchmark.h>

#include <string>

#include "tarvex/exchanges/digests.hpp"
#include "tarvex/exchanges/encodings.hpp"
#include "tarvex/net/blocking_http_transport.hpp"
#include "tarvex/net/testing/loopback_http_server.hpp"

namespace {

using namespace tarvex;

// A signed order query of 200 bytes, the size of a typical venue request.
std::string order_query() {
    std::string query =
        "symbol=BTCUSDT&side=BUY&type=LIMIT&timeInForce=GTC&quantity=0.00150000&price=64250.10"
        "&newClientOrderId=tarvex-1700000000000-42&recvWindow=5000&timestamp=1700000000000";
    while (query.size() < 200) query += "&x=1";
    query.resize(200);
    return query;
}

void BM_SignRequest(benchmark::State& state) {
    const std::string secret = "NhqPtmdSJYdKjVHjA7PZj4Mge3R5YNiP1e3UZjInClVN65XAbvqqM6A7H5fATj0j";
    const std::string query = order_query();
    for (auto _ : state) {
        std::string signature = exchanges::hex_encode(exchanges::digest_bytes(exchanges::hmac_sha256(secret, query)));
        benchmark::DoNotOptimize(signature.data());
    }
}
BENCHMARK(BM_SignRequest);

void BM_LoopbackGet(benchmark::State& state) {
    net::testing::LoopbackHttpServer server;
    server.set_responder([](const net::testing::ReceivedRequest&) {
        return net::testing::ScriptedReply().with_header("Content-Type", "application/json").with_body("{\"serverTime\":1700000000000}");
    });
    auto client = net::build_http_client(net::HttpClientSettings{});
    if (!client) {
        state.SkipWithError("client failed to start");
        return;
    }
    net::BlockingHttpTransport transport(*client);
    const net::HttpRequest request(net::HttpMethod::Get, server.url("/api/v3/time"));
    if (!transport.execute(request)) {  // opens the connection that the loop reuses
        state.SkipWithError("loopback request failed");
        return;
    }
    for (auto _ : state) {
        auto reply = transport.execute(request);
        if (!reply || reply->status != 200) {
            state.SkipWithError("loopback request failed");
            break;
        }
        benchmark::DoNotOptimize(reply->body.data());
    }
    state.counters["connections"] = static_cast<double>(server.connections());
}
BENCHMARK(BM_LoopbackGet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The queue every stream text leaves through, at a poll: the common poll with nothing waiting
// (the step every adapter's poll ends with), and a reconnection's 120 channels (40 markets)
// joined into the requests a budget of 4 texts a second lets out.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tarvex/exchanges/public_stream.hpp"

namespace {

using namespace tarvex;
using exchanges::StreamChannel;
using exchanges::StreamOp;

// Takes every text at once and keeps none.
class NullConnection final : public net::WsConnection {
public:
    std::expected<void, model::ExchangeError> send(std::string_view text) override {
        benchmark::DoNotOptimize(text.data());
        ++sent;
        return {};
    }
    std::expected<void, model::ExchangeError> send_ping() override {
        ++sent;
        return {};
    }
    net::WsReceived recv() override { return std::optional<std::string>{}; }
    bool is_open() const override { return true; }
    std::expected<void, model::ExchangeError> close() override { return {}; }
    bool has_delivered() const override { return true; }

    size_t sent = 0;
};

class NullConnector final : public net::WsConnector {
public:
    std::expected<std::unique_ptr<net::WsConnection>, model::ExchangeError> connect(std::string_view) override {
        return std::make_unique<NullConnection>();
    }
};

std::expected<std::string, model::ExchangeError> write(StreamOp, std::span<const StreamChannel> channels, uint64_t) {
    std::string text = R"({"method":"SUBSCRIBE","params":[)";
    for (const StreamChannel& channel : channels) text.append("\"").append(channel.part).append("\",");
    text.back() = ']';
    return text + R"(,"id":1})";
}

constexpr exchanges::TextWindow four_a_second[] = {{4, 1'000}};
const exchanges::StreamConduct budget{four_a_second, 250, 200};

std::vector<StreamChannel> channels(size_t markets) {
    std::vector<StreamChannel> out;
    for (size_t i = 0; i < markets; ++i) {
        const std::string number = std::to_string(i);
        const model::Symbol market{std::string("M").append(number), "USDT"};
        for (const char* kind : {"@trade", "@depth", "@ticker"})
            out.push_back(StreamChannel{{}, std::string("m").append(number).append("usdt").append(kind), market});
    }
    return out;
}

// A poll's last step on a live connection with nothing waiting and no keep-alive due.
void BM_StreamQueueIdlePoll(benchmark::State& state) {
    uint64_t now = 1'700'000'000'000;
    NullConnector connector;
    exchanges::StreamConduct conduct = budget;
    conduct.keep_alive = {20'000, true, false, 0};
    exchanges::PublicStream stream("wss://venue", [&] { return now; },
                                   {conduct, write, [] { return std::string("ping"); }, {}, {}, {}});
    for (const StreamChannel& channel : channels(40)) (void)stream.subscribe(&connector, channel);
    now += 60'000;
    std::vector<model::Event> events;
    stream.supervise(&connector, events);  // everything waiting leaves
    for (auto _ : state) {
        stream.supervise(&connector, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_StreamQueueIdlePoll);

// The 120 channels of a new connection, joined and sent within the budget at one poll.
void BM_StreamQueueRestoresFortyMarkets(benchmark::State& state) {
    const std::vector<StreamChannel> all = channels(40);
    for (auto _ : state) {
        exchanges::OutboundQueue queue(budget, write);
        for (const StreamChannel& channel : all) queue.request(StreamOp::Subscribe, channel);
        NullConnection connection;
        auto flushed = queue.flush(connection, 1'700'000'000'000);
        benchmark::DoNotOptimize(flushed);
        if (connection.sent != 1 || !queue.empty()) state.SkipWithError("the channels were not joined into one request");
    }
}
BENCHMARK(BM_StreamQueueRestoresFortyMarkets);

}  // namespace
BENCHMARK_MAIN();

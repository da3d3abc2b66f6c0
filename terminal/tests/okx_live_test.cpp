// A terminal with a live source over the OKX adapter at the loopback venue, through the real
// transports, live and on demo trading: subscription, backfill, pushed trades, book and ticker,
// acknowledgements passed over, and a dropped stream whose snapshot replaces the book.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/okx.hpp"

namespace tarvex::terminal {
namespace okx_live_test {

using model::Event;

const model::Symbol BTC{"BTC", "USDT"};

std::string trade(int id, std::string_view price, int64_t time) {
    return R"({"arg":{"channel":"trades","instId":"BTC-USDT"},"data":[{"instId":"BTC-USDT","tradeId":")" +
           std::to_string(id) + R"(","px":")" + std::string(price) + R"(","sz":"1.5","side":"buy","ts":")" +
           std::to_string(time) + R"("}]})";
}

std::string books(std::string_view action, std::string_view bids, std::string_view asks) {
    return R"({"arg":{"channel":"books","instId":"BTC-USDT"},"action":")" + std::string(action) +
           R"(","data":[{"asks":)" + std::string(asks) + R"(,"bids":)" + std::string(bids) +
           R"(,"ts":"1700000003000","checksum":0}]})";
}

std::string acknowledgement(std::string_view channel) {
    return R"({"event":"subscribe","arg":{"channel":")" + std::string(channel) + R"(","instId":"BTC-USDT"},"connId":"a4d3ae55"})";
}

std::string subscribe_text(std::string_view channel) {
    return R"({"op":"subscribe","args":[{"channel":")" + std::string(channel) + R"(","instId":"BTC-USDT"}]})";
}

class OkxLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        // The venue lists the newest candle first.
        venue_.route("GET", "/api/v5/market/candles",
                     R"({"code":"0","msg":"","data":[["1699999920000","101","103","100","102","7","0","0","1"],)"
                     R"(["1699999860000","100","102","99","101","5","0","0","1"]]})");
        exchanges::okx::OkxEndpoints endpoints{venue_.rest_endpoint(), venue_.stream_endpoint(), venue_.stream_endpoint()};
        exchanges::AdapterConfig config;
        config.testnet = GetParam();
        add_live(exchanges::okx::make_okx_adapter(venue_.setup(endpoints), config, exchanges::Credentials{}));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

TEST_P(OkxLive, StreamsBackfillsAndSurvivesADrop) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{{Frame::Kind::Text, subscribe_text("trades")},
                                   {Frame::Kind::Text, subscribe_text("books")},
                                   {Frame::Kind::Text, subscribe_text("tickers")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/ws/v5/public"});
    EXPECT_EQ(venue_.requests_to("/api/v5/market/candles").at(0).target,
              "/api/v5/market/candles?instId=BTC-USDT&bar=1m&limit=2");
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    for (std::string_view channel : {"trades", "books", "tickers"}) venue_.ws.push_text(acknowledgement(channel));
    venue_.ws.push_text(books("snapshot", R"([["100","1","0","1"],["99","2","0","1"]])", R"([["101","1","0","1"]])"));
    venue_.ws.push_text(trade(1, "101.5", 1700000001000));
    venue_.ws.push_text(trade(2, "101.6", 1700000002000));
    venue_.ws.push_text(books("update", R"([["100","3","0","1"]])", R"([["101","0","0","0"],["101.7","2","0","1"]])"));
    venue_.ws.push_text(R"({"arg":{"channel":"tickers","instId":"BTC-USDT"},"data":[{"instType":"SPOT","instId":"BTC-USDT",)"
                        R"("last":"101.6","bidPx":"100","askPx":"101.7","vol24h":"1234","ts":"1700000004000"}]})");
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));
    // The acknowledgements carried no event.
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Subscribed; }), 0);

    venue_.ws.drop_connection();
    expect_repaired(texts, "/ws/v5/public");
    if (HasFatalFailure()) return;

    // The venue starts the new connection's book with a snapshot: nothing from before survives.
    venue_.ws.push_text(books("snapshot", R"([["98","5","0","1"]])", R"([["102","1","0","1"]])"));
    venue_.ws.push_text(trade(3, "101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

INSTANTIATE_TEST_SUITE_P(LiveAndDemo, OkxLive, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Demo" : "Live"; });

}  // namespace okx_live_test
}  // namespace tarvex::terminal

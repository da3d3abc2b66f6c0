// A terminal with a live source over a linear Bybit adapter at the loopback venue, through the
// real transports: subscription, backfill, pushed trades, book and ticker with its deltas, and a
// dropped stream whose repair re-sends the subscriptions and whose fresh snapshot replaces the book.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/bybit.hpp"

namespace tarvex::terminal {
namespace bybit_live_test {

using model::Event;
using Frame = net::testing::ReceivedFrame;

const model::Symbol BTC{"BTC", "USDT"};

std::string trade(std::string_view id, std::string_view price, int64_t time) {
    return R"({"topic":"publicTrade.BTCUSDT","type":"snapshot","ts":)" + std::to_string(time) + R"(,"data":[{"T":)" +
           std::to_string(time) + R"(,"s":"BTCUSDT","S":"Buy","v":"1.5","p":")" + std::string(price) +
           R"(","L":"PlusTick","i":")" + std::string(id) + R"(","BT":false}]})";
}

std::string book(std::string_view type, uint64_t update, std::string_view bids, std::string_view asks) {
    return R"({"topic":"orderbook.50.BTCUSDT","type":")" + std::string(type) + R"(","ts":1700000003000,"data":{"s":"BTCUSDT","b":)" +
           std::string(bids) + R"(,"a":)" + std::string(asks) + R"(,"u":)" + std::to_string(update) +
           R"(,"seq":1},"cts":1700000002999})";
}

std::string ticker_delta(std::string_view bid, std::string_view ask, int64_t time) {
    return R"({"topic":"tickers.BTCUSDT","type":"delta","data":{"symbol":"BTCUSDT","bid1Price":")" + std::string(bid) +
           R"(","ask1Price":")" + std::string(ask) + R"("},"cs":2,"ts":)" + std::to_string(time) + "}";
}

// Last, bid, ask and volume as the market shows them.
std::vector<std::string> quote(const SymbolState& state) {
    return {state.last.to_string(), state.bid.to_string(), state.ask.to_string(), state.volume.to_string()};
}

class BybitLive : public testing::LoopbackLiveFixture {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        // The venue lists the newest candle first.
        venue_.route("GET", "/v5/market/kline",
                     R"({"retCode":0,"retMsg":"OK","result":{"category":"linear","symbol":"BTCUSDT","list":[)"
                     R"(["1699999920000","101","103","100","102","7","700"],["1699999860000","100","102","99","101","5","500"]]}})");
        exchanges::bybit::BybitEndpoints endpoints;
        endpoints.rest = venue_.rest_endpoint();
        endpoints.stream = venue_.stream_endpoint();
        exchanges::AdapterConfig config;
        config.market = model::MarketKind::UsdMFutures;
        add_live(exchanges::bybit::make_bybit_adapter(venue_.setup(endpoints), config, exchanges::Credentials{}));
    }
};

TEST_F(BybitLive, StreamsBackfillsAndSurvivesADrop) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    const std::vector<Frame> texts{{Frame::Kind::Text, R"({"op":"subscribe","args":["publicTrade.BTCUSDT"]})"},
                                   {Frame::Kind::Text, R"({"op":"subscribe","args":["orderbook.50.BTCUSDT"]})"},
                                   {Frame::Kind::Text, R"({"op":"subscribe","args":["tickers.BTCUSDT"]})"}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/v5/public/linear"});
    EXPECT_EQ(venue_.requests_to("/v5/market/kline").at(0).target,
              "/v5/market/kline?category=linear&symbol=BTCUSDT&interval=1&limit=2");
    const SymbolState* backfilled = state(source_, BTC);
    ASSERT_NE(backfilled, nullptr);
    ASSERT_EQ(backfilled->candles.size(), 2u);
    EXPECT_EQ((*backfilled).candles[0].timestamp, 1699999860000);  // oldest first

    venue_.ws.push_text(book("snapshot", 10, R"([["100","1"],["99","2"]])", R"([["101","1"],["102","4"]])"));
    venue_.ws.push_text(trade("t1", "101.5", 1700000001000));
    venue_.ws.push_text(trade("t2", "101.6", 1700000002000));
    venue_.ws.push_text(book("delta", 11, R"([["100","3"]])", R"([["101","0"]])"));
    venue_.ws.push_text(
        R"({"topic":"tickers.BTCUSDT","type":"snapshot","data":{"symbol":"BTCUSDT","lastPrice":"101.6","bid1Price":"100","ask1Price":"101.7","volume24h":"1234","markPrice":"101.6"},"cs":1,"ts":1700000004000})");
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "4"}}));
    // A ticker delta carries only what changed: the rest is the ticker before it.
    venue_.ws.push_text(ticker_delta("100.5", "101.5", 1700000004100));
    ASSERT_TRUE(tick_until([&] { return state(source_, BTC)->ask.to_string() == "101.5"; }));
    EXPECT_EQ(quote(*state(source_, BTC)), (std::vector<std::string>{"101.6", "100.5", "101.5", "1234"}));

    // The venue drops the stream; its book moved on meanwhile.
    venue_.ws.drop_connection();
    const Event disconnected{Event::Disconnected{}};
    const Event reconnected{Event::Reconnected{}};
    ASSERT_TRUE(tick_until([&] { return std::ranges::find(seen_, reconnected) != seen_.end(); }));
    const auto dropped = std::ranges::find(seen_, disconnected);
    ASSERT_NE(dropped, seen_.end());
    EXPECT_EQ(*std::next(dropped), reconnected);
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(1), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/v5/public/linear", "/v5/public/linear"}));

    // The new connection starts with the venue's snapshots: no level from before the drop
    // survives, and no ticker delta lands on the ticker from before it.
    venue_.ws.push_text(ticker_delta("97", "104", 1700000004900));
    venue_.ws.push_text(book("snapshot", 50, R"([["98","5"]])", R"([["103","1"]])"));
    venue_.ws.push_text(trade("t3", "101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices(BTC).size() == 3; }));
    EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"103", "1"}}));
    EXPECT_EQ(quote(after), (std::vector<std::string>{"101.4", "100.5", "101.5", "1234"}));
    // Later ticks neither lose nor repeat a trade.
    ok(R"({"type":"Tick"})");
    EXPECT_EQ(tape_prices(BTC).size(), 3u);
}

}  // namespace bybit_live_test
}  // namespace tarvex::terminal

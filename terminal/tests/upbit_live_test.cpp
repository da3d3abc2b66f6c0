// A terminal with a live source over the Upbit adapter at the loopback venue, through the real
// transports: the connection's whole set of the one market code sent with each subscription and
// again on the repair, the backfill oldest first with its milliseconds unchanged, trades,
// whole-book orderbook messages and tickers in binary and gzip frames on Tick, the keep-alive's
// answer read as no market message, a dropped stream whose next orderbook message replaces the
// book, books and trades that cannot exist kept out, and a thin book's empty slots dropped.
#include <gtest/gtest.h>

#include <array>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/upbit.hpp"

namespace tarvex::terminal {
namespace upbit_live_test {

const model::Symbol BTC{"BTC", "KRW"};

std::string trade(std::string_view price, std::string_view ask_bid, int64_t time) {
    return R"({"type":"trade","code":"KRW-BTC","timestamp":)" + std::to_string(time) + R"(,"trade_timestamp":)" +
           std::to_string(time) + R"(,"trade_price":)" + std::string(price) + R"(,"trade_volume":1.5,"ask_bid":")" +
           std::string(ask_bid) + R"(","stream_type":"REALTIME"})";
}

// Units of (bid price, bid size, ask price, ask size).
std::string orderbook(std::vector<std::array<std::string_view, 4>> units) {
    std::string text = R"({"type":"orderbook","code":"KRW-BTC","timestamp":1700000003000,"orderbook_units":[)";
    for (size_t i = 0; i < units.size(); ++i) {
        if (i) text += ",";
        text += R"({"bid_price":)" + std::string(units[i][0]) + R"(,"bid_size":)" + std::string(units[i][1]) +
                R"(,"ask_price":)" + std::string(units[i][2]) + R"(,"ask_size":)" + std::string(units[i][3]) + "}";
    }
    return text + R"(],"stream_type":"REALTIME"})";
}

// The connection's whole set of the types given, each with the one market code, trades as they
// happen only.
std::string whole_set(std::vector<std::string_view> types) {
    std::string text = R"([{"ticket":"tvex-1700000000000"})";
    for (std::string_view type : types)
        text += R"(,{"type":")" + std::string(type) + R"(","codes":["KRW-BTC"])" + (type == "trade" ? R"(,"isOnlyRealtime":true})" : "}");
    return text + R"(,{"format":"DEFAULT"}])";
}

class UpbitLive : public testing::LoopbackLiveFixture {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        // The venue lists the newest candle first, its start in milliseconds.
        venue_.route("GET", "/v1/candles/minutes/1",
                     R"([{"market":"KRW-BTC","candle_date_time_utc":"2023-11-14T22:12:00","opening_price":101,"high_price":103,"low_price":100,"trade_price":102,"candle_acc_trade_volume":7},)"
                     R"({"market":"KRW-BTC","candle_date_time_utc":"2023-11-14T22:11:00","opening_price":100,"high_price":102,"low_price":99,"trade_price":101,"candle_acc_trade_volume":5}])");
        add_live(exchanges::upbit::make_upbit_adapter(
            venue_.setup(exchanges::upbit::UpbitEndpoints{venue_.rest_endpoint(), venue_.stream_endpoint()}),
            exchanges::AdapterConfig{}, exchanges::Credentials{}));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

TEST_F(UpbitLive, StreamsBackfillsAndSurvivesADrop) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-KRW"})");
    using Frame = net::testing::ReceivedFrame;
    // Each subscription sends the connection's whole set, which replaces the one before.
    const Frame all{Frame::Kind::Text, whole_set({"trade", "orderbook", "ticker"})};
    const std::vector<Frame> texts{{Frame::Kind::Text, whole_set({"trade"})},
                                   {Frame::Kind::Text, whole_set({"trade", "orderbook"})}, all};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/websocket/v1"});
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests().at(0).target, "/v1/candles/minutes/1?market=KRW-BTC&count=2");
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    venue_.ws.push_binary(R"({"status":"UP"})");
    venue_.ws.push_binary(orderbook({{"100", "1", "101", "1"}, {"99", "2", "102", "4"}}));
    venue_.ws.push_gzip(trade("101.5", "BID", 1700000001000));
    venue_.ws.push_binary(trade("101.6", "ASK", 1700000002000));
    // The next message holds the whole book: the ask at 101 has left it.
    venue_.ws.push_gzip(orderbook({{"100", "3", "101.7", "2"}, {"99", "2", "102", "4"}}));
    venue_.ws.push_binary(
        R"({"type":"ticker","code":"KRW-BTC","trade_price":101.6,"acc_trade_volume_24h":1234,"trade_timestamp":1700000004000})");
    ASSERT_TRUE(tick_until([&] { return state(source_, BTC)->ask.to_string() == "101.6"; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}, {"102", "4"}}));

    venue_.ws.drop_connection();
    expect_repaired({all}, "/websocket/v1");
    if (HasFatalFailure()) return;

    venue_.ws.push_binary(orderbook({{"98", "5", "103", "1"}}));
    venue_.ws.push_gzip(trade("101.4", "BID", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"103", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

TEST_F(UpbitLive, ABookOrTradeNoMarketCanHoldNeverReachesTheState) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-KRW"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    venue_.ws.push_binary(orderbook({{"100", "1", "101", "0"}, {"99", "0", "102", "4"}}));
    venue_.ws.push_binary(trade("0", "BID", 1700000001000));
    // A book with a level of price zero is skipped whole: the book before it stays.
    venue_.ws.push_binary(orderbook({{"100", "3", "101", "2"}, {"0", "2", "102", "4"}}));
    venue_.ws.push_gzip(trade("-101.5", "ASK", 1700000001500));
    venue_.ws.push_binary(trade("101.5", "BID", 1700000002000));
    ASSERT_TRUE(tick_until([&] { return !tape_prices().empty(); }));
    EXPECT_EQ(tape_prices(), std::vector<std::string>{"101.5"});
    const SymbolState& now = *state(source_, BTC);
    EXPECT_EQ(side(now.bids), (std::vector<std::pair<std::string, std::string>>{{"100", "1"}}));
    EXPECT_EQ(side(now.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "4"}}));
}

// Before: a book with an empty slot gave no event, so a thin market's book was never shown.
TEST_F(UpbitLive, AThinBooksEmptySlotsAreDroppedAndTheRestShown) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-KRW"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    venue_.ws.push_binary(orderbook({{"100", "1", "101", "1"}, {"99", "2", "0", "0"}, {"0", "0", "0", "0"}}));
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->bids.empty(); }));
    const SymbolState& now = *state(source_, BTC);
    EXPECT_EQ(side(now.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "1"}}));
    EXPECT_EQ(side(now.asks), (std::vector<std::pair<std::string, std::string>>{{"101", "1"}}));
}

}  // namespace upbit_live_test
}  // namespace tarvex::terminal

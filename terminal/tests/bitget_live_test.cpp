// A terminal with a live source over the Bitget adapter at the loopback venue, through the real
// transports, spot and futures: subscription, backfill, pushed trades, book and ticker,
// acknowledgements passed over, and a dropped stream whose snapshot replaces the book.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/bitget.hpp"

namespace tarvex::terminal {
namespace bitget_live_test {

using model::Event;
using model::MarketKind;

const model::Symbol BTC{"BTC", "USDT"};

std::string inst_type(MarketKind market) { return market == MarketKind::Spot ? "SPOT" : "USDT-FUTURES"; }

std::string arg(MarketKind market, std::string_view channel) {
    return R"({"instType":")" + inst_type(market) + R"(","channel":")" + std::string(channel) + R"(","instId":"BTCUSDT"})";
}

std::string trade(MarketKind market, int id, std::string_view price, int64_t time) {
    return R"({"action":"snapshot","arg":)" + arg(market, "trade") + R"(,"data":[{"ts":")" + std::to_string(time) +
           R"(","price":")" + std::string(price) + R"(","size":"1.5","side":"buy","tradeId":")" + std::to_string(id) +
           R"("}],"ts":)" + std::to_string(time) + "}";
}

// As the venue streams its books today: no checksum, each row numbered by its "seq" and the seq
// before it, "pseq" (0 on a snapshot).
std::string books(MarketKind market, std::string_view action, std::string_view bids, std::string_view asks,
                  uint64_t seq, uint64_t pseq) {
    return R"({"action":")" + std::string(action) + R"(","arg":)" + arg(market, "books") + R"(,"data":[{"asks":)" +
           std::string(asks) + R"(,"bids":)" + std::string(bids) + R"(,"ts":"1700000003000","seq":)" +
           std::to_string(seq) + R"(,"pseq":)" + std::to_string(pseq) + R"(}],"ts":1700000003000})";
}

std::string subscribe_text(MarketKind market, std::string_view channel) {
    return R"({"op":"subscribe","args":[)" + arg(market, channel) + "]}";
}

// The channels of the market joined in one request, as a new connection restores them.
std::string restore_text(MarketKind market) {
    return R"({"op":"subscribe","args":[)" + arg(market, "trade") + "," + arg(market, "books") + "," +
           arg(market, "ticker") + "]}";
}

class BitgetLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<MarketKind> {
protected:
    void SetUp() override {
        build(R"({"backfill":2})");
        const bool futures = GetParam() == MarketKind::UsdMFutures;
        // The venue lists the oldest candle first.
        venue_.route("GET", futures ? "/api/v2/mix/market/candles" : "/api/v2/spot/market/candles",
                     R"({"code":"00000","msg":"success","requestTime":1700000000000,"data":[)"
                     R"(["1699999860000","100","102","99","101","5","500","500"],)"
                     R"(["1699999920000","101","103","100","102","7","700","700"]]})");
        exchanges::bitget::BitgetEndpoints endpoints{venue_.rest_endpoint(), venue_.stream_endpoint()};
        exchanges::AdapterConfig config;
        config.market = GetParam();
        add_live(exchanges::bitget::make_bitget_adapter(venue_.setup(endpoints), config, exchanges::Credentials{}));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

TEST_P(BitgetLive, StreamsBackfillsAndSurvivesADrop) {
    const MarketKind market = GetParam();
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{{Frame::Kind::Text, subscribe_text(market, "trade")},
                                   {Frame::Kind::Text, subscribe_text(market, "books")},
                                   {Frame::Kind::Text, subscribe_text(market, "ticker")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/v2/ws/public"});
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests().at(0).target,
              market == MarketKind::Spot
                  ? "/api/v2/spot/market/candles?symbol=BTCUSDT&granularity=1min&limit=2"
                  : "/api/v2/mix/market/candles?symbol=BTCUSDT&granularity=1m&limit=2&productType=USDT-FUTURES");
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    for (std::string_view channel : {"trade", "books", "ticker"})
        venue_.ws.push_text(R"({"event":"subscribe","arg":)" + arg(market, channel) + "}");
    venue_.ws.push_text(books(market, "snapshot", R"([["100","1"],["99","2"]])", R"([["101","1"]])", 427583461144, 0));
    venue_.ws.push_text(trade(market, 1, "101.5", 1700000001000));
    venue_.ws.push_text(trade(market, 2, "101.6", 1700000002000));
    venue_.ws.push_text(
        books(market, "update", R"([["100","3"]])", R"([["101","0"],["101.7","2"]])", 427583480559, 427583461144));
    venue_.ws.push_text(R"({"action":"snapshot","arg":)" + arg(market, "ticker") +
                        R"(,"data":[{"instId":"BTCUSDT","lastPr":"101.6","bidPr":"100","askPr":"101.7","baseVolume":"1234",)"
                        R"("markPrice":"101.5","fundingRate":"0.0001","indexPrice":"101.4","ts":"1700000004000"}],"ts":1700000004000})");
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.bid.to_string(), "100");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));
    // The acknowledgements carried no event, and nothing watches the derivatives values.
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Subscribed; }), 0);
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Derivatives; }), 0);

    venue_.ws.drop_connection();
    expect_repaired({{Frame::Kind::Text, restore_text(market)}}, "/v2/ws/public");
    if (HasFatalFailure()) return;

    // The venue starts the new connection's book with a snapshot: nothing from before survives.
    venue_.ws.push_text(books(market, "snapshot", R"([["98","5"]])", R"([["102","1"]])", 427583480664, 0));
    venue_.ws.push_text(trade(market, 3, "101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

INSTANTIATE_TEST_SUITE_P(SpotAndFutures, BitgetLive, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return info.param == MarketKind::Spot ? "Spot" : "UsdMFutures";
                         });

}  // namespace bitget_live_test
}  // namespace tarvex::terminal

// A terminal with a live source over the KuCoin adapter at the loopback venue, through the real
// transports, on spot and on futures: a stream opened with a public token, subscription,
// backfill, pushed trades, book and ticker, a dropped stream reopened with a fresh token after
// which the book is the venue's again, and changes that only move the sequence on.
#include <gtest/gtest.h>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/kucoin.hpp"

namespace tarvex::terminal {
namespace kucoin_live_test {

using model::MarketKind;
using net::testing::ReceivedFrame;

const model::Symbol BTC{"BTC", "USDT"};

// The wire texts of one market kind.
struct Market {
    MarketKind kind;
    std::string_view venue_text;  // BTC-USDT or XBTUSDTM
    std::string_view trade_topic;
    std::string_view book_topic;
    std::string_view ticker_topic;
    // The REST candles and book of the market's host, in its own form.
    std::string_view candle_path;
    std::string_view candle_target;
    std::string_view candle_rows;
    std::string_view book_path;
    std::string_view book_target;
    std::string_view first_book;
    std::string_view second_book;

    std::string subscribe_text(std::string_view topic) const {
        return R"({"id":"1700000000000","type":"subscribe","topic":")" + std::string(topic) + ":" +
               std::string(venue_text) + R"(","response":true})";
    }
    std::string message(std::string_view topic, std::string data) const {
        return R"({"type":"message","topic":")" + std::string(topic) + ":" + std::string(venue_text) +
               R"(","data":)" + data + "}";
    }
    std::string trade(std::string_view price, int64_t time_ms) const {
        if (kind == MarketKind::Spot)
            return message(trade_topic, R"({"price":")" + std::string(price) + R"(","size":"1.5","side":"buy","time":")" +
                                            std::to_string(time_ms) + "000000\"}");
        return message(trade_topic, R"({"price":")" + std::string(price) + R"(","size":2,"side":"buy","ts":)" +
                                        std::to_string(time_ms) + "000000}");
    }
    // One bid change (a spot message may carry several; futures carries one per message).
    std::string bid(uint64_t sequence, std::string_view price, std::string_view size) const {
        if (kind == MarketKind::Spot)
            return message(book_topic, R"({"changes":{"bids":[[")" + std::string(price) + R"(",")" + std::string(size) +
                                           R"(","0"]],"asks":[]},"sequenceStart":)" + std::to_string(sequence) + R"(,"sequenceEnd":)" + std::to_string(sequence) +
                                           R"(,"time":1700000003000})");
        return message(book_topic, R"({"sequence":)" + std::to_string(sequence) + R"(,"change":")" + std::string(price) +
                                       ",buy," + std::string(size) + R"(","timestamp":1700000003000})");
    }
    std::string ask(uint64_t sequence, std::string_view price, std::string_view size) const {
        if (kind == MarketKind::Spot)
            return message(book_topic, R"({"changes":{"bids":[],"asks":[[")" + std::string(price) + R"(",")" +
                                           std::string(size) + R"(","0"]]},"sequenceStart":)" + std::to_string(sequence) + R"(,"sequenceEnd":)" + std::to_string(sequence) +
                                           R"(,"time":1700000003000})");
        return message(book_topic, R"({"sequence":)" + std::to_string(sequence) + R"(,"change":")" + std::string(price) +
                                       ",sell," + std::string(size) + R"(","timestamp":1700000003000})");
    }
    // A change that moves the sequence on and leaves the book as it is: a row of price 0 and size 0.
    std::string marker(uint64_t sequence) const {
        const std::string seq = std::to_string(sequence);
        if (kind == MarketKind::Spot)
            return message(book_topic, R"({"changes":{"asks":[["0","0",")" + seq + R"("]],"bids":[]},"sequenceStart":)" + seq +
                                           R"(,"sequenceEnd":)" + seq + "}");
        return message(book_topic, R"({"sequence":)" + seq + R"(,"change":"0,sell,0","timestamp":1700000003000})");
    }
    std::string ticker() const {
        if (kind == MarketKind::Spot)
            return message(ticker_topic, R"({"price":"101.6","bestBid":"100","bestAsk":"101.7","size":"1234","time":1700000004000})");
        return message(ticker_topic, R"({"price":"101.6","bestBidPrice":"100","bestAskPrice":"101.7","ts":1700000004000000000})");
    }
};

// Spot candles come newest first, columns start (seconds), open, close, high, low, volume;
// futures candles oldest first, columns start (milliseconds), open, high, low, close, volume.
const Market spot{MarketKind::Spot, "BTC-USDT", "/market/match", "/market/level2", "/market/ticker",
                  "/api/v1/market/candles", "/api/v1/market/candles?symbol=BTC-USDT&type=1min",
                  R"([["1699999920","101","102","103","100","7"],["1699999860","100","101","102","99","5"]])",
                  "/api/v1/market/orderbook/level2_100", "/api/v1/market/orderbook/level2_100?symbol=BTC-USDT",
                  R"({"sequence":"100","bids":[["100","1"],["99","2"]],"asks":[["101","1"]]})",
                  R"({"sequence":"200","bids":[["98","5"]],"asks":[["102","1"]]})"};
const Market futures{MarketKind::UsdMFutures, "XBTUSDTM", "/contractMarket/execution", "/contractMarket/level2",
                     "/contractMarket/ticker", "/api/v1/kline/query",
                     "/api/v1/kline/query?symbol=XBTUSDTM&granularity=1&from=1699999880000&to=1700000000000",
                     R"([[1699999860000,100,102,99,101,5],[1699999920000,101,103,100,102,7]])",
                     "/api/v1/level2/depth100", "/api/v1/level2/depth100?symbol=XBTUSDTM",
                     R"({"symbol":"XBTUSDTM","sequence":100,"bids":[[100,1],[99,2]],"asks":[[101,1]],"ts":1700000000000000000})",
                     R"({"symbol":"XBTUSDTM","sequence":200,"bids":[[98,5]],"asks":[[102,1]],"ts":1700000006000000000})"};

std::string envelope(std::string_view data) { return R"({"code":"200000","data":)" + std::string(data) + "}"; }

class KucoinLive : public testing::LoopbackLiveFixture {
protected:
    void start(const Market& market) {
        build(R"({"backfill":2})");
        venue_.route("GET", std::string(market.candle_path), envelope(market.candle_rows));
        venue_.route("GET", std::string(market.book_path), envelope(market.first_book));
        // Every connection goes where a public token's server says: the venue's own stream.
        venue_.route("POST", "/api/v1/bullet-public",
                     envelope(R"({"token":"public-token","instanceServers":[{"endpoint":")" + venue_.ws.url("/") +
                              R"(","encrypt":true,"protocol":"websocket","pingInterval":18000,"pingTimeout":10000}]})"));
        exchanges::kucoin::KucoinEndpoints endpoints;
        endpoints.spot_rest = endpoints.futures_rest = venue_.rest_endpoint();
        endpoints.spot_stream = endpoints.futures_stream = venue_.stream_endpoint();
        exchanges::AdapterConfig config;
        config.market = market.kind;
        add_live(exchanges::kucoin::make_kucoin_adapter(venue_.setup(endpoints), config, exchanges::Credentials{}));
    }

    void streams_backfills_and_survives_a_drop(const Market& market) {
        start(market);
        ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
        const std::vector<ReceivedFrame> texts{{ReceivedFrame::Kind::Text, market.subscribe_text(market.trade_topic)},
                                               {ReceivedFrame::Kind::Text, market.subscribe_text(market.book_topic)},
                                               {ReceivedFrame::Kind::Text, market.subscribe_text(market.ticker_topic)}};
        ASSERT_TRUE(venue_.ws.wait_for_frames(3));
        EXPECT_EQ(venue_.ws.frames(), texts);
        EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{token_target(0)});
        EXPECT_EQ(venue_.requests_to(market.candle_path).at(0).target, market.candle_target);
        const SymbolState* seeded = state(source_, BTC);
        ASSERT_NE(seeded, nullptr);
        ASSERT_EQ(seeded->candles.size(), 2u);
        EXPECT_EQ(seeded->candles[0].timestamp, 1699999860000);
        EXPECT_EQ(seeded->candles[1].timestamp, 1699999920000);

        venue_.ws.push_text(market.trade("101.5", 1700000001000));
        venue_.ws.push_text(market.trade("101.6", 1700000002000));
        venue_.ws.push_text(market.bid(101, "100", "3"));
        venue_.ws.push_text(market.ask(102, "101", "0"));
        venue_.ws.push_text(market.ticker());
        ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
        EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6"}));
        const SymbolState& before = *state(source_, BTC);
        EXPECT_EQ(before.last.to_string(), "101.6");
        // The trades fold into the candle of their minute.
        ASSERT_TRUE(before.forming);
        EXPECT_EQ(before.forming->timestamp, 1699999980000);
        EXPECT_EQ(before.forming->close, 101.6);
        EXPECT_EQ(before.ask.to_string(), "101.7");
        // The snapshot, then the changes it did not cover.
        EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
        EXPECT_TRUE(before.asks.empty());
        EXPECT_EQ(venue_.requests_to(market.book_path).at(0).target, market.book_target);

        // The venue drops the stream; during the gap its book lost the levels at 100 and 99.
        venue_.clear_route("GET", std::string(market.book_path));
        venue_.route("GET", std::string(market.book_path), envelope(market.second_book));
        venue_.ws.drop_connection();
        expect_repaired_with_a_fresh_token(texts);

        venue_.ws.push_text(market.bid(150, "96", "9"));  // covered by the new snapshot
        venue_.ws.push_text(market.bid(201, "97", "1"));
        venue_.ws.push_text(market.trade("101.4", 1700000005000));
        ASSERT_TRUE(tick_until([&] { return tape_prices(BTC).size() == 3; }));
        EXPECT_EQ(tape_prices(BTC), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
        const SymbolState& after = *state(source_, BTC);
        EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"97", "1"}, {"98", "5"}}));
        EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
        EXPECT_EQ(venue_.requests_to(market.book_path).size(), 2u);
    }


    // The upgrade target of the n-th connection: the token, and a connectId of its own.
    static std::string token_target(uint64_t n) {
        return "/?token=public-token&connectId=" + std::to_string(1'700'000'000'000 + n);
    }

    // After the venue dropped the stream: the source saw the drop, then the repair, and the new
    // connection, opened with a token asked afresh, was sent `texts` again in order.
    void expect_repaired_with_a_fresh_token(const std::vector<ReceivedFrame>& texts) {
        expect_repaired(texts, std::vector<std::string>{token_target(0), token_target(1)});
        EXPECT_EQ(venue_.requests_to("/api/v1/bullet-public").size(), 2u);
    }

    // Before: each marker broke the sequence, and the change after it fetched the book again.
    void markers_move_the_sequence_on(const Market& market) {
        start(market);
        ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
        ASSERT_TRUE(venue_.ws.wait_for_frames(3));
        venue_.ws.push_text(market.bid(101, "100", "3"));
        venue_.ws.push_text(market.marker(102));
        venue_.ws.push_text(market.ask(103, "101", "0"));
        venue_.ws.push_text(market.marker(104));
        venue_.ws.push_text(market.bid(105, "98", "4"));
        venue_.ws.push_text(market.marker(106));
        venue_.ws.push_text(market.trade("101.5", 1700000001000));
        ASSERT_TRUE(tick_until([&] { return tape_prices(BTC).size() == 1; }));
        const SymbolState& now = *state(source_, BTC);
        EXPECT_EQ(side(now.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "4"}, {"99", "2"}, {"100", "3"}}));
        EXPECT_TRUE(now.asks.empty());
        EXPECT_EQ(venue_.requests_to(market.book_path).size(), 1u);
    }
};

TEST_F(KucoinLive, SpotStreamsBackfillsAndSurvivesADrop) { streams_backfills_and_survives_a_drop(spot); }

TEST_F(KucoinLive, FuturesStreamsBackfillsAndSurvivesADrop) { streams_backfills_and_survives_a_drop(futures); }

TEST_F(KucoinLive, SpotSequenceMarkersKeepTheBookWithoutAFetch) { markers_move_the_sequence_on(spot); }

TEST_F(KucoinLive, FuturesPlaceholderChangesKeepTheBookWithoutAFetch) { markers_move_the_sequence_on(futures); }

}  // namespace kucoin_live_test
}  // namespace tarvex::terminal

// A terminal with a live source over the Binance adapter at the loopback venue, through the real
// transports: subscription, backfill, pushed trades, book and ticker, and a dropped stream.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/binance.hpp"

namespace tarvex::terminal {
namespace binance_live_test {

using model::Event;

// The venue writes this market as BTCUSDT and the terminal's commands as BTC-USDT; both must lead
// to this one symbol.
const model::Symbol BTC{"BTC", "USDT"};

// A trade text as the venue pushes it. The price is passed as text so that the decimal arrives
// exactly as written, and one time serves as both event and trade time.
std::string trade(int id, std::string_view price, int64_t time) {
    return R"({"e":"trade","E":)" + std::to_string(time) + R"(,"s":"BTCUSDT","t":)" + std::to_string(id) +
           R"(,"p":")" + std::string(price) + R"(","q":"1.5","T":)" + std::to_string(time) + R"(,"m":false})";
}

// first and last are the range of update ids the text covers, which decides how it joins a
// snapshot. bids and asks are ready JSON arrays of price and quantity pairs, "[]" for an untouched
// side.
std::string depth_update(uint64_t first, uint64_t last, std::string_view bids, std::string_view asks) {
    return R"({"e":"depthUpdate","E":1700000003000,"s":"BTCUSDT","U":)" + std::to_string(first) + R"(,"u":)" +
           std::to_string(last) + R"(,"b":)" + std::string(bids) + R"(,"a":)" + std::string(asks) + "}";
}

std::string subscribe_text(std::string_view stream, int id) {
    return R"({"method":"SUBSCRIBE","params":[")" + std::string(stream) + R"("],"id":)" + std::to_string(id) + "}";
}

// Gives each test a loopback venue with prepared REST answers and a live source connected to it.
// The routes are set before the source is added, so they are there for its first request.
class BinanceLive : public testing::LoopbackLiveFixture {
protected:
    void SetUp() override {
        // The backfill of 2 returns in the test as limit=2 in the klines request and as two stored
        // candles.
        build(R"({"backfill":2})");
        venue_.route("GET", "/api/v3/klines",
                     R"([[1699999860000,"100","102","99","101","5"],[1699999920000,"101","103","100","102","7"]])");
        // This snapshot covers updates up to 100, so the update 101 to 102 pushed later follows it
        // without a gap.
        venue_.route("GET", "/api/v3/depth", R"({"lastUpdateId":100,"bids":[["100","1"],["99","2"]],"asks":[["101","1"]]})");
        exchanges::binance::BinanceEndpoints endpoints;
        endpoints.spot_rest = venue_.rest_endpoint();
        endpoints.spot_stream = venue_.stream_endpoint();
        exchanges::AdapterConfig config;
        // On the wall clock: the connection's texts are paced by it.
        add_live(exchanges::binance::make_binance_adapter(venue_.setup(endpoints, exchanges::system_clock_ms), config,
                                                          exchanges::Credentials{}));
    }

    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

// Follows one subscription through its whole life: stream requests and backfill, pushed events, a
// dropped connection, and a fresh book with an unbroken tape afterwards.
TEST_F(BinanceLive, StreamsBackfillsAndSurvivesADrop) {
    const std::string subscribe = R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})";
    ok(subscribe);
    // The first stream at once; the two that waited for the spot connection's pacing in one
    // request a quarter of a second later, at a tick.
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{
        {Frame::Kind::Text, subscribe_text("btcusdt@trade", 1)},
        {Frame::Kind::Text, R"({"method":"SUBSCRIBE","params":["btcusdt@depth","btcusdt@ticker"],"id":2})"}};
    // Waits for at least two frames rather than exactly two, so a surplus one shows up in the
    // comparison below.
    ASSERT_TRUE(tick_until([&] { return venue_.ws.frames().size() >= 2; }));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{"/ws"});
    EXPECT_EQ(venue_.requests_to("/api/v3/klines").at(0).target, "/api/v3/klines?symbol=BTCUSDT&interval=1m&limit=2");
    ASSERT_NE(state(source_, BTC), nullptr);
    EXPECT_EQ(state(source_, BTC)->candles.size(), 2u);

    venue_.ws.push_text(trade(1, "101.5", 1700000001000));
    venue_.ws.push_text(trade(2, "101.6", 1700000002000));
    // The bid at 100 goes from 1 to 3, and the quantity of 0 removes the only ask.
    venue_.ws.push_text(depth_update(101, 102, R"([["100","3"]])", R"([["101","0"]])"));
    venue_.ws.push_text(R"({"e":"24hrTicker","E":1700000004000,"s":"BTCUSDT","c":"101.6","b":"100","a":"101.7","v":"1234"})");
    // Only a ticker sets ask, and it is pushed last, so a value here means the ticker has been
    // applied.
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    // A reference to the live state, not a copy, so the checks on it must come before the drop.
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    // The snapshot, then the update it did not cover.
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_TRUE(before.asks.empty());
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").at(0).target, "/api/v3/depth?symbol=BTCUSDT&limit=1000");

    // The venue drops the stream; during the gap its book lost the level at 100 and 99.
    venue_.clear_route("GET", "/api/v3/depth");
    // Put in place before the drop, so the snapshot fetched for the new connection is this one.
    venue_.route("GET", "/api/v3/depth", R"({"lastUpdateId":200,"bids":[["98","5"]],"asks":[["102","1"]]})");
    venue_.ws.drop_connection();
    const Event disconnected{Event::Disconnected{}};
    const Event reconnected{Event::Reconnected{}};
    ASSERT_TRUE(tick_until([&] { return std::ranges::find(seen_, reconnected) != seen_.end(); }));
    const auto dropped = std::ranges::find(seen_, disconnected);
    ASSERT_NE(dropped, seen_.end());
    // Nothing may come between the two events. The assertion above keeps std::next from stepping
    // past the end.
    EXPECT_EQ(*std::next(dropped), reconnected);
    ASSERT_TRUE(venue_.ws.wait_for_connections(2));
    // Connections are counted from zero here, so 1 is the second one.
    ASSERT_TRUE(venue_.ws.wait_for_frames(1));
    // The new connection is sent every stream in one request.
    EXPECT_EQ(venue_.ws.frames(1),
              (std::vector<Frame>{{Frame::Kind::Text,
                                   R"({"method":"SUBSCRIBE","params":["btcusdt@trade","btcusdt@depth","btcusdt@ticker"],"id":3})"}}));
    EXPECT_EQ(venue_.ws.upgrade_targets(), (std::vector<std::string>{"/ws", "/ws"}));

    // The update covers 199 to 201 and the new snapshot ends at 200, so they overlap and the
    // update still applies: the bid at 97 joins the one at 98, while 99 and 100 from the old book
    // are gone.
    venue_.ws.push_text(depth_update(199, 201, R"([["97","1"]])", "[]"));
    venue_.ws.push_text(trade(3, "101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    // The tape keeps its trades across the drop, whereas the book starts again from the snapshot.
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"97", "1"}, {"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    // One snapshot for each connection, with no extra request for the overlapping update.
    EXPECT_EQ(venue_.requests_to("/api/v3/depth").size(), 2u);
}

}  // namespace binance_live_test
}  // namespace tarvex::terminal

// A terminal with a live source over the HTX adapter at the loopback venue, through the real
// transports, spot and linear swaps: subscription, backfill in milliseconds oldest first, pings
// answered with their value, gzip-framed trades, depth and tickers on Tick, a dropped stream
// whose next depth push replaces the book, and books and trades that cannot exist kept out.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/htx.hpp"

namespace tarvex::terminal {
namespace htx_live_test {

using model::Event;
using model::MarketKind;

// The commands below name this market "BTC-USDT"; the states and the tape are looked up under this
// symbol.
const model::Symbol BTC{"BTC", "USDT"};

// Spot markets are spelled btcusdt, joined and in lower case, while the swaps keep BTC-USDT. The
// channel names and subscription ids built below use this spelling, so a change here alters both
// the pushes and the expected texts.
std::string venue_text(MarketKind market) { return market == MarketKind::Spot ? "btcusdt" : "BTC-USDT"; }

// A push holding one buy of 1.5. The price goes in unquoted as a JSON number, so a caller can pass
// "0" or "-101.5" and still get a well-formed frame.
std::string trade(MarketKind market, std::string_view price, int64_t time) {
    // The id in the data is about 1.37e26, more than a 64-bit integer can hold, so reading it as
    // one would fail; the small number is in tradeId.
    return R"({"ch":"market.)" + venue_text(market) + R"(.trade.detail","ts":)" + std::to_string(time) +
           R"(,"tick":{"id":1,"ts":)" + std::to_string(time) + R"(,"data":[{"id":1.3700544510913463e+26,"ts":)" +
           std::to_string(time) + R"(,"tradeId":1,"amount":1.5,"price":)" + std::string(price) + R"(,"direction":"buy"}]}})";
}

// Both sides are raw JSON arrays of [price, size], best level first, pasted in as they are. The
// two times are fixed, so pushes differ only in their levels and in the version, which the tests
// raise with each push.
std::string depth(MarketKind market, int version, std::string_view bids, std::string_view asks) {
    return R"({"ch":"market.)" + venue_text(market) + R"(.depth.step0","ts":1700000003000,"tick":{"bids":)" + std::string(bids) +
           R"(,"asks":)" + std::string(asks) + R"(,"version":)" + std::to_string(version) + R"(,"ts":1700000002999}})";
}

// The two kinds differ in shape: the swap detail sends close and amount as strings, and bid and
// ask as [price, size] pairs. Both carry the same last price, ask and base amount, so one set of
// expectations serves both.
std::string ticker(MarketKind market) {
    if (market == MarketKind::Spot)
        return R"({"ch":"market.btcusdt.ticker","ts":1700000004000,"tick":{"close":101.6,"lastPrice":101.6,"bid":100,"ask":101.7,"amount":1234,"vol":125370.4}})";
    return R"({"ch":"market.BTC-USDT.detail","ts":1700000004000,"tick":{"close":"101.6","bid":[100,3],"ask":[101.7,2],"amount":"1234"}})";
}

// The test compares these with the received frames as whole strings, so the order of the keys
// matters as well as their values.
std::string sub(MarketKind market, std::string_view kind) {
    return R"({"sub":"market.)" + venue_text(market) + "." + std::string(kind) + R"(","id":")" + venue_text(market) + R"("})";
}

class HtxLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<MarketKind> {
protected:
    void SetUp() override {
        // The backfill of 2 comes back as size=2 in the request target, and the route below holds
        // exactly two candles.
        build(R"({"backfill":2})");
        // The venue lists the newest candle first, its start in whole seconds.
        venue_.route("GET", spot() ? "/market/history/kline" : "/linear-swap-ex/market/history/kline",
                     R"({"ch":"market.x.kline.1min","status":"ok","ts":1,"data":[)"
                     R"({"id":1699999920,"open":101,"close":102,"low":100,"high":103,"amount":7},)"
                     R"({"id":1699999860,"open":100,"close":101,"low":99,"high":102,"amount":5}]})");
        const auto rest = venue_.rest_endpoint();
        const auto stream = venue_.stream_endpoint();
        exchanges::AdapterConfig config;
        config.market = GetParam();
        // Spot and swap endpoints all lead to the same loopback servers, so config.market alone
        // separates the two runs, and the request target and upgrade path show which one the
        // adapter chose.
        add_live(exchanges::htx::make_htx_adapter(venue_.setup(exchanges::htx::HtxEndpoints{rest, rest, stream, stream}), config,
                                                  exchanges::Credentials{}));
    }

    bool spot() const { return GetParam() == MarketKind::Spot; }
    // Hides the fixture's function of the same name, so the call has to be qualified: unqualified,
    // it would find only this overload, which takes no symbol.
    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }
};

TEST_P(HtxLive, StreamsBackfillsAnswersPingsAndSurvivesADrop) {
    const MarketKind market = GetParam();
    const std::string path = spot() ? "/ws" : "/linear-swap-ws";
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{{Frame::Kind::Text, sub(market, "trade.detail")},
                                   {Frame::Kind::Text, sub(market, "depth.step0")},
                                   {Frame::Kind::Text, sub(market, spot() ? "ticker" : "detail")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{path});
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests().at(0).target, spot() ? "/market/history/kline?symbol=btcusdt&period=1min&size=2"
                                                     : "/linear-swap-ex/market/history/kline?contract_code=BTC-USDT&period=1min&size=2");
    // No Tick has been sent yet, so the backfill has to reach the state through the subscription
    // itself.
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    // The route lists 1699999920 first, yet the older start comes first here, and each is
    // multiplied by 1000.
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    venue_.ws.push_gzip(R"({"id":")" + venue_text(market) + R"(","status":"ok","subbed":"x","ts":1})");
    venue_.ws.push_gzip(R"({"ping":1700000000123})");
    venue_.ws.push_gzip(depth(market, 10, "[[100,1],[99,2]]", "[[101,1]]"));
    venue_.ws.push_gzip(trade(market, "101.5", 1700000001000));
    venue_.ws.push_gzip(trade(market, "101.6", 1700000002000));
    // The next push holds the whole book: the level at 101 has left it.
    venue_.ws.push_gzip(depth(market, 11, "[[100,3],[99,2]]", "[[101.7,2]]"));
    venue_.ws.push_gzip(ticker(market));
    // The ticker was pushed last over a single connection, so once its ask shows, the depth and
    // trades sent ahead of it have been handled too.
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    // The ticker's volume is the base traded, not the quote turnover.
    EXPECT_EQ(before.volume.to_string(), "1234");
    // The state's bids run from the lowest price up, so the best is last, the reverse of the
    // pushed order. The size 3 at 100 comes from version 11; version 10 had 1.
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "3"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));
    // Three subscriptions and one pong make four frames. The wait is needed because the pong
    // reaches the venue in its own time. The ping came gzipped, but its answer is plain text.
    ASSERT_TRUE(venue_.ws.wait_for_frames(4));
    EXPECT_EQ(venue_.ws.frames().back(), (Frame{Frame::Kind::Text, R"({"pong":1700000000123})"}));
    // The acknowledgement pushed first must not surface as an event.
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Subscribed; }), 0);

    venue_.ws.drop_connection();
    expect_repaired(texts, path);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;

    // This book shares no level with the one before the drop, so any level left over from the old
    // book would show in the checks below.
    venue_.ws.push_gzip(depth(market, 20, "[[98,5]]", "[[102,1]]"));
    venue_.ws.push_gzip(trade(market, "101.4", 1700000005000));
    // The trade follows the depth on the same connection, so a third price on the tape means the
    // new book is in.
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

// Impossible values are refused in two ways: a level of size zero is left out while the rest of
// its book is kept, but a price of zero costs the whole book.
TEST_P(HtxLive, ABookOrTradeNoMarketCanHoldNeverReachesTheState) {
    const MarketKind market = GetParam();
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USDT"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    // Of these four levels only 100 and 101 have a size, so they alone make up the book that
    // version 11 must not replace.
    venue_.ws.push_gzip(depth(market, 10, "[[100,1],[99,0]]", "[[101,1],[102,0]]"));
    venue_.ws.push_gzip(trade(market, "0", 1700000001000));
    // A book with a level of price zero is refused whole: the book before it stays.
    venue_.ws.push_gzip(depth(market, 11, "[[100,3],[0,2]]", "[[101,2]]"));
    venue_.ws.push_gzip(trade(market, "-101.5", 1700000001500));
    // The one sound trade goes last: when it reaches the tape, the bad pushes before it have had
    // their chance to show, which gives the checks for their absence a meaning.
    venue_.ws.push_gzip(trade(market, "101.5", 1700000002000));
    ASSERT_TRUE(tick_until([&] { return !tape_prices().empty(); }));
    EXPECT_EQ(tape_prices(), std::vector<std::string>{"101.5"});
    const SymbolState& now = *state(source_, BTC);
    // Had version 11 been taken even in part, the size at 100 would be 3 and the one at 101 would
    // be 2.
    EXPECT_EQ(side(now.bids), (std::vector<std::pair<std::string, std::string>>{{"100", "1"}}));
    EXPECT_EQ(side(now.asks), (std::vector<std::pair<std::string, std::string>>{{"101", "1"}}));
}

// The same tests run once for each market kind; the linear swaps go under UsdMFutures.
INSTANTIATE_TEST_SUITE_P(SpotAndLinear, HtxLive, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         [](const ::testing::TestParamInfo<MarketKind>& info) {
                             return info.param == MarketKind::Spot ? "Spot" : "UsdMFutures";
                         });

}  // namespace htx_live_test
}  // namespace tarvex::terminal

// A terminal with a live source over the Kraken adapter at the loopback venue, through the real
// transports, spot and Futures: subscription texts, backfill in milliseconds, books, trades and
// tickers on Tick, trades that build the chart's candles at their own times, a dropped stream
// whose fresh book snapshot replaces the book, and a venue whose books fail their checksum, which
// are asked for again on the same connection, paced, and whose book, once it recovers, is the
// terminal's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <thread>

#include "support/loopback_live.hpp"
#include "tarvex/exchanges/kraken.hpp"
#include "tarvex/exchanges/utc_time.hpp"

namespace tarvex::terminal {
namespace kraken_live_test {

using model::Event;
using model::MarketKind;

const model::Symbol BTC{"BTC", "USD"};

class KrakenLive : public testing::LoopbackLiveFixture, public ::testing::WithParamInterface<MarketKind> {
protected:
    void SetUp() override {
        build(terminal_config());
        // Spot rows start in whole seconds, Futures candles in milliseconds.
        if (spot()) {
            venue_.route("GET", "/0/public/OHLC",
                         R"({"error":[],"result":{"XXBTZUSD":[[1699999860,"100","102","99","101","100.5","5",3],)"
                         R"([1699999920,"101","103","100","102","101.5","7",4]],"last":1699999920}})");
        } else {
            venue_.route("GET", "/api/charts/v1/trade/PF_XBTUSD/1m",
                         R"({"candles":[{"time":1699999860000,"open":"100","high":"102","low":"99","close":"101","volume":"5"},)"
                         R"({"time":1699999920000,"open":"101","high":"103","low":"100","close":"102","volume":"7"}],"more_candles":false})");
        }
        const auto rest = venue_.rest_endpoint();
        const auto stream = venue_.stream_endpoint();
        exchanges::AdapterConfig config;
        config.market = GetParam();
        auto adapter = exchanges::kraken::make_kraken_adapter(
            venue_.setup(exchanges::kraken::KrakenEndpoints{rest, stream, stream, rest, stream}, adapter_clock()), config,
            exchanges::Credentials{});
        source_ = terminal->next_source_id++;
        terminal->sources.push_back(std::make_unique<LiveSource>(
            source_, std::make_unique<testing::RecordingExchange>(std::move(adapter), seen_), live_clock()));
    }

    virtual std::string terminal_config() const { return R"({"backfill":2})"; }
    // The clock the live source reads its back-off by, and the adapter's wall clock.
    virtual LiveSource::Clock live_clock() {
        return [] { return LiveSource::MonotonicClock::now(); };
    }
    virtual exchanges::WallClock adapter_clock() {
        return [] { return uint64_t{1'700'000'000'000}; };
    }

    bool spot() const { return GetParam() == MarketKind::Spot; }
    mutable std::vector<std::pair<std::string, std::string>> held_bids_, held_asks_;  // the venue's book
    std::vector<std::string> tape_prices() const { return LoopbackLiveFixture::tape_prices(BTC); }

    std::string sub(std::string_view channel) const {
        if (spot())
            return R"({"method":"subscribe","params":{"channel":")" + std::string(channel) + R"(","symbol":["BTC/USD"]}})";
        return R"({"event":"subscribe","feed":")" + std::string(channel) + R"(","product_ids":["PF_XBTUSD"]})";
    }
    std::string trade(std::string_view price, int64_t time) const {
        if (spot()) {
            // The venue's time to the microsecond: "2023-11-14T22:13:21.000456Z".
            std::string stamp = exchanges::utc_timestamp_text(time);
            stamp.insert(stamp.size() - 1, "456");
            return R"({"channel":"trade","type":"update","data":[{"symbol":"BTC/USD","side":"buy","price":)" + std::string(price) +
                   R"(,"qty":1.5,"ord_type":"market","trade_id":1,"timestamp":")" + stamp + R"("}]})";
        }
        return R"({"feed":"trade","product_id":"PF_XBTUSD","side":"buy","type":"fill","seq":1,"time":)" + std::to_string(time) +
               R"(,"qty":1.5,"price":)" + std::string(price) + "}";
    }
    using Levels = std::vector<std::pair<std::string, std::string>>;
    // The spot venue's checksum of the book it holds: the asks lowest first, then the bids highest
    // first, each level's texts without the point and the leading zeros.
    std::string checksum() const {
        std::string text;
        for (const Levels* side : {&held_asks_, &held_bids_}) {
            for (const auto& [price, qty] : *side) {
                for (std::string digits : {price, qty}) {
                    std::erase(digits, '.');
                    text += digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
                }
            }
        }
        return std::to_string(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    }
    // Levels as (price, quantity) pairs, best first.
    std::string snapshot(Levels bids, Levels asks) const {
        held_bids_ = bids;
        held_asks_ = asks;
        const auto levels = [](const auto& side) {
            std::string out = "[";
            for (const auto& [price, qty] : side) {
                if (out.size() > 1) out += ",";
                out += R"({"price":)" + price + R"(,"qty":)" + qty + "}";
            }
            return out + "]";
        };
        if (spot())
            return R"({"channel":"book","type":"snapshot","data":[{"symbol":"BTC/USD","bids":)" + levels(bids) + R"(,"asks":)" +
                   levels(asks) + R"(,"checksum":)" + checksum() + "}]}";
        return R"({"feed":"book_snapshot","product_id":"PF_XBTUSD","timestamp":1700000001000,"seq":10,"bids":)" + levels(bids) +
               R"(,"asks":)" + levels(asks) + "}";
    }
    std::string ask_removed(std::string_view price) const {
        std::erase_if(held_asks_, [&](const auto& level) { return level.first == price; });
        if (spot())
            return R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[],"asks":[{"price":)" +
                   std::string(price) + R"(,"qty":0}],"checksum":)" + checksum() + "}]}";
        return R"({"feed":"book","product_id":"PF_XBTUSD","side":"sell","seq":11,"price":)" + std::string(price) +
               R"(,"qty":0,"timestamp":1700000002000})";
    }
    std::string ticker() const {
        if (spot())
            return R"({"channel":"ticker","type":"update","data":[{"symbol":"BTC/USD","bid":100,"ask":101.7,"last":101.6,"volume":1234}]})";
        return R"({"feed":"ticker","product_id":"PF_XBTUSD","time":1700000004000,"bid":100,"ask":101.7,"last":101.6,"volume":1234,"markPrice":101.6})";
    }
};

TEST_P(KrakenLive, StreamsBackfillsAndSurvivesADrop) {
    const std::string path = spot() ? "/v2" : "/ws/v1";
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    using Frame = net::testing::ReceivedFrame;
    const std::vector<Frame> texts{{Frame::Kind::Text, sub("trade")}, {Frame::Kind::Text, sub("book")},
                                   {Frame::Kind::Text, sub("ticker")}};
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    EXPECT_EQ(venue_.ws.frames(), texts);
    EXPECT_EQ(venue_.ws.upgrade_targets(), std::vector<std::string>{path});
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests().at(0).target,
              spot() ? "/0/public/OHLC?pair=XBTUSD&interval=1" : "/api/charts/v1/trade/PF_XBTUSD/1m");
    ASSERT_NE(state(source_, BTC), nullptr);
    const auto& candles = state(source_, BTC)->candles;
    ASSERT_EQ(candles.size(), 2u);
    EXPECT_EQ(candles[0].timestamp, 1699999860000);
    EXPECT_EQ(candles[1].timestamp, 1699999920000);

    venue_.ws.push_text(spot() ? R"({"method":"subscribe","result":{"channel":"trade"},"success":true})"
                               : R"({"event":"subscribed","feed":"trade","product_ids":["PF_XBTUSD"]})");
    venue_.ws.push_text(snapshot({{"100", "1"}, {"99", "2"}}, {{"101", "1"}, {"101.7", "2"}}));
    venue_.ws.push_text(trade("101.5", 1700000001000));
    venue_.ws.push_text(ask_removed("101"));
    venue_.ws.push_text(trade("101.6", 1700000002000));
    venue_.ws.push_text(ticker());
    ASSERT_TRUE(tick_until([&] { return !state(source_, BTC)->ask.is_zero(); }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6"}));
    const SymbolState& before = *state(source_, BTC);
    EXPECT_EQ(before.last.to_string(), "101.6");
    EXPECT_EQ(before.ask.to_string(), "101.7");
    EXPECT_EQ(side(before.bids), (std::vector<std::pair<std::string, std::string>>{{"99", "2"}, {"100", "1"}}));
    EXPECT_EQ(side(before.asks), (std::vector<std::pair<std::string, std::string>>{{"101.7", "2"}}));
    EXPECT_EQ(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Subscribed; }), 0);

    venue_.ws.drop_connection();
    expect_repaired(texts, path);
    if (HasFatalFailure()) return;

    // The venue answers the new subscriptions with a fresh book, which replaces the old one.
    venue_.ws.push_text(snapshot({{"98", "5"}}, {{"102", "1"}}));
    venue_.ws.push_text(trade("101.4", 1700000005000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    EXPECT_EQ(tape_prices(), (std::vector<std::string>{"101.5", "101.6", "101.4"}));
    const SymbolState& after = *state(source_, BTC);
    EXPECT_EQ(side(after.bids), (std::vector<std::pair<std::string, std::string>>{{"98", "5"}}));
    EXPECT_EQ(side(after.asks), (std::vector<std::pair<std::string, std::string>>{{"102", "1"}}));
    EXPECT_EQ(venue_.requests().size(), 1u);  // the backfill alone: the book comes over the stream
}

// A terminal that shows the market's chart.
class KrakenLiveChart : public KrakenLive {
protected:
    std::string terminal_config() const override {
        return R"({"backfill":2,"panels":[{"kind":"Chart","rect":{"x":0,"y":0,"w":1,"h":1}}]})";
    }
};

// Live trades fold into the candles of their own minutes, after the backfilled ones: the chart
// shows the minute of the first two trades closed and the third trade's minute forming.
TEST_P(KrakenLiveChart, TradesBuildCandlesAtTheirOwnTimes) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ok(R"({"type":"SetFocus","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    venue_.ws.push_text(trade("101.5", 1700000001000));
    venue_.ws.push_text(trade("101.6", 1700000030000));
    venue_.ws.push_text(trade("101.4", 1700000065000));
    ASSERT_TRUE(tick_until([&] { return tape_prices().size() == 3; }));
    const std::string frame = ok(R"({"type":"Tick"})");
    const std::string backfilled = R"({"open":100.0,"high":102.0,"low":99.0,"close":101.0,"volume":5.0,"timestamp":1699999860000},)"
                                   R"({"open":101.0,"high":103.0,"low":100.0,"close":102.0,"volume":7.0,"timestamp":1699999920000})";
    EXPECT_NE(frame.find(R"("bars":[)" + backfilled +
                         R"(,{"open":101.5,"high":101.6,"low":101.5,"close":101.6,"volume":3.0,"timestamp":1699999980000}],)"
                         R"("forming":{"open":101.4,"high":101.4,"low":101.4,"close":101.4,"volume":1.5,"timestamp":1700000040000})"),
              std::string::npos)
        << frame;
}

// The live source and the adapter on a clock of the test's own, which each tick moves on by the
// time a tick at 20 Hz takes.
class KrakenLiveResync : public KrakenLive {
protected:
    LiveSource::Clock live_clock() override {
        return [this] { return now_; };
    }
    exchanges::WallClock adapter_clock() override {
        return [this] {
            return uint64_t{1'700'000'000'000} +
                   static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count());
        };
    }
    void tick() {
        now_ += std::chrono::milliseconds(50);
        ok(R"({"type":"Tick"})");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the venue's texts on their way
    }
    // How often the latest connection was sent the book's subscription.
    size_t book_subscriptions() const {
        const auto frames = venue_.ws.frames();
        return static_cast<size_t>(std::ranges::count(frames, sub("book"), &net::testing::ReceivedFrame::payload));
    }
    // The venue answers each subscription of the book, the first and each one sent again, with
    // `text`.
    void serve(const std::string& text) {
        for (const size_t sent = book_subscriptions(); served_ < sent; ++served_) venue_.ws.push_text(text);
    }
    size_t disconnections() const {
        return static_cast<size_t>(std::ranges::count_if(seen_, [](const Event& e) { return e.kind() == model::EventKind::Disconnected; }));
    }

    LiveSource::MonotonicClock::time_point start_ = LiveSource::MonotonicClock::now();
    LiveSource::MonotonicClock::time_point now_ = start_;
    size_t served_ = 0;
};

// The venue answers every subscription of the book with a book whose bid stands above its best ask
// and whose checksum is not the book's. Each is a fault of that book alone: the adapter asks for it
// again on the same connection (its unsubscription, then its subscription), at once and then
// backing off; the crossed book is never shown, trades go on, and the connection stays. Once the
// venue answers with a sound book, the terminal's is the venue's level by level.
TEST_P(KrakenLiveResync, ABookThatFailsItsChecksumIsAskedForAgainPacedAndNeverShown) {
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"BTC-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    std::string unsound = snapshot({{"101.5", "1"}, {"100", "2"}}, {{"101", "1"}, {"102", "3"}});
    const std::string checksum = this->checksum();
    unsound.replace(unsound.rfind(checksum), checksum.size(), std::to_string(std::stoul(checksum) ^ 1u));

    // The first book is asked for again at once; the next requests wait 1 s, then 2 s.
    ASSERT_TRUE(tick_until([&] {
        serve(unsound);
        return book_subscriptions() == 2;
    }));
    venue_.ws.push_text(trade("101.5", 1700000001000));
    for (int i = 0; i < 60; ++i) {  // three seconds
        serve(unsound);
        tick();
    }
    EXPECT_GE(book_subscriptions(), 3u);
    EXPECT_LE(book_subscriptions(), 4u);
    const std::string unsubscription = R"({"method":"unsubscribe","params":{"channel":"book","symbol":["BTC/USD"]}})";
    const std::vector<net::testing::ReceivedFrame> frames = venue_.ws.frames();
    for (size_t i = 3; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].payload, i % 2 == 1 ? unsubscription : sub("book")) << i;
    EXPECT_EQ(venue_.ws.connections(), 1u);
    EXPECT_EQ(disconnections(), 0u);
    EXPECT_EQ(tape_prices(), std::vector<std::string>{"101.5"});
    const SymbolState& held = *state(source_, BTC);
    EXPECT_TRUE(held.bids.empty());
    EXPECT_TRUE(held.asks.empty());

    // The venue recovers: its answer to the next request is a sound book, which the terminal shows.
    const std::string sound = snapshot({{"100", "1"}, {"99", "2"}}, {{"101", "1"}, {"101.7", "2"}});
    const Levels bids{{"99", "2"}, {"100", "1"}};
    const Levels asks{{"101", "1"}, {"101.7", "2"}};
    for (int i = 0; i < 400 && side(state(source_, BTC)->asks) != asks; ++i) {
        serve(sound);
        tick();
    }
    EXPECT_EQ(side(state(source_, BTC)->bids), bids);
    EXPECT_EQ(side(state(source_, BTC)->asks), asks);
    // And stays the venue's as it changes.
    venue_.ws.push_text(ask_removed("101"));
    for (int i = 0; i < 400 && side(state(source_, BTC)->asks).size() != 1; ++i) tick();
    EXPECT_EQ(side(state(source_, BTC)->bids), bids);
    EXPECT_EQ(side(state(source_, BTC)->asks), (Levels{{"101.7", "2"}}));
    EXPECT_EQ(venue_.ws.connections(), 1u);
}

// A market subscribed as XBT/USD, which the venue's stream spells BTC/USD: the venue hears its
// own spelling, and the trades, book and ticker it sends come out under XBT/USD. A refused
// update, and then an update whose size is one off (so that its checksum fails), each have the
// book asked for again in the venue's spelling, and the venue's answer puts the terminal's book
// level by level where the venue's is.
TEST_P(KrakenLiveResync, AMarketSubscribedAsXbtStreamsAndIsRepairedUnderItsName) {
    const model::Symbol XBT{"XBT", "USD"};
    ok(R"({"type":"Subscribe","source":)" + std::to_string(source_) + R"(,"symbol":"XBT-USD"})");
    ASSERT_TRUE(venue_.ws.wait_for_frames(3));
    using Frame = net::testing::ReceivedFrame;
    EXPECT_EQ(venue_.ws.frames(), (std::vector<Frame>{{Frame::Kind::Text, sub("trade")}, {Frame::Kind::Text, sub("book")},
                                                      {Frame::Kind::Text, sub("ticker")}}));
    ASSERT_EQ(venue_.requests().size(), 1u);
    EXPECT_EQ(venue_.requests().at(0).target, "/0/public/OHLC?pair=XBTUSD&interval=1");

    venue_.ws.push_text(snapshot({{"100", "1"}, {"99", "2"}}, {{"101", "1"}, {"101.7", "2"}}));
    venue_.ws.push_text(trade("101.5", 1700000001000));
    venue_.ws.push_text(ticker());
    const auto until = [&](auto done) {
        for (int i = 0; i < 400 && !done(); ++i) tick();
        return done();
    };
    ASSERT_TRUE(until([&] { return LoopbackLiveFixture::tape_prices(XBT).size() == 1 && !state(source_, XBT)->ask.is_zero(); }));
    EXPECT_EQ(LoopbackLiveFixture::tape_prices(XBT), std::vector<std::string>{"101.5"});
    EXPECT_EQ(state(source_, XBT)->last.to_string(), "101.6");
    EXPECT_EQ(side(state(source_, XBT)->bids), (Levels{{"99", "2"}, {"100", "1"}}));
    EXPECT_EQ(side(state(source_, XBT)->asks), (Levels{{"101", "1"}, {"101.7", "2"}}));
    EXPECT_EQ(state(source_, BTC), nullptr);

    // The venue removes its ask 101 in an update the adapter refuses.
    std::string refused = ask_removed("101");
    refused.replace(refused.find(R"("price":101,)"), 12, R"("price":-101,)");
    venue_.ws.push_text(refused);
    ASSERT_TRUE(until([&] { return book_subscriptions() == 2; }));
    venue_.ws.push_text(snapshot(held_bids_, held_asks_));
    ASSERT_TRUE(until([&] { return side(state(source_, XBT)->asks) == Levels{{"101.7", "2"}}; }));

    // The venue's ask 101.7 becomes 3; its update says 4, and its checksum the venue's book.
    held_asks_ = {{"101.7", "3"}};
    venue_.ws.push_text(R"({"channel":"book","type":"update","data":[{"symbol":"BTC/USD","bids":[],"asks":[{"price":101.7,"qty":4}],"checksum":)" +
                        checksum() + "}]}");
    ASSERT_TRUE(until([&] { return book_subscriptions() == 3; }));
    EXPECT_EQ(side(state(source_, XBT)->asks), (Levels{{"101.7", "2"}}));  // the update is not shown
    venue_.ws.push_text(snapshot(held_bids_, held_asks_));
    venue_.ws.push_text(trade("101.4", 1700000005000));
    ASSERT_TRUE(until([&] { return side(state(source_, XBT)->asks) == Levels{{"101.7", "3"}} && LoopbackLiveFixture::tape_prices(XBT).size() == 2; }));
    EXPECT_EQ(side(state(source_, XBT)->bids), (Levels{{"99", "2"}, {"100", "1"}}));
    const std::string unsubscription = R"({"method":"unsubscribe","params":{"channel":"book","symbol":["BTC/USD"]}})";
    EXPECT_EQ(std::ranges::count(venue_.ws.frames(), unsubscription, &Frame::payload), 2);
    EXPECT_EQ(venue_.ws.connections(), 1u);
    EXPECT_EQ(disconnections(), 0u);
    EXPECT_EQ(state(source_, BTC), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Spot, KrakenLiveResync, ::testing::Values(MarketKind::Spot),
                         [](const ::testing::TestParamInfo<MarketKind>&) { return "Spot"; });

const auto market_name = [](const ::testing::TestParamInfo<MarketKind>& info) {
    return info.param == MarketKind::Spot ? "Spot" : "UsdMFutures";
};
INSTANTIATE_TEST_SUITE_P(SpotAndFutures, KrakenLive, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures), market_name);
INSTANTIATE_TEST_SUITE_P(SpotAndFutures, KrakenLiveChart, ::testing::Values(MarketKind::Spot, MarketKind::UsdMFutures),
                         market_name);

}  // namespace kraken_live_test
}  // namespace tarvex::terminal

/*
 * Checks how trades, tickers and book updates change a SymbolState, from the folding of single
 * trades into candles up to the creation of states by the terminal. The StateTest cases call the
 * state's apply methods directly, while ApplyEventTest goes through Terminal::apply_event, which
 * finds or creates the state for a source and symbol. Candles depend on the order of calls as well
 * as on trade times, so the sequence of trades in a case matters. Bounded histories drop their
 * oldest entries, whereas a full footprint drops one end of its price range.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/state_events.hpp"
#include "support/terminal_fixture.hpp"
#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {
namespace event_application_test {

using model::Side;
using testing::dec;
using testing::trade;

const model::Symbol BTC{"BTC", "USDT"};

// A state with the default indicators and a one-minute timeframe.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = SymbolState::create(model::default_indicators(), {}, {}, 60000);
        ASSERT_TRUE(made) << made.error().display();
        state = std::move(*made);
    }
    void trade_at(std::string_view price, int64_t time, std::string_view quantity = "1", Side side = Side::Buy) {
        state.apply_trade(trade(price, quantity, time, side), {}, std::nullopt);
    }
    std::vector<int64_t> candle_times() const {
        std::vector<int64_t> out;
        for (size_t i = 0; i < state.candles.size(); ++i) out.push_back(state.candles[i].timestamp);
        return out;
    }
    SymbolState state;
};

TEST(CandleFoldTest, BucketsByFloorDivision) {
    // Buckets round towards negative infinity: -1 / 60000 floors to -1, giving -60000, and -60001
    // floors to -2, giving -120000. Truncating division would put -1 into bucket 0.
    struct Case {
        int64_t time;
        int64_t start;
    } cases[] = {{0, 0}, {59999, 0}, {60000, 60000}, {-1, -60000}, {-60000, -60000}, {-60001, -120000}};
    for (const Case& c : cases) {
        std::optional<model::Candle> forming;
        EXPECT_FALSE(fold_trade_into_candle(forming, 60000, 1.0, 1.0, c.time));
        ASSERT_TRUE(forming);
        EXPECT_EQ(forming->timestamp, c.start) << c.time;
    }
}

TEST(CandleFoldTest, RefusesUnsoundTradesAndUnrepresentableBuckets) {
    std::optional<model::Candle> forming;
    EXPECT_FALSE(fold_trade_into_candle(forming, 60000, NAN, 1.0, 0));
    EXPECT_FALSE(fold_trade_into_candle(forming, 60000, 1.0, -1.0, 0));
    EXPECT_FALSE(fold_trade_into_candle(forming, 60000, 1.0, INFINITY, 0));
    // The bucket holding INT64_MIN + 1 would start at -9223372036854780000, below the smallest
    // int64_t, so the trade is refused rather than wrapped.
    EXPECT_FALSE(fold_trade_into_candle(forming, 60000, 1.0, 1.0, INT64_MIN + 1));
    // A refused trade and one that merely completes no candle both give a false result, so the
    // still empty candle is what shows the refusal.
    EXPECT_FALSE(forming);
}

TEST_F(StateTest, TradesFormAndCompleteCandles) {
    trade_at("100", 0, "1");
    trade_at("105", 59999, "2");
    EXPECT_TRUE(state.candles.empty());
    // This trade closes the first candle but belongs only to the second: the finished low stays
    // 100, not 90, and its volume is 1 + 2.
    trade_at("90", 60000, "0.5");
    ASSERT_EQ(state.candles.size(), 1u);
    EXPECT_EQ(state.candles[0], (model::Candle{100, 105, 100, 105, 3, 0}));
    ASSERT_TRUE(state.forming);
    EXPECT_EQ(*state.forming, (model::Candle{90, 90, 90, 90, 0.5, 60000}));
}

TEST_F(StateTest, LateTradeJoinsTheFormingCandle) {
    trade_at("100", 60000);
    // Time 1000 lies in bucket 0, but the trade still counts towards the candle at 60000: volume 1
    // + 2, close 120, start unchanged.
    trade_at("120", 1000, "2");  // an earlier bucket
    EXPECT_TRUE(state.candles.empty());
    EXPECT_EQ(*state.forming, (model::Candle{100, 120, 100, 120, 3, 60000}));
}

TEST_F(StateTest, SkippedBucketsGetNoCandles) {
    trade_at("100", 0);
    trade_at("101", 180000);
    EXPECT_EQ(candle_times(), std::vector<int64_t>{0});
    EXPECT_EQ(state.forming->timestamp, 180000);
}

TEST_F(StateTest, QueuesKeepTheirNewestEntries) {
    // One trade per minute, priced 1000 to 1599. The tape keeps the last 256, from i = 344; prices
    // starts at 1088, so it keeps 512; the last trade is still forming, so the newest finished
    // candle is i = 598.
    for (int i = 0; i < 600; ++i) trade_at(std::to_string(1000 + i), int64_t{i} * 60000);
    ASSERT_EQ(state.tape.size(), TAPE_CAPACITY);
    EXPECT_EQ(state.tape[0].timestamp, int64_t{600 - 256} * 60000);
    ASSERT_EQ(state.prices.size(), RECENT_PRICES_CAPACITY);
    EXPECT_EQ(state.prices[0], dec("1088"));
    EXPECT_EQ(state.prices.back(), dec("1599"));
    ASSERT_EQ(state.candles.size(), CANDLE_HISTORY_CAPACITY);
    EXPECT_EQ(state.candles.back().timestamp, int64_t{598} * 60000);
}

TEST_F(StateTest, ReferencePriceIsTheFirstNonZeroPrice) {
    state.apply_ticker(testing::ticker("0", "1", "2", "3"));
    EXPECT_TRUE(state.reference_price.is_zero());
    EXPECT_EQ(state.bid, dec("1"));
    trade_at("0", 0);
    EXPECT_TRUE(state.reference_price.is_zero());
    trade_at("50", 1);
    // The reference is already 50, so a ticker at 60 moves the last price but not the reference.
    state.apply_ticker(testing::ticker("60", "59", "61", "3"));
    EXPECT_EQ(state.reference_price, dec("50"));
    EXPECT_EQ(state.last, dec("60"));
}

TEST_F(StateTest, TradeSumsCountQuantitiesByAggressor) {
    // Quantities are summed, not price times quantity: 2, not 200.
    trade_at("100", 0, "2", Side::Buy);
    trade_at("100", 1, "0.5", Side::Sell);
    trade_at("100", 2, "0", Side::Sell);
    EXPECT_EQ(state.derivatives.buy_volume, 2.0);
    EXPECT_EQ(state.derivatives.sell_volume, 0.5);
}

TEST_F(StateTest, SnapshotReplacesTheBookAndDeltasEditIt) {
    using testing::delta;
    using testing::snapshot;
    state.apply_book_snapshot(snapshot({{"100", "1"}, {"100.0", "3"}, {"99", "0"}}, {{"101", "2"}}));
    ASSERT_EQ(state.bids.size(), 2u);
    EXPECT_EQ(state.bids.at(dec("100")), dec("3"));  // the later level of the same price
    EXPECT_EQ(state.bids.at(dec("99")), dec("0"));   // zero quantities stay in a snapshot
    // A zero quantity removes 99 and is ignored for the unknown 98, and 97 is new, so 100 and 97
    // remain. The ask at 101 is replaced by 5, not added to 2.
    state.apply_book_delta(delta({{"99", "0"}, {"98", "0"}, {"97", "4"}}, {{"101", "5"}}));
    EXPECT_EQ(state.bids.size(), 2u);
    EXPECT_FALSE(state.bids.contains(dec("99")));
    EXPECT_EQ(state.bids.at(dec("97")), dec("4"));
    EXPECT_EQ(state.asks.at(dec("101")), dec("5"));
    state.apply_book_snapshot(snapshot({}, {{"102", "1"}}));
    EXPECT_TRUE(state.bids.empty());
    EXPECT_EQ(state.asks.size(), 1u);
}

TEST_F(StateTest, FootprintSumsExactlyByPriceAndSide) {
    // 100.5 and 100.50 are one key, and decimal addition gives exactly 0.3, where doubles would
    // give 0.30000000000000004.
    trade_at("100.5", 0, "0.1", Side::Buy);
    trade_at("100.50", 1, "0.2", Side::Buy);
    trade_at("100.5", 2, "3", Side::Sell);
    ASSERT_EQ(state.footprint.size(), 1u);
    const FootprintLevel& level = state.footprint.levels().at(dec("100.5"));
    EXPECT_EQ(level.buy, dec("0.3"));
    EXPECT_EQ(level.sell, dec("3"));
}

class FootprintCapTest : public StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        // Fills the footprint exactly to its limit with levels 1 to 1024, so the next new price
        // must push one out.
        for (int p = 1; p <= 1024; ++p) trade_at(std::to_string(p), p);
        ASSERT_EQ(state.footprint.size(), FOOTPRINT_LEVEL_LIMIT);
    }
    Decimal lowest() const { return state.footprint.levels().begin()->first; }
    Decimal highest() const { return state.footprint.levels().rbegin()->first; }
};

TEST_F(FootprintCapTest, AHighTradeDropsTheLowestLevel) {
    // 2000 is 1999 from the lowest level and 976 from the highest, so level 1 goes.
    trade_at("2000", 2000);
    EXPECT_EQ(state.footprint.size(), FOOTPRINT_LEVEL_LIMIT);
    EXPECT_EQ(lowest(), dec("2"));
    EXPECT_EQ(highest(), dec("2000"));
}

TEST_F(FootprintCapTest, ALowTradeDropsTheHighestLevel) {
    trade_at("0.5", 2000);
    EXPECT_EQ(state.footprint.size(), FOOTPRINT_LEVEL_LIMIT);
    EXPECT_EQ(lowest(), dec("0.5"));
    EXPECT_EQ(highest(), dec("1023"));
}

TEST_F(FootprintCapTest, TheFartherEndGoesAndTiesDropTheLowest) {
    trade_at("700.5", 2000);  // 699.5 above the lowest, 323.5 below the highest
    EXPECT_EQ(lowest(), dec("2"));
    trade_at("513.25", 2001);  // levels 2..1024: 511.25 and 510.75 away
    EXPECT_EQ(lowest(), dec("3"));
    // Now 3..1024 with 700.5 and 513.25: a trade at 513.5 is 510.5 from both ends.
    trade_at("513.5", 2002);
    EXPECT_EQ(lowest(), dec("4"));
    EXPECT_EQ(highest(), dec("1024"));
    EXPECT_EQ(state.footprint.size(), FOOTPRINT_LEVEL_LIMIT);
    EXPECT_TRUE(state.footprint.levels().contains(dec("513.5")));
}

TEST_F(FootprintCapTest, TheHighestGoesWhenItIsFarther) {
    trade_at("100.5", 2000);  // 99.5 above the lowest, 923.5 below the highest
    EXPECT_EQ(lowest(), dec("1"));
    EXPECT_EQ(highest(), dec("1023"));
}

TEST_F(FootprintCapTest, AKnownLevelNeverShrinksTheFootprint) {
    // 512 already has a level, so no room is needed: its buy sum grows from 1 to 6.
    trade_at("512", 2000, "5");
    EXPECT_EQ(state.footprint.size(), FOOTPRINT_LEVEL_LIMIT);
    EXPECT_EQ(lowest(), dec("1"));
    EXPECT_EQ(state.footprint.levels().at(dec("512")).buy, dec("6"));
}

// How events create states in the terminal.
class ApplyEventTest : public testing::TerminalFixture {
protected:
    void SetUp() override { build("{}"); }
    void apply(model::Event event, uint32_t source = 0) { terminal->apply_event(source, BTC, event); }
};

TEST_F(ApplyEventTest, NegativeTradeCreatesNothingAndZeroQuantityApplies) {
    // A refused trade must not leave an empty state behind, while a zero quantity is valid and
    // still sets the last price and the tape.
    apply(model::Event{trade("100", "-1", 0)});
    EXPECT_EQ(state(0, BTC), nullptr);
    apply(model::Event{trade("100", "0", 0)});
    ASSERT_NE(state(0, BTC), nullptr);
    EXPECT_EQ(state(0, BTC)->tape.size(), 1u);
    EXPECT_EQ(state(0, BTC)->last, testing::dec("100"));
}

TEST_F(ApplyEventTest, EventsWithoutEffectStillCreateTheState) {
    apply(model::Event{model::Event::Disconnected{}});
    ASSERT_NE(state(0, BTC), nullptr);
    EXPECT_TRUE(state(0, BTC)->tape.empty());
    apply(model::Event{testing::ticker("5", "4", "6", "7")}, 1);
    ASSERT_NE(state(1, BTC), nullptr);
    EXPECT_EQ(state(1, BTC)->last, testing::dec("5"));
    EXPECT_FALSE(state(1, BTC)->forming);
    EXPECT_FALSE(state(1, BTC)->indicators[0].last);  // a ticker feeds no indicator
    EXPECT_EQ(state(0, BTC)->last, model::Decimal{});  // the same market on another source is separate
}

TEST_F(ApplyEventTest, TheSourcesSymbolSelectsTheState) {
    // The trade is built without naming a symbol; the one passed to apply_event picks the state.
    terminal->apply_event(0, model::Symbol{"ETH", "USDT"}, model::Event{trade("7", "1", 0)});
    EXPECT_EQ(state(0, BTC), nullptr);
    ASSERT_NE(state(0, model::Symbol{"ETH", "USDT"}), nullptr);
}

}  // namespace event_application_test
}  // namespace tarvex::terminal

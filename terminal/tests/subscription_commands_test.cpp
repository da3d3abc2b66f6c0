/*
 * Sends the terminal JSON Subscribe and Unsubscribe commands and checks the subscriptions, market
 * states and focus they leave behind, along with the candles requested for a new market. Commands
 * go through ok or fails, which yield the reply or the error text, and the tests then read the
 * terminal's fields directly. Each test starts from build, in SetUp or in its own body, and adds a
 * scripted source only after that, since sources are addressed by the id they receive there.
 */
#include <gtest/gtest.h>

#include "support/market_events.hpp"
#include "support/terminal_fixture.hpp"

namespace tarvex::terminal {
namespace subscription_commands_test {

using testing::sym;

const model::Symbol BTC = sym("BTC", "USDT");
const model::Symbol ETH = sym("ETH", "USDT");
const model::Symbol SOL = sym("SOL", "USDT");

class SubscriptionTest : public testing::TerminalFixture {
protected:
    // The configured Manual source gets id 0, so a scripted source added later in these tests gets
    // id 1.
    void SetUp() override { build(R"({"sources":[{"Manual":null}]})"); }
    Focus focus_on(uint32_t source, const model::Symbol& symbol) { return Focus{source, symbol}; }
};

TEST_F(SubscriptionTest, FirstSubscriptionTakesTheFocusAndRepeatsAddNothing) {
    // The lower-case text must end up as the same market as BTC, because focus and state are
    // looked up by the parsed symbol and not by the spelling sent.
    const std::string frame = ok(R"({"type":"Subscribe","source":0,"symbol":"btc-usdt"})");
    EXPECT_NE(frame, R"({"panels":[]})");
    EXPECT_EQ(terminal->focus, focus_on(0, BTC));
    ASSERT_EQ(terminal->subscriptions.size(), 1u);
    ASSERT_NE(state(0, BTC), nullptr);

    ok(R"({"type":"Subscribe","source":0,"symbol":"ETH/USDT"})");
    // This repeats the first market in another spelling. Two distinct markets were named in three
    // commands, so both counts stay at 2, and neither ETH nor the repeat moves the focus off BTC.
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    EXPECT_EQ(terminal->subscriptions.size(), 2u);
    EXPECT_EQ(terminal->states.size(), 2u);
    EXPECT_EQ(terminal->focus, focus_on(0, BTC));
}

TEST_F(SubscriptionTest, RefusalsChangeNothing) {
    EXPECT_EQ(fails(R"({"type":"Subscribe","source":7,"symbol":"BTC-USDT"})"), "unknown source id: 7");
    // Without a separator the text cannot be split into base and quote, and "-USDT" on the next
    // line has an empty base. Both are rejected as invalid commands, unlike the unknown source id
    // above.
    EXPECT_EQ(fails(R"({"type":"Subscribe","source":0,"symbol":"BTCUSDT"})"), "invalid command: invalid symbol: BTCUSDT");
    EXPECT_EQ(fails(R"({"type":"Unsubscribe","source":0,"symbol":"-USDT"})"), "invalid command: invalid symbol: -USDT");

    testing::ScriptedSource& refusing = add_scripted();
    refusing.refusal = model::TerminalError::exchange("rate limited");
    EXPECT_EQ(fails(R"({"type":"Subscribe","source":1,"symbol":"BTC-USDT"})"), "exchange error: rate limited");
    // The source was asked once and its refusal ended the command: no backfill followed, and no
    // subscription, state or focus was left behind.
    EXPECT_EQ(refusing.subscribe_calls.size(), 1u);
    EXPECT_TRUE(refusing.backfill_calls.empty());
    EXPECT_TRUE(terminal->subscriptions.empty());
    EXPECT_TRUE(terminal->states.empty());
    EXPECT_FALSE(terminal->focus);
}

TEST_F(SubscriptionTest, UnsubscribingTheFocusMovesItToTheEarliestSubscription) {
    for (const char* text : {"BTC-USDT", "ETH-USDT", "SOL-USDT"})
        ok(std::string(R"({"type":"Subscribe","source":0,"symbol":")") + text + "\"}");
    ok(R"({"type":"Unsubscribe","source":0,"symbol":"ETH-USDT"})");  // not the focus
    EXPECT_EQ(terminal->focus, focus_on(0, BTC));
    // BTC held the focus and ETH is already gone, so SOL is the earliest subscription left and
    // inherits it. Removing SOL afterwards leaves no candidate, and the focus becomes empty.
    ok(R"({"type":"Unsubscribe","source":0,"symbol":"BTC-USDT"})");
    EXPECT_EQ(terminal->focus, focus_on(0, SOL));
    EXPECT_EQ(state(0, BTC), nullptr);
    EXPECT_EQ(ok(R"({"type":"Unsubscribe","source":0,"symbol":"SOL-USDT"})"), R"({"panels":[]})");
    EXPECT_FALSE(terminal->focus);
    EXPECT_TRUE(terminal->subscriptions.empty());
    // Markets and sources that are not there: nothing to remove, no error.
    ok(R"({"type":"Unsubscribe","source":9,"symbol":"BTC-USDT"})");
}

TEST_F(SubscriptionTest, UnsubscribeStopsTheSourceDeliveringTheMarket) {
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ok(R"({"type":"Feed","source":0,"event":{"type":"trade","symbol":{"base":"BTC","quote":"USDT"},)"
       R"("price":"10","quantity":"1","aggressor":"Buy","timestamp":1}})");
    // The order matters: no Tick has run since the Feed, so the trade is still waiting when the
    // subscription ends. The Tick that follows must not bring the market's state back.
    ok(R"({"type":"Unsubscribe","source":0,"symbol":"BTC-USDT"})");
    ok(R"({"type":"Tick"})");
    EXPECT_EQ(state(0, BTC), nullptr);  // the waiting trade went with the subscription
}

struct IntervalCase {
    const char* timeframe;
    const char* interval;
};

// The leading :: is needed for GoogleTest's own names, because a plain testing:: inside this
// namespace finds tarvex::terminal::testing.
class BackfillIntervalTest : public testing::TerminalFixture, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(BackfillIntervalTest, AsksForTheTimeframeInItsLargestWholeUnit) {
    build(std::string(R"({"timeframe":")") + GetParam().timeframe + "\"}");
    testing::ScriptedSource& source = add_scripted();
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ASSERT_EQ(source.backfill_calls.size(), 1u);
    EXPECT_EQ(source.backfill_calls[0].interval, GetParam().interval);
    // The configuration sets only the timeframe, so 200 is the count used when no backfill value
    // is given.
    EXPECT_EQ(source.backfill_calls[0].count, 200u);
    EXPECT_EQ(source.backfill_calls[0].symbol, BTC);
}

// A unit is used only if it divides the timeframe exactly: 120m is 2h, but 90m is one and a half
// hours and stays in minutes, as 36h stays in hours. Days are the largest unit, so 7d remains 7d.
INSTANTIATE_TEST_SUITE_P(Timeframes, BackfillIntervalTest,
                         ::testing::Values(IntervalCase{"1m", "1m"}, IntervalCase{"60s", "1m"},
                                           IntervalCase{"15m", "15m"}, IntervalCase{"90m", "90m"},
                                           IntervalCase{"90s", "90s"}, IntervalCase{"30s", "30s"},
                                           IntervalCase{"120m", "2h"}, IntervalCase{"36h", "36h"},
                                           IntervalCase{"24h", "1d"}, IntervalCase{"7d", "7d"}));

class BackfillTest : public testing::TerminalFixture {};

TEST_F(BackfillTest, SeedsANewMarketWithTheReturnedCandlesOnce) {
    build(R"({"backfill":300})");
    testing::ScriptedSource& source = add_scripted();
    for (int i = 0; i < 300; ++i) {
        // Candle i opens at 100 + i and closes one higher, so the first opens at 100 and the last,
        // i = 299, closes at 299 + 101 = 400.
        const double open = 100.0 + i;
        source.candles.push_back(*model::Candle::create(open, open + 2, open - 1, open + 1, 5, i * 60000));
    }
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    ASSERT_EQ(source.backfill_calls.size(), 1u);
    EXPECT_EQ(source.backfill_calls[0].count, 300u);
    const SymbolState* market = state(0, BTC);
    ASSERT_NE(market, nullptr);
    // Only the newest 256 candles are kept, while the price history on its own holds all 300.
    EXPECT_EQ(market->candles.size(), 256u);
    EXPECT_EQ(market->candles.back().timestamp, 299 * 60000);
    EXPECT_EQ(market->prices.size(), 300u);
    EXPECT_EQ(market->last.to_double(), 400.0);
    // This is the open of candle 0, which the 256-candle limit has already pushed out; the oldest
    // candle still held, i = 44, opened at 144.
    EXPECT_EQ(market->reference_price.to_double(), 100.0);
    EXPECT_FALSE(market->forming.has_value());
    ASSERT_EQ(market->indicators.size(), 2u);  // the default Sma(20) and Ema(50) have seen them all
    EXPECT_TRUE(market->indicators[0].last.has_value());
    EXPECT_TRUE(market->indicators[1].last.has_value());

    // A second subscription keeps the state and asks for nothing.
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    // The repeat still reaches the source, but backfill is tied to the creation of the market's
    // state, so its count stays at 1.
    EXPECT_EQ(source.subscribe_calls.size(), 2u);
    EXPECT_EQ(source.backfill_calls.size(), 1u);
}

TEST_F(BackfillTest, ZeroCountAsksForNothingAndAnEmptyAnswerLeavesTheMarketEmpty) {
    build(R"({"backfill":0})");
    testing::ScriptedSource& none = add_scripted();
    // This candle would show up in the market's state if the terminal asked for a backfill despite
    // the zero count.
    none.candles.push_back(*model::Candle::create(1, 1, 1, 1, 1, 0));
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    EXPECT_TRUE(none.backfill_calls.empty());
    EXPECT_TRUE(state(0, BTC)->candles.empty());
    EXPECT_TRUE(state(0, BTC)->last.is_zero());

    // Building again starts a new terminal, so the next scripted source has id 0 once more. This
    // time the default count applies and the source is asked, but it has no candles to return.
    build("{}");
    testing::ScriptedSource& empty = add_scripted();
    ok(R"({"type":"Subscribe","source":0,"symbol":"BTC-USDT"})");
    EXPECT_EQ(empty.backfill_calls.size(), 1u);
    EXPECT_TRUE(state(0, BTC)->prices.empty());
    EXPECT_TRUE(state(0, BTC)->reference_price.is_zero());
}

}  // namespace subscription_commands_test
}  // namespace tarvex::terminal

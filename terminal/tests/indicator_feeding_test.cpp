/*
 * Checks what an indicator is handed with each trade and each backfilled candle. A spy pushed
 * straight into a market's state records its inputs, and the tests send events through the
 * terminal and read that record. A spy sees only what comes after it was placed, so markets are
 * tracked before their events are applied. Several tests turn on the minute boundary: a trade at
 * 60000 ms closes the candle that began at 0. The last test uses the configured indicators instead
 * and checks their values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/spy_indicator.hpp"
#include "support/state_events.hpp"
#include "support/terminal_fixture.hpp"
#include "tarvex/indicators/catalogue.hpp"

namespace tarvex::terminal {
namespace indicator_feeding_test {

using testing::SeenInput;
using testing::trade;

const model::Symbol BTC{"BTC", "USDT"};
const model::Symbol ETH{"ETH", "USDT"};
const model::Symbol SOL{"SOL", "USDT"};

using Seen = testing::SeenInputs;

// Markets whose states carry a spy in place of the configured indicators. The terminal's
// indicator list only decides what every input needs (references, a cross-section).
class FeedingTest : public testing::TerminalFixture {
protected:
    // With an empty list a new state gets no configured indicators, so the spy is the only one in
    // it.
    void SetUp() override { build(R"({"indicators":[]})"); }

    // The record is shared between the spy and the caller, so inputs appear in the returned handle
    // as events are applied. The book flag makes the spy one that asks for the order book.
    // Tracking also creates the state, and that order matters where two sources hold the same
    // market.
    Seen track(uint32_t source, const model::Symbol& symbol, bool book = false) {
        auto seen = std::make_shared<std::vector<SeenInput>>();
        SymbolState& state = terminal->state_for(source, symbol);
        state.indicators.push_back(testing::spy(seen, book));
        return seen;
    }
    // The list is assigned directly, so the terminal has to be told before it works out anew what
    // the inputs need. Spies already placed stay in their states.
    void want(std::vector<model::IndicatorSpec> specs) {
        terminal->indicators = std::move(specs);
        terminal->indicator_specs_changed();
    }
    // Each trade is a buy of quantity 1, so volumes in the expectations count trades.
    void trade_on(uint32_t source, const model::Symbol& symbol, std::string_view price, int64_t time) {
        terminal->apply_event(source, symbol, model::Event{trade(price, "1", time, model::Side::Buy, symbol)});
    }
};

TEST_F(FeedingTest, PlainIndicatorsGetNoReferencesCrossSectionOrBook) {
    want(model::default_indicators());
    Seen seen = track(0, BTC);
    // ETH gets a price first, so the empty references below mean that no indicator asked for them,
    // not that there was nothing to list.
    trade_on(0, ETH, "2000", 0);
    trade_on(0, BTC, "100", 0);
    ASSERT_EQ(seen->size(), 1u);
    const SeenInput& input = seen->front();
    EXPECT_TRUE(input.references.empty());
    EXPECT_FALSE(input.cross_section);
    EXPECT_FALSE(input.book);
    // The first trade only opens a candle; none has been completed.
    EXPECT_FALSE(input.candle);
    EXPECT_FALSE(input.derivatives);
    EXPECT_EQ(input.price, 100.0);
    ASSERT_TRUE(input.trade);
    EXPECT_EQ(input.trade->price, 100.0);
    EXPECT_EQ(input.trade->side, indicators::Side::Buy);
}

TEST_F(FeedingTest, ReferencesHoldOtherMarketsPricesBeforeTheEvent) {
    want({model::IndicatorSpec{"Sma", {5}, "ETH/USDT"}});
    Seen seen = track(0, BTC);
    trade_on(0, BTC, "100", 0);
    EXPECT_TRUE(seen->back().references.empty());  // ETH/USDT has no price yet
    trade_on(1, ETH, "2000", 1);
    trade_on(0, BTC, "101", 2);
    // BTC/USDT stands at 100 although this trade is at 101: the references are gathered before the
    // event changes the state.
    EXPECT_EQ(seen->back().references, (SeenInput::References{{"BTC/USDT", 100.0}, {"ETH/USDT", 2000.0}}));
    // The same market on two sources: the state made first gives the price.
    trade_on(2, BTC, "999", 3);
    trade_on(0, BTC, "102", 4);
    // Source 0's BTC was made first, so its previous price 101 is given and not the 999 from
    // source 2.
    EXPECT_EQ(seen->back().references.at("BTC/USDT"), 101.0);
    // Restricted to one source's markets, as a seek's re-feed does.
    terminal->apply_event(0, BTC, model::Event{trade("103", "1", 5)}, 1);
    // The last argument limits the references to source 1, which holds only ETH, even though the
    // event itself belongs to source 0.
    EXPECT_EQ(seen->back().references, (SeenInput::References{{"ETH/USDT", 2000.0}}));
}

TEST_F(FeedingTest, CrossSectionHasOneRowPerMarketWithCompletedCandles) {
    Seen seen = track(0, BTC);
    track(0, ETH);
    track(1, SOL);
    // Only the existing states are fed here: the breadth kind is not built for new ones.
    want({model::IndicatorSpec{std::string(indicators::breadth_kinds().front()), {}, std::nullopt}});
    trade_on(0, BTC, "100", 0);
    EXPECT_FALSE(seen->back().cross_section);  // no market has a completed candle yet
    trade_on(0, ETH, "10", 0);
    trade_on(0, ETH, "11", 60000);  // ETH completes a candle
    trade_on(0, BTC, "105", 60000);  // BTC completes one too, seen from the next trade on
    ASSERT_TRUE(seen->back().cross_section);
    // The one row is ETH's: BTC's first candle is closed by this very trade, after the
    // cross-section was taken.
    EXPECT_EQ(seen->back().cross_section->rows.size(), 1u);
    EXPECT_EQ(seen->back().cross_section->timestamp, 60000);
    trade_on(1, SOL, "1", 0);  // markets of other sources count as well
    trade_on(1, SOL, "2", 60000);
    trade_on(0, BTC, "106", 60001);
    ASSERT_TRUE(seen->back().cross_section);
    // BTC's candle from minute 0 now counts beside those of ETH and SOL.
    EXPECT_EQ(seen->back().cross_section->rows.size(), 3u);
}

TEST_F(FeedingTest, BookReachesOnlyMarketsWithABookIndicatorAndOnlyWhenSound) {
    Seen plain = track(0, ETH);
    Seen booked = track(0, BTC, /*book=*/true);
    terminal->apply_event(0, BTC, model::Event{testing::snapshot({{"99", "1"}, {"98", "2"}}, {{"101", "3"}})});
    terminal->apply_event(0, ETH, model::Event{testing::snapshot({{"99", "1"}}, {{"101", "3"}}, ETH)});
    trade_on(0, BTC, "100", 0);
    trade_on(0, ETH, "100", 0);
    ASSERT_TRUE(booked->back().book);
    EXPECT_EQ(booked->back().book->bids.size(), 2u);
    // The book handed to indicators has its best bid first.
    EXPECT_EQ(booked->back().book->bids[0].price, 99.0);
    EXPECT_EQ(booked->back().book->asks[0].price, 101.0);
    ASSERT_TRUE(booked->back().tick);
    // The mid of the best bid 99 and the best ask 101.
    EXPECT_EQ(booked->back().tick->mid, 100.0);
    EXPECT_FALSE(plain->back().book);
    ASSERT_TRUE(plain->back().tick);  // the mid does not depend on the book part

    // A locked book reaches no indicator, but still gives a mid.
    terminal->apply_event(0, BTC, model::Event{testing::snapshot({{"100", "1"}}, {{"100", "1"}})});
    trade_on(0, BTC, "100", 1);
    EXPECT_FALSE(booked->back().book);
    ASSERT_TRUE(booked->back().tick);
    EXPECT_EQ(booked->back().tick->mid, 100.0);
    // A zero-priced level makes the book unsound.
    terminal->apply_event(0, BTC, model::Event{testing::snapshot({{"99", "1"}, {"0", "1"}}, {{"101", "1"}})});
    trade_on(0, BTC, "100", 2);
    // The zero lies beneath a sound best bid of 99, so looking at the best levels alone would miss
    // it.
    EXPECT_FALSE(booked->back().book);
}

TEST_F(FeedingTest, DerivativesReachIndicatorsOnlyWhenReceivedAndSound) {
    Seen seen = track(0, BTC);
    SymbolState& state = *terminal->find_state(0, BTC);
    // The fields are written straight into the state, which leaves the received flag unset until
    // the test sets it.
    state.derivatives.funding_rate = 0.0001;
    state.derivatives.mark_price = 100;
    state.derivatives.index_price = 100;
    trade_on(0, BTC, "100", 0);
    EXPECT_FALSE(seen->back().derivatives);  // not received
    state.derivatives.futures_price = 101;
    state.derivatives.received = true;
    trade_on(0, BTC, "100", 1);
    ASSERT_TRUE(seen->back().derivatives);
    // Two buys of quantity 1, at times 0 and 1: volume is counted even while the derivatives are
    // being withheld.
    EXPECT_EQ(seen->back().derivatives->buy_volume, 2.0);  // this trade included
    state.derivatives.open_interest = -1;
    trade_on(0, BTC, "100", 2);
    // One negative field withholds the derivatives as a whole, although they are still marked as
    // received.
    EXPECT_FALSE(seen->back().derivatives);
}

TEST_F(FeedingTest, CompletedCandleTravelsWithTheTradeThatCompletedIt) {
    Seen seen = track(0, BTC);
    trade_on(0, BTC, "100", 0);
    trade_on(0, BTC, "110", 1);
    trade_on(0, BTC, "90", 60000);
    ASSERT_EQ(seen->size(), 3u);
    EXPECT_FALSE((*seen)[1].candle);
    ASSERT_TRUE((*seen)[2].candle);
    // Open 100, high 110, low 100, close 110, volume 2, start 0. The trade at 90 belongs to the
    // next minute, so it does not lower the low, yet it is the price of the same input.
    EXPECT_EQ(*(*seen)[2].candle, (model::Candle{100, 110, 100, 110, 2, 0}));
    EXPECT_EQ((*seen)[2].price, 90.0);
}

TEST_F(FeedingTest, BackfilledCandlesFeedTheCandleAndCloseAlone) {
    Seen seen = track(0, BTC);
    SymbolState& state = *terminal->find_state(0, BTC);
    std::vector<model::Candle> candles;
    for (int i = 0; i < 300; ++i) candles.push_back(model::Candle{10.0 + i, 11.0 + i, 9.0 + i, 10.5 + i, 1, i * 60000});
    state.backfill(candles);
    ASSERT_EQ(seen->size(), 300u);
    const SeenInput& input = seen->back();
    ASSERT_TRUE(input.candle);
    // The close of the last candle, 10.5 + 299.
    EXPECT_EQ(input.price, 309.5);
    EXPECT_FALSE(input.trade || input.tick || input.book || input.derivatives || input.cross_section);
    // The state caps the candles it keeps, but the spy was still fed all 300 and the price series
    // holds as many.
    EXPECT_EQ(state.candles.size(), CANDLE_HISTORY_CAPACITY);
    EXPECT_EQ(state.prices.size(), 300u);
    EXPECT_EQ(state.last, testing::dec("309.5"));
    // The open of the first candle fed, not its close of 10.5.
    EXPECT_EQ(state.reference_price, testing::dec("10"));
    EXPECT_TRUE(state.breadth.has_data);
    // Backfilled candles are complete, so none is left open for later trades to extend.
    EXPECT_FALSE(state.forming);
}

TEST_F(FeedingTest, TrackedSeriesRepeatsTheLastValue) {
    build("{}");  // Sma(20) and Ema(50)
    // All 25 trades fall within the first minute, so no candle completes and the averages advance
    // on trade prices alone.
    for (int i = 1; i <= 25; ++i) trade_on(0, BTC, std::to_string(i), i);
    const auto& sma = terminal->find_state(0, BTC)->indicators[0];
    EXPECT_EQ(sma.label, "Sma(20)");
    ASSERT_TRUE(sma.last);
    EXPECT_EQ(*sma.last, 15.5);  // the mean of 6..25
    // Sma(20) has its first value at the 20th trade, so trades 20 to 25 give six.
    EXPECT_EQ(sma.series.size(), 6u);
    // Ema(50) has no value yet after only 25 prices.
    EXPECT_FALSE(terminal->find_state(0, BTC)->indicators[1].last);
}

}  // namespace indicator_feeding_test
}  // namespace tarvex::terminal

/*
 * Applies market events to a terminal and compares the whole JSON text its panels give back, so
 * field order and number format are checked too. Most tests go through two fixture helpers: apply
 * puts an event straight into the state of source 0, and render builds one panel, fills a frame
 * from that state and writes it as text. Both default to source 0 and BTC, so a test that changes
 * one side must change the other to see its data. The last test instead asks the terminal for its
 * complete frame, which also needs a focus.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/state_events.hpp"
#include "support/terminal_fixture.hpp"
#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {
namespace panels_test {

using model::PanelKind;
using model::Side;
using testing::trade;

const model::Symbol BTC{"BTC", "USDT"};
const model::Symbol ETH{"ETH", "USDT"};

class PanelsTest : public testing::TerminalFixture {
protected:
    // A two-price average is short enough to check by hand in the chart texts, and shows the empty
    // case after a single trade.
    void SetUp() override { build(R"x({"indicators":[{"kind":"Sma","params":[2]}]})x"); }

    // The frame text of one panel of the kind and depth, rendering (source, symbol).
    std::string render(PanelKind kind, std::optional<uint64_t> depth, uint32_t source = 0,
                       const model::Symbol& symbol = BTC) {
        const PanelBox panel = build_panel(model::PanelSpec{kind, {}, depth});
        // The writer takes a list of frames, so even a single panel comes out wrapped in
        // {"panels":[...]}.
        std::vector<PanelFrame> frames(1);
        panel->render(frames[0], *terminal, source, symbol);
        return write_frame_text(frames);
    }
    // Events go in without a source or a subscription, so a market gets its state here from the
    // event alone.
    void apply(model::Event event, const model::Symbol& symbol = BTC) {
        terminal->apply_event(0, symbol, event);
    }
};

// Without a depth each kind falls back to its own default. A given depth is held between 1 and
// 512: 0 becomes 1, 513 becomes 512, while 7 and 512 pass unchanged.
TEST_F(PanelsTest, DepthsDefaultAndBound) {
    struct Case {
        PanelKind kind;
        std::optional<uint64_t> depth;
        size_t expected;
    } cases[] = {{PanelKind::Chart, std::nullopt, 120}, {PanelKind::Book, std::nullopt, 12},
                 {PanelKind::Tape, std::nullopt, 24},   {PanelKind::Footprint, std::nullopt, 12},
                 {PanelKind::Bars, std::nullopt, 12},   {PanelKind::Tape, 0, 1},
                 {PanelKind::Book, 513, 512},           {PanelKind::Chart, 512, 512},
                 {PanelKind::Bars, 7, 7}};
    for (const Case& c : cases) EXPECT_EQ(panel_depth(model::PanelSpec{c.kind, {}, c.depth}), c.expected);
    // Walks the numeric values 0 to 6 of PanelKind. A new kind needs this bound raised, along with
    // the loop and the table in the next test.
    for (uint8_t kind = 0; kind < 7; ++kind)
        EXPECT_EQ(build_panel(model::PanelSpec{PanelKind(kind), {}, std::nullopt})->kind_id(), kind);
}

TEST_F(PanelsTest, MarketWithoutStateRendersEmpty) {
    // Indexed by the numeric value of PanelKind, so the rows must stay in enum order. An empty
    // chart leaves out "forming" altogether, while an empty book writes its spread as null.
    const std::string expected[] = {
        R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":0.0,"series":[],"bars":[],"indicators":[]}]})x",
        R"x({"panels":[{"panel":"book","symbol":"BTC/USDT","bids":[],"asks":[],"spread":null}]})x",
        R"x({"panels":[{"panel":"tape","symbol":"BTC/USDT","prints":[]}]})x",
        R"x({"panels":[{"panel":"watchlist","rows":[]}]})x",
        R"x({"panels":[{"panel":"footprint","symbol":"BTC/USDT","levels":[]}]})x",
        R"x({"panels":[{"panel":"profile","symbol":"BTC/USDT","profiles":[]}]})x",
        R"x({"panels":[{"panel":"bars","symbol":"BTC/USDT","streams":[]}]})x",
    };
    // Nothing was applied to source 99, so each panel has to cope with a market that has no state.
    for (uint8_t kind = 0; kind < 7; ++kind) EXPECT_EQ(render(PanelKind(kind), std::nullopt, 99), expected[kind]);
}

TEST_F(PanelsTest, ChartShowsTheNewestPricesCandlesAndIndicatorSeries) {
    // The timestamps are 60000 apart, so each trade opens a new candle and closes the one before.
    // Two closed candles and one forming candle result.
    apply(model::Event{trade("100", "1", 0)});
    apply(model::Event{trade("101", "2", 60000)});
    apply(model::Event{trade("102.5", "1", 120000)});
    // Depth 2 keeps the last two of the three prices and both closed candles; the forming candle
    // is written separately and does not count towards the depth. The averages are (100 + 101) / 2
    // = 100.5 and (101 + 102.5) / 2 = 101.75, so the newest price is already included.
    EXPECT_EQ(render(PanelKind::Chart, 2),
              R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":102.5,"series":[101.0,102.5],)x"
              R"x("bars":[{"open":100.0,"high":100.0,"low":100.0,"close":100.0,"volume":1.0,"timestamp":0},)x"
              R"x({"open":101.0,"high":101.0,"low":101.0,"close":101.0,"volume":2.0,"timestamp":60000}],)x"
              R"x("forming":{"open":102.5,"high":102.5,"low":102.5,"close":102.5,"volume":1.0,"timestamp":120000},)x"
              R"x("indicators":[{"name":"Sma(2)","value":101.75,"fields":[],"series":[100.5,101.75]}]}]})x");
    // Depth 1 shortens the prices, the closed candles and the indicator series alike. The
    // indicator value stays 101.75, because depth limits what is shown and not what the average is
    // computed from.
    EXPECT_EQ(render(PanelKind::Chart, 1),
              R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":102.5,"series":[102.5],)x"
              R"x("bars":[{"open":101.0,"high":101.0,"low":101.0,"close":101.0,"volume":2.0,"timestamp":60000}],)x"
              R"x("forming":{"open":102.5,"high":102.5,"low":102.5,"close":102.5,"volume":1.0,"timestamp":120000},)x"
              R"x("indicators":[{"name":"Sma(2)","value":101.75,"fields":[],"series":[101.75]}]}]})x");
}

TEST_F(PanelsTest, BookShowsBestLevelsAndTheWholeBooksSpread) {
    // Depth 2 drops the third bid at 97. The spread is best ask minus best bid, 100.25 - 99 =
    // 1.25.
    apply(model::Event{testing::snapshot({{"99", "1"}, {"98.5", "2"}, {"97", "3"}}, {{"100.25", "4"}, {"101", "5"}})});
    EXPECT_EQ(render(PanelKind::Book, 2),
              R"x({"panels":[{"panel":"book","symbol":"BTC/USDT","bids":[{"price":99.0,"quantity":1.0},)x"
              R"x({"price":98.5,"quantity":2.0}],"asks":[{"price":100.25,"quantity":4.0},)x"
              R"x({"price":101.0,"quantity":5.0}],"spread":1.25}]})x");
    // The best bid lies above the best ask here, and the spread is written as 100 - 101 = -1
    // rather than held at zero.
    apply(model::Event{testing::snapshot({{"101", "1"}}, {{"100", "1"}})});
    EXPECT_EQ(render(PanelKind::Book, 1),
              R"x({"panels":[{"panel":"book","symbol":"BTC/USDT","bids":[{"price":101.0,"quantity":1.0}],)x"
              R"x("asks":[{"price":100.0,"quantity":1.0}],"spread":-1.0}]})x");
    // The ask from the previous snapshot must be gone, since a snapshot replaces both sides of the
    // book. With one side empty there is no spread, hence null.
    apply(model::Event{testing::snapshot({{"101", "1"}}, {})});
    EXPECT_EQ(render(PanelKind::Book, 1),
              R"x({"panels":[{"panel":"book","symbol":"BTC/USDT","bids":[{"price":101.0,"quantity":1.0}],)x"
              R"x("asks":[],"spread":null}]})x");
}

TEST_F(PanelsTest, TapeShowsTheNewestTradesNewestFirst) {
    // Timestamps fall from -1 to -5 while the trades arrive, so the expected text proves that
    // newest means last to arrive, not highest timestamp. Odd trades sell and even ones buy, which
    // gives sell, buy, sell for 5, 4, 3.
    for (int i = 1; i <= 5; ++i)
        apply(model::Event{trade(std::to_string(i), "0.5", -i, i % 2 ? Side::Sell : Side::Buy)});
    EXPECT_EQ(render(PanelKind::Tape, 3),
              R"x({"panels":[{"panel":"tape","symbol":"BTC/USDT","prints":[)x"
              R"x({"price":5.0,"quantity":0.5,"side":"sell","timestamp":-5},)x"
              R"x({"price":4.0,"quantity":0.5,"side":"buy","timestamp":-4},)x"
              R"x({"price":3.0,"quantity":0.5,"side":"sell","timestamp":-3}]}]})x");
}

TEST_F(PanelsTest, FootprintTakesTheLevelsNearestTheLastPrice) {
    for (const char* price : {"99", "100", "101", "102"}) apply(model::Event{trade(price, "1", 0)});
    // A sell at an existing price joins that level in its own column, so 100 ends with 1 bought
    // and 2 sold.
    apply(model::Event{trade("100", "2", 0, Side::Sell)});
    apply(model::Event{testing::ticker("100.5", "0", "0", "0")});  // sets the last price
    // 100 and 101 are 0.5 away (101 first), then 99 and 102 are 1.5 away: 102 is taken.
    EXPECT_EQ(render(PanelKind::Footprint, 3),
              R"x({"panels":[{"panel":"footprint","symbol":"BTC/USDT","levels":[)x"
              R"x({"price":102.0,"buy":1.0,"sell":0.0},{"price":101.0,"buy":1.0,"sell":0.0},)x"
              R"x({"price":100.0,"buy":1.0,"sell":2.0}]}]})x");
    apply(model::Event{testing::ticker("0", "0", "0", "0")});  // from zero: the lowest levels
    // Distance decides which levels are taken, but they are written from the highest price down:
    // 99 is nearest to zero and still comes after 100.
    EXPECT_EQ(render(PanelKind::Footprint, 2),
              R"x({"panels":[{"panel":"footprint","symbol":"BTC/USDT","levels":[)x"
              R"x({"price":100.0,"buy":1.0,"sell":2.0},{"price":99.0,"buy":1.0,"sell":0.0}]}]})x");
}

TEST_F(PanelsTest, WatchlistHasOneRowPerSubscriptionWithTheChange) {
    // Set directly so that the row order and the source ids are fixed by the test. BTC on source 3
    // receives no event, and its row is written with zeros instead of being left out.
    terminal->subscriptions = {{0, ETH}, {3, BTC}};
    // The trade gives the earlier price of 100 and the ticker then moves the last price to 110,
    // from which the row's change of 10.0 follows.
    apply(model::Event{trade("100", "1", 0)}, ETH);
    apply(model::Event{testing::ticker("110", "109", "111", "42", ETH)}, ETH);
    // Source 7 and symbol X/Y match no subscription, which shows that the watchlist reads the
    // subscriptions and ignores the market it is rendered for.
    EXPECT_EQ(render(PanelKind::Watchlist, std::nullopt, 7, model::Symbol{"X", "Y"}),
              R"x({"panels":[{"panel":"watchlist","rows":[)x"
              R"x({"source":0,"symbol":"ETH/USDT","last":110.0,"bid":109.0,"ask":111.0,"volume":42.0,"change":10.0},)x"
              R"x({"source":3,"symbol":"BTC/USDT","last":0.0,"bid":0.0,"ask":0.0,"volume":0.0,"change":0.0}]}]})x");
}

TEST_F(PanelsTest, FrameIsEmptyWithoutFocusAndFollowsTheLayout) {
    apply(model::Event{trade("100", "1", 0)});
    terminal->subscriptions = {{0, BTC}};
    // A market with state and a subscription is not enough: until a focus is set the frame has no
    // panels, not even the watchlist.
    EXPECT_EQ(terminal->write_frame(), R"x({"panels":[]})x");
    terminal->set_focus(0, BTC);
    // No layout was configured, so this fixes the default one and its order: chart, book,
    // footprint, tape, watchlist. After one trade the candle is still forming, so "bars" is empty,
    // and Sma(2) lacks its second price, so its value is null and its series empty.
    EXPECT_EQ(terminal->write_frame(),
              R"x({"panels":[{"panel":"chart","symbol":"BTC/USDT","last":100.0,"series":[100.0],"bars":[],)x"
              R"x("forming":{"open":100.0,"high":100.0,"low":100.0,"close":100.0,"volume":1.0,"timestamp":0},)x"
              R"x("indicators":[{"name":"Sma(2)","value":null,"fields":[],"series":[]}]},)x"
              R"x({"panel":"book","symbol":"BTC/USDT","bids":[],"asks":[],"spread":null},)x"
              R"x({"panel":"footprint","symbol":"BTC/USDT","levels":[{"price":100.0,"buy":1.0,"sell":0.0}]},)x"
              R"x({"panel":"tape","symbol":"BTC/USDT","prints":[{"price":100.0,"quantity":1.0,"side":"buy",)x"
              R"x("timestamp":0}]},{"panel":"watchlist","rows":[{"source":0,"symbol":"BTC/USDT","last":100.0,)x"
              R"x("bid":0.0,"ask":0.0,"volume":0.0,"change":0.0}]}]})x");
}

}  // namespace panels_test
}  // namespace tarvex::terminal

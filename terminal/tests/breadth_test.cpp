#include <gtest/gtest.h>

#include <cmath>

#include "tarvex/terminal/symbol_state.hpp"

namespace tarvex::terminal {
namespace breadth_test {

model::Candle close_at(double close, double volume = 1.0) { return model::Candle{close, close, close, close, volume, 0}; }

TEST(BreadthTest, FirstCandleSetsBothExtremesAndNoMean) {
    BreadthState breadth = BreadthState::create();
    breadth.update(model::Candle{100, 101, 99, 100, 5, 0});
    EXPECT_TRUE(breadth.has_data);
    const indicators::CrossSectionRow row = breadth.row();
    EXPECT_EQ(row.change, 0.0);
    EXPECT_EQ(row.volume, 5.0);
    EXPECT_TRUE(row.new_high);
    EXPECT_TRUE(row.new_low);
    EXPECT_FALSE(row.above_ma);
    EXPECT_FALSE(row.pnf_buy);
    breadth.update(model::Candle{100, 100.5, 99.5, 98, -1, 0});
    EXPECT_EQ(breadth.change, -2.0);
    EXPECT_EQ(breadth.volume, 0.0);  // a negative volume counts as none
    EXPECT_FALSE(breadth.new_high);
    EXPECT_FALSE(breadth.new_low);
}

TEST(BreadthTest, NonFiniteCloseChangesNothing) {
    BreadthState breadth = BreadthState::create();
    breadth.update(close_at(NAN));
    EXPECT_FALSE(breadth.has_data);
    EXPECT_FALSE(breadth.prev_close);
}

TEST(BreadthTest, MeanOfTheLastFiftyCloses) {
    BreadthState breadth = BreadthState::create();
    for (int i = 0; i < 49; ++i) breadth.update(close_at(10));
    EXPECT_FALSE(breadth.above_ma);
    breadth.update(close_at(60));  // the mean is 11
    EXPECT_TRUE(breadth.above_ma);
    breadth.update(close_at(11));  // the mean is 11.02
    EXPECT_FALSE(breadth.above_ma);
}

TEST(BreadthTest, PointAndFigureColumnsAndBuySignal) {
    BreadthState breadth = BreadthState::create();
    struct Step {
        double close;
        bool rising;
        double extreme;
        bool buy;
    } steps[] = {
        {100, true, 100, false},   // an X column starts
        {101, true, 100, false},   // below 100 + 1.01
        {102, true, 102, false},   // extends
        {98.9, false, 98.9, false},  // 98.9 <= 102 - 3 * 0.989: an O column
        {102.5, true, 102.5, false},  // 102.5 >= 98.9 + 3 * 1.025: back to X, no signal
        {104, true, 104, true},    // above the previous X column's top (102)
    };
    for (const Step& step : steps) {
        breadth.update(close_at(step.close));
        EXPECT_EQ(breadth.rising, step.rising) << step.close;
        EXPECT_EQ(breadth.extreme, step.extreme) << step.close;
        EXPECT_EQ(breadth.pnf_buy, step.buy) << step.close;
    }
    EXPECT_EQ(breadth.prev_column_high, 102.0);
    EXPECT_EQ(breadth.prev_column_low, 98.9);
}

TEST(BreadthTest, FallingColumnBelowThePreviousLowClearsTheSignal) {
    BreadthState breadth = BreadthState::create();
    for (double close : {100.0, 90.0, 100.0, 110.0, 90.0, 80.0}) breadth.update(close_at(close));
    // Columns: X 100, O 90 (low 90), X 110 (buy: above 100), O from 90 to 80 (below 90).
    EXPECT_FALSE(breadth.rising);
    EXPECT_EQ(breadth.prev_column_low, 90.0);
    EXPECT_FALSE(breadth.pnf_buy);
}

}  // namespace breadth_test
}  // namespace tarvex::terminal

// Readings after moves and a flat spell, where running sums keep residue from the moves: the
// windows of equal values read as each kind's flat case, and Rwi's one running sum stays within
// rounding of the sums formed anew for every lookback.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/examples.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace momentum_flat_spells_test {

// `moves` random candles around 43123.45, then `flat` candles of one price.
std::vector<Input> moves_then_flat(uint64_t seed, int moves, int flat) {
    std::mt19937_64 draw(seed);
    std::uniform_real_distribution<double> step(-25.0, 25.0);
    std::uniform_real_distribution<double> wick(0.0, 9.0);
    std::vector<Input> out;
    double close = 43123.45;
    for (int i = 0; i < moves; ++i) {
        const double open = close;
        close = std::round((close + step(draw)) * 100.0) / 100.0;
        out.push_back(candle(open, std::max(open, close) + wick(draw), std::min(open, close) - wick(draw), close));
    }
    for (int i = 0; i < flat; ++i) out.push_back(candle(close, close, close, close));
    return out;
}

Results run(std::string_view kind, std::vector<double> params, const std::vector<Input>& inputs) {
    auto built = create_indicator(kind, params, std::nullopt);
    EXPECT_TRUE(built.has_value());
    return run_inputs(**built, inputs);
}

// The distance of the close from its mean is exactly 0, however small the decaying average true
// range has become.
TEST(MomentumFlatSpells, PgoReadsZeroAfterAFlatSpell) {
    for (const int flat : {400, 1500}) {
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            const Results values = run("Pgo", {14}, moves_then_flat(seed, 60, flat));
            ASSERT_TRUE(values.back().has_value());
            EXPECT_TRUE(same_value(values.back(), 0.0)) << *values.back();
        }
    }
}

// Once the last four candles and the last five smoothed windows are flat the range sum is 0, and
// the value before repeats.
TEST(MomentumFlatSpells, RviRepeatsItsLastValueAfterAFlatSpell) {
    constexpr int MOVES = 60;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        const Results values = run("Rvi", {5}, moves_then_flat(seed, MOVES, 30));
        // The fourth flat candle forms the first zero pair; the eighth leaves only zeros.
        const size_t last_moving = MOVES + 6;
        ASSERT_TRUE(values[last_moving].has_value());
        for (size_t i = last_moving + 1; i < values.size(); ++i) EXPECT_TRUE(same_value(values[i], values[last_moving]));
    }
}

TEST(MomentumFlatSpells, WindowsOfOnePriceReadTheirFlatCases) {
    const std::vector<Input> series = moves_then_flat(7, 40, 60);
    EXPECT_TRUE(same_value(run("Cci", {14}, series).back(), 0.0));
    EXPECT_TRUE(same_value(run("StochasticCci", {14}, series).back(), 50.0));
    EXPECT_TRUE(same_value(run("Tii", {14, 7}, series).back(), 50.0));
    EXPECT_TRUE(same_value(run("TtmTrend", {14}, series).back(), -1.0));
    EXPECT_TRUE(same_value(run("Qstick", {14}, series).back(), 0.0));
    EXPECT_TRUE(same_value(run("DisparityIndex", {14}, series).back(), 0.0));
    EXPECT_TRUE(same_value(run("Dpo", {14}, series).back(), 0.0));
    EXPECT_TRUE(same_value(run("TrendStrengthIndex", {14}, series).back(), 0.0));
    EXPECT_TRUE(same_value(run("DynamicMomentumIndex", {14}, series).back(), 50.0));
    EXPECT_TRUE(same_value(run("Cmo", {14}, series).back(), 0.0));
}

// The random walk index as stated: the newest k - 1 true ranges summed anew, oldest first from
// -0.0, for every k. Returns (high, low) for the newest candle of `bars` (high, low, close).
struct Bar {
    double high, low, close;
};
std::pair<double, double> stated_rwi(const std::vector<Bar>& bars, size_t n) {
    const size_t end = bars.size();
    std::vector<double> ranges;  // of the newest n - 1 candles, oldest first
    for (size_t i = end - (n - 1); i < end; ++i) {
        const Bar& b = bars[i];
        const double pc = bars[i - 1].close;
        ranges.push_back(std::fmax(std::fmax(b.high - b.low, std::fabs(b.high - pc)), std::fabs(b.low - pc)));
    }
    const Bar& newest = bars[end - 1];
    double best_high = 0.0, best_low = 0.0;
    for (size_t k = 2; k <= n; ++k) {
        double sum = -0.0;
        for (size_t j = ranges.size() - (k - 1); j < ranges.size(); ++j) sum += ranges[j];
        const double scale = std::sqrt(static_cast<double>(k)) * (sum / static_cast<double>(k - 1));
        if (scale == 0.0) continue;
        const Bar& back = bars[end - k];
        best_high = std::max(best_high, (newest.high - back.low) / scale);
        best_low = std::max(best_low, (back.high - newest.low) / scale);
    }
    return {best_high, best_low};
}

bool close_enough(double got, double stated) {
    return std::fabs(got - stated) <= 1e-12 * std::fabs(stated);
}

TEST(MomentumFlatSpells, RwiRunningSumEqualsTheStatedSumsWithinRounding) {
    std::mt19937_64 draw(99);
    std::uniform_real_distribution<double> step(-3.0, 3.0);
    std::uniform_real_distribution<double> wick(0.0, 2.0);
    for (size_t n = 2; n <= 300; ++n) {
        SCOPED_TRACE(n);
        auto rwi = create_indicator("Rwi", std::vector<double>{static_cast<double>(n)}, std::nullopt);
        ASSERT_TRUE(rwi.has_value());
        std::vector<Bar> bars;
        double close = 100.0;
        for (size_t i = 0; i < n + 3; ++i) {
            const double open = close;
            close += step(draw);
            const Bar bar{std::max(open, close) + wick(draw), std::min(open, close) - wick(draw), close};
            bars.push_back(bar);
            const auto value = (*rwi)->update(candle(open, bar.high, bar.low, bar.close).record());
            if (bars.size() < n) continue;
            ASSERT_TRUE(value.has_value());
            const auto [high, low] = stated_rwi(bars, n);
            const IndicatorOutputs outputs = (*rwi)->outputs();
            EXPECT_TRUE(close_enough(outputs[0].value, high)) << outputs[0].value << " " << high;
            EXPECT_TRUE(close_enough(outputs[1].value, low)) << outputs[1].value << " " << low;
            if (n <= 3) {
                EXPECT_EQ(outputs[0].value, high);
                EXPECT_EQ(outputs[1].value, low);
            }
        }
    }
}

}  // namespace momentum_flat_spells_test
}  // namespace tarvex::indicators::testing

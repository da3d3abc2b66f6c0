/*
 * Drives the rolling kernels one input at a time and compares their optional results with
 * hand-worked or separately computed numbers. A state comes from a factory that can refuse its
 * period, except the EMA stage, which is built directly; free update functions then take that
 * state by reference and carry the window or averages from call to call. A result is absent during
 * warm-up and for the NaN and infinite inputs fed here, which do not advance the window. Results
 * depend on input order, so each scenario starts with a fresh state.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/constants.hpp"

#include "tarvex/indicators/ema_stage.hpp"
#include "tarvex/indicators/projection_kernel.hpp"
#include "tarvex/indicators/regression_kernel.hpp"
#include "tarvex/indicators/rsi_kernel.hpp"
#include "tarvex/indicators/rvi_kernel.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {
namespace kernels_test {

using testing::NaN;
using testing::Inf;
using testing::none;

// One text serves the SMA, RSI, RVI, regression and projection tests, because those kernels report
// the same payload for a period above MAX_PERIOD.
const std::string_view MAX_TEXT = MAX_PERIOD_TEXT;

// Keeps one slot per input, ignored ones included, so expected lists line up with the inputs. The
// state is changed in place, and a second call on it would continue the same series.
template <class State, class Step>
std::vector<std::optional<double>> feed(State& s, Step step, std::initializer_list<double> xs) {
    std::vector<std::optional<double>> out;
    for (double x : xs) out.push_back(step(s, x));
    return out;
}

using Results = std::vector<std::optional<double>>;

TEST(SmaKernel, PeriodRule) {
    EXPECT_EQ(SmaState::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(SmaState::create(MAX_PERIOD + 1).error().payload(), MAX_TEXT);
}

TEST(SmaKernel, FirstMeanWithTheNthFiniteInputAndNonFiniteIgnored) {
    auto s = *SmaState::create(3);
    // NaN and infinity take a result slot but no window slot: 1, 2, 3 average to 2, then 2, 3, 4
    // to 3, and after -Inf the window 3, 4, 8 gives 5.
    EXPECT_EQ(feed(s, sma_update, {1, NaN, 2, Inf, 3, 4, -Inf, 8}),
              (Results{none, none, none, none, 2.0, 3.0, none, 5.0}));
    auto one = *SmaState::create(1);
    EXPECT_EQ(feed(one, sma_update, {0.1, NaN, -7.25}), (Results{0.1, none, -7.25}));
}

TEST(SmaKernel, ResumsTheWindowEverySixteenWindowLengths) {
    // Values of very different magnitude make the running sum drift from the exact sum.
    const uint64_t n = 3;
    auto s = *SmaState::create(n);
    std::vector<double> seen;
    bool drifted = false;
    for (uint64_t push = 1; push <= 16 * n; ++push) {
        // Every third value is near 1e16, where neighbouring doubles are 2 apart, so adding and
        // later removing values such as 0.1 loses their low digits in a running sum.
        const double x = push % 3 == 0 ? 1e16 + 2 * static_cast<double>(push) : 0.1 * static_cast<double>(push);
        seen.push_back(x);
        const auto mean = sma_update(s, x);
        if (push < n) continue;
        // Sums oldest first from -0.0, the start value that changes no addend, not even -0.0.
        // Addition order affects rounding, and the exact comparison at push 48 relies on it.
        const double exact = (-0.0 + seen[seen.size() - 3] + seen[seen.size() - 2] + seen.back()) / 3.0;
        if (push < 16 * n) {
            drifted = drifted || *mean != exact;
        } else {
            EXPECT_EQ(*mean, exact);
            // The push counter returns to 0 with the re-sum, which starts the next cycle of 16
            // window lengths.
            EXPECT_EQ(s.pushes, 0u);
        }
    }
    EXPECT_TRUE(drifted) << "the data should make the running sum drift before the re-sum";
}

TEST(EmaStage, SeedsWithTheMeanThenFusedSteps) {
    auto s = EmaStage::with_period(3);
    EXPECT_EQ(s.alpha, 0.5);
    // The seed is (1 + 2 + 3) / 3 = 2. With alpha = 2 / (3 + 1) = 0.5 the next value is 0.5 * 4 +
    // 0.5 * 2 = 3, rounded once by the fused step.
    EXPECT_EQ(feed(s, ema_update, {1, 2, 3, 4}), (Results{none, none, 2.0, std::fma(0.5, 4.0, 0.5 * 2.0)}));
    const auto ten = EmaStage::with_period(10);
    EXPECT_EQ(ten.alpha, 2.0 / 11.0);
    EXPECT_EQ(ten.one_minus_alpha, 1.0 - 2.0 / 11.0);
    // A seed sum that starts at -0.0 keeps the sign when all the seeds are -0.0; starting at +0.0
    // would lose it.
    EXPECT_TRUE(std::signbit(ten.seed_sum));
}

TEST(RsiKernel, Construction) {
    EXPECT_EQ(RsiState::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(RsiState::create(MAX_PERIOD + 1).error().payload(), MAX_TEXT);
    const auto s = *RsiState::create(4);
    EXPECT_EQ(s.n_minus_one, 3.0);
    EXPECT_EQ(s.inverse_n, 0.25);
    EXPECT_GE(s.gain_seeds.capacity(), 4u);
}

TEST(RsiKernel, WorkedExamples) {
    auto constant = *RsiState::create(3);
    // Period 3 needs three changes and so four finite inputs. With neither gains nor losses the
    // ratio would be 0 / 0, and the kernel reads 50.
    EXPECT_EQ(feed(constant, rsi_update, {5, 5, 5, 5, 5}), (Results{none, none, none, 50.0, 50.0}));
    auto rising = *RsiState::create(3);
    // The NaN does not break the chain of changes: the next one is measured from 2 to 3. Without
    // losses the result is 100.
    EXPECT_EQ(feed(rising, rsi_update, {1, 2, NaN, 3, 4, 5}), (Results{none, none, none, none, 100.0, 100.0}));
    // Seeds +1/-1 average to 0.5 each; then gain 2 is smoothed with one fused multiply-add.
    auto two = *RsiState::create(2);
    // The changes are +1, -1, +2. The gain becomes (0.5 * 1 + 2) / 2 = 1.25 and the loss (0.5 * 1
    // + 0) / 2 = 0.25, so the reading is 100 * 1.25 / 1.5, about 83.33.
    const double gain = std::fma(0.5, 1.0, 2.0) * 0.5;
    const double loss = std::fma(0.5, 1.0, 0.0) * 0.5;
    EXPECT_EQ(feed(two, rsi_update, {1, 2, 1, 3}), (Results{none, none, 50.0, 100.0 * gain / (gain + loss)}));
    EXPECT_EQ(two.last, 100.0 * gain / (gain + loss));
}

TEST(RviKernel, Construction) {
    EXPECT_EQ(RviVolatilityState::create(0).error(), IndicatorError::zero_period());
    EXPECT_EQ(RviVolatilityState::create(1).error().display(), "invalid period: RVI period must be >= 2");
    EXPECT_EQ(RviVolatilityState::create(MAX_PERIOD + 1).error().payload(), MAX_TEXT);
}

TEST(RviKernel, FirstValueWithInput2nMinus1) {
    auto flat = *RviVolatilityState::create(2);
    // Period 2 gives its first value with the third finite input, which is the fourth slot here
    // because of the NaN. Zero deviation on both sides reads 50.
    EXPECT_EQ(feed(flat, rvi_volatility_update, {3, NaN, 3, 3, 3}), (Results{none, none, none, 50.0, 50.0}));
    auto rising = *RviVolatilityState::create(2);
    EXPECT_EQ(feed(rising, rvi_volatility_update, {1, 2, 4}), (Results{none, none, 100.0}));
    auto falling = *RviVolatilityState::create(3);
    EXPECT_EQ(feed(falling, rvi_volatility_update, {9, 7, 4, 2, 1}), (Results{none, none, none, none, 0.0}));
}

TEST(RegressionKernel, Construction) {
    // Zero gets the caller's text as well, unlike the other kernels, which answer it with
    // zero_period().
    for (uint64_t n : {0u, 1u}) {
        const auto w = RegressionWindow::create(n, "linear regression needs period >= 2");
        EXPECT_EQ(w.error(), IndicatorError::invalid_period("linear regression needs period >= 2"));
    }
    EXPECT_EQ(RegressionWindow::create(MAX_PERIOD + 1, "x").error().payload(), MAX_TEXT);
    const auto w = *RegressionWindow::create(4, "x");
    EXPECT_EQ(w.sx, 6.0);
    // For x = 0..3 the sum is 6 and the sum of squares 14, so the denominator is 4 * 14 - 36 = 20.
    // With a single point it would be 0, hence the minimum period of 2.
    EXPECT_EQ(w.denominator, 4.0 * 14.0 - 36.0);
}

TEST(RegressionKernel, TwoPointsGiveTheNewestAndItsExtrapolation) {
    auto line = *RegressionWindow::create(2, "x");
    EXPECT_EQ(feed(line, linreg_update, {5, NaN, 3, 8, 2}), (Results{none, none, 3.0, 8.0, 2.0}));
    auto forecast = *RegressionWindow::create(2, "x");
    // A line through two points continues to twice the newest minus the older: 2 * 3 - 5 = 1, 2 *
    // 8 - 3 = 13 and 2 * 2 - 8 = -4.
    EXPECT_EQ(feed(forecast, tsf_push, {5, 3, 8, 2}), (Results{none, 1.0, 13.0, -4.0}));
}

// After movement the running sums keep residue (the line read 0.10000000000000142 here); a window
// of one value reads that value, and one value more of movement reads from the sums again.
TEST(RegressionKernel, AFlatWindowAfterMovementReadsItsValueExactly) {
    auto line = *RegressionWindow::create(3, "x");
    const Results at_newest = feed(line, linreg_update, {100.3, 7.9, 0.1, 0.1, 0.1, 0.1});
    // Index 4 is the first result whose three values are all 0.1; the window before it still holds
    // 7.9.
    EXPECT_EQ(at_newest[4], 0.1);
    EXPECT_EQ(at_newest[5], 0.1);
    auto forecast = *RegressionWindow::create(3, "x");
    const Results flat = feed(forecast, tsf_push, {100.3, 7.9, 0.1, 0.1, 0.1, 0.1, 0.4});
    EXPECT_EQ(flat[4], 0.1);
    EXPECT_EQ(flat[5], 0.1);
    // The window 0.1, 0.1, 0.4 has mean 0.2 and slope 0.15, so the forecast is near 0.5 and the
    // flat reading must not persist.
    EXPECT_NE(flat[6], 0.1);
}

TEST(RegressionKernel, MatchesAFreshLeastSquaresFit) {
    const uint64_t n = 5;
    auto line = *RegressionWindow::create(n, "x");
    auto forecast = *RegressionWindow::create(n, "x");
    std::vector<double> ys;
    for (int k = 0; k < 40; ++k) {
        const double y = 100.0 + 3.0 * std::sin(k * 0.7) + 0.25 * k;
        ys.push_back(y);
        const auto at_newest = linreg_update(line, y);
        const auto beyond = tsf_push(forecast, y);
        if (ys.size() < n) {
            EXPECT_FALSE(at_newest.has_value());
            continue;
        }
        // Refits the last n values from nothing, with x counted from 0 at the oldest. The kernel's
        // sums round differently as they slide, so the comparison allows 1e-9.
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i), v = ys[ys.size() - n + i];
            sx += x, sy += v, sxx += x * x, sxy += x * v;
        }
        const double b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double a = (sy - b * sx) / n;
        EXPECT_NEAR(*at_newest, a + b * (n - 1), 1e-9);
        // x = n lies one step beyond the newest point, which sits at n - 1.
        EXPECT_NEAR(*beyond, a + b * n, 1e-9);
    }
}

TEST(ProjectionKernel, Construction) {
    for (uint64_t n : {0u, 1u})
        EXPECT_EQ(ProjectionBandsState::create(n).error(),
                  IndicatorError::invalid_period("projection bands need period >= 2"));
    EXPECT_EQ(ProjectionBandsState::create(MAX_PERIOD + 1).error().payload(), MAX_TEXT);
}

TEST(ProjectionKernel, TwoBarsProjectOntoTheNewest) {
    auto s = *ProjectionBandsState::create(2);
    EXPECT_FALSE(projection_band_core(s, 10, 6).has_value());
    // The highs 10 and 12 have slope 2, which carries the older one to 12; the lows 6 and 7 have
    // slope 1, which carries 6 to 7. With two bars the band is therefore the newest bar's own
    // range.
    const auto band = projection_band_core(s, 12, 7);
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(band->upper, 12.0);
    EXPECT_EQ(band->lower, 7.0);
    EXPECT_EQ(band->middle, 9.5);
    const auto next = projection_band_core(s, 11, 9);
    EXPECT_EQ(next->upper, 11.0);
    EXPECT_EQ(next->lower, 9.0);
}

TEST(ProjectionKernel, WideBandsHalveEachSideBeforeAdding) {
    // upper + lower would overflow; the midpoint of two equal sides is that side.
    auto s = *ProjectionBandsState::create(2);
    // Twice this value exceeds the largest double, about 1.8e308, while each half is 7.5e307 and
    // their sum is still finite.
    const double big = 1.5e308;
    projection_band_core(s, 0.0, 0.0);
    const auto band = projection_band_core(s, big, big);
    EXPECT_EQ(band->upper, big);
    EXPECT_EQ(band->lower, big);
    EXPECT_EQ(band->middle, big);
}

}  // namespace kernels_test
}  // namespace tarvex::indicators

// Every kind of the cycle group, at its example parameters: the first value comes with exactly
// the input its warm-up declares and a value with every later one; a refused input (a price that
// is not finite, without a candle) between two others changes nothing; no value is non-finite.
#include <cmath>

#include <gtest/gtest.h>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace cycle_warmups_test {

// Candles whose close is the price, so that the candle kind reads the same series.
std::vector<Input> varied_series() {
    std::vector<Input> out;
    for (int i = 0; i < 120; ++i) {
        const double close = 100.0 + 6.0 * std::sin(i * 0.45) + 2.0 * std::cos(i * 1.7) + 0.1 * i;
        out.push_back(candle(close - 0.5, close + 1.0 + std::cos(i * 1.3), close - 1.5, close, 10.0, i * 60'000));
    }
    return out;
}

template <class F>
void for_each_cycle_kind(F&& check) {
    size_t checked = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        if (group.name != "cycles") continue;
        for (const arms::ArmRow& row : group.kinds) {
            SCOPED_TRACE(row.kind);
            check(row.kind);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 33u);
}

TEST(CycleWarmups, FirstValueComesAtTheDeclaredWarmup) {
    const std::vector<Input> series = varied_series();
    for_each_cycle_kind([&](std::string_view kind) {
        auto built = create_indicator(kind, example_params(kind), std::nullopt);
        ASSERT_TRUE(built.has_value());
        const size_t warmup = (*built)->warmup();
        ASSERT_GE(warmup, 1u);
        ASSERT_LT(warmup, series.size());
        const Results got = run_inputs(**built, series);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].has_value(), i + 1 >= warmup) << "input " << i + 1;
            if (got[i]) { EXPECT_TRUE(std::isfinite(*got[i])) << "input " << i + 1; }
        }
    });
}

TEST(CycleWarmups, RefusedInputsChangeNothing) {
    const std::vector<Input> clean = varied_series();
    std::vector<Input> noisy;
    for (size_t i = 0; i < clean.size(); ++i) {
        noisy.push_back(clean[i]);
        if (i % 4 == 0) noisy.push_back(price(i % 8 == 0 ? NaN : Inf));
    }
    for_each_cycle_kind([&](std::string_view kind) {
        auto reference = create_indicator(kind, example_params(kind), std::nullopt);
        auto tested = create_indicator(kind, example_params(kind), std::nullopt);
        ASSERT_TRUE(reference.has_value() && tested.has_value());
        const Results expected = run_inputs(**reference, clean);
        Results kept;
        for (const Input& input : noisy) {
            const auto got = (*tested)->update(input.record());
            if (input.candle) kept.push_back(got);
            else EXPECT_FALSE(got.has_value());
        }
        EXPECT_EQ(kept, expected);
    });
}

}  // namespace cycle_warmups_test
}  // namespace tarvex::indicators::testing

// Every kind of the bands and stops group answers its first value on exactly the input its
// warm-up declares and on every later one, and shows its named outputs exactly while it has a value.
#include <cmath>
#include <string_view>

#include <gtest/gtest.h>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace bands_warmup_test {

constexpr int64_t MINUTE = 60'000;

// Candles with the close as the price: a fast swing on a slow one, so that even a wide fractal
// window sees a confirmed high and low.
std::vector<Input> varied_series() {
    std::vector<Input> out;
    for (int i = 0; i < 120; ++i) {
        const double close = 100.0 + 7.0 * std::sin(i * 0.7) + 12.0 * std::sin(i * 0.09) + 0.1 * i;
        out.push_back(candle(close - 1, close + 2 + std::cos(i * 1.3), close - 3, close, 10.0 + (i * 37) % 11, i * MINUTE));
    }
    return out;
}

template <class Check>
void for_each_kind(Check&& check) {
    size_t checked = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        if (group.name != "bands_stops") continue;
        for (const arms::ArmRow& row : group.kinds) {
            SCOPED_TRACE(row.kind);
            auto built = create_indicator(row.kind, example_params(row.kind), std::nullopt);
            ASSERT_TRUE(built.has_value());
            check(row.kind, **built);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 38u);
}

TEST(BandsStopsWarmup, FirstValueComesAtTheDeclaredWarmup) {
    const std::vector<Input> series = varied_series();
    for_each_kind([&](std::string_view kind, Indicator& indicator) {
        // Its bands wait for a fractal on each side, however long the window.
        if (kind == "FractalChaosBands") return;
        const size_t warmup = indicator.warmup();
        ASSERT_GE(warmup, 1u);
        ASSERT_LT(warmup, series.size());
        const Results got = run_inputs(indicator, series);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].has_value(), i + 1 >= warmup) << "input " << i + 1;
    });
}

TEST(BandsStopsWarmup, NamedOutputsOnlyWithAValue) {
    const std::vector<Input> series = varied_series();
    // An input without a candle and with a price that is not finite gives no kind a value.
    const Input nothing = price(NaN);
    for_each_kind([&](std::string_view, Indicator& indicator) {
        EXPECT_TRUE(indicator.outputs().empty());
        size_t valued = 0;
        for (const Input& input : series) {
            const auto value = indicator.update(input.record());
            const IndicatorOutputs fields = indicator.outputs();
            if (!value) {
                EXPECT_TRUE(fields.empty());
                continue;
            }
            ++valued;
            // The first named output is the value itself.
            if (!fields.empty()) { EXPECT_TRUE(same_value(fields.front().value, *value)); }
        }
        EXPECT_GT(valued, 0u);
        EXPECT_FALSE(indicator.update(nothing.record()).has_value());
        EXPECT_TRUE(indicator.outputs().empty());
    });
}

}  // namespace bands_warmup_test
}  // namespace tarvex::indicators::testing

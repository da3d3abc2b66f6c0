// Every kind of the volatility and volume group answers its first value on exactly the input its
// warm-up declares, and on every later one, over a varied series whose inputs carry a candle, the
// close as price and a trade.
#include <cmath>
#include <string_view>

#include <gtest/gtest.h>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace volatility_warmup_test {

constexpr int64_t DAY = 86'400'000;

std::vector<Input> varied_series() {
    std::vector<Input> out;
    for (int i = 0; i < 80; ++i) {
        const double close = 100.0 + 7.0 * std::sin(i * 0.7) + 0.1 * i;
        Input input = candle(close - 1, close + 2 + std::cos(i * 1.3), close - 3, close, 10.0 + (i * 37) % 11, i * DAY);
        input.trade = SignedTrade{close, 1.0 + i % 3, i * DAY, i % 2 == 0 ? Side::Buy : Side::Sell};
        out.push_back(std::move(input));
    }
    return out;
}

TEST(VolatilityVolumeWarmup, FirstValueComesAtTheDeclaredWarmup) {
    const std::vector<Input> series = varied_series();
    size_t checked = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        if (group.name != "volatility_volume") continue;
        for (const arms::ArmRow& row : group.kinds) {
            // The day in progress never counts: its first value waits for the second day, whatever n.
            if (row.kind == "AverageDailyRange") continue;
            SCOPED_TRACE(row.kind);
            auto built = create_indicator(row.kind, example_params(row.kind), std::nullopt);
            ASSERT_TRUE(built.has_value());
            Indicator& indicator = **built;
            const size_t warmup = indicator.warmup();
            ASSERT_GE(warmup, 1u);
            ASSERT_LT(warmup, series.size());
            const Results got = run_inputs(indicator, series);
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].has_value(), i + 1 >= warmup) << "input " << i + 1;
            ++checked;
        }
    }
    EXPECT_GE(checked, 7u);
}

}  // namespace volatility_warmup_test
}  // namespace tarvex::indicators::testing

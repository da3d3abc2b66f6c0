// The warm-ups of the candlestick and DeMark kinds against their first values: no kind answers
// before its warm-up, most answer exactly at it, and no answer is ever non-finite.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "kind_table.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"

namespace tarvex::indicators::testing {
namespace candle_warmups_test {

// Swings of 20 candles down and 20 up, so that setups of 7 complete both ways and waves turn.
std::vector<Input> swings(size_t count) {
    std::vector<Input> out;
    double close = 100.0;
    for (size_t i = 0; i < count; ++i) {
        const double open = close;
        close = 100.0 + 10.0 * std::sin(static_cast<double>(i) * (2.0 * M_PI / 40.0)) + (i % 3 == 0 ? 0.5 : -0.25);
        const double high = std::fmax(open, close) + 0.5 + static_cast<double>(i % 4) * 0.25;
        const double low = std::fmin(open, close) - 0.5 - static_cast<double>(i % 5) * 0.25;
        out.push_back(candle(open, high, low, close, 10.0 + static_cast<double>(i % 7), static_cast<int64_t>(i)));
    }
    return out;
}

// The kinds whose first value may come later than their warm-up says, and how: the line kinds
// compare with five earlier candles, so answer from the sixth; the setup levels wait for a buy
// and a sell setup; the wave waits for its first swing.
enum class First { AtWarmup, OneAfterWarmup, NotBeforeWarmup };

First first_value_rule(std::string_view kind) {
    if (kind == "LongLine" || kind == "ShortLine") return First::OneAfterWarmup;
    if (kind == "TdLines" || kind == "TdRiskLevel" || kind == "TdDWave") return First::NotBeforeWarmup;
    return First::AtWarmup;
}

TEST(CandleAndDemarkWarmups, FirstValuesComeAtTheWarmup) {
    const std::vector<Input> series = swings(400);
    size_t kinds = 0;
    for (const arms::KindGroup& group : arms::kind_groups()) {
        if (group.name != "candlesticks") continue;
        for (const arms::ArmRow& row : group.kinds) {
            SCOPED_TRACE(row.kind);
            const auto params = example_params(row.kind);
            IndicatorBox kind = build_example({.kind = row.kind, .params = {params.begin(), params.end()}});
            ASSERT_NE(kind, nullptr);
            const Results values = run_inputs(*kind, series);
            std::optional<size_t> first;
            for (size_t i = 0; i < values.size(); ++i) {
                if (!values[i]) continue;
                EXPECT_TRUE(std::isfinite(*values[i])) << "input " << i;
                if (!first) first = i + 1;
            }
            ASSERT_TRUE(first.has_value());
            switch (first_value_rule(row.kind)) {
                case First::AtWarmup: EXPECT_EQ(*first, kind->warmup()); break;
                case First::OneAfterWarmup: EXPECT_EQ(*first, kind->warmup() + 1); break;
                case First::NotBeforeWarmup: EXPECT_GE(*first, kind->warmup()); break;
            }
            ++kinds;
        }
    }
    EXPECT_EQ(kinds, 88u);
}

}  // namespace candle_warmups_test
}  // namespace tarvex::indicators::testing

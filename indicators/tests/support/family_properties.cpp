/*
 * Checks two rules on kinds built by name without a reference market. One check feeds a series to
 * a single instance and notes which input gave the first value; the other runs two instances in
 * step and disturbs one of them. SCOPED_TRACE adds the kind and its parameters to a failure
 * reported inside either check.
 */
#include "support/family_properties.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {

// Input 0 is the candle 99, 102, 97, 100 (open, high, low, close) with volume 10. Volume repeats
// every seven candles, from 10 to 16, and timestamps rise by 60000.
std::vector<Input> varied_candles(size_t count) {
    std::vector<Input> out;
    for (size_t i = 0; i < count; ++i) {
        const double at = static_cast<double>(i);
        const double close = 100.0 + 7.0 * std::sin(0.7 * at) + 0.01 * at;
        out.push_back(candle(close - 1, close + 2, close - 3, close, 10.0 + static_cast<double>(i % 7),
                             60'000 * static_cast<int64_t>(i)));
    }
    return out;
}

namespace family_properties {

std::string describe(std::string_view kind, const std::vector<double>& params) {
    std::string text(kind);
    for (const double p : params) text += " " + std::to_string(p);
    return text;
}

}  // namespace family_properties

void expect_warmup_and_first_value(std::string_view kind, const std::vector<double>& params, uint64_t warmup,
                                   const std::vector<Input>& series) {
    SCOPED_TRACE(family_properties::describe(kind, params));
    auto built = create_indicator(kind, params, std::nullopt);
    ASSERT_TRUE(built.has_value()) << built.error().display();
    Indicator& indicator = **built;
    EXPECT_EQ(indicator.warmup(), warmup);
    std::optional<size_t> first;
    for (size_t i = 0; i < series.size(); ++i) {
        const auto value = indicator.update(series[i].record());
        if (!value) continue;
        EXPECT_TRUE(std::isfinite(*value));
        // Counted from 1, so a warm-up of 3 means that the third input gives the first value.
        if (!first) first = i + 1;
    }
    EXPECT_EQ(first, warmup);
}

void expect_refused_inputs_change_nothing(std::string_view kind, const std::vector<double>& params, bool reads_candle,
                                          const std::vector<Input>& clean) {
    SCOPED_TRACE(family_properties::describe(kind, params));
    auto plain = create_indicator(kind, params, std::nullopt);
    auto noisy = create_indicator(kind, params, std::nullopt);
    ASSERT_TRUE(plain && noisy);
    std::vector<Input> refused = prices({NaN, Inf, -Inf});
    // This price is finite, so only the lack of a candle can be the reason to refuse it.
    if (reads_candle) refused.push_back(price(101.5));
    for (const Input& input : clean) {
        const auto expected = (*plain)->update(input.record());
        const auto got = (*noisy)->update(input.record());
        ASSERT_TRUE(same_value(got, expected));
        if (got) {
            const IndicatorOutputs a = (*plain)->outputs();
            const IndicatorOutputs b = (*noisy)->outputs();
            ASSERT_TRUE(std::ranges::equal(a, b));
        }
        for (const Input& bad : refused) {
            // A disturbed state would show at the next clean input, where both instances must
            // agree again bit for bit.
            ASSERT_FALSE((*noisy)->update(bad.record()).has_value());
            EXPECT_TRUE((*noisy)->outputs().empty());
        }
    }
}

}  // namespace tarvex::indicators::testing

/*
 * Tests three things: the text label made from a spec, the record kept around an indicator's
 * updates, and the building of tracked indicators from specs. The record's tests use Scripted,
 * which plays back a given list of results, so each expected series can be read off the script.
 * The building tests go through real kinds such as Sma and check labels, empty starting records
 * and the error for a spec that fails.
 */
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/config_text.hpp"
#include "tarvex/indicators/tracked.hpp"

namespace tarvex::indicators {
namespace tracked_test {

model::IndicatorSpec spec(std::string kind, std::vector<double> params, std::optional<std::string> reference = {}) {
    return model::IndicatorSpec{std::move(kind), std::move(params), std::move(reference)};
}

// Parameters are joined by commas without spaces, whole numbers show no fraction, and very small
// or large ones are written out without an exponent, so 1e-7 becomes 0.0000001. Without parameters
// the parentheses go too.
TEST(IndicatorLabel, Forms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        model::IndicatorSpec spec;
        const char* label;
    } cases[] = {
        {spec("Sma", {20.0}), "Sma(20)"},
        {spec("Sma", {0.5}), "Sma(0.5)"},
        {spec("Mom", {-3}), "Mom(-3)"},
        {spec("BollingerBands", {20, 2.5}), "BollingerBands(20,2.5)"},
        {spec("Bollinger", {20, 2}), "Bollinger(20,2)"},
        {spec("Obv", {}), "Obv"},
        {spec("Sma", {1e-7}), "Sma(0.0000001)"},
        {spec("Sma", {1e21}), "Sma(1000000000000000000000)"},
        {spec("Sma", {nan, inf, -inf}), "Sma(NaN,inf,-inf)"},
        {spec("Beta", {30}, "ETH-USDT"), "Beta(30) vs ETH-USDT"},
        {spec("Beta", {}, "BTC-USDT"), "Beta vs BTC-USDT"},
        {spec("Beta", {30}, ""), "Beta(30) vs "},
    };
    for (const auto& c : cases) EXPECT_EQ(indicator_label(c.spec), c.label);
}

// An indicator whose values are scripted per input, with one named component.
struct Scripted final : Indicator {
    std::vector<std::optional<double>> values;
    size_t at = 0;
    IndicatorOutput component{"line", 0.0};
    std::optional<double> update(const IndicatorInput&) override {
        // Reading past the script gives none instead of failing, so a test may send more inputs
        // than it scripted.
        const auto v = at < values.size() ? values[at] : std::nullopt;
        ++at;
        // Ten times the value, so a test can tell the component from the result: 5 gives 50. An
        // update without a value leaves the old number in place.
        if (v) component.value = *v * 10;
        return v;
    }
    IndicatorOutputs outputs() const override { return {&component, 1}; }
    size_t warmup() const override { return 1; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

TrackedIndicator tracked(std::vector<std::optional<double>> values) {
    // Only the label and the indicator are filled in by hand; last, series and outputs keep their
    // defaults, and the tests count on those being empty.
    auto indicator = std::make_unique<Scripted>();
    indicator->values = std::move(values);
    TrackedIndicator t;
    t.label = "Scripted";
    t.indicator = std::move(indicator);
    return t;
}

std::vector<double> series(const TrackedIndicator& t) {
    std::vector<double> out;
    t.series.for_each([&](double v) { out.push_back(v); });
    return out;
}

TEST(TrackedIndicator, SeriesStartsWithTheFirstValueAndRepeatsIt) {
    auto t = tracked({std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5.0, std::nullopt, 7.0});
    const IndicatorInput input;
    // Inputs before the first value add nothing: four of them leave the series empty rather than
    // padded.
    for (int i = 0; i < 4; ++i) t.update(input);
    EXPECT_FALSE(t.last.has_value());
    EXPECT_TRUE(t.series.empty());
    EXPECT_TRUE(t.outputs.empty());
    t.update(input);
    EXPECT_EQ(series(t), std::vector<double>{5});
    EXPECT_EQ(t.outputs, (std::vector<IndicatorOutput>{{"line", 50.0}}));
    t.update(input);  // no new value: the series repeats it and the outputs stay
    EXPECT_EQ(series(t), (std::vector<double>{5, 5}));
    EXPECT_EQ(t.outputs, (std::vector<IndicatorOutput>{{"line", 50.0}}));
    t.update(input);
    EXPECT_EQ(t.last, 7.0);
    EXPECT_EQ(series(t), (std::vector<double>{5, 5, 7}));
    EXPECT_EQ(t.outputs, (std::vector<IndicatorOutput>{{"line", 70.0}}));
}

TEST(TrackedIndicator, SeriesKeepsTheNewest120) {
    std::vector<std::optional<double>> values;
    for (int i = 0; i < 200; ++i) values.push_back(i);
    auto t = tracked(values);
    for (int i = 0; i < 200; ++i) t.update(IndicatorInput{});
    const auto s = series(t);
    ASSERT_EQ(s.size(), TRACKED_SERIES_CAPACITY);
    // Values 0 to 199 are sent and 120 are kept, so the first 80 drop out and the oldest one left
    // is 80.
    EXPECT_EQ(s.front(), 80.0);
    EXPECT_EQ(s.back(), 199.0);
    EXPECT_EQ(t.series.capacity(), TRACKED_SERIES_CAPACITY);
}

TEST(BuildTracked, RecordsStartEmpty) {
    const auto built = build_tracked_indicator(spec("Sma", {20.0}));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->label, "Sma(20)");
    EXPECT_FALSE(built->last.has_value());
    EXPECT_TRUE(built->series.empty());
    EXPECT_EQ(built->series.capacity(), TRACKED_SERIES_CAPACITY);
    EXPECT_EQ(built->indicator->warmup(), 20u);
}

TEST(BuildTracked, FirstFailingSpecEndsTheList) {
    // The error names Foo, the second of the three specs. The valid Sma(20) before it is not
    // handed back, since the result holds either the full list or an error.
    const std::vector<model::IndicatorSpec> specs{spec("Sma", {20}), spec("Foo", {1}), spec("Sma", {0})};
    const auto built = build_tracked_indicators(specs);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().display(), "invalid config: unknown indicator: Foo");
    // No specs at all is a success with an empty list, not an error.
    EXPECT_TRUE(build_tracked_indicators({})->empty());
    const auto defaults = build_tracked_indicators(model::default_indicators());
    ASSERT_TRUE(defaults.has_value());
    ASSERT_EQ(defaults->size(), 2u);
    EXPECT_EQ((*defaults)[0].label, "Sma(20)");
    EXPECT_EQ((*defaults)[1].label, "Ema(50)");
}

}  // namespace tracked_test
}  // namespace tarvex::indicators

// Worked examples of the Ehlers cycle oscillators: centre of gravity, Reflex and Trendflex, the
// universal oscillator and the even better sinewave.
#include <cmath>
#include <string_view>

#include "cycle_series.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/catalogue.hpp"
#include "tarvex/indicators/factory.hpp"

namespace tarvex::indicators::testing {
namespace cycle_oscillators_test {

using cycle_series::after_nones;
using cycle_series::constant;
using cycle_series::repeated;
using cycle_series::wave;

const Example OSCILLATORS[] = {
    // num = 1 x 3 + 2 x 2 + 3 x 1 = 10, den = 6: 2 - 10 / 6.
    {.name = "CenterOfGravityWorkedExample", .kind = "CenterOfGravity", .params = {3}, .inputs = prices({1, 2, 3}),
     .values = {none, none, 0.33333333333333326}, .warmup = 3},
    {.name = "CenterOfGravityWave", .kind = "CenterOfGravity", .params = {5}, .inputs = wave(7),
     .values = {none, none, none, none, 0.02865329512893977, -0.0037968675842430244, 0.012264150943396057}},
    {.name = "CenterOfGravityZeroWindow", .kind = "CenterOfGravity", .params = {3}, .inputs = constant(0, 4),
     .values = {none, none, 0.0, 0.0}},
    {.name = "CenterOfGravityZeroPeriod", .kind = "CenterOfGravity", .params = {0},
     .refusal = "CenterOfGravity: period must be greater than zero"},
    // Period 5 smooths with the length 2.5; the first value is always +-5 (the mean square starts at 0).
    {.name = "ReflexPeriodFive", .kind = "Reflex", .params = {5}, .inputs = wave(9),
     .values = after_nones(5, {-5.0, 0.5386181992267951, 0.109973374753383, -2.339511717574782}), .warmup = 6,
     .ulps = 8},
    {.name = "TrendflexPeriodFive", .kind = "Trendflex", .params = {5}, .inputs = wave(9),
     .values = after_nones(5, {-5.0, 4.3058195192909485, 4.764887003623819, -4.108238112951283}), .warmup = 6,
     .ulps = 8},
    // Every departure of a constant series is 0, so both read 0 rather than the smoother's
    // last-bit flicker normalised to a full signal.
    {.name = "ReflexConstantIsZero", .kind = "Reflex", .params = {14}, .inputs = constant(27.31, 40),
     .values = after_nones(14, repeated(0.0, 26)), .warmup = 15},
    {.name = "TrendflexConstantIsZero", .kind = "Trendflex", .params = {14}, .inputs = constant(27.31, 40),
     .values = after_nones(14, repeated(0.0, 26)), .warmup = 15},
    {.name = "ReflexZeroPeriod", .kind = "Reflex", .params = {0}, .refusal = "Reflex: period must be greater than zero"},
    {.name = "TrendflexZeroPeriod", .kind = "Trendflex", .params = {0},
     .refusal = "Trendflex: period must be greater than zero"},
    // A new peak reads exactly 1 or -1.
    {.name = "UniversalOscillatorWave", .kind = "UniversalOscillator", .params = {5}, .inputs = wave(7),
     .values = {none, none, 1.0, 1.0, 1.0, 0.07912796905587309, -0.4067969069639804}, .warmup = 3, .ulps = 8},
    {.name = "UniversalOscillatorConstant", .kind = "UniversalOscillator", .params = {14}, .inputs = constant(10, 6),
     .values = {none, none, 0.0, 0.0, 0.0, 0.0}},
    // A half-change that overflows repeats the last value and leaves the smoother alone.
    // MAX against the -MAX two back overflows; the smoother overflows on the next price, which
    // then reads nothing.
    {.name = "UniversalOscillatorOverflowRepeatsTheLastValue", .kind = "UniversalOscillator", .params = {14},
     .inputs = prices({1, 2, 3, -MAX, 0, MAX, 5}), .values = {none, none, 1.0, -1.0, -1.0, -1.0, none}},
    {.name = "UniversalOscillatorZeroPeriod", .kind = "UniversalOscillator", .params = {0},
     .refusal = "UniversalOscillator: period must be greater than zero"},
    {.name = "EvenBetterSinewaveWave", .kind = "EvenBetterSinewave", .params = {40, 10}, .inputs = wave(7),
     .values = {none, none, 0.8083365708478846, 0.9915894761730474, 0.9995934941962804, 0.9924985920413903,
                0.981886862630312},
     .warmup = 3, .ulps = 8},
    {.name = "EvenBetterSinewaveConstant", .kind = "EvenBetterSinewave", .params = {40, 10},
     .inputs = constant(10, 5), .values = {none, none, 0.0, 0.0, 0.0}},
    {.name = "EvenBetterSinewaveZeroDuration", .kind = "EvenBetterSinewave", .params = {0, 10},
     .refusal = "EvenBetterSinewave: period must be greater than zero"},
    {.name = "EvenBetterSinewaveZeroLength", .kind = "EvenBetterSinewave", .params = {40, 0},
     .refusal = "EvenBetterSinewave: period must be greater than zero"},
};

INSTANTIATE_TEST_SUITE_P(EhlersCycleOscillators, KindExample, ::testing::ValuesIn(OSCILLATORS), example_name);

// The smoother's rounded sum flickers in the last bit at about one price level in three; a
// constant level must read as no cycle at every level.
TEST(EhlersCycleOscillators, ConstantPriceReadsNoCycleAtAnyLevel) {
    size_t levels = 0;
    for (int cents = 1; cents <= 20000; cents += 37) {
        const double level = cents / 100.0;
        for (const char* kind : {"Reflex", "Trendflex", "SuperSmoother", "UniversalOscillator", "EvenBetterSinewave"}) {
            auto built = create_indicator(kind, example_params(kind), std::nullopt);
            ASSERT_TRUE(built.has_value());
            const bool smoother = std::string_view(kind) == "SuperSmoother";
            for (const auto& v : run_inputs(**built, constant(level, 40)))
                if (v) { ASSERT_EQ(*v, smoother ? level : 0.0) << kind << " at " << level; }
        }
        ++levels;
    }
    EXPECT_GT(levels, 500u);
}

TEST(EhlersCycleOscillators, BoundedOscillatorsStayInTheirRanges) {
    std::vector<Input> series;
    for (size_t i = 0; i < 400; ++i) {
        const double t = static_cast<double>(i);
        series.push_back(price(80.0 - 0.02 * t + 3.0 * std::sin(t / 4.0) + std::sin(t / 1.7)));
    }
    for (const char* kind : {"UniversalOscillator", "EvenBetterSinewave"}) {
        auto built = create_indicator(kind, example_params(kind), std::nullopt);
        ASSERT_TRUE(built.has_value());
        for (const auto& v : run_inputs(**built, series)) {
            if (!v) continue;
            EXPECT_GE(*v, -1.0) << kind;
            EXPECT_LE(*v, 1.0) << kind;
        }
    }
}

}  // namespace cycle_oscillators_test
}  // namespace tarvex::indicators::testing

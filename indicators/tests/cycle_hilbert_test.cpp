// Worked examples of the Hilbert-transform cycle measures: the chain's first periods, the first
// values of each kind, their warm-ups with refused prices between, their ranges, and the one
// sine and cosine table that every phase kind reads.
#include <cmath>
#include <string_view>
#include <thread>

#include "cycle_series.hpp"
#include "support/examples.hpp"
#include "tarvex/indicators/dc_phasor.hpp"
#include "tarvex/indicators/factory.hpp"
#include "tarvex/indicators/hilbert_chain.hpp"

namespace tarvex::indicators::testing {
namespace cycle_hilbert_test {

using cycle_series::after_nones;
using cycle_series::wave;
using cycle_series::wave_price;

// Warm-ups fall into three groups: 22 prices for HtPhasor, 33 for Mama and Fama, 50 for the
// others. In the rows with fields, the first field repeats the main value, and Mama's second
// field, 109.738, is also the first value of the kind Fama, so a change to one has to show in
// both. The limits are given fast first, then slow. Parameters are counted from zero in refusals:
// Fama with only 0.5 lacks parameter 1.
const Example HILBERT[] = {
    // The chain's first ready step: no transcendental function enters yet.
    {.name = "HtPhasorFirstValue", .kind = "HtPhasor", .inputs = wave(22),
     .values = after_nones(21, {-0.15218774999999263}),
     .fields = std::vector<IndicatorOutput>{{"inphase", -0.15218774999999263}, {"quadrature", -1.6624519298837934}},
     .warmup = 22},
    {.name = "MamaFirstValue", .kind = "Mama", .params = {0.5, 0.05}, .inputs = wave(33),
     .values = after_nones(32, {111.69601652200927}),
     .fields = std::vector<IndicatorOutput>{{"mama", 111.69601652200927}, {"fama", 109.73846903155709}},
     .warmup = 33, .ulps = 4},
    {.name = "FamaFirstValues", .kind = "Fama", .params = {0.5, 0.05}, .inputs = wave(34),
     .values = after_nones(32, {109.73846903155709, 109.78060019816587}), .warmup = 33, .ulps = 4},
    {.name = "HtDcPhaseFirstValues", .kind = "HtDcPhase", .inputs = wave(52),
     .values = after_nones(49, {150.35555227804807, 167.44031755006353, 188.35054954246397}), .warmup = 50,
     .ulps = 8},
    {.name = "SineWaveFirstValues", .kind = "SineWave", .inputs = wave(52),
     .values = after_nones(49, {0.4946162364868842, 0.21745646019902312, -0.14522915972249478}), .warmup = 50,
     .ulps = 16},
    {.name = "HtTrendModeFirstValues", .kind = "HtTrendMode", .inputs = wave(52),
     .values = after_nones(49, {0.0, 1.0, 1.0}), .warmup = 50},
    {.name = "HilbertDominantCycleFirstValues", .kind = "HilbertDominantCycle", .inputs = wave(52),
     .values = after_nones(49, {11.372162667383593, 11.128614273439553, 10.770224688514263}), .warmup = 50,
     .ulps = 8},
    {.name = "AdaptiveCycleFirstValues", .kind = "AdaptiveCycle", .inputs = wave(52),
     .values = after_nones(49, {6.0, 6.0, 5.0}), .warmup = 50},
    {.name = "HtPhasorIgnoresParameters", .kind = "HtPhasor", .params = {7, 8}, .warmup = 22},
    // Equal limits are accepted.
    {.name = "MamaEqualLimits", .kind = "Mama", .params = {0.5, 0.5}, .warmup = 33},
    {.name = "MamaSlowAboveFast", .kind = "Mama", .params = {0.05, 0.5},
     .refusal = "Mama: invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
    {.name = "MamaSlowZero", .kind = "Mama", .params = {0.5, 0},
     .refusal = "Mama: invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
    {.name = "MamaFastAboveOne", .kind = "Mama", .params = {1.5, 0.05},
     .refusal = "Mama: invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
    {.name = "MamaSlowNaN", .kind = "Mama", .params = {0.5, NaN},
     .refusal = "Mama: invalid period: fast_limit, slow_limit must satisfy 0 < slow_limit <= fast_limit <= 1"},
    {.name = "FamaMissingSlowLimit", .kind = "Fama", .params = {0.5}, .refusal = "Fama: missing parameter 1"},
};

INSTANTIATE_TEST_SUITE_P(HilbertTransform, KindExample, ::testing::ValuesIn(HILBERT), example_name);

// Whatever the prices, the first five ready steps force the candidate to 6.
TEST(HilbertTransform, ChainFirstPeriodsAreFixed) {
    // Flipping the sign and changing the size of the prices must leave the periods untouched, down
    // to the last bit.
    for (const double scale : {1.0, -3.5, 1e6}) {
        // The chain carries its state from step to step, so each scale starts with a new one.
        HilbertChain chain;
        std::vector<double> periods;
        // Ready steps begin at price 22, so 26 prices give exactly the five that are compared.
        for (size_t i = 0; i < 26; ++i) {
            const HilbertStep step = hilbert_step(chain, scale * wave_price(i));
            EXPECT_EQ(step.ready, i + 1 >= 22) << i + 1;
            // The period is read from the chain after the step has updated it, and only on ready
            // steps.
            if (step.ready) periods.push_back(chain.period);
        }
        // Fatal, so that the indexing below can't run past the end.
        ASSERT_GE(periods.size(), 5u);
        // Each period is 0.2 x 6 + 0.8 x the one before, from 0: 1.2, then 1.2 + 0.96 = 2.16, then
        // 1.2 + 1.728 = 2.928. The comparison is exact, so even a reordering of that arithmetic
        // that shifts the last bit will fail here.
        EXPECT_EQ(periods[0], 1.2000000000000002);
        EXPECT_EQ(periods[1], 2.16);
        EXPECT_EQ(periods[2], 2.9280000000000004);
        EXPECT_EQ(periods[3], 3.5424000000000007);
        EXPECT_EQ(periods[4], 4.033920000000001);
    }
}

struct Warmup {
    std::string_view kind;
    std::vector<double> params;
    // The number of finite prices up to and including the one that brings the first value, which
    // is also what warmup() must report.
    size_t first;
};

// The test below feeds 70 finite prices, so a kind added here needs a first value within that
// number, or only empty answers get compared.
const Warmup WARMUPS[] = {
    {"HtDcPhase", {}, 50},   {"SineWave", {}, 50}, {"HtTrendMode", {}, 50},         {"HtPhasor", {}, 22},
    {"HilbertDominantCycle", {}, 50}, {"AdaptiveCycle", {}, 50}, {"Mama", {0.5, 0.05}, 33}, {"Fama", {0.5, 0.05}, 33},
};

// Refused prices move no counter: the first value still comes with the same finite price, and
// every value is the one the clean series gives.
TEST(HilbertTransform, RefusedPricesDoNotCountTowardsTheWarmup) {
    for (const Warmup& w : WARMUPS) {
        SCOPED_TRACE(w.kind);
        std::vector<Input> noisy;
        for (size_t i = 0; i < 70; ++i) {
            noisy.push_back(price(wave_price(i)));
            // After prices 1, 4, 7, ... up to 67 by index, a refused price follows, NaN after odd
            // indices and -Inf after even ones. That makes 23 refused among 93 inputs, with seven
            // of them before the earliest warm-up of 22 is complete.
            if (i % 3 == 1) noisy.push_back(price(i % 2 ? NaN : -Inf));
        }
        const auto built = create_indicator(w.kind, w.params, std::nullopt);
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ((*built)->warmup(), w.first);
        // A second instance gives the reference, because the state of the first belongs to the
        // noisy series.
        const auto clean = create_indicator(w.kind, w.params, std::nullopt);
        const Results expected = run_inputs(**clean, wave(70));
        // Position in the clean results; it moves on finite prices only, which keeps the two
        // series aligned.
        size_t finite = 0;
        for (const Input& input : noisy) {
            // Inputs go in one at a time because outputs() has to be looked at right after the
            // update it belongs to.
            const auto got = (*built)->update(input.record());
            if (!std::isfinite(input.price)) {
                EXPECT_FALSE(got.has_value());
                // A refused price must also clear the named outputs, so that a caller can't read
                // the previous step's fields as if they were new.
                EXPECT_TRUE((*built)->outputs().empty());
                continue;
            }
            // Exact equality with no tolerance: both instances run the same arithmetic on the same
            // finite prices. Two empty optionals compare equal, so the warm-up is compared too.
            EXPECT_EQ(got, expected[finite]) << "finite price " << finite + 1;
            // Checked against the table as well, since two instances that both started at the
            // wrong price would still agree with each other.
            EXPECT_EQ(got.has_value(), finite + 1 >= w.first) << "finite price " << finite + 1;
            ++finite;
        }
    }
}

std::vector<Input> long_series() {
    std::vector<Input> out;
    for (size_t i = 0; i < 600; ++i) {
        // Cycles of 9 to 40 prices over a trend, with a quiet stretch in the middle.
        const double t = static_cast<double>(i);
        // The length runs from 9 up to 33.9 at index 249, is 0 for the 70 prices of the quiet
        // stretch, then falls from 40 at index 320 to 12.1 at index 599.
        const double cycle = i < 250 ? 9.0 + t / 10.0 : (i < 320 ? 0.0 : 40.0 - (t - 320.0) / 10.0);
        // Length 0 means no wave, and the test on it also keeps the division by it from being
        // evaluated; only the trend is left there.
        out.push_back(price(100.0 + 0.02 * t + (cycle > 0.0 ? 5.0 * std::sin(6.283185307179586 * t / cycle) : 0.0)));
    }
    return out;
}

TEST(HilbertTransform, ValuesStayInTheirRanges) {
    const std::vector<Input> series = long_series();
    const auto values_of = [&](std::string_view kind) {
        auto built = create_indicator(kind, std::vector<double>{}, std::nullopt);
        // Not a fatal check: ASSERT_TRUE returns without a value, which does not compile in a
        // lambda that returns Results.
        EXPECT_TRUE(built.has_value());
        Results out;
        for (const auto& v : run_inputs(**built, series))
            if (v) out.push_back(v);
        // The kinds used here all warm up in 50 prices, so 600 prices must give 551 values; one
        // gap after the warm-up would make this fail.
        EXPECT_EQ(out.size(), series.size() - 49);
        return out;
    };
    for (const auto& v : values_of("HtDcPhase")) {
        // Open at -45 and closed at 315, the range spans one full turn, so an angle has a single
        // representation.
        EXPECT_GT(*v, -45.0);
        EXPECT_LE(*v, 315.0);
    }
    for (const auto& v : values_of("SineWave")) {
        EXPECT_GE(*v, -1.0);
        EXPECT_LE(*v, 1.0);
    }
    size_t trending = 0;
    for (const auto& v : values_of("HtTrendMode")) {
        EXPECT_TRUE(*v == 0.0 || *v == 1.0) << *v;
        trending += *v == 1.0;
    }
    // At least one trending answer is required, as a kind stuck at 0 would pass the check above.
    EXPECT_GT(trending, 0u);
    for (const auto& v : values_of("AdaptiveCycle")) {
        // The values are whole numbers. The first rows of the table agree with half the dominant
        // cycle, rounded: 11.37 gives 6, 11.13 gives 6 and 10.77 gives 5.
        EXPECT_EQ(*v, std::round(*v));
        EXPECT_GE(*v, 3.0);
        EXPECT_LE(*v, 25.0);
    }
}

// Two threads that first use phase kinds at the same moment build the table once, and both
// compute what a lone instance computes.
TEST(HilbertTransform, PhaseTableIsBuiltOnceWhenTwoThreadsFirstUseIt) {
    const std::vector<Input> series = wave(80);
    // Returns nothing and writes through out, because ASSERT_TRUE needs a void function. Each call
    // builds its own indicator, so the threads share only the table and the series, which they
    // just read.
    const auto run = [&](std::string_view kind, Results& out) {
        auto built = create_indicator(kind, std::vector<double>{}, std::nullopt);
        ASSERT_TRUE(built.has_value());
        out = run_inputs(**built, series);
    };
    Results phase;
    Results sine;
    std::thread first([&] { run("HtDcPhase", phase); });
    std::thread second([&] { run("SineWave", sine); });
    // Both joins must come before phase and sine are read, and before the thread objects go out of
    // scope, since destroying a joinable std::thread ends the program.
    first.join();
    second.join();
    // The counter is also 1 when an earlier test in the same process has built the table; to make
    // these threads its first users, run this test alone with a filter.
    EXPECT_EQ(sincos_table_builds(), 1u);
    Results alone;
    run("HtDcPhase", alone);
    EXPECT_EQ(phase, alone);
    ASSERT_TRUE(sine.back().has_value());
    // The third run, after the threads, must reuse the table.
    EXPECT_EQ(sincos_table_builds(), 1u);
}

// Row n holds n entries, and entry k is the sine and cosine of 2 x pi x k / n; row 0 exists but is
// empty.
TEST(HilbertTransform, PhaseTableRows) {
    const SincosTable& table = init_sincos_table();
    EXPECT_TRUE(table.row(0).empty());
    ASSERT_EQ(table.row(50).size(), 50u);
    ASSERT_EQ(table.row(4).size(), 4u);
    EXPECT_EQ(table.row(4)[0].sin, 0.0);
    EXPECT_EQ(table.row(4)[0].cos, 1.0);
    // The equality is exact, so the expected angle multiplies first and divides last; another
    // order could round differently.
    EXPECT_EQ(table.row(4)[1].sin, std::sin((2.0 * 3.141592653589793) / 4.0));
    // Entry 3 of row 7: the factor 6 is 2 x 3.
    EXPECT_EQ(table.row(7)[3].cos, std::cos((6.0 * 3.141592653589793) / 7.0));
}

}  // namespace cycle_hilbert_test
}  // namespace tarvex::indicators::testing

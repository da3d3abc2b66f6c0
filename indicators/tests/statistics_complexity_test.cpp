// Worked examples of the dependence and complexity kinds, built through the factory.
#include <cmath>

#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace statistics_complexity_test {

// Drives the dependence and complexity kinds with short price series and compares each answer with
// a worked value. A row names a kind, its parameters and its inputs, and lists one expected value
// per input, with none while the window is still filling. Rows that expect a refusal carry the
// full error text instead and feed no prices, so they pin both the wording and the order of the
// parameter checks. The table is handed to the shared KindExample suite at the end, which turns
// the rows into separate tests.
const Example COMPLEXITY[] = {
    {.name = "AutocorrelationAlternating", .kind = "Autocorrelation", .params = {4, 1}, .inputs = prices({1, -1, 1, -1}),
     .values = {none, none, none, -0.75}, .warmup = 4},
    {.name = "AutocorrelationLagTwo", .kind = "Autocorrelation", .params = {5, 2}, .inputs = prices({3, 1, 4, 1, 5, 9, 2}),
     .values = {none, none, none, none, 0.47812499999999997, -0.13636363636363635, -0.445360824742268}},
    // Six prices of 0.1 sum to a mean of 0.09999999999999999; read by the letter the window would
    // correlate at 0.8333333333333334.
    {.name = "AutocorrelationEqualPrices", .kind = "Autocorrelation", .params = {6, 1},
     .inputs = prices({0.1, 0.1, 0.1, 0.1, 0.1, 0.1}), .values = {none, none, none, none, none, 0.0}},
    // The lag is tested before the period.
    {.name = "AutocorrelationLagZero", .kind = "Autocorrelation", .params = {0, 0},
     .refusal = "Autocorrelation: invalid period: autocorrelation lag must be >= 1"},
    {.name = "AutocorrelationPeriodNotAboveLag", .kind = "Autocorrelation", .params = {3, 3},
     .refusal = "Autocorrelation: invalid period: autocorrelation needs period > lag"},
    // Segments of 10, 5 and 3 values; for three chunks the newest value is left out.
    {.name = "HurstExponentThreeChunks", .kind = "HurstExponent", .params = {10, 3},
     .inputs = prices({100, 101, 99, 102, 98, 103, 97, 104, 96, 105, 100, 99}),
     .values = {none, none, none, none, none, none, none, none, none, 0.12578217680760803, 0.1091197346726532,
                0.15085736446019088},
     .warmup = 10, .ulps = 4},
    {.name = "HurstExponentTwoChunks", .kind = "HurstExponent", .params = {4, 2}, .inputs = prices({1, 2, 3.5, 2, 1, 3}),
     .values = {none, none, none, 0.6232189476515482, 0.6232189476515482, 0.8660333973766817}, .ulps = 4},
    {.name = "HurstExponentClampedToOne", .kind = "HurstExponent", .params = {6, 2}, .inputs = prices({0, 9, 8, 8, 3, 1}),
     .values = {none, none, none, none, none, 1.0}},
    // No segment contributes: 0.5. By the letter the mean of 0.1 repeated would leave every
    // segment a spread and the estimate 1.0.
    {.name = "HurstExponentEqualPrices", .kind = "HurstExponent", .params = {6, 2},
     .inputs = prices({0.1, 0.1, 0.1, 0.1, 0.1, 0.1}), .values = {none, none, none, none, none, 0.5}},
    {.name = "HurstExponentOneChunk", .kind = "HurstExponent", .params = {10, 1},
     .refusal = "HurstExponent: invalid period: Hurst chunks must be >= 2"},
    {.name = "HurstExponentPeriodBelowTwiceChunks", .kind = "HurstExponent", .params = {7, 4},
     .refusal = "HurstExponent: invalid period: Hurst period must be >= 2 * chunks"},
    // The work of an update grows with period * chunks; the bound keeps the host thread free.
    {.name = "HurstExponentWorkAtTheBound", .kind = "HurstExponent", .params = {1000000, 2}, .inputs = prices({1, 2}),
     .values = {none, none}},
    {.name = "HurstExponentWorkAboveTheBound", .kind = "HurstExponent", .params = {666667, 3},
     .refusal = "HurstExponent: invalid period: Hurst period * chunks must be <= 2000000"},
    {.name = "SampleEntropyRolling", .kind = "SampleEntropy", .params = {8, 2, 0.5},
     .inputs = prices({3, 1, 4, 1, 5, 9, 2, 6, 5, 3}),
     .values = {none, none, none, none, none, none, none, 0.6931471805599453, 0.6931471805599453, 0.0}, .warmup = 8,
     .ulps = 4},
    {.name = "SampleEntropyRegular", .kind = "SampleEntropy", .params = {8, 2, 0.2}, .inputs = prices({1, 2, 1, 2, 1, 2, 1, 3}),
     .values = {none, none, none, none, none, none, none, 0.40546510810816444}, .ulps = 4},
    {.name = "SampleEntropyLongTemplates", .kind = "SampleEntropy", .params = {12, 3, 0.4},
     .inputs = prices({5, 3, 5, 4, 6, 3, 5, 4, 6, 2, 5, 4, 6, 3, 5}),
     .values = {none, none, none, none, none, none, none, none, none, none, none, 0.6931471805599453,
                0.6931471805599453, 1.0986122886681098, 0.6931471805599453},
     .ulps = 4},
    // Three matches of length 1, none of length 2: ln(B).
    {.name = "SampleEntropyNoLongerMatch", .kind = "SampleEntropy", .params = {7, 1, 0.3},
     .inputs = prices({6, 8, 5, 8, 7, 8, 4}), .values = {none, none, none, none, none, none, std::log(3.0)}, .ulps = 4},
    {.name = "SampleEntropyFlat", .kind = "SampleEntropy", .params = {4, 2, 0.2}, .inputs = prices({9, 0.1, 0.1, 0.1, 0.1}),
     .values = {none, none, none, 0.0, 0.0}},
    {.name = "SampleEntropyZeroTemplate", .kind = "SampleEntropy", .params = {20, 0, 0.2},
     .refusal = "SampleEntropy: period must be greater than zero"},
    {.name = "SampleEntropyShortPeriod", .kind = "SampleEntropy", .params = {3, 2, 0.2},
     .refusal = "SampleEntropy: invalid period: sample entropy needs period >= m + 2"},
    {.name = "SampleEntropyZeroFactor", .kind = "SampleEntropy", .params = {20, 2, 0},
     .refusal = "SampleEntropy: invalid parameter: sample entropy r_factor must be finite and positive"},
    // The kind's own parameter checks come first, then the bound on the quadratic work.
    {.name = "SampleEntropyFactorBeforeTheBound", .kind = "SampleEntropy", .params = {3000, 2, Inf},
     .refusal = "SampleEntropy: invalid parameter: sample entropy r_factor must be finite and positive"},
    {.name = "SampleEntropyAtTheBound", .kind = "SampleEntropy", .params = {2000, 2, 0.2}, .inputs = prices({1}),
     .values = {none}},
    {.name = "SampleEntropyAboveTheBound", .kind = "SampleEntropy", .params = {2001, 2, 0.2},
     .refusal = "SampleEntropy: invalid period: sample entropy needs period <= 2000"},
    // Spread evenly over the bins: log2(bins).
    {.name = "ShannonEntropyEvenSpread", .kind = "ShannonEntropy", .params = {4, 4}, .inputs = prices({1, 2, 3, 4}),
     .values = {none, none, none, 2.0}, .warmup = 4, .ulps = 4},
    {.name = "ShannonEntropyThreeBins", .kind = "ShannonEntropy", .params = {6, 3}, .inputs = prices({1, 1.2, 0.9, 1.1, 1.05, 0.95}),
     .values = {none, none, none, none, none, 1.584962500721156}, .ulps = 4},
    {.name = "ShannonEntropyFlat", .kind = "ShannonEntropy", .params = {3, 7}, .inputs = prices({5, 5, 5}),
     .values = {none, none, 0.0}},
    {.name = "ShannonEntropyZeroBins", .kind = "ShannonEntropy", .params = {3, 0},
     .refusal = "ShannonEntropy: period must be greater than zero"},
    {.name = "ShannonEntropyOneBin", .kind = "ShannonEntropy", .params = {3, 1},
     .refusal = "ShannonEntropy: invalid period: Shannon entropy needs bins >= 2"},
};

// ValuesIn makes one test of each row, and example_name supplies its name, so a new row needs no
// further registration. GoogleTest wants these names unique within the instantiation and built
// from letters, digits and underscores. The rows at a bound feed fewer prices than the period:
// with 1000000 and 2 the product is exactly 2000000 and is accepted, while 666667 and 3 make
// 2000001 and are refused. They therefore test acceptance alone, without paying for a full window.
// Keep them that short, since a filled window would start the costly work that the bounds limit.
INSTANTIATE_TEST_SUITE_P(DependenceAndComplexity, KindExample, ::testing::ValuesIn(COMPLEXITY), example_name);

}  // namespace statistics_complexity_test
}  // namespace tarvex::indicators::testing

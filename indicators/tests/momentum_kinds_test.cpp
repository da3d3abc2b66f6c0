// Properties every momentum kind shares: the warm-up each kind defines, the first value with exactly
// that input, finite values only, and refused inputs (a price that is not finite; for the candle
// kinds an input without a candle) leaving the state as it was. Parameters are drawn at random,
// with a fixed seed, from each kind's valid ranges, beside the catalogue's example parameters.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "support/examples.hpp"
#include "support/family_properties.hpp"
#include "tarvex/indicators/catalogue.hpp"

namespace tarvex::indicators::testing {
namespace momentum_kinds_test {

using Params = std::vector<double>;
using Draw = std::mt19937_64;

// Checks two properties of every momentum kind in one table, over many parameter lists. Each row
// pairs a kind's name with a generator of valid parameters and a formula for its warm-up. runs()
// turns a row into one run with the example parameters and twelve with drawn ones, and both tests
// loop over those runs and leave the checking to shared helpers. All rows draw from one generator
// in table order, so adding or moving a row changes the parameters of the rows after it.
uint64_t between(Draw& draw, uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(draw);
}
double d(uint64_t n) { return static_cast<double>(n); }
// Truncates toward zero and does not check the index, so the formulas use it for whole-number
// periods only, not for the fractional factors of Qqe and Stc. The arithmetic is unsigned: periods
// of at least 1 keep each subtraction in the table from wrapping.
uint64_t w(const Params& p, size_t i) { return static_cast<uint64_t>(p[i]); }

struct MomentumKind {
    std::string_view kind;
    bool reads_candle = false;
    // Must yield lists the kind accepts, within its minimum periods, ordering and factor range.
    std::function<Params(Draw&)> draw;              // valid parameters
    // Number of inputs up to and including the first value. Qqe with periods 2 and 2 gives 5 * 2 +
    // 2 - 3 = 9.
    std::function<uint64_t(const Params&)> warmup;  // as the kind defines it
};

// `count` periods from `low` to 12.
std::function<Params(Draw&)> periods(size_t count, uint64_t low = 1) {
    // Captures count and low by copy because the returned function outlives this call. A count of
    // 0 gives an empty list, for the kinds without parameters.
    return [=](Draw& g) {
        Params p;
        for (size_t i = 0; i < count; ++i) p.push_back(d(between(g, low, 12)));
        return p;
    };
}
uint64_t n0(const Params& p) { return w(p, 0); }
// One input more than the period, as for kinds that work on changes: two changes need three
// prices.
uint64_t n0_plus_one(const Params& p) { return w(p, 0) + 1; }
// Does not index its argument, so it also suits the kinds whose drawn list is empty.
uint64_t constant_two(const Params&) { return 2; }

const std::vector<MomentumKind>& momentum_kinds() {
    // Built once, on the first call, and constant afterwards, so pointers to its rows stay valid
    // until the program ends.
    static const std::vector<MomentumKind> kinds = {
        {"Rsi", false, periods(1), n0_plus_one},
        {"Rsx", false, periods(1), n0_plus_one},
        {"AnchoredRsi", false, periods(0), constant_two},
        {"AdaptiveRsi", false, periods(1), n0_plus_one},
        {"Rmi", false, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1); }},
        {"ConnorsRsi", false, periods(3),
         [](const Params& p) { return std::max({w(p, 0) + 1, w(p, 1) + 2, w(p, 2) + 1}); }},
        {"Cmo", false, periods(1), n0_plus_one},
        {"Qqe", false,
         [](Draw& g) { return Params{d(between(g, 1, 12)), d(between(g, 1, 12)), 0.5 + d(between(g, 0, 30)) / 10.0}; },
         [](const Params& p) { return 5 * w(p, 0) + w(p, 1) - 3; }},
        {"StochRsi", false, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1); }},
        {"DerivativeOscillator", false, periods(4),
         [](const Params& p) { return w(p, 0) + w(p, 1) + w(p, 2) + w(p, 3) - 2; }},
        {"WavePm", false, periods(2), [](const Params& p) { return 2 * w(p, 0) + w(p, 1) - 1; }},
        {"Stochastic", true, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1) - 1; }},
        {"Smi", true, periods(3), [](const Params& p) { return w(p, 0) + w(p, 1) + w(p, 2) - 2; }},
        {"KasePermissionStochastic", true, periods(2), [](const Params& p) { return w(p, 0) + 2 * w(p, 1) - 2; }},
        {"StochasticCci", true, periods(1), [](const Params& p) { return 2 * w(p, 0) - 1; }},
        {"Stc", false,
         [](Draw& g) {
             // The fast period is drawn first because the slow one depends on it: starting at a +
             // 1 keeps fast strictly below slow. With a = 11 the slow period comes from 12 to 14.
             // The factor runs from 0.1 to 1.0, inside (0, 1].
             const uint64_t a = between(g, 1, 11);
             return Params{d(a), d(between(g, a + 1, 14)), d(between(g, 1, 12)), d(between(g, 1, 10)) / 10.0};
         },
         [](const Params& p) { return w(p, 1) + 2 * w(p, 2) - 2; }},
        {"WilliamsR", true, periods(1), n0},
        {"UltimateOscillator", true, periods(3), [](const Params& p) { return std::max({w(p, 0), w(p, 1), w(p, 2)}) + 1; }},
        {"DynamicMomentumIndex", false, periods(1), [](const Params&) -> uint64_t { return 31; }},
        {"IntradayMomentumIndex", true, periods(1), n0},
        {"Rvi", true, periods(1), [](const Params& p) { return w(p, 0) + 3; }},
        {"Inertia", true, periods(2, 2), [](const Params& p) { return w(p, 1) + 2 * w(p, 0) - 2; }},
        {"PlusDm", true, periods(1), n0_plus_one},
        {"MinusDm", true, periods(1), n0_plus_one},
        {"PlusDi", true, periods(1), n0_plus_one},
        {"MinusDi", true, periods(1), n0_plus_one},
        {"Dx", true, periods(1), n0_plus_one},
        {"Adx", true, periods(1), [](const Params& p) { return 2 * w(p, 0); }},
        {"Adxr", true, periods(1), [](const Params& p) { return 3 * w(p, 0) - 1; }},
        {"Aroon", true, periods(1), n0_plus_one},
        {"AroonOscillator", true, periods(1), n0_plus_one},
        {"Vortex", true, periods(1), n0_plus_one},
        {"Rwi", true, periods(1, 2), n0},
        {"ChoppinessIndex", true, periods(1, 2), n0},
        {"VerticalHorizontalFilter", false, periods(1), n0_plus_one},
        {"PolarizedFractalEfficiency", false, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1); }},
        {"TrendStrengthIndex", false, periods(1, 2), n0},
        {"Tii", false, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1) - 1; }},
        {"Qstick", true, periods(1), n0},
        {"TtmTrend", true, periods(1), n0},
        {"Mom", false, periods(1), n0_plus_one},
        {"Roc", false, periods(1), n0_plus_one},
        {"Rocp", false, periods(1), n0_plus_one},
        {"Rocr", false, periods(1), n0_plus_one},
        {"Rocr100", false, periods(1), n0_plus_one},
        {"Trix", false, periods(1), [](const Params& p) { return 3 * w(p, 0) - 1; }},
        {"Tsi", false, periods(2), [](const Params& p) { return w(p, 0) + w(p, 1); }},
        {"Pmo", false, periods(2, 2), constant_two},
        {"Kst", false, periods(9),
         [](const Params& p) {
             // Each of the four lines needs its change period plus its averaging period, and the
             // slowest decides when the signal can start. For 3, 7, 14, 28, 35, 42, 56, 63, 70 the
             // sums are 38, 49, 70 and 91, so the warm-up is 91 + 70 - 1 = 160.
             return std::max({w(p, 0) + w(p, 4), w(p, 1) + w(p, 5), w(p, 2) + w(p, 6), w(p, 3) + w(p, 7)}) + w(p, 8) - 1;
         }},
        {"Coppock", false, periods(3), [](const Params& p) { return std::max(w(p, 0), w(p, 1)) + w(p, 2); }},
        {"Dpo", false, periods(1), [](const Params& p) { return std::max(w(p, 0), w(p, 0) / 2 + 2); }},
        {"Pgo", true, periods(1), n0},
        {"DisparityIndex", false, periods(1), n0},
        {"Wad", true, periods(0), constant_two},
        {"Cci", true, periods(1), n0},
        {"AdaptiveCci", true, periods(1, 2), n0},
        {"WaveTrend", true, periods(3), [](const Params& p) { return 2 * w(p, 0) + w(p, 1) + w(p, 2) - 3; }},
        {"MidPoint", false, periods(1), n0},
        {"MidPrice", true, periods(1), n0},
    };
    return kinds;
}

struct KindRun {
    // Points into the static table and owns nothing.
    const MomentumKind* kind;
    Params params;
};
std::vector<KindRun> runs() {
    std::vector<KindRun> out;
    // A new generator with the same seed on each call, so both tests see the same runs. The
    // distribution's algorithm is left to the standard library, so another library may draw other
    // parameters.
    Draw draw(20'261'216);
    for (const MomentumKind& kind : momentum_kinds()) {
        const auto example = example_params(kind.kind);
        out.push_back({&kind, Params(example.begin(), example.end())});
        for (int i = 0; i < 12; ++i) out.push_back({&kind, kind.draw(draw)});
    }
    return out;
}

TEST(MomentumKinds, CoverEveryKindOfTheFamily) {
    // A new kind needs both a row in the table and a higher count here.
    EXPECT_EQ(momentum_kinds().size(), 59u);
}

TEST(MomentumKinds, WarmupIsThePartsFormulaAndTheFirstValueComesWithIt) {
    // Must be longer than the longest warm-up, or no first value would appear. The largest a draw
    // can give is 69, for Qqe with periods 12 and 12.
    const std::vector<Input> series = varied_candles(400);
    for (const KindRun& run : runs())
        expect_warmup_and_first_value(run.kind->kind, run.params, run.kind->warmup(run.params), series);
}

TEST(MomentumKinds, RefusedInputsLeaveTheStateAsItWas) {
    const std::vector<Input> clean = varied_candles(120);
    for (const KindRun& run : runs())
        expect_refused_inputs_change_nothing(run.kind->kind, run.params, run.kind->reads_candle, clean);
}

}  // namespace momentum_kinds_test
}  // namespace tarvex::indicators::testing

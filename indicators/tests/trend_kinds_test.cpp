// Properties every trend kind shares: the warm-up each kind defines, the first value with exactly
// that input, finite values only, refused inputs leaving the state as it was, and outputs emptied
// by an update without a value. Parameters are drawn at random (with a fixed seed) from each
// kind's valid ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "support/examples.hpp"
#include "support/family_properties.hpp"

namespace tarvex::indicators::testing {
namespace trend_kinds_test {

using Params = std::vector<double>;
using Draw = std::mt19937_64;

// Both ends are included, and low must not exceed high. The standard fixes the generator's output
// but not this distribution's, so the same seed can give other parameters with another standard
// library.
uint64_t between(Draw& draw, uint64_t low, uint64_t high) {
    return std::uniform_int_distribution<uint64_t>(low, high)(draw);
}
// The distribution is defined to include low and exclude high, so upper limits such as a factor of
// 1 are not aimed at here.
double real_between(Draw& draw, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(draw);
}
// A braced list of doubles rejects a uint64_t variable as a narrowing conversion, so the periods
// are cast explicitly. Whole numbers this small convert exactly and w() gets them back unchanged.
double d(uint64_t n) { return static_cast<double>(n); }

// The warm-up of MacdExt's line of type `code` and period n.
uint64_t typed_warmup(uint64_t code, uint64_t n) { return code == 3 ? 2 * n - 1 : code == 4 ? 3 * n - 2 : n; }
// The lag (n - 1) / 2 is a whole-number division, and the average needs that many inputs more than
// its period: 7 gives 7 + 3 = 10, and 14 gives 14 + 6 = 20.
uint64_t zero_lag_warmup(uint64_t n) { return n + (n - 1) / 2; }
// The last smoothing runs over the square root of n, rounded to nearest, and shares one input with
// the stage before it. For n = 16 that is 16 + 4 - 1 = 19, and for n = 7 it is 7 + 3 - 1 = 9.
uint64_t hull_warmup(uint64_t n) {
    return n + std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(std::sqrt(d(n))))) - 1;
}

// The two functions of a row belong together: warmup reads parameters by position, so changing the
// order in which draw lays them out means changing warmup too. The kind is a view and needs text
// that outlives it, as the string literals in the table do.
struct TrendKind {
    std::string_view kind;
    bool reads_candle = false;
    std::function<Params(Draw&)> draw;                 // valid parameters
    std::function<uint64_t(const Params&)> warmup;     // as the kind defines it
};

// p[i] as a whole number.
uint64_t w(const Params& p, size_t i) { return static_cast<uint64_t>(p[i]); }

Params period(Draw& g) { return {d(between(g, 1, 20))}; }
// Drawing the slow period from f + 1 upwards keeps fast strictly below slow, as these kinds
// require. With f at most 12 the lower end never passes 24.
Params fast_slow(Draw& g) {
    const uint64_t f = between(g, 1, 12);
    return {d(f), d(between(g, f + 1, 24))};
}
// The signal goes last, which gives the order fast, slow, signal that s_plus_g relies on.
Params fast_slow_signal(Draw& g) {
    Params p = fast_slow(g);
    p.push_back(d(between(g, 1, 12)));
    return p;
}
// The periods are drawn independently, so they come in any order and may be equal. A braced list
// is evaluated left to right, which keeps the draws repeatable.
Params three_periods(Draw& g) { return {d(between(g, 1, 20)), d(between(g, 1, 20)), d(between(g, 1, 20))}; }
// The generator is not advanced, so kinds without parameters do not affect the draws of the kinds
// after them.
Params nothing(Draw&) { return {}; }

uint64_t n0(const Params& p) { return w(p, 0); }
uint64_t one(const Params&) { return 1; }
// The slow line's first value is also the signal's first input, hence the minus one: periods 12,
// 26 and 9 give 26 + 9 - 1 = 34.
uint64_t s_plus_g(const Params& p) { return w(p, 1) + w(p, 2) - 1; }
// The lines warm up side by side on the same input, so the slowest one alone decides.
uint64_t largest_of_three(const Params& p) { return std::max({w(p, 0), w(p, 1), w(p, 2)}); }

// The table is built on the first call and lives until the program ends. KindRun keeps pointers to
// its elements, so it must stay static and unchanged; returning a copy would leave those pointers
// dangling.
const std::vector<TrendKind>& trend_kinds() {
    static const std::vector<TrendKind> kinds = {
        {"Smma", false, period, n0},
        {"Wma", false, period, n0},
        {"Trima", false, period, n0},
        {"Dema", false, period, [](const Params& p) { return 2 * w(p, 0) - 1; }},
        {"Tema", false, period, [](const Params& p) { return 3 * w(p, 0) - 2; }},
        {"T3", false, [](Draw& g) { return Params{d(between(g, 1, 8)), real_between(g, 0, 1)}; },
         [](const Params& p) { return 6 * w(p, 0) - 5; }},
        {"GeneralizedDema", false, [](Draw& g) { return Params{d(between(g, 1, 20)), real_between(g, 0, 1)}; },
         [](const Params& p) { return 2 * w(p, 0) - 1; }},
        {"Zlema", false, period, [](const Params& p) { return zero_lag_warmup(w(p, 0)); }},
        {"Hma", false, period, [](const Params& p) { return hull_warmup(w(p, 0)); }},
        {"Ehma", false, period, [](const Params& p) { return hull_warmup(w(p, 0)); }},
        {"Kama", false, [](Draw& g) { Params p = fast_slow(g); p.insert(p.begin(), d(between(g, 1, 20))); return p; },
         [](const Params& p) { return w(p, 0) + 1; }},
        {"Vidya", false, [](Draw& g) { return Params{d(between(g, 1, 20)), d(between(g, 1, 20))}; },
         [](const Params& p) { return w(p, 1) + 1; }},
        {"Frama", false, [](Draw& g) { return Params{d(2 * between(g, 1, 10))}; }, n0},
        {"Jma", false, [](Draw& g) { return Params{d(between(g, 1, 20)), real_between(g, -200, 200), d(between(g, 1, 4))}; },
         one},
        {"McGinleyDynamic", false, period, n0},
        {"HoltWinters", false, [](Draw& g) { return Params{real_between(g, 0.01, 1), real_between(g, 0.01, 1)}; },
         [](const Params&) -> uint64_t { return 2; }},
        {"MacdIndicator", false, fast_slow_signal, s_plus_g},
        {"MacdFix", false, period, [](const Params& p) { return 26 + w(p, 0) - 1; }},
        {"MacdExt", false,
         [](Draw& g) {
             // The helper is used for its rule that fast is below slow; its three periods are then
             // interleaved with type codes, putting periods at even positions and codes at odd
             // ones.
             const Params fss = fast_slow_signal(g);
             return Params{fss[0], d(between(g, 0, 5)), fss[1], d(between(g, 0, 5)), fss[2], d(between(g, 0, 5))};
         },
         [](const Params& p) {
             // The maximum is needed because a short line of a slower type can finish last. Fast 4
             // of type 4 needs 10 inputs against 6 for slow 6 of type 0; with signal 3 of type 0
             // the whole takes 10 + 3 - 1 = 12.
             return std::max(typed_warmup(w(p, 1), w(p, 0)), typed_warmup(w(p, 3), w(p, 2))) +
                    typed_warmup(w(p, 5), w(p, 4)) - 1;
         }},
        {"MacdHistogram", false, fast_slow_signal, s_plus_g},
        {"VolumeWeightedMacd", true, fast_slow_signal, s_plus_g},
        {"ZeroLagMacd", false, fast_slow_signal,
         [](const Params& p) { return zero_lag_warmup(w(p, 1)) + zero_lag_warmup(w(p, 2)) - 1; }},
        {"Ppo", false, fast_slow, [](const Params& p) { return w(p, 1); }},
        {"PpoHistogram", false, fast_slow_signal, s_plus_g},
        {"Apo", false, fast_slow, [](const Params& p) { return w(p, 1); }},
        {"AwesomeOscillator", true, fast_slow, [](const Params& p) { return w(p, 1); }},
        {"AwesomeOscillatorHistogram", true, fast_slow_signal, [](const Params& p) { return w(p, 1) + w(p, 2); }},
        {"AcceleratorOscillator", true, fast_slow_signal, s_plus_g},
        {"Alligator", true, three_periods, largest_of_three},
        {"GatorOscillator", true, three_periods, largest_of_three},
        {"ElderImpulse", false,
         [](Draw& g) { Params p = fast_slow_signal(g); p.insert(p.begin(), d(between(g, 1, 40))); return p; },
         [](const Params& p) { return std::max(w(p, 2) + w(p, 3) - 1, w(p, 0)) + 1; }},
        {"ElderRay", true, period, n0},
        {"AvgPrice", true, nothing, one},
        {"MedianPrice", true, nothing, one},
        {"TypicalPrice", true, nothing, one},
        {"WeightedClose", true, nothing, one},
        {"BalanceOfPower", true, nothing, one},
        {"HeikinAshi", true, nothing, one},
        {"SmoothedHeikinAshi", true, period, n0},
        {"HeikinAshiOscillator", true, period, n0},
        {"ThreeLineBreak", true, period, [](const Params&) -> uint64_t { return 2; }},
        {"SineWeightedMa", false, period, n0},
        {"GeometricMa", false, period, n0},
        {"MedianMa", false, period, n0},
        {"Vwma", true, period, n0},
        {"Evwma", true, period, n0},
        {"Alma", false,
         [](Draw& g) { return Params{d(between(g, 1, 20)), real_between(g, 0, 1), real_between(g, 0.5, 10)}; }, n0},
    };
    return kinds;
}

// Every parameter list a test runs: random draws per kind, and MacdExt over every combination of
// its three type codes (with the fast line shorter, so that its warm-up can still be the longer).
struct KindRun {
    // Points into the static table of trend_kinds() and owns nothing.
    const TrendKind* kind;
    Params params;
};
// Each call starts again from the same seed, so both property tests below see the same list: 12
// runs for each kind plus 6 * 6 * 6 = 216 for MacdExt.
std::vector<KindRun> runs() {
    std::vector<KindRun> out;
    // One generator serves the whole table in order, so inserting or moving a kind that draws
    // parameters changes the draws of the kinds after it.
    Draw draw(20'261'215);
    for (const TrendKind& kind : trend_kinds()) {
        for (int i = 0; i < 12; ++i) out.push_back({&kind, kind.draw(draw)});
        if (kind.kind == "MacdExt")
            for (int f = 0; f < 6; ++f)
                for (int s = 0; s < 6; ++s)
                    for (int g = 0; g < 6; ++g) out.push_back({&kind, {4, d(f), 6, d(s), 3, d(g)}});
    }
    return out;
}

TEST(TrendKinds, CoverEveryKindOfTheFamily) {
    // Adding a kind to the table means raising this number as well. It checks only the count, not
    // which kinds are present.
    EXPECT_EQ(trend_kinds().size(), 47u);
}

// The series has to outlast the longest warm-up that can be drawn. That is MacdExt with slow 24
// and signal 12, both of type 4: 70 + 34 - 1 = 103.
TEST(TrendKinds, WarmupIsThePartsFormulaAndTheFirstValueComesWithIt) {
    const std::vector<Input> series = varied_candles(400);
    for (const KindRun& run : runs())
        expect_warmup_and_first_value(run.kind->kind, run.params, run.kind->warmup(run.params), series);
}

// A series of 120 still passes the longest warm-up of 103, so each run can reach a value here too.
// The reads_candle flag tells the helper which form of input the kind reads.
TEST(TrendKinds, RefusedInputsLeaveTheStateAsItWas) {
    const std::vector<Input> clean = varied_candles(120);
    for (const KindRun& run : runs())
        expect_refused_inputs_change_nothing(run.kind->kind, run.params, run.kind->reads_candle, clean);
}

}  // namespace trend_kinds_test
}  // namespace tarvex::indicators::testing

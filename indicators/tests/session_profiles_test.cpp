// Worked examples of the volume-profile kinds, built through the factory, one row per kind and
// case, and the naked points of control checked against the plain list they stand for.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "support/examples.hpp"
#include "tarvex/indicators/candle_profile.hpp"

namespace tarvex::indicators::testing {
namespace session_profiles_test {

// Over 100 .. 103 in three bins of width 1: a wide candle gives each bin 5 and a narrow one 5
// more to bin 1, so the bins are [5, 10, 5].
const std::vector<Input> BINS_5_10_5 = candles({{100, 103, 100, 101, 15}, {101.5, 101.8, 101.2, 101.5, 5}});
// And a third candle puts 3 into bin 0: [8, 10, 5].
const std::vector<Input> BINS_8_10_5 =
    candles({{100, 103, 100, 101, 15}, {101.5, 101.8, 101.2, 101.5, 5}, {100.5, 100.8, 100.2, 100.5, 3}});
// High and low are equal over the whole window, so the range is flat and has no bin width to
// divide by; the kinds must answer from the price 50 itself.
const std::vector<Input> TEN_AT_ONE_PRICE = flat_candles({50, 50, 50, 50, 50, 50, 50, 50, 50, 50});

// The arguments are the point of control, then the upper and the lower end of the value area, in
// the order the fields are listed.
std::vector<IndicatorOutput> levels(double poc, double vah, double val) {
    return {{"poc", poc}, {"vah", vah}, {"val", val}};
}

// A wide candle over three bins of width 1 from 100 and a second candle of volume 2 inside bin k.
std::vector<Input> poc_in_bin(int k) {
    // The offset 0.2 and the height 0.5 keep the second candle within one bin: for k = 2 it spans
    // 102.2 to 102.7, inside 102 to 103.
    const double inside = 100.2 + k;
    // The wide candle spreads its volume 3 as 1 per bin and the second adds 2 to bin k, so k = 0
    // gives [3, 1, 1] with a clear maximum.
    return candles({{100, 103, 100, 101, 3}, {inside, inside + 0.5, inside, inside, 2}});
}

// For [5, 10, 5] the target is 0.7 * 20 = 14: bin 1 holds 10 and the upper neighbour brings 15, so
// the area runs from 101 to 103. For [8, 10, 5] the target is 16.1 and the fuller lower bin brings
// 18, giving 100 to 102. ValueArea reports bin edges and CompositeProfile bin centres, hence 103
// against 102.5. Equal bins give the lowest as point of control, 100.5. The shared inputs are
// namespace-scope objects copied into this table, so they must stay defined above it.
const Example PROFILE_MEASURES[] = {
    {.name = "ValueAreaTakesTheUpperBinOnEqualCandidates", .kind = "ValueArea", .params = {2, 3, 0.7},
     .inputs = BINS_5_10_5, .values = {none, 101.5}, .fields = levels(101.5, 103, 101), .warmup = 2},
    {.name = "ValueAreaTakesTheFullerLowerBin", .kind = "ValueArea", .params = {3, 3, 0.7}, .inputs = BINS_8_10_5,
     .values = {none, none, 101.5}, .fields = levels(101.5, 102, 100)},
    {.name = "ValueAreaWholeProfile", .kind = "ValueArea", .params = {3, 3, 1.0}, .inputs = BINS_8_10_5,
     .values = {none, none, 101.5}, .fields = levels(101.5, 103, 100)},
    {.name = "ValueAreaFlatProfile", .kind = "ValueArea", .params = {10, 50, 0.7}, .inputs = TEN_AT_ONE_PRICE,
     .values = {none, none, none, none, none, none, none, none, none, 50.0}, .fields = levels(50, 50, 50),
     .warmup = 10},
    {.name = "ValueAreaNeedsACandle", .kind = "ValueArea", .params = {1, 3, 0.7},
     .inputs = {candle(100, 103, 100, 101, 3), price(101), trade(101, 1)}, .values = {100.5, none, none}},
    {.name = "ValueAreaZeroPeriod", .kind = "ValueArea", .params = {0, 50, 0.7},
     .refusal = "ValueArea: period must be greater than zero"},
    {.name = "ValueAreaZeroBins", .kind = "ValueArea", .params = {20, 0, 0.7},
     .refusal = "ValueArea: period must be greater than zero"},
    {.name = "ValueAreaZeroShare", .kind = "ValueArea", .params = {20, 50, 0.0},
     .refusal = "ValueArea: invalid period: value_area_pct must be in (0, 1]"},
    {.name = "ValueAreaShareAboveOne", .kind = "ValueArea", .params = {20, 50, 1.5},
     .refusal = "ValueArea: invalid period: value_area_pct must be in (0, 1]"},
    {.name = "ValueAreaNaNShare", .kind = "ValueArea", .params = {20, 50, NaN},
     .refusal = "ValueArea: invalid period: value_area_pct must be in (0, 1]"},
    {.name = "CompositeProfileBinCentres", .kind = "CompositeProfile", .params = {2, 3, 0.7}, .inputs = BINS_5_10_5,
     .values = {none, 101.5}, .fields = levels(101.5, 102.5, 101.5), .warmup = 2},
    {.name = "CompositeProfileFullerLowerBin", .kind = "CompositeProfile", .params = {3, 3, 0.7},
     .inputs = BINS_8_10_5, .values = {none, none, 101.5}, .fields = levels(101.5, 101.5, 100.5)},
    {.name = "CompositeProfileFlatProfile", .kind = "CompositeProfile", .params = {10, 24, 0.7},
     .inputs = TEN_AT_ONE_PRICE, .values = {none, none, none, none, none, none, none, none, none, 50.0},
     .fields = levels(50, 50, 50)},
    {.name = "CompositeProfileZeroShare", .kind = "CompositeProfile", .params = {20, 24, 0.0},
     .refusal = "CompositeProfile: invalid parameter: value_area_pct must be in (0, 1]"},
    {.name = "CompositeProfileShareAboveOne", .kind = "CompositeProfile", .params = {20, 24, 1.5},
     .refusal = "CompositeProfile: invalid parameter: value_area_pct must be in (0, 1]"},
    {.name = "HighLowVolumeNodes", .kind = "HighLowVolumeNodes", .params = {3, 3}, .inputs = BINS_8_10_5,
     .values = {none, none, 101.5}, .fields = std::vector<IndicatorOutput>{{"hvn", 101.5}, {"lvn", 102.5}},
     .warmup = 3},
    {.name = "HighLowVolumeNodesNoVolume", .kind = "HighLowVolumeNodes", .params = {2, 3},
     .inputs = candles({{100, 103, 100, 101, 0}, {101, 102, 101, 101, 0}}), .values = {none, 100.5},
     .fields = std::vector<IndicatorOutput>{{"hvn", 100.5}, {"lvn", 100.5}}},
    {.name = "HighLowVolumeNodesFlatProfile", .kind = "HighLowVolumeNodes", .params = {1, 7},
     .inputs = flat_candles({50}), .values = {50.0},
     .fields = std::vector<IndicatorOutput>{{"hvn", 50}, {"lvn", 50}}},
    {.name = "HighLowVolumeNodesZeroBins", .kind = "HighLowVolumeNodes", .params = {3, 0},
     .refusal = "HighLowVolumeNodes: period must be greater than zero"},
    // The third candle touches the block's level; the list is then empty and the answer falls
    // back to the last close.
    {.name = "NakedPocPeriodTwo", .kind = "NakedPoc", .params = {2, 3},
     .inputs = candles({{100, 103, 100, 101, 15}, {101.5, 101.8, 101.2, 101.5, 5}, {101, 102, 101, 101.9, 1}}),
     .values = {none, 101.5, 101.9}, .warmup = 2},
    // Levels 100 and 104 lie 2 from the close 102: the older wins.
    {.name = "NakedPocTiesGoToTheOlder", .kind = "NakedPoc", .params = {2, 3},
     .inputs = flat_candles({100, 100, 104, 104, 102}), .values = {none, 100.0, 100.0, 104.0, 100.0}},
    {.name = "NakedPocTiesGoToTheOlderAbove", .kind = "NakedPoc", .params = {2, 3},
     .inputs = flat_candles({104, 104, 100, 100, 102}), .values = {none, 104.0, 104.0, 100.0, 104.0}},
    {.name = "NakedPocZeroBins", .kind = "NakedPoc", .params = {3, 0}, .refusal = "NakedPoc: period must be greater than zero"},
    // Bins of width 1 from 100: the wide candle alone covers bins 0, 2 and 3.
    {.name = "SinglePrints", .kind = "SinglePrints", .params = {3, 4},
     .inputs = candles({{100, 104, 100, 101, 1}, {101.5, 101.8, 101.2, 101.5, 0}, {101.5, 101.7, 101.3, 101.5, 1}}),
     .values = {none, none, 3.0}, .warmup = 3},
    {.name = "SinglePrintsFlatProfile", .kind = "SinglePrints", .params = {10, 7}, .inputs = TEN_AT_ONE_PRICE,
     .values = {none, none, none, none, none, none, none, none, none, 0.0}},
    {.name = "SinglePrintsZeroBins", .kind = "SinglePrints", .params = {3, 0},
     .refusal = "SinglePrints: period must be greater than zero"},
    {.name = "ProfileShapeLow", .kind = "ProfileShape", .params = {2, 3}, .inputs = poc_in_bin(0), .values = {none, -1.0},
     .warmup = 2},
    {.name = "ProfileShapeMiddle", .kind = "ProfileShape", .params = {2, 3}, .inputs = poc_in_bin(1), .values = {none, 0.0}},
    {.name = "ProfileShapeHigh", .kind = "ProfileShape", .params = {2, 3}, .inputs = poc_in_bin(2), .values = {none, 1.0}},
    {.name = "ProfileShapeFlatProfile", .kind = "ProfileShape", .params = {10, 7}, .inputs = TEN_AT_ONE_PRICE,
     .values = {none, none, none, none, none, none, none, none, none, -1.0}},
    {.name = "ProfileShapeTwoBins", .kind = "ProfileShape", .params = {3, 2},
     .refusal = "ProfileShape: invalid period: profile shape needs bins >= 3"},
    {.name = "ProfileShapeZeroBins", .kind = "ProfileShape", .params = {3, 0},
     .refusal = "ProfileShape: invalid period: profile shape needs bins >= 3"},
    {.name = "ProfileShapeZeroPeriod", .kind = "ProfileShape", .params = {0, 7},
     .refusal = "ProfileShape: period must be greater than zero"},
};

// The instantiated suite is called VolumeProfiles/KindExample, so the plain VolumeProfiles test
// below can share the prefix.
INSTANTIATE_TEST_SUITE_P(VolumeProfiles, KindExample, ::testing::ValuesIn(PROFILE_MEASURES), example_name);

// The naked points of control as a plain list, oldest first, scanned whole: the rule the kind's
// ordered levels stand for.
class PlainNakedList {
public:
    // The period is the number of candles in a block, and bins the number of price steps its
    // profile is cut into.
    PlainNakedList(uint64_t period, uint64_t bins) : block_(period, bins) {}

    // The order of steps matters: old levels are tested against the candle before its own block
    // can add a level. Otherwise a candle that completes a block would often remove the level it
    // had just created.
    std::optional<double> update(const model::Candle& c) {
        // Both ends count as a touch, so a level exactly at the high or low is dropped, as is a
        // level equal to the price of a flat candle.
        std::erase_if(levels_, [&](double level) { return c.low <= level && level <= c.high; });
        // The close is stored even while no block is complete, since both the distance and the
        // fallback answer use the current candle.
        last_close_ = c.close;
        // The candle joins the block whether or not it touched a level.
        block_.push(c);
        // With period 1 this holds after every candle.
        if (block_.full()) {
            // The range spans the whole block, so its bins are known only once the last candle is
            // in.
            const ProfileRange range = block_.range();
            // A flat block gives its single price; otherwise the level is the centre of the
            // fullest bin. Appending at the back keeps the list ordered by age, which the tie rule
            // below relies on.
            levels_.push_back(range.flat ? range.lo
                                         : range.centre(CandleProfile::point_of_control(block_.volume_profile(range))));
            // Clearing makes the blocks follow one another without overlap, so each candle counts
            // towards one level only.
            block_.clear();
            // Set once and not reset: after the first block there is an answer for every candle,
            // even when all levels have been touched.
            completed_ = true;
        }
        // This tells "no block yet" from "no level left", which the empty list alone could not do.
        if (!completed_) return std::nullopt;
        // The check also guards front() below, which is undefined on an empty vector.
        if (levels_.empty()) return last_close_;
        // The search starts from the oldest level.
        double best = levels_.front();
        // The strict comparison lets a later level win only when it is closer. With levels 100 and
        // 104 and a close of 102 both distances are 2, so 100 stays.
        for (const double level : levels_)
            if (std::fabs(level - last_close_) < std::fabs(best - last_close_)) best = level;
        // The chosen level remains in the list and can be the answer again until a candle touches
        // it.
        return best;
    }

private:
    // Holds only the current, unfinished block between updates.
    CandleProfile block_;
    // Untouched levels, oldest first; erase_if keeps the order of those that remain.
    std::vector<double> levels_;
    // The initial 0 is not read, because update() assigns the close before using it.
    double last_close_ = 0.0;
    // True from the end of the first block onwards.
    bool completed_ = false;
};

// A wandering market on a coarse grid, so that levels repeat, ties fall on both sides of the
// close and candles often revisit old levels.
TEST(VolumeProfiles, NakedPocAnswersAsThePlainList) {
    // Period 1 turns every candle into a block, while 2 and 3 leave candles that touch levels
    // without adding one.
    for (const uint64_t period : {1u, 2u, 3u}) {
        // Parameters are doubles, and braces forbid a narrowing conversion from a 64-bit integer
        // variable, hence the explicit cast.
        const IndicatorBox kind = build_example({.kind = "NakedPoc", .params = {double(period), 4}});
        // Period and bin count must match those of the kind above, or the two would build
        // different levels.
        PlainNakedList plain(period, 4);
        // A fixed seed for each period makes a failure repeatable and still gives each period its
        // own market.
        uint64_t seed = 7 + period;
        // Capturing the seed by reference carries the state from one draw to the next, so the
        // order of the calls decides the candles.
        const auto next = [&seed](uint64_t range) {
            // Unsigned overflow wraps modulo 2^64, which is the modulus this linear congruential
            // step wants.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The low bits of such a generator repeat after short cycles, so the upper 31 are
            // used; the result lies in 0 to range - 1.
            return (seed >> 33) % range;
        };
        // Declared outside the loop, since each close is the starting point of the next candle.
        double close = 100.0;
        // The loop does not compare final states but every answer, so a difference shows at the
        // candle where it arises.
        for (int i = 0; i < 4000; ++i) {
            // Opening at the previous close leaves no gaps between candles that are not flat.
            const double open = close;
            // next(9) gives 0 to 8, so the close moves by -1 to +1 in quarters, with a floor of 1.
            // Quarters are exact in binary, so equal prices compare equal and ties are true ties.
            close = std::max(1.0, close + 0.25 * (static_cast<double>(next(9)) - 4.0));
            // About one candle in four is a single price, which also produces flat blocks, above
            // all with period 1.
            const bool flat = next(4) == 0;
            // The wick of 0, 0.25 or 0.5 goes on top of the body, so the high is not below open or
            // close.
            const double high = flat ? close : std::max(open, close) + 0.25 * static_cast<double>(next(3));
            // The close is at least 1 and the wick at most 0.5, so the low stays at 0.5 or above.
            const double low = flat ? close : std::min(open, close) - 0.25 * static_cast<double>(next(3));
            // A flat candle must also open at its close, or the open would lie outside its range.
            // Volumes run from 0 to 4, so blocks without any volume can occur as well.
            const model::Candle c{flat ? close : open, high, low, close, static_cast<double>(next(5)), 60'000 * i};
            // The kind and the plain list get the same six numbers, one wrapped as an input and
            // the other as a bare candle.
            Input input = candle(c.open, c.high, c.low, c.close, c.volume, c.timestamp);
            // Both sides must see every candle exactly once, as each update changes state. The
            // comparison covers the answers none as well as the values, and ASSERT stops at the
            // first difference, after which later ones would say little.
            ASSERT_TRUE(same_value(kind->update(input.record()), plain.update(c))) << "period " << period << " candle " << i;
        }
    }
}

}  // namespace session_profiles_test
}  // namespace tarvex::indicators::testing

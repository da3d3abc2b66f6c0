// The parabolic stop and reverse as a state machine: start, extension, reversal and the
// acceleration schedule, built through the factory.
#include "support/examples.hpp"

namespace tarvex::indicators::testing {
namespace stops_parabolic_test {

// Candles that only their highs and lows matter for.
Input bar(double high, double low) { return candle(low, high, low, low); }

std::vector<Input> doubling() {
    std::vector<Input> out;
    for (int i = 1; i <= 13; ++i) out.push_back(bar(static_cast<double>(1 << i), static_cast<double>(1 << i) - 1.0));
    return out;
}

// The long stop advanced once from 8 towards the extreme 11.
const double ADVANCED = 8.0 + 0.02 * 3.0;

const Example PARABOLIC[] = {
    {.name = "PsarStartsLongAtTheFirstLow", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(11, 9)}, .values = {none, 8.0}, .fields = std::vector<IndicatorOutput>{}, .warmup = 2},
    {.name = "PsarStartsShortAtTheFirstHigh", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(9, 6)}, .values = {none, 10.0}},
    // Up move 3, down move 3 starts long at 8, which the second candle already crosses: the
    // answer is the reversed stop above, not the long stop.
    {.name = "PsarTieStartsLongAndMayReverseAtOnce", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(13, 5)}, .values = {none, 13.0}},
    // The factor grows by repeated addition: after nine new highs it is 0.19999999999999998,
    // which steps the twelfth candle (0.2 would give 642.2192605887637), and is held at 0.2 after.
    {.name = "PsarFactorAfterNineNewHighs", .kind = "Psar", .params = {0.02, 0.02, 0.2}, .inputs = doubling(),
     .values = {none, 1.0, 1.06, 1.3376000000000001, 2.217344, 4.59995648, 10.539960832, 24.635165532160002,
                57.02624235765761, 129.8220435804324, 290.77407573595457, 642.2192605887636, 1332.975408471011}},
    // A low exactly on the advanced stop reverses; the stop goes to the extreme above.
    {.name = "PsarLowOnTheStopReverses", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(11, 9), bar(10.5, ADVANCED), bar(10.4, 9)}, .values = {none, 8.0, 11.0, 11.0}},
    {.name = "PsarLowJustAboveTheStopHolds", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(11, 9), bar(10.5, 8.060000000000002), bar(11, 9)},
     .values = {none, 8.0, ADVANCED, 8.060000000000002}},
    // An equal high is no new extreme: the factor stays, the stop advances towards 11 again.
    {.name = "PsarEqualHighDoesNotAccelerate", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), bar(11, 9), bar(11, 9.5), bar(11.5, 10)}, .values = {none, 8.0, ADVANCED, 8.1188}},
    // A step above the ceiling: the first new extreme sets the factor to the ceiling.
    {.name = "PsarStepAboveTheCeiling", .kind = "Psar", .params = {0.1, 0.5, 0.2},
     .inputs = {bar(10, 5), bar(11, 6), bar(20, 15), bar(30, 25), bar(40, 35)}, .values = {none, 5.0, 5.6, 6.0, 10.8}},
    {.name = "PsarIgnoresInputsWithoutCandle", .kind = "Psar", .params = {0.02, 0.02, 0.2},
     .inputs = {bar(10, 8), price(1), bar(11, 9)}, .values = {none, none, 8.0}},
    {.name = "PsarStartAboveCeiling", .kind = "Psar", .params = {0.3, 0.02, 0.2},
     .refusal = "Psar: invalid period: af_start must be <= af_max"},
    {.name = "PsarCeilingBelowStart", .kind = "Psar", .params = {0.02, 0.02, 0.01},
     .refusal = "Psar: invalid period: af_start must be <= af_max"},
    {.name = "PsarZeroStep", .kind = "Psar", .params = {0.02, 0, 0.2}, .refusal = "Psar: multiplier must be greater than zero"},
    {.name = "PsarNaNCeiling", .kind = "Psar", .params = {0.3, 0.02, NaN}, .refusal = "Psar: multiplier must be greater than zero"},
    {.name = "PsarMissingCeiling", .kind = "Psar", .params = {0.02, 0.02}, .refusal = "Psar: missing parameter 2"},

    // Started short at 5: the answer carries the sign of the direction.
    {.name = "SarExtStartsShortAtTheValue", .kind = "SarExt", .params = {-5, 0.5, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2},
     .inputs = {bar(2, 1), bar(3, 2), bar(4, 3)}, .values = {none, -5.0, -4.94}, .warmup = 2},
    // The second candle reaches 5: it turns long at its low 2, lowered by half of itself.
    {.name = "SarExtStartingStopReachedAtOnce", .kind = "SarExt", .params = {-5, 0.5, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2},
     .inputs = {bar(2, 1), bar(6, 2)}, .values = {none, 1.0}},
    {.name = "SarExtStartsLongAtTheValue", .kind = "SarExt", .params = {3, 0.5, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2},
     .inputs = {bar(5, 4), bar(6, 5)}, .values = {none, 3.0}},
    // Started from the candles, reversed short with the offset, then stepped on the short schedule.
    {.name = "SarExtOffsetAndShortSchedule", .kind = "SarExt", .params = {0, 0.5, 0.02, 0.02, 0.2, 0.1, 0.05, 0.3},
     .inputs = {bar(10, 8), bar(11, 9), bar(10.5, 7), bar(10, 6)}, .values = {none, 8.0, -16.5, -15.55}},
    {.name = "SarExtNegativeZeroOffset", .kind = "SarExt", .params = {0, -0.0, 0.02, 0.02, 0.2, 0.1, 0.05, 0.3},
     .inputs = {bar(10, 8), bar(11, 9), bar(10.5, 7), bar(10, 6)}, .values = {none, 8.0, -11.0, -11.0}},
    {.name = "SarExtNegativeOffset", .kind = "SarExt", .params = {0, -0.01, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2},
     .refusal = "SarExt: multiplier must be greater than zero"},
    {.name = "SarExtNaNStart", .kind = "SarExt", .params = {NaN, 0, 0.02, 0.02, 0.2, 0.02, 0.02, 0.2},
     .refusal = "SarExt: multiplier must be greater than zero"},
    // The long schedule is checked whole before the short one.
    {.name = "SarExtLongInitAboveMax", .kind = "SarExt", .params = {0, 0, 0.3, 0.02, 0.2, 0, 0, 0},
     .refusal = "SarExt: invalid period: acceleration init must be <= max"},
    {.name = "SarExtShortFactorNotFinite", .kind = "SarExt", .params = {0, 0, 0.02, 0.02, 0.2, 0.02, Inf, 0.2},
     .refusal = "SarExt: multiplier must be greater than zero"},
    {.name = "SarExtShortInitAboveMax", .kind = "SarExt", .params = {0, 0, 0.02, 0.02, 0.2, 0.3, 0.02, 0.2},
     .refusal = "SarExt: invalid period: acceleration init must be <= max"},
};

INSTANTIATE_TEST_SUITE_P(Parabolic, KindExample, ::testing::ValuesIn(PARABOLIC), example_name);

}  // namespace stops_parabolic_test
}  // namespace tarvex::indicators::testing

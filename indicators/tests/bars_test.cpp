/*
 * Checks the builders that turn candles into price-driven and volume-driven bars. Tables of worked
 * examples and of refused parameters run through the factory, and the stream tests cover labels,
 * capacity and the first failing spec. The range and brick charts are also compared with two slow
 * classes that walk a move one box at a time, over chosen and random moves, because the number and
 * the rounding of their bars must agree exactly. Each test makes its own builder, and a builder
 * keeps state between candles, so the order of the pushes is part of each expectation.
 */
#include <gtest/gtest.h>

#include "support/constants.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tarvex/indicators/bar_builder.hpp"
#include "tarvex/indicators/catalogue.hpp"

namespace tarvex::indicators {
namespace bars_test {

using testing::NaN;

constexpr double INF = std::numeric_limits<double>::infinity();
// The smallest positive double, 2^-1074: the tightest box that still counts as positive.
constexpr double TINY = std::numeric_limits<double>::denorm_min();

// A candle without its time, which candle_input sets to 0.
struct C {
    double open, high, low, close, volume;
};

IndicatorInput candle_input(const C& c) {
    IndicatorInput in;
    in.candle = model::Candle{c.open, c.high, c.low, c.close, c.volume, 0};
    in.price = c.close;
    return in;
}

// A flat candle of volume 1, for the builders whose examples depend on the close alone.
IndicatorInput close_input(double close) { return candle_input({close, close, close, close, 1.0}); }

// Returns null after recording a failure, because a fatal gtest assertion cannot be used in a
// function that returns a value. Callers therefore assert on the box before they dereference it.
BarBuilderBox make(std::string_view kind, std::vector<double> params) {
    auto built = create_bar_builder(kind, params);
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().display());
    return built ? std::move(*built) : nullptr;
}

// A bar without volume whose extremes are its two ends, so a falling bar is written from high to
// low: span(102, 100, -1) has high 102 and low 100.
Bar span(double from, double to, int8_t direction) {
    return Bar{std::nullopt, from, std::max(from, to), std::min(from, to), to, direction};
}

// The volume moves to the front here because it is the first member of Bar.
Bar with_volume(double open, double high, double low, double close, double volume, int8_t direction) {
    return Bar{volume, open, high, low, close, direction};
}

// A worked example: candles fed one by one, and the bars each one completes.
struct Example {
    // Also becomes the gtest case name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    std::string kind;
    std::vector<double> params;
    std::vector<C> candles;
    // An empty entry says that the candle completes nothing, so this list must be as long as the
    // candles.
    std::vector<std::vector<Bar>> bars;  // per candle
};

std::vector<C> closes(std::initializer_list<double> values) {
    std::vector<C> out;
    for (double v : values) out.push_back({v, v, v, v, 1.0});
    return out;
}

std::vector<Example> examples() {
    // With 500 per bar, three candles of 200 reach 600 and the whole 600 belongs to the bar. The
    // surplus of 100 is not carried over: otherwise the fifth candle would close the next bar, and
    // here the sixth does.
    const C v1{10, 12, 9, 11, 200}, v2{11, 13, 10, 12, 200}, v3{12, 12.5, 8, 9, 200}, v4{9, 9.5, 8.5, 9.5, 200};
    // Worth 100 * 300 = 30000 dollars, so two of them pass the 50000 of the dollar bars.
    const C d{100, 101, 99, 100, 300};
    return {
        {"VolumeBarsCloseOnTheThirdCandle", "VolumeBars", {500}, {v1, v2, v3, v4, v4, v4},
         {{}, {}, {with_volume(10, 13, 8, 9, 600, -1)}, {}, {}, {with_volume(9, 9.5, 8.5, 9.5, 600, 1)}}},
        {"DollarBarsRestartTheDollarSum", "DollarBars", {50000}, {d, d, d, d},
         {{}, {with_volume(100, 101, 99, 100, 600, 1)}, {}, {with_volume(100, 101, 99, 100, 600, 1)}}},
        {"TickBarsTakeTwoCandles", "TickBars", {2}, {v1, v2, v3, v4},
         {{}, {with_volume(10, 13, 9, 12, 400, 1)}, {}, {with_volume(12, 12.5, 8, 9.5, 400, -1)}}},
        {"TickBarsOfOneCandle", "TickBars", {1}, {v1, v3},
         {{with_volume(10, 12, 9, 11, 200, 1)}, {with_volume(12, 12.5, 8, 9, 200, -1)}}},
        {"ImbalanceBarsRepeatTheLastSignOnEqualCloses", "ImbalanceBars", {2}, closes({10, 11, 12, 12, 11, 10, 9}),
         {{}, {}, {Bar{std::nullopt, 10, 12, 10, 12, 1}}, {}, {}, {}, {Bar{std::nullopt, 12, 12, 9, 9, -1}}}},
        {"RunBarsExtendARunWithEqualCloses", "RunBars", {3}, closes({5, 5, 10, 11, 11, 12, 13, 12}),
         {{}, {}, {}, {}, {Bar{std::nullopt, 5, 11, 5, 11, 1}}, {}, {}, {}}},
        {"RunBarsRestartOnAChangeOfSide", "RunBars", {2}, closes({10, 11, 10, 9}),
         {{}, {}, {}, {Bar{std::nullopt, 10, 11, 9, 9, -1}}}},
        {"RenkoTrendTakesOneBoxAndReversalTwo", "RenkoBars", {2}, closes({100, 105, 101, 100}),
         {{}, {span(100, 102, 1), span(102, 104, 1)}, {}, {span(102, 100, -1)}}},
        {"RenkoReversesUpFromADownTrend", "RenkoBars", {2}, closes({100, 95, 98, 100}),
         {{}, {span(100, 98, -1), span(98, 96, -1)}, {}, {span(98, 100, 1)}}},
        {"RangeBarsReverseAfterOneRange", "RangeBars", {2}, closes({100, 105, 101, 100}),
         {{}, {span(100, 102, 1), span(102, 104, 1)}, {span(104, 102, -1)}, {span(102, 100, -1)}}},
        {"KagiTurnsOnTheReversal", "KagiBars", {2}, closes({100, 101, 103, 100.5, 102.5}),
         {{}, {}, {}, {span(100, 103, 1)}, {span(103, 100.5, -1)}}},
        {"PointAndFigureCompletesColumns", "PointAndFigureBars", {1, 3}, closes({10.4, 11.9, 13.2, 10.0, 13.0}),
         {{}, {}, {}, {Bar{std::nullopt, 10, 13, 10, 13, 1}}, {Bar{std::nullopt, 12, 12, 10, 10, -1}}}},
        {"LineBreakForgetsDroppedLines", "ThreeLineBreakBars", {3}, closes({10, 20, 15, 25, 30, 31, 19, 30.5, 31.5}),
         {{}, {span(10, 20, 1)}, {}, {span(20, 25, 1)}, {span(25, 30, 1)}, {span(30, 31, 1)},
          {span(31, 19, -1)}, {}, {span(19, 31.5, 1)}}},
        {"LineBreakNeedsToBreakTheLowestPoint", "ThreeLineBreakBars", {3}, closes({10, 11, 12, 13, 10.5, 9.5}),
         {{}, {span(10, 11, 1)}, {span(11, 12, 1)}, {span(12, 13, 1)}, {}, {span(13, 9.5, -1)}}},
    };
}

// gtest finds this by argument lookup and prints the name in place of the raw bytes of the struct.
void PrintTo(const Example& ex, std::ostream* os) { *os << ex.name; }

class BarExamples : public ::testing::TestWithParam<Example> {};

// Pushes the candles one by one and compares after each, so a bar that comes one candle early or
// late fails at that candle.
TEST_P(BarExamples, CompleteTheWorkedBars) {
    const Example& ex = GetParam();
    BarBuilderBox builder = make(ex.kind, ex.params);
    ASSERT_TRUE(builder);
    ASSERT_EQ(ex.candles.size(), ex.bars.size());
    for (size_t i = 0; i < ex.candles.size(); ++i) {
        EXPECT_EQ(push_bars(*builder, candle_input(ex.candles[i])), ex.bars[i]) << "candle " << i;
        // A trade that closes no candle leaves every builder as it was.
        EXPECT_TRUE(push_bars(*builder, IndicatorInput{}).empty());
    }
}

// The generator gives each case its row's name, which then shows in the test filter and in
// failures.
INSTANTIATE_TEST_SUITE_P(Kinds, BarExamples, ::testing::ValuesIn(examples()),
                         [](const auto& info) { return info.param.name; });

struct Refusal {
    std::string kind;
    std::vector<double> params;
    // Without the "invalid config: " prefix, which the test adds.
    std::string text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.kind << " " << r.text; }

class BarRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(BarRefusals, NameTheKindAndTheRule) {
    const Refusal& r = GetParam();
    const auto built = create_bar_builder(r.kind, r.params);
    // Reading the error of a result that holds a value is not allowed, hence the fatal check
    // first.
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().display(), "invalid config: " + r.text);
}

// The rows also fix the order of the checks. Type names are case-sensitive. PointAndFigureBars
// reads both parameters before it judges either: {0, 2.5} complains of the fraction in parameter
// 1, and only {0, 3} reaches the box size. Negative zero is refused like zero, and a period of
// 1000001 is one past the maximum.
INSTANTIATE_TEST_SUITE_P(
    Parameters, BarRefusals,
    ::testing::Values(Refusal{"Renko", {2}, "unknown bar type: Renko"},
                    Refusal{"renkobars", {2}, "unknown bar type: renkobars"},
                    Refusal{"RenkoBars", {}, "RenkoBars: missing parameter 0"},
                    Refusal{"RenkoBars", {0}, "RenkoBars: invalid period: box_size must be finite and positive"},
                    Refusal{"RenkoBars", {-0.0}, "RenkoBars: invalid period: box_size must be finite and positive"},
                    Refusal{"RenkoBars", {INF}, "RenkoBars: invalid period: box_size must be finite and positive"},
                    Refusal{"RenkoBars", {NaN}, "RenkoBars: invalid period: box_size must be finite and positive"},
                    Refusal{"DollarBars", {-1}, "DollarBars: invalid period: dollar_per_bar must be finite and positive"},
                    Refusal{"VolumeBars", {0}, "VolumeBars: invalid period: volume_per_bar must be finite and positive"},
                    Refusal{"ImbalanceBars", {NaN}, "ImbalanceBars: invalid period: threshold must be finite and positive"},
                    Refusal{"KagiBars", {-INF}, "KagiBars: invalid period: reversal must be finite and positive"},
                    Refusal{"RangeBars", {0}, "RangeBars: invalid period: range must be finite and positive"},
                    Refusal{"TickBars", {0}, "TickBars: period must be greater than zero"},
                    Refusal{"RunBars", {0}, "RunBars: period must be greater than zero"},
                    Refusal{"TickBars", {1.5}, "TickBars: parameter 0 must be a non-negative whole number, got 1.5"},
                    Refusal{"ThreeLineBreakBars", {1000001},
                            "ThreeLineBreakBars: parameter 0 is 1000001, larger than the 1000000 maximum"},
                    Refusal{"PointAndFigureBars", {1}, "PointAndFigureBars: missing parameter 1"},
                    Refusal{"PointAndFigureBars", {0, 2.5},
                            "PointAndFigureBars: parameter 1 must be a non-negative whole number, got 2.5"},
                    Refusal{"PointAndFigureBars", {0, 3},
                            "PointAndFigureBars: invalid period: box_size must be finite and positive"},
                    Refusal{"PointAndFigureBars", {1, 0}, "PointAndFigureBars: period must be greater than zero"}));

// The published list and the name table must agree in order as well as in length, since they are
// compared index by index.
TEST(BarFactory, AcceptsEveryListedTypeWithItsExampleAndTheSmallestBox) {
    const auto listed = bar_types();
    ASSERT_EQ(listed.size(), BAR_TYPE_NAMES.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, BAR_TYPE_NAMES[i]);
        EXPECT_TRUE(create_bar_builder(listed[i].name, listed[i].params).has_value()) << listed[i].name;
    }
    // A box has to be finite and above zero and nothing more, so even the smallest double is
    // accepted.
    for (std::string_view kind : {"RenkoBars", "RangeBars", "KagiBars", "DollarBars"})
        EXPECT_TRUE(create_bar_builder(kind, std::vector<double>{TINY}).has_value()) << kind;
    // Parameters beyond those a type needs are ignored.
    EXPECT_TRUE(create_bar_builder("TickBars", std::vector<double>{2, 99, 7}).has_value());
}

TEST(BarStreams, KeepTheNewest256BarsOldestFirst) {
    auto stream = build_bar_builder({"TickBars", {1}, std::nullopt});
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(stream->label, "TickBars(1)");
    // One candle per bar makes 300 bars closing at 0 to 299; the newest 256 begin at 300 - 256 =
    // 44.
    for (int i = 0; i < 300; ++i) stream->update(close_input(i));
    ASSERT_EQ(stream->bars.size(), BAR_STREAM_CAPACITY);
    EXPECT_EQ(stream->bars.front().close, 44.0);
    EXPECT_EQ(stream->bars.back().close, 299.0);
}

TEST(BarStreams, LabelCarriesTheReferenceAndTheFirstBadSpecFails) {
    // The first spec is good and the other two are bad in different ways, so the error text tells
    // which of them stopped the build.
    const std::vector<model::IndicatorSpec> specs = {
        {"RenkoBars", {2}, std::string("ETH-USDT")}, {"Renko", {2}, std::nullopt}, {"RunBars", {0}, std::nullopt}};
    const auto one = build_tracked_bars(std::span(specs).first(1));
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->front().label, "RenkoBars(2) vs ETH-USDT");
    const auto all = build_tracked_bars(specs);
    ASSERT_FALSE(all.has_value());
    EXPECT_EQ(all.error().display(), "invalid config: unknown bar type: Renko");
    // No specs at all is a success with an empty list, not an error.
    EXPECT_TRUE(build_tracked_bars({})->empty());
}

// The step-by-step rules of the range and brick charts, with a step that does not move the
// anchor ending the move. The oracle for the arithmetic counting.
// Keeps the newest bars as a stream would.
void keep(std::deque<Bar>& out, const Bar& bar) {
    out.push_back(bar);
    // Dropping the oldest bar keeps the oracle's result the same size as a builder's answer, and
    // bounds memory on moves of tens of thousands of boxes.
    if (out.size() > BAR_STREAM_CAPACITY) out.pop_front();
}

// The first close sets the anchor and gives no bar. Afterwards each full range between the anchor
// and the close gives one bar and moves the anchor to its end: with range 2 and anchor 100, a
// close of 105 gives bars to 102 and 104 and leaves the last 1 uncounted.
class StepwiseRange {
public:
    explicit StepwiseRange(double range) : range_(range) {}
    std::deque<Bar> push(double c) {
        std::deque<Bar> out;
        if (!anchored_) {
            anchored_ = true;
            anchor_ = c;
            return out;
        }
        double a = anchor_;
        // Set when adding the range rounds back to the anchor. Without it the loops would spin
        // forever, as 100 plus the smallest double is still 100.
        bool stalled = false;
        while (!stalled && c >= a + range_) {
            stalled = !(a + range_ > a);
            if (!stalled) keep(out, span(a, a + range_, 1)), a = a + range_;
        }
        // A stall on the way up skips this loop as well, so it ends the whole push.
        while (!stalled && c <= a - range_) {
            stalled = !(a - range_ < a);
            if (!stalled) keep(out, span(a, a - range_, -1)), a = a - range_;
        }
        // The anchor is the end of the last bar, not the close, so a remainder smaller than the
        // range counts towards the next push.
        anchor_ = a;
        return out;
    }

private:
    // No optional here: g++ 12 takes its value as maybe uninitialised once inlined.
    bool anchored_ = false;
    double anchor_ = 0;
    double range_;
};

// Like the range rule, except that turning against the trend takes two boxes. The reversal brick
// leaves out the first of them: falling at 96 with box 2, a close of 100 gives the brick 98 to
// 100.
class StepwiseRenko {
public:
    explicit StepwiseRenko(double box) : b_(box) {}
    std::deque<Bar> push(double c) {
        std::deque<Bar> out;
        if (!anchored_) {
            anchored_ = true;
            anchor_ = c;
            return out;
        }
        double a = anchor_;
        // The rule is chosen anew for each brick, because a reversal changes the direction and the
        // bricks after it need one box again.
        for (;;) {
            double from = 0, to = 0;
            int8_t dir = 0;
            if (direction_ == -1) {
                // A falling trend goes on after one box; the next line turns it only at two boxes
                // above the anchor.
                if (c <= a - b_) from = a, to = a - b_, dir = -1;
                else if (c >= a + 2 * b_) from = a + b_, to = a + 2 * b_, dir = 1;
            } else if (c >= a + b_) {
                from = a, to = a + b_, dir = 1;
            } else if (direction_ == 0 && c <= a - b_) {
                // Before the first brick there is no trend, so one box is enough either way.
                from = a, to = a - b_, dir = -1;
            } else if (direction_ == 1 && c <= a - 2 * b_) {
                from = a - b_, to = a - 2 * b_, dir = -1;
            }
            // Ends the move when no rule applies or when rounding leaves the new end at the
            // anchor. This also covers an infinite anchor: from 1.6e308 with box 1e307 an infinite
            // close gives bricks to 1.7e308 and to infinity, and no later close can move it back.
            if (dir == 0 || !(dir > 0 ? to > a : to < a)) break;
            keep(out, span(from, to, dir));
            a = to;
            direction_ = dir;
        }
        anchor_ = a;
        return out;
    }

private:
    // No optional here: g++ 12 takes its value as maybe uninitialised once inlined.
    bool anchored_ = false;
    double anchor_ = 0;
    double b_;
    // 0 until the first brick, then the sign of the latest one.
    int8_t direction_ = 0;
};

// One box size and a series of closes, run through both chart kinds; the first close sets the
// anchor.
struct Move {
    std::string name;
    double box;
    std::vector<double> closes;
};

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

class CountedRuns : public ::testing::TestWithParam<Move> {};

template <class Stepwise>
void expect_same_bars(std::string_view kind, const Move& move) {
    // The builder and the oracle get the same box and the same closes, and each keeps its own
    // anchor, so an early difference would carry on; the fatal checks stop at the first one.
    BarBuilderBox builder = make(kind, {move.box});
    ASSERT_TRUE(builder);
    Stepwise stepwise(move.box);
    for (size_t i = 0; i < move.closes.size(); ++i) {
        const std::deque<Bar> expected = stepwise.push(move.closes[i]);
        const std::vector<Bar> got = push_bars(*builder, close_input(move.closes[i]));
        // Both sides are cut to the newest 256 bars, so on a longer move this compares the
        // retained tail.
        ASSERT_EQ(got.size(), expected.size()) << kind << " close " << i;
        for (size_t j = 0; j < got.size(); ++j) {
            // Bit for bit, signed zeros included.
            ASSERT_EQ(std::bit_cast<uint64_t>(got[j].open), std::bit_cast<uint64_t>(expected[j].open))
                << kind << " close " << i << " bar " << j;
            ASSERT_EQ(got[j], expected[j]) << kind << " close " << i << " bar " << j;
        }
    }
}

TEST_P(CountedRuns, RangeBarsMatchTheStepByStepRule) { expect_same_bars<StepwiseRange>("RangeBars", GetParam()); }
TEST_P(CountedRuns, RenkoBarsMatchTheStepByStepRule) { expect_same_bars<StepwiseRenko>("RenkoBars", GetParam()); }

// It doubles from 2 on and halves below 1, so a box of a few units rounds differently on each side
// of those borders.
const double U1 = std::ldexp(1.0, -52);  // the spacing of the doubles in [1, 2)

INSTANTIATE_TEST_SUITE_P(
    Moves, CountedRuns,
    ::testing::Values(
        Move{"AcrossManyPowersOfTwo", 0.1, {0.7, 5000, 4999.75, 4000}},
        Move{"ThroughZeroBothWays", 0.01, {3, -3, 4, -0.005, 0.02}},
        Move{"HalfwaySpacingOddStep", 1.5 * U1, {1.0, 1.0 + 1e-11, 1.0 - 1e-11}},
        Move{"HalfwaySpacingFromAnOddAnchor", 1.5 * U1, {1.0 + U1, 1.0 + 2e-11}},
        Move{"HalfwaySpacingEvenStep", 2.5 * U1, {1.0 + U1, 1.0 + 2e-11, 0.99999999999}},
        Move{"StepThatStopsMovingAtTwo", 0.75 * U1, {1.99999999999, 3, 1.99999999998}},
        // Past 2 the spacing doubles and the step of three spacings becomes a tie of one and a
        // half, met first from an anchor of either parity.
        Move{"TieAfterCrossingUpEven", 3 * U1, {2.0 - 3000 * U1, 2.0 + 6000 * U1}},
        Move{"TieAfterCrossingUpOdd", 3 * U1, {2.0 - 3001 * U1, 2.0 + 6000 * U1}},
        Move{"TieAfterCrossingUpThird", 3 * U1, {2.0 - 3002 * U1, 2.0 + 6000 * U1}},
        Move{"Subnormals", TINY, {0, 1e-320, 0, -1e-320, 1e-321}},
        Move{"HugeValuesThroughZero", 1e304, {-1e308, 1e308, 0}},
        Move{"UpToInfinity", 1e307, {1.6e308, INF, 1e308}},
        Move{"ManyBarsThenOne", 0.25, {10, 1000, 999.5, 1000.5, 1001}}),
    [](const auto& info) { return info.param.name; });

// Moves of up to a few thousand boxes from anchors of every magnitude, with boxes at the
// spacing of the doubles (halfway ties included) and at a fraction of the anchor.
TEST(CountedRuns, RandomMovesMatchTheStepByStepRule) {
    // A fixed seed, so a failing round comes back when the test is run again.
    std::mt19937_64 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        // A quarter of the rounds use everyday sizes, 2^-30 to 2^29; the rest range over the
        // exponents of the doubles, subnormals included.
        const int exponent = rng() % 4 == 0 ? static_cast<int>(rng() % 60) - 30 : static_cast<int>(rng() % 2098) - 1074;
        double anchor = std::ldexp(1.0 + static_cast<double>(rng() % 1000) / 1000.0, exponent);
        if (rng() % 2 != 0) anchor = -anchor;
        const double magnitude = std::fabs(anchor);
        // The distance from the anchor to the next larger double, the unit for the boxes of the
        // first two cases.
        const double spacing = std::max(std::nextafter(magnitude, INF) - magnitude, TINY);
        double box = 0.0;
        switch (rng() % 3) {
            // Odd counts give half spacings, from 0.5 up to 4, which are the ties in rounding.
            case 0: box = spacing * static_cast<double>(rng() % 8 + 1) * 0.5; break;
            case 1: box = spacing * static_cast<double>(rng() % 5000 + 1); break;
            default: box = magnitude * static_cast<double>(rng() % 100 + 1) / 1000.0; break;
        }
        // Half of the smallest double rounds to 0, a box that the factory would refuse.
        if (!(box > 0.0) || !std::isfinite(box)) continue;
        std::vector<double> closes = {anchor};
        for (int k = 0; k < 4; ++k) {
            const double boxes = static_cast<double>(rng() % 3000) * (rng() % 2 != 0 ? 1.0 : -1.0);
            // One step in three is shortened to 0.37 of its length, so that closes also fall
            // between two box edges.
            const double next = closes.back() + box * boxes * (rng() % 3 == 0 ? 0.37 : 1.0);
            // An overflow ends the series early; the closes gathered so far are still tested.
            if (!std::isfinite(next)) break;
            closes.push_back(next);
        }
        const Move move{"random", box, closes};
        expect_same_bars<StepwiseRange>("RangeBars", move);
        expect_same_bars<StepwiseRenko>("RenkoBars", move);
        // A fatal assertion in expect_same_bars leaves only that function, so the loop has to look
        // for it. The anchor and the box are printed in hexadecimal, which gives their exact bits.
        if (HasFatalFailure()) {
            ADD_FAILURE() << std::hexfloat << "anchor " << anchor << " box " << box;
            return;
        }
    }
}

// The smallest positive box against a move of 100: the move ends where the box stops moving
// the anchor (2^-1021, past which the doubles are spaced two boxes apart), after about 2^53
// bricks, of which the stream keeps the newest 256.
TEST(CountedRuns, SmallestBoxAnswersWithTheRetainedBars) {
    for (std::string_view kind : {"RenkoBars", "RangeBars"}) {
        for (double sign : {1.0, -1.0}) {
            BarBuilderBox builder = make(kind, {TINY});
            ASSERT_TRUE(builder);
            EXPECT_TRUE(push_bars(*builder, close_input(0.0)).empty());
            const std::vector<Bar> bars = push_bars(*builder, close_input(sign * 100.0));
            ASSERT_EQ(bars.size(), BAR_STREAM_CAPACITY) << kind;
            // Below this value the doubles are one box apart. At it the spacing is two boxes, so
            // adding one is a tie that rounds back to the even anchor.
            const double end = std::ldexp(1.0, -1021);
            for (size_t i = 0; i < bars.size(); ++i) {
                // Counts back from the end: the last bar, index 255, stops at the end itself and
                // the first one 255 boxes before it. These values are exact because the spacing
                // there is one box.
                const double to = sign * (end - static_cast<double>(BAR_STREAM_CAPACITY - 1 - i) * TINY);
                EXPECT_EQ(bars[i], span(to - sign * TINY, to, static_cast<int8_t>(sign))) << kind << " bar " << i;
            }
            // From 100 on, the box moves nothing at all.
            EXPECT_TRUE(push_bars(*builder, close_input(sign * 200.0)).empty());
        }
        // Starting at 100 instead, the box is far below the spacing of the doubles, so neither a
        // rise nor a fall gives a bar.
        BarBuilderBox from_hundred = make(kind, {TINY});
        push_bars(*from_hundred, close_input(100.0));
        EXPECT_TRUE(push_bars(*from_hundred, close_input(200.0)).empty());
        EXPECT_TRUE(push_bars(*from_hundred, close_input(0.0)).empty());
    }
}

// 100 divided by this box is beyond the largest double, so no box count exists and the column must
// run between the closes themselves.
TEST(PointAndFigure, BoxTooSmallToCountLeavesTheClose) {
    BarBuilderBox builder = make("PointAndFigureBars", {TINY, 1});
    ASSERT_TRUE(builder);
    push_bars(*builder, close_input(100.0));
    push_bars(*builder, close_input(101.0));
    // With a reversal of one box, falling from 101 to 100.5 turns the chart and completes the
    // rising column from 100 to 101.
    const std::vector<Bar> bars = push_bars(*builder, close_input(100.5));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0], (Bar{std::nullopt, 100.0, 101.0, 100.0, 101.0, 1}));
}

}  // namespace bars_test
}  // namespace tarvex::indicators

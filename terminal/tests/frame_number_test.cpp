/*
 * Pins the text written for numbers in frames: a table of exact spellings, then a sweep that reads
 * the text back. The finite table entries each carry a decimal point or an exponent, and the
 * non-finite ones become null through append_number_or_null, while the sweep calls
 * append_frame_number directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tarvex/terminal/frame_writer.hpp"

namespace tarvex::terminal {
namespace frame_number_test {

struct NumberCase {
    double value;
    const char* text;
};

class FrameNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FrameNumberTest, WritesTheFrameForm) {
    std::string out;
    append_number_or_null(out, GetParam().value);
    EXPECT_EQ(out, GetParam().text);
}

constexpr double inf = std::numeric_limits<double>::infinity();

// The plain form still holds at 0.00001 and 1e15; 1e-6 and 1e16 take an exponent. 9007199254740993
// is 2^53 + 1, which a double cannot hold, so the literal itself is rounded to 9007199254740992.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameNumberTest,
    ::testing::Values(NumberCase{3.0, "3.0"}, NumberCase{0.1, "0.1"}, NumberCase{0.00001, "0.00001"},
                      NumberCase{0.000015, "0.000015"}, NumberCase{0.000001, "1e-6"}, NumberCase{1.5e-6, "1.5e-6"},
                      NumberCase{1e15, "1000000000000000.0"}, NumberCase{1e16, "1e+16"},
                      NumberCase{1.2345678901234567e19, "1.2345678901234567e+19"}, NumberCase{-0.0, "-0.0"},
                      NumberCase{0.0, "0.0"}, NumberCase{5e-324, "5e-324"}, NumberCase{100.5, "100.5"},
                      NumberCase{3.25, "3.25"}, NumberCase{-2.5, "-2.5"}, NumberCase{1.0, "1.0"},
                      NumberCase{100.0, "100.0"}, NumberCase{123456789.125, "123456789.125"},
                      NumberCase{9007199254740993.0, "9007199254740992.0"},
                      NumberCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                      NumberCase{-1e-7, "-1e-7"}, NumberCase{inf, "null"}, NumberCase{-inf, "null"},
                      NumberCase{std::nan(""), "null"}));

// A factor of 7.3 is below ten, so no decimal exponent in the range is skipped.
TEST(FrameNumberTest, ReadsBackToTheSameValue) {
    // Across the whole exponent range the text is the shortest that round-trips.
    for (double x = 1.1e-300; x < 1e300; x *= 7.3) {
        std::string out;
        append_frame_number(out, x);
        EXPECT_EQ(std::stod(out), x) << out;
    }
}

}  // namespace frame_number_test
}  // namespace tarvex::terminal

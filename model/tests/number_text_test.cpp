/*
 * Compares three ways of writing a double with tables of exact texts. Two of them switch to an
 * exponent for very large and very small values and differ in its sign, while the third writes out
 * all the digits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tarvex/model/number_text.hpp"

namespace tarvex::model {
namespace number_text_test {

TEST(NumberText, FloatDescription) {
    struct Case {
        double value;
        const char* text;
    };
    // The rows bracket the switch points: 1e15 and 1e-5 are still written out, 1e16 and 1e-6 take
    // an exponent.
    for (auto [value, text] : {Case{2.0, "2.0"}, Case{0.25, "0.25"}, Case{0.0, "0.0"}, Case{-0.0, "-0.0"},
                               Case{1e16, "1e16"}, Case{1.5e-7, "1.5e-7"}, Case{1e30, "1e30"},
                               Case{1e-5, "0.00001"}, Case{1e-6, "1e-6"}, Case{1e15, "1000000000000000.0"},
                               Case{18446744073709551616.0, "1.8446744073709552e19"}, Case{0.1, "0.1"},
                               Case{5e-324, "5e-324"}, Case{-123.456, "-123.456"}, Case{1.7976931348623157e308, "1.7976931348623157e308"}}) {
        EXPECT_EQ(float_description(value), text);
    }
}

TEST(NumberText, PlainNumberNeverUsesAnExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Whole values carry no ".0" here, yet negative zero keeps its sign and becomes "-0".
    for (auto [value, text] : {Case{20.0, "20"}, Case{1e-7, "0.0000001"}, Case{1e20, "100000000000000000000"},
                               Case{0.5, "0.5"}, Case{2.5, "2.5"}, Case{0.0, "0"}, Case{-0.0, "-0"}, Case{-3.0, "-3"}}) {
        EXPECT_EQ(plain_number(value), text);
    }
}

TEST(NumberText, FrameForm) {
    struct Case {
        double value;
        const char* text;
    };
    // The switch points match the description form, but a positive exponent has a plus sign: 1e16
    // gives "1e+16".
    for (auto [value, text] : {Case{3.0, "3.0"}, Case{0.1, "0.1"}, Case{1e-6, "1e-6"}, Case{1e16, "1e+16"},
                               Case{-0.0, "-0.0"}, Case{5e-324, "5e-324"}, Case{1.2345678901234567e19, "1.2345678901234567e+19"},
                               Case{1e15, "1000000000000000.0"}, Case{0.00001, "0.00001"}}) {
        std::string out;
        append_frame_number(out, value);
        EXPECT_EQ(out, text);
    }
}

}  // namespace number_text_test
}  // namespace tarvex::model

/*
 * Checks checked addition, subtraction, multiplication, division and remainder on decimals, and
 * the absolute value, against results written out as text. The first five share one parametrised
 * test: it parses both operands, sends them through apply and compares the text of the result, so
 * the number of decimals counts as well as the value. The tables below feed that test, with a null
 * result where the operation must give none. The absolute value has its own table and compares
 * decimals instead of text.
 */
#include <gtest/gtest.h>

#include "tarvex/model/decimal_arith.hpp"

namespace tarvex::model {
namespace decimal_arith_test {

constexpr const char* max_value = "79228162514264337593543950335";  // 2^96 - 1

enum class Op { Add, Sub, Mul, Div, Rem };

struct Case {
    Op op;
    const char* a;
    const char* b;
    const char* result;  // the exact text at its scale; nullptr: none
};

// Turns the operation named in a table row into a call. The return after the switch is reached
// just for a value outside the enum.
std::optional<Decimal> apply(Op op, const Decimal& a, const Decimal& b) {
    switch (op) {
        case Op::Add: return checked_add(a, b);
        case Op::Sub: return checked_sub(a, b);
        case Op::Mul: return checked_mul(a, b);
        case Op::Div: return checked_div(a, b);
        case Op::Rem: return checked_rem(a, b);
    }
    return std::nullopt;
}

class CheckedArithmetic : public ::testing::TestWithParam<Case> {};

TEST_P(CheckedArithmetic, GivesTheExactTextOrNone) {
    const Case& c = GetParam();
    // The parse results are dereferenced unchecked, so both operands in a table must be valid
    // decimal texts.
    const auto result = apply(c.op, *Decimal::parse(c.a), *Decimal::parse(c.b));
    if (c.result == nullptr) {
        // The message is built just when the expectation fails, which is when a result exists to
        // be shown.
        EXPECT_FALSE(result) << result->to_string();
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->to_string(), c.result);
    }
}

// A coefficient may not exceed 2^96 - 1. The sum ending in 33.45 is a tie and goes to the even
// 33.4, while 33.451 goes to 33.5. The sum ending in 33.55 would round to 33.6, whose digits make
// 2^96, so one more digit goes and the exact sum rounds to 34. The maximum plus 0.5 rounds up to
// 2^96 and gives none.
INSTANTIATE_TEST_SUITE_P(
    Sums, CheckedArithmetic,
    ::testing::Values(Case{Op::Add, "1.5", "2.25", "3.75"}, Case{Op::Add, "-1.50", "1.5", "0.00"},
                      Case{Op::Sub, "122.5", "100.25", "22.25"}, Case{Op::Sub, "10", "12.5", "-2.5"},
                      Case{Op::Sub, "5", "5", "0"}, Case{Op::Sub, "-0", "0", "0"},
                      Case{Op::Add, max_value, "1", nullptr}, Case{Op::Sub, "-79228162514264337593543950335", "1", nullptr},
                      // The larger scale cannot be kept: digits go, rounded half to even from the
                      // exact sum.
                      Case{Op::Add, max_value, "0.5", nullptr},
                      Case{Op::Add, "7922816251426433759354395033.4", "0.05", "7922816251426433759354395033.4"},
                      Case{Op::Add, "7922816251426433759354395033.4", "0.051", "7922816251426433759354395033.5"},
                      Case{Op::Add, "7922816251426433759354395033.5", "0.05", "7922816251426433759354395034"},
                      Case{Op::Add, "0.0000000000000000000000000001", "1", "1.0000000000000000000000000001"}));

// In units of the 28th decimal, 15 * 0.5 = 7.5 goes to 8 and 25 * 0.5 = 12.5 to 12, both even, but
// slightly more than 12.5 goes to 13. The last product, ending in 33.6, has the digits of 2^96 and
// so loses its decimal.
INSTANTIATE_TEST_SUITE_P(
    Products, CheckedArithmetic,
    ::testing::Values(Case{Op::Mul, "0.5", "19.99", "9.995"}, Case{Op::Mul, "-2", "0.25", "-0.50"},
                      Case{Op::Mul, "0", "-3", "0"}, Case{Op::Mul, max_value, "1", max_value},
                      Case{Op::Mul, max_value, "2", nullptr},
                      // Scale 56 comes back to 28, the last digit rounded.
                      Case{Op::Mul, "0.0000000000000000000000000015", "0.5", "0.0000000000000000000000000008"},
                      Case{Op::Mul, "0.0000000000000000000000000025", "0.5", "0.0000000000000000000000000012"},
                      Case{Op::Mul, "0.0000000000000000000000000025", "0.50000001", "0.0000000000000000000000000013"},
                      Case{Op::Mul, "39614081257132168796771975168", "2", nullptr},
                      Case{Op::Mul, "3961408125713216879677197516.8", "2", "7922816251426433759354395034"}));

// An exact quotient gets the decimals it needs: 100.50 / 2.00 is 50.25, and 1.00 / 1 keeps its two
// zeros. Others are rounded at 28 decimals. The last two rows are ties, 167.5 and 166.5 at the
// end, and go to the even 168 and 166.
INSTANTIATE_TEST_SUITE_P(
    Quotients, CheckedArithmetic,
    ::testing::Values(Case{Op::Div, "100.50", "2.00", "50.25"}, Case{Op::Div, "50", "2", "25"},
                      Case{Op::Div, "1.00", "1", "1.00"}, Case{Op::Div, "6", "2.0", "3"},
                      Case{Op::Div, "1", "0.001", "1000"}, Case{Op::Div, "-7", "2", "-3.5"},
                      Case{Op::Div, "1", "3", "0.3333333333333333333333333333"},
                      Case{Op::Div, "2", "3", "0.6666666666666666666666666667"},
                      Case{Op::Div, "10", "3", "3.3333333333333333333333333333"},
                      Case{Op::Div, "1", "0", nullptr}, Case{Op::Div, max_value, "0.1", nullptr},
                      Case{Op::Div, max_value, "2", "39614081257132168796771975168"},
                      Case{Op::Div, "79228162514264337593543950333", "2", "39614081257132168796771975166"}));

// The sign follows the dividend: -7 by 2 leaves -1, and 7 by -2 leaves 1. The result has the
// larger of the two scales, so 5 comes back as 5.00. In the last row the dividend at 28 decimals
// is far wider than 96 bits, yet the remainder must be exact.
INSTANTIATE_TEST_SUITE_P(
    Remainders, CheckedArithmetic,
    ::testing::Values(Case{Op::Rem, "0.015", "0.01", "0.005"}, Case{Op::Rem, "0.02", "0.01", "0.00"},
                      Case{Op::Rem, "-7", "2", "-1"}, Case{Op::Rem, "7", "-2", "1"},
                      Case{Op::Rem, "10", "0.3", "0.1"}, Case{Op::Rem, "1", "0", nullptr},
                      Case{Op::Rem, "5", "100000000000000000000000000.00", "5.00"},
                      Case{Op::Rem, max_value, "0.0000000000000000000000000011", "0.0000000000000000000000000008"}));

TEST(DecimalAbs, DropsTheSignAndKeepsTheScale) {
    // The row with -0.00 covers a zero that carries a sign: the sign goes and both decimals stay.
    // The row with the most negative value shows that it has a positive counterpart.
    const struct {
        const char* value;
        const char* result;
    } cases[] = {
        {"-1.50", "1.50"}, {"1.50", "1.50"}, {"-0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        {"-0.00", "0.00"}, {"-79228162514264337593543950335", max_value}, {"95", "95"},
    };
    for (const auto& c : cases) {
        const Decimal result = decimal_abs(*Decimal::parse(c.value));
        EXPECT_TRUE(result.identical(*Decimal::parse(c.result))) << c.value << " gave " << result.to_string();
    }
}

}  // namespace decimal_arith_test
}  // namespace tarvex::model

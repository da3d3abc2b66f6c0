/*
 * Checks how Decimal parses, rounds, prints, compares and converts to double, and how TextReader
 * turns a JSON value into one. Decimal::parse takes bare text, while the JSON cases go through
 * read_text, which folds value and error into one string. Printing with to_string exposes the
 * scale, which the comparison operators ignore.
 */
#include <gtest/gtest.h>

#include "tarvex/model/decimal.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::model {
namespace decimal_test {

std::string read_text(std::string_view json) {
    TextReader in(json);
    auto d = in.read_decimal();
    return d ? d->to_string() : d.error().display();
}

TEST(Decimal, ReadsTextsAtTheirOwnScale) {
    struct Case {
        const char* text;
        const char* written;
    };
    // A positive exponent first uses up fraction digits: 1.50e1 gives up one of its two and prints
    // 15.0. Where the exponent exceeds the digits there are, the scale stays, so 1.5e2 prints
    // 150.0, while 1e3 has no fraction digits and prints 1000.
    for (auto [text, written] : {Case{"0.1", "0.1"},       Case{"1e-3", "0.001"},   Case{"1_000.5", "1000.5"},
                                 Case{"+.5", "0.5"},       Case{"5.", "5"},         Case{"1.50", "1.50"},
                                 Case{"-2", "-2"},         Case{"1.5e-3", "0.0015"}, Case{"1.50e1", "15.0"},
                                 Case{"1.5e2", "150.0"},   Case{"1e3", "1000"},     Case{"00012", "12"},
                                 Case{"0.000", "0.000"}}) {
        auto d = Decimal::parse(text);
        // ASSERT ends the test here, because the next check dereferences d.
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(d->to_string(), written) << text;
    }
}

TEST(Decimal, RefusesMalformedTexts) {
    // Spaces are not trimmed, and an underscore may not lead although 1_000.5 reads. 1e-29 needs
    // 29 fraction places where 28 is the limit, and 1e29 is above 2^96 - 1, about 7.9e28.
    for (const char* text : {"", " 1", "1 ", "1.2.3", "abc", "0x10", "+", "-", ".", "_1", "1e", "1e+", "1e29x",
                             "1e-29", "1e29", "--1", "1,5"}) {
        EXPECT_FALSE(Decimal::parse(text)) << text;
    }
}

TEST(Decimal, RangeAndRounding) {
    // 2^96 - 1 reads, 2^96 is refused.
    EXPECT_EQ(Decimal::parse("79228162514264337593543950335")->to_string(), "79228162514264337593543950335");
    EXPECT_FALSE(Decimal::parse("79228162514264337593543950336"));
    // 30 fractional digits round to 28.
    EXPECT_EQ(Decimal::parse("0.123456789012345678901234567850")->to_string(), "0.1234567890123456789012345679");
    // The dropped tail 40 is below half and leaves the final 8 alone. The tail 50 in the case
    // above is an exact half and moves 8 up to 9, where rounding to even would have kept 8.
    EXPECT_EQ(Decimal::parse("0.123456789012345678901234567840")->to_string(), "0.1234567890123456789012345678");
    // Fewer fraction digits where the magnitude would overflow.
    EXPECT_EQ(Decimal::parse("7922816251426433759354395033.4")->to_string(), "7922816251426433759354395033.4");
    // Two fraction digits would round to .36 and need the mantissa 79228162514264337593543950336,
    // which is 2^96. One digit fits, so .356 becomes .4.
    EXPECT_EQ(Decimal::parse("792281625142643375935439503.356")->to_string(), "792281625142643375935439503.4");
}

TEST(Decimal, JsonReadingRules) {
    EXPECT_EQ(read_text("\"0.1\""), "0.1");
    EXPECT_EQ(read_text("0.1"), "0.1");
    // An unquoted number does not keep its written scale, so 2.0 prints as 2.
    EXPECT_EQ(read_text("2.0"), "2");
    EXPECT_EQ(read_text("1e-7"), "0.0000001");
    EXPECT_EQ(read_text("1e20"), "100000000000000000000");
    // Scans as a float, which reads through its shortest text.
    EXPECT_EQ(read_text("-18446744073709551615"), "-18446744073709552000");
    EXPECT_EQ(read_text("1e30"),
              "invalid value: floating point `1e30`, expected a Decimal type representing a fixed-point number at line 1 column 4");
    EXPECT_EQ(read_text("\"1.2.3\""),
              "invalid value: string \"1.2.3\", expected a Decimal type representing a fixed-point number at line 1 column 7");
    EXPECT_EQ(read_text("true"),
              "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number at line 1 column 4");
}

TEST(Decimal, ComparesByValue) {
    EXPECT_EQ(*Decimal::parse("1.5"), *Decimal::parse("1.50"));
    EXPECT_FALSE(Decimal::parse("1.5")->identical(*Decimal::parse("1.50")));
    EXPECT_EQ(*Decimal::parse("-0"), *Decimal::parse("0.00"));
    EXPECT_LT(*Decimal::parse("-1"), *Decimal::parse("0.5"));
    EXPECT_LT(*Decimal::parse("-2"), *Decimal::parse("-1.99"));
    EXPECT_GT(*Decimal::parse("79228162514264337593543950335"), *Decimal::parse("0.0000000000000000000000000001"));
    // Both have 1 as their only significant digit, so the order comes from the scale alone.
    EXPECT_LT(*Decimal::parse("0.0000000000000000000000000001"), *Decimal::parse("0.000000000000000000000000001"));
}

TEST(Decimal, ConvertsToTheNearestFloat) {
    EXPECT_EQ(Decimal::parse("0.1")->to_double(), 0.1);
    EXPECT_EQ(Decimal::parse("-50000.25")->to_double(), -50000.25);
    EXPECT_EQ(Decimal::parse("79228162514264337593543950335")->to_double(), 79228162514264337593543950335.0);
    EXPECT_EQ(Decimal::parse("0.1234567890123456789012345678")->to_double(), 0.1234567890123456789012345678);
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
    // 2^53.
    EXPECT_EQ(Decimal::parse("9007199254740993")->to_double(), 9007199254740992.0);
}

}  // namespace decimal_test
}  // namespace tarvex::model

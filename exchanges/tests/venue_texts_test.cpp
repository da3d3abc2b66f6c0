// The text helpers the venues share: numbers sent as texts, stream message templates, the
// members of stream messages and the lower-casing of stream names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/printers.hpp"
#include "support/venue_fixture.hpp"
#include "tarvex/exchanges/number_texts.hpp"
#include "tarvex/exchanges/stream_fields.hpp"
#include "tarvex/exchanges/stream_templates.hpp"
#include "tarvex/exchanges/text_case.hpp"

namespace tarvex::exchanges {
namespace venue_texts_test {

// Finite literals are compared for exact equality, so the reading must give the same double the
// compiler gives for that literal. Size is not a fault: a value outside the range of a double
// still reads successfully, as a signed infinity or as zero.
TEST(NumberTexts, FloatsReadTheLiteralOnlyAndGiveTheReasonOtherwise) {
    struct Case {
        std::string_view text;
        double value;
    };
    // The largest double is about 1.8e308, so 1e400 becomes infinity, while 1e-400 lies below the
    // smallest subnormal and becomes 0. A zero mantissa stays zero whatever its exponent, as in
    // 0e999999, and leading zeros do not mean octal: 00012 is 12.
    for (const auto& [text, value] : {Case{"0.0163", 0.0163}, Case{"14.5", 14.5}, Case{"-1", -1.0},
                                      Case{"+2.5", 2.5}, Case{"5.", 5.0}, Case{".5", 0.5}, Case{"1e3", 1000.0},
                                      Case{"1.5E-3", 0.0015}, Case{"00012", 12.0}, Case{"1e400", HUGE_VAL},
                                      Case{"-1e400", -HUGE_VAL}, Case{"1e-400", 0.0}, Case{"0e999999", 0.0},
                                      Case{"Infinity", HUGE_VAL}, Case{"-inf", -HUGE_VAL}}) {
        auto read = parse_f64_text(text);
        // Stops the test here on a failed reading, because the next line dereferences the result.
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, value) << text;
    }
    // NaN is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(*parse_f64_text("NaN")));
    // -0.0 == 0.0 holds, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(*parse_f64_text("-0")));
    EXPECT_EQ(parse_f64_text(""), std::unexpected(float_empty));
    // The whole text has to be one decimal literal: surrounding spaces, an exponent without digits
    // and a cut-off "infinit" all fail instead of giving the part that could be read. "0x10" fails
    // too, although strtod would read it as 16.
    for (std::string_view text : {"abc", " 1", "1 ", "+", ".", "e5", "1e", "1e+", "1.2.3", "0x10", "1_000", "infinit", "--1"})
        EXPECT_EQ(parse_f64_text(text), std::unexpected(float_invalid)) << text;
    // The fallback drops the reason, so a caller cannot tell a bad text from a real zero.
    EXPECT_EQ(f64_text_or_zero("x"), 0.0);
    EXPECT_EQ(f64_text_or_zero("2.25"), 2.25);
}

TEST(NumberTexts, IntegersReadDigitsWithASignAndReportTheFirstFault) {
    // The minimum has a magnitude one above the maximum, so a reader that built the positive
    // number first and then negated it would overflow here.
    EXPECT_EQ(parse_i64_text("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parse_i64_text("+9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parse_i64_text("007"), 7);
    EXPECT_EQ(parse_i64_text("9223372036854775808"), std::unexpected(integer_too_large));
    // The sign decides which range reason is given: the same digits one past the limit are too
    // large without a minus and too small with one.
    EXPECT_EQ(parse_i64_text("-9223372036854775809"), std::unexpected(integer_too_small));
    // Digits are read in order: an overflow before a bad digit reports the overflow.
    EXPECT_EQ(parse_i64_text("99999999999999999999x"), std::unexpected(integer_too_large));
    EXPECT_EQ(parse_u64_text("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(parse_u64_text("18446744073709551616"), std::unexpected(integer_too_large));
    EXPECT_EQ(parse_u64_text("+1"), 1u);
    EXPECT_EQ(parse_i64_text(""), std::unexpected(integer_empty));
    for (std::string_view text : {"-", "+", "1.0", " 1", "1e3", "0x1", "1_0"})
        EXPECT_EQ(parse_i64_text(text), std::unexpected(integer_invalid)) << text;
    // The unsigned reader takes a plus but refuses any minus, even before a zero whose value would
    // fit.
    EXPECT_EQ(parse_u64_text("-1"), std::unexpected(integer_invalid));
    EXPECT_EQ(parse_u64_text("-0"), std::unexpected(integer_invalid));
    // Leading digits are not salvaged: "12a" gives 0, not 12.
    EXPECT_EQ(i64_text_or_zero("12a"), 0);
    EXPECT_EQ(u64_text_or_zero("42"), 42u);
    EXPECT_EQ(u64_text_or_zero("-42"), 0u);
}

TEST(StreamTemplates, InsertValuesAsStringContent) {
    // Only the adjacent pair {} is a slot; the outer braces of the JSON object are copied as they
    // stand. The quotes belong to the template, so the first value lands inside a string and the
    // second becomes a bare number.
    constexpr std::string_view subscribe = "{\"method\":\"SUBSCRIBE\",\"params\":[\"{}\"],\"id\":{}}";
    EXPECT_EQ(fill_stream_template(subscribe, {"btcusdt@trade", "1"}),
              R"({"method":"SUBSCRIBE","params":["btcusdt@trade"],"id":1})");
    // A quote or backslash in a market text stays inside its string.
    EXPECT_EQ(fill_stream_template(subscribe, {"x\"],\"id\":9}\\", "2"}),
              R"({"method":"SUBSCRIBE","params":["x\"],\"id\":9}\\"],"id":2})");
    // Control characters are escaped as JSON requires, and a slot left without a value stays in
    // the text as {}.
    EXPECT_EQ(fill_stream_template("{}|{}", {"a\n\x01"}), "a\\n\\u0001|{}");
    // Surplus values are ignored.
    EXPECT_EQ(fill_stream_template("none", {"unused"}), "none");
}

TEST(StreamTemplates, ASecretMessageIsWrittenAlikeIntoASecretString) {
    constexpr std::string_view login = "{\"apiKey\":\"{}\",\"sign\":\"{}\"}";
    // The second key holds a quote, a backslash and two control characters, so both fillers must
    // escape alike, not just copy alike.
    for (std::string_view key : {"key", "k\"e\\y\x01\x1f"}) {
        const SecretString secret = fill_secret_template(login, {key, "c2lnbg=="});
        EXPECT_EQ(secret.view(), fill_stream_template(login, {key, "c2lnbg=="}));
    }
}

TEST(StreamFields, MissingTextsNameTheirKeyPlainOrQuoted) {
    using testing::failure_of;
    // The member size is a number while the others are strings, so it serves below as a member
    // that is present but of the wrong kind.
    const model::BufferedValue row = *parse_stream_message(R"({"price":"1.5","size":2,"ts":"+17","id":"18446744073709551615"})");
    EXPECT_EQ(*stream_decimal(row, "price"), *model::Decimal::parse("1.5"));
    // A member that is not a string is reported as missing, with no separate type error.
    EXPECT_EQ(failure_of(stream_text(row, "size")), model::ExchangeError::deserialization("missing string field size"));
    EXPECT_EQ(failure_of(stream_decimal(row, "side", KeyForm::Quoted)),
              model::ExchangeError::deserialization(R"(missing string field "side")"));
    // The quoted form escapes the key as well, so a quote inside it cannot be mistaken for its
    // end.
    EXPECT_EQ(failure_of(stream_text(row, "a\"b", KeyForm::Quoted)),
              model::ExchangeError::deserialization(R"(missing string field "a\"b")"));
    EXPECT_EQ(optional_stream_text(row, "size"), nullptr);
    EXPECT_EQ(*optional_stream_text(row, "ts"), "+17");
    // Integers sent as texts read leniently.
    EXPECT_EQ(stream_time_text(row, "ts"), 17);
    // This id is 2^64 - 1, above the int64_t maximum, so the signed reading falls back to 0; the
    // unsigned one below keeps it in full.
    EXPECT_EQ(stream_time_text(row, "id"), 0);
    EXPECT_EQ(stream_time_text(row, "size"), 0);
    EXPECT_EQ(stream_update_id_text(row, "id"), UINT64_MAX);
    // A fraction is no integer: "1.5" gives 0, not 1, the same result as an absent key.
    EXPECT_EQ(stream_update_id_text(row, "price"), 0u);
    EXPECT_EQ(stream_update_id_text(row, "none"), 0u);
}

TEST(TextCase, LowerCasesByTheUnicodeRules) {
    struct Case {
        std::string_view text;
        std::string_view lower;
    };
    // The literal "A\xFF" "B\xC3" is split because B is a hex digit and would otherwise be read as
    // part of the escape. Invalid bytes pass through unchanged while the letters around them are
    // still converted.
    for (const auto& [text, lower] : {
             Case{"BTCUSDT", "btcusdt"},
             Case{"Btc-Usdt_1", "btc-usdt_1"},
             Case{"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},        // ÄÖÜ
             Case{"\xC4\xB0", "i\xCC\x87"},                                       // İ: two characters
             Case{"\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3", "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82"},  // ΟΔΌΣ: final sigma
             Case{"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                        // ΣΑ: sigma starts a word
             Case{"\xCE\xA3", "\xCF\x83"},                                        // Σ alone
             Case{"\xCE\x91\xCE\xA3'", "\xCE\xB1\xCF\x82'"},                      // ΑΣ': ' is case-ignorable
             Case{"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                        // Deseret capital long I
             Case{"\xE2\x84\xAA", "k"},                                           // Kelvin sign
             Case{"A\xFF" "B\xC3", "a\xFF" "b\xC3"},                              // bytes that are not UTF-8
         }) {
        EXPECT_EQ(unicode_lowercase(text), lower) << text;
    }
}

// Unlike lower-casing, no neighbouring character matters here, but one character may give several,
// so the result cannot be assumed to have as many characters as the input.
TEST(TextCase, UpperCasesByEachCharactersMapping) {
    struct Case {
        std::string_view text;
        std::string_view upper;
    };
    // python3 -c "print(TEXT.upper())" for the well-formed texts
    for (const auto& [text, upper] : {
             Case{"btc-usdt_1", "BTC-USDT_1"},
             Case{"\xC3\xA9th", "\xC3\x89TH"},                                        // éth
             Case{"stra\xC3\x9F" "e", "STRASSE"},                                     // ß: two characters
             Case{"\xEF\xAC\x83", "FFI"},                                            // the ffi ligature: three
             Case{"\xCF\x82\xCF\x83", "\xCE\xA3\xCE\xA3"},                          // both sigmas
             Case{"\xC4\xB1", "I"},                                                  // dotless i
             Case{"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},                          // Deseret small long I
             Case{"\xE4\xB8\xAD", "\xE4\xB8\xAD"},                                    // no case at all
             Case{"a\xFF" "b\xC3", "A\xFF" "B\xC3"},                                  // bytes that are not UTF-8
         }) {
        EXPECT_EQ(unicode_uppercase(text), upper) << text;
    }
}

}  // namespace venue_texts_test
}  // namespace tarvex::exchanges

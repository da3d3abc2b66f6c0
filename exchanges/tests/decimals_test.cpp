/*
 * Pins how text from exchanges becomes decimals, order book levels and book events. JSON text is
 * first buffered by json() and then handed to a level reader by depth() or string_depth(), while
 * HotCursor scans the same raw text directly. Several tests send one input down both paths,
 * because the scan may decline a text and leave it to the general reader but must not accept what
 * that reader refuses. Errors are compared with their full message, so a change of wording breaks
 * these tests. The tests share no state.
 */
#include "tarvex/exchanges/decimals.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tarvex/exchanges/depth_levels.hpp"
#include "tarvex/exchanges/hot_scan.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {
namespace decimals_test {

using model::BookLevel;
using model::BufferedValue;
using model::Decimal;

// The result is dereferenced unchecked, so pass just literals that are known to parse.
Decimal dec(std::string_view text) { return *Decimal::parse(text); }

// Expects well-formed JSON, as the value is taken out whatever the check reports. The explicit
// move is needed because returning *value alone would copy it.
BufferedValue json(std::string_view text) {
    model::TextReader reader(text);
    auto value = reader.read_buffered();
    EXPECT_TRUE(value.has_value()) << text;
    return std::move(*value);
}

// The reader takes a pointer so that an absent field can be passed as null, a case tested further
// down.
auto depth(std::string_view text) {
    const BufferedValue value = json(text);
    return parse_depth_levels(&value);
}
auto string_depth(std::string_view text) {
    const BufferedValue value = json(text);
    return parse_string_depth_levels(&value);
}

TEST(ParseDecimal, ReadsPlainThenScientificText) {
    // White space around the number is dropped, the two-byte no-break space included, but zeros of
    // the fraction stay: " 1.50 " gives 1.50. An exponent moves the point, so 1.5E-7 becomes
    // 0.00000015. The no-break space and the 7 are separate literals because a hex escape takes in
    // as many hex digits as follow, and would swallow the 7.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" 1.50 ", "1.50"},     {"1e-3", "0.001"}, {"1.5E-7", "0.00000015"}, {"-25e1", "-250"},
        {"\t42\n", "42"},       {"0.000", "0.000"}, {"\xC2\xA0" "7", "7"},    {"+3", "3"},
    };
    for (const auto& [text, exact] : cases) {
        auto value = parse_decimal(text);
        // Stops the test before the dereference below when a text was refused.
        ASSERT_TRUE(value.has_value()) << text << ": " << value.error().to_string();
        EXPECT_EQ(value->to_string(), exact) << text;
    }
}

TEST(ParseDecimal, RefusalNamesTheTextAsGiven) {
    // The message repeats the text untrimmed: two blanks give "invalid decimal", its separating
    // space, the two blanks and then the colon. Size has two separate refusals, one for the
    // exponent (1e99) and one for too many digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "invalid decimal abc: invalid character"},
        {"", "invalid decimal : empty text"},
        {"  ", "invalid decimal   : empty text"},
        {"1.2.3", "invalid decimal 1.2.3: more than one decimal point"},
        {"-", "invalid decimal -: no digits"},
        {"1e", "invalid decimal 1e: invalid exponent"},
        {"1e99", "invalid decimal 1e99: exponent out of range for a decimal"},
        {"99999999999999999999999999999999", "invalid decimal 99999999999999999999999999999999: number too large for a decimal"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(parse_decimal(text).error(), model::ExchangeError::deserialization(message));
}

TEST(LenientDecimals, NullEmptyAndUnreadableTexts) {
    // The two lenient readers differ in what a caller can still tell. parse_decimal_or_null turns
    // "abc" into the default decimal, as if that had been sent, while positive_decimal answers
    // nullopt.
    for (std::string_view text : {"null", "", "   ", "abc", " null "}) {
        EXPECT_TRUE(parse_decimal_or_null(text).identical(Decimal{})) << text;
        EXPECT_EQ(positive_decimal(text), std::nullopt) << text;
    }
    EXPECT_EQ(parse_decimal_or_null(" 2.50 ").to_string(), "2.50");
    // Zero is refused along with negatives, however many fraction digits it is written with, so a
    // value that comes back is strictly above zero.
    for (std::string_view text : {"0", "-1", "0.000", "-0.001"}) EXPECT_EQ(positive_decimal(text), std::nullopt) << text;
    EXPECT_EQ(positive_decimal("0.001")->to_string(), "0.001");
}

TEST(JsonDecimal, ReadsNumbersAndStringsOnly) {
    // Numbers must come from their digits, not by way of a float: 3.0 keeps its zero, and 1e20 is
    // written out in full.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"0.1", "0.1"}, {"1e-7", "0.0000001"}, {"\"2.5\"", "2.5"}, {"42", "42"}, {"-7", "-7"}, {"3.0", "3.0"},
        {"1e20", "100000000000000000000"}};
    for (const auto& [text, exact] : good) {
        auto value = json_decimal(json(text));
        ASSERT_TRUE(value.has_value()) << text << ": " << value.error().to_string();
        EXPECT_EQ(value->to_string(), exact) << text;
    }
    // A value of the wrong type is written back in compact form, so the blank in [1, "a"] is
    // missing from the message. A string gets past the type check and fails in the decimal parser
    // instead, with that parser's message.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"true", "not a number: true"},
        {"null", "not a number: null"},
        {"[1, \"a\"]", "not a number: [1,\"a\"]"},
        {"{\"p\": {\"q\": false}}", "not a number: {\"p\":{\"q\":false}}"},
        {"\"x\"", "invalid decimal x: invalid character"},
    };
    for (const auto& [text, message] : bad) EXPECT_EQ(json_decimal(json(text)).error(), model::ExchangeError::deserialization(message));
}

TEST(DecimalToPlainText, DropsTrailingFractionZeros) {
    // Zeros are dropped just after the decimal point: 100.0 loses its fraction and the point, but
    // 100 keeps both zeros. A negative zero loses its sign as well, so -0.000 is written 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2300", "1.23"}, {"100", "100"},  {"100.0", "100"}, {"-0.50", "-0.5"}, {"0.05", "0.05"},
        {"0.000", "0"},     {"-0.000", "0"}, {"1e-7", "0.0000001"}, {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"0.0000000000000000000000000010", "0.000000000000000000000000001"}};
    for (const auto& [text, plain] : cases) EXPECT_EQ(decimal_to_plain_text(dec(text)), plain) << text;
}

TEST(DepthLevels, ABookOfOneUpdateIdTakesItAsTimeWhereItFits) {
    const std::vector<model::BookLevel> bids{{dec("1"), dec("2")}};
    const model::Symbol market{"BTC", "USDT"};
    // With the flag true the result is a snapshot, otherwise a delta, whose two id fields both
    // take the single id. The last field is the time, here the id again.
    EXPECT_EQ(single_update_book_event(market, 7, true, bids, {}),
              (model::Event{model::OrderBookSnapshot{market, 7, bids, {}, 7}}));
    EXPECT_EQ(single_update_book_event(market, 7, false, {}, bids),
              (model::Event{model::BookDelta{market, 7, 7, {}, bids, 7}}));
    // 2^63 is one above the largest signed 64-bit value. The ids keep it in full, while the time
    // falls back to 0 instead of turning negative.
    EXPECT_EQ(single_update_book_event(market, uint64_t{1} << 63, false, {}, {}),
              (model::Event{model::BookDelta{market, uint64_t{1} << 63, uint64_t{1} << 63, {}, {}, 0}}));
}

TEST(DepthLevels, ReadRowsInOrderOrTheFirstFault) {
    // One row may mix strings and numbers, and entries after the second are ignored. The row of
    // quantity 0 is kept, as it tells a book to remove that level.
    auto levels = depth((R"([["1","2"],[3,4.5],["0.5","0","extra"]])"));
    ASSERT_TRUE(levels.has_value()) << levels.error().to_string();
    const std::vector<BookLevel> expected = {{dec("1"), dec("2")}, {dec("3"), dec("4.5")}, {dec("0.5"), dec("0")}};
    EXPECT_EQ(*levels, expected);
    EXPECT_TRUE(depth(("[]"))->empty());

    // Rows are read in order, price before quantity, and the first fault decides the message:
    // [["x"]] reports its unreadable price, not its missing quantity. A good first row does not
    // save the list when the second is 7; the caller gets the error and no partial book.
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"{}", "missing depth levels"},
        {"[[\"1\",\"2\"],7]", "depth level not an array"},
        {"[[]]", "depth price missing"},
        {"[[\"x\"]]", "invalid decimal x: invalid character"},
        {"[[\"1\"]]", "depth quantity missing"},
        {"[[\"1\", true]]", "not a number: true"},
    };
    for (const auto& [text, message] : faults)
        EXPECT_EQ(depth((text)).error(), model::ExchangeError::deserialization(message)) << text;
    // A null pointer gives the same error as a value that is not an array, so callers need no
    // check of their own for an absent field.
    EXPECT_EQ(parse_depth_levels(nullptr).error(), model::ExchangeError::deserialization("missing depth levels"));
}

TEST(DepthLevels, StringRowsRefuseNumbers) {
    // Blanks inside the quotes are accepted, and an unreadable third entry does no harm because it
    // is not parsed.
    auto levels = string_depth((R"([["1.5","2"],["3"," 4 ","x"]])"));
    ASSERT_TRUE(levels.has_value()) << levels.error().to_string();
    EXPECT_EQ(levels->size(), 2u);
    // A bare number counts as missing here, not as unreadable: [[1,"2"]] reports the price
    // missing, though depth() takes numbers in its rows.
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"[[1,\"2\"]]", "depth price missing"},
        {"[[]]", "depth price missing"},
        {"[[\"1\",2]]", "depth quantity missing"},
        {"[[\"1\"]]", "depth quantity missing"},
        {"[[\"a\",\"2\"]]", "invalid decimal a: invalid character"},
        {"null", "missing depth levels"},
    };
    for (const auto& [text, message] : faults)
        EXPECT_EQ(string_depth((text)).error(), model::ExchangeError::deserialization(message)) << text;
}

TEST(DepthLevels, TextPairsReadPriceFirst) {
    auto levels = parse_level_pairs({{"10.5", "1"}, {"10.4", "0"}});
    ASSERT_TRUE(levels.has_value());
    EXPECT_EQ(levels->at(1), (BookLevel{dec("10.4"), dec("0")}));
    // Both texts of the second pair are unreadable; the message naming p shows that the price is
    // parsed first.
    EXPECT_EQ(parse_level_pairs({{"1", "2"}, {"p", "q"}}).error(), model::ExchangeError::deserialization("invalid decimal p: invalid character"));
    EXPECT_EQ(parse_level_pairs({{"1", "q"}}).error(), model::ExchangeError::deserialization("invalid decimal q: invalid character"));
}

// Before: a level of quantity -1 was read as one, and a crossed book followed.
TEST(DepthLevels, ANegativeQuantityIsRefusedByEveryReader) {
    const model::ExchangeError refused = model::ExchangeError::deserialization("depth quantity negative");
    // The second text has a quantity just below zero, which a check that rounds or allows a
    // tolerance would let through.
    for (std::string_view text : {R"([["1","2"],["1.5","-1"]])", R"([["1","-0.00000001"]])"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(depth(text).error(), refused);
        EXPECT_EQ(string_depth(text).error(), refused);
        std::vector<BookLevel> scanned;
        // A cursor moves forward as it reads, so each text needs a new one.
        HotCursor in(text);
        EXPECT_FALSE(in.text_levels(scanned, true));  // left to the general reader and its text
    }
    // Bare numbers go to depth() alone, since string_depth() would stop earlier and call the price
    // missing.
    EXPECT_EQ(depth("[[1,-2]]").error(), refused);
    EXPECT_EQ(parse_level_pairs({{"1", "2"}, {"1.5", "-1"}}).error(), refused);
    // Zero, written with a sign or not, removes a level and stays readable.
    EXPECT_EQ(*string_depth(R"([["1","-0"],["2","0.0"]])"),
              (std::vector<BookLevel>{{dec("1"), dec("-0")}, {dec("2"), dec("0.0")}}));
}

// Before: the scan passed over a number too large for a float, which the general reader refuses
// wherever it stands, and a text read in one pass gave events the general reader refused.
TEST(HotCursorNumbers, ANumberTooLargeForAFloatIsLeftToTheGeneralReader) {
    // Too large for a double without any exponent, so looking at the exponent alone would miss it.
    const std::string many_digits(400, '9');
    // The largest finite double is about 1.8e308, so 1.5e+309 is over and 1.5e300 is under. The
    // last row exceeds a 64-bit integer but is well within a float, and so it passes.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1e400", false}, {"-1E630983549500", false}, {"1.5e+309", false}, {many_digits, false},
        {"1.5e300", true}, {"52690.69", true},         {"-0.5", true},      {"1E-7", true},
        {"99999999999999999999", true},
    };
    for (const auto& [text, passed] : cases) {
        HotCursor in(text);
        EXPECT_EQ(in.skip_any_scalar(), passed) << text;
    }
}

// An unsigned 64-bit integer, as a JSON integer or a text of its digits alone, is read exactly up
// to 2^64 - 1, past 2^53 where a float would round it; every other form is left to the general
// reader.
TEST(HotCursorNumbers, AnUnsignedIntegerIsReadExactlyToTwentyDigits) {
    // Gives nullopt where the cursor declines the text. On success it also checks where the cursor
    // stopped: for "7 ," the blank must have been passed already, or take(',') would fail.
    const auto read = [](std::string_view text, bool digits_text) -> std::optional<uint64_t> {
        HotCursor in(text);
        uint64_t out = 0;
        if (!(digits_text ? in.unsigned_digits_text(out) : in.unsigned_integer(out))) return std::nullopt;
        EXPECT_TRUE(in.finished() || in.take(',')) << text;  // the white space after it is passed
        return out;
    };
    // The rows close in on the limit from both sides. 18446744073709551615 is read, while one more
    // would wrap to 0 in unchecked arithmetic. Twenty nines have as many digits as the limit, so
    // counting digits is not enough to refuse them. Leading zeros depend on the form: 01 is not a
    // valid JSON integer, but the quoted "007" is read as 7.
    const struct {
        std::string_view text;
        bool digits_text;
        std::optional<uint64_t> value;
    } cases[] = {
        {"0", false, 0},
        {"7 ,", false, 7},
        {"9007199254740993", false, 9007199254740993u},
        {"9999999999999999999", false, 9999999999999999999u},
        {"18446744073709551615", false, UINT64_MAX},
        {"18446744073709551616", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
        {"100000000000000000000", false, std::nullopt},
        {"01", false, std::nullopt},
        {"-1", false, std::nullopt},
        {"1.0", false, std::nullopt},
        {"1e3", false, std::nullopt},
        {"", false, std::nullopt},
        {R"("5")", false, std::nullopt},
        {R"("18446744073709551615" ,)", true, UINT64_MAX},
        {R"("007")", true, 7},
        {R"("18446744073709551616")", true, std::nullopt},
        {R"("")", true, std::nullopt},
        {R"("+5")", true, std::nullopt},
        {R"(" 5")", true, std::nullopt},
        {R"("5.0")", true, std::nullopt},
        {"5", true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text, c.digits_text), c.value) << c.text;
}

// Before: a level at price -99 or 0 was kept, and so was a snapshot level of quantity -0.
TEST(DepthLevels, APriceNotAboveZeroIsRefusedByEveryReaderAndASnapshotKeepsNoEmptyLevel) {
    const model::ExchangeError refused = model::ExchangeError::deserialization("depth price not positive");
    // The last text has a bad price and a negative quantity, and the price message must win, which
    // fixes the order of the two checks. A zero with a sign counts as zero.
    for (std::string_view text : {R"([["1","2"],["-99","1"]])", R"([["0","1"]])", R"([["-0","1"]])", R"([["0","-1"]])"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(depth(text).error(), refused);
        EXPECT_EQ(string_depth(text).error(), refused);
        std::vector<BookLevel> scanned;
        HotCursor in(text);
        EXPECT_FALSE(in.text_levels(scanned, true));
    }
    EXPECT_EQ(depth("[[-1,2]]").error(), refused);
    EXPECT_EQ(parse_level_pairs({{"0", "2"}}).error(), refused);

    // One level on each side is empty, the ask by way of -0, so both sides must be filtered and
    // the sign ignored. The bid at 1 has to survive.
    model::OrderBookSnapshot book{{"BTC", "USDT"}, 1, {{dec("2"), dec("0")}, {dec("1"), dec("1")}}, {{dec("3"), dec("-0")}}, 0};
    drop_empty_levels(book);
    EXPECT_EQ(book.bids, (std::vector<BookLevel>{{dec("1"), dec("1")}}));
    EXPECT_TRUE(book.asks.empty());
    // A snapshot built from a single id drops its empty levels too. In a delta the same row would
    // be an instruction to remove a level.
    EXPECT_EQ(single_update_book_event({"BTC", "USDT"}, 5, true, {{dec("2"), dec("0")}}, {}),
              (model::Event{model::OrderBookSnapshot{{"BTC", "USDT"}, 5, {}, {}, 5}}));
    // A null pointer means the trade is acceptable; otherwise the fault is a C string, which is
    // why STREQ compares the characters and not the addresses.
    EXPECT_EQ(trade_fault(dec("1"), dec("1")), nullptr);
    EXPECT_STREQ(trade_fault(dec("-1"), dec("1")), "trade price not positive");
    EXPECT_STREQ(trade_fault(dec("1"), dec("-0")), "trade quantity not positive");
}

// Before: a row of price 0 and size 0, which venues send to move a book's sequence on or to fill
// an empty slot, was refused with its message, and the book was fetched again.
TEST(DepthLevels, APlaceholderRowIsPassedOverByEveryReaderAndTheOtherRowsKept) {
    // The level at price 3 with quantity 0 stays: its price is real, so it is a removal and not a
    // placeholder.
    const std::vector<BookLevel> kept{{dec("1"), dec("2")}, {dec("3"), dec("0")}};
    // In the first text rows one, three and five are placeholders, written with extra entries,
    // fraction zeros and signs, so the test has to go by value and not by spelling.
    for (std::string_view text : {R"([["0","0","1613277183874"],["1","2"],["0.000","-0"],["3","0"],["-0","0.0"]])",
                                  R"([["1","2"],["3","0"],["0","0"]])"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(*depth(text), kept);
        std::vector<BookLevel> scanned;
        HotCursor in(text);
        // Unlike a faulty row, a placeholder does not send the text back to the general reader;
        // the scan skips it and must end with the same levels.
        EXPECT_TRUE(in.text_levels(scanned, true));
        EXPECT_EQ(scanned, kept);
    }
    EXPECT_EQ(*string_depth(R"([["0","0"],["1","2"],["3","0"]])"), kept);
    EXPECT_EQ(*depth(R"([[0,0],[1,2],[3,0]])"), kept);
    EXPECT_EQ(*parse_level_pairs({{"0", "0"}, {"1", "2"}, {"3", "0"}}), kept);
    // A book made up of placeholders alone is an empty list, not an error.
    EXPECT_TRUE(depth(R"([["0","0"]])")->empty());
    EXPECT_TRUE(placeholder_level(dec("-0"), dec("0.00")));
    // Both parts must be zero. Price 0 with quantity 0.1 falls to the price check and is refused,
    // while price 0.1 with quantity 0 is a removal.
    EXPECT_FALSE(placeholder_level(dec("0"), dec("0.1")));
    EXPECT_FALSE(placeholder_level(dec("0.1"), dec("0")));
}

}  // namespace decimals_test
}  // namespace tarvex::exchanges

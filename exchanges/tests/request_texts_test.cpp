// The texts venues are sent and send back in shared shapes: signed request bodies and candle
// rows given as lists of texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tarvex/exchanges/json_body.hpp"
#include "tarvex/exchanges/kline_rows.hpp"
#include "tarvex/exchanges/value_records.hpp"
#include "tarvex/model/field_readers.hpp"
#include "tarvex/model/text_reader.hpp"

namespace tarvex::exchanges {
namespace request_texts_test {

// The members go in out of order, and keys sharing a prefix are settled by the first byte that
// differs: orderFilter, orderLinkId and orderType by F < L < T, and positionIdx before price
// because o < r. Integers and booleans come out without quotes, while the decimal amounts stay
// quoted because they were added as texts.
TEST(JsonBody, WritesMembersCompactInAscendingByteOrderOfTheirKeys) {
    JsonBody body;
    body.text("timeInForce", "GTC").text("symbol", "BTCUSDT").text("side", "Buy").text("qty", "0.5");
    body.integer("positionIdx", 2).boolean("reduceOnly", true).text("orderType", "Limit").text("category", "linear");
    body.text("triggerPrice", "99").integer("triggerDirection", 1).text("smpType", "CancelMaker");
    body.text("price", "100.5").text("orderLinkId", "c1").text("orderFilter", "StopOrder");
    EXPECT_EQ(body.write(),
              R"({"category":"linear","orderFilter":"StopOrder","orderLinkId":"c1","orderType":"Limit",)"
              R"("positionIdx":2,"price":"100.5","qty":"0.5","reduceOnly":true,"side":"Buy","smpType":"CancelMaker",)"
              R"("symbol":"BTCUSDT","timeInForce":"GTC","triggerDirection":1,"triggerPrice":"99"})");
}

// The value tries to close its own string and open a second qty member. Each quote and backslash
// in it gets a backslash in front, so it reads back as one string.
TEST(JsonBody, EscapesEveryTextSoACallerCannotAddAMember) {
    JsonBody body;
    body.text("orderLinkId", "a\",\"qty\":\"9\\").text("category", "spot");
    EXPECT_EQ(body.write(), R"({"category":"spot","orderLinkId":"a\",\"qty\":\"9\\"})");
    EXPECT_EQ(JsonBody().text("k", "line\nfeed\x01").write(), R"({"k":"line\nfeed\u0001"})");
    // Keys pass through the same escaping as values, so a quote in a key cannot end it early.
    EXPECT_EQ(JsonBody().text("q\"", "v").write(), R"({"q\"":"v"})");
}

TEST(JsonBody, OrdersKeysAsBytesAndKeepsOneValuePerKey) {
    // Upper case sorts before lower case and bytes above 0x7f after both.
    JsonBody body;
    body.text("\xC3\xA9", "3").text("b", "2").text("B", "1").text("a", "0");
    EXPECT_EQ(body.write(), "{\"B\":\"1\",\"a\":\"0\",\"b\":\"2\",\"\xC3\xA9\":\"3\"}");
    // Adding a key again replaces its value in place.
    body.integer("b", -7).boolean("a", false);
    // The new value may be of another kind than the old one: b goes from a text to an integer and
    // a from a text to a boolean, and neither key appears twice.
    EXPECT_EQ(body.write(), "{\"B\":\"1\",\"a\":false,\"b\":-7,\"\xC3\xA9\":\"3\"}");
}

// Both 64-bit extremes must come out digit for digit, which a detour through a double would not
// manage. The nested body sorts its own keys, m before z.
TEST(JsonBody, WritesNumbersNestedObjectsAndTheEmptyObject) {
    EXPECT_TRUE(JsonBody().empty());
    EXPECT_EQ(JsonBody().write(), "{}");
    JsonBody inner;
    inner.text("z", "1").integer("m", std::numeric_limits<int64_t>::min());
    JsonBody outer;
    outer.object("params", inner).unsigned_integer("id", std::numeric_limits<uint64_t>::max()).object("e", JsonBody());
    EXPECT_EQ(outer.write(), R"({"e":{},"id":18446744073709551615,"params":{"m":-9223372036854775808,"z":"1"}})");
    // A body given to itself is taken as it stood before the change: the new params holds the
    // whole former outer, whose own params is still the first inner body. The nesting therefore
    // ends after one more level.
    outer.object("params", outer);
    EXPECT_EQ(outer.write(),
              R"({"e":{},"id":18446744073709551615,"params":{"e":{},"id":18446744073709551615,)"
              R"("params":{"m":-9223372036854775808,"z":"1"}}})");
    // Appending leaves what the string already holds in place, so a body can be written behind
    // other text.
    std::string out = "prefix";
    JsonBody().boolean("t", true).append_to(out);
    EXPECT_EQ(out, R"(prefix{"t":true})");
}

// The braces are filled with the reason the integer parse failed. The wording is passed in so that
// each venue can name its time field in its own way.
constexpr std::string_view bybit_start = "kline start not an integer: {}";

TEST(KlineRows, ReadsStartTimeFiveNumbersAndIgnoresFurtherTexts) {
    // A row runs time, open, high, low, close, volume, whereas a Candle takes its time last. The
    // time may carry a sign but must be a plain integer; the other five may use exponents, so 1e1
    // is 10 and 1.2E1 is 12. A volume of -0 passes the check for negative volumes.
    const std::vector<TextRow> rows = {{"3000", "1", "2", "0.5", "1.5", "10", "turnover"},
                                       {"+2000", "1e1", "1.2E1", "9", "11", "0"},
                                       {"-1000", "5", "5", "5", "5", "-0"}};
    auto candles = parse_kline_rows(rows, bybit_start);
    ASSERT_TRUE(candles) << candles.error().to_string();
    ASSERT_EQ(candles->size(), 3u);
    // The rows keep the order they arrived in; here the times descend and are not sorted.
    EXPECT_EQ((*candles)[0], (model::Candle{1.0, 2.0, 0.5, 1.5, 10.0, 3000}));
    EXPECT_EQ((*candles)[1], (model::Candle{10.0, 12.0, 9.0, 11.0, 0.0, 2000}));
    EXPECT_EQ((*candles)[2].timestamp, -1000);
    // No rows is a success with no candles, not an error.
    EXPECT_TRUE(parse_kline_rows({}, bybit_start)->empty());
}

TEST(KlineRows, ReportsTheFirstFaultOfARowInTheFixedOrder) {
    struct Case {
        TextRow row;
        std::string_view pattern;
        std::string_view text;
    };
    // The text nan parses as a number and is refused later by the candle checks, hence its
    // different message. The order also shows with open 1, high 1, low 2, close 1: low is above
    // open too, but high >= low is tested first and gives the message.
    const Case cases[] = {
        {{"1", "1", "1", "1", "1"}, bybit_start, "kline row too short"},
        {{}, bybit_start, "kline row too short"},
        // Too short wins over every other fault.
        {{"x", "y"}, bybit_start, "kline row too short"},
        {{"1.5e12", "1", "1", "1", "1", "1"}, bybit_start, "kline start not an integer: invalid digit found in string"},
        {{"", "1", "1", "1", "1", "1"}, bybit_start, "kline start not an integer: cannot parse integer from empty string"},
        {{"9223372036854775808", "1", "1", "1", "1", "1"}, bybit_start,
         "kline start not an integer: number too large to fit in target type"},
        {{"-9223372036854775809", "1", "1", "1", "1", "1"}, "kline ts not an integer: {}",
         "kline ts not an integer: number too small to fit in target type"},
        {{" 1", "1", "1", "1", "1", "1"}, bybit_start, "kline start not an integer: invalid digit found in string"},
        {{"1", "1", "abc", "x", "1", "1"}, bybit_start, "kline field not a number: invalid float literal"},
        {{"1", "1", "1", "1", "1", ""}, bybit_start, "kline field not a number: cannot parse float from empty string"},
        {{"1", "nan", "1", "1", "1", "1"}, bybit_start, "invalid candle: open, high, low, close must all be finite"},
        {{"1", "1", "1", "1", "1", "NaN"}, bybit_start, "invalid candle: volume must be finite"},
        {{"1", "1", "1", "1", "1", "-1"}, bybit_start, "invalid candle: volume must be non-negative"},
        {{"1", "1", "1", "2", "1", "1"}, bybit_start, "invalid candle: high must be >= low"},
        {{"1", "10", "9", "8", "9", "1"}, bybit_start, "invalid candle: high must be >= open and >= close"},
        {{"1", "10", "12", "11", "12", "1"}, bybit_start, "invalid candle: low must be <= open and <= close"},
    };
    for (const Case& c : cases) {
        // Each row is read alone, so the message can come from no other row.
        auto candle = parse_kline_row(c.row, c.pattern);
        ASSERT_FALSE(candle) << c.text;
        EXPECT_EQ(candle.error(), model::ExchangeError::deserialization(std::string(c.text)));
    }
}

// The good first row is not handed back: the caller gets either all the candles or one error.
TEST(KlineRows, FailTheWholeListAtTheFirstBadRow) {
    const std::vector<TextRow> rows = {{"1", "1", "1", "1", "1", "1"}, {"2", "1", "1"}, {"x"}};
    EXPECT_EQ(parse_kline_rows(rows, bybit_start).error(), model::ExchangeError::deserialization("kline row too short"));
}

TEST(KlineRows, TheOkxWordingNamesTheTimeTs) {
    // 1e3 would do as a price, but the time is read as an integer and the letter e is an invalid
    // digit.
    const std::vector<TextRow> rows = {{"1", "1", "1", "1", "1", "1"}, {"1e3", "1", "1", "1", "1", "1"}};
    EXPECT_EQ(parse_kline_rows(rows).error(),
              model::ExchangeError::deserialization("kline ts not an integer: invalid digit found in string"));
    // Cutting the list before the bad row makes it succeed, so that row alone caused the failure.
    EXPECT_EQ(parse_kline_rows(std::span(rows).first(1))->size(), 1u);
}

// Rows come either straight from JSON text or from a value already held in memory. The two give
// the same wording, but errors from text add the line and column. An empty inner row is accepted
// here; its length is checked when it is turned into a candle.
TEST(KlineRows, ReadRowsOfTextsOnBothPaths) {
    model::TextReader good(R"([["1","2"],[],["3"]])");
    EXPECT_EQ(*read_text_rows(good), (std::vector<TextRow>{{"1", "2"}, {}, {"3"}}));
    model::TextReader number(R"([["1",2]])");
    EXPECT_EQ(read_text_rows(number).error().display(),
              "invalid type: integer `2`, expected a string at line 1 column 7");
    // Column 4 is the closing quote: the string has been read to its end before it is found not to
    // be a list.
    model::TextReader flat(R"(["1"])");
    EXPECT_EQ(read_text_rows(flat).error().display(), "invalid type: string \"1\", expected a sequence at line 1 column 4");

    using model::BufferedValue;
    BufferedValue rows = BufferedValue::list({BufferedValue::list({BufferedValue::text("7")})});
    EXPECT_EQ(*read_text_rows(std::move(rows)), (std::vector<TextRow>{{"7"}}));
    // A default-built BufferedValue is null, which is not taken as an empty text.
    BufferedValue nulls = BufferedValue::list({BufferedValue::list({BufferedValue()})});
    EXPECT_EQ(read_text_rows(std::move(nulls)).error().display(), "invalid type: null, expected a string");
    EXPECT_EQ(read_text_rows(BufferedValue::text("x")).error().display(),
              "invalid type: string \"x\", expected a sequence");
}

struct Row {
    std::string id;
    std::string note;
};
// The order of this table is also the order of the elements when a record comes as a list: id
// first, then note. Presence decides what a missing field does: id fails the read, note may be
// left out.
constexpr model::FieldSpec<Row> row_fields[] = {
    {"id", model::Presence::Required, nullptr, model::fields::text<&Row::id>},
    {"note", model::Presence::Defaulted, nullptr, model::fields::text<&Row::note>},
};
// The first text names the record when the value is of the wrong kind, the second when a list is
// too short.
constexpr model::RecordSpec<Row> row_spec{"struct Row", "struct Row with 2 elements", row_fields};

TEST(ValueRecords, ReadBothFormsAndRefuseSurplusElementsAfterTheFields) {
    using model::BufferedValue;
    auto text = [](std::string_view t) { return BufferedValue::text(std::string(t)); };
    // In the object form the order of keys is free, and the unknown key x is skipped.
    auto one = read_value_record(BufferedValue::object({{"note", text("n")}, {"id", text("7")}, {"x", BufferedValue()}}),
                                 row_spec);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, "7");
    EXPECT_EQ(one->note, "n");
    // A list may stop early as long as the fields it leaves out are defaulted.
    EXPECT_EQ(read_value_record(BufferedValue::list({text("8")}), row_spec)->id, "8");
    struct Case {
        BufferedValue value;
        std::string_view text;
    };
    // A key given twice is refused here, whereas JsonBody replaces the earlier value. A missing id
    // is worded by form: an empty list reports its length, an empty object names the field.
    Case cases[] = {
        {BufferedValue::list({text("1"), text("2"), text("3")}), "invalid length 3, expected fewer elements in array"},
        // The fields read first: a bad field is reported before the surplus.
        {BufferedValue::list({BufferedValue(), text("2"), text("3")}), "invalid type: null, expected a string"},
        {BufferedValue::list({}), "invalid length 0, expected struct Row with 2 elements"},
        {BufferedValue::object({}), "missing field `id`"},
        {BufferedValue::object({{"id", text("1")}, {"id", text("2")}}), "duplicate field `id`"},
        {BufferedValue(true), "invalid type: boolean `true`, expected struct Row"},
    };
    // The loop variable is not const because each value is moved into the reader.
    for (Case& c : cases) {
        auto read = read_value_record(std::move(c.value), row_spec);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().display(), c.text);
    }
    auto rows = read_value_records(BufferedValue::list({BufferedValue::list({text("a")}), BufferedValue::list({text("b")})}),
                                   row_spec);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[1].id, "b");
    EXPECT_EQ(read_value_records(BufferedValue::object({}), row_spec).error().display(),
              "invalid type: map, expected a sequence");
}

}  // namespace request_texts_test
}  // namespace tarvex::exchanges

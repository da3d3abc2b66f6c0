// Symbols, sides, trades and tickers: their buffered readers and their written forms.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/json_writer.hpp"
#include "tarvex/model/ticker.hpp"
#include "tarvex/model/trade_print.hpp"

namespace tarvex::model {
namespace market_records_test {

using testing::buffer;
using testing::read_written;

// The expected text is either the written form of the record or the error message, whichever the
// input should give.
struct Case {
    const char* text;
    const char* expected;
};

// Writes the symbol back as JSON, so a row shows which field each value landed in, whatever order
// or form the input used.
std::string symbol(std::string_view text) {
    auto s = Symbol::from_buffered(buffer(text));
    if (!s) return s.error().display();
    std::string out;
    append_json(out, *s);
    return out;
}

std::string side(std::string_view text) {
    auto s = side_from_buffered(buffer(text));
    return s ? std::string(side_name(*s)) : s.error().display();
}

TEST(Symbol, Forms) {
    // Letter case is kept as given and empty strings are accepted, so reading a symbol does not
    // normalize or check its content. Unknown members are ignored whatever they hold, but a
    // repeated known field is an error even when both values agree.
    for (auto [text, expected] : {
             Case{R"({"base":"BTC","quote":"USDT"})", R"({"base":"BTC","quote":"USDT"})"},
             Case{R"({"quote":"usdt","extra":{"x":[1]},"base":"btc"})", R"({"base":"btc","quote":"usdt"})"},
             Case{R"(["",""])", R"({"base":"","quote":""})"},
             Case{R"({})", "missing field `base`"},
             Case{R"({"base":"a"})", "missing field `quote`"},
             Case{R"({"base":"a","base":"a","quote":"b"})", "duplicate field `base`"},
             Case{R"([])", "invalid length 0, expected struct Symbol with 2 elements"},
             Case{R"(["a"])", "invalid length 1, expected struct Symbol with 2 elements"},
             Case{R"(["a","b","c"])", "invalid length 3, expected 2 elements in sequence"},
             Case{R"("BTC-USDT")", "invalid type: string \"BTC-USDT\", expected struct Symbol"},
             Case{R"({"base":1,"quote":"b"})", "invalid type: integer `1`, expected a string"},
         }) {
        EXPECT_EQ(symbol(text), expected) << text;
    }
}

TEST(Side, Forms) {
    // A side is either its name or an object with that name as its one key and an empty content.
    // Null and {} both count as empty; 1 and {"a":1} do not. An object with no key or with two
    // keys gives the same message. Names are case-sensitive.
    for (auto [text, expected] : {
             Case{R"("Buy")", "Buy"},
             Case{R"("Sell")", "Sell"},
             Case{R"({"Sell":null})", "Sell"},
             Case{R"({"Buy":{}})", "Buy"},
             Case{R"("buy")", "unknown variant `buy`, expected `Buy` or `Sell`"},
             Case{R"({"BUY":null})", "unknown variant `BUY`, expected `Buy` or `Sell`"},
             Case{R"({})", "invalid value: map, expected map with a single key"},
             Case{R"({"Buy":null,"Sell":null})", "invalid value: map, expected map with a single key"},
             Case{R"({"Buy":1})", "invalid type: integer `1`, expected unit"},
             Case{R"({"Buy":{"a":1}})", "invalid type: map, expected unit"},
             Case{R"(0)", "invalid type: integer `0`, expected string or map"},
             Case{R"(null)", "invalid type: null, expected string or map"},
             Case{R"(["Buy"])", "invalid type: sequence, expected string or map"},
         }) {
        EXPECT_EQ(side(text), expected) << text;
    }
}

// This is also exactly the written form, so it serves as input and as the expected result for the
// other spellings of the same trade.
constexpr const char* kTrade =
    R"({"symbol":{"base":"BTC","quote":"USDT"},"price":"100.50","quantity":"2","aggressor":"Sell","timestamp":-5})";
constexpr const char* kDecimal = "a Decimal type representing a fixed-point number";

TEST(TradePrint, FormsAndFieldErrors) {
    // Case holds bare pointers, so this string is declared before the table and must live as long
    // as the loop that uses its c_str().
    std::string kTradeError("invalid type: boolean `true`, expected ");
    kTradeError += kDecimal;
    // Prices and quantities may be numbers or texts, and a text keeps its trailing zeros: "100.50"
    // stays "100.50". Exponents are written out, "1.5e2" as "150.0" and 1e-7 as "0.0000001". A
    // space inside a text is refused. Timestamps are stricter: they must be integers within i64,
    // so 9223372036854775807 passes, while one more, the text "1" and 1.5 each fail with their own
    // message.
    for (auto [text, expected] : {
             Case{kTrade, kTrade},
             Case{R"({"timestamp":-5,"aggressor":{"Sell":null},"quantity":2,"price":"100.50","x":null,"symbol":["BTC","USDT"]})",
                  kTrade},
             Case{R"([["BTC","USDT"],"100.50","2","Sell",-5])", kTrade},
             Case{R"([["a","b"],0.1,"1.5e2","Buy",0])",
                  R"({"symbol":{"base":"a","quote":"b"},"price":"0.1","quantity":"150.0","aggressor":"Buy","timestamp":0})"},
             Case{R"([["a","b"],-0.000,1e-7,"Buy",9223372036854775807])",
                  R"({"symbol":{"base":"a","quote":"b"},"price":"-0","quantity":"0.0000001","aggressor":"Buy","timestamp":9223372036854775807})"},
             Case{R"({"price":"1"})", "missing field `symbol`"},
             Case{R"({"symbol":["a","b"],"price":"1","quantity":"1","timestamp":1})", "missing field `aggressor`"},
             Case{R"([["a","b"],"1","1","Sell"])", "invalid length 4, expected struct TradePrint with 5 elements"},
             Case{R"([["a","b"],"1","1","Sell",1,{}])", "invalid length 6, expected 5 elements in sequence"},
             Case{R"([["a","b"],"1","1","buy",1])", "unknown variant `buy`, expected `Buy` or `Sell`"},
             Case{R"([["a","b"],"1","1","Buy","1"])", "invalid type: string \"1\", expected i64"},
             Case{R"([["a","b"],"1","1","Buy",1.5])", "invalid type: floating point `1.5`, expected i64"},
             Case{R"([["a","b"],"1","1","Buy",9223372036854775808])",
                  "invalid value: integer `9223372036854775808`, expected i64"},
             Case{R"([["a","b"],true,"1","Buy",1])", kTradeError.c_str()},
             Case{R"([["a","b"],"1 ","1","Buy",1])",
                  "invalid value: string \"1 \", expected a Decimal type representing a fixed-point number"},
             Case{R"("trade")", "invalid type: string \"trade\", expected struct TradePrint"},
         }) {
        EXPECT_EQ(read_written<TradePrint>(text), expected) << text;
    }
}

TEST(Ticker, FormsAndFieldErrors) {
    // Doubles as input and expected output, like kTrade: the shuffled object with an extra member
    // and the plain list must both be written back as this text.
    constexpr const char* kTicker =
        R"({"symbol":{"base":"ETH","quote":"USD"},"last":"10.0","bid":"9.99","ask":"10.01","volume":"1234","timestamp":7})";
    // A repeated field is reported as soon as it is met: {"last":"1","last":"1"} complains of the
    // duplicate and not of the missing symbol. The list form has to hold all six values, no fewer
    // and no more.
    for (auto [text, expected] : {
             Case{kTicker, kTicker},
             Case{R"({"timestamp":7,"volume":1234,"ask":"10.01","bid":"9.99","last":"10.0","symbol":["ETH","USD"],"seventh":1})",
                  kTicker},
             Case{R"([["ETH","USD"],"10.0","9.99","10.01","1234",7])", kTicker},
             Case{R"({"last":"1","last":"1"})", "duplicate field `last`"},
             Case{R"({"symbol":["a","b"],"last":"1","bid":"1","ask":"1","timestamp":1})", "missing field `volume`"},
             Case{R"([["a","b"],"1","1","1","1"])", "invalid length 5, expected struct Ticker with 6 elements"},
             Case{R"([["a","b"],"1","1","1","1",1,2])", "invalid length 7, expected 6 elements in sequence"},
             Case{R"(5)", "invalid type: integer `5`, expected struct Ticker"},
         }) {
        EXPECT_EQ(read_written<Ticker>(text), expected) << text;
    }
}

TEST(JsonWriter, StringEscapes) {
    std::string out;
    append_json_string(out, std::string_view("a\"b\\c/\b\f\n\r\t\x01\x1f\x7f\0z", 16));
    append_json_string(out, "\xc3\xa9\xe2\x82\xac'");
    EXPECT_EQ(out, "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000z\"\"\xc3\xa9\xe2\x82\xac'\"");
}

}  // namespace market_records_test
}  // namespace tarvex::model

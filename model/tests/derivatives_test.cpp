// The five derivatives records and the union that carries one of them.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/derivatives.hpp"

namespace tarvex::model {
namespace derivatives_test {

using testing::read_written;

// One reading of a DerivativesEvent, good or bad.
struct Case {
    const char* text;
    // The JSON written back when the text reads, otherwise the error message. These messages carry
    // no line and column.
    const char* expected;
};

TEST(DerivativesEvent, VariantsAndRecords) {
    // Where a text has several faults, the expected message fixes which one is reported. The
    // number of keys is checked before the variant name, so Nope beside a second key is a key
    // count error. A repeated key is reported before missing ones, as with rate twice and no
    // symbol. Of several missing fields the first in declared order is named: the Liquidation
    // without side and quantity reports side. In an array, a bad element comes before a wrong
    // length, so true as open_interest hides the extra "x".
    for (auto [text, expected] : {
             Case{R"({"Funding":{"symbol":{"base":"BTC","quote":"USDT"},"rate":"0.00010","mark_price":"65000.5","timestamp":1}})",
                  R"({"Funding":{"symbol":{"base":"BTC","quote":"USDT"},"rate":"0.00010","mark_price":"65000.5","timestamp":1}})"},
             Case{R"({"Funding":{"timestamp":1,"x":{"y":[1]},"mark_price":65000.5,"rate":"0.00010","symbol":["BTC","USDT"]}})",
                  R"({"Funding":{"symbol":{"base":"BTC","quote":"USDT"},"rate":"0.00010","mark_price":"65000.5","timestamp":1}})"},
             Case{R"({"Funding":[["BTC","USDT"],"0.00010","65000.5",1]})",
                  R"({"Funding":{"symbol":{"base":"BTC","quote":"USDT"},"rate":"0.00010","mark_price":"65000.5","timestamp":1}})"},
             Case{R"({"OpenInterest":[["a","b"],"-12.5",0]})",
                  R"({"OpenInterest":{"symbol":{"base":"a","quote":"b"},"open_interest":"-12.5","timestamp":0}})"},
             Case{R"({"Liquidation":[["a","b"],"Sell","100.50","0.010",-3]})",
                  R"({"Liquidation":{"symbol":{"base":"a","quote":"b"},"side":"Sell","price":"100.50","quantity":"0.010","timestamp":-3}})"},
             Case{R"({"LongShortRatio":{"symbol":["a","b"],"long_size":"6","short_size":"4","timestamp":2}})",
                  R"({"LongShortRatio":{"symbol":{"base":"a","quote":"b"},"long_size":"6","short_size":"4","timestamp":2}})"},
             Case{R"({"MarkIndex":[["a","b"],"1.0","0.99",5]})",
                  R"({"MarkIndex":{"symbol":{"base":"a","quote":"b"},"mark_price":"1.0","index_price":"0.99","timestamp":5}})"},
             Case{R"({})", "invalid value: map, expected map with a single key"},
             Case{R"({"Funding":{},"extra":1})", "invalid value: map, expected map with a single key"},
             Case{R"({"Nope":{},"extra":1})", "invalid value: map, expected map with a single key"},
             Case{R"([{"Funding":{}}])", "invalid type: sequence, expected string or map"},
             Case{R"({"funding":{}})", "unknown variant `funding`, expected one of `Funding`, `OpenInterest`, "
                                       "`Liquidation`, `LongShortRatio`, `MarkIndex`"},
             Case{R"("Funding")", "invalid type: unit variant, expected newtype variant"},
             Case{R"({"Funding":null})", "invalid type: null, expected struct FundingRate"},
             Case{R"({"MarkIndex":5})", "invalid type: integer `5`, expected struct MarkIndex"},
             Case{R"({"OpenInterest":{"symbol":["a","b"],"open_interest":"1"}})", "missing field `timestamp`"},
             Case{R"({"Liquidation":{"symbol":["a","b"],"price":"1","timestamp":1}})", "missing field `side`"},
             Case{R"({"LongShortRatio":{}})", "missing field `symbol`"},
             Case{R"({"Funding":{"rate":"1","rate":"1"}})", "duplicate field `rate`"},
             Case{R"({"Funding":[]})", "invalid length 0, expected struct FundingRate with 4 elements"},
             Case{R"({"Funding":[["a","b"],"1","1"]})", "invalid length 3, expected struct FundingRate with 4 elements"},
             Case{R"({"Funding":[["a","b"],"1","1",1,null]})", "invalid length 5, expected 4 elements in sequence"},
             Case{R"({"OpenInterest":[["a","b"],"1",1,"x"]})", "invalid length 4, expected 3 elements in sequence"},
             Case{R"({"OpenInterest":[["a","b"],true,1,"x"]})",
                  "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number"},
             Case{R"({"OpenInterest":[["a","b"],"1",1.5]})", "invalid type: floating point `1.5`, expected i64"},
             Case{R"({"OpenInterest":[["a","b"],"1","1"]})", "invalid type: string \"1\", expected i64"},
             Case{R"({"Liquidation":[["a","b"],"BUY","1","1",1]})", "unknown variant `BUY`, expected `Buy` or `Sell`"},
         }) {
        // The same comparison serves both outcomes, so an input that starts or stops being
        // accepted shows up as a changed string. The input is printed on failure because all the
        // cases share this line.
        EXPECT_EQ(read_written<DerivativesEvent>(text), expected) << text;
    }
}

}  // namespace derivatives_test
}  // namespace tarvex::model

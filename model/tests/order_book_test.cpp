// Book levels, snapshots and deltas: their buffered readers and written forms.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/order_book.hpp"

namespace tarvex::model {
namespace order_book_test {

using testing::read_written;

// The expected text is either the value written back as JSON or the message of the error, since
// read_written gives both outcomes as one string.
struct Case {
    const char* text;
    const char* expected;
};

// This text is already in the written form, so it serves as input and as expected output. The same
// constant also checks that the array form is written back with keys.
constexpr const char* kSnapshot =
    R"({"symbol":{"base":"BTC","quote":"USDT"},"last_update_id":7,"bids":[{"price":"100.5","quantity":"2"}],)"
    R"("asks":[{"price":"101.50","quantity":"0"},{"price":"101.50","quantity":"-1"}],"timestamp":-5})";

TEST(OrderBookSnapshot, FormsAndErrors) {
    // Failures follow a fixed order. A repeated key is reported as soon as it is met, before any
    // missing field, so two "bids" win over the absent symbol. Missing fields are reported in
    // declaration order. Unknown keys are skipped even when repeated, and because case matters
    // "Bids" is such a key and leaves "bids" missing. The number limits give different errors:
    // 2^64 is too big for an integer and is described as a float, while 2^63 is still an integer
    // and fails on its value for i64.
    for (auto [text, expected] : {
             Case{kSnapshot, kSnapshot},
             // Array form; levels may mix their two forms; equal prices, zero and negative
             // quantities stay as given.
             Case{R"([["BTC","USDT"],7,[["100.5","2"]],[{"price":"101.50","quantity":0},["101.50",-1]],-5])", kSnapshot},
             Case{R"({"symbol":["a","b"],"last_update_id":0,"bids":[],"asks":[],"timestamp":0})",
                  R"({"symbol":{"base":"a","quote":"b"},"last_update_id":0,"bids":[],"asks":[],"timestamp":0})"},
             Case{R"([["a","b"],7,[],[]])", "invalid length 4, expected struct OrderBookSnapshot with 5 elements"},
             Case{R"([["a","b"],7,[],[],1,{"x":1}])", "invalid length 6, expected 5 elements in sequence"},
             Case{R"({"last_update_id":1,"bids":[]})", "missing field `symbol`"},
             Case{R"({})", "missing field `symbol`"},
             Case{R"({"symbol":["a","b"],"last_update_id":1,"Bids":[],"asks":[],"timestamp":1})", "missing field `bids`"},
             Case{R"({"bids":[],"bids":[]})", "duplicate field `bids`"},
             Case{R"({"depth":{"a":[1]},"depth":2,"symbol":["a","b"],"last_update_id":1,"bids":[],"asks":[],"timestamp":1})",
                  R"({"symbol":{"base":"a","quote":"b"},"last_update_id":1,"bids":[],"asks":[],"timestamp":1})"},
             Case{R"([["a","b"],-1,[],[],1])", "invalid value: integer `-1`, expected u64"},
             Case{R"([["a","b"],"7",[],[],1])", "invalid type: string \"7\", expected u64"},
             Case{R"([["a","b"],7.0,[],[],1])", "invalid type: floating point `7.0`, expected u64"},
             Case{R"([["a","b"],18446744073709551616,[],[],1])",
                  "invalid type: floating point `1.8446744073709552e19`, expected u64"},
             Case{R"([["a","b"],1,[],[],9223372036854775808])",
                  "invalid value: integer `9223372036854775808`, expected i64"},
             Case{R"([["a","b"],1,{},[],1])", "invalid type: map, expected a sequence"},
             Case{R"([["a","b"],1,[],null,1])", "invalid type: null, expected a sequence"},
             Case{R"([["a","b"],1,[["1"]],[],1])", "invalid length 1, expected struct BookLevel with 2 elements"},
             Case{R"([["a","b"],1,[["1","2","3"]],[],1])", "invalid length 3, expected 2 elements in sequence"},
             Case{R"([["a","b"],1,["1"],[],1])", "invalid type: string \"1\", expected struct BookLevel"},
             Case{R"([["a","b"],1,[{"price":"1"}],[],1])", "missing field `quantity`"},
         }) {
        // The input is added to the failure message because all rows share this one line.
        EXPECT_EQ(read_written<OrderBookSnapshot>(text), expected) << text;
    }
}

TEST(BookDelta, FormsAndErrors) {
    // The first id, 9, is above the final id, 3, and the reader takes it: the order of the two ids
    // is not checked here. The quantity "0.000" also keeps its zeros.
    constexpr const char* kDelta =
        R"({"symbol":{"base":"a","quote":"b"},"first_update_id":9,"final_update_id":3,"bids":[],)"
        R"("asks":[{"price":"100.50","quantity":"0.000"}],"timestamp":18})";
    // A list that is too short is measured against the struct's description, one that is too long
    // against its plain element count, so 2 and 7 elements give differently worded errors.
    for (auto [text, expected] : {
             Case{kDelta, kDelta},
             Case{R"([["a","b"],9,3,[],[["100.50","0.000"]],18])", kDelta},
             Case{R"([["a","b"],9])", "invalid length 2, expected struct BookDelta with 6 elements"},
             Case{R"([["a","b"],9,3,[],[],18,true])", "invalid length 7, expected 6 elements in sequence"},
             Case{R"({"symbol":["a","b"],"first_update_id":1,"bids":[],"asks":[],"timestamp":1})",
                  "missing field `final_update_id`"},
             Case{R"(null)", "invalid type: null, expected struct BookDelta"},
         }) {
        EXPECT_EQ(read_written<BookDelta>(text), expected) << text;
    }
}

TEST(BookLevel, NumberAndTextReadTheSameDecimal) {
    // The same level is read once from JSON numbers and once from strings, both in array form, so
    // a difference can come only from how the decimals are read.
    auto from_number = BookLevel::from_buffered(testing::buffer(R"([100.5,2])"));
    auto from_text = BookLevel::from_buffered(testing::buffer(R"(["100.5","2"])"));
    // The fatal form of the check is needed because the lines below dereference both results.
    ASSERT_TRUE(from_number && from_text);
    EXPECT_TRUE(from_number->price.identical(from_text->price));
    EXPECT_TRUE(from_number->quantity.identical(from_text->quantity));
}

}  // namespace order_book_test
}  // namespace tarvex::model

// Orders with their type and status, and balance lists.
#include <gtest/gtest.h>

#include "support/json_text.hpp"
#include "tarvex/model/balance.hpp"
#include "tarvex/model/order.hpp"

namespace tarvex::model {
namespace order_test {

using testing::buffer;
using testing::read_written;

// As both outcomes of a read come back as text, one table type serves the accepted orders and the
// refused ones.
struct Case {
    const char* text;
    const char* expected;
};

// The written form names all ten fields in order and shows the two absent optional ones as null.
// Inputs that leave them out must still produce this text.
constexpr const char* kOrder =
    R"({"id":"1","client_order_id":null,"symbol":{"base":"BTC","quote":"USDT"},"side":"Buy","order_type":"Limit",)"
    R"("status":"New","quantity":"0.5","filled_quantity":"0","price":"65000","average_price":null})";

TEST(Order, KeyedAndPositionalForms) {
    // Keys may come in any order, and a type or status may be a plain name or a one-key object
    // holding null or an empty object. The last row shows what is kept and what is changed: "1.50"
    // and "2.000" keep their zeros, "1e-3" is written as "0.001", and a filled quantity above the
    // quantity is accepted.
    for (auto [text, expected] : {
             Case{R"({"id":"1","symbol":{"base":"BTC","quote":"USDT"},"side":"Buy","order_type":"Limit","status":"New",)"
                  R"("quantity":"0.5","filled_quantity":"0","price":"65000"})",
                  kOrder},
             Case{kOrder, kOrder},
             Case{R"({"price":"65000","filled_quantity":"0","quantity":"0.5","status":{"New":null},"order_type":{"Limit":{}},)"
                  R"("side":"Buy","symbol":["BTC","USDT"],"venue":{"a":[1]},"venue":2,"id":"1"})",
                  kOrder},
             Case{R"(["1",null,["BTC","USDT"],"Buy","Limit","New","0.5","0",65000,null])", kOrder},
             Case{R"(["9","c-1",["a","b"],"Sell","StopLimit","PartiallyFilled","1.50","2.000","65000.50","1e-3"])",
                  R"({"id":"9","client_order_id":"c-1","symbol":{"base":"a","quote":"b"},"side":"Sell",)"
                  R"("order_type":"StopLimit","status":"PartiallyFilled","quantity":"1.50","filled_quantity":"2.000",)"
                  R"("price":"65000.50","average_price":"0.001"})"},
         }) {
        EXPECT_EQ(read_written<Order>(text), expected) << text;
    }
}

TEST(Order, Errors) {
    // In the array form the optional fields still need their places: nine elements fail, although
    // the tenth could be null, while an object may drop the key. Elements are read before the
    // length is judged, so a list holding just one map fails on that map and not on its length of
    // 1. In the same way a wrong id is reported ahead of the fields that are missing after it.
    for (auto [text, expected] : {
             Case{R"({"id":"1","symbol":["a","b"],"side":"Buy","order_type":"Limit","quantity":"1","filled_quantity":"0"})",
                  "missing field `status`"},
             Case{R"({"symbol":["a","b"]})", "missing field `id`"},
             Case{R"({})", "missing field `id`"},
             Case{R"({"id":"1","id":"1"})", "duplicate field `id`"},
             Case{R"({"client_order_id":null,"client_order_id":"x"})", "duplicate field `client_order_id`"},
             Case{R"({"id":12345})", "invalid type: integer `12345`, expected a string"},
             Case{R"({"id":null})", "invalid type: null, expected a string"},
             Case{R"({"id":1,"quantity":"1"})", "invalid type: integer `1`, expected a string"},
             Case{R"([])", "invalid length 0, expected struct Order with 10 elements"},
             Case{R"(["1"])", "invalid length 1, expected struct Order with 10 elements"},
             Case{R"(["1",null,["a","b"],"Buy","Limit","New","1","0",null])",
                  "invalid length 9, expected struct Order with 10 elements"},
             Case{R"(["1",null,["a","b"],"Buy","Limit","New","1","0",null,null,{"x":1}])",
                  "invalid length 11, expected 10 elements in sequence"},
             Case{R"([{"id":"1"}])", "invalid type: map, expected a string"},
             Case{R"(["1",null,["a","b"],"Buy","limit","New","1","0",null,null])",
                  "unknown variant `limit`, expected one of `Market`, `Limit`, `StopMarket`, `StopLimit`"},
             Case{R"(["1",null,["a","b"],"Buy","Limit","Cancelled","1","0",null,null])",
                  "unknown variant `Cancelled`, expected one of `New`, `PartiallyFilled`, `Filled`, `Canceled`, "
                  "`Rejected`, `Expired`"},
             Case{R"(["1",null,["a","b"],"Buy",{"StopLimit":1},"New","1","0",null,null])",
                  "invalid type: integer `1`, expected unit"},
             Case{R"(["1",null,["a","b"],"Buy",{},"New","1","0",null,null])",
                  "invalid value: map, expected map with a single key"},
             Case{R"(["1",null,["a","b"],"Buy",{"Limit":null,"Market":null},"New","1","0",null,null])",
                  "invalid value: map, expected map with a single key"},
             Case{R"(["1",null,["a","b"],"Buy",2,"New","1","0",null,null])",
                  "invalid type: integer `2`, expected string or map"},
             Case{R"(["1",null,["a","b"],"Buy","Market",null,"1","0",null,null])",
                  "invalid type: null, expected string or map"},
             Case{R"(7)", "invalid type: integer `7`, expected struct Order"},
         }) {
        EXPECT_EQ(read_written<Order>(text), expected) << text;
    }
    // Every enumeration value by name and by its one-key object.
    for (size_t i = 0; i < std::size(order_type_names); ++i) {
        // The tables of names must stay in the order of the enumeration values, because the index
        // of a name is cast straight to the enumeration. Moving a name without its value would
        // make this loop fail.
        std::string named = "\"";
        named.append(order_type_names[i]).append("\"");
        EXPECT_EQ(order_type_from_buffered(buffer(named)).value(), static_cast<OrderType>(i));
    }
    for (size_t i = 0; i < std::size(order_status_names); ++i) {
        // For i = 0 this builds {"New":{}}, since the buffered reader takes an empty object as
        // well as null for a value without content.
        std::string keyed = "{\"";
        keyed.append(order_status_names[i]).append("\":{}}");
        EXPECT_EQ(order_status_from_buffered(buffer(keyed)).value(), static_cast<OrderStatus>(i));
    }
}

// Reads a list and writes its balances one after another with no separator, or returns the display
// text of the error. An empty list therefore gives an empty string.
std::string balances(std::string_view text) {
    auto list = balances_from_buffered(buffer(text));
    // The list is either complete or refused: after an error no balances are written, not even
    // those that stood before the bad one.
    if (!list) return list.error().display();
    std::string out;
    for (const auto& b : *list) append_json(out, b);
    return out;
}

TEST(Balance, ListsOnly) {
    // Elements may mix the object and array forms within one list, and amounts may be numbers or
    // strings. In the last row the middle element lacks two fields: the first one in declaration
    // order is named, and the good neighbours don't save the list. The message doesn't tell which
    // element failed.
    for (auto [text, expected] : {
             Case{R"([{"asset":"BTC","free":"1.5","locked":0},["USDT","100",0],["BTC","0.10","0"]])",
                  R"({"asset":"BTC","free":"1.5","locked":"0"}{"asset":"USDT","free":"100","locked":"0"})"
                  R"({"asset":"BTC","free":"0.10","locked":"0"})"},
             Case{R"([])", ""},
             Case{R"({"balances":[]})", "invalid type: map, expected a sequence"},
             Case{R"([5])", "invalid type: integer `5`, expected struct Balance"},
             Case{R"([["BTC",1]])", "invalid length 2, expected struct Balance with 3 elements"},
             Case{R"([["BTC",1,0,0]])", "invalid length 4, expected 3 elements in sequence"},
             Case{R"([{"asset":"BTC","free":"1"}])", "missing field `locked`"},
             Case{R"([{"asset":"BTC","free":"1","free":"1"}])", "duplicate field `free`"},
             Case{R"([["A","1","1"],{"asset":"B"},["C","1","1"]])", "missing field `free`"},
         }) {
        EXPECT_EQ(balances(text), expected) << text;
    }
}

}  // namespace order_test
}  // namespace tarvex::model

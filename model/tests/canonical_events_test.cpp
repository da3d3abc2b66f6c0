// The quick dataset reader agrees with the general one wherever it answers, and answers for
// exported recordings.
#include <gtest/gtest.h>

#include "tarvex/model/canonical_events.hpp"
#include "tarvex/model/recording.hpp"

namespace tarvex::model {
namespace canonical_events_test {

// Writes symbols and events out as JSON text, so that the results of the two readers can be
// compared as one string and a mismatch shows up readably in the test output.
std::string written(const std::vector<MarketEvent>& events) {
    std::string out;
    for (const auto& [symbol, event] : events) {
        append_json(out, symbol);
        append_json(out, event);
    }
    return out;
}

TEST(CanonicalEvents, AgreesWithTheGeneralReader) {
    // A valid trade used whole in several rows, and with broken surroundings in others: a comma
    // before the closing bracket, text after the list, and a list that is never closed.
    const std::string trade =
        R"({"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":"100.50","quantity":"0.25","aggressor":"Buy","timestamp":-17})";
    struct Case {
        std::string text;
        bool quick;  // the quick reader answers
    };
    // The rows mark the limits of the quick reader. It allows white space between tokens and
    // repeated price levels, but keys out of order, escapes in strings, bare decimals and unknown
    // keys are not for it. An update id of eighteen digits is taken, while a timestamp of nineteen
    // digits is left to the general reader.
    const Case cases[] = {
        {"[]", true},
        {" [\n] \t", true},
        {"[" + trade + "]", true},
        {"[" + trade + "," + trade + "]", true},
        {R"([{"type":"ticker","symbol":{"base":"é","quote":""},"last":"1e2","bid":"-0.000","ask":"1_000.5","volume":"+.5","timestamp":0}])", true},
        {R"([{"type":"book_snapshot","symbol":{"base":"a","quote":"b"},"last_update_id":999999999999999999,"bids":[],"asks":[{"price":"1","quantity":"2"}],"timestamp":1}])", true},
        {R"([ { "type" : "book_delta" , "symbol" : { "base" : "a" , "quote" : "b" } , "first_update_id" : 3 , "final_update_id" : 1 ,
             "bids" : [ { "price" : "1" , "quantity" : "0" } , { "price" : "1" , "quantity" : "0" } ] , "asks" : [ ] , "timestamp" : 5 } ])", true},
        // Left to the general reader, which reads these ...
        {R"([{"symbol":{"base":"a","quote":"b"},"type":"trade","price":"1","quantity":"1","aggressor":"Buy","timestamp":1}])", false},
        {R"([{"type":"trade","symbol":{"base":"a\u0041","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":1}])", false},
        {R"([{"type":"trade","symbol":["a","b"],"price":"1","quantity":"1","aggressor":"Buy","timestamp":1}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":1.5,"quantity":"1","aggressor":"Buy","timestamp":1}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":{"Buy":null},"timestamp":1}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":1234567890123456789}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":1,"x":1}])", false},
        {R"([["trade",["a","b"],"1","1","Buy",1]])", false},
        {R"([{"type":"order_update","id":"1","client_order_id":null,"symbol":{"base":"a","quote":"b"},"side":"Buy","order_type":"Limit","status":"New","quantity":"1","filled_quantity":"0","price":null,"average_price":null}])", false},
        {R"([{"type":"subscribed","channel":"x"}])", false},
        // ... and refuses these.
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":-0}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":01}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"Buy","timestamp":1.0}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1.2.3","quantity":"1","aggressor":"Buy","timestamp":1}])", false},
        {R"([{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"1","aggressor":"buy","timestamp":1}])", false},
        {R"([{"type":"book_snapshot","symbol":{"base":"a","quote":"b"},"last_update_id":-1,"bids":[],"asks":[],"timestamp":1}])", false},
        {R"([{"type":"book_snapshot","symbol":{"base":"a","quote":"b"},"last_update_id":1,"bids":[,],"asks":[],"timestamp":1}])", false},
        {"[" + trade + ",]", false},
        {"[" + trade + "] x", false},
        {"[" + trade, false},
        {"{}", false},
        {"", false},
    };
    // Both readers get the same text. For a row marked false only the missing answer of the quick
    // reader is checked, whatever the general one makes of it.
    for (const auto& [text, quick] : cases) {
        auto canonical = detail::read_canonical_events(text);
        auto general = detail::read_events_in_general(text);
        EXPECT_EQ(canonical.has_value(), quick) << text;
        // Agreement is required in one direction: where the quick reader answers, the general one
        // must accept the text too and give the same events.
        if (canonical) {
            ASSERT_TRUE(general.has_value()) << text;
            EXPECT_EQ(written(*canonical), written(*general)) << text;
        }
    }
}

// Guards the link between writer and quick reader. If write_recording_json changed its layout to
// one the quick reader does not take, has_value() would fail here even though the general reader
// might still cope.
TEST(CanonicalEvents, ExportedRecordingsTakeTheQuickPath) {
    std::vector<Event> events;
    // Three rounds of four event kinds give 12 events. The loop index serves as timestamp, negated
    // for the tickers, so negative timestamps are covered as well.
    for (int i = 0; i < 3; ++i) {
        events.push_back(Event{TradePrint{{"BTC", "USDT"}, *Decimal::parse("100.50"), *Decimal::parse("2"), Side::Sell, i}});
        // The level with quantity 0 and the empty ask side are both kept in the expected result.
        events.push_back(Event{BookDelta{{"BTC", "USDT"}, 1, 2, {{*Decimal::parse("1.0"), *Decimal::parse("0")}}, {}, i}});
        // The four decimals are left at their default value, so the text written for that has to
        // be readable too.
        events.push_back(Event{Ticker{{"BTC", "USDT"}, {}, {}, {}, {}, -i}});
        events.push_back(Event{OrderBookSnapshot{{"BTC", "USDT"}, 9, {}, {}, i}});
    }
    const std::string text = write_recording_json(events);
    auto canonical = detail::read_canonical_events(text);
    ASSERT_TRUE(canonical.has_value());
    // An ASSERT, since the loop below indexes both vectors with the same `i`.
    ASSERT_EQ(canonical->size(), events.size());
    // Compares the events themselves, not their text, so the whole way through writing and reading
    // back must preserve them.
    for (size_t i = 0; i < events.size(); ++i) EXPECT_EQ((*canonical)[i].second, events[i]);
}

}  // namespace canonical_events_test
}  // namespace tarvex::model

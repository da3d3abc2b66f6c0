// The market event union on both tag paths, replay datasets and exported recordings.
#include <gtest/gtest.h>

#include <deque>

#include "support/json_text.hpp"
#include "tarvex/model/event.hpp"
#include "tarvex/model/recording.hpp"
#include "tarvex/model/replay_dataset.hpp"

namespace tarvex::model {
namespace event_test {

using testing::buffer;

// Gives the event's JSON as a string of its own, since append_json only adds to an existing one.
std::string written(const Event& event) {
    std::string out;
    append_json(out, event);
    return out;
}

// Reads one event through the buffered path and returns its written form or its error. This path
// also accepts a variant index as the tag, which the dataset path refuses.
std::string feed_event(std::string_view text) {
    auto e = Event::from_buffered(buffer(text));
    return e ? written(*e) : e.error().display();
}

// The dataset read back and written again, each event with its market as "base/quote:".
std::string dataset(std::string_view text) {
    auto events = read_replay_dataset(text);
    // The error is already a string here, with the dataset prefix in it, unlike the error objects
    // of the other readers, which need display().
    if (!events) return events.error();
    std::string out;
    for (const auto& [symbol, event] : *events) out += symbol.base + "/" + symbol.quote + ":" + written(event) + ";";
    return out;
}

// An input and the single string it must produce. The meaning of the second member depends on the
// test: written JSON, an error message or a market.
struct Case {
    const char* text;
    const char* expected;
};

// This is exactly the written form, with type first, the fields in declared order and the decimals
// quoted. It can therefore stand as input and as expected output at once.
constexpr const char* kTrade =
    R"({"type":"trade","symbol":{"base":"BTC","quote":"USDT"},"price":"100.50","quantity":"0.25","aggressor":"Buy","timestamp":1700000000000})";
// The order matters beyond the message, since a numeric tag counts along this list: 0 is trade, 3
// is book_delta, and 10 is just past derivatives, the last one.
constexpr const char* kTags =
    "one of `trade`, `ticker`, `book_snapshot`, `book_delta`, `order_update`, `balance_update`, `subscribed`, "
    "`disconnected`, `reconnected`, `derivatives`";

TEST(Event, FeedEventForms) {
    // Built outside the loop because a Case holds only a pointer, so the string behind c_str() has
    // to outlive all the cases.
    std::string unknown_tag("unknown variant `Trade`, expected ");
    unknown_tag += kTags;
    // The tag is taken out first and the rest is read as the variant's body. Lengths therefore
    // leave the tag out: ["subscribed"] has length 0. A balance_update body is a sequence, so only
    // the array form works, and it is written back as an array. A derivatives body must be a map
    // with one key once type is gone, so its array form is refused. The variants without fields
    // skip extra keys in an object but refuse extra array elements.
    for (auto [text, expected] : {
             Case{kTrade, kTrade},
             Case{R"({"symbol":["BTC","USDT"],"price":"100.50","quantity":0.25,"aggressor":"Buy","timestamp":1700000000000,"type":"trade"})",
                  kTrade},
             Case{R"(["trade",["BTC","USDT"],"100.50","0.25","Buy",1700000000000])", kTrade},
             Case{R"([0,["BTC","USDT"],"100.50","0.25","Buy",1700000000000])", kTrade},
             Case{R"({"type":3,"symbol":["a","b"],"first_update_id":1,"final_update_id":2,"bids":[],"asks":[],"timestamp":3})",
                  R"({"type":"book_delta","symbol":{"base":"a","quote":"b"},"first_update_id":1,"final_update_id":2,"bids":[],"asks":[],"timestamp":3})"},
             Case{R"({"type":10})", "invalid value: integer `10`, expected variant index 0 <= i < 10"},
             Case{R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
             Case{R"({"type":null})", "invalid type: null, expected variant identifier"},
             Case{R"({"type":"Trade"})", unknown_tag.c_str()},
             Case{R"(5)", "invalid type: integer `5`, expected internally tagged enum Event"},
             Case{R"("trade")", "invalid type: string \"trade\", expected internally tagged enum Event"},
             Case{R"({"symbol":["a","b"]})", "missing field `type`"},
             Case{R"([])", "missing field `type`"},
             Case{R"({"type":"trade","type":"trade"})", "duplicate field `type`"},
             Case{R"({"type":"trade"})", "missing field `symbol`"},
             Case{R"({"type":"balance_update","balances":[]})", "invalid type: map, expected a sequence"},
             Case{R"({"type":"balance_update"})", "invalid type: map, expected a sequence"},
             Case{R"(["balance_update",{"asset":"BTC","free":"1.5","locked":0},["USDT","100",0]])",
                  R"(["balance_update",{"asset":"BTC","free":"1.5","locked":"0"},{"asset":"USDT","free":"100","locked":"0"}])"},
             Case{R"(["balance_update"])", R"(["balance_update"])"},
             Case{R"({"type":"subscribed","x":1,"channel":"trades"})", R"({"type":"subscribed","channel":"trades"})"},
             Case{R"(["subscribed","book"])", R"({"type":"subscribed","channel":"book"})"},
             Case{R"({"type":"subscribed"})", "missing field `channel`"},
             Case{R"({"type":"subscribed","channel":1})", "invalid type: integer `1`, expected a string"},
             Case{R"(["subscribed"])", "invalid length 0, expected struct variant Event::Subscribed with 1 element"},
             Case{R"(["subscribed","a","b"])", "invalid length 2, expected 1 element in sequence"},
             Case{R"({"type":"subscribed","channel":"a","channel":"a"})", "duplicate field `channel`"},
             Case{R"({"type":"disconnected","reason":{"x":[1]}})", R"({"type":"disconnected"})"},
             Case{R"(["reconnected"])", R"({"type":"reconnected"})"},
             Case{R"(["disconnected",1])", "invalid length 1, expected 0 elements in sequence"},
             Case{R"({"type":"derivatives"})", "invalid value: map, expected map with a single key"},
             Case{R"({"type":"derivatives","Funding":{},"x":1})", "invalid value: map, expected map with a single key"},
             Case{R"(["derivatives",{"Funding":[["a","b"],"1","1",1]}])", "invalid type: sequence, expected string or map"},
             Case{R"({"type":"derivatives","MarkIndex":[["a","b"],"1.0","0.99",5]})",
                  R"({"type":"derivatives","MarkIndex":{"symbol":{"base":"a","quote":"b"},"mark_price":"1.0","index_price":"0.99","timestamp":5}})"},
             Case{R"({"type":"order_update","id":"7","symbol":["a","b"],"side":"Sell","order_type":"Market","status":"Filled","quantity":"1","filled_quantity":"1","average_price":"10.5"})",
                  R"({"type":"order_update","id":"7","client_order_id":null,"symbol":{"base":"a","quote":"b"},"side":"Sell","order_type":"Market","status":"Filled","quantity":"1","filled_quantity":"1","price":null,"average_price":"10.5"})"},
             Case{R"(["order_update",{"id":"7"}])", "invalid type: map, expected a string"},
             Case{R"({"type":"ticker","symbol":["a","b"],"last":"1","bid":"1","ask":"1","volume":"1","timestamp":1})",
                  R"({"type":"ticker","symbol":{"base":"a","quote":"b"},"last":"1","bid":"1","ask":"1","volume":"1","timestamp":1})"},
             Case{R"(["book_snapshot",["a","b"],7,[["100.5","2"]],[{"price":"101","quantity":"1"}],9])",
                  R"({"type":"book_snapshot","symbol":{"base":"a","quote":"b"},"last_update_id":7,"bids":[{"price":"100.5","quantity":"2"}],"asks":[{"price":"101","quantity":"1"}],"timestamp":9})"},
         }) {
        EXPECT_EQ(feed_event(text), expected) << text;
    }
}

// Seven kinds of event name a market and the other three do not. The derivatives event takes its
// market from the record it carries.
TEST(Event, MarketOfEachVariant) {
    // The second member is bound as market here and holds base/quote, or a dash for an event
    // without a market.
    for (auto [text, market] : {
             Case{kTrade, "BTC/USDT"},
             Case{R"(["ticker",["a","b"],"1","1","1","1",1])", "a/b"},
             Case{R"(["book_snapshot",["c","d"],1,[],[],1])", "c/d"},
             Case{R"(["book_delta",["e","f"],1,2,[],[],1])", "e/f"},
             Case{R"(["order_update","1",null,["g","h"],"Buy","Limit","New","1","0",null,null])", "g/h"},
             Case{R"({"type":"derivatives","Liquidation":[["i","j"],"Buy","1","1",1]})", "i/j"},
             Case{R"(["balance_update"])", "-"},
             Case{R"(["subscribed","x"])", "-"},
             Case{R"(["disconnected"])", "-"},
             Case{R"(["reconnected"])", "-"},
         }) {
        auto event = Event::from_buffered(buffer(text));
        // A failed read must stop the test, since event is dereferenced below.
        ASSERT_TRUE(event.has_value()) << text;
        auto symbol = event->symbol();
        EXPECT_EQ(symbol ? symbol->base + "/" + symbol->quote : "-", market) << text;
    }
}

// The dataset reader works on the text itself, so its errors carry a position, and where they
// point depends on the stage that failed. A bad tag is reported at the tag, a repeated tag just
// after the second key, and a missing tag at the closing brace or bracket.
TEST(ReplayDataset, WholeTextAndTagErrorsArePositioned) {
    const std::string prefix = "replay dataset is not a JSON event array: ";
    // In [{"type":0}] the 0 is character 10, which gives column 10. In the repeated tag case the
    // second key ends at character 24, before its value is looked at. For the trade without
    // fields, the brace closes at 17, the comma is 18 and the space 19, so the missing symbol is
    // reported at column 19.
    for (auto [text, expected] : {
             Case{"", "EOF while parsing a value at line 1 column 0"},
             Case{"  ", "EOF while parsing a value at line 1 column 2"},
             Case{"{}", "invalid type: map, expected a sequence at line 1 column 0"},
             Case{"[] x", "trailing characters at line 1 column 4"},
             Case{"[5]", "invalid type: integer `5`, expected internally tagged enum Event at line 1 column 2"},
             Case{R"([{"type":0}])", "invalid type: integer `0`, expected variant identifier at line 1 column 10"},
             Case{R"([{"type":"Trade"}])",
                  "unknown variant `Trade`, expected one of `trade`, `ticker`, `book_snapshot`, `book_delta`, "
                  "`order_update`, `balance_update`, `subscribed`, `disconnected`, `reconnected`, `derivatives` at "
                  "line 1 column 16"},
             Case{R"([ {"type":"trade","type":"x"} ])", "duplicate field `type` at line 1 column 24"},
             Case{R"([{"price":"1"}])", "missing field `type` at line 1 column 14"},
             Case{R"([[]])", "missing field `type` at line 1 column 3"},
             // Body errors are placed past the event: past the comma and the whitespace after it,
             // or past the dataset's closing bracket.
             Case{R"([{"type":"trade"}, {"type":"ticker"}])", "missing field `symbol` at line 1 column 19"},
             Case{"[\n  {\"type\": \"balance_update\"}\n]", "invalid type: map, expected a sequence at line 3 column 1"},
             Case{R"([["subscribed"] ])", "invalid length 0, expected struct variant Event::Subscribed with 1 element at line 1 column 17"},
         }) {
        // Each case lists only the part after the prefix, which all these errors share.
        EXPECT_EQ(dataset(text), prefix + expected) << text;
    }
}

TEST(ReplayDataset, KeepsOnlyEventsWithAMarketInOrder) {
    // An empty result stands for a successful read with no events kept. It cannot be mistaken for
    // a failure, because an error text is never empty: it starts with the dataset prefix.
    EXPECT_EQ(dataset("[]"), "");
    // Events without a market are valid input and are dropped without an error.
    EXPECT_EQ(dataset(R"([["balance_update"],{"type":"subscribed","channel":"x"},{"type":"disconnected"},["reconnected"]])"), "");
    // The subscribed event between the others vanishes, and the remaining three keep their order.
    // All three come out in the object form, although two of them were given as arrays.
    EXPECT_EQ(dataset(R"([["order_update","1",null,["g","h"],"Buy","Limit","New","1","0",null,null],)"
                      R"(["subscribed","x"],{"type":"derivatives","OpenInterest":[["i","j"],"5",1]}, ["trade",["a","b"],"1","2","Sell",3]])"),
              R"(g/h:{"type":"order_update","id":"1","client_order_id":null,"symbol":{"base":"g","quote":"h"},"side":"Buy","order_type":"Limit","status":"New","quantity":"1","filled_quantity":"0","price":null,"average_price":null};)"
              R"(i/j:{"type":"derivatives","OpenInterest":{"symbol":{"base":"i","quote":"j"},"open_interest":"5","timestamp":1}};)"
              R"(a/b:{"type":"trade","symbol":{"base":"a","quote":"b"},"price":"1","quantity":"2","aggressor":"Sell","timestamp":3};)");
    // A malformed third event fails the whole dataset.
    auto r = read_replay_events(R"([["trade",["a","b"],"1","2","Sell",3],["trade",["a","b"],"1","2","Sell",3],["trade"]])");
    // The two good trades before the fault are not returned.
    ASSERT_FALSE(r.has_value());
    // Each full trade takes 36 characters, so with the opening bracket and two commas the third
    // event spans columns 76 to 84. The error is placed on the closing bracket after it, at 85.
    // There is no prefix, because read_replay_events hands back the plain error.
    EXPECT_EQ(r.error().display(), "invalid length 0, expected struct TradePrint with 5 elements at line 1 column 85");
}

TEST(ReplayDataset, NestingLimitCountsTheDatasetAndTheEvent) {
    // The dataset's bracket and the event's brace are levels 1 and 2; 126 more make 128.
    auto nested = [](int depth) {
        // The text before the brackets is 21 characters long, which is where the 21 in the
        // expected columns comes from. The key x is unknown to a trade, so its value only has to
        // be scanned.
        return R"([{"type":"trade","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}]";
    };
    // At 125 brackets the depth is 127 and scanning succeeds. That shows in the error, which is
    // about the missing symbol and comes only after the whole event has been read. Its column is
    // 21 + 250 + 2 = 273, the dataset's closing bracket.
    EXPECT_EQ(dataset(nested(125)),
              "replay dataset is not a JSON event array: missing field `symbol` at line 1 column " +
                  std::to_string(21 + 2 * 125 + 2));
    // The 126th bracket opens level 128 and is refused on the spot, at column 21 + 126 = 147,
    // before any closing bracket is read.
    EXPECT_EQ(dataset(nested(126)),
              "replay dataset is not a JSON event array: recursion limit exceeded at line 1 column " +
                  std::to_string(21 + 126));
}

TEST(Recording, WrittenFormIsCompactAndReadsBack) {
    // An empty recording is still a JSON array.
    EXPECT_EQ(write_recording_json(std::vector<Event>{}), "[]");

    auto trade = Event::from_buffered(buffer(kTrade));
    ASSERT_TRUE(trade.has_value());
    std::string bracketed("[");
    bracketed.append(kTrade).append("]");
    // A vector is written here and a deque further down, so the writer has to keep accepting both
    // containers.
    EXPECT_EQ(write_recording_json(std::vector<Event>{*trade}), bracketed);

    // One event of every kind that has a market, with texts that need escaping.
    std::deque<Event> recording;
    // The texts also reach the edges of the number types: the lowest i64 as a timestamp, the
    // highest u64 as an update id, and a price with the smallest step beside the largest mantissa.
    // The book_delta runs from 5 down to 3, as reading does not compare the two ids.
    for (const char* text : {
             kTrade,
             R"(["ticker",["e\"q","\\\/\u0001\n"],"-1.50","0.000","1","1e2",-9223372036854775808])",
             R"(["book_snapshot",["\u00e9\ud83d\ude00","b"],18446744073709551615,[["100.50","2"]],[],0])",
             R"(["book_delta",["a","b"],5,3,[],[["0.0000000000000000000000000001","79228162514264337593543950335"]],1])",
             R"(["order_update","id\t1","c",["a","b"],"Sell","StopMarket","Expired","1","0","65000.50",null])",
             R"({"type":"derivatives","Funding":[["a","b"],"0.00010","1",1]})",
             R"({"type":"derivatives","Liquidation":[["a","b"],"Sell","1","2",3]})",
             R"({"type":"derivatives","LongShortRatio":[["a","b"],"1","2",3]})",
         }) {
        auto event = Event::from_buffered(buffer(text));
        // The streamed part is evaluated only when the check fails, which is what allows error()
        // to be called there.
        ASSERT_TRUE(event.has_value()) << text << ": " << event.error().display();
        recording.push_back(std::move(*event));
    }
    const std::string exported = write_recording_json(recording);
    // The newline and the tab inside the sample texts must come out as escapes, so raw whitespace
    // would mean either loose formatting or a missed escape. This works only as long as no sample
    // text contains a plain space.
    EXPECT_EQ(exported.find_first_of(" \n\r\t"), std::string::npos);
    auto back = read_replay_events(exported);
    ASSERT_TRUE(back.has_value()) << back.error().display();
    // The loop below indexes both containers with one counter, so the sizes must agree first. An
    // event without a market in the samples would fail here, because reading back drops it.
    ASSERT_EQ(back->size(), recording.size());
    std::vector<Event> events;
    for (size_t i = 0; i < recording.size(); ++i) {
        // Decimal's == treats 1.5 and 1.50 as equal, so the scales are left to the text comparison
        // after the loop.
        EXPECT_EQ((*back)[i].second, recording[i]) << i;
        // The symbol is dereferenced unchecked, which holds because each sample has a market.
        EXPECT_EQ((*back)[i].first, *recording[i].symbol()) << i;
        // The reader returns pairs of symbol and event, while the writer takes plain events, so
        // they are collected again.
        events.push_back((*back)[i].second);
    }
    // Byte for byte the same text again: every decimal kept its scale.
    EXPECT_EQ(write_recording_json(events), exported);
    // The input wrote the slash as an escape, and it comes back bare. The backslash, the quote,
    // the newline and the control character stay escaped.
    EXPECT_NE(exported.find(R"("symbol":{"base":"e\"q","quote":"\\/\u0001\n"},"last":"-1.50","bid":"0.000")"),
              std::string::npos);
}

}  // namespace event_test
}  // namespace tarvex::model
